#include "platform/kits/registry/VXMagicSwitchHelper.h"

#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"

namespace {
constexpr const char* kDomain = "com.orvane.veskaregistry.magicswitch";
constexpr const char* kSeedKey = "companionSeed";
constexpr size_t kSeedLength = 32;
}  // namespace

KQValue VXMagicSwitchHelper::companionSeed() {
    auto preferences = KQPreferences::sharedInstance();
    KQValue seed = preferences->valueForKey(kDomain, kSeedKey);
    if (seed.isData() && seed.dataValue().size() == kSeedLength) return seed;
    KQValue fresh(KQCrypto::randomBytes(kSeedLength));
    if (!preferences->setValueForKey(kDomain, kSeedKey, fresh)) return {};
    return fresh;
}

void VXMagicSwitchHelper::clearCompanionSeed() {
    KQPreferences::sharedInstance()->removeValueForKey(kDomain, kSeedKey);
}
