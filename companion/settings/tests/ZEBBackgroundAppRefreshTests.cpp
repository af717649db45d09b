/*
 * Checks the background app refresh page: which apps it lists, how switched-off apps are stored
 * and pushed to the watch, and how a row fetches its icon on a worker. Two test servers stand
 * behind the pane, one for the installed apps and one for icons. The apps are set before a pane is
 * made, because the pane asks for them itself and fills its list during runUntilIdle. In the icon
 * tests the server holds its answers, which stops a worker in the middle of its request until they
 * are released.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "companion/settings/refresh/ZEBBackgroundAppRefreshController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/testing/KQEndingRecorder.h"
#include "platform/testing/QIWTestWorkspaceServer.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/ui/UXControls.h"

namespace {

// Records whether it ended on the main thread.
class EndingPane : public KQEndingRecorder<ZEBBackgroundAppRefreshController> {
public:
    // The caller owns the counter, and it must outlive the pane, which writes to it as it ends.
    static std::shared_ptr<EndingPane> make(std::atomic<int>* endedOnMain) {
        return recording<EndingPane>(endedOnMain, &EndingPane::_initPane);
    }
};

class ZEBBackgroundAppRefreshTests : public ZEBSettingsListTestBase {
protected:
    // The journal is cleared after the watch starts, so it holds just the pushes of the test
    // itself. Both servers listen before any pane is made.
    void SetUp() override {
        ZEBSettingsListTestBase::SetUp();
        startWatch();
        QEJManager::clearJournal();
        workspace = QIWTestWorkspaceServer::init();
        workspace->startListening();
        icons = VeskaTestIconServer::init();
        icons->startListening();
    }
    // The servers go before the base fixture is taken down, in the reverse order of their start.
    void TearDown() override {
        icons->invalidate();
        workspace->invalidate();
        ZEBSettingsListTestBase::TearDown();
    }
    // Builds one installed app. Without a display name the key stays out, which leaves the bundle
    // name as the fallback; hidden is expressed as an app tag and removed through the app state.
    static QIWApplicationRef app(const std::string& id, std::optional<std::string> display, std::string bundleName = {},
                                 bool hidden = false, bool removed = false) {
        auto made = QIWApplication::initWithApplicationIdentifier(id);
        // This is a copy, so the changed dictionary has to be handed back with setInfoPlist to
        // take effect.
        KQDictionary info = *made->infoProperties();
        if (display) info.set(KQBundleDisplayNameKey, *display);
        if (!bundleName.empty()) info.set("KQBundleName", bundleName);
        made->setInfoPlist(info);
        if (hidden) made->setAppTags(std::vector<std::string>{QIWHiddenAppTag});
        made->setAppState(QIWApplicationState::initWithRestrictedRemovedSystemApp(false, removed));
        return made;
    }
    // Lists the switch rows as name and state, for example "Zed on". Other cells, such as the
    // spinner, are passed over, and the state comes from the pane's getter.
    std::vector<std::string> appRows(const std::shared_ptr<ZEBBackgroundAppRefreshController>& pane) {
        std::vector<std::string> out;
        for (const auto& row : pane->specifiers())
            if (row->cellType() == XTCellType::Switch) out.push_back(row->name() + (pane->valueForSpecifier(row).boolValue() ? " on" : " off"));
        return out;
    }
    std::shared_ptr<QIWTestWorkspaceServer> workspace;
    std::shared_ptr<VeskaTestIconServer> icons;
};

TEST_F(ZEBBackgroundAppRefreshTests, ASpinnerUntilTheRegistryAnswersThenVisibleAppsByNameAllOn) {
    // Zed is delivered first, so the expected order shows that the pane sorts by the name it
    // displays.
    workspace->setApplications({app("com.example.zed", "Zed"), app("com.example.alp", std::nullopt, "Alpine"),
                                app("com.example.hidden", "Hidden", {}, true), app("com.example.removed", "Removed", {}, false, true)});
    auto pane = ZEBBackgroundAppRefreshController::init();
    ASSERT_FALSE(pane->applicationList());
    EXPECT_EQ(pane->specifiers().back()->cellType(), XTCellType::Spinner);
    runUntilIdle();
    // Hidden apps were asked for too, so leaving them out is the pane's own work and not the
    // server's.
    EXPECT_TRUE(workspace->lastAskedForHidden());
    EXPECT_EQ(appRows(pane), (std::vector<std::string>{"Alpine on", "Zed on"})) << "bundle-name fallback, hidden and removed left out";
}

TEST_F(ZEBBackgroundAppRefreshTests, TheDisabledArrayIsWrittenWholeAndPushedAsOneKey) {
    workspace->setApplications({app("com.example.a", "A"), app("com.example.b", "B")});
    auto pane = ZEBBackgroundAppRefreshController::init();
    runUntilIdle();
    auto a = pane->specifierForID("com.example.a");
    pane->setBackgroundAppRefreshStateSpecifier(false, a);
    pane->setBackgroundAppRefreshStateSpecifier(false, a);  // twice off stores it twice
    EXPECT_EQ(pane->disabledAppList(), (std::vector<std::string>{"com.example.a", "com.example.a"}));
    // Each write pushes, even the second one that turned off an app already off.
    ASSERT_EQ(QEJManager::journal().size(), 2u);
    EXPECT_EQ(QEJManager::journal().back().keys, std::vector<std::string>{"DisabledBackgroundAppUpdateBundleIDs"});
    EXPECT_EQ(QEJManager::journal().back().domain, "com.orvane.Loopra");
    pane->setBackgroundAppRefreshStateSpecifier(true, a);
    EXPECT_TRUE(pane->disabledAppList().empty()) << "one turn on removes both";
    EXPECT_EQ(appRows(pane), (std::vector<std::string>{"A on", "B on"}));

    // A new pane reads the stored list.
    pane->setBackgroundAppRefreshStateSpecifier(false, pane->specifierForID("com.example.b"));
    // Nothing is handed over between the two panes, so "B off" must come from the stored
    // preferences.
    auto again = ZEBBackgroundAppRefreshController::init();
    runUntilIdle();
    EXPECT_EQ(appRows(again), (std::vector<std::string>{"A on", "B off"}));
}

TEST_F(ZEBBackgroundAppRefreshTests, TheGlobalSwitchHidesTheAppSwitchesAndTheIconRequestEndsWithoutAnAnswer) {
    workspace->setApplications({app("com.example.a", "A")});
    // Written through a separate accessor and synchronized before the pane exists, so the pane
    // finds the global switch already set.
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(ZEBLoopraDomain);
    accessor->setBoolForKey(true, ZEBDisableBackgroundAppUpdatesKey);
    accessor->synchronize();
    auto pane = ZEBBackgroundAppRefreshController::init();
    runUntilIdle();
    auto row = pane->specifierForID("com.example.a");
    auto cell = kq::as<ZEBBackgroundAppRefreshRow>(pane->tableViewCellForRowAtIndexPath(*pane->table(), *pane->indexPathForSpecifier(row)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->control()->isHidden());

    icons->setHoldsAnswers(true);
    // Starts out non-null, so the null checked below shows that getLazyIcon returned without an
    // image.
    UXImageRef icon = UXImage::imageWithOperations({1, 1}, 1, false, {});
    bool done = false;
    // getLazyIcon blocks while it waits, so it runs off the main queue. The block writes to locals
    // by reference and must have finished before the test returns.
    KQQueue::global()->async([&] {
        icon = cell->getLazyIcon();
        done = true;
    });
    advance(1.2);
    EXPECT_TRUE(done) << "no wait past the time-out plus a second";
    EXPECT_FALSE(icon);
    // The late answer is let through and drained here, before the servers are taken down.
    icons->releaseHeld();
    runUntilIdle();
}

// The pane is closed while a row asks the icon service for its icon: the row's worker does not hold it
// across the wait, and what holds it last lets it go on the main thread, with the icon cached or not.
TEST_F(ZEBBackgroundAppRefreshTests, APaneClosedWhileARowAsksForItsIconEndsOnTheMainThread) {
    workspace->setApplications({app("com.example.a", "A")});
    icons->setIcon("com.example.a", 47, VeskaTestIconServer::solidIcon(29, 2));
    icons->setIcon("com.example.a", 48, VeskaTestIconServer::solidIcon(29, 3));
    for (bool closedBeforeTheAnswer : {true, false}) {
        SCOPED_TRACE(closedBeforeTheAnswer ? "closed before the answer" : "closed after it");
        // Starts at -1, which stays if the pane never ends; 1 means that it ended on the main
        // thread.
        std::atomic<int> endedOnMain{-1};
        auto pane = EndingPane::make(&endedOnMain);
        runUntilIdle();
        auto row = pane->specifierForID("com.example.a");
        auto cell = kq::as<ZEBBackgroundAppRefreshRow>(pane->tableViewCellForRowAtIndexPath(*pane->table(), *pane->indexPathForSpecifier(row)));
        ASSERT_TRUE(cell);
        // Lets any icon request made with the cell finish first. The cache is then emptied, so
        // that the call below has to go to the server.
        runUntilIdle();
        pane->iconCache().removeAllObjects();
        icons->setHoldsAnswers(true);
        std::atomic<bool> answered{false};
        // The worker holds the cell but not the pane, which is reached by reference and reset on
        // the main queue. If the worker kept the pane during the wait, the last release could fall
        // on the worker's thread.
        KQQueue::global()->async([cell, &answered, &pane, closedBeforeTheAnswer] {
            // The table lets go of the pane as the row's worker starts.
            if (closedBeforeTheAnswer) KQQueue::main()->async([&pane] { pane.reset(); });
            cell->getLazyIcon();
            answered = true;
        });
        // With the answers held, this runs the queued reset in the first round; in the second the
        // pane is closed after it.
        runUntilIdle();
        if (!closedBeforeTheAnswer) pane.reset();
        icons->releaseHeld();
        runUntilIdle();
        EXPECT_TRUE(answered);
        EXPECT_EQ(endedOnMain, 1);
    }
}

}  // namespace
