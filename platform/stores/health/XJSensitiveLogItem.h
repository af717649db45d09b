#pragma once

// A value that may only reach the log redacted: records, codings, gateways,
// index paths. Its description is "<private>" unless private logging is on,
// so it stays hidden even where a format marks it {public}.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class XJSensitiveLogItem : public KQObject {
    KQ_CLASS(XJSensitiveLogItem, KQObject)

public:
    static std::shared_ptr<const XJSensitiveLogItem> itemWithObject(std::shared_ptr<const KQObject> object);
    // For values that are not objects (index paths, opt-in values): their text.
    static std::shared_ptr<const XJSensitiveLogItem> itemWithText(std::string text);
    std::string description() const override;

protected:
    XJSensitiveLogItem() = default;

private:
    std::shared_ptr<const KQObject> object_;
    std::string text_;
};
using XJSensitiveLogItemRef = std::shared_ptr<const XJSensitiveLogItem>;
