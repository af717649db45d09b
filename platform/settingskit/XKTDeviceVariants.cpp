/*
 * Translates product types, material numbers and brand numbers into the words and size names used
 * for a watch, and picks the matching entry from a set of screen strings. Raw material numbers
 * should pass through the range check first, since the naming functions take the enum.
 * Unrecognised input gives an empty string, "UNKNOWN" or the regular-size entry, depending on the
 * function.
 */
#include "platform/settingskit/XKTDeviceVariants.h"

#include <string_view>
#include <utility>

#include "platform/core/KQConstantTable.h"
#include "platform/settingskit/XKTWatchView.h"

std::string XKTLocalizedVariantSizeForProductType(const std::string& productType) {
    // Within a model generation the odd product number is the smaller case; the third
    // generation names its cases by screen height.
    static constexpr std::pair<std::string_view, std::string_view> sizes[] = {
        {"Wrist1,1", "Compact"}, {"Wrist1,2", "Regular"}, {"Wrist62,11", "Compact"},
        {"Wrist62,12", "Regular"}, {"Wrist63,11", "394h"},    {"Wrist63,12", "448h"},
    };
    // The lookup is exact: "Wrist63,11" gives "394h", and a product type not in the table gives an
    // empty string.
    const std::string_view* found = kqConstantLookup(sizes, productType);
    return found ? std::string(*found) : std::string();
}

XKTMaterial XKTMaterialForDeviceMaterial(int64_t deviceMaterial) {
    // The comparison is done in 64 bits before the cast, so a large number cannot be cut down to a
    // valid material. It depends on Unknown being the lowest enumerator and Precious the highest;
    // a material added above Precious needs a new upper bound here.
    if (deviceMaterial < int64_t(XKTMaterial::Unknown) || deviceMaterial > int64_t(XKTMaterial::Precious))
        return XKTMaterial::Unknown;
    return static_cast<XKTMaterial>(deviceMaterial);
}

std::string XKTLocalizedNameForMaterial(XKTMaterial material) {
    switch (material) {
        case XKTMaterial::Alloy: return "Alloy";
        case XKTMaterial::Steel: return "Steel";
        case XKTMaterial::Stone: return "Stone";
        case XKTMaterial::Composite: return "Composite";
        case XKTMaterial::Precious: return "Precious";
        case XKTMaterial::Unknown: break;
    }
    return {};
}

std::string XKTShortLocalizedVariantSizeForProductType(const std::string& productType) {
    return XKTLocalizedVariantSizeForProductType(productType);
}

// Unlike the localized name, which is empty for Unknown, this one always returns a word.
std::string XKTUnlocalizedNameForMaterial(XKTMaterial material) {
    switch (material) {
        case XKTMaterial::Alloy: return "ALLOY";
        case XKTMaterial::Steel: return "STEEL";
        case XKTMaterial::Stone: return "STONE";
        case XKTMaterial::Composite: return "COMPOSITE";
        case XKTMaterial::Precious: return "PRECIOUS";
        case XKTMaterial::Unknown: break;
    }
    return "UNKNOWN";
}

// The brand alone decides the result; material and product type are accepted but not read.
std::string XKTLocalizedShortEdition(XKTMaterial, int64_t brand, const std::string&) {
    switch (brand) {
        case 1: return "Edition";
        case 2: return "Laurex";
        default: return {};
    }
}

XKTScreenStringObj XKTScreenStringObj::screenStringsWithArray(const std::vector<std::string>& strings) {
    XKTScreenStringObj made;
    // Copies up to the shorter of the two lengths: surplus input is ignored, and slots without
    // input keep their default.
    for (size_t i = 0; i < made.strings.size() && i < strings.size(); ++i) made.strings[i] = strings[i];
    return made;
}

// The slots are ordered Compact, Regular, Medium, Large, so callers must fill the array in that
// order. An unknown size takes slot 1, the same as Regular.
std::string XKTGetRelevantScreenStringForProduct(const XKTScreenStringObj& strings, const std::string& productType) {
    switch (XKTVariantSizeForProductType(productType)) {
        case XKTVariantSize::Compact: return strings.strings[0];
        case XKTVariantSize::Medium: return strings.strings[2];
        case XKTVariantSize::Large: return strings.strings[3];
        case XKTVariantSize::Regular:
        case XKTVariantSize::Unknown: break;
    }
    return strings.strings[1];
}
