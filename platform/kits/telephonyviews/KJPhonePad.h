#pragma once

// The image-drawn phone pad: one picture of twelve keys ("1"-"9", "*",
// "0", "#" in rows of three), rows and columns of the sizes the subclass
// sets, one highlighted key, and presses of that key reported as typed
// characters to the pad's delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/telephonyviews/KJDialerNumberPad.h"
#include "platform/ui/UXFocus.h"
#include "platform/ui/UXGraphics.h"

class KJPhonePad : public UXView {
    KQ_CLASS(KJPhonePad, UXView)

public:
    static constexpr int64_t kKeyCount = 12;
    // The character of a key index; none outside 0-11.
    static std::string characterForKeyIndex(int64_t index);

    // −1 for none.
    void highlightKeyAtIndex(int64_t index);
    int64_t highlightedKeyIndex() const { return highlighted_; }
    // Press, release and cancel of the highlighted key: the press types its
    // character; release and cancel end the press.
    void performTapActionDownForHighlightedKey();
    void performTapActionEndForHighlightedKey();
    void performTapActionCancelForHighlightedKey();
    bool isPressingKey() const { return pressed_ >= 0; }

    virtual UXImageRef _keypadImage() const { return nullptr; }
    virtual UXImageRef _pressedImage() const { return nullptr; }
    virtual UXImageRef _highlightedImage() const { return nullptr; }
    virtual double _yFudge() const { return 0; }
    virtual bool canBecomeFocused() const { return true; }
    virtual void didUpdateFocusInContext(const UXFocusUpdateContext&) {}
    virtual std::vector<UXFocusLinearMovementSequenceRef> _linearFocusMovementSequences() const { return {}; }

    // Pictures: the pad's image over the bounds; without one, each key's character (and its
    // letters) centred in its cell, the highlighted or pressed key on a light disc.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    // The key's cell in the pad's bounds, by the subclass's row and column sizes (equal shares
    // when it sets none).
    GRRect _rectForKeyIndex(int64_t index) const;

    std::shared_ptr<KJDialerKeypadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KJDialerKeypadDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    KJPhonePad() = default;

    double _topHeight = 0, _midHeight = 0, _bottomHeight = 0;
    double _leftWidth = 0, _midWidth = 0, _rightWidth = 0;

private:
    std::weak_ptr<KJDialerKeypadDelegate> delegate_;
    int64_t highlighted_ = -1;
    int64_t pressed_ = -1;
};
