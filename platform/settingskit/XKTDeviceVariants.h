#pragma once

// Companion helpers that name a watch's variant: the case size of a product
// type and the name of a case material. Unknown values give empty text.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The kit's own material values, converted from the device's case material code.
enum class XKTMaterial : int64_t { Unknown = 0, Alloy = 1, Steel = 2, Stone = 3, Composite = 4, Precious = 5 };

std::string XKTLocalizedVariantSizeForProductType(const std::string& productType);
XKTMaterial XKTMaterialForDeviceMaterial(int64_t deviceMaterial);
std::string XKTLocalizedNameForMaterial(XKTMaterial material);

// Shorter size text for detail lines (ours: the same names).
std::string XKTShortLocalizedVariantSizeForProductType(const std::string& productType);
// The material's key name for string tables ("ALLOY", "STEEL", …; "UNKNOWN").
std::string XKTUnlocalizedNameForMaterial(XKTMaterial material);
// The edition line of a brand: brand 1 "Edition", 2 "Laurex" (names ours),
// else empty; the material and product type are for brands that vary by them.
std::string XKTLocalizedShortEdition(XKTMaterial material, int64_t brand, const std::string& productType);

// One text per case-size family: compact, regular, and the two
// screen-height families ("394h", "448h").
struct XKTScreenStringObj {
    std::array<std::string, 4> strings;
    // Missing entries are empty.
    static XKTScreenStringObj screenStringsWithArray(const std::vector<std::string>& strings);
};
// The text of the product's family; the regular one for an unknown product type.
std::string XKTGetRelevantScreenStringForProduct(const XKTScreenStringObj& strings, const std::string& productType);
