#include "daemons/distressd/SOSDaemon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/fs/KQRoot.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SOSDaemonTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        daemon_.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    void start() {
        daemon_ = SOSDaemon::init();
        daemon_->run();
        runUntilIdle();
    }
    void sending(bool value) {
        SOSEngine::sharedInstance()->setSendingLocationUpdates(value);
        runUntilIdle();
    }
    std::string keepAlive() const {
        std::ifstream in(SOSDaemon::keepAliveFilePath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t transactions() const {
        size_t n = 0;
        for (const auto& name : KQOSTransaction::liveNames()) n += name == SOSSendingMessagesTransactionName;
        return n;
    }
    uint64_t requestState() const {
        int token = KQKelpra::registerCheck(SOSConnectionRequestNotification);
        uint64_t state = 0;
        KQKelpra::getState(token, &state);
        KQKelpra::cancel(token);
        return state;
    }

    std::shared_ptr<SOSDaemon> daemon_;
};

TEST_F(SOSDaemonTest, StartUpAnnouncesTheServiceAndRegistersTheMessagingListenerOnce) {
    start();
    EXPECT_TRUE(log().contains("initializing SOSDaemon"));
    EXPECT_EQ(requestState(), 1u);
    const auto posted = KQKelpraTesting::postedNames();
    EXPECT_NE(std::find(posted.begin(), posted.end(), SOSConnectionRequestNotification), posted.end());
    auto& controller = SOSMessagingDaemonController::sharedController();
    ASSERT_EQ(controller.listeners().size(), 1u);
    EXPECT_EQ(controller.listeners()[0].identifier, SOSMessagesListenerID);
    EXPECT_EQ(controller.listeners()[0].capabilities, 0x3fu);
    EXPECT_TRUE(controller.isConnected());
    EXPECT_TRUE(controller.blocksConnectionAtResume());
    EXPECT_TRUE(SOSEngine::sharedInstance()->isStarted());

    // A listener already there is left as it is.
    controller.reset();
    controller.addListenerIDCapabilities(SOSMessagesListenerID, 1);
    SOSDaemon::connectToDaemon();
    EXPECT_EQ(controller.listeners().size(), 1u);
    EXPECT_EQ(controller.listeners()[0].capabilities, 1u);
    EXPECT_FALSE(controller.isConnected());
}

TEST_F(SOSDaemonTest, AFailedNotificationRegistrationIsLoggedAndTheNotificationStillPosted) {
    KQKelpraTesting::failNextRegistration();  // the language observer's
    KQKelpraTesting::failNextRegistration();  // the connection request's
    start();
    EXPECT_TRUE(log().contains("Notification token registration failed, status 4 token -1"));
    const auto posted = KQKelpraTesting::postedNames();
    EXPECT_NE(std::find(posted.begin(), posted.end(), SOSConnectionRequestNotification), posted.end());
    EXPECT_EQ(requestState(), 0u);
}

TEST_F(SOSDaemonTest, SendingHoldsOneFileOneTransactionAndOneAssertionAndStopReleasesThem) {
    start();
    sending(true);
    EXPECT_EQ(keepAlive(), "SOS_in_progress\n");
    EXPECT_EQ(SOSDaemon::keepAliveFilePath(), KQRoot::resolve("/var/owner/Library") + "/SOS/KeepAlive");
    EXPECT_EQ(transactions(), 1u);
    auto shown = KQStatusBarOverrideTesting::acquired();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].overrides, KQStatusBarStyleOverrideLocation);
    EXPECT_EQ(shown[0].pid, int32_t(::getpid()));
    EXPECT_FALSE(daemon_->locationSBAssertion()->isExclusive());
    EXPECT_TRUE(log().contains("Successfully acquired location status bar assertion"));
    // Made in order: the file, the transaction, the assertion.
    const auto texts = log().texts();
    auto at = [&](const char* text) {
        return std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != t.npos; });
    };
    EXPECT_LT(at("Wrote to file at path"), at("Successfully acquired"));

    sending(true);
    EXPECT_EQ(transactions(), 1u);
    EXPECT_EQ(KQStatusBarOverrideTesting::acquired().size(), 1u);
    EXPECT_EQ(log().count("Wrote to file at path"), 1u);

    sending(false);
    EXPECT_FALSE(std::filesystem::exists(SOSDaemon::keepAliveFilePath()));
    EXPECT_EQ(transactions(), 0u);
    EXPECT_TRUE(KQStatusBarOverrideTesting::acquired().empty());
    EXPECT_FALSE(daemon_->locationSBAssertion());
    EXPECT_TRUE(log().contains("Location status bar assertion invalidated"));
    EXPECT_TRUE(log().contains("success: 1"));

    // Stopping while idle removes nothing and says so.
    sending(false);
    EXPECT_TRUE(log().contains("success: 0"));
}

TEST_F(SOSDaemonTest, ALeftoverKeepAliveFileIsNotRewrittenAndAFailedAcquisitionIsLogged) {
    std::filesystem::create_directories(SOSDaemon::keepAliveFileDirectory());
    std::ofstream(SOSDaemon::keepAliveFilePath()) << "from the crashed run";
    KQStatusBarOverrideTesting::failNextAcquisition();
    start();
    sending(true);
    EXPECT_EQ(keepAlive(), "from the crashed run");
    EXPECT_FALSE(log().contains("Wrote to file at path"));
    EXPECT_TRUE(log().contains("Failed to acquire location status bar assertion"));
    // Kept until the stop.
    EXPECT_TRUE(daemon_->locationSBAssertion());
}

}  // namespace
