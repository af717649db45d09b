/*
 * Tests the steps that follow a restore from an old watch release, when settings that used to live
 * on the watch belong on the phone or under new keys. Each migration looks at two things: whether
 * the backup counts as legacy, and which system version the target watch runs. A test seeds the
 * phone's preferences and the target's domains, runs one migration directly with a handmade backup
 * record, then compares both sides. No capture or restore takes place here.
 */
#include <gtest/gtest.h>

#include "daemons/veskabackupd/tests/JXBackupTest.h"
#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/kits/registry/VXBriselVersion.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJTesting.h"

namespace {

constexpr const char kSketch[] = "com.orvane.ET";
constexpr const char kFitness[] = "com.orvane.veskalifestyle.privacy";
constexpr const char kPicker[] = "com.orvane.PeoplePicker";

class JXServerMigrationsTest : public JXBackupTest {
protected:
    // Only the three fields that decide whether a backup is legacy matter, besides an ID; an empty
    // product name makes the build prefix decide.
    JXBackupRef backupFrom(const std::string& productName, const std::string& version, const std::string& build) {
        auto backup = JXBackup::init();
        backup->uuid = KQUUID::random();
        backup->productName = productName;
        backup->systemVersion = version;
        backup->systemBuildVersion = build;
        return backup;
    }
    // The version is set in the registry before the device is fetched, so the returned device
    // reports it. The change stays for later calls in the same test.
    JXServer::DeviceRef onto(const std::string& version) {
        registry->setSystemVersion(target, version);
        return JXServer::retrieveTrovikWithPairingID(target);
    }
    // The phone side is the process-wide preferences object, the one the migrations write to.
    std::shared_ptr<KQPreferences> phone = KQPreferences::sharedInstance();
};

TEST(JXServerLegacyRules, BackupsAreLegacyByPackedVersionOrBuildPrefix) {
    struct Case {
        const char* product;
        const char* version;
        const char* build;
        // Two limits are checked for each record: contacts are legacy below 2.0, sketch and
        // fitness below 2.2.
        bool contacts, sketchAndFitness;
    } cases[] = {
        {"Brisel", "1.0.1", "12S950", true, true},
        {"Brisel", "2.0", "13S960", false, true},
        {"Brisel", "2.1", "13S970", false, true},
        {"Brisel", "2.2", "13V980", false, false},
        {"Brisel", "3.0", "12S1", false, false},  // with a name, the build does not count
        // A phone-system record stands for the watch release of its major version.
        {VXPhoneSystemProductName, "8.4", "12H1", true, true},
        {VXPhoneSystemProductName, "9.0", "13A1", false, true},
        {VXPhoneSystemProductName, "10.0", "14A1", false, false},
        {"", "", "12S950", true, true},
        {"", "", "13S960", false, true},
        {"", "2.0", "14S1", false, false},
        {"", "", "", false, false},
    };
    // The limit packs major, minor and patch into one number, so 0x20000 is 2.0 and 0x20200 is
    // 2.2. A "Brisel" 2.1 packs to 0x20100: not below the first, but below the second. Without a
    // product name the version is ignored, as the row with 2.0 and "14S1" shows: 2.0 alone would
    // be legacy for the second limit, yet the build matches no prefix. A record with nothing in it
    // is not legacy.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.version + " " + c.build);
        auto backup = JXBackup::init();
        backup->productName = c.product;
        backup->systemVersion = c.version;
        backup->systemBuildVersion = c.build;
        EXPECT_EQ(JXServer::isLegacyBackup(backup, 0x20000, {"12S"}), c.contacts);
        EXPECT_EQ(JXServer::isLegacyBackup(backup, 0x20200, {"12S", "13S"}), c.sketchAndFitness);
    }
}

TEST_F(JXServerMigrationsTest, SketchMessagesMoveOnlyWhatThePhoneLacks) {
    phone->setValueForKey(kSketch, "FriendList", KQArray{"phone@x"});
    // The last value is false on purpose: a key moves because it is present, whatever its value.
    seedDomain(target, kSketch, {{"FriendList", KQArray{"watch@x"}}, {"ETFriendGroupTitles", KQArray{"Family"}},
                                 {"DidNormalizeFriendListDestinations", false}});
    // Both conditions hold: the backup is below 2.2 and the target is at 2.2.
    server->migrateLegacySketchMessagesPreferencesFromBackupDevice(backupFrom("Brisel", "2.0", "13S1"), onto("2.2"));
    EXPECT_EQ(phone->valueForKey(kSketch, "FriendList"), KQValue(KQArray{"phone@x"}));
    EXPECT_EQ(phone->valueForKey(kSketch, "ETFriendGroupTitles"), KQValue(KQArray{"Family"}));
    EXPECT_EQ(phone->valueForKey(kSketch, "DidNormalizeFriendListDestinations"), KQValue(false));
    // The watch keeps only what did not move.
    EXPECT_EQ(domainOf(target, kSketch), (KQDictionary{{"FriendList", KQArray{"watch@x"}}}));
}

TEST_F(JXServerMigrationsTest, FitnessTrackingAlwaysFollowsTheWatchAndAFailedPhoneWriteKeepsTheWatchKeys) {
    phone->setValueForKey(kFitness, "EnableHeartRate", true);
    phone->setValueForKey(kFitness, "EnableFitnessTracking", true);
    seedDomain(target, kFitness, {{"EnableHeartRate", false}, {"EnableFitnessTracking", false}});
    // Legacy by its build prefix alone.
    auto legacy = backupFrom("", "", "13S1");

    // The migration must store on the phone before it removes anything from the watch. With the
    // phone's synchronize failing once, both watch keys have to remain, or the setting would be
    // lost on both sides.
    QEJTesting::failNextPhoneSynchronize(kFitness);
    server->migrateFitnessPreferencesFromBackupDevice(legacy, onto("2.2"));
    EXPECT_EQ(domainOf(target, kFitness).count(), 2u);

    // The same call again, now with a working phone, finishes the move, so a failed migration can
    // be repeated.
    server->migrateFitnessPreferencesFromBackupDevice(legacy, onto("2.2"));
    // The phone had true, and the watch's false replaces it; this key is moved even when the phone
    // has its own value.
    EXPECT_EQ(phone->valueForKey(kFitness, "EnableFitnessTracking"), KQValue(false));
    EXPECT_EQ(phone->valueForKey(kFitness, "EnableHeartRate"), KQValue(true));  // the phone had one
    // EnableHeartRate did not move, so it stays on the watch, while the moved key is removed.
    EXPECT_EQ(domainOf(target, kFitness), (KQDictionary{{"EnableHeartRate", false}}));
}

TEST_F(JXServerMigrationsTest, OldWatchesAndNewBackupsLeaveThePhoneAlone) {
    seedDomain(target, kFitness, {{"EnableFitnessTracking", false}});
    seedDomain(target, kSketch, {{"FriendList", KQArray{"w"}}});
    // The first two calls have a legacy backup but a target below 2.2; the third has a new enough
    // target but a backup from 2.2, which is no longer legacy.
    server->migrateFitnessPreferencesFromBackupDevice(backupFrom("", "", "12S1"), onto("2.1"));
    server->migrateLegacySketchMessagesPreferencesFromBackupDevice(backupFrom("", "", "12S1"), onto("2.1"));
    server->migrateFitnessPreferencesFromBackupDevice(backupFrom("Brisel", "2.2", ""), onto("3.0"));
    EXPECT_TRUE(phone->copyDomain(kFitness).empty());
    EXPECT_TRUE(phone->copyDomain(kSketch).empty());
}

TEST_F(JXServerMigrationsTest, ContactSettingsMoveToTheNamePreferencesOnANewWatch) {
    // The keys as an old watch release wrote them.
    seedDomain(target, kPicker, {{"personNameOrdering", int64_t(1)}, {"personShortNameFormat", int64_t(2)},
                                 {"personShortNameFormatEnabled", int64_t(0)}, {"other", "kept"}});
    // From 2.0 on, the old keys are translated and then removed, and unrelated keys in the domain
    // stay. The numbers shift by one: ordering 1 becomes 2 and short name format 2 becomes 3,
    // while the enabled flag turns from the number 0 into a boolean.
    server->migrateLegacyContactPreferencesFromBackupDevice(backupFrom("", "", "12S1"), onto("2.0"));
    EXPECT_EQ(domainOf(target, kPicker), (KQDictionary{{"other", "kept"}}));
    EXPECT_EQ(domainOf(target, KQPersonNameDefaultNamePreferencesDomain),
              (KQDictionary{{KQPersonNameDefaultDisplayNameOrderKey, int64_t(2)}, {KQPersonNameDefaultShortNameFormatKey, int64_t(3)},
                            {KQPersonNameDefaultShortNameEnabledKey, false}}));
}

TEST_F(JXServerMigrationsTest, AnOldMirroringWatchGetsThePhonesCurrentNameSettings) {
    phone->setValueForKey(KQPersonNameDefaultNamePreferencesDomain, KQPersonNameDefaultDisplayNameOrderKey, int64_t(2));
    seedDomain(target, kPicker, {{"other", "kept"}});
    // A target below 2.0 still reads the old keys, so the phone's settings are written back in the
    // old numbering: display order 2 on the phone becomes 1 on the watch. The phone has no short
    // name format set, and the watch still gets a value, 0.
    server->migrateLegacyContactPreferencesFromBackupDevice(backupFrom("Brisel", "1.0", "12S1"), onto("1.0.1"));
    KQDictionary picker = domainOf(target, kPicker);
    EXPECT_EQ(picker.get("other"), KQValue("kept"));
    EXPECT_EQ(picker.get(KQPersonNameLegacyDisplayOrderKey), KQValue(int64_t(1)));
    EXPECT_EQ(picker.get(KQPersonNameLegacyShortNameFormatKey), KQValue(int64_t(0)));

    // With custom notification settings for the domain it is not mirroring: the watch's own keys move instead.
    seedDomain(target, "com.orvane.pinwall.apps", {{kPicker, KQDictionary{{"XKTVeskaBulletinShowsCustomSettings", true}}}});
    // A bulletin entry with custom settings for the domain is what ends mirroring, and it switches
    // the migration to its other branch.
    EXPECT_FALSE(server->isDeviceMirroringDomain(onto("1.0.1"), kPicker));
    // The watch's order is still the 1 written by the first migration, so translating it gives 2
    // in the name preferences.
    server->migrateLegacyContactPreferencesFromBackupDevice(backupFrom("Brisel", "1.0", "12S1"), onto("1.0.1"));
    EXPECT_EQ(domainOf(target, KQPersonNameDefaultNamePreferencesDomain).get(KQPersonNameDefaultDisplayNameOrderKey),
              KQValue(int64_t(2)));
    EXPECT_EQ(domainOf(target, kPicker).get(KQPersonNameLegacyDisplayOrderKey), KQValue(int64_t(1)));  // not removed before 2.0
}

}  // namespace
