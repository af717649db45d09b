/*
 * Joins the non-empty parts of one context strip item into a line of text.
 */
#include "platform/kits/healthinterface/XJDisplayTypeContextItem.h"

KQ_REGISTER_CLASS(XJDisplayTypeContextItem)

std::shared_ptr<XJDisplayTypeContextItem> XJDisplayTypeContextItem::init() {
    return std::shared_ptr<XJDisplayTypeContextItem>(new XJDisplayTypeContextItem());
}

std::string XJDisplayTypeContextItem::displayText() const {
    std::string text = title_;
    // An attributed value wins over the plain one, even when its string is empty.
    const std::string value = attributedValue_ ? attributedValue_->string() : value_.value_or("");
    if (!value.empty()) text += " " + value;
    if (unit_ && !unit_->empty()) text += " " + *unit_;
    return text;
}
