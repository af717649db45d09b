/*
 * Wraps an object or a text so that the decision to reveal it falls when the description is asked
 * for, not when the item is made.
 */
#include "platform/stores/health/XJSensitiveLogItem.h"

#include <utility>

#include "platform/log/KQLog.h"
#include "platform/stores/health/XJMakeObject.h"

KQ_REGISTER_CLASS(XJSensitiveLogItem)


std::shared_ptr<const XJSensitiveLogItem> XJSensitiveLogItem::itemWithObject(std::shared_ptr<const KQObject> object) {
    auto item = XJMakeObject<XJSensitiveLogItem>();
    item->object_ = std::move(object);
    return item;
}

std::shared_ptr<const XJSensitiveLogItem> XJSensitiveLogItem::itemWithText(std::string text) {
    auto item = XJMakeObject<XJSensitiveLogItem>();
    item->text_ = std::move(text);
    return item;
}

std::string XJSensitiveLogItem::description() const {
    if (!KQLogIsPrivateLoggingEnabled()) return "<private>";
    // The object wins over the text; an item made from a null object falls through to its empty
    // text.
    if (object_) return object_->description();
    return text_;
}
