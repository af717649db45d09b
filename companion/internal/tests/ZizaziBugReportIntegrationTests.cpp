/*
 * Runs the app as a separate process against a simulated watch and checks that a pairing bug
 * report collects logs from both devices. The fixture lays out a file tree under root(), then
 * starts the simulator and the host that the app works with. The test plays a recorded session,
 * triggers the pairing request at the right moment and waits for the app to exit. It then judges
 * the result from the app's error output and from the two zip archives left in the log folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQZipArchive.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQSessionProcessTest.h"

namespace fs = std::filesystem;

namespace {

// Identifies the simulated watch both in the simulator's configuration and in the requests sent to
// it, so the two must agree.
constexpr const char kWatch[] = "5A1D0E2C-0000-4000-8000-0000000B0B01";
// The defaults of the app's settings, which the watch shares.
constexpr const char kReportService[] = "5E1D0A42-7C3B-4F8E-9A61-2B7D4C0E9F13";
// Placed among the watch's logs but expected to be absent from the unpacked archive.
const std::string kBuildFile = "trovikBuild.txt";

class ZizaziBugReportIntegrationTests : public KQSessionProcessTest {
protected:
    // The base set-up comes first because the steps after it write under root(). The files and the
    // application list are in place before the simulator and the host start.
    void SetUp() override {
        KQSessionProcessTest::SetUp();
        fs::copy_file(KQ_TEST_ZIZAZI_ENTITLEMENTS, root() + "/etc/entitlements/Zizazi.plist");
        // The watch's logs, and the phone's registry state beside them.
        fs::create_directories(root() + "/watchlogs/META-INF");
        // Of the three files in this folder only pairing.log should reach the report; the build
        // file and the META-INF folder test the filtering.
        write(root() + "/watchlogs/pairing.log", "the watch's pairing log");
        write(root() + "/watchlogs/" + kBuildFile, "21R77");
        write(root() + "/watchlogs/META-INF/manifest", "m");
        fs::create_directories(root() + "/var/owner/Library");
        write(root() + "/var/owner/Library/DeviceRegistry.state", "registry state");
        // The simulated radio offers the report service and serves the log folder behind this
        // passkey, which the test later reads back and also searches for in the app's output.
        KQDictionary radio{{"services", KQArray{kReportService}},
                           {"report", KQDictionary{{"folder", root() + "/watchlogs"}, {"passkey", int64_t(482913)}}}};
        KQDictionary watch{{"Device", kWatch}, {"Name", "Watch"}, {"Build", "16R200"}, {"Radio", radio}};
        // The bug-filing app, installed with its URL scheme.
        ASSERT_TRUE(KQPlist::write(KQArray{KQDictionary{{"BundleIdentifier", "com.orvane.Snagbook"},
                                                        {"InfoDictionary", KQDictionary{{"KQURLSchemes", KQArray{"snagbook"}}}}}},
                                   root() + "/etc/installed-applications.plist", KQPlistFormat::XML));
        startSimulator({{"Watches", KQArray{watch}}});
        startHost();
    }
    // Stops the host before the base class tears down the environment it was started in.
    void TearDown() override {
        stopHost();
        KQSessionProcessTest::TearDown();
    }
};

// The order matters: read the passkey, start the session, wait for the connection, request
// pairing, and only then wait for the app to finish. The output and archives are examined after
// the exit, when they are complete.
TEST_F(ZizaziBugReportIntegrationTests, TheSessionTypesTheWatchsPasskeyAndFilesBothSidesLogs) {
    // Only the control socket gives the passkey out; the shipped session types it.
    auto data = simulator({{"op", "radioPairingData"}, {"peer", kWatch}});
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["passkey"].integerValue(), 482913);
    const pid_t app = startPlaying(KQ_TEST_ZIZAZI_PATH, read(KQ_TEST_BUG_REPORT_SESSION).value_or(""), {"--real-time"});
    ASSERT_GT(app, 0);
    // The watch asks to pair once the user chose to submit: the phone then connects to it.
    EXPECT_TRUE(waitForRootFileContaining("/stderr.txt", "Connecting peripheral", kSessionPatience)) << errors();
    // Sent only after the log shows the phone connecting; an earlier request would come before the
    // session has reached that step.
    EXPECT_TRUE(simulator({{"op", "radioEvent"}, {"peer", kWatch}, {"event", "requestPairing"}}));
    const int status = finishPlaying(app);
    EXPECT_EQ(status, 0) << errors() << read(reportPath()).value_or("");
    const std::string logs0 = errors();
    const std::string zips = root() + "/var/owner/Library/Logs/";
    // Pins the whole attachment list: the watch's archive first, then the phone's, joined by a
    // comma without a space.
    EXPECT_NE(logs0.find("Opening the bug-filing app with attachments " + zips + "trovikPairingLogs.zip," + zips +
                         "companionPairingLogs.zip"),
              std::string::npos)
        << logs0;
    EXPECT_NE(logs0.find("with com.orvane.Snagbook: done"), std::string::npos) << logs0;
    EXPECT_EQ(logs0.find("482913"), std::string::npos) << "the passkey is never logged";

    const std::string logs = root() + "/var/owner/Library/Logs";
    const auto watchZip = read(logs + "/trovikPairingLogs.zip");
    const auto phoneZip = read(logs + "/companionPairingLogs.zip");
    // Stops the test here if either archive is missing, since both optionals are dereferenced
    // below.
    ASSERT_TRUE(watchZip && phoneZip);
    // Each archive gets its own folder, so a file packed into the wrong one cannot satisfy the
    // other's checks.
    fs::create_directories(root() + "/check/watch");
    fs::create_directories(root() + "/check/phone");
    ASSERT_TRUE(KQZipArchive::unzipDataToPath(KQData(watchZip->begin(), watchZip->end()), root() + "/check/watch", {}));
    ASSERT_TRUE(KQZipArchive::unzipDataToPath(KQData(phoneZip->begin(), phoneZip->end()), root() + "/check/phone", {}));
    EXPECT_EQ(read(root() + "/check/watch/pairing.log"), "the watch's pairing log");
    EXPECT_FALSE(fs::exists(root() + "/check/watch/META-INF"));
    EXPECT_FALSE(fs::exists(root() + "/check/watch/" + kBuildFile));
    EXPECT_EQ(read(root() + "/check/phone/DeviceRegistry.state"), "registry state");
}

}  // namespace
