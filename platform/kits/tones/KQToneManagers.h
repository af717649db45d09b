#pragma once

// The tone and vibration managers' watch alert policies: one number per
// (alert type, account identifier), kept by the phone for the watch. The
// values mean what the callers agree on; a pair never set reads 0.
// Stored in the preference domain KQToneManagersDomain, one dictionary per
// manager keyed "<alert type>/<account identifier>".

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

inline constexpr const char KQToneManagersDomain[] = "com.kq.tones";

// What the two managers share: a policy table under one key of the domain.
class KQWatchAlertPolicyTable {
public:
    explicit KQWatchAlertPolicyTable(std::string key) : key_(std::move(key)) {}
    int64_t policyForAlertTypeAccountIdentifier(int64_t alertType, const std::string& accountIdentifier) const;
    void setPolicyForAlertTypeAccountIdentifier(int64_t policy, int64_t alertType, const std::string& accountIdentifier);

private:
    std::string key_;
};

class KQToneManager : public KQObject {
    KQ_CLASS(KQToneManager, KQObject)

public:
    static std::shared_ptr<KQToneManager> sharedToneManager();
    int64_t _currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(int64_t alertType,
                                                                      const std::string& accountIdentifier);
    void _setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(int64_t policy, int64_t alertType,
                                                                      const std::string& accountIdentifier);

protected:
    KQToneManager() = default;

private:
    KQWatchAlertPolicyTable table_{"ToneWatchAlertPolicies"};
};

class KQVibrationManager : public KQObject {
    KQ_CLASS(KQVibrationManager, KQObject)

public:
    static std::shared_ptr<KQVibrationManager> sharedVibrationManager();
    int64_t _currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(int64_t alertType,
                                                                           const std::string& accountIdentifier);
    void _setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(int64_t policy, int64_t alertType,
                                                                           const std::string& accountIdentifier);

protected:
    KQVibrationManager() = default;

private:
    KQWatchAlertPolicyTable table_{"VibrationWatchAlertPolicies"};
};
