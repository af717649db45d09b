/*
 * Drives the companion app's shell through its controllers and checks the state they end in: what
 * list reloads record in the shared search model, where the settings root's pages show on a
 * compact screen, and when the update flag reaches the tab and icon badges. Cases that need the
 * running app set up a registry first and then launch, so the app starts with its watch, or with
 * none. Navigation and notifications settle in the run loop, so most checks follow a call to
 * runUntilIdle. The search model is one shared instance, so its records are cleared between steps.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBListController.h"
#include "companion/shell/ZEBRootControllers.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTSearchModel.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class ZEBRootControllersTests : public ZEBAppTest {
protected:
    // The app on a compact screen with a paired watch: the settings split view collapsed.
    void launchCollapsed() {
        VXTestRegistryDevice watch;
        // The same identifier goes into the device and into the published status, so that the
        // status belongs to this watch.
        const KQUUID id = KQUUID::random();
        watch.pairingID = id;
        // The watch must be in place before launch: with no watch, a welcome page stands where the
        // settings split view would be, and there is nothing to collapse.
        registry = VXTestRegistry::initListeningWithDevice(watch);
        registry->publishStatus(id, 2, 4);
        launch();
    }
    // Launched on a compact screen: the collapsed split view's list side, or none when it did not collapse.
    std::shared_ptr<UXNavigationController> collapsedListSide() {
        launchCollapsed();
        auto split = app->settingsSplitViewController();
        if (!split->isCollapsed()) return nullptr;
        // The cast gives null when the front controller is not a navigation controller, so a
        // caller's single null check covers this case as well as a split view that did not
        // collapse.
        return std::dynamic_pointer_cast<UXNavigationController>(split->viewControllers().front());
    }
};

// A list whose rows a test changes between reloads.
class ZEBTestReloadingList : public ZEBListController {
    KQ_CLASS(ZEBTestReloadingList, ZEBListController)

public:
    static std::shared_ptr<ZEBTestReloadingList> init() {
        auto list = std::shared_ptr<ZEBTestReloadingList>(new ZEBTestReloadingList());
        list->_initListController();
        return list;
    }
    // Lets a test switch off the recording of changes for one list while its rows still reload.
    bool reloadingSpecifiersUpdatesSearchModel() override { return updates; }
    std::vector<XTSpecifierRef> specifiers() override {
        // Rows are built only when none are held, so a change in what make returns shows after a
        // reload and not on the next plain call.
        if (!hasSpecifiers()) mutableSpecifiers() = make();
        return mutableSpecifiers();
    }
    // Must be set before the rows are first asked for, since calling an empty std::function
    // throws.
    std::function<std::vector<XTSpecifierRef>()> make;
    bool updates = true;
};

// One string serves as both name and identifier, so a record in the search model can be matched
// against the short ids a test uses.
XTSpecifierRef row(const std::string& id) {
    auto made = XTSpecifier::init();
    made->setName(id);
    made->setIdentifier(id);
    made->setCellType(XTCellType::Link);
    return made;
}

TEST_F(ZEBRootControllersTests, TheSearchModelFollowsReloads) {
    using C = XTSearchModel::Change;
    auto& model = XTSearchModel::sharedInstance();
    auto list = ZEBTestReloadingList::init();
    std::vector<std::string> ids{"a", "b"};
    // Captures ids by reference: assigning to ids later changes the rows that the next reload
    // builds.
    list->make = [&] {
        std::vector<XTSpecifierRef> rows{XTSpecifier::groupSpecifierWithID("G")};
        for (const auto& id : ids) rows.push_back(row(id));
        return rows;
    };
    list->reloadSpecifiers();
    EXPECT_TRUE(model.records().empty()) << "no earlier list, no diff";

    // Nothing changed between the two loads, yet each row held by both is recorded as a reload,
    // the group included.
    list->reloadSpecifiers();
    EXPECT_EQ(model.records(), (std::vector<XTSearchModel::Record>{{C::Reload, "G"}, {C::Reload, "a"}, {C::Reload, "b"}}));

    model.clearRecords();
    // From G, a, b to G, b, c: G and b are in both lists and count as reloads, c is new and is
    // added, a is gone and is removed. The removal comes last, after the records in the new list's
    // order.
    ids = {"b", "c"};
    list->reloadSpecifiers();
    EXPECT_EQ(model.records(), (std::vector<XTSearchModel::Record>{{C::Reload, "G"}, {C::Reload, "b"}, {C::Add, "c"},
                                                                     {C::Remove, "a"}}));
    model.clearRecords();
    // With updates off, the same G, b, c would otherwise give three reload records; none may
    // appear.
    list->updates = false;
    list->reloadSpecifiers();
    EXPECT_TRUE(model.records().empty());

    // A list that loaded with no rows was loaded all the same: what a reload brings is added.
    auto empty = ZEBTestReloadingList::init();
    bool filled = false;
    empty->make = [&] {
        return filled ? std::vector<XTSpecifierRef>{XTSpecifier::groupSpecifierWithID("G"), row("a")}
                      : std::vector<XTSpecifierRef>{};
    };
    empty->reloadSpecifiers();
    EXPECT_TRUE(model.records().empty());
    filled = true;
    // Only the row a is recorded as added. The new group G leaves no record, although a group
    // present in both lists is recorded as a reload above.
    empty->reloadSpecifiers();
    EXPECT_EQ(model.records(), (std::vector<XTSearchModel::Record>{{C::Add, "a"}}));
}

// Long identifiers in the detail lists shrink to fit rather than being cut; badged cells share one reuse pool.
TEST_F(ZEBRootControllersTests, TheListCellsShrinkTheirTitleAndShareOneReuseIdentifier) {
    auto cell = ZEBShrinkingTextCell::init();
    cell->setFrame({0, 0, 320, 44});
    ASSERT_NE(cell->textLabel(), nullptr);
    EXPECT_FALSE(cell->textLabel()->adjustsFontSizeToFitWidth());
    // Shrinking is switched on by layout and not by init, so layout is called directly here and
    // the label is checked on both sides of it.
    cell->layoutSubviews();
    EXPECT_TRUE(cell->textLabel()->adjustsFontSizeToFitWidth());
    for (const int64_t type : {-1, 0, 1, 13})
        EXPECT_EQ(ZEBBadgedTableCell::reuseIdentifierForClassAndType(type), "ZEBBadgedTableCell") << type;
}

TEST_F(ZEBRootControllersTests, TheRootShowsThePaneListAndPushesWithoutAnimationAtOnce) {
    auto root = ZEBPreferencesRootController::initWithTitleIdentifier("Settings", "com.orvane.preferences.settings");
    auto list = root->rootListController();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, root->rootListController()) << "made once";
    EXPECT_EQ(list->className(), "ZEBSettingsListController") << "the watch settings list is made by name";
    ASSERT_NE(list->specifier(), nullptr);
    // The expected title takes the same bundle lookup, so the check does not depend on the
    // language the tests run in.
    EXPECT_EQ(list->specifier()->name(), KQBundle::mainBundle()->localizedStringForKey("Settings", {}, "Settings"));
    EXPECT_EQ(list->specifier()->target(), root);
    EXPECT_EQ(list->parentController(), root);
    EXPECT_NE(root->generalViewController(), nullptr);

    root->pushViewControllerAnimated(root->generalViewController(), false);
    auto animated = UXViewController::init();
    // The animated push is left unfinished on purpose: the next push, without animation, must be
    // on top before the run loop turns, and the end of the animation must not bring the earlier
    // page back.
    root->pushViewControllerAnimated(animated, true);
    auto quick = UXViewController::init();
    root->pushViewControllerAnimated(quick, false);
    EXPECT_EQ(root->topViewController(), quick) << "during the animated push";
    runUntilIdle();
    EXPECT_EQ(root->topViewController(), quick);

    auto first = XTListController::init();
    auto second = UXViewController::init();
    root->setViewControllersAnimated({first, second}, false);
    runUntilIdle();
    EXPECT_EQ(root->viewControllers(), (std::vector<std::shared_ptr<UXViewController>>{first, second}));
    // A list page set on the root gets the root's own list as its parent, while that list has the
    // root itself as parent.
    EXPECT_EQ(first->parentController(), list);
}

// On a compact screen the split view shows only the list's side: the settings root's pages show there.
TEST_F(ZEBRootControllersTests, OnACompactScreenTheSettingsRootsPagesShowOnTheListsSideWhileItHoldsAny) {
    // This call also launches the app, so it has to come before anything reads app.
    auto listSide = collapsedListSide();
    ASSERT_NE(listSide, nullptr) << "a collapsed split view with a navigation controller on its list side";
    auto split = app->settingsSplitViewController();
    auto container = app->settingsController();

    auto page = XTListController::init();
    split->showInitialViewController(page);
    runUntilIdle();
    // The page is not put on the list's side directly: it goes into the settings root, and that
    // whole navigation controller is pushed there.
    EXPECT_EQ(container->parentViewController(), listSide);
    EXPECT_NE(page->view()->window(), nullptr) << "the page shows";
    auto next = XTListController::init();
    // A second page grows the settings root's own stack, so the list's side keeps the same top
    // controller.
    container->pushViewControllerAnimated(next, false);
    runUntilIdle();
    EXPECT_EQ(listSide->topViewController(), container) << "pushed once";
    EXPECT_NE(next->view()->window(), nullptr);

    container->setViewControllersAnimated({}, false);
    runUntilIdle();
    EXPECT_EQ(container->parentViewController(), nullptr) << "an empty root leaves the list's side";
    EXPECT_EQ(listSide->viewControllers().size(), 1u);
}

TEST_F(ZEBRootControllersTests, OnACompactScreenAPaneOpenedAfterGoingBackStandsOnTheListNotOnThePaneLeft) {
    auto listSide = collapsedListSide();
    ASSERT_NE(listSide, nullptr) << "a collapsed split view with a navigation controller on its list side";
    auto split = app->settingsSplitViewController();
    auto container = app->settingsController();

    // The user opens a pane, goes back to the list with its back button, and opens another.
    split->showInitialViewController(XTListController::init());
    runUntilIdle();
    ASSERT_EQ(listSide->topViewController(), container);
    // This pop takes the settings root off the list's side. The next pane must then replace what
    // the root held: had it been stacked on the first, going back would lead to the old pane and
    // not to the list.
    listSide->popViewControllerAnimated(false);
    runUntilIdle();
    auto second = XTListController::init();
    split->showInitialViewController(second);
    runUntilIdle();
    EXPECT_EQ(listSide->topViewController(), container);
    EXPECT_EQ(container->viewControllers(), std::vector<std::shared_ptr<UXViewController>>{second});

    // The session step that opens a root row goes back to the list first, as the user would.
    auto select = KQSessionSteps::handlerFor("settingsSelect");
    ASSERT_TRUE(select);
    // Nothing goes back between the two rounds, so the second starts with the first pane still
    // open and shows that the step itself returns to the list.
    for (const char* pane : {"GENERAL_LINK", "NOTIFICATIONS_ID"}) {
        ASSERT_EQ((*select)(KQDictionary{{"id", pane}, {"root", true}}), std::nullopt) << pane;
        runUntilIdle();
        EXPECT_EQ(listSide->topViewController(), container) << pane;
        EXPECT_EQ(container->viewControllers().size(), 1u) << pane << ": its back button names the list";
    }
}

TEST_F(ZEBRootControllersTests, BackOnTheListTheRowThatOpenedAPageIsNoLongerHighlighted) {
    launchCollapsed();
    auto split = app->settingsSplitViewController();
    ASSERT_TRUE(split->isCollapsed());
    auto listSide = std::dynamic_pointer_cast<UXNavigationController>(split->viewControllers().front());
    ASSERT_NE(listSide, nullptr);
    auto list = app->settingsController()->rootListController();
    auto row = list->specifierForID("GENERAL_LINK");
    ASSERT_TRUE(row);
    // Selecting through the driver leaves the row selected in the table, which is the state that
    // going back has to undo.
    ASSERT_TRUE(UXTestDriver::selectRow(*list->table(), *list->indexPathForSpecifier(row)));
    runUntilIdle();
    ASSERT_EQ(listSide->topViewController(), app->settingsController()) << "General is open";
    listSide->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(list->table()->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(ZEBRootControllersTests, TheUpdateBadgeFollowsTheWatchsFlag) {
    auto registry = VXTestRegistry::init();
    const KQUUID watch = registry->addDevice("Watch");
    registry->startListening();
    launch();
    auto tab = app->zizaziSettingsTabBarItem();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->badgeValue());
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);

    // Another process sets and clears the flag, then posts.
    auto other = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(kZizaziDomain, watch,
                                                                           registry->pairingDataStorePath(watch));
    other->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
    other->synchronize();
    app->refreshUpdateBadge();
    // Refreshing twice for one flag must leave the badge at 1, not count up to 2.
    app->refreshUpdateBadge();
    EXPECT_EQ(tab->badgeValue(), std::optional<std::string>("1"));
    EXPECT_EQ(app->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(ZEBPreferencesAppController::hasUpdateAvailable());

    app->clearZizaziSettingsTabBarItemBadge();
    EXPECT_FALSE(tab->badgeValue());
    EXPECT_EQ(app->applicationIconBadgeNumber(), 1) << "the icon waits for the next refresh";

    // The tab badge was just cleared, so it is brought back first; otherwise finding it empty at
    // the end would prove nothing.
    other->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
    other->synchronize();
    app->refreshUpdateBadge();
    // The key is removed, not set to false: a missing flag has to count as no update.
    other->removeObjectForKey(ZEBBadgedForSoftwareUpdateKey);
    other->synchronize();
    int heard = 0;
    // Added after the direct refreshes, so heard counts only what the single post below brings.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(ZEBBadgeUpdateNotification, nullptr, nullptr,
                                                                         [&](const KQNotification&) { ++heard; });
    KQKelpra::post(ZEBBadgeUpdateNotification);
    runUntilIdle();
    EXPECT_FALSE(tab->badgeValue());
    EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
    EXPECT_EQ(heard, 1) << "one system-wide observer: one refresh";
    // The observer's block refers to the local heard, so it must be gone before the test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBRootControllersTests, WhileTheWelcomePageIsMyWatchTheBadgeGoesOnItsTab) {
    auto registry = VXTestRegistry::init();
    registry->startListening();
    launch();
    auto myWatch = app->myWatchViewController();
    ASSERT_NE(myWatch, nullptr);
    ASSERT_NE(myWatch, app->settingsSplitViewController()) << "no watch: the welcome page stands in";
    // No badge is set here; it is enough that the item the badge is written to is the very one the
    // welcome page shows.
    EXPECT_TRUE(app->zizaziSettingsTabBarItem() == myWatch->tabBarItem());
}

}  // namespace

// Stands outside the unnamed namespace, whose names can still be used in the rest of the same
// source file.
KQ_REGISTER_CLASS(ZEBTestReloadingList)
