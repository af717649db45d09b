/*
 * Builds a view with one centred label for its title and holds a button's title and action as
 * plain data. The label must exist before a title is set, so instances come from the static
 * initializers.
 */
#include "platform/ui/UXContentUnavailableView.h"

KQ_REGISTER_CLASS(UXContentUnavailableView)

std::shared_ptr<UXContentUnavailableView> UXContentUnavailableView::initWithFrameTitleStyle(GRRect frame, std::string title,
                                                                                             int64_t style) {
    auto view = std::shared_ptr<UXContentUnavailableView>(new UXContentUnavailableView());
    view->_initWithFrame(frame);
    view->style_ = style;
    // Starts at 0, 0 because a subview is placed in its parent's coordinates, not in those of the
    // given frame.
    view->label_ = UXLabel::initWithFrame(GRRect(0, 0, frame.size.width, frame.size.height));
    view->label_->setTextAlignment(UXTextAlignment::Center);
    view->addSubview(view->label_);
    // Comes after the label is made, since setTitle writes to it without a check.
    view->setTitle(std::move(title));
    return view;
}

void UXContentUnavailableView::setTitle(std::string title) {
    title_ = std::move(title);
    label_->setText(title_);
}

std::shared_ptr<UXContentUnavailableView> UXContentUnavailableView::initWithFrameTitleStyleIncludeBackdrop(
    GRRect frame, std::string title, int64_t style, bool backdrop) {
    auto view = initWithFrameTitleStyle(frame, std::move(title), style);
    view->backdrop_ = backdrop;
    return view;
}

bool UXContentUnavailableView::_tapButton() {
    if (buttonTitle_.empty() || !buttonAction_) return false;
    // Runs a copy, so an action that calls setButtonAction does not destroy the function while it
    // is running.
    auto action = buttonAction_;
    action();
    return true;
}
