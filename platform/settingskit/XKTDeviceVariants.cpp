#include "platform/settingskit/XKTDeviceVariants.h"

#include <map>

std::string XKTLocalizedVariantSizeForProductType(const std::string& productType) {
    // Within a model generation the odd product numbers are the smaller case.
    static const std::map<std::string, std::string> sizes{
        {"Watch1,1", "38mm"}, {"Watch1,2", "42mm"}, {"Watch2,6", "38mm"}, {"Watch2,7", "42mm"},
        {"Watch3,1", "38mm"}, {"Watch3,2", "42mm"}, {"Watch4,1", "40mm"}, {"Watch4,2", "44mm"},
        {"Watch5,1", "40mm"}, {"Watch5,2", "44mm"}, {"Watch5,3", "40mm"}, {"Watch5,4", "44mm"},
        {"Watch6,1", "40mm"}, {"Watch6,2", "44mm"}, {"Watch6,6", "41mm"}, {"Watch6,7", "45mm"},
    };
    auto found = sizes.find(productType);
    return found == sizes.end() ? std::string() : found->second;
}

XKTMaterial XKTMaterialForDeviceMaterial(int64_t deviceMaterial) {
    if (deviceMaterial < int64_t(XKTMaterial::Unknown) || deviceMaterial > int64_t(XKTMaterial::Gold)) return XKTMaterial::Unknown;
    return static_cast<XKTMaterial>(deviceMaterial);
}

std::string XKTLocalizedNameForMaterial(XKTMaterial material) {
    switch (material) {
        case XKTMaterial::Aluminum: return "Aluminum";
        case XKTMaterial::StainlessSteel: return "Stainless Steel";
        case XKTMaterial::Ceramic: return "Ceramic";
        case XKTMaterial::Titanium: return "Titanium";
        case XKTMaterial::Gold: return "Gold";
        case XKTMaterial::Unknown: break;
    }
    return {};
}
