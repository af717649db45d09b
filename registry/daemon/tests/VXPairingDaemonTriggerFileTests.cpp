// The unpair trigger file: its bytes, the validity check, deletion and the
// watch-related apps' removability.

#include <filesystem>
#include <fstream>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/launch/KQApplicationTesting.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"

namespace {

namespace fs = std::filesystem;

class VXPairingDaemonTriggerFileTest : public VXPairingDaemonTest {
protected:
    static std::string path() { return VXDataFilePaths::_pathToUnpairTriggerFile(); }
    static KQData legacy() { return VXPairingDaemon::legacyUnpairTriggerFileContents(); }
    static KQData archived(const KQData& digest) {
        return *KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(digest), true);
    }
    static KQData join(KQData a, const KQData& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static void write(const KQData& bytes) {
        fs::create_directories(fs::path(path()).parent_path());
        std::ofstream(path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::optional<KQData> read() {
        std::ifstream in(path(), std::ios::binary);
        if (!in) return std::nullopt;
        return KQData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::pair<std::string, uint32_t>> removabilityRequests() {
        std::vector<std::pair<std::string, uint32_t>> requests;
        for (const auto& r : KQApplicationTesting::requests())
            if (r.kind == KQApplicationRequestKind::SetRemovability) requests.emplace_back(r.bundleIdentifier, r.removability);
        return requests;
    }
};

TEST_F(VXPairingDaemonTriggerFileTest, TheFileIsTheLegacyTextAndTheArchivedDigest) {
    const std::string text = "don't delete me unless you want to unpair\n";
    EXPECT_EQ(legacy(), KQData(text.begin(), text.end()));
    EXPECT_EQ(legacy().size(), 42u);
    neighbours->backupHash = KQData{1, 2, 3};
    start();
    EXPECT_EQ(daemon->unpairTriggerFileContents(), join(legacy(), archived({1, 2, 3})));
    // A phone that cannot have watches has no digest: the legacy text alone.
    neighbours->backupHash = std::nullopt;
    EXPECT_EQ(daemon->unpairTriggerFileContents(), legacy());
}

TEST_F(VXPairingDaemonTriggerFileTest, TheValidityCheck) {
    struct Case {
        const char* name;
        std::optional<KQData> file;
        bool missing;
        const char* line;
    };
    const KQData digest{9, 9, 9};
    const std::vector<Case> cases = {
        {"no file", std::nullopt, true, "unpairTriggerFileDoesNotExist- trigger file not present"},
        {"the legacy text", legacy(), false, "unpairTriggerFileDoesNotExist- legacy file found (match)"},
        {"42 other bytes", KQData(42, 'x'), true, "unpairTriggerFileDoesNotExist- restore date not present in trigger file"},
        {"shorter than the text", KQData(10, 'x'), true, "unpairTriggerFileDoesNotExist- could not unarchive trigger file"},
        {"a tail that is no archive", join(legacy(), KQData{1, 2}), true,
         "unpairTriggerFileDoesNotExist- could not unarchive trigger file"},
        {"another restore", join(legacy(), archived({1})), true, "unpairTriggerFileDoesNotExist- restore date mismatch"},
        {"this restore", join(legacy(), archived(digest)), false, "unpairTriggerFileDoesNotExist- restore date match"},
        {"only the tail counts", join(KQData(42, 'y'), archived(digest)), false,
         "unpairTriggerFileDoesNotExist- restore date match"},
    };
    neighbours->backupHash = digest;
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(path()).parent_path());
        if (c.file) write(*c.file);
        log().clear();
        EXPECT_EQ(daemon->unpairTriggerFileDoesNotExist(), c.missing);
        EXPECT_TRUE(log().containsLine(c.line));
    }
    // The legacy file was rewritten in the full form.
    write(legacy());
    daemon->unpairTriggerFileDoesNotExist();
    EXPECT_EQ(read(), join(legacy(), archived(digest)));
}

TEST_F(VXPairingDaemonTriggerFileTest, ANeverRestoredPhoneStaysValidUntilItIsRestored) {
    start();
    daemon->createUnpairTriggerFile(true);
    EXPECT_EQ(read(), join(legacy(), archived({})));
    // Readable before the first unlock.
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(path()), "none");
    EXPECT_FALSE(daemon->unpairTriggerFileDoesNotExist());
    neighbours->backupHash = KQData{4, 2};
    EXPECT_TRUE(daemon->unpairTriggerFileDoesNotExist());
}

TEST_F(VXPairingDaemonTriggerFileTest, DeletingRemovesTheDirectoryAndEachChangeSetsBothAppsInOrder) {
    start();
    runUntilIdle();
    KQApplicationTesting::reset();
    daemon->createUnpairTriggerFile(true);
    const std::string directory = VXDataFilePaths::_pathToVeskaRegistryUnpairTriggerFileDirectory();
    { std::ofstream(directory + "/other") << "x"; }
    daemon->createUnpairTriggerFile(false);
    EXPECT_FALSE(fs::exists(directory));
    daemon->createUnpairTriggerFile(true);
    EXPECT_TRUE(fs::exists(path()));
    runUntilIdle();
    using R = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(removabilityRequests(), (R{{"com.orvane.Zizazi", 2}, {"com.orvane.Rorovuz", 2},
                                         {"com.orvane.Zizazi", 1}, {"com.orvane.Rorovuz", 1},
                                         {"com.orvane.Zizazi", 2}, {"com.orvane.Rorovuz", 2}}));
    EXPECT_TRUE(log().contains("Setting Watch Related Apps as: Not Removable"));
}

TEST_F(VXPairingDaemonTriggerFileTest, StartUpAllowsTheAppSweepOnlyWithoutAPairedWatch) {
    start();
    EXPECT_EQ(removabilityRequests(),
              (std::vector<std::pair<std::string, uint32_t>>{{"com.orvane.Zizazi", 1}, {"com.orvane.Rorovuz", 1}}));
}

}  // namespace
