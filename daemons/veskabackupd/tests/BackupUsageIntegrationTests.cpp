// The backup usage bundle through real processes: backup-seed files the
// fixture's backups in veskabackupd's storage before each case, the launch
// host starts the daemon for the bundle's first call, and pane-host's page
// and storage answers must be the fixture's
// (settings-panes/VeskaBackupUsage/tests/fixtures).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kits/backup/JXManager.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

constexpr const char kLabel[] = "com.orvane.veskabackupd";

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BackupUsageIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installLibraryBundles();
        installDaemonFolder(KQ_TEST_BACKUP_FOLDER);
        std::filesystem::create_directories(root() + "/etc/entitlements");
        std::filesystem::copy_file(KQ_TEST_PANE_HOST_ENTITLEMENTS, root() + "/etc/entitlements/pane-host.plist");
        startHost();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }
    // Files the fixture's backups; the failure with its standard error, or empty.
    std::string seedBackups() {
        const std::string backups = fileText(std::string(KQ_TEST_BACKUP_USAGE_FIXTURES) + "/backups.txt");
        const std::string err = root() + "/tmp/backup-seed.err";
        std::filesystem::create_directories(root() + "/tmp");
        const std::string command = std::string("'") + KQ_TEST_BACKUP_SEED + "' '" +
                                    backups.substr(0, backups.find_last_not_of('\n') + 1) + "' 2> '" + err + "'";
        const int status = std::system(command.c_str());
        return status == 0 ? std::string() : "failed (" + std::to_string(status) + "): " + fileText(err);
    }
    // pane-host's output, or the failure with its standard error.
    std::string paneHost(std::string options) {
        for (size_t at; (at = options.find("@FIXTURES@")) != std::string::npos;)
            options.replace(at, 10, KQ_TEST_BACKUP_USAGE_FIXTURES);
        const std::string out = root() + "/tmp/pane-host.out", err = root() + "/tmp/pane-host.err";
        std::filesystem::create_directories(root() + "/tmp");
        const std::string command = std::string("'") + KQ_TEST_PANE_HOST + "' '" + KQ_TEST_BACKUP_USAGE_BUNDLE + "' " +
                                    options + " > '" + out + "' 2> '" + err + "'";
        const int status = std::system(command.c_str());
        return status == 0 ? fileText(out) : "failed (" + std::to_string(status) + "): " + fileText(err);
    }
};

TEST_F(BackupUsageIntegrationTest, EveryCaseListsAndDeletesThroughTheDaemon) {
    std::ifstream cases(std::string(KQ_TEST_BACKUP_USAGE_FIXTURES) + "/cases.txt");
    std::string line;
    int ran = 0;
    while (std::getline(cases, line)) {
        const auto space = line.find(' ');
        if (line.empty() || space == std::string::npos) continue;
        const std::string name = line.substr(0, space);
        // Each case starts from an empty store and a daemon that has not read it yet.
        if (pid_t pid = jobPid(kLabel)) {
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
            ASSERT_TRUE(waitForExit(pid));
        }
        std::filesystem::remove_all(root() + JXBackupDirectoryPath);
        ASSERT_EQ(seedBackups(), "") << name;
        EXPECT_EQ(paneHost(line.substr(space + 1)), fileText(std::string(KQ_TEST_BACKUP_USAGE_FIXTURES) + "/" + name + ".json"))
            << name;
        EXPECT_GT(jobPid(kLabel), 0) << name;
        ++ran;
    }
    EXPECT_EQ(ran, 2);
    // The deletion case removed both deletable backups from the daemon's store.
    EXPECT_FALSE(std::filesystem::exists(root() + JXBackupDirectoryPath + "/00000000-0000-4000-8000-000000000001"));
}

}  // namespace
