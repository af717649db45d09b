#include "platform/kits/registry/VXRegistry.h"

KQDictionary VXRegistry::getReferencedSecureProperties(const VXSecureDevicePropertyStore* store,
                                                       const VXDeviceCollectionDiff& diff) {
    if (!store) return {};
    KQSet ids;
    for (const auto& [pairingID, deviceType] : diff.diffs()) {
        for (const auto& [key, propertyType] : deviceType->diff()->diffs()) {
            KQValue value = propertyType->value();
            if (value.objectAs<VXSecureDevicePropertyID>()) ids.add(value);
        }
    }
    return store->securePropertiesForIDs(ids);
}
