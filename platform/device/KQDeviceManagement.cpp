#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <tuple>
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
const char* const KQDeviceManagementPasscodeStatePath = "/var/db/DeviceManagement/Passcode.plist";
const char* const KQDeviceManagementUserSettingsPath = "/var/db/DeviceManagement/UserSettings.plist";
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
struct PasscodeVerifier {
    KQData salt;
    int64_t rounds = 0;
    KQData hash;
};

struct ManagementPasscode {
    bool set = false;
    int32_t unlockScreenType = 0;
    std::optional<int32_t> maximumFailedAttempts;
    // What this process set last; the test face reads it. Checks use the verifier when there is one.
    std::string passcode;
    std::optional<PasscodeVerifier> verifier;
    // The state file as last read (modification time, size, inode), so a change by another process is seen.
    std::optional<std::tuple<int64_t, int64_t, uint64_t>> fileStamp;
    std::vector<std::pair<std::string, std::string>> changes;
    int failuresLeft = 0;
    KQErrorRef failure;
};

// The user's own values of settings, as every process shares them.
struct ManagementUserValues {
    std::map<std::string, int32_t> values;
    std::optional<std::tuple<int64_t, int64_t, uint64_t>> fileStamp;  // as last read
};

struct ManagementState {
    using Passcode = ManagementPasscode;
    std::mutex lock;  // short sections only
    std::optional<std::map<std::string, int32_t>> values;  // seeded from the file on first use
    std::optional<Passcode> passcode;  // likewise
    ManagementUserValues user;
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

KQ_LOG_HANDLE(managementLog, "com.kq.device", "DeviceManagement")

constexpr int64_t kVerifierRounds = 10000;
constexpr size_t kVerifierSaltLength = 16;
constexpr size_t kVerifierHashLength = 32;

std::optional<KQData> derive(const std::string& passcode, const KQData& salt, int64_t rounds) {
    if (rounds <= 0 || rounds > 10'000'000) return std::nullopt;
    KQData out(kVerifierHashLength);
    if (PKCS5_PBKDF2_HMAC(passcode.data(), static_cast<int>(passcode.size()), salt.data(), static_cast<int>(salt.size()),
                          static_cast<int>(rounds), EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        return std::nullopt;
    return out;
}

std::optional<std::tuple<int64_t, int64_t, uint64_t>> stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::tuple<int64_t, int64_t, uint64_t>{int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                                                  int64_t(st.st_size), uint64_t(st.st_ino)};
}

// The passcode state other processes wrote: whether one is set and its verifier (salted PBKDF2, never the passcode).
void readStateFileLocked(ManagementPasscode& p) {
    const std::string path = KQRoot::resolve(KQDeviceManagementPasscodeStatePath);
    auto stamp = stampOf(path);
    if (!stamp || stamp == p.fileStamp) return;
    p.fileStamp = stamp;
    KQValue state = KQPlist::read(path);
    if (!state.isDictionary()) return;
    KQDictionary d = state.dictionaryValue();
    p.set = d.get("PasscodeSet").boolValue();
    p.verifier.reset();
    if (p.set && d.get("Salt").isData() && d.get("Verifier").isData() && d.get("Rounds").isInteger())
        p.verifier = PasscodeVerifier{d.get("Salt").dataValue(), d.get("Rounds").integerValue(), d.get("Verifier").dataValue()};
}

// Owner-only, in an owner-only folder: no other local user may read the verifier or reset the passcode.
void writeStateFileLocked(ManagementPasscode& p, const std::string& passcode) {
    KQDictionary d{{"PasscodeSet", p.set}};
    p.verifier.reset();
    if (p.set) {
        KQData salt(kVerifierSaltLength);
        if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) == 1)
            if (auto hash = derive(passcode, salt, kVerifierRounds)) p.verifier = PasscodeVerifier{salt, kVerifierRounds, *hash};
        if (!p.verifier) KQLogError(managementLog(), "Could not make the passcode's verifier; it is kept in memory only");
    }
    if (p.verifier) {
        d.set(KQValue("Salt"), KQValue(p.verifier->salt));
        d.set(KQValue("Rounds"), KQValue(p.verifier->rounds));
        d.set(KQValue("Verifier"), KQValue(p.verifier->hash));
    }
    const std::string path = KQRoot::resolve(KQDeviceManagementPasscodeStatePath);
    auto manager = KQFileManager::defaultManager();
    const std::string folder = path.substr(0, path.rfind('/'));
    KQErrorRef error;
    auto data = KQPlist::dataFromValue(KQValue(d), KQPlistFormat::Binary);
    if (!manager->createDirectoryAtPath(folder, true, {{KQFilePosixPermissions, int64_t(0700)}}, &error) ||
        !data || !manager->writeData(*data, path, KQDataWritingOwnerOnly, &error)) {
        KQLogError(managementLog(), "Could not write the passcode state: %@", error);
        return;
    }
    p.fileStamp = stampOf(path);
}

// The user's values another process (or this one) wrote since the last read.
std::map<std::string, int32_t>& userValuesLocked(ManagementState& s) {
    const std::string path = KQRoot::resolve(KQDeviceManagementUserSettingsPath);
    auto stamp = stampOf(path);
    if (stamp == s.user.fileStamp) return s.user.values;
    s.user.fileStamp = stamp;
    s.user.values.clear();
    KQValue stored = stamp ? KQPlist::read(path) : KQValue();
    for (const auto& [key, value] : stored.dictionaryValue())
        if (key.isString() && value.isInteger()) s.user.values[key.stringValue()] = value.intValue();
    return s.user.values;
}

// Absent `value`: the user's value of the setting is dropped.
void writeUserValueLocked(ManagementState& s, const std::string& setting, std::optional<int32_t> value) {
    auto values = userValuesLocked(s);
    if (value) values[setting] = *value;
    else if (!values.erase(setting)) return;
    KQDictionary d;
    for (const auto& [key, each] : values) d.set(KQValue(key), KQValue(int64_t(each)));
    const std::string path = KQRoot::resolve(KQDeviceManagementUserSettingsPath);
    auto manager = KQFileManager::defaultManager();
    KQErrorRef error;
    auto data = KQPlist::dataFromValue(KQValue(d), KQPlistFormat::Binary);
    if (!manager->createDirectoryAtPath(path.substr(0, path.rfind('/')), true, {{KQFilePosixPermissions, int64_t(0700)}}, &error) ||
        !data || !manager->writeData(*data, path, KQDataWritingAtomic | KQDataWritingOwnerOnly, &error)) {
        KQLogError(managementLog(), "Could not write the user's device-management settings: %@", error);
        return;
    }
    s.user.values = std::move(values);
    s.user.fileStamp = stampOf(path);
}

bool matchesLocked(const ManagementPasscode& p, const std::string& passcode) {
    if (!p.set) return true;
    if (!p.verifier) return p.passcode == passcode;
    auto hash = derive(passcode, p.verifier->salt, p.verifier->rounds);
    return hash && hash->size() == p.verifier->hash.size() &&
           CRYPTO_memcmp(hash->data(), p.verifier->hash.data(), hash->size()) == 0;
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
    readStateFileLocked(*s.passcode);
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
    if (matchesLocked(passcodeLocked(s), passcode)) return true;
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
    } else if (!matchesLocked(p, from)) {
        error = KQError::make(KQDeviceManagementErrorDomain, KQDeviceManagementErrorPasscodeIncorrect);
    }
    if (error) {
        if (outError) *outError = error;
        return false;
    }
    p.passcode = to;
    p.set = !to.empty();
    writeStateFileLocked(p, to);
    p.changes.emplace_back(from, to);
    return true;
}

void KQDeviceTesting::setPasscode(const std::string& passcode) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& p = passcodeLocked(s);
    p.passcode = passcode;
    p.set = !passcode.empty();
    writeStateFileLocked(p, passcode);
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
    auto& p = passcodeLocked(s);
    p.set = set;
    // Kept with the passcode last set, so every process sees the same answer.
    if (p.verifier || std::filesystem::exists(KQRoot::resolve(KQDeviceManagementPasscodeStatePath)))
        writeStateFileLocked(p, p.passcode);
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
    if (!s.lockedDown.count(setting)) {
        const auto& user = userValuesLocked(s);
        auto mine = user.find(setting);
        if (mine != user.end() && (mine->second == 1 || mine->second == 2)) return static_cast<KQRestrictionValue>(mine->second);
    }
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
        writeUserValueLocked(s, setting, std::nullopt);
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
    s.user = {};
}

namespace {

// Kept where every process reads it: the choices made in setup and in the settings reach their readers elsewhere.
void storeUserValue(bool value, const std::string& setting) {
    {
        auto& s = managementState();
        std::lock_guard guard(s.lock);
        writeUserValueLocked(s, setting, static_cast<int32_t>(value ? KQRestrictionValue::Allowed : KQRestrictionValue::Forbidden));
    }
    KQNotificationCenter::defaultCenter().postNotificationName(KQDeviceManagementEffectiveSettingsChangedNotification,
                                                               KQDeviceManagement::sharedConnection().get());
}

}  // namespace

void KQDeviceManagement::setWheelchairDataSubmissionAllowed(bool allowed) {
    storeUserValue(allowed, KQDeviceManagementSettingAllowWheelchairDataSubmission);
}

bool KQDeviceManagement::isBoolSettingLockedDownByRestrictions(const std::string& setting) const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return s.lockedDown.count(setting) > 0;
}

void KQDeviceManagement::setBoolValueForSetting(bool value, const std::string& setting) {
    if (isBoolSettingLockedDownByRestrictions(setting)) return;
    storeUserValue(value, setting);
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
        // What the test face sets is the effective value from now on.
        writeUserValueLocked(s, setting, std::nullopt);
    }
    auto connection = KQDeviceManagement::sharedConnection();
    KQNotificationCenter::defaultCenter().postNotificationName(KQDeviceManagementEffectiveSettingsChangedNotification,
                                                               connection.get());
}
