#include "platform/ui/UXRefreshControl.h"

KQ_REGISTER_CLASS(UXRefreshControl)

std::shared_ptr<UXRefreshControl> UXRefreshControl::init() {
    auto control = std::shared_ptr<UXRefreshControl>(new UXRefreshControl());
    control->_initWithFrame({});
    return control;
}

void UXRefreshControl::_pullToRefresh() {
    if (refreshing_) return;
    refreshing_ = true;
    sendActionsForControlEvents(UXControlEvents::ValueChanged);
}
