#include "platform/settingskit/XKTDeviceVariants.h"

#include <map>

std::string XKTLocalizedVariantSizeForProductType(const std::string& productType) {
    // Within a model generation the odd product number is the smaller case; the third
    // generation names its cases by screen height.
    static const std::map<std::string, std::string> sizes{
        {"Wrist1,1", "Compact"}, {"Wrist1,2", "Regular"}, {"Wrist2,1", "Compact"},
        {"Wrist2,2", "Regular"}, {"Wrist3,1", "394h"},    {"Wrist3,2", "448h"},
    };
    auto found = sizes.find(productType);
    return found == sizes.end() ? std::string() : found->second;
}

XKTMaterial XKTMaterialForDeviceMaterial(int64_t deviceMaterial) {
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
