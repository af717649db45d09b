// The passcode screen against the daemon's server in process: the watch's
// remote actions wait for the phone's passcode on the screen, and the
// person's own only-remote-unlock requests go through the daemon's key store.

#include <gtest/gtest.h>

#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQUnlockPairingManager.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"
#include "twinunlock/core/XQPasscodeState.h"
#include "twinunlock/core/XQServer.h"
#include "twinunlock/passcodescreen/XQPasscodeScreen.h"
#include "twinunlock/passcodescreen/XQPasscodeScreenAppDelegate.h"
#include "twinunlock/tests/XQTestWatch.h"

namespace {

class XQPasscodeScreenTest : public XQTwinUnlockTest {
protected:
    void SetUp() override {
        XQTwinUnlockTest::SetUp();
        peer.reset();  // the server makes its own
        server = XQServer::init();
        window = UXWindow::initWithFrame(UXScreen::mainScreen()->bounds());
        root = UXNavigationController::initWithRootViewController(UXViewController::init());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        screen = XQPasscodeScreen::initWithPresenter([r = root] { return std::static_pointer_cast<UXViewController>(r); });
        KQQIPCTestingIdentityScope scope(KQPeerIdentity::withBundleIdentifier(
            "com.orvane.twin-unlock.PasscodeScreen", {{XQPasscodeScreenEntitlement, true}, {XQUnlockClientEntitlement, true}}));
        screen->attach();
        runUntilIdle();
    }
    void TearDown() override {
        screen.reset();
        server.reset();
        root.reset();
        window.reset();
        XQTwinUnlockTest::TearDown();
    }

    std::string remoteAction(uint32_t action) {
        auto record = XQProtoStartRemoteAction::init();
        record->setActionID(action);
        return watchSends(XQMessageStartRemoteAction, record->data());
    }
    std::shared_ptr<XQPasscodeEntryViewController> shown() {
        auto flow = screen->activeFlow();
        return flow && root->presentedViewController() ? flow->entry() : nullptr;
    }
    void enter(const std::string& passcode) {
        auto entry = shown();
        ASSERT_TRUE(entry) << "no passcode entry is shown";
        entry->_enter(passcode);
        runUntilIdle();
    }
    static std::pair<std::string, int64_t> errorOf(const std::shared_ptr<XQProtoRequestCompleted>& r) {
        auto e = r && r->errorData() ? XQPeer::unarchiveError(*r->errorData()) : nullptr;
        return e ? std::pair{e->domain(), e->code()} : std::pair{std::string(), int64_t(0)};
    }

    std::shared_ptr<XQServer> server;
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<UXNavigationController> root;
    std::shared_ptr<XQPasscodeScreen> screen;
};

TEST_F(XQPasscodeScreenTest, ARemoteActionWaitsForThePhonesPasscodeThroughTheLockoutAndIsAnsweredOnce) {
    const std::string id = remoteAction(5);  // turn off wrist detection: without a secure coprocessor, the screen first
    auto entry = shown();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->prompt(), "Enter this phone's passcode to turn off wrist detection on your watch.");

    // Wrong passcodes count: five are only refused, the sixth blocks entry for a minute.
    for (int i = 0; i < 6; ++i) enter("0000");
    EXPECT_EQ(shown()->errorText(), std::optional<std::string>("Wrong passcode. Try again."));
    EXPECT_TRUE(screen->journal()->isTemporarilyBlocked());
    enter("1234");
    ASSERT_TRUE(shown()) << "the right passcode is not even tried while blocked";
    EXPECT_NE(shown()->errorText().value_or("").find("Try again in 1 min"), std::string::npos);
    EXPECT_TRUE(resultsFor(id).empty());
    EXPECT_FALSE(XQPasscodeState::wristDetectDisabledPreference());

    advance(61);
    enter("1234");
    EXPECT_FALSE(shown());
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_TRUE(resultsFor(id)[0]->success());
    EXPECT_TRUE(XQPasscodeState::wristDetectDisabledPreference()) << "the daemon turns it off after the screen";
    EXPECT_FALSE(screen->journal()->isTemporarilyBlocked());
    EXPECT_FALSE(log().contains("1234"));
}

TEST_F(XQPasscodeScreenTest, CancelAnswersWithTheScreensErrorAndASecondRequestWhileOneIsShownIsBusy) {
    const std::string first = remoteAction(4);
    ASSERT_TRUE(shown());
    const std::string second = remoteAction(4);
    ASSERT_EQ(resultsFor(second).size(), 1u);
    EXPECT_EQ(errorOf(resultsFor(second)[0]), (std::pair<std::string, int64_t>{XQPasscodeScreenErrorDomain, XQPasscodeScreenErrorBusy}));
    EXPECT_TRUE(resultsFor(first).empty());

    shown()->_cancel();
    runUntilIdle();
    EXPECT_FALSE(shown());
    ASSERT_EQ(resultsFor(first).size(), 1u);
    EXPECT_FALSE(resultsFor(first)[0]->success());
    EXPECT_EQ(errorOf(resultsFor(first)[0]),
              (std::pair<std::string, int64_t>{XQPasscodeScreenErrorDomain, XQPasscodeScreenErrorCancelled}));
}

TEST_F(XQPasscodeScreenTest, TheWatchChangesThenRemovesThePhonesPasscodeThroughTheScreen) {
    std::string id = remoteAction(2);
    enter("1234");
    EXPECT_EQ(shown()->prompt(), "Enter a new passcode for this phone.");
    enter("5678");
    enter("5679");
    EXPECT_EQ(shown()->errorText(), std::optional<std::string>("The passcodes did not match. Try again."));
    enter("5678");
    enter("5678");
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_TRUE(resultsFor(id)[0]->success());
    auto management = KQDeviceManagement::sharedConnection();
    EXPECT_TRUE(management->unlockDeviceWithPasscode("5678", nullptr));
    EXPECT_FALSE(management->unlockDeviceWithPasscode("1234", nullptr));

    id = remoteAction(3);
    EXPECT_EQ(shown()->prompt(), "Enter this phone's passcode to remove it.");
    enter("5678");
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_TRUE(resultsFor(id)[0]->success());
    EXPECT_FALSE(management->isPasscodeSet());
}

TEST_F(XQPasscodeScreenTest, OnlyRemoteUnlockTurnsOnWithTheCheckedPasscodeAndOffAgainThroughTheKeyStore) {
    auto keyStore = XQKeyStore::init();
    screen->requestEnableOnlyRemoteUnlock();
    runUntilIdle();
    enter("9999");
    EXPECT_EQ(shown()->errorText(), std::optional<std::string>("Wrong passcode. Try again.")) << "checked here before the daemon hears it";
    EXPECT_TRUE(KQUnlockPairingTesting::enableCalls().empty());
    enter("1234");
    EXPECT_FALSE(shown());
    EXPECT_EQ(screen->status(), "Only remote unlock is on.");
    ASSERT_TRUE(keyStore->getPasscodeBlobWithLabel(XQUnlockOnlyPasscodeLabel)) << "the random passcode's bytes";
    const std::string random = KQDeviceTesting::currentPasscode();
    EXPECT_EQ(random.size(), 92u);
    EXPECT_TRUE(KQDeviceManagement::sharedConnection()->unlockDeviceWithPasscode(random, nullptr));
    EXPECT_FALSE(phoneSent(XQMessagePasscodeState).empty()) << "the watch hears the new state";

    screen->requestDisableOnlyRemoteUnlock();
    runUntilIdle();
    EXPECT_EQ(screen->status(), "Only remote unlock is off. This phone has no passcode now.");
    EXPECT_FALSE(keyStore->getPasscodeBlobWithLabel(XQUnlockOnlyPasscodeLabel));
    EXPECT_FALSE(KQDeviceManagement::sharedConnection()->isPasscodeSet());
}

// The settings page offers the one change that applies, and follows what the daemon reports done.
TEST_F(XQPasscodeScreenTest, TheSettingsPageOffersToTurnOnWhileOffAndToTurnOffWhileOn) {
    auto page = XQUnlockSettingsViewController::initWithScreen(screen);
    page->loadViewIfNeeded();
    auto offered = [&] { return page->button()->titleForState(UXControlState::Normal).value_or(""); };
    EXPECT_EQ(offered(), "Turn On Only Remote Unlock");
    page->button()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    enter("1234");
    EXPECT_EQ(screen->status(), "Only remote unlock is on.");
    EXPECT_EQ(page->statusLabel()->text(), std::optional<std::string>("Only remote unlock is on."));
    EXPECT_EQ(offered(), "Turn Off Only Remote Unlock");
    page->button()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_FALSE(shown()) << "turning off asks for no passcode";
    EXPECT_EQ(screen->status(), "Only remote unlock is off. This phone has no passcode now.");
    EXPECT_EQ(offered(), "Turn On Only Remote Unlock");
}

}  // namespace
