/*
 * Gives the app's screens shared helpers for fonts, value texts, layout and checks on typed text.
 * Layout helpers scale with the main screen's width or mirror frames, and computed positions are
 * rounded to whole pixels. Styled texts are built in one font, then their units are made smaller
 * by ranges counted in UTF-16. The text checks decode UTF-8 into code points first and classify
 * those.
 */
#include "fitness/shell/FitnessCategories.h"

#include <cmath>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "fitness/shell/FitnessConstants.h"

namespace {

double mainScreenWidth() { return UXScreen::mainScreen()->bounds().size.width; }

double roundToPixels(double value) {
    double scale = UXScreen::mainScreen()->scale();
    // Written as a negation so that a NaN scale falls back to 1 as well as zero and negative ones.
    if (!(scale > 0)) scale = 1;
    // At scale 3, 10.4 points are 31.2 pixels, rounded to 31, which gives about 10.33 points.
    return std::round(value * scale) / scale;
}

// Attributed string ranges count UTF-16 units, not bytes: an emoji beyond U+FFFF takes four bytes
// in UTF-8 but two units here.
size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (char32_t c : kq::detail::decodeUTF8(text)) units += kq::detail::utf16Units(c);
    return units;
}

std::string localized(const std::string& key) {
    auto bundle = KQBundle::mainBundle();
    // Without a main bundle the key itself is shown.
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

// A code point with where it sits in the UTF-8 text.
struct CodePoint {
    char32_t value;
    // Both count bytes, so a slice of the original text can be cut from them.
    size_t offset, length;
};

std::vector<CodePoint> codePoints(const std::string& text) {
    std::vector<CodePoint> out;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte or an invalid lead counts as one byte, which keeps the loop
        // moving forward.
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the text is taken as a single byte, so the inner loop
        // can't read past it.
        if (i + length > text.size()) length = 1;
        // The mask keeps the lead byte's payload. For C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29
        // gives U+00E9. A lone byte above ASCII becomes U+FFFD.
        char32_t value = length == 1 ? (byte < 0x80 ? byte : 0xFFFD) : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back({value, i, length});
        i += length;
    }
    return out;
}

bool isLineTerminator(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isWhiteSpaceOrLineEnd(char32_t c) {
    return c == 0x09 || isLineTerminator(c) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Control and format characters.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

bool isDecimalDigit(char32_t c) {
    // Each entry is the zero of a block of ten consecutive digits: ASCII, Arabic-Indic, extended
    // Arabic-Indic, Devanagari and fullwidth.
    for (char32_t zero : {U'0', U'\u0660', U'\u06F0', U'\u0966', U'\uFF10'})
        if (c >= zero && c <= zero + 9) return true;
    return false;
}

bool isASCIILetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

UXFontRef qy_largeFontForTextStyle(const std::string& textStyle) {
    // Callers off the main thread get null, not a font, and have to allow for it.
    if (!KQQueue::main()->isCurrent()) return nullptr;
    // Only the main thread reaches the table.
    static std::map<std::string, UXFontRef> fonts;
    auto found = fonts.find(textStyle);
    if (found != fonts.end()) return found->second;
    // The category is fixed at Large, so the user's text size setting does not affect the result
    // and a cached font does not go stale.
    auto styled = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(textStyle, UXContentSizeCategoryLarge);
    auto font = UXFont::fontWithDescriptorSize(styled->fontDescriptor(), styled->pointSize());
    fonts.emplace(textStyle, font);
    return font;
}

namespace UnitFormatter {

UXAttributedStringRef attrStringWithValue(const std::string& value) {
    return UXAttributedString::initWithString(value, UXTextAttributes::withFont(UXFont::systemFontOfSize(22)));
}

UXAttributedStringRef attrStringWithValueUnit(const std::string& value, const std::string& unit) {
    auto text = UXMutableAttributedString::initWithString(KQFormat("%s %s", value.c_str(), unit.c_str()),
                                                          UXTextAttributes::withFont(UXFont::systemFontOfSize(22)));
    size_t valueLength = utf16Length(value);
    // The extra 1 steps over the space: for "5 KM" the smaller font covers two units from position
    // 2.
    text->addAttributesRange(UXTextAttributes::withFont(UXFont::systemFontOfSize(18)), {valueLength + 1, utf16Length(unit)});
    return text->immutableCopy();
}

UXAttributedStringRef goalProgressAttrStringWithCurrentValueGoalValueUnitString(double current, double goal,
                                                                                const std::string& unit) {
    std::string value = KVUIFormattingManager::stringWithNumberDecimalPrecision(current, 1) + "/" +
                        KVUIFormattingManager::stringWithNumberDecimalPrecision(goal, 1);
    return attrStringWithValueUnit(value, unit);
}

UXAttributedStringRef timeIntervalHourMinuteFormatter(double minutes) {
    double hours = std::floor(minutes / 60);
    // The whole part's remainder keeps the sign of the argument.
    double rest = double(int64_t(minutes) % 60);
    std::string h = KVUIFormattingManager::stringWithNumberDecimalPrecision(hours, 1);
    std::string m = KVUIFormattingManager::stringWithNumberDecimalPrecision(rest, 1);
    std::string hr = localized("HR"), min = localized("MIN");
    auto text = UXMutableAttributedString::initWithString(h + " " + hr + " " + m + " " + min,
                                                          UXTextAttributes::withFont(UXFont::systemFontOfSize(22)));
    auto small = UXTextAttributes::withFont(UXFont::systemFontOfSize(18));
    size_t hl = utf16Length(h), hrl = utf16Length(hr), ml = utf16Length(m);
    text->addAttributesRange(small, {hl + 1, hrl});
    // Each 1 stands for a space. In "2 HR 15 MIN" the hour unit starts at 2 and the minute unit at
    // 1+1+2+1+2+1 = 8.
    text->addAttributesRange(small, {hl + 1 + hrl + 1 + ml + 1, utf16Length(min)});
    return text->immutableCopy();
}

}  // namespace UnitFormatter

double scaledValueForSmallWidthBigWidth(const UXView&, double small, double big) {
    // A straight line through small at width 320 and big at 414, not clamped outside them. With 10
    // and 20 at width 375 it gives about 15.85, which is 16 at scale 2.
    return roundToPixels(small + (big - small) / 94.0 * (mainScreenWidth() - 320.0));
}

double valueForSmallWidthMediumWidthLargeWidth(const UXView&, double small, double medium, double large) {
    double width = mainScreenWidth();
    // The limits are inclusive: 375 still gets medium, and anything wider gets large.
    if (width <= 320) return small;
    if (width <= 375) return medium;
    return large;
}

double centerXForElementAtWidthPercent(const UXView& view, int64_t index, double width, double percent) {
    double column = (view.bounds().size.width - 10) / 7;
    // The result is a left edge: the column's centre less half the element's width. In a view 360
    // wide the columns are 50 wide, so index 1 with width 30 lands at 5 + 50 + 25 - 15 = 65.
    double x7 = 5 + column * double(index) + column / 2 - width / 2;
    double result = x7;
    if (percent > 0.01) {
        double compact = scaledValueForSmallWidthBigWidth(view, kFitWeekLeftMarginSmall + kFitWeekMinimizedLeftMarginSmall,
                                                          kFitWeekLeftMarginLarge + kFitWeekMinimizedLeftMarginLarge) +
                         (scaledValueForSmallWidthBigWidth(view, kSmallRingsDiameter, kLargeRingsDiameter) + 6) * double(index);
        // Moves from the even columns at 0 to the compact row at 1; a percent of 0.01 or less
        // stays on the columns.
        result = x7 + (compact - x7) * percent;
    }
    return roundToPixels(result);
}

void qy_transformViewsForRightToLeftLanguages(const std::vector<std::shared_ptr<UXView>>& views) {
    for (const auto& view : views) {
        if (!view) continue;
        auto superview = view->superview();
        if (!superview) continue;
        GRRect frame = view->frame();
        // Swaps the left and right gaps: x 10 and width 50 in a superview of 320 become x 260. A
        // second call puts the view back, so call it once per layout.
        frame.origin.x = superview->bounds().size.width - frame.size.width - frame.origin.x;
        view->setFrame(frame);
    }
}

// Checks only that each character is allowed, so empty text passes. Undecodable bytes become
// U+FFFD and are refused.
bool isPhoneNumber(const std::string& text) {
    for (const auto& point : codePoints(text)) {
        char32_t c = point.value;
        if (isDecimalDigit(c) || c == '+' || c == '(' || c == ')' || c == '-' || isControl(c) || isWhiteSpaceOrLineEnd(c)) continue;
        return false;
    }
    return true;
}

// The language of ".+@([A-Za-z0-9-]+\.)+[A-Za-z]{2}[A-Za-z]*" over the whole
// string, decided in one pass: the domain holds no "@", so the match splits at
// the last one. Backtracking on typed text is avoided.
bool isEmail(const std::string& text) {
    auto points = codePoints(text);
    size_t at = points.size();
    for (size_t k = points.size(); k-- > 0;)
        if (points[k].value == '@') {
            at = k;
            break;
        }
    // The start value of at doubles as "no @ found". An @ in first place leaves nothing before it
    // and fails too.
    if (at == points.size() || at == 0) return false;
    // The pattern's dot does not match a line end, so none may stand before the @.
    for (size_t k = 0; k < at; ++k)
        if (isLineTerminator(points[k].value)) return false;
    size_t labels = 0, labelLength = 0;
    bool lastAllLetters = true;
    for (size_t k = at + 1; k < points.size(); ++k) {
        char32_t c = points[k].value;
        if (c == '.') {
            // Refuses an empty label, as in "a@b..com" or "a@.com".
            if (labelLength == 0) return false;
            ++labels;
            labelLength = 0;
            lastAllLetters = true;
        } else if (isASCIILetter(c) || (c >= '0' && c <= '9') || c == '-') {
            ++labelLength;
            if (!isASCIILetter(c)) lastAllLetters = false;
        } else {
            return false;
        }
    }
    return labels >= 1 && labelLength >= 2 && lastAllLetters;
}

std::string destinationStripped(const std::string& text) {
    auto points = codePoints(text);
    auto strip = [](char32_t c) { return isWhiteSpaceOrLineEnd(c) || isControl(c) || c == 0xFFFC; };
    size_t first = 0, last = points.size();
    while (first < last && strip(points[first].value)) ++first;
    while (last > first && strip(points[last - 1].value)) --last;
    // Nothing is left to keep; returning here also keeps last - 1 below from wrapping at zero.
    if (first == last) return {};
    // Cuts the original bytes, so characters between the ends stay as typed: " +1 23" followed by
    // a line end gives "+1 23".
    size_t begin = points[first].offset, end = points[last - 1].offset + points[last - 1].length;
    return text.substr(begin, end - begin);
}

double qy_beatsPerMinute(const XJQuantity& quantity) { return quantity.doubleValueForUnit(*XJUnit::countPerMinuteUnit()); }
