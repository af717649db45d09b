/*
 * Builds immutable fonts from descriptors and computes their metrics by arithmetic on the point
 * size. Text-style fonts take their size from a table indexed by style and text-size category, and
 * remember the style so they can be resized when the category changes. The variants made from a
 * font copy its descriptor and wrap the copy in a new font, so shared fonts never change. Widths
 * come from decoding UTF-8 and adding up the face's advances.
 */
#include "platform/ui/UXFont.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/core/KQUTF8.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFontFace.h"

namespace kq::detail {

std::vector<char32_t> decodeUTF8(std::string_view s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const KQUTF8Character c = KQUTF8CharacterAt(s, i);
        out.push_back(c.value);
        // Moves by the bytes the decoder consumed, so a multi-byte character yields one entry.
        i += c.bytes;
    }
    return out;
}

namespace {

// The face's own advance, so measured text is as wide as it is drawn; a
// character the face lacks takes 5/8 em (pictures fit what is drawn for it
// into that).
double advanceInEms(char32_t c, bool bold)
{
    // A line break adds no width, so text with several lines measures as if its characters stood
    // on one line.
    if (c == '\n') return 0;
    return faceAdvanceInEms(c, bold).value_or(5.0 / 8);
}

const char* weightName(UXFontWeight w)
{
    switch (w) {
    case UXFontWeight::UltraLight: return "ultralight";
    case UXFontWeight::Thin: return "thin";
    case UXFontWeight::Light: return "light";
    case UXFontWeight::Regular: return "regular";
    case UXFontWeight::Medium: return "medium";
    case UXFontWeight::Semibold: return "semibold";
    case UXFontWeight::Bold: return "bold";
    case UXFontWeight::Heavy: return "heavy";
    case UXFontWeight::Black: return "black";
    }
    return "?";
}

}  // namespace
}  // namespace kq::detail

UXFontDescriptor UXFontDescriptor::fontDescriptorByAddingFeature(UXFontFeature feature) const
{
    UXFontDescriptor copy = *this;
    // Appended without a check for duplicates; since descriptors compare their features in order,
    // the order of adding matters for equality.
    copy.features.push_back(feature);
    return copy;
}

UXFontDescriptor UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(const std::string& style,
                                                                                                  uint32_t traits,
                                                                                                  uint32_t options)
{
    UXFontDescriptor descriptor = UXFont::preferredFontForTextStyle(style)->fontDescriptor();
    // Traits are merged into those already there, while options are replaced. The weight stays the
    // style's own, even when the bold trait is added.
    descriptor.symbolicTraits |= traits;
    descriptor.options = options;
    return descriptor;
}

UXFontRef UXFont::systemFontOfSize(double pointSize) { return systemFontOfSizeWeight(pointSize, UXFontWeight::Regular); }

UXFontRef UXFont::systemFontOfSizeWeight(double pointSize, UXFontWeight weight)
{
    UXFontDescriptor descriptor;
    descriptor.weight = weight;
    descriptor.pointSize = pointSize;
    return UXFontRef(new UXFont(std::move(descriptor)));
}

UXFontRef UXFont::fontWithDescriptorSize(const UXFontDescriptor& descriptor, double pointSize)
{
    UXFontDescriptor copy = descriptor;
    // Only the size changes; the text style stays. A body font resized to 34 therefore still
    // counts as body and scales lengths by 34/17 = 2.
    if (pointSize != 0) copy.pointSize = pointSize;
    return UXFontRef(new UXFont(std::move(copy)));
}

UXFontRef UXFont::fontWithSize(double pointSize) const { return fontWithDescriptorSize(descriptor_, pointSize); }

namespace {

size_t categoryIndex(const std::string& category)
{
    const auto& all = UXContentSizeCategories();
    auto found = std::find(all.begin(), all.end(), category);
    // An unknown category falls back to column 3, the default size, for example 17 for body.
    return found == all.end() ? 3 : static_cast<size_t>(found - all.begin());
}

size_t categoryIndex() { return categoryIndex(UXApplication::sharedApplication()->preferredContentSizeCategory()); }

// Returns a row of 12 sizes in the order of UXContentSizeCategories. Callers index it without a
// bounds check, so that list and these rows must keep the same order and length. Headline and
// unknown styles fall through to the body row.
const double* styleTable(const std::string& style)
{
    static const double body[12] = {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53};
    static const double title3[12] = {17, 18, 19, 20, 22, 24, 26, 29, 34, 41, 48, 54};
    static const double title1[12] = {25, 26, 27, 28, 30, 32, 34, 38, 43, 48, 53, 58};
    static const double subheadline[12] = {12, 13, 14, 15, 17, 19, 21, 25, 30, 36, 42, 49};
    static const double footnote[12] = {12, 12, 12, 13, 15, 17, 19, 23, 27, 33, 38, 44};
    static const double callout[12] = {13, 14, 15, 16, 18, 20, 22, 26, 32, 38, 44, 51};
    static const double caption1[12] = {11, 11, 11, 12, 14, 16, 18, 22, 26, 32, 37, 43};
    static const double caption2[12] = {11, 11, 11, 11, 13, 15, 17, 20, 24, 29, 34, 41};
    static const double title2[12] = {19, 20, 21, 22, 24, 26, 28, 34, 39, 44, 50, 56};
    static const double largeTitle[12] = {31, 32, 33, 34, 36, 38, 40, 44, 48, 52, 56, 60};
    if (style == UXFontTextStyleTitle1) return title1;
    if (style == UXFontTextStyleTitle2) return title2;
    if (style == UXFontTextStyleLargeTitle) return largeTitle;
    if (style == UXFontTextStyleSubheadline || style == UXFontTextStyleSubheadline1) return subheadline;
    if (style == UXFontTextStyleFootnote) return footnote;
    if (style == UXFontTextStyleCallout) return callout;
    if (style == UXFontTextStyleCaption1) return caption1;
    if (style == UXFontTextStyleCaption2) return caption2;
    // Headline is body-sized, in semibold.
    return style == UXFontTextStyleTitle3 ? title3 : body;
}

}  // namespace

double UXFont::pointSizeForTextStyle(const std::string& style) { return styleTable(style)[categoryIndex()]; }
double UXFont::defaultPointSizeForTextStyle(const std::string& style) { return styleTable(style)[3]; }

UXFontRef UXFont::preferredFontForTextStyle(const std::string& style)
{
    return preferredFontForTextStyleCompatibleWithContentSizeCategory(
        style, UXApplication::sharedApplication()->preferredContentSizeCategory());
}

UXFontRef UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(const std::string& style,
                                                                             const std::string& category)
{
    UXFontDescriptor descriptor;
    descriptor.pointSize = styleTable(style)[categoryIndex(category)];
    // Must list the styles styleTable knows. A style with its own row but missing here would get
    // its own size yet be stored as body, and would later be rescaled from the body row.
    static const std::string known[] = {UXFontTextStyleTitle1, UXFontTextStyleTitle3,   UXFontTextStyleHeadline,
                                        UXFontTextStyleSubheadline, UXFontTextStyleFootnote, UXFontTextStyleCallout,
                                        UXFontTextStyleCaption1, UXFontTextStyleCaption2, UXFontTextStyleSubheadline1,
                                        UXFontTextStyleTitle2, UXFontTextStyleLargeTitle};
    descriptor.textStyle = std::find(std::begin(known), std::end(known), style) != std::end(known)
                               ? style
                               : std::string(UXFontTextStyleBody);
    // Headline shares body's sizes, so the weight is what sets it apart; the other styles stay
    // regular.
    if (style == UXFontTextStyleHeadline) descriptor.weight = UXFontWeight::Semibold;
    return UXFontRef(new UXFont(std::move(descriptor)));
}

double UXFont::_scaledValueForValue(double value) const
{
    // Without a style there is no default size to compare with. With one, a body font at 23 points
    // turns a length of 10 into 10 x 23 / 17, about 13.5.
    if (descriptor_.textStyle.empty()) return value;
    return value * pointSize() / defaultPointSizeForTextStyle(descriptor_.textStyle);
}

UXFontRef UXFont::fontForCurrentContentSizeCategory(const UXFontRef& font)
{
    // A null font comes back as null, and a font without a style comes back as the same object.
    if (!font || font->descriptor_.textStyle.empty()) return font;
    // Going through the descriptor keeps weight, features, grade and traits; only the size is
    // looked up again.
    return fontWithDescriptorSize(font->descriptor_, pointSizeForTextStyle(font->descriptor_.textStyle));
}

UXFontRef UXFont::fontWithGrade(int grade) const
{
    UXFontDescriptor copy = descriptor_;
    copy.grade = grade;
    return UXFontRef(new UXFont(std::move(copy)));
}

double UXFont::ascender() const { return pointSize() * 15.0 / 16; }
double UXFont::descender() const { return -pointSize() * 0.25; }
// The descender is negative, so subtracting it adds its depth: at size 16 the ascender is 15, the
// descender -4 and the line height 19.
double UXFont::lineHeight() const { return ascender() - descender(); }
double UXFont::capHeight() const { return pointSize() * 11.0 / 16; }

double UXFont::advanceOfCharacter(char32_t character) const
{
    // The weight picks the regular or bold advances, and the result in ems is scaled by the size:
    // a character the face lacks is 10 wide at size 16.
    return kq::detail::advanceInEms(character, kq::detail::drawsBold(weight())) * pointSize();
}

double UXFont::widthOfText(std::string_view utf8) const
{
    double width = 0;
    // Adds single advances with no kerning between pairs; empty text is 0 wide.
    for (char32_t c : kq::detail::decodeUTF8(utf8)) width += advanceOfCharacter(c);
    return width;
}

std::string UXFont::description() const
{
    std::string features;
    // Each feature brings its own leading space, matching the one in " none" below. A plain
    // semibold font at 17 reads "<UXFont: System semibold 17 grade 0 features none>".
    for (const auto& f : descriptor_.features) features += KQFormat(" %d:%d", f.type, f.selector);
    return KQFormat("<UXFont: %s %s %g grade %d features%s>", descriptor_.familyName,
                    kq::detail::weightName(descriptor_.weight), descriptor_.pointSize, descriptor_.grade,
                    features.empty() ? std::string(" none") : features);
}

bool UXFont::isEqual(const KQObject& other) const
{
    auto* font = kq::as<const UXFont>(&other);
    // Compares the whole descriptor, including text style, traits and options, so two fonts that
    // draw alike can still be unequal.
    return font && font->descriptor_ == descriptor_;
}

// Equal descriptors give equal descriptions, so equal fonts hash alike. Text style, traits and
// options are not in the description: fonts differing only there share a hash and are told apart
// by isEqual.
uint64_t UXFont::hash() const { return KQString::hash(description()); }
