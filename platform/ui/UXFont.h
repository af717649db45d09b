#pragma once

// Fonts with deterministic metrics: every font is the one system family,
// measured from fixed tables so expected lengths in tests are computable.
//
//   ascender  = 15/16 x size     descender = -1/4 x size
//   lineHeight = ascender - descender
//   advance per character: the one face pictures draw in, set 9/10 wide
//   (UXFontFace.h), in its regular or, from semibold on, its bold; 5/8 em
//   for a character the face lacks.
//
// Grade and font features are kept as data only; they change no metric.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/KQObject.h"

enum class UXFontWeight : int {
    UltraLight,
    Thin,
    Light,
    Regular,
    Medium,
    Semibold,
    Bold,
    Heavy,
    Black,
};

// A font-feature setting as (feature type, selector) of the font-feature registry.
struct UXFontFeature {
    int type = 0;
    int selector = 0;
    friend bool operator==(const UXFontFeature&, const UXFontFeature&) = default;
};

struct UXFontDescriptor {
    std::string familyName = "System";
    UXFontWeight weight = UXFontWeight::Regular;
    double pointSize = 0;
    std::vector<UXFontFeature> features;
    // Grade variant of the system font; 0 is the plain font.
    int grade = 0;
    // The text style the size came from (UXFontTextStyle…), or empty.
    std::string textStyle;
    // Symbolic traits added to the style's font (UXFontDescriptorTrait…), kept as data.
    uint32_t symbolicTraits = 0;
    // The options the preferred descriptor was asked with, kept as data.
    uint32_t options = 0;

    UXFontDescriptor fontDescriptorByAddingFeature(UXFontFeature feature) const;
    // The preferred font's descriptor of a text style with `traits` added, asked with `options`.
    static UXFontDescriptor preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(const std::string& style,
                                                                                           uint32_t traits,
                                                                                           uint32_t options);
    friend bool operator==(const UXFontDescriptor&, const UXFontDescriptor&) = default;
};

inline constexpr uint32_t UXFontDescriptorTraitItalic = 1u << 0;
inline constexpr uint32_t UXFontDescriptorTraitBold = 1u << 1;
inline constexpr uint32_t UXFontDescriptorTraitTightLeading = 1u << 15;
// The font-feature registry's case-sensitive layout feature and its "on" selector.
inline constexpr int UXFontFeatureTypeCaseSensitiveLayout = 33;
inline constexpr int UXFontFeatureSelectorCaseSensitiveLayoutOn = 0;
// The upper-case feature and its "as small capitals" selector.
inline constexpr int UXFontFeatureTypeUpperCase = 38;
inline constexpr int UXFontFeatureSelectorUpperCaseSmallCaps = 1;

class UXFont;
using UXFontRef = std::shared_ptr<const UXFont>;

// Text styles: a point size per text-size category, smallest category first
// (UXContentSizeCategories), our own table:
//   body   14 15 16 17 19 21 23 | 28 33 40 47 53
//   title3 17 18 19 20 22 24 26 | 29 34 41 48 54
//   title1 25 26 27 28 30 32 34 | 38 43 48 53 58
//   title2 19 20 21 22 24 26 28 | 34 39 44 50 56
//   largeTitle 31 32 33 34 36 38 40 | 44 48 52 56 60
//   headline: body's sizes, semibold
//   subheadline 12 13 14 15 17 19 21 | 25 30 36 42 49
//   footnote    12 12 12 13 15 17 19 | 23 27 33 38 44
//   callout     13 14 15 16 18 20 22 | 26 32 38 44 51
//   caption1    11 11 11 12 14 16 18 | 22 26 32 37 43
//   caption2    11 11 11 11 13 15 17 | 20 24 29 34 41
// The large category (body 17) is the default.
inline constexpr const char* UXFontTextStyleBody = "UXFontTextStyleBody";
inline constexpr const char* UXFontTextStyleTitle3 = "UXFontTextStyleTitle3";
inline constexpr const char* UXFontTextStyleTitle1 = "UXFontTextStyleTitle1";
inline constexpr const char* UXFontTextStyleTitle2 = "UXFontTextStyleTitle2";
inline constexpr const char* UXFontTextStyleLargeTitle = "UXFontTextStyleLargeTitle";
inline constexpr const char* UXFontTextStyleHeadline = "UXFontTextStyleHeadline";
inline constexpr const char* UXFontTextStyleSubheadline = "UXFontTextStyleSubhead";
inline constexpr const char* UXFontTextStyleFootnote = "UXFontTextStyleFootnote";
inline constexpr const char* UXFontTextStyleCallout = "UXFontTextStyleCallout";
inline constexpr const char* UXFontTextStyleCaption1 = "UXFontTextStyleCaption1";
inline constexpr const char* UXFontTextStyleCaption2 = "UXFontTextStyleCaption2";
// The first subheadline variant: subheadline's sizes.
inline constexpr const char* UXFontTextStyleSubheadline1 = "UXFontTextStyleSubhead1";

class UXFont : public KQObject {
    KQ_CLASS(UXFont, KQObject)

public:
    static constexpr double kDefaultLabelFontSize = 17;

    static UXFontRef systemFontOfSize(double pointSize);
    static UXFontRef systemFontOfSizeWeight(double pointSize, UXFontWeight weight);
    // `pointSize` 0 keeps the descriptor's size.
    static UXFontRef fontWithDescriptorSize(const UXFontDescriptor& descriptor, double pointSize);

    UXFontRef fontWithSize(double pointSize) const;
    // The graded copy of this font (grade kept as data).
    UXFontRef fontWithGrade(int grade) const;
    // The style's regular system font at the application's text size; an unknown style is body.
    static UXFontRef preferredFontForTextStyle(const std::string& style);
    // The same at a given text-size category (an unknown one is the default).
    static UXFontRef preferredFontForTextStyleCompatibleWithContentSizeCategory(const std::string& style,
                                                                               const std::string& category);
    // The style's size at the application's text size and at the default one.
    static double pointSizeForTextStyle(const std::string& style);
    static double defaultPointSizeForTextStyle(const std::string& style);
    // A length scaled as this font's text style scales (its size over the
    // style's default size); unchanged for a font without a style.
    double _scaledValueForValue(double value) const;
    // `font` at the application's current text size, traits kept, when it has a
    // text style; `font` itself otherwise.
    static UXFontRef fontForCurrentContentSizeCategory(const UXFontRef& font);

    const UXFontDescriptor& fontDescriptor() const { return descriptor_; }
    double pointSize() const { return descriptor_.pointSize; }
    UXFontWeight weight() const { return descriptor_.weight; }
    const std::vector<UXFontFeature>& features() const { return descriptor_.features; }
    int grade() const { return descriptor_.grade; }

    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double capHeight() const;

    double advanceOfCharacter(char32_t character) const;
    // Sum of the advances of the UTF-8 text's characters.
    double widthOfText(std::string_view utf8) const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    explicit UXFont(UXFontDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

private:
    UXFontDescriptor descriptor_;
};

namespace kq::detail {
// Code points of UTF-8 text; an invalid byte reads as U+FFFD.
std::vector<char32_t> decodeUTF8(std::string_view utf8);
// UTF-16 length of one code point.
inline size_t utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }
}  // namespace kq::detail
