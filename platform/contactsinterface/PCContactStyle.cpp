/*
 * Keeps the default and the current card style for the whole process in one holder, made on first
 * use and emptied by a test reset.
 */
#include "platform/contactsinterface/PCContactStyle.h"

#include "platform/core/KQShared.h"

namespace {

struct Styles {
    std::shared_ptr<PCContactStyle> defaultStyle, current;
};

Styles& styles() {
    static Styles s;
    // The static makes the hook register once, however often styles() is called.
    static const bool registered = [] {
        kq::detail::addTestResetHook([] { s = {}; });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

std::shared_ptr<PCContactStyle> PCContactStyle::defaultStyle() {
    auto& s = styles();
    if (!s.defaultStyle) s.defaultStyle = std::make_shared<PCContactStyle>();
    return s.defaultStyle;
}

std::shared_ptr<PCContactStyle> PCContactStyle::currentStyle() {
    auto& s = styles();
    // Null means no choice, so setting a null style brings the default back.
    return s.current ? s.current : defaultStyle();
}

void PCContactStyle::setCurrentStyle(std::shared_ptr<PCContactStyle> style) { styles().current = std::move(style); }
