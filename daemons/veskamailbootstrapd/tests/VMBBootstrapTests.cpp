/*
 * Drives VMBBootstrap inside a simulated environment, where launches, log lines and exit codes are
 * read back and checked. The fixture starts the daemon with an exit callback that records the
 * status and a listener factory that can be made to fail at a chosen call. wake() then plays a
 * client that sends one message to a wake-up service. Both helpers run the queues until idle, so
 * the checks that follow see a settled state.
 */
#include "daemons/veskamailbootstrapd/VMBBootstrap.h"

#include <gtest/gtest.h>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class MailBootstrapTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQApplicationTesting::installApplication(VMBMailApplicationIdentifier);
    }
    void TearDown() override {
        // Cancelling a client can make the daemon call its exit callback, so the queues are
        // drained while bootstrap_ and exits_ still exist; the base class goes last.
        for (auto& peer : clients_) peer->cancel();
        runUntilIdle();
        bootstrap_.reset();
        KQTestEnvironment::TearDown();
    }
    void start(int failingListener = -1) {
        bootstrap_ = std::make_unique<VMBBootstrap>(
            [this](int status) { exits_.push_back(status); },
            [this, failingListener](const char* service) -> std::shared_ptr<KQQIPCPeerListener> {
                // The count starts at 0 and is compared before it is raised, so failingListener 2
                // makes the third listener fail, and the default -1 matches no call.
                if (made_++ == failingListener) return nullptr;
                return KQQIPCPeerListener::initWithServiceName(service);
            });
        bootstrap_->start();
        runUntilIdle();
    }
    // A peer of a wake-up service sends one message.
    std::shared_ptr<KQQIPCPeerConnection> wake(const char* service, std::shared_ptr<KQQIPCPeerConnection> peer = {}) {
        if (!peer) {
            peer = KQQIPCPeerConnection::initWithServiceName(service);
            peer->setEventHandler([](const KQQIPCPeerEvent&) {});
            peer->resume();
            // Held until TearDown, since a peer that goes away ends the daemon with status 1.
            clients_.push_back(peer);
        }
        KQQIPCDictionary message;
        message.setString("service", service);
        peer->send(message);
        runUntilIdle();
        return peer;
    }
    size_t opens() const {
        size_t n = 0;
        // A request counts once it is made, so an open that fails is included.
        for (const auto& request : KQApplicationTesting::requests())
            n += request.kind == KQApplicationRequestKind::OpenApplication;
        return n;
    }

    std::unique_ptr<VMBBootstrap> bootstrap_;
    std::vector<int> exits_;
    int made_ = 0;
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> clients_;
};

TEST_F(MailBootstrapTest, ARunningMailAppIsNeverLaunched) {
    KQApplicationTesting::setApplicationState(VMBMailApplicationIdentifier, KQApplicationState::BackgroundRunning);
    start();
    wake(VMBWakeServices[0]);
    bootstrap_->terminate();
    runUntilIdle();
    EXPECT_EQ(opens(), 0u);
    // The SIGTERM line checked below goes on with "and then exiting" after the name, so it doesn't
    // contain this text and can't trip the check.
    EXPECT_FALSE(log().contains("Launching Postwick..."));
    EXPECT_EQ(exits_, std::vector<int>{0});
    EXPECT_TRUE(log().contains("SIGTERM received. It could be a QuickSwitch. Launching Postwick and then exiting..."));
}

TEST_F(MailBootstrapTest, StartLaunchesTheAppSuspendedAndLaterWakeUpsFindItRunning) {
    KQApplicationTesting::setApplicationState(VMBMailApplicationIdentifier, KQApplicationState::BackgroundRunning);
    start();
    EXPECT_TRUE(log().contains("veskamailbootstrapd launching..."));
    ASSERT_EQ(bootstrap_->listeners().size(), VMBWakeServices.size());
    // The app counted as running during start(), so nothing was opened there; with this change the
    // next message has to launch it.
    KQApplicationTesting::setApplicationState(VMBMailApplicationIdentifier, KQApplicationState::Terminated);

    // Two messages in a row: the first launches, the second finds the process.
    auto peer = wake(VMBWakeServices[5]);
    wake(VMBWakeServices[5], peer);
    EXPECT_EQ(opens(), 1u);
    const auto request = KQApplicationTesting::requests().back();
    EXPECT_EQ(request.bundleIdentifier, VMBMailApplicationIdentifier);
    EXPECT_TRUE(request.options.get(KQOpenApplicationOptionActivateSuspended).boolValue());
    EXPECT_EQ(log().count("Launching Postwick..."), 1u);
    EXPECT_TRUE(log().contains("Postwick launched."));
    EXPECT_GT(KQApplicationLauncher::pidForApplication(VMBMailApplicationIdentifier), 0);
    EXPECT_TRUE(exits_.empty());

    // A launch error is logged and the next wake-up tries again.
    ASSERT_TRUE(KQApplicationLauncher::terminateApplication(VMBMailApplicationIdentifier, 0, false, "test"));
    KQApplicationTesting::failNextOpen();
    wake(VMBWakeServices[1]);
    EXPECT_TRUE(log().contains("Error launching Postwick ("));
    wake(VMBWakeServices[1]);
    // One open from the first pair of messages, one that failed and one retry.
    EXPECT_EQ(opens(), 3u);
}

TEST_F(MailBootstrapTest, AnUnconfirmedLaunchTimesOutAndItsLateAnswerChangesNothing) {
    // The answer comes 5 seconds after the daemon's limit. start() thus ends in the timeout, and
    // advance(10) reaches the late answer, which is logged without a second open.
    KQApplicationTesting::delayNextOpenCompletion(VMBLaunchTimeoutSeconds + 5);
    start();
    EXPECT_TRUE(log().contains("Launching Postwick timed out."));
    EXPECT_FALSE(log().contains("Postwick launched."));
    advance(10);
    EXPECT_TRUE(log().contains("Postwick launched."));
    EXPECT_EQ(opens(), 1u);
    EXPECT_TRUE(exits_.empty());
}

TEST_F(MailBootstrapTest, AListenerThatCannotBeMadeOrAPeerThatGoesAwayEndsTheDaemonWithOne) {
    KQApplicationTesting::setApplicationState(VMBMailApplicationIdentifier, KQApplicationState::BackgroundRunning);
    start(2);
    EXPECT_EQ(exits_, std::vector<int>{1});
    EXPECT_EQ(bootstrap_->listeners().size(), 2u);

    // The first daemon goes before the records are cleared, so nothing it does while being
    // destroyed shows up in the second half.
    bootstrap_.reset();
    exits_.clear();
    made_ = 0;
    start();
    auto peer = wake(VMBWakeServices[3]);
    EXPECT_TRUE(exits_.empty());
    peer->cancel();
    runUntilIdle();
    EXPECT_EQ(exits_, std::vector<int>{1});
}

}  // namespace
