#pragma once

// The car screens' number pad: a fixed 147 × 180 picture of the keys, with
// twelve key views over it for focus and hardware presses. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "phone/carscreen/YPKeyView.h"
#include "platform/kits/telephonyviews/KJPhonePad.h"
#include "platform/ui/UXGestureRecognizer.h"

class PHStaticDialerPad : public KJPhonePad {
    KQ_CLASS(PHStaticDialerPad, KJPhonePad)

public:
    static constexpr double kWidth = 147;
    static constexpr double kHeight = 180;
    static std::shared_ptr<PHStaticDialerPad> initWithDialerType(int32_t dialerType);
    // The frame is ignored: the car-screen keypad's pad.
    static std::shared_ptr<PHStaticDialerPad> initWithFrame(GRRect frame);

    int32_t dialerType() const { return dialerType_; }
    void setDialerType(int32_t dialerType) { dialerType_ = dialerType; }
    void keyPressed(UXGestureRecognizer& recognizer);
    // Edges where focus slows before leaving the pad: top 1, left 2, bottom 4, right 8 (data for the focus engine).
    static constexpr uint64_t kAllEdges = 0xF;
    uint64_t focusSpeedBumpEdges() const { return speedBumpEdges_; }
    void setFocusSpeedBumpEdges(uint64_t edges) { speedBumpEdges_ = edges; }
    // Key clicks while typing (data only: the in-call keypad sends tones instead).
    bool playsSounds() const { return playsSounds_; }
    void setPlaysSounds(bool plays) { playsSounds_ = plays; }

    UXImageRef _keypadImage() const override;
    UXImageRef _pressedImage() const override;
    UXImageRef _highlightedImage() const override;
    double _yFudge() const override { return 0; }
    GRSize intrinsicContentSize() const;
    // The layout resolver sizes the pad by its image.
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    // Its key views take focus, never the pad.
    bool canBecomeFocused() const override { return false; }
    void didUpdateFocusInContext(const UXFocusUpdateContext& context) override;
    std::vector<UXFocusLinearMovementSequenceRef> _linearFocusMovementSequences() const override { return {sequence_}; }
    void layoutSubviews() override;

    const std::vector<std::shared_ptr<YPKeyView>>& keyViews() const { return keys_; }
    double topHeight() const { return _topHeight; }
    double midHeight() const { return _midHeight; }
    double bottomHeight() const { return _bottomHeight; }
    double leftWidth() const { return _leftWidth; }
    double midWidth() const { return _midWidth; }
    double rightWidth() const { return _rightWidth; }

protected:
    PHStaticDialerPad() = default;

private:
    bool isCarScreen() const { return dialerType_ == 1 || dialerType_ == 2; }

    int32_t dialerType_ = 1;
    bool playsSounds_ = false;
    uint64_t speedBumpEdges_ = 0;
    std::vector<std::shared_ptr<YPKeyView>> keys_;
    UXFocusLinearMovementSequenceRef sequence_;
};
