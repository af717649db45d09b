/*
 * Tests the controller that buys and installs a store app, using simulated store lookups,
 * purchases and registration notifications. A recorder attached to each controller turns delegate
 * callbacks into strings, so a test can compare both which callbacks came and in what order. Work
 * is queued asynchronously, so tests start an action, drain the queues with runUntilIdle() and
 * only then check the results. The last tests cover the partner app's identifiers, which
 * preferences can override on internal installs.
 */
#include <gtest/gtest.h>

#include "companion/update-and-apps/ZEBAppInstallationController.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char kApp[] = "com.example.partner";
constexpr int64_t kItem = 4242;

// Writes one string per callback, including its argument. Availability is recorded as the raw
// status number, so "available 1" means the app is in the store and "available 2" that it is not.
class Recorder : public ZEBAppInstallationDelegate {
public:
    std::vector<std::string> calls;
    void didInitiatePurchase() override { calls.push_back("initiate"); }
    void didBeginInstallationWithSuccess(bool success) override { calls.push_back(success ? "begin YES" : "begin NO"); }
    void didCompleteInstallationWithSuccess(bool success) override { calls.push_back(success ? "complete YES" : "complete NO"); }
    void appIsAvailableStateDidChange(ZEBAppAvailabilityStatus status) override { calls.push_back("available " + std::to_string(status)); }
};

class ZEBAppInstallationControllerTests : public KQTestEnvironment {
protected:
    // The fixture owns the recorder because the controller does not keep its observers alive.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ZEBAppInstallationController> make(std::optional<int64_t> item = kItem, std::string bundle = kApp) {
        auto controller = ZEBAppInstallationController::initWithBundleIDAndStoreIdentifier(std::move(bundle), item);
        controller->addObserver(recorder);
        return controller;
    }
    // Fills consecutive identifiers starting at kItem, all with the same bundle identifier;
    // storeItems(1) makes only 4242 known.
    static void storeItems(int count) {
        for (int i = 0; i < count; ++i) KQStoreLookupTesting::setItemForItemIdentifier(kItem + i, {{"bundleId", kApp}});
    }
    // A nil placeholder leaves the key out of the notification altogether, which is a different
    // case from sending false.
    static void registered(const KQValue& placeholder, KQArray bundleIDs = {KQValue(kApp)}) {
        KQDictionary info{{"bundleIDs", bundleIDs}};
        if (!placeholder.isNil()) info.set("isPlaceholder", placeholder);
        KQDistributedNotificationTesting::postFromProcess(KQApplicationsRegisteredNotification, "bundleplacerd", info);
    }
};

TEST_F(ZEBAppInstallationControllerTests, WithoutIdentifiersTheAnswersAreNoAndInstallingStaysSilent) {
    auto unnamed = make(kItem, "");
    EXPECT_FALSE(unnamed->isInstalled());
    EXPECT_EQ(unnamed->versionString(), std::nullopt);
    EXPECT_TRUE(log().contains("isInstalled requires a bundleID"));
    EXPECT_TRUE(log().contains("versionString requires a bundleID"));

    // The store does hold the item, so the negative answers below come from the missing store
    // identifier and not from an empty catalogue.
    storeItems(1);
    auto noStore = make(std::nullopt);
    noStore->startInstalling();
    // Starts as true so that a completion that never runs fails the test too.
    bool answer = true;
    noStore->checkAvailabilityInStore([&](bool available) { answer = available; });
    runUntilIdle();
    EXPECT_TRUE(log().contains("Starting install for StoreID: (null)"));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(noStore->needsAvailableInStoreCheck()) << "no store identifier caches nothing";
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(KQStoreLookupTesting::startedRequests().empty());
    EXPECT_FALSE(noStore->isAwaitingRegistration());
}

TEST_F(ZEBAppInstallationControllerTests, CallbackOrdersOfSuccessFailedLookupAndFailedPurchase) {
    struct Case {
        const char* name;
        int items;  // 2: the catalogue holds the identifier twice
        bool purchaseFails;
        std::vector<std::string> calls;
    };
    // A lookup must find exactly one item before a purchase begins, so zero and two matches both
    // end in "begin NO" without "initiate". A failed purchase has already been initiated, so it
    // reports both.
    const std::vector<Case> cases{
        {"nothing found", 0, false, {"begin NO"}},
        {"two found", 2, false, {"begin NO"}},
        {"purchase fails", 1, true, {"initiate", "begin NO"}},
        {"success", 1, false, {"initiate", "begin YES", "complete YES"}},
    };
    KQArray catalogue;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case gets its own item and bundle, so that no case can be answered by another's
        // data: the success case, index 3, uses item 4245 and "com.example.partner3".
        const int64_t item = kItem + int64_t(i);
        const std::string bundle = std::string(kApp) + std::to_string(i);
        if (cases[i].items == 1) KQStoreLookupTesting::setItemForItemIdentifier(item, {{"bundleId", bundle}, {"version", "2.0"}});
        // Duplicates are written as a catalogue list, where the same identifier can appear twice.
        if (cases[i].items == 2)
            for (int copy = 0; copy < 2; ++copy) catalogue.add(KQDictionary{{"id", item}, {"bundleId", bundle}});
    }
    writeFile(KQStoreCataloguePath, "");
    ASSERT_TRUE(KQPlist::write(catalogue, pathUnderRoot(KQStoreCataloguePath), KQPlistFormat::XML));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        recorder->calls.clear();
        // Set anew for every case: the null clears the error left by "purchase fails" before
        // "success" runs.
        KQStorePurchaseTesting::setPurchaseError(c.purchaseFails ? KQError::make(KQStorePurchaseErrorDomain, 7) : nullptr);
        auto controller = make(kItem + int64_t(i), std::string(kApp) + std::to_string(i));
        controller->startInstalling();
        // The simulated registration follows the purchase only after a delay, so the clock has to
        // pass it before "complete YES" can arrive.
        advance(KQStoreRegistrationDelay + 1);
        runUntilIdle();
        EXPECT_EQ(recorder->calls, c.calls);
        EXPECT_EQ(controller->isAwaitingRegistration(), c.calls.back() != "complete YES")
            << "a failure keeps the registration until the controller goes";
    }
    // A fresh controller finds the version, so it comes from the registered app and not from state
    // kept by the controller that bought it.
    EXPECT_EQ(make(kItem + 3, std::string(kApp) + "3")->versionString(), "2.0") << "the bought app is registered";
}

TEST_F(ZEBAppInstallationControllerTests, OnlyARealRegistrationOfTheAppCompletesTheInstall) {
    auto controller = make();
    controller->startInstalling();
    runUntilIdle();
    // Drops what starting the install reported, leaving only callbacks caused by the registrations
    // below.
    recorder->calls.clear();
    // None of these four may complete the install: the placeholder flag is missing, it is true,
    // the notification names another app, or the flag is the text "NO" instead of a boolean.
    registered(KQValue());
    registered(true);
    registered(false, {KQValue("com.example.other")});
    registered(KQValue("NO"));
    runUntilIdle();
    EXPECT_TRUE(recorder->calls.empty());
    // The app only has to be among the registered bundles; it need not be the first or the only
    // one.
    registered(false, {KQValue("com.example.other"), KQValue(kApp)});
    runUntilIdle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"complete YES"});
    registered(false);
    runUntilIdle();
    EXPECT_EQ(recorder->calls.size(), 1u) << "the registration ended";
}

TEST_F(ZEBAppInstallationControllerTests, AvailabilityIsLookedUpOnceAndTheFirstAnswerIsAlwaysAnnounced) {
    auto controller = make();
    // The first question returns at once with "undetermined" and starts the lookup; the answer
    // arrives later through the observers.
    EXPECT_EQ(controller->isAvailableInStore(), ZEBAppAvailabilityUndetermined);
    runUntilIdle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"available 2"}) << "announced though it equals the initial NO";
    EXPECT_EQ(controller->isAvailableInStore(), ZEBAppAvailabilityUnavailable);
    runUntilIdle();
    // The second question was answered from the cached status, so there is still just one request.
    EXPECT_EQ(KQStoreLookupTesting::startedRequests().size(), 1u);
    EXPECT_EQ(recorder->calls.size(), 1u);

    // A later answer is announced only when it differs.
    storeItems(1);
    // Both checks find the app, but the second answer equals the first one's, so only one
    // "available 1" is announced.
    controller->_performAvailabilityCheck(nullptr);
    controller->_performAvailabilityCheck(nullptr);
    runUntilIdle();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"available 2", "available 1"}));
    EXPECT_EQ(controller->isAvailableInStore(), ZEBAppAvailabilityAvailable);

    // The static variant needs no controller from the caller: item 4242 is in the store and gives
    // 1, while 4251 is not and gives 2.
    std::vector<ZEBAppAvailabilityStatus> statuses;
    ZEBAppInstallationController::getAppAvailabilityStatusWithBundleIDAndStoreIdentifierAndCompletion(
        kApp, kItem, [&](ZEBAppAvailabilityStatus s) { statuses.push_back(s); });
    ZEBAppInstallationController::getAppAvailabilityStatusWithBundleIDAndStoreIdentifierAndCompletion(
        kApp, kItem + 9, [&](ZEBAppAvailabilityStatus s) { statuses.push_back(s); });
    runUntilIdle();
    EXPECT_EQ(statuses, (std::vector<ZEBAppAvailabilityStatus>{1, 2})) << "the temporary controller is not kept";
}

TEST_F(ZEBAppInstallationControllerTests, TheFanOutRunsOnTheMainQueueAndSkipsFreedObservers) {
    auto controller = make();
    auto gone = std::make_shared<Recorder>();
    controller->addObserver(gone);
    // make() has already added the recorder, so this is a duplicate registration.
    controller->addObserver(recorder);
    controller->notifyObserversThatControllerDidInitiatePurchase();
    EXPECT_TRUE(recorder->calls.empty()) << "asynchronous";
    // Freed after the notification was queued but before it is delivered, so observers must be
    // checked at delivery time.
    gone.reset();
    runUntilIdle();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"initiate"}) << "added twice, told once";
    EXPECT_EQ(controller->observers().size(), 1u);
    // Removal goes by address, and the recorder stays alive, so its silence below is due to the
    // removal and not to a freed observer.
    controller->removeObserver(recorder.get());
    controller->notifyObserversThatAppAvailabilityChanged(true);
    runUntilIdle();
    EXPECT_EQ(recorder->calls.size(), 1u);
}

TEST_F(ZEBAppInstallationControllerTests, ThePartnerIdentifiersAreOverriddenOnlyOnInternalInstalls) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(ZEBLaurexOverrideDomain, "BundleID", std::string("com.example.p"));
    prefs->setValueForKey(ZEBLaurexOverrideDomain, "StoreID", int64_t(77));
    prefs->setValueForKey(ZEBLaurexOverrideDomain, "BundleExtensionID", std::string("com.example.p.watch"));
    prefs->setValueForKey(ZEBLaurexOverrideDomain, "MinimumAppVersion", std::string("6.2"));
    // The overrides are already stored at this point, so the first half shows that they are
    // ignored, and not logged, while the install is not internal.
    KQDeviceTesting::setInternalInstall(false);
    EXPECT_NE(ZEBLaurexAppBundleID(), "com.example.p");
    EXPECT_NE(ZEBLaurexStoreID(), 77);
    EXPECT_NE(ZEBLaurexAppExtensionBundleID(), "com.example.p.watch");
    EXPECT_EQ(ZEBLaurexMinimumAppVersion(), "5.1");
    EXPECT_FALSE(log().contains("Overriding"));
    KQDeviceTesting::setInternalInstall(true);
    EXPECT_EQ(ZEBLaurexAppBundleID(), "com.example.p");
    EXPECT_EQ(ZEBLaurexStoreID(), 77);
    EXPECT_EQ(ZEBLaurexAppExtensionBundleID(), "com.example.p.watch");
    EXPECT_EQ(ZEBLaurexMinimumAppVersion(), "6.2");
    for (const char* line : {"Overriding bundleID com.example.p", "Overriding storeID 77", "Overriding bundleExtensionID com.example.p.watch",
                             "Overriding minimumAppVersion 6.2"})
        EXPECT_TRUE(log().contains(line)) << line;
}

// The store item override is used as an integer, also when it is stored as text; text that is no number is ignored.
TEST_F(ZEBAppInstallationControllerTests, TheStoreItemOverrideIsReadAsAnInteger) {
    KQDeviceTesting::setInternalInstall(true);
    auto prefs = KQPreferences::sharedInstance();
    // An expected value of -1 is a marker for "no override", not an identifier the function should
    // return.
    const std::pair<KQValue, int64_t> cases[] = {{KQValue(std::string("1234")), 1234}, {KQValue(88.0), 88}, {KQValue(std::string("twelve")), -1}};
    for (const auto& [stored, expected] : cases) {
        prefs->setValueForKey(ZEBLaurexOverrideDomain, "StoreID", stored);
        // Reading "twelve" blindly as a number would give 0, so a non-zero result shows that the
        // text was rejected.
        if (expected < 0)
            EXPECT_NE(ZEBLaurexStoreID(), 0) << "the build's item, not the text's";
        else
            EXPECT_EQ(ZEBLaurexStoreID(), expected) << stored.description();
    }
}

}  // namespace
