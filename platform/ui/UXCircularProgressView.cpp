#include "platform/ui/UXCircularProgressView.h"

KQ_REGISTER_CLASS(UXCircularProgressView)

std::shared_ptr<UXCircularProgressView> UXCircularProgressView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXCircularProgressView>(new UXCircularProgressView());
    view->setFrame(frame);
    return view;
}
