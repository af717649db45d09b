#pragma once

// The phone's range of pairing compatibility versions. Built in: minimum 10,
// maximum 11, quick-switch minimum 6, with per-chip minimums where a watch
// generation needs more. The preference domain "com.orvane.VeskaRegistry"
// may override the minimum, maximum and quick-switch minimum (keys
// "minPairingCompatibilityVersion", "maxPairingCompatibilityVersion",
// "minQuickSwitchPairingCompatibilityVersion"); an override replaces the
// value for every chip.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"

class VXPairingCompatibilityVersionInfo : public KQObject {
    KQ_CLASS(VXPairingCompatibilityVersionInfo, KQObject)

public:
    static constexpr int64_t kBuiltInMinimum = 10;
    static constexpr int64_t kBuiltInMaximum = 11;
    static constexpr int64_t kBuiltInQuickSwitchMinimum = 6;

    // The process's one object.
    static std::shared_ptr<VXPairingCompatibilityVersionInfo> systemVersions();

    int64_t minPairingCompatibilityVersion() const;
    int64_t maxPairingCompatibilityVersion() const;
    int64_t minQuickSwitchPairingCompatibilityVersion() const;
    int64_t minPairingCompatibilityVersionForChipID(int64_t chipID) const;
    int64_t minQuickSwitchPairingCompatibilityVersionForChipID(int64_t chipID) const;
    // Whether any preference override is in force.
    bool isOverrideActive() const;

    // The version told to watches of the oldest protocol; the maximum until set.
    int64_t pairingCompatibilityVersion() const;
    void setPairingCompatibilityVersion(int64_t version);

protected:
    VXPairingCompatibilityVersionInfo() = default;

private:
    mutable std::mutex mutex_;
    bool legacyVersionSet_ = false;
    int64_t legacyVersion_ = 0;
};
