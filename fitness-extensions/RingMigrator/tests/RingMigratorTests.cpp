// The settings migrator's three steps: the pace step always, the asset-server
// step's skips and its configured server, the breathe frequency replaced only
// when well formed and not offered, with only that key pushed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fitness-extensions/RingMigrator/RingMigrator.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/achievements/JEHQuery.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

class RingMigratorTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        QEJManager::clearJournal();
        migrator = kq::as<RingMigrator>(RingMigrator::kqClass()->create());
    }
    void configureHost(const KQValue& host, mode_t mode = 0644) {
        const std::string path = KQRoot::resolve(RingMigratorAssetServerConfigurationPath);
        ::mkdir(KQRoot::resolve("/etc").c_str(), 0755);
        ASSERT_TRUE(KQPlist::write(KQDictionary{{RingMigratorAssetServerHostKey, host}}, path, KQPlistFormat::XML));
        ::chmod(path.c_str(), mode);
    }
    static std::vector<std::string> serverURLs() {
        std::vector<std::string> urls;
        for (const auto& entry : KQAssetsTesting::journal())
            if (entry.kind == "serverURL" && entry.type == kActivityChallengeAssetTypeName) urls.push_back(entry.url.value_or(""));
        return urls;
    }
    static KQValue frequency() {
        return KQPreferences::sharedInstance()->valueForKey(KVUICalmBreathPreferencesDomain, RingMigratorReminderFrequencyKey);
    }
    std::shared_ptr<RingMigrator> migrator;
};

TEST_F(RingMigratorTest, TheAssetStepSkipsWithItsLineOrSetsTheConfiguredServerAndEveryRunAnswersYes) {
    struct Case {
        const char* name;
        bool internal, healthData, userSet;
        std::optional<KQValue> host;  // none: no configuration
        mode_t mode;
        const char* line;
        const char* url;  // nullptr: no server set
    };
    const Case cases[] = {
        {"customer", false, true, false, KQValue("assets.example.org"), 0644,
         "Customer install, skipping Activity Challenge Assets URL setting", nullptr},
        {"no health data", true, false, false, KQValue("assets.example.org"), 0644,
         "Rivora data not available, skipping Activity Challenge Assets URL setting", nullptr},
        {"user's choice", true, true, true, KQValue("assets.example.org"), 0644,
         "Activity Challenge Assets URL explicitly choosen by user, skipping URL setting", nullptr},
        {"no configuration", true, true, false, std::nullopt, 0644,
         "Activity Challenge Assets server not configured, skipping URL setting", nullptr},
        {"writable by others", true, true, false, KQValue("assets.example.org"), 0666,
         "Activity Challenge Assets server configuration not protected, skipping URL setting", nullptr},
        {"path in host", true, true, false, KQValue("evil.example/x"), 0644,
         "Activity Challenge Assets server invalid host, skipping URL setting", nullptr},
        {"credentials in host", true, true, false, KQValue("user:pw@assets.example.org"), 0644,
         "Activity Challenge Assets server invalid host, skipping URL setting", nullptr},
        {"not a string", true, true, false, KQValue(7), 0644,
         "Activity Challenge Assets server invalid host, skipping URL setting", nullptr},
        {"configured", true, true, false, KQValue("assets.example.org"), 0644,
         "Successfully updated Activity Challenge Assets URL", "https://assets.example.org/assets/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::setInternalInstall(c.internal);
        XJAuthorizationTesting::setHealthDataAvailable(c.healthData);
        KQPreferences::sharedInstance()->setValueForKey(JEHAchievementsPreferencesDomain, JEHAssetServerURLUserSetKey,
                                                        c.userSet);
        std::remove(KQRoot::resolve(RingMigratorAssetServerConfigurationPath).c_str());
        if (c.host) configureHost(*c.host, c.mode);
        KQAssetsTesting::reset();
        const int paceBefore = KVUITesting::defaultPaceMigrationCount();

        EXPECT_TRUE(migrator->performMigration());
        runUntilIdle();
        EXPECT_EQ(KVUITesting::defaultPaceMigrationCount(), paceBefore + 1);
        EXPECT_TRUE(log().contains(c.line));
        EXPECT_EQ(serverURLs(), c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    }
    EXPECT_EQ(migrator->dataClassName(), "Rorovuz");
}

TEST_F(RingMigratorTest, OnlyAWellFormedFrequencyOutsideTheOptionsIsReplacedAndOnlyThatKeyPushed) {
    struct Case {
        const char* name;
        KQValue stored;
        KQValue after;
        bool pushed;
    };
    const Case cases[] = {
        {"missing", KQValue(), KQValue(), false},
        {"offered", KQValue(3600), KQValue(3600), false},
        {"malformed", KQValue("often"), KQValue("often"), false},
        {"not offered", KQValue(1234), KQValue(int64_t{18000}), true},
        {"not offered, as text", KQValue("999"), KQValue(int64_t{18000}), true},
    };
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(KVUICalmBreathPreferencesDomain, "BreathRate", 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QEJManager::clearJournal();
        preferences->setValueForKey(KVUICalmBreathPreferencesDomain, RingMigratorReminderFrequencyKey, c.stored);
        EXPECT_TRUE(migrator->_migrateUnsupportedCalmBreathReminderFrequency());
        runUntilIdle();
        EXPECT_TRUE(frequency().isEqual(c.after)) << frequency().description();
        const auto journal = QEJManager::journal();
        ASSERT_EQ(journal.size(), c.pushed ? 1u : 0u);
        if (!c.pushed) continue;
        EXPECT_EQ(journal[0].domain, KVUICalmBreathPreferencesDomain);
        EXPECT_EQ(journal[0].keys, std::vector<std::string>{RingMigratorReminderFrequencyKey});
        EXPECT_EQ(journal[0].values.get(RingMigratorReminderFrequencyKey).integerValue(), 18000);
        EXPECT_TRUE(log().contains("[RingMigrator] Found invalid ReminderFrequency value of "));
    }
}

}  // namespace
