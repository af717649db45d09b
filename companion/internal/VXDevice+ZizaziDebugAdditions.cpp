#include "companion/internal/VXDevice+ZizaziDebugAdditions.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/settingskit/XKTDeviceVariants.h"

std::string _zizaziConciseDebugDescription(const VXDevice& device) {
    const auto value = [&](const char* key) { return device.valueForProperty(key); };
    // The housing material sits under the number 2 of the Dmin dictionary.
    KQValue enclosure;
    const KQValue dmin = value(VXDevicePropertyDmin);
    if (dmin.isDictionary()) enclosure = dmin.dictionaryValue().get(KQValue(int64_t{2}));
    return KQFormat(
        "[VXDevice %p] Name: %@, AdvertisingID %@, Build: %@ Size: %@, DminTopEnclosure: %@ DeviceHousingColor: %@, "
        "Brand: %@, Paired %@, Active %@, ProductType: %@, PairingStorePath: %@",
        static_cast<const void*>(&device), value(VXDevicePropertyName), value(VXDevicePropertyAdvertisedName),
        value(VXDevicePropertySystemBuildVersion),
        XKTShortLocalizedVariantSizeForProductType(value(VXDevicePropertyProductType).stringValue()), enclosure,
        value(VXDevicePropertyDeviceHousingColor), value(VXDevicePropertyDeviceBrand), value(VXDevicePropertyIsPaired),
        value(VXDevicePropertyIsActive), value(VXDevicePropertyProductType),
        value(VXDevicePropertyLocalPairingDataStorePath));
}
