#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

const char* const KQDeviceManagementEffectiveSettingsChangedNotification =
    "KQDeviceManagementEffectiveSettingsChangedNotification";
const char* const KQDeviceManagementSettingAllowPairedWatch = "allowPairedWatch";
const char* const KQDeviceManagementRestrictionsKey = "Restrictions";
const char* const KQDeviceManagementSettingAllowEraseContentAndSettings = "allowEraseContentAndSettings";
const char* const KQDeviceManagementSettingForceWristDetection = "forceWristDetection";
const char* const KQDeviceManagementPasscodeKey = "Passcode";
const char* const KQDeviceManagementSettingAllowPasscodeModification = "allowPasscodeModification";
const char* const KQDeviceManagementErrorDomain = "KQDeviceManagementErrorDomain";
const char* const KQDeviceManagementSettingAllowOnDeviceAppInstallation = "allowOnDeviceAppInstallation";
const char* const KQDeviceManagementSettingAllowDiagnosticSubmission = "allowDiagnosticSubmission";
const char* const KQDeviceManagementSettingAllowAssistant = "allowAssistant";
const char* const KQDeviceManagementSettingAllowWheelchairDataSubmission = "allowWheelchairDataSubmission";
const char* const KQDeviceManagementFeaturePasscodeRequired = "forcePasscode";
const char* const KQDeviceManagementFeatureAlphanumericPasscodeRequired = "requireAlphanumericPasscode";
const char* const KQDeviceManagementFeatureMinimumPasscodeLength = "minimumPasscodeLength";
const char* const KQDeviceManagementSettingAllowAppInstallation = "allowAppInstallation";
const char* const KQDeviceManagementSettingAllowAppRemoval = "allowAppRemoval";

namespace {

// Outside ManagementState: clang takes a nested class's member initializers as
// unknown until the enclosing class is complete, so optional<> could not make one.
struct ManagementPasscode {
    bool set = false;
    int32_t unlockScreenType = 0;
    std::optional<int32_t> maximumFailedAttempts;
    std::string passcode;
    std::vector<std::pair<std::string, std::string>> changes;
    int failuresLeft = 0;
    KQErrorRef failure;
};

struct ManagementState {
    using Passcode = ManagementPasscode;
    std::mutex lock;  // short sections only
    std::optional<std::map<std::string, int32_t>> values;  // seeded from the file on first use
    std::optional<Passcode> passcode;  // likewise
    std::set<std::string> lockedDown;
};

ManagementState& managementState() {
    static ManagementState s;
    return s;
}

std::map<std::string, int32_t>& valuesLocked(ManagementState& s) {
    if (!s.values) {
        s.values.emplace();
        KQValue restrictions = kq::detail::deviceFacts().get(KQDeviceManagementRestrictionsKey);
        for (const auto& [key, value] : restrictions.dictionaryValue())
            if (key.isString() && value.isInteger()) (*s.values)[key.stringValue()] = value.intValue();
    }
    return *s.values;
}

ManagementState::Passcode& passcodeLocked(ManagementState& s) {
    if (!s.passcode) {
        s.passcode.emplace();
        KQValue facts = kq::detail::deviceFacts().get(KQDeviceManagementPasscodeKey);
        if (facts.isDictionary()) {
            KQDictionary d = facts.dictionaryValue();
            s.passcode->set = d.get("PasscodeSet").boolValue();
            s.passcode->unlockScreenType = d.get("UnlockScreenType").intValue();
            if (d.get("MaximumFailedPasscodeAttempts").isInteger())
                s.passcode->maximumFailedAttempts = d.get("MaximumFailedPasscodeAttempts").intValue();
        }
    }
    return *s.passcode;
}

} // namespace

bool KQDeviceManagement::isPasscodeSet() const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).set;
}

int32_t KQDeviceManagement::unlockScreenType() const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).unlockScreenType;
}

std::optional<int32_t> KQDeviceManagement::maximumFailedPasscodeAttempts() const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).maximumFailedAttempts;
}

bool KQDeviceManagement::unlockDeviceWithPasscode(const std::string& passcode, KQErrorRef* outError) const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& p = passcodeLocked(s);
    if (!p.set || p.passcode == passcode) return true;
    if (outError) *outError = KQError::make(KQDeviceManagementErrorDomain, KQDeviceManagementErrorPasscodeIncorrect);
    return false;
}

bool KQDeviceManagement::changePasscodeFromTo(const std::string& from, const std::string& to, KQErrorRef* outError) {
    bool allowed = isPasscodeModificationAllowed();
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& p = passcodeLocked(s);
    KQErrorRef error;
    if (p.failuresLeft > 0) {
        --p.failuresLeft;
        error = p.failure ? p.failure : KQError::make(KQDeviceManagementErrorDomain, KQDeviceManagementErrorPasscodeIncorrect);
    } else if (!allowed) {
        error = KQError::make(KQDeviceManagementErrorDomain, KQDeviceManagementErrorPasscodeModificationNotAllowed);
    } else if (p.set && p.passcode != from) {
        error = KQError::make(KQDeviceManagementErrorDomain, KQDeviceManagementErrorPasscodeIncorrect);
    }
    if (error) {
        if (outError) *outError = error;
        return false;
    }
    p.passcode = to;
    p.set = !to.empty();
    p.changes.emplace_back(from, to);
    return true;
}

void KQDeviceTesting::setPasscode(const std::string& passcode) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& p = passcodeLocked(s);
    p.passcode = passcode;
    p.set = !passcode.empty();
}

std::string KQDeviceTesting::currentPasscode() {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).passcode;
}

std::vector<std::pair<std::string, std::string>> KQDeviceTesting::passcodeChanges() {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).changes;
}

void KQDeviceTesting::failPasscodeChanges(int count, KQErrorRef error) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& p = passcodeLocked(s);
    p.failuresLeft = count;
    p.failure = std::move(error);
}

void KQDeviceTesting::setPasscodeSet(bool set) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    passcodeLocked(s).set = set;
}

void KQDeviceTesting::setUnlockScreenType(int32_t type) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    passcodeLocked(s).unlockScreenType = type;
}

void KQDeviceTesting::setMaximumFailedPasscodeAttempts(std::optional<int32_t> maximum) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    passcodeLocked(s).maximumFailedAttempts = maximum;
}

std::shared_ptr<KQDeviceManagement> KQDeviceManagement::sharedConnection() {
    return KQShared<KQDeviceManagement>::get([] { return std::shared_ptr<KQDeviceManagement>(new KQDeviceManagement()); });
}

KQRestrictionValue KQDeviceManagement::effectiveBoolValueForSetting(const std::string& setting) const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& values = valuesLocked(s);
    auto it = values.find(setting);
    if (it == values.end() || it->second < 0 || it->second > 2) return KQRestrictionValue::NotSet;
    return static_cast<KQRestrictionValue>(it->second);
}

std::optional<int32_t> KQDeviceManagement::valueRestrictionForFeature(const std::string& feature) const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& values = valuesLocked(s);
    auto it = values.find(feature);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void KQDeviceTesting::clearRestriction(const std::string& setting) {
    {
        auto& s = managementState();
        std::lock_guard guard(s.lock);
        valuesLocked(s).erase(setting);
    }
    KQNotificationCenter::defaultCenter().postNotificationName(KQDeviceManagementEffectiveSettingsChangedNotification,
                                                               KQDeviceManagement::sharedConnection().get());
}

void kq::detail::resetDeviceManagement() {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    s.values.reset();
    s.lockedDown.clear();
    s.passcode.reset();
}

void KQDeviceManagement::setWheelchairDataSubmissionAllowed(bool allowed) {
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowWheelchairDataSubmission,
                                    static_cast<int32_t>(allowed ? KQRestrictionValue::Allowed : KQRestrictionValue::Forbidden));
}

bool KQDeviceManagement::isBoolSettingLockedDownByRestrictions(const std::string& setting) const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return s.lockedDown.count(setting) > 0;
}

void KQDeviceManagement::setBoolValueForSetting(bool value, const std::string& setting) {
    if (isBoolSettingLockedDownByRestrictions(setting)) return;
    KQDeviceTesting::setRestriction(setting,
                                    static_cast<int32_t>(value ? KQRestrictionValue::Allowed : KQRestrictionValue::Forbidden));
}

void KQDeviceTesting::setSettingLockedDown(const std::string& setting, bool locked) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    if (locked)
        s.lockedDown.insert(setting);
    else
        s.lockedDown.erase(setting);
}

void KQDeviceTesting::setRestriction(const std::string& setting, int32_t value) {
    {
        auto& s = managementState();
        std::lock_guard guard(s.lock);
        valuesLocked(s)[setting] = value;
    }
    auto connection = KQDeviceManagement::sharedConnection();
    KQNotificationCenter::defaultCenter().postNotificationName(KQDeviceManagementEffectiveSettingsChangedNotification,
                                                               connection.get());
}
