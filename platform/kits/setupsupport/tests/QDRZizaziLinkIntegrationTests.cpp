// The setup link across processes: this binary's controller is the phone's
// setup, the watch simulator's setup peer the watch's.

#include <gtest/gtest.h>

#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

// Starts a simulator with one default watch and a setup peer for each test, while the controller
// under test lives in this process. Tests make the controller and install the link themselves,
// since the order of those two steps is what some of them check.
class ZizaziLinkIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // This process serves the setup link as the app does.
        grantEntitlements({{"com.orvane.private.devicelink.services", KQArray{QDRZizaziLinkService}}});
        // The values the setup peer answers with. The tests compare the language result, the
        // warranty marker and the terms with these, and the locale with what the peer recorded.
        KQDictionary setup{{"Languages", KQArray{"fr-FR", "en-GB"}},
                           {"Locale", "fr_FR"},
                           {"LanguageResult", 0x0102},
                           {"WarrantyMarker", true},
                           {"OfflineTerms", "Offline terms of the watch"}};
        startSimulator({{"Watches", KQArray{KQDictionary{{"Device", kWatch}, {"Default", true}, {"Setup", setup}}}},
                        {"Peers", KQArray{"setup"}}});
    }
    // The controller goes first because it uses the link. The link record is shared by the whole
    // process, so without the reset the next test would start with this one's devices.
    void TearDown() override {
        controller.reset();
        kq::detail::QLXLinkRecord::shared().reset();
        KQIntegrationTest::TearDown();
    }

    // Completions and notifications arrive on this serial queue and not on the test's thread.
    KQQueueRef queue = KQQueue::serial("test.setup.link");
    std::shared_ptr<QDRZizaziController> controller;
};

// Mixes requests made before and after the link is installed, and checks that the watch sees one
// sequence in the order of the calls.
TEST_F(ZizaziLinkIntegrationTest, RequestsWaitForTheLinkThenTheSetupPeerAnswersAndRecordsThemInOrder) {
    controller = QDRZizaziController::init(queue);
    // Guards the three answers, which the completions write on the controller's queue while the
    // test's thread reads them.
    std::mutex mutex;
    std::optional<uint16_t> language;
    std::optional<bool> warranty;
    std::string terms;
    KQSignalCounter answered;
    // Asked before the link is installed: these wait for it.
    controller->beginSetupTransaction();
    controller->tellTrovikToPushControllerType(3);
    controller->tellWatchLanguagesAndLocaleWithCompletion([&](uint16_t result) {
        std::lock_guard lock(mutex);
        language = result;
        answered.signal();
    });
    // Installing returns before this test has checked for any connection, so the requests that
    // follow may still have to wait behind the first three.
    ASSERT_TRUE(QLXSocketLink::install({QDRZizaziLinkService}));
    controller->tellTrovikToPushControllerType(7);
    controller->tellTrovikToPopToControllerType(3);
    controller->tellWatchWarrantyMarkerWithRestoreName("Backup of Watch", [&](bool present) {
        std::lock_guard lock(mutex);
        warranty = present;
        answered.signal();
    });
    controller->requestOfflineTermsWithCompletion([&](const std::string& text) {
        std::lock_guard lock(mutex);
        terms = text;
        answered.signal();
    });
    controller->tellWatchDemoCredentials("demo@example.com", "demo-secret");
    // Three signals are expected, one for each request with a completion: language, warranty
    // marker and terms.
    ASSERT_TRUE(answered.waitFor(3));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(language, std::optional<uint16_t>(0x0102));
        EXPECT_EQ(warranty, std::optional<bool>(true));
        EXPECT_EQ(terms, "Offline terms of the watch");
    }
    KQDictionary status;
    // Pushes, pops and the credentials have no completion to wait for, so the peer's own record is
    // polled until all eight requests are in it.
    ASSERT_TRUE(kqPollUntil([&] {
        status = peerStatus("setup", kWatch);
        return status["requests"].arrayValue().count() == 8;
    }));
    EXPECT_EQ(status["requests"], KQValue(KQArray{"beginTransaction", "push", "languageAndLocale", "push", "pop",
                                                  "warrantyMarker", "offlineTerms", "demoCredentials"}));
    // The types are recorded apart from the request names, so this also shows that both pushes
    // kept their arguments and their order.
    EXPECT_EQ(status["pushed"], KQValue(KQArray{3, 7}));
    EXPECT_EQ(status["popped"], KQValue(KQArray{3}));
    EXPECT_EQ(status["restoreName"].stringValue(), "Backup of Watch");
    EXPECT_EQ(status["locale"].stringValue(), "fr_FR");
    // Searches the peer's whole status as text, so the password would be found under whatever key
    // it was kept.
    EXPECT_EQ(status.description().find("demo-secret"), std::string::npos) << "the watch keeps no password";
}

TEST_F(ZizaziLinkIntegrationTest, TheWatchsNewsBecomesTheSetupNotifications) {
    controller = QDRZizaziController::init(queue);
    ASSERT_TRUE(QLXSocketLink::install({QDRZizaziLinkService}));
    // One counter for each notification, so a piece of news that posts the wrong one leaves its
    // own counter waiting.
    KQSignalCounter created, ready, unlocked;
    auto& center = KQNotificationCenter::defaultCenter();
    auto createdToken = center.addObserverForName(QDRZizaziDidCompletePasscodeCreationNotification, nullptr, queue,
                                                  [&](const KQNotification&) { created.signal(); });
    auto readyToken = center.addObserverForName(QDRZizaziWatchReadyNotification, nullptr, queue,
                                                [&](const KQNotification&) { ready.signal(); });
    auto unlockedToken = center.addObserverForName(QDRZizaziDidCompleteUnlockPairingNotification, nullptr, queue,
                                                   [&](const KQNotification&) { unlocked.signal(); });
    // The simulator is told to make its setup peer send each piece of news over the link. Its "ok"
    // covers only the sending; the waits below prove the arrival.
    for (const char* news : {"passcodeCreated", "watchReady", "unlockPaired"}) {
        auto sent = simulator({{"op", "peer"}, {"name", "setup"}, {"request", KQDictionary{{"op", "send"}, {"answer", news}}}});
        ASSERT_TRUE(sent && sent->get("ok").boolValue()) << news;
    }
    EXPECT_TRUE(created.waitFor(1));
    EXPECT_TRUE(ready.waitFor(1));
    EXPECT_TRUE(unlocked.waitFor(1));
    // An unknown piece of news must be turned down by the peer. No reply at all and a reply
    // without a true "ok" both count as refused here.
    auto refused = simulator({{"op", "peer"}, {"name", "setup"}, {"request", KQDictionary{{"op", "send"}, {"answer", "nonsense"}}}});
    EXPECT_FALSE(refused && refused->get("ok").boolValue());
    // The observer blocks refer to counters on this test's stack, so they are removed before the
    // function returns.
    center.removeObserver(createdToken);
    center.removeObserver(readyToken);
    center.removeObserver(unlockedToken);
}

// As in the app: the link is up before setup makes its controller, so no change of it is ever told.
TEST_F(ZizaziLinkIntegrationTest, AControllerMadeAfterTheLinkIsUpSendsAtOnce) {
    ASSERT_TRUE(QLXSocketLink::install({QDRZizaziLinkService}));
    // Installing does not mean connected. Polling until a device is connected makes sure that the
    // controller below is created with the link already up.
    ASSERT_TRUE(kqPollUntil([] {
        for (const auto& device : kq::detail::QLXLinkRecord::shared().devicesForService(QDRZizaziLinkService))
            if (device->isConnected()) return true;
        return false;
    }));
    controller = QDRZizaziController::init(queue);
    // Shorter than the five-second wait below, so a request wrongly held back would reach its
    // time-out while the test is still watching.
    controller->setWaitingRequestTimeout(2);
    KQSignalCounter answered;
    std::string terms;
    controller->requestOfflineTermsWithCompletion([&](const std::string& text) {
        terms = text;
        answered.signal();
    });
    ASSERT_TRUE(answered.waitFor(1, std::chrono::seconds(5)));
    EXPECT_EQ(terms, "Offline terms of the watch");
}

}  // namespace
