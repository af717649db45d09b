// After a restore from a backup of an old watch release: settings move to
// where newer releases keep them. Failures are silent and never end the restore.

#include "daemons/veskabackupd/JXServer.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/kits/registry/VXBriselVersion.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"

namespace {

constexpr const char kPeoplePickerDomain[] = "com.orvane.PeoplePicker";
constexpr const char kSketchDomain[] = "com.orvane.ET";
constexpr const char kFitnessDomain[] = "com.orvane.veskalifestyle.privacy";
constexpr const char kAppNotificationsDomain[] = "com.orvane.pinwall.apps";
constexpr const char kShowsCustomSettingsKey[] = "XKTVeskaBulletinShowsCustomSettings";
constexpr const char kFriendListKey[] = "FriendList";
constexpr const char kGroupTitlesKey[] = "ETFriendGroupTitles";
constexpr const char kNormalizedKey[] = "DidNormalizeFriendListDestinations";
constexpr const char kHeartRateKey[] = "EnableHeartRate";
constexpr const char kFitnessTrackingKey[] = "EnableFitnessTracking";
// Major and minor version sit in separate bytes, so versions order by plain integer comparison. A
// 2.1 would be 0x20100: older than kVersion2_2 but not than kVersion2_0.
constexpr uint32_t kVersion2_0 = 0x20000;
constexpr uint32_t kVersion2_2 = 0x20200;

// Null without a device or without a pairing ID, since the accessor is tied to one watch; each
// caller tests for it.
std::shared_ptr<QEJDomainAccessor> watchAccessor(const std::string& domain, const JXServer::DeviceRef& device) {
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID) return nullptr;
    return QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(domain, *pairingID, JXPairingDataStoreOfDevice(device));
}

bool isNonEmptyArray(const KQValue& v) { return v.isArray() && !v.arrayValue().empty(); }

// Writes the moving values to the phone; only once the phone has them are they removed from the watch.
void moveToPhone(const std::string& domain, const KQDictionary& moving, const std::shared_ptr<QEJDomainAccessor>& watch) {
    if (moving.empty()) return;
    auto phone = KQPreferences::sharedInstance();
    for (const auto& [key, value] : moving) phone->setValueForKey(domain, key.stringValue(), value);
    // The watch's copies go only after this succeeds, so an interruption leaves the values in both
    // places at worst, never in neither.
    if (!phone->synchronize(domain)) {
        KQLogError(JXLogDaemon(), "Failed to synchronize phone domain (%{public}@); the watch keeps its keys", domain);
        return;
    }
    for (const auto& [key, value] : moving) watch->removeObjectForKey(key.stringValue());
    watch->synchronize();
}

}  // namespace

const KQSet& JXServer::legacyContactPreferenceKeys() {
    // Built once on first use and kept for the life of the process, so the returned reference
    // stays valid.
    static const KQSet keys{KQPersonNameLegacyDisplayOrderKey, KQPersonNameLegacyShortNameEnabledKey,
                            KQPersonNameLegacyShortNameFormatKey, KQPersonNameLegacyPreferNicknamesKey};
    return keys;
}

bool JXServer::isLegacyBackup(const JXBackupRef& backup, uint32_t packedVersion,
                              std::initializer_list<const char*> legacyBuildPrefixes) {
    // A missing record counts as not legacy, which makes every migration a no-op.
    if (!backup) return false;
    // Packed as the registry packs a record of that system, so a phone-system record compares as the companion reads it.
    if (!backup->productName.empty()) return VXBriselVersion(backup->productName, backup->systemVersion) < packedVersion;
    // rfind from position 0 is a starts-with test. A build beginning with 13S matches the list
    // {12S, 13S} but not {12S}; a record with no system name and an unlisted build is not legacy.
    for (const char* prefix : legacyBuildPrefixes)
        if (backup->systemBuildVersion.rfind(prefix, 0) == 0) return true;
    return false;
}

// Mirroring is the fallback: a watch that cannot be addressed counts as mirroring, and otherwise
// only a true custom-settings flag in the domain's entry says no.
bool JXServer::isDeviceMirroringDomain(const DeviceRef& device, const std::string& domain) const {
    auto apps = watchAccessor(kAppNotificationsDomain, device);
    if (!apps) return true;
    apps->synchronize();
    return !apps->dictionaryForKey(domain).get(kShowsCustomSettingsKey).boolValue();
}

// Has three outcomes for an old backup. A watch at 2.0 or later gets its legacy picker keys
// translated into the names domain and removed from the picker. An older watch with custom
// settings gets the same translation but keeps the legacy keys. An older watch that mirrors goes
// the other way: the current name settings are translated back into legacy keys and written to the
// picker.
void JXServer::migrateLegacyContactPreferencesFromBackupDevice(const JXBackupRef& backup, const DeviceRef& device) {
    if (!isLegacyBackup(backup, kVersion2_0, {"12S"})) return;
    const bool newWatch = VXBriselVersionForRemoteDevice(device) >= kVersion2_0;
    const bool mirrors = isDeviceMirroringDomain(device, kPeoplePickerDomain);
    auto picker = watchAccessor(kPeoplePickerDomain, device);
    auto names = watchAccessor(KQPersonNameDefaultNamePreferencesDomain, device);
    if (!picker || !names) return;
    if (newWatch || !mirrors) {
        KQDictionary legacy;
        for (const KQValue& key : legacyContactPreferenceKeys()) {
            KQValue value = picker->objectForKey(key.stringValue());
            if (value.isNil()) continue;
            legacy.set(key, value);
            if (newWatch) picker->removeObjectForKey(key.stringValue());
        }
        // With no legacy key found nothing was removed either, so neither domain needs a
        // synchronize.
        if (legacy.empty()) return;
        if (newWatch) picker->synchronize();
        for (const auto& [key, value] : KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(legacy, 2, 0))
            names->setObjectForKey(value, key.stringValue());
        names->synchronize();
        return;
    }
    // Reached only by a mirroring watch older than 2.0. The values come from the formatter in this
    // process, not from the watch, and the mapping runs with its last two arguments swapped
    // against the call above.
    KQDictionary current{
        {KQPersonNameDefaultDisplayNameOrderKey, KQPersonNameComponentsFormatter::_defaultDisplayNameOrder()},
        {KQPersonNameDefaultShortNameEnabledKey, KQPersonNameComponentsFormatter::_shortNameIsEnabled()},
        {KQPersonNameDefaultShortNameFormatKey, KQPersonNameComponentsFormatter::_defaultShortNameFormat()},
        {KQPersonNameDefaultShouldPreferNicknamesKey, KQPersonNameComponentsFormatter::_shouldPreferNicknames()}};
    for (const auto& [key, value] : KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(current, 0, 2))
        picker->setObjectForKey(value, key.stringValue());
    picker->synchronize();
}

void JXServer::migrateLegacySketchMessagesPreferencesFromBackupDevice(const JXBackupRef& backup, const DeviceRef& device) {
    if (!isLegacyBackup(backup, kVersion2_2, {"12S", "13S"})) return;
    // Both gates must pass: the backup is older than 2.2 and the target watch is at 2.2 or later.
    // On an older watch the settings stay where they are.
    if (VXBriselVersionForRemoteDevice(device) < kVersion2_2) return;
    auto watch = watchAccessor(kSketchDomain, device);
    if (!watch) return;
    auto phone = KQPreferences::sharedInstance();
    const KQValue phoneFriends = phone->valueForKey(kSketchDomain, kFriendListKey);
    const KQValue phoneTitles = phone->valueForKey(kSketchDomain, kGroupTitlesKey);
    // Only the validity flag matters for the phone, not the value: a stored false still counts as
    // set and is not replaced by the watch's value.
    bool phoneNormalizedValid = false;
    phone->boolForKeyKeyExistsAndHasValidFormat(kSketchDomain, kNormalizedKey, &phoneNormalizedValid);
    const KQValue watchFriends = watch->objectForKey(kFriendListKey);
    const KQValue watchTitles = watch->objectForKey(kGroupTitlesKey);
    bool watchNormalizedValid = false;
    const bool watchNormalized = watch->boolForKeyKeyExistsAndHasValidFormat(kNormalizedKey, &watchNormalizedValid);

    KQDictionary moving;
    // Each key is decided on its own and a phone value wins; an empty array counts as no value. If
    // the phone has friends but no group titles, only the titles move, and the watch's friend list
    // stays on the watch because moveToPhone removes just the keys it was given.
    if (!isNonEmptyArray(phoneFriends) && isNonEmptyArray(watchFriends)) moving.set(kFriendListKey, watchFriends);
    if (!isNonEmptyArray(phoneTitles) && isNonEmptyArray(watchTitles)) moving.set(kGroupTitlesKey, watchTitles);
    if (!phoneNormalizedValid && watchNormalizedValid) moving.set(kNormalizedKey, watchNormalized);
    moveToPhone(kSketchDomain, moving, watch);
}

void JXServer::migrateFitnessPreferencesFromBackupDevice(const JXBackupRef& backup, const DeviceRef& device) {
    if (!isLegacyBackup(backup, kVersion2_2, {"12S", "13S"})) return;
    if (VXBriselVersionForRemoteDevice(device) < kVersion2_2) return;
    auto watch = watchAccessor(kFitnessDomain, device);
    if (!watch) return;
    bool phoneHeartRateValid = false;
    KQPreferences::sharedInstance()->boolForKeyKeyExistsAndHasValidFormat(kFitnessDomain, kHeartRateKey, &phoneHeartRateValid);
    bool heartRateValid = false, trackingValid = false;
    const bool heartRate = watch->boolForKeyKeyExistsAndHasValidFormat(kHeartRateKey, &heartRateValid);
    const bool tracking = watch->boolForKeyKeyExistsAndHasValidFormat(kFitnessTrackingKey, &trackingValid);
    KQDictionary moving;
    // The heart rate setting moves only when the phone has no valid one, while the tracking
    // setting moves whenever the watch has a valid one and replaces the phone's. With heart rate
    // set on the phone and both set on the watch, only tracking moves. A valid false moves like a
    // true.
    if (!phoneHeartRateValid && heartRateValid) moving.set(kHeartRateKey, heartRate);
    if (trackingValid) moving.set(kFitnessTrackingKey, tracking);
    moveToPhone(kFitnessDomain, moving, watch);
}
