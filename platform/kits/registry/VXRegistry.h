#pragma once

#include <memory>

#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"

// Operations on registry data shared by the server and its clients.
class VXRegistry {
public:
    // Secure-property ID object to value, for every ID a property of the
    // diff carries that the store holds.
    static KQDictionary getReferencedSecureProperties(const VXSecureDevicePropertyStore* store,
                                                      const VXDeviceCollectionDiff& diff);
};
