// veskamailbootstrapd through real processes: a message from the watch
// simulator on a mail sync service finds nobody serving it, so the device
// link connects to the service's wake-up service, which the launch host
// holds for the daemon.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>

#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

const char* const kLabel = "com.orvane.veskamailbootstrapd";

class MailBootstrapIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_MAILBOOTSTRAP_FOLDER);
        KQPlist::write(KQArray{KQDictionary{{"BundleIdentifier", "com.orvane.postwick"}, {"ApplicationType", "System"}}},
                       root() + "/etc/installed-applications.plist", KQPlistFormat::XML);
        startSimulator();
        startHost();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }
};

TEST_F(MailBootstrapIntegrationTest, AMailSyncMessageWakesTheDaemonWhichLaunchesTheMailAppAndSIGTERMEndsItWithZero) {
    EXPECT_EQ(jobPid(kLabel), 0);
    ASSERT_TRUE(simulator({{"op", "send"},
                           {"service", "com.orvane.private.meltra.mail.sync.messages"},
                           {"type", 1},
                           {"bytes", KQData{0x08, 0x01}}}));
    ASSERT_TRUE(waitForRootFileContaining("/var/log/veskamailbootstrapd.log", "Launching Postwick..."));
    ASSERT_TRUE(waitForRootFileContaining("/var/log/veskamailbootstrapd.log", "Postwick launched."));
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/veskamailbootstrapd.log", "SIGTERM received."));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"));
    // The running app was not launched a second time.
    const std::string log = readRootFile("/var/log/veskamailbootstrapd.log");
    EXPECT_EQ(log.find("Launching Postwick..."), log.rfind("Launching Postwick..."));

    // The next message on the same service connects again, which starts it again, once the simulator's
    // wake-up link has heard that the daemon ended (a message told to a link whose daemon is ending
    // reaches nobody). A daemon ended before it took the link's connection is started again for it.
    const std::string service = "com.orvane.private.meltra.mail.sync.messages";
    ASSERT_TRUE(kqPollUntil([&] {
        const pid_t now = jobPid(kLabel);
        if (now != 0 && now != pid) return true;
        auto status = simulator({{"op", "status"}});
        return status && status->get("wakeLinks").dictionaryValue().get(service).stringValue() == "ended";
    }));
    ASSERT_TRUE(simulator({{"op", "send"},
                           {"service", "com.orvane.private.meltra.mail.sync.messages"},
                           {"type", 1},
                           {"bytes", KQData{0x08, 0x02}}}));
    pid_t again = 0;
    kqPollUntil([&] { return (again = jobPid(kLabel)) != 0 && again != pid; });
    EXPECT_GT(again, 0);
    EXPECT_NE(again, pid);
}

}  // namespace
