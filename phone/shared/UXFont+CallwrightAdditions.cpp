/*
 * Builds fonts along two routes. Text-style fonts pass through one helper that asks for the
 * style's preferred descriptor with extra symbolic traits; system fonts are taken at a fixed
 * weight and then given a layout feature through their descriptor. Both public namespaces meet in
 * that helper, so a change to it reaches the callers of either one. No state is kept between
 * calls.
 */
#include "phone/shared/UXFont+CallwrightAdditions.h"

#include <cstdint>

namespace {

constexpr uint32_t kPreferredDescriptorOptions = 1;
// The font-feature registry's number-spacing feature and its monospaced selector.
constexpr int UXFontFeatureTypeNumberSpacing = 6;
constexpr int UXFontFeatureSelectorMonospacedNumbers = 0;

// `traits` is a bit mask, so 0 adds nothing and gives the style's plain font. The size comes from
// the style: body text comes out at 17 points in the tests.
UXFontRef preferred(const std::string& style, uint32_t traits) {
    return UXFont::fontWithDescriptorSize(
        UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(style, traits,
                                                                                          kPreferredDescriptorOptions),
        0);
}

}  // namespace

namespace UXFontCallwrightAdditions {

UXFontRef phPreferredFontForTextStyle(const std::string& style) { return preferred(style, 0); }
UXFontRef phPreferredBoldFontForTextStyle(const std::string& style) { return preferred(style, UXFontDescriptorTraitBold); }
UXFontRef phPreferredItalicFontForTextStyle(const std::string& style) {
    return preferred(style, UXFontDescriptorTraitItalic);
}
UXFontRef phPreferredTightLeadingFontForTextStyle(const std::string& style) {
    return preferred(style, UXFontDescriptorTraitTightLeading);
}

UXFontRef fontByAddingCaseSensitiveLayoutEnabledAttribute(const UXFontRef& font) {
    // None in gives none out, so a font that could not be made passes through instead of being
    // dereferenced below.
    if (!font) return nullptr;
    return UXFont::fontWithDescriptorSize(
        font->fontDescriptor().fontDescriptorByAddingFeature(
            {UXFontFeatureTypeCaseSensitiveLayout, UXFontFeatureSelectorCaseSensitiveLayoutOn}),
        0);
}

UXFontRef _thinSystemFontWithDialerCharacteristicsOfSize(double size) {
    return fontByAddingCaseSensitiveLayoutEnabledAttribute(UXFont::systemFontOfSizeWeight(size, UXFontWeight::Thin));
}

// The feature is added to a descriptor, not to the font itself, so a second font has to be made
// from the result. The size is handed over again here, where the case-sensitive variant passes 0
// and lets the descriptor carry it.
UXFontRef monospacedDigitSystemFontOfSize(double size) {
    auto font = UXFont::systemFontOfSizeWeight(size, UXFontWeight::Regular);
    return UXFont::fontWithDescriptorSize(
        font->fontDescriptor().fontDescriptorByAddingFeature(
            {UXFontFeatureTypeNumberSpacing, UXFontFeatureSelectorMonospacedNumbers}),
        size);
}

}  // namespace UXFontCallwrightAdditions

namespace UXFontRingset {

UXFontRef preferredFontWithTextStyle(const std::string& style) { return preferred(style, 0); }
UXFontRef preferredBoldFontWithTextStyle(const std::string& style) { return preferred(style, UXFontDescriptorTraitBold); }
UXFontRef preferredItalicFontWithTextStyle(const std::string& style) { return preferred(style, UXFontDescriptorTraitItalic); }
UXFontRef preferredTightLeadingWithForTextStyle(const std::string& style) {
    return preferred(style, UXFontDescriptorTraitTightLeading);
}
UXFontRef preferredCaption1Font() { return preferred(UXFontTextStyleCaption1, 0); }
UXFontRef preferredCaption1BoldFont() { return preferred(UXFontTextStyleCaption1, UXFontDescriptorTraitBold); }
UXFontRef preferredSubheadline1Font() { return preferred(UXFontTextStyleSubheadline1, 0); }

}  // namespace UXFontRingset
