#pragma once

// Companion helpers that name a watch's variant: the case size of a product
// type and the name of a case material. Unknown values give empty text.

#include <cstdint>
#include <string>

// The kit's own material values, converted from the device's case material code.
enum class XKTMaterial : int64_t { Unknown = 0, Alloy = 1, Steel = 2, Stone = 3, Composite = 4, Precious = 5 };

std::string XKTLocalizedVariantSizeForProductType(const std::string& productType);
XKTMaterial XKTMaterialForDeviceMaterial(int64_t deviceMaterial);
std::string XKTLocalizedNameForMaterial(XKTMaterial material);
