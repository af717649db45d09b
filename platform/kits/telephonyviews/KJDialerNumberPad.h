#pragma once

// The handset number pad: round light-style key buttons, one per character,
// laid out three to a row, and the pad that holds them and tells its
// delegate about key presses. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXButton.h"

class UXLabel;

// The letters a phone keypad's key shows under its character: "ABC" under "2" … "WXYZ" under "9", "+"
// under "0"; none under "1", "*" and "#".
std::string KJDialerKeyLetters(int64_t character);

class KJNumberPadLightStyleButton : public UXButton {
    KQ_CLASS(KJNumberPadLightStyleButton, UXButton)

public:
    static std::shared_ptr<KJNumberPadLightStyleButton> initForCharacter(int64_t character);
    int64_t character() const { return character_; }
    // With the telephony glyphs, the small letters under the character (none for a key without letters).
    std::shared_ptr<UXLabel> lettersLabel() const { return lettersLabel_; }
    // One round key; its width is the key diameter.
    static GRRect circleBounds() { return GRRect(0, 0, 78, 78); }
    static constexpr double kDefaultVerticalPadding = 13;
    // Answers subclasses may change; read when a key is made. The telephony glyphs are the character
    // with its letters under it; without them the key shows the character alone.
    virtual double verticalPadding() const { return kDefaultVerticalPadding; }
    virtual bool usesTelephonyGlyphsWhereAvailable() const { return false; }
    virtual bool usesButtonSaturationFilters() const { return true; }
    // Pictures: the key's pale disc (darker while held) under its character.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    // With the telephony glyphs: the character large in the disc with its letters under it, the two
    // centred together, as a phone keypad's keys stand them.
    void layoutSubviews() override;

protected:
    KJNumberPadLightStyleButton() = default;
    // For subclasses: title and frame for `character`.
    void setUpForCharacter(int64_t character);

private:
    int64_t character_ = 0;
    std::shared_ptr<UXLabel> lettersLabel_;
};
using KJNumberPadLightStyleButtonRef = std::shared_ptr<KJNumberPadLightStyleButton>;

// Told by either pad, which passes itself.
class KJDialerKeypadDelegate {
public:
    virtual ~KJDialerKeypadDelegate() = default;
    virtual void phonePadAppendString(UXView& pad, const std::string& text) { (void)pad, (void)text; }
    virtual void phonePadReplaceLastDigitWithString(UXView& pad, const std::string& text) { (void)pad, (void)text; }
    virtual void phonePadDeleteLastDigit(UXView& pad) { (void)pad; }
    virtual void phonePadKeyDown(UXView& pad, char16_t key) { (void)pad, (void)key; }
    virtual void phonePadKeyUp(UXView& pad, char16_t key) { (void)pad, (void)key; }
    virtual void phonePadDialerCharacterButtonWasHeld(UXView& pad, int64_t index) { (void)pad, (void)index; }
    virtual void phonePadDidEndSounds(UXView& pad) { (void)pad; }
};

// Its keys report to the delegate as a phone keypad's do: a press types the key's character (key
// down, then the character appended), the release is the key up, and a key still held after
// kKeyHoldDuration is reported held by its index, after which a held "0", "*" or "#" stands for
// "+", "," or ";" in place of the character it typed.
class KJDialerNumberPad : public UXView {
    KQ_CLASS(KJDialerNumberPad, UXView)

public:
    static constexpr double kKeyHoldDuration = 0.5;
    // One character code per key, in key order.
    static const std::vector<int64_t>& dialerNumberPadFullCharacters();
    static const std::vector<int64_t>& dialerNumberPadNumericCharacters();

    static std::shared_ptr<KJDialerNumberPad> initWithButtons(std::vector<KJNumberPadLightStyleButtonRef> buttons);
    const std::vector<KJNumberPadLightStyleButtonRef>& buttons() const { return buttons_; }
    // Out of range: nothing changes.
    void replaceButtonAtIndex(const KJNumberPadLightStyleButtonRef& button, size_t index);
    GRSize intrinsicContentSize() const;
    // The layout resolver sizes the pad by its keys.
    std::optional<GRSize> _layoutContentSize() const override { return intrinsicContentSize(); }
    std::shared_ptr<KJDialerKeypadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KJDialerKeypadDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    KJDialerNumberPad() = default;

private:
    void place(size_t index);
    // The key's events reach the pad, which finds the key's index when they come.
    void wire(const KJNumberPadLightStyleButtonRef& button);
    void keyPressed(UXControl& key);
    void keyReleased(UXControl& key);
    void keyHeld(const std::shared_ptr<KJNumberPadLightStyleButton>& key);
    std::optional<size_t> indexOfKey(const UXControl& key) const;
    std::vector<KJNumberPadLightStyleButtonRef> buttons_;
    std::weak_ptr<KJDialerKeypadDelegate> delegate_;
    std::shared_ptr<class KQTimer> holdTimer_;
    // The character a held key now stands for, which its release reports.
    std::optional<char16_t> heldCharacter_;
};
