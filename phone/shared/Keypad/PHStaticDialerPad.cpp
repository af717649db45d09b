/*
 * Lays twelve key views in an even grid over the pad's picture and turns focus and presses into
 * taps. The first layout pass builds the views and their focus sequence; later passes move the
 * same views. A focus change sets the highlighted key, and a press then acts on that highlight
 * rather than on the view that was pressed, so focus has to arrive before the press.
 */
#include "phone/shared/Keypad/PHStaticDialerPad.h"

#include "phone/shared/UXImage+CallwrightAdditions.h"

namespace {
constexpr int64_t kRows = 4;
constexpr int64_t kColumns = 3;
constexpr int32_t kCarScreenDialerType = 1;

// The bundle's picture of the pad, or none: without one the pad draws its own keys at their own
// sizes, never a stand-in box stretched over them.
UXImageRef padImageNamed(const std::string& name, bool carScreen) {
    if (!UXImageCallwrightAdditions::phPathForImageNamed(name)) return nullptr;
    return carScreen ? UXImageCallwrightAdditions::phDashloImageNamed(name) : UXImageCallwrightAdditions::phImageNamed(name);
}
}  // namespace

std::shared_ptr<PHStaticDialerPad> PHStaticDialerPad::initWithDialerType(int32_t dialerType) {
    auto pad = std::shared_ptr<PHStaticDialerPad>(new PHStaticDialerPad());
    const GRRect frame(0, 0, kWidth, kHeight);
    pad->setFrame(frame);
    pad->dialerType_ = dialerType;
    // The inherited key sizes add up to the pad: 43.5 + 2 × 47 + 42.5 = 180 high and 46.75 + 53 +
    // 47.25 = 147 wide. Change one and the sums no longer match kHeight and kWidth.
    pad->_topHeight = 43.5;
    pad->_midHeight = 47;
    pad->_bottomHeight = 42.5;
    pad->_leftWidth = 46.75;
    pad->_midWidth = 53;
    pad->_rightWidth = 47.25;
    pad->setOpaque(true);
    pad->setFrame(frame);
    return pad;
}

std::shared_ptr<PHStaticDialerPad> PHStaticDialerPad::initWithFrame(GRRect) {
    return initWithDialerType(kCarScreenDialerType);
}

UXImageRef PHStaticDialerPad::_keypadImage() const {
    return isCarScreen() ? padImageNamed("dashlo_keypad", true) : padImageNamed("dialerView-normal", false);
}

UXImageRef PHStaticDialerPad::_pressedImage() const {
    return isCarScreen() ? padImageNamed("dashlo_keypad_highlighted", true) : padImageNamed("dialerView-pressed", false);
}

UXImageRef PHStaticDialerPad::_highlightedImage() const {
    return isCarScreen() ? padImageNamed("dashlo_keypad_highlighted", true) : nullptr;
}

// The pad's image, or without one the keys' own sizes, so the pad never lays out empty.
GRSize PHStaticDialerPad::intrinsicContentSize() const {
    auto image = _keypadImage();
    return image ? image->size() : GRSize{kWidth, kHeight};
}

void PHStaticDialerPad::layoutSubviews() {
    KJPhonePad::layoutSubviews();
    // The focus views share the frame evenly, unlike the sizes set at creation: 147 × 180 gives
    // cells of 49 × 45, so row 1, column 2 is key 5 at (98, 45).
    const double w = frame().width() / kColumns, h = frame().height() / kRows;
    // One set of key views, re-framed on later passes, so focus never sees duplicates.
    const bool building = keys_.empty();
    // The pad owns the keys, the keys their recognizers and those the action, so a strong pointer
    // here would keep the pad alive for good.
    std::weak_ptr<PHStaticDialerPad> weak = std::static_pointer_cast<PHStaticDialerPad>(shared_from_this());
    for (int64_t r = 0; r < kRows; ++r) {
        for (int64_t c = 0; c < kColumns; ++c) {
            const GRRect keyFrame(w * static_cast<double>(c), h * static_cast<double>(r), w, h);
            if (!building) {
                keys_[static_cast<size_t>(kColumns * r + c)]->setFrame(keyFrame);
                continue;
            }
            auto key = YPKeyView::initWithFrameKeyIndex(keyFrame, kColumns * r + c);
            auto press = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->keyPressed(recognizer);
            });
            // With no minimum duration the recognizer begins at touch-down, which gives keyPressed
            // a down and a matching end.
            press->setMinimumPressDuration(0);
            key->addGestureRecognizer(press);
            addSubview(key);
            keys_.push_back(key);
        }
    }
    // The sequence holds the same views that later passes re-frame, so it is built once.
    if (building) {
        sequence_ = _UXFocusLinearMovementSequence::initWithItemsLooping({keys_.begin(), keys_.end()}, false);
    }
}

void PHStaticDialerPad::keyPressed(UXGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
        case UXGestureRecognizerState::Began: performTapActionDownForHighlightedKey(); break;
        case UXGestureRecognizerState::Ended: performTapActionEndForHighlightedKey(); break;
        case UXGestureRecognizerState::Cancelled: performTapActionCancelForHighlightedKey(); break;
        default: break;
    }
}

void PHStaticDialerPad::didUpdateFocusInContext(const UXFocusUpdateContext& context) {
    // Cancelling works on the current highlight, so it has to come before the highlight moves;
    // otherwise the old key would stay pressed.
    performTapActionCancelForHighlightedKey();
    KJPhonePad::didUpdateFocusInContext(context);
    auto key = std::dynamic_pointer_cast<YPKeyView>(context.nextFocusedItem);
    // Focus going to something other than a key view gives -1, an index outside the keys' 0 to 11.
    highlightKeyAtIndex(key ? key->keyIndex() : -1);
}
