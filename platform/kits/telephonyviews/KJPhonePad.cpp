#include "platform/kits/telephonyviews/KJPhonePad.h"

std::string KJPhonePad::characterForKeyIndex(int64_t index) {
    static const char keys[] = "123456789*0#";
    if (index < 0 || index >= kKeyCount) return {};
    return std::string(1, keys[index]);
}

void KJPhonePad::highlightKeyAtIndex(int64_t index) { highlighted_ = index >= 0 && index < kKeyCount ? index : -1; }

void KJPhonePad::performTapActionDownForHighlightedKey() {
    pressed_ = highlighted_;
    if (pressed_ < 0) return;
    if (auto d = delegate()) d->phonePadAppendString(*this, characterForKeyIndex(pressed_));
}

void KJPhonePad::performTapActionEndForHighlightedKey() { pressed_ = -1; }

void KJPhonePad::performTapActionCancelForHighlightedKey() { pressed_ = -1; }
