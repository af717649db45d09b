#include "platform/settingskit/XTBarButtonSpinnerView.h"

std::shared_ptr<UXBarButtonItem> XTBarButtonSpinnerView::init() {
    auto spinner = UXActivityIndicatorView::initWithFrame(GRRect(0, 0, 20, 20));
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    return UXBarButtonItem::initWithCustomView(spinner);
}

std::shared_ptr<UXActivityIndicatorView> XTBarButtonSpinnerView::spinnerOf(const UXBarButtonItem& item) {
    return std::dynamic_pointer_cast<UXActivityIndicatorView>(item.customView());
}

void XTBarButtonSpinnerView::startAnimating(const UXBarButtonItem& item) {
    if (auto spinner = spinnerOf(item)) spinner->startAnimating();
}

void XTBarButtonSpinnerView::stopAnimating(const UXBarButtonItem& item) {
    if (auto spinner = spinnerOf(item)) spinner->stopAnimating();
}
