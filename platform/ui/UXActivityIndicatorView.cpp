#include "platform/ui/UXActivityIndicatorView.h"

KQ_REGISTER_CLASS(UXActivityIndicatorView)

std::shared_ptr<UXActivityIndicatorView> UXActivityIndicatorView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXActivityIndicatorView>(new UXActivityIndicatorView());
    view->_initWithFrame(frame);
    return view;
}
