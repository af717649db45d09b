/*
 * Maps twelve key indices to characters and to cells of the view's bounds, three to a row. The
 * highlighted index chooses what a press types, and the pressed index holds that choice until
 * release or cancel. Drawing reads both indices and takes its cells from the same geometry method,
 * unless a subclass supplies a picture of the whole pad.
 */
#include "platform/kits/telephonyviews/KJPhonePad.h"

#include <algorithm>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

std::string KJPhonePad::characterForKeyIndex(int64_t index) {
    static const char keys[] = "123456789*0#";
    // The bounds check also keeps the array's terminating zero, at index 12, from being returned
    // as a character.
    if (index < 0 || index >= kKeyCount) return {};
    return std::string(1, keys[index]);
}

// Any index outside the keys is stored as −1, so 12 clears the highlight just as −1 does.
void KJPhonePad::highlightKeyAtIndex(int64_t index) { highlighted_ = index >= 0 && index < kKeyCount ? index : -1; }

void KJPhonePad::performTapActionDownForHighlightedKey() {
    // The press keeps its own copy of the index, so moving the highlight before release leaves the
    // pressed key unchanged. It is set before the delegate is called, so isPressingKey is already
    // true there.
    pressed_ = highlighted_;
    if (pressed_ < 0) return;
    if (auto d = delegate()) d->phonePadAppendString(*this, characterForKeyIndex(pressed_));
}

void KJPhonePad::performTapActionEndForHighlightedKey() { pressed_ = -1; }

void KJPhonePad::performTapActionCancelForHighlightedKey() { pressed_ = -1; }

GRRect KJPhonePad::_rectForKeyIndex(int64_t index) const {
    if (index < 0 || index >= kKeyCount) return {};
    const GRSize size = bounds().size;
    // Index 10 ("0") gives row 3, column 1.
    const int64_t row = index / 3, column = index % 3;
    // All six sizes must be positive; with any one missing the cells are equal shares, so an
    // unsized 300 by 400 pad puts index 10 at (100, 300), 100 by 100.
    const bool sized = _leftWidth > 0 && _midWidth > 0 && _rightWidth > 0 && _topHeight > 0 && _midHeight > 0 && _bottomHeight > 0;
    if (!sized) return {size.width / 3 * double(column), size.height / 4 * double(row), size.width / 3, size.height / 4};
    // The subclass's sizes are those of its image; a pad drawn larger or smaller scales them.
    const double sx = size.width / (_leftWidth + _midWidth + _rightWidth);
    // The middle height counts twice because the second and third rows share it.
    const double sy = size.height / (_topHeight + 2 * _midHeight + _bottomHeight);
    const double widths[] = {_leftWidth, _midWidth, _rightWidth};
    const double heights[] = {_topHeight, _midHeight, _midHeight, _bottomHeight};
    double x = 0, y = 0;
    // Sums the columns to the left, then the rows above, in the subclass's units; scaling comes
    // last. With widths of 100 each in a pad 600 wide, sx is 2 and column 1 starts at 200.
    for (int64_t c = 0; c < column; ++c) x += widths[c];
    for (int64_t r = 0; r < row; ++r) y += heights[r];
    return {x * sx, y * sy, widths[column] * sx, heights[row] * sy};
}

void KJPhonePad::_drawAppearanceInContext(UXGraphicsContext& context) {
    if (auto image = _keypadImage()) {
        context.drawImage(image, {{0, 0}, bounds().size});
        return;
    }
    for (int64_t i = 0; i < kKeyCount; ++i) {
        const GRRect cell = _rectForKeyIndex(i);
        // Leaves 2 points around the disc on the cell's shorter side; a cell of 4 points or less
        // is skipped, text included.
        const double side = std::min(cell.width(), cell.height()) - 4;
        if (side <= 0) continue;
        if (i == highlighted_ || i == pressed_) {
            const GRRect disc{cell.midX() - side / 2, cell.midY() - side / 2, side, side};
            // A key both pressed and highlighted gets the stronger, pressed shade.
            context.setFillColor(UXColor::colorWithWhiteAlpha(1, i == pressed_ ? 0.45 : 0.25));
            context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(disc, side / 2));
        }
        auto text = [&](const std::string& characters, double size, double top, double height) {
            UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::systemFontOfSize(size));
            attributes.foregroundColor = UXColor::whiteColor();
            UXParagraphStyle centred;
            centred.alignment = UXTextAlignment::Center;
            attributes.paragraphStyle = centred;
            context.drawText(UXAttributedString::initWithString(characters, attributes), {cell.x(), top, cell.width(), height});
        };
        // A cell 60 high gives a 24-point digit and 9.12-point letters; one 30 high gives 15 and
        // the floor of 7.
        const double digit = std::min(24.0, cell.height() * 0.5);
        const double small = std::max(7.0, digit * 0.38);
        const std::string letters = KJDialerKeyLetters(characterForKeyIndex(i)[0]);
        const bool lettered = !letters.empty();
        // Lines are 1.2 times their font size. Digit and letters are centred as one block, so a
        // key without letters has its character in the middle of the cell.
        const double block = digit * 1.2 + (lettered ? small * 1.2 : 0);
        const double top = cell.midY() - block / 2;
        text(characterForKeyIndex(i), digit, top, digit * 1.2);
        if (lettered) text(letters, small, top + digit * 1.2, small * 1.2);
    }
}
