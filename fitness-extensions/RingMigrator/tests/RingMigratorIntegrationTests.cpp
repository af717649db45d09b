// The built migrator run by migration-host, the data-migration host, as a
// real process on a fresh root with a seeded breathe domain; with a paired
// watch (the registry served here, the watch simulated), the fixed key
// reaches the watch's copy of the domain.

#include <filesystem>
#include <fstream>

#include "platform/fs/KQRoot.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQToolProcess.h"
#include "platform/testing/VXTestRegistry.h"

namespace fs = std::filesystem;

namespace {

class RingMigratorIntegrationTest : public KQIntegrationTest {
protected:
    // migration-host's exit status; its output in `out`, its log lines in `err`.
    int migrate(std::string& out, std::string& err) {
        const std::string outPath = root() + "/stdout.txt", errPath = root() + "/stderr.txt";
        const pid_t pid = kqSpawnTool({KQ_MIGRATION_HOST_PATH}, outPath, errPath);
        const int status = pid > 0 ? kqFinishTool(pid) : -2;
        out = kqReadTextFile(outPath);
        err = kqReadTextFile(errPath);
        return status;
    }
    void install(const std::string& bundle) {
        const std::string folder = KQRoot::resolve("/System/Share/DataMigrators");
        fs::create_directories(folder);
        fs::copy(bundle, folder + "/" + fs::path(bundle).filename().string(), fs::copy_options::recursive);
    }
    // Installs the migrator over a breathe domain with a frequency no longer offered, runs the
    // host once and checks it answered YES.
    void migrateAnInvalidFrequency(std::string& out, std::string& err) {
        install(KQ_RINGMIGRATOR_BUNDLE);
        auto preferences = KQPreferences::init();
        ASSERT_TRUE(preferences->setValueForKey(KVUICalmBreathPreferencesDomain, "ReminderFrequency", 1234));
        ASSERT_TRUE(preferences->setValueForKey(KVUICalmBreathPreferencesDomain, "BreathRate", 7));
        ASSERT_EQ(migrate(out, err), 0) << out << err;
        EXPECT_EQ(out, "Rorovuz: YES\n");
    }
};

TEST_F(RingMigratorIntegrationTest, TheHostRunsTheMigratorWhichFixesAnInvalidBreatheFrequency) {
    std::string out, err;
    ASSERT_NO_FATAL_FAILURE(migrateAnInvalidFrequency(out, err));
    EXPECT_NE(err.find("Found invalid ReminderFrequency value of 1234, migrating to 18000"), std::string::npos) << err;
    auto reader = KQPreferences::init();
    EXPECT_EQ(reader->valueForKey(KVUICalmBreathPreferencesDomain, "ReminderFrequency").integerValue(), 18000);
    EXPECT_EQ(reader->valueForKey(KVUICalmBreathPreferencesDomain, "BreathRate").integerValue(), 7);

    // A second run finds nothing to change.
    ASSERT_EQ(migrate(out, err), 0);
    EXPECT_EQ(err.find("Found invalid ReminderFrequency"), std::string::npos);
}

TEST_F(RingMigratorIntegrationTest, WithAPairedWatchOnlyTheFixedFrequencyIsPushedToIt) {
    startSimulator();
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    std::string out, err;
    ASSERT_NO_FATAL_FAILURE(migrateAnInvalidFrequency(out, err));

    // The watch's copy of the breathe domain holds the one key pushed, with its new value.
    KQDictionary pushed;
    kqPollUntil([&] {
        auto status = simulator({{"op", "status"}});
        if (!status) return false;
        for (const auto& [device, domains] : status->get("syncedDomains").dictionaryValue())
            pushed = domains.dictionaryValue().get(KVUICalmBreathPreferencesDomain).dictionaryValue();
        return !pushed.empty();
    });
    EXPECT_EQ(pushed, (KQDictionary{{"ReminderFrequency", int64_t(18000)}})) << err;
}

TEST_F(RingMigratorIntegrationTest, ABundleThatIsNoMigratorIsReportedAndTheOthersStillRun) {
    install(KQ_RINGMIGRATOR_BUNDLE);
    const std::string broken = KQRoot::resolve("/System/Share/DataMigrators/AAA.bundle");
    fs::create_directories(broken);
    std::ofstream(broken + "/Bundle.plist") << "not a plist";
    std::string out, err;
    EXPECT_EQ(migrate(out, err), 1);
    EXPECT_EQ(out.rfind("AAA.bundle: not run (", 0), 0u) << out;
    EXPECT_NE(out.find("\nRorovuz: YES\n"), std::string::npos) << out;
}

}  // namespace
