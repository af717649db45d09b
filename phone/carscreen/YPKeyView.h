#pragma once

// One key of the car screen's image-drawn pad, for focus and hardware
// presses only: it takes no touches, so they reach the pad underneath.

#include <cstdint>
#include <memory>

#include "platform/ui/UXView.h"

class YPKeyView : public UXView {
    KQ_CLASS(YPKeyView, UXView)

public:
    static std::shared_ptr<YPKeyView> initWithFrameKeyIndex(GRRect frame, int64_t keyIndex);
    int64_t keyIndex() const { return keyIndex_; }
    void setKeyIndex(int64_t index) { keyIndex_ = index; }
    bool canBecomeFocused() const { return true; }
    // Never hit: touches fall through to the pad beneath.
    bool pointInsideWithEvent(GRPoint, const UXEvent*) const override { return false; }

protected:
    YPKeyView() = default;

private:
    int64_t keyIndex_ = 0;
};
