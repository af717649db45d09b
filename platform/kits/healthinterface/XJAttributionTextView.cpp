/*
 * Sets up a text view as a fixed line of text, with one flag deciding both whether it can be
 * selected and whether it takes touches.
 */
#include "platform/kits/healthinterface/XJAttributionTextView.h"

std::shared_ptr<XJAttributionTextView> XJAttributionTextView::initWithAttributedTextSelectable(UXAttributedStringRef text,
                                                                                              bool selectable) {
    auto view = std::shared_ptr<XJAttributionTextView>(new XJAttributionTextView());
    view->setAttributedText(std::move(text));
    view->setEditable(false);
    view->setSelectable(selectable);
    view->setUserInteractionEnabled(selectable);
    view->setScrollEnabled(false);
    view->setTextContainerInset({0, 0, 0, 0});
    // Inset and padding are both zero, so the text starts right at the view's edges.
    view->textContainer().lineFragmentPadding = 0;
    return view;
}
