#include "platform/kits/telephonyviews/KJDialerNumberPad.h"

#include <algorithm>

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
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(
            {(size.width - diameter) / 2, (size.height - diameter) / 2, diameter, diameter}, diameter / 2));
        context.restoreGState();
    }
    UXButton::_drawAppearanceInContext(context);
}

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
    UXButton::layoutSubviews();
    const GRRect box = bounds();
    if (!usesTelephonyGlyphsWhereAvailable() || box.width() <= 0 || box.height() <= 0) return;
    const auto& title = titleLabel();
    const GRSize character = title->sizeThatFits(box.size);
    // A key without letters keeps their line, so its character stands level with its row's.
    const GRSize letters = lettersLabel_ ? lettersLabel_->sizeThatFits(box.size)
                                         : GRSize{0, UXFont::systemFontOfSizeWeight(kLettersSize, UXFontWeight::Bold)->lineHeight()};
    const double block = character.height + letters.height;
    const double top = box.midY() - block / 2;
    title->setFrame({box.midX() - character.width / 2, top, character.width, character.height});
    if (lettersLabel_)
        lettersLabel_->setFrame({box.midX() - letters.width / 2, top + character.height, letters.width, letters.height});
}

const std::vector<int64_t>& KJDialerNumberPad::dialerNumberPadFullCharacters() {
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
    for (size_t i = 0; i < pad->buttons_.size(); ++i) {
        pad->addSubview(pad->buttons_[i]);
        pad->place(i);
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
    const double row = static_cast<double>(slot / 3), column = static_cast<double>(slot % 3);
    button->setFrame(GRRect(column * (d + kHorizontalGap), row * (d + button->verticalPadding()), d, d));
}

void KJDialerNumberPad::replaceButtonAtIndex(const KJNumberPadLightStyleButtonRef& button, size_t index) {
    if (index >= buttons_.size() || !button) return;
    buttons_[index]->removeFromSuperview();
    buttons_[index] = button;
    addSubview(button);
    place(index);
}

GRSize KJDialerNumberPad::intrinsicContentSize() const {
    const double d = KJNumberPadLightStyleButton::circleBounds().width();
    const double padding = buttons_.empty() ? KJNumberPadLightStyleButton::kDefaultVerticalPadding
                                            : buttons_.front()->verticalPadding();
    return {3 * d + 2 * kHorizontalGap, 4 * d + 3 * padding};
}
