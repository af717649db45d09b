/*
 * Drives the store's tab controllers in a test environment whose clock and queue are turned by
 * hand with `advance` and `runUntilIdle`. Registering the store extension decides the path:
 * without it the presentation delay reaches its limit and a label appears; with it a remote view
 * arrives during the idle run and gets what was kept for it. The remote view records its service
 * calls as strings, so the tests can compare both content and order. The last test leaves the tabs
 * and follows a script object that listens for pairing notifications.
 */
#include <gtest/gtest.h>

#include "companion/update-and-apps/ZEBBazaroController.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPresentationDelay.h"
#include "platform/ui/UXTabBarController.h"

namespace {

class ZEBBazaroTests : public KQTestEnvironment {
protected:
    // Runs before the store is made in the tests that expect a remote view. The attributes stay
    // empty, since the identifier is enough for them.
    static void installStoreExtension() {
        KQExtensionRegistryTesting::addExtension(KQExtension::initWithIdentifierAttributes(ZEBBazaroExtensionIdentifier, {}));
    }
    // Gives an empty list while there is no remote view, so a missing one shows up as a failed
    // comparison and not as a null dereference.
    static std::vector<std::string> calls(const std::shared_ptr<ZEBBazaroViewController>& tab) {
        auto remote = tab->remoteViewController();
        return remote ? remote->serviceCalls() : std::vector<std::string>{};
    }
};

TEST_F(ZEBBazaroTests, TwoTabsMadeOnceWithTheirIdentifiersAndItems) {
    auto store = ZEBBazaroController::init();
    auto tabs = store->viewControllers();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0]->tabIdentifier(), "featured");
    EXPECT_EQ(tabs[1]->tabIdentifier(), "search");
    EXPECT_EQ(store->viewControllerForTab(0), tabs[0]);
    // The tabs take indices 0 and 1, so 2 is the first one past the end and has to give a null
    // pointer.
    EXPECT_FALSE(store->viewControllerForTab(2));
    auto bundle = KQBundle::mainBundle();
    EXPECT_EQ(tabs[0]->tabBarItem()->title(), bundle->localizedStringForKey("FEATURED_TAB_TITLE", {}, "TabBar"));
    // The search tab keeps its text in the internal title and leaves the visible one empty, so
    // both are checked.
    EXPECT_EQ(tabs[1]->tabBarItem()->internalTitle(), bundle->localizedStringForKey("SEARCH_TAB_TITLE", {}, "TabBar"));
    EXPECT_TRUE(tabs[1]->tabBarItem()->title().empty());
}

TEST_F(ZEBBazaroTests, WithoutTheStoreExtensionThePresentationDelayRunsOutAfterThreeSeconds) {
    auto store = ZEBBazaroController::init();
    auto tab = store->viewControllerForTab(0);
    tab->loadViewIfNeeded();
    EXPECT_TRUE(UXIsDelayingPresentation(tab));
    EXPECT_FALSE(tab->remoteContainerViewController());
    // 2.9 s is just inside the 3.0 s limit and 0.2 s more makes 3.1 s, so the two checks bracket
    // the limit without landing on it.
    advance(2.9);
    EXPECT_TRUE(UXIsDelayingPresentation(tab));
    advance(0.2);
    EXPECT_FALSE(UXIsDelayingPresentation(tab));
    // Outcome 2 is a delay that ran to its limit; when the remote view ends it, as in the next
    // test, the outcome is 1.
    EXPECT_EQ(UXPresentationDelayOutcome(tab), 2);
    EXPECT_TRUE(log().contains("ended at its 3.0 s limit (cancelled: NO)"));
    // The tab says why it shows nothing, in the middle of its page.
    ASSERT_TRUE(tab->unavailableLabel());
    EXPECT_EQ(tab->unavailableLabel()->text(), KQBundle::mainBundle()->localizedStringForKey("BAZARO_UNAVAILABLE", {}, "TabBar"));
    EXPECT_EQ(tab->unavailableLabel()->superview(), tab->view());
    // A label with a text and a parent can still have no size, so its height is checked too.
    EXPECT_GT(tab->unavailableLabel()->frame().height(), 0);
}

TEST_F(ZEBBazaroTests, URLsWaitForTheRemoteViewAndReachEveryTab) {
    installStoreExtension();
    auto store = ZEBBazaroController::init();
    auto tabs = store->viewControllers();
    store->openURLSourceApplicationAnnotation("bazaro://one", "com.example.mail", {});
    store->openURLSourceApplicationAnnotation("bazaro://two", "com.example.mail", {{"k", "v"}});
    tabs[0]->resetTabIdentifier();
    EXPECT_FALSE(tabs[0]->isRemoteViewControllerReady());
    runUntilIdle();
    for (const auto& tab : tabs) {
        SCOPED_TRACE(*tab->tabIdentifier());
        ASSERT_TRUE(tab->isRemoteViewControllerReady());
        EXPECT_EQ(UXPresentationDelayOutcome(tab), 1) << "ended by the remote view";
        // The trailing number follows the annotation: 1 for the one with an entry, 0 for the empty
        // one sent with the third URL.
        EXPECT_EQ(calls(tab), (std::vector<std::string>{"setTabIdentifier: " + *tab->tabIdentifier(),
                                                        "openURL:sourceApplication:annotation: bazaro://two com.example.mail 1"}))
            << "the last URL only, once; no reset before ready";
        // The kept URL is cleared on delivery; left in place it could be sent a second time.
        EXPECT_FALSE(tab->openURL());
        EXPECT_EQ(tab->childViewControllerForStatusBarStyle(), tab->remoteViewController());
    }
    store->openURLSourceApplicationAnnotation("bazaro://three", "x", {});
    tabs[1]->resetTabIdentifier();
    // Two calls from the first delivery plus the third URL and the reset make four. The remote
    // view is ready now, so both go out without an idle run.
    EXPECT_EQ(calls(tabs[1]).size(), 4u);
    EXPECT_EQ(calls(tabs[1]).back(), "setTabIdentifier: search");
    EXPECT_EQ(calls(tabs[0]).back(), "openURL:sourceApplication:annotation: bazaro://three x 0");
}

TEST_F(ZEBBazaroTests, ADeadRemoteViewIsReplacedAndRequestedPagesReplaceEachOther) {
    installStoreExtension();
    auto store = ZEBBazaroController::init();
    auto tab = store->viewControllerForTab(0);
    tab->loadViewIfNeeded();
    runUntilIdle();
    // Holding the old container and remote view keeps their addresses in use, so a replacement
    // cannot compare equal by reusing freed memory.
    auto first = tab->remoteContainerViewController();
    auto remote = tab->remoteViewController();
    ASSERT_TRUE(remote);
    remote->_terminateWithError(KQError::make("test", 1));
    runUntilIdle();
    EXPECT_NE(tab->remoteContainerViewController(), first) << "a new container";
    EXPECT_NE(tab->remoteViewController(), remote);
    EXPECT_FALSE(first->parentViewController()) << "the dead one is gone";
    EXPECT_TRUE(tab->isRemoteViewControllerReady());

    KQStoreRemoteViewTesting::requestPresentation(*tab->remoteViewController(), "product-1");
    runUntilIdle();
    // A requested page is of the same class as the tab that presents it and is told apart by its
    // requested identifier.
    auto page = std::dynamic_pointer_cast<ZEBBazaroViewController>(tab->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->requestedIdentifier(), "product-1");
    EXPECT_EQ(page->modalPresentationStyle(), 5);
    // Asked for while the first page is still up: the tab then presents the second page itself, so
    // pages are not stacked on each other.
    KQStoreRemoteViewTesting::requestPresentation(*tab->remoteViewController(), "product-2");
    runUntilIdle();
    auto second = std::dynamic_pointer_cast<ZEBBazaroViewController>(tab->presentedViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->requestedIdentifier(), "product-2");
    second->loadViewIfNeeded();
    runUntilIdle();
    // A requested page sends its requested identifier where a tab sends its tab identifier.
    EXPECT_EQ(calls(second), std::vector<std::string>{"setRequestedIdentifier: product-2"});

    auto bar = UXTabBarController::init();
    // The tab is placed second, so a bar that merely starts on its first page would not pass.
    bar->setViewControllers({UXViewController::init(), tab});
    KQStoreRemoteViewTesting::requestTabSelection(*tab->remoteViewController());
    EXPECT_EQ(bar->selectedViewController(), tab);
}

TEST_F(ZEBBazaroTests, TheScriptObjectCountsPairedWatchesAndCallsOnUpdate) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    auto context = KQScriptAppContext::init();
    auto object = ZEBJSPairedDeviceRegistry::initWithAppContext(context);
    EXPECT_EQ(object->numberOfPairedDevices(), 1);
    EXPECT_EQ(object->exportedProperties().get("numberOfPairedDevices").integerValue(), 1);
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidPairNotification);
    EXPECT_EQ(context->invokedMethods(), std::vector<std::string>{"ZEBJSPairedDeviceRegistry.onUpdate"});
    // Destroying the object has to end its observation: the unpair notification that follows
    // leaves the count of script calls at 1.
    object.reset();
    KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceDidUnpairNotification);
    EXPECT_EQ(context->invokedMethods().size(), 1u);
    registry.reset();
}

}  // namespace
