// The built extension loaded and driven by bundle-host, the collector's
// stand-in, as a real process on a fresh root with the fixture databases.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/plist/KQJSON.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabaseTesting.h"
#include "platform/testing/KQIntegrationTest.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

class VitalDiagIntegrationTest : public KQIntegrationTest {
protected:
    // Runs bundle-host --diagnostics on the built bundle; the exit status, stdout in `out`.
    int capture(std::string& out) { return host(KQ_VITALDIAG_BUNDLE, out); }
    int host(const std::string& bundle, std::string& out) {
        std::vector<std::string> args{KQ_BUNDLE_HOST_PATH, "--diagnostics", bundle};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string outPath = root() + "/stdout.txt", errPath = root() + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -2;
        const bool exited = waitForExit(pid);
        if (!exited) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::ifstream in(outPath);
        std::stringstream s;
        s << in.rdbuf();
        out = s.str();
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(VitalDiagIntegrationTest, TheHostListsEveryAttachmentOfAnOwnerOnlyCaptureFolderAndEachRunHasItsOwn) {
    startHost();
    ZRSQLiteDatabaseTesting::writeHealthFolder();
    std::string out;
    ASSERT_EQ(capture(out), 0) << out;
    KQValue result = KQJSON::valueWithData(KQData(out.begin(), out.end()));
    ASSERT_TRUE(result.isDictionary()) << out;
    EXPECT_FALSE(result.dictionaryValue().get("allowsSensitiveAttachments").boolValue());
    EXPECT_NE(result.dictionaryValue().get("loggingConsent").stringValue().find("sensitive health information"), std::string::npos);

    std::vector<std::string> names;
    std::string folder;
    for (const auto& attachment : result.dictionaryValue().get("attachments").arrayValue()) {
        const auto& a = attachment.dictionaryValue();
        names.push_back(a.get("kind").stringValue() == "group" ? "group:" + a.get("name").stringValue()
                                                               : a.get("displayName").stringValue());
        if (a.get("kind").stringValue() == "item") {
            const std::string path = a.get("path").stringValue();
            folder = fs::path(path).parent_path();
            EXPECT_EQ(modeOf(path), 0600u) << path;
            EXPECT_FALSE(a.get("shouldCompress").boolValue());
        }
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "wellcored-diagnostics.txt");
    EXPECT_EQ(names.back(), "HealthVitalDiagExtension.log");
    for (const char* name : {"ZeroruZatabase.txt", "WorkoutCondenser.txt", "group:Rivora VeskaSync Database"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // No registry runs here: no paired watches, so no watch report; cloud sync is off.
    EXPECT_EQ(std::find(names.begin(), names.end(), "HealthVeskaSync.txt"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "HealthCloudSync.txt"), names.end());
    EXPECT_EQ(fs::path(folder).parent_path(), root() + "/tmp");
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    }
    // Neither protected nor unprotected health database is ever copied out.
    EXPECT_FALSE(fs::exists(folder + "/zeroruzb_secure.sqlite"));
    EXPECT_FALSE(fs::exists(folder + "/zeroruzb.sqlite"));
    EXPECT_TRUE(fs::exists(folder + "/com.orvane.private.meltra.health.sync.db"));

    std::ifstream report(folder + "/ZeroruZatabase.txt");
    std::stringstream text;
    text << report.rdbuf();
    EXPECT_NE(text.str().find("Database has current schema version 12017\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Database has current schema version 12019\n"), std::string::npos);

    std::string again;
    ASSERT_EQ(capture(again), 0);
    KQValue second = KQJSON::valueWithData(KQData(again.begin(), again.end()));
    const auto last = second.dictionaryValue().get("attachments").arrayValue();
    ASSERT_GT(last.count(), 0u);
    const std::string secondFolder = fs::path(last[last.count() - 1].dictionaryValue().get("path").stringValue()).parent_path();
    EXPECT_NE(secondFolder, folder);
    EXPECT_TRUE(fs::exists(folder + "/HealthVitalDiagExtension.log"));  // the first capture stays for the collector
}

TEST_F(VitalDiagIntegrationTest, ABundleOfAnotherKindIsRefused) {
    const std::string fake = root() + "/Other.bundle";
    fs::create_directories(fake);
    std::ofstream(fake + "/Bundle.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KQBundleKind</key><string>pane</string></dict></plist>";
    std::string out;
    EXPECT_EQ(host(fake, out), 1);
    EXPECT_TRUE(out.empty());
}

}  // namespace
