/*
 * Builds a phone keypad from round keys and turns their touch events into delegate calls. The pad
 * owns its keys, places them on a three-column grid and wires touch-down and touch-up to itself. A
 * press reports and types the character, then starts a one-shot timer; if the key is still down
 * when it fires, the hold is reported and may swap the typed character for another. The release
 * reports whichever character the key stands for by then. The timer and the held character are
 * single fields shared by all keys, so a new press discards what an earlier one left.
 */
#include "platform/kits/telephonyviews/KJDialerNumberPad.h"

#include <algorithm>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

namespace {
constexpr double kHorizontalGap = 28;
// The point sizes of a key's character and of its letters.
constexpr double kCharacterSize = 36, kLettersSize = 10;
}

std::string KJDialerKeyLetters(int64_t character) {
    switch (character) {
        case '2': return "ABC";
        case '3': return "DEF";
        case '4': return "GHI";
        case '5': return "JKL";
        case '6': return "MNO";
        case '7': return "PQRS";
        case '8': return "TUV";
        case '9': return "WXYZ";
        case '0': return "+";
        default: return {};
    }
}

std::shared_ptr<KJNumberPadLightStyleButton> KJNumberPadLightStyleButton::initForCharacter(int64_t character) {
    auto button = std::shared_ptr<KJNumberPadLightStyleButton>(new KJNumberPadLightStyleButton());
    button->setUpForCharacter(character);
    return button;
}

void KJNumberPadLightStyleButton::_drawAppearanceInContext(UXGraphicsContext& context) {
    const GRSize size = bounds().size;
    const double diameter = std::min(size.width, size.height);
    if (diameter > 0) {
        context.saveGState();
        context.setFillColor(UXColor::colorWithWhiteAlpha(isHighlighted() ? 0.75 : 0.9, 1));
        // The disc takes the shorter side and is centred along the longer one: bounds of 100 by 78
        // give a diameter of 78, starting 11 points in from the left.
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(
            {(size.width - diameter) / 2, (size.height - diameter) / 2, diameter, diameter}, diameter / 2));
        context.restoreGState();
    }
    // Comes after the fill so that what the base button draws lands on top of the disc.
    UXButton::_drawAppearanceInContext(context);
}

// Call it once per key, after construction. It asks a virtual method whether to use telephony
// glyphs, and a call from a base constructor would not reach a subclass's answer. A second call
// would add another letters label while the first stayed in the view.
void KJNumberPadLightStyleButton::setUpForCharacter(int64_t character) {
    character_ = character;
    setFrame(circleBounds());
    setTitleForState(std::string(1, static_cast<char>(character)), UXControlState::Normal);
    // Dark digits on the pale disc (a custom button's title is white unless given a colour).
    setTitleColorForState(UXColor::blackColor(), UXControlState::Normal);
    if (!usesTelephonyGlyphsWhereAvailable()) return;
    titleLabel()->setFont(UXFont::systemFontOfSizeWeight(kCharacterSize, UXFontWeight::Light));
    const std::string letters = KJDialerKeyLetters(character);
    if (letters.empty()) return;
    lettersLabel_ = UXLabel::initWithFrame({});
    lettersLabel_->setText(letters);
    lettersLabel_->setFont(UXFont::systemFontOfSizeWeight(kLettersSize, UXFontWeight::Bold));
    lettersLabel_->setTextColor(UXColor::blackColor());
    lettersLabel_->setTextAlignment(UXTextAlignment::Center);
    addSubview(lettersLabel_);
}

void KJNumberPadLightStyleButton::layoutSubviews() {
    // The base layout runs first so that the frames set below have the last word on the title.
    UXButton::layoutSubviews();
    const GRRect box = bounds();
    if (!usesTelephonyGlyphsWhereAvailable() || box.width() <= 0 || box.height() <= 0) return;
    const auto& title = titleLabel();
    const GRSize character = title->sizeThatFits(box.size);
    // A key without letters keeps their line, so its character stands level with its row's.
    const GRSize letters = lettersLabel_ ? lettersLabel_->sizeThatFits(box.size)
                                         : GRSize{0, UXFont::systemFontOfSizeWeight(kLettersSize, UXFontWeight::Bold)->lineHeight()};
    const double block = character.height + letters.height;
    // Centres character and letters as one block. With a height of 78, a 43-point character and
    // 12-point letters, the block is 55, so the character starts at 39 - 27.5 = 11.5 and the
    // letters at 54.5.
    const double top = box.midY() - block / 2;
    title->setFrame({box.midX() - character.width / 2, top, character.width, character.height});
    if (lettersLabel_)
        lettersLabel_->setFrame({box.midX() - letters.width / 2, top + character.height, letters.width, letters.height});
}

const std::vector<int64_t>& KJDialerNumberPad::dialerNumberPadFullCharacters() {
    // Order matters: a key's position here is its place on the grid and the index reported when it
    // is held.
    static const std::vector<int64_t> keys = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'};
    return keys;
}

const std::vector<int64_t>& KJDialerNumberPad::dialerNumberPadNumericCharacters() {
    static const std::vector<int64_t> keys = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
    return keys;
}

std::shared_ptr<KJDialerNumberPad> KJDialerNumberPad::initWithButtons(std::vector<KJNumberPadLightStyleButtonRef> buttons) {
    auto pad = std::shared_ptr<KJDialerNumberPad>(new KJDialerNumberPad());
    pad->buttons_ = std::move(buttons);
    // All keys are stored before the loop because place() looks at their total number, and the pad
    // is already held by a shared_ptr because wire() calls shared_from_this().
    for (size_t i = 0; i < pad->buttons_.size(); ++i) {
        pad->addSubview(pad->buttons_[i]);
        pad->place(i);
        pad->wire(pad->buttons_[i]);
    }
    const GRSize size = pad->intrinsicContentSize();
    pad->setFrame(GRRect(0, 0, size.width, size.height));
    return pad;
}

void KJDialerNumberPad::place(size_t index) {
    const auto& button = buttons_[index];
    const double d = KJNumberPadLightStyleButton::circleBounds().width();
    // The numeric-only pad's tenth key, "0", sits under the middle column.
    const size_t slot = buttons_.size() == 10 && index == 9 ? 10 : index;
    // Slots fill row by row. On the twelve-key pad "0" has index 10, so row 3, column 1; on the
    // ten-key pad index 9 is moved to slot 10 and lands in the same spot. With default padding
    // that is x = 78 + 28 = 106 and y = 3 * (78 + 13) = 273.
    const double row = static_cast<double>(slot / 3), column = static_cast<double>(slot % 3);
    button->setFrame(GRRect(column * (d + kHorizontalGap), row * (d + button->verticalPadding()), d, d));
}

void KJDialerNumberPad::replaceButtonAtIndex(const KJNumberPadLightStyleButtonRef& button, size_t index) {
    if (index >= buttons_.size() || !button) return;
    // The old key keeps its actions, but indexOfKey() no longer finds it, so late events from it
    // are ignored.
    buttons_[index]->removeFromSuperview();
    buttons_[index] = button;
    addSubview(button);
    place(index);
    wire(button);
}

void KJDialerNumberPad::wire(const KJNumberPadLightStyleButtonRef& button) {
    // The pad owns the keys and the keys own these closures; a strong pointer here would form a
    // cycle and keep the pad alive.
    std::weak_ptr<KJDialerNumberPad> weak = std::static_pointer_cast<KJDialerNumberPad>(shared_from_this());
    button->addActionForControlEvents(
        [weak](UXControl& key) {
            if (auto pad = weak.lock()) pad->keyPressed(key);
        },
        UXControlEvents::TouchDown);
    button->addActionForControlEvents(
        [weak](UXControl& key) {
            if (auto pad = weak.lock()) pad->keyReleased(key);
        },
        static_cast<UXControlEvents>(static_cast<uint64_t>(UXControlEvents::TouchUpInside) |
                                     static_cast<uint64_t>(UXControlEvents::TouchUpOutside)));
}

std::optional<size_t> KJDialerNumberPad::indexOfKey(const UXControl& key) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == &key) return i;
    return std::nullopt;
}

void KJDialerNumberPad::keyPressed(UXControl& key) {
    auto index = indexOfKey(key);
    if (!index) return;
    // Stops the previous key's timer, so with two keys pressed in turn only the later one can be
    // reported as held.
    if (holdTimer_) holdTimer_->invalidate();
    heldCharacter_.reset();
    const auto& button = buttons_[*index];
    const auto character = static_cast<char16_t>(button->character());
    // The delegate may replace the pad's keys while it types.
    auto self = std::static_pointer_cast<KJDialerNumberPad>(shared_from_this());
    if (auto d = delegate()) {
        d->phonePadKeyDown(*this, character);
        d->phonePadAppendString(*this, std::string(1, static_cast<char>(button->character())));
    }
    std::weak_ptr<KJDialerNumberPad> weak = self;
    std::weak_ptr<KJNumberPadLightStyleButton> held = button;
    // Both captures are weak, so a pending timer keeps neither pad nor key alive, and it does
    // nothing if either has gone.
    holdTimer_ = KQTimer::scheduledTimer(kKeyHoldDuration, false, [weak, held](const KQTimerRef&) {
        auto pad = weak.lock();
        auto button = held.lock();
        if (pad && button) pad->keyHeld(button);
    });
}

void KJDialerNumberPad::keyHeld(const std::shared_ptr<KJNumberPadLightStyleButton>& button) {
    holdTimer_ = nullptr;
    auto index = indexOfKey(*button);
    // A key let go of, or taken off the pad, is held no longer.
    if (!index || !button->isHighlighted()) return;
    auto d = delegate();
    if (!d) return;
    // Every key still held reports its index, including digits that have no second character.
    d->phonePadDialerCharacterButtonWasHeld(*this, static_cast<int64_t>(*index));
    const char held = button->character() == '0' ? '+' : button->character() == '*' ? ',' : button->character() == '#' ? ';' : 0;
    if (!held) return;
    heldCharacter_ = static_cast<char16_t>(held);
    // The press already typed the key's own character, so the hold replaces it instead of
    // appending. Holding "0" gives key down "0", append "0", held, replace with "+", and finally
    // key up "+".
    d->phonePadReplaceLastDigitWithString(*this, std::string(1, held));
}

void KJDialerNumberPad::keyReleased(UXControl& key) {
    auto index = indexOfKey(key);
    if (!index) return;
    if (holdTimer_) holdTimer_->invalidate();
    holdTimer_ = nullptr;
    // Uses the swapped character if the hold set one, and otherwise the key's own. It is cleared
    // before the delegate is told, so it cannot carry over to the next key.
    const char16_t character = heldCharacter_.value_or(static_cast<char16_t>(buttons_[*index]->character()));
    heldCharacter_.reset();
    if (auto d = delegate()) d->phonePadKeyUp(*this, character);
}

GRSize KJDialerNumberPad::intrinsicContentSize() const {
    const double d = KJNumberPadLightStyleButton::circleBounds().width();
    const double padding = buttons_.empty() ? KJNumberPadLightStyleButton::kDefaultVerticalPadding
                                            : buttons_.front()->verticalPadding();
    // Leaves room for three columns and four rows however many keys there are, taking the row gap
    // from the first key. Default keys give 3 * 78 + 2 * 28 = 290 by 4 * 78 + 3 * 13 = 351.
    return {3 * d + 2 * kHorizontalGap, 4 * d + 3 * padding};
}
