/*
 * Answers which pairing compatibility versions the phone accepts, taking each value from a
 * preference override first, then from a per-chip table where the question names a chip, and last
 * from the built-in constants. Nothing read from the preferences is kept, so a changed override
 * shows at the next call. The only state is the version set for the oldest protocol, which the
 * mutex guards.
 */
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"

#include <optional>
#include <string>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"

namespace {
constexpr const char* kDomain = "com.orvane.VeskaRegistry";
constexpr const char* kMinKey = "minPairingCompatibilityVersion";
constexpr const char* kMaxKey = "maxPairingCompatibilityVersion";
constexpr const char* kQuickSwitchMinKey = "minQuickSwitchPairingCompatibilityVersion";

// One row for a chip that departs from the built-in values; chips without a row use the constants.
struct ChipMinimums {
    int64_t chipID;
    int64_t minimum;
    int64_t quickSwitchMinimum;
};
// Watch generations that cannot quick-switch from the oldest protocol.
constexpr ChipMinimums kChipMinimums[] = {
    {0x1002, 10, 7},
    {0x1004, 10, 7},
};

// A value that exists but isn't a number is treated as absent. The name is legal for a function,
// since the word is special only in class member declarations.
std::optional<int64_t> override(const char* key) {
    bool exists = false;
    KQValue value = KQPreferences::sharedInstance()->valueForKey(kDomain, key, &exists);
    if (!exists || !value.isNumber()) return std::nullopt;
    return value.integerValue();
}

// Null means the chip has no row, and the callers then fall back to the built-in constant.
const ChipMinimums* chipEntry(int64_t chipID) {
    for (const auto& entry : kChipMinimums) {
        if (entry.chipID == chipID) return &entry;
    }
    return nullptr;
}
}  // namespace

std::shared_ptr<VXPairingCompatibilityVersionInfo> VXPairingCompatibilityVersionInfo::systemVersions() {
    return KQShared<VXPairingCompatibilityVersionInfo>::get(
        [] { return std::shared_ptr<VXPairingCompatibilityVersionInfo>(new VXPairingCompatibilityVersionInfo()); });
}

int64_t VXPairingCompatibilityVersionInfo::minPairingCompatibilityVersion() const {
    return override(kMinKey).value_or(kBuiltInMinimum);
}

int64_t VXPairingCompatibilityVersionInfo::maxPairingCompatibilityVersion() const {
    return override(kMaxKey).value_or(kBuiltInMaximum);
}

int64_t VXPairingCompatibilityVersionInfo::minQuickSwitchPairingCompatibilityVersion() const {
    return override(kQuickSwitchMinKey).value_or(kBuiltInQuickSwitchMinimum);
}

int64_t VXPairingCompatibilityVersionInfo::minPairingCompatibilityVersionForChipID(int64_t chipID) const {
    // The override is tested before the table, so it wins for chips with a row too.
    if (auto value = override(kMinKey)) return *value;
    const ChipMinimums* entry = chipEntry(chipID);
    return entry ? entry->minimum : kBuiltInMinimum;
}

int64_t VXPairingCompatibilityVersionInfo::minQuickSwitchPairingCompatibilityVersionForChipID(int64_t chipID) const {
    if (auto value = override(kQuickSwitchMinKey)) return *value;
    const ChipMinimums* entry = chipEntry(chipID);
    // Without an override, chip 0x1002 gives 7 and a chip outside the table gives 6.
    return entry ? entry->quickSwitchMinimum : kBuiltInQuickSwitchMinimum;
}

bool VXPairingCompatibilityVersionInfo::isOverrideActive() const {
    // Tests whether a value is there, not what it is, so an override of 0 counts as active.
    return override(kMinKey) || override(kMaxKey) || override(kQuickSwitchMinKey);
}

int64_t VXPairingCompatibilityVersionInfo::pairingCompatibilityVersion() const {
    std::lock_guard lock(mutex_);
    // The maximum is read with mutex_ held, so maxPairingCompatibilityVersion() must not take that
    // mutex itself.
    return legacyVersionSet_ ? legacyVersion_ : maxPairingCompatibilityVersion();
}

void VXPairingCompatibilityVersionInfo::setPairingCompatibilityVersion(int64_t version) {
    std::lock_guard lock(mutex_);
    // A separate flag marks the value as set, which lets 0 be a version like any other. There is
    // no way back to following the maximum.
    legacyVersionSet_ = true;
    legacyVersion_ = version;
}
