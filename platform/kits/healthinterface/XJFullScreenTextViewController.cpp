/*
 * Shows the stored text in a text view that cannot be edited and is created with the page view's
 * bounds. The text may be set before or after the view loads.
 */
#include "platform/kits/healthinterface/XJFullScreenTextViewController.h"

#include "platform/ui/UXAttributedString.h"

KQ_REGISTER_CLASS(XJFullScreenTextViewController)

std::shared_ptr<XJFullScreenTextViewController> XJFullScreenTextViewController::init() {
    auto page = std::shared_ptr<XJFullScreenTextViewController>(new XJFullScreenTextViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void XJFullScreenTextViewController::setDetailText(std::optional<std::string> text) {
    detailText_ = std::move(text);
    // Before loading there is no text view, so the text is only stored and viewDidLoad puts it in.
    // No text shows as empty.
    if (textView_) textView_->setAttributedText(UXAttributedString::initWithString(detailText_.value_or("")));
}

void XJFullScreenTextViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    textView_ = UXTextView::initWithFrame(view()->bounds());
    textView_->setEditable(false);
    textView_->setAttributedText(UXAttributedString::initWithString(detailText_.value_or("")));
    view()->addSubview(textView_);
}
