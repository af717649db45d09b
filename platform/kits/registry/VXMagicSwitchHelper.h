#pragma once

// Support of automatic switching between the phone's paired watches. The
// companion seed is the random seed from which the phone's advertising
// identifiers are derived; it is made on first use and kept in the
// preference domain "com.orvane.veskaregistry.magicswitch" until cleared.

#include "platform/core/KQValue.h"

class VXMagicSwitchHelper {
public:
    // 32 random bytes; nil only when the preference store cannot keep them.
    static KQValue companionSeed();
    static void clearCompanionSeed();
};
