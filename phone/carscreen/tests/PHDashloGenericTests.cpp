/*
 * Exercises the base list screen of the car display together with what surrounds it: hardware
 * button notifications, the empty-list banner, limited-interface filtering, cell chevrons, the
 * active interface mechanism and the voicemail model. A small subclass of the list controller
 * serves a settable number of rows and records the rows it is asked to select, so a test posts a
 * notification and reads what arrived. Several tests first show that list in a window, because it
 * listens and reloads according to whether it is on screen. The voicemail test drives a test
 * server instead, and checks on which queue changes are announced as well as what is listed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "phone/carscreen/PHDashloGenericViewControllers.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/PHBadge.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/carscreen/PHDashloVoicemailManager.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/media/MDExternalDevice.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/testing/VMTestVoicemailServer.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTabBarController.h"

namespace {
// A list of `rows` plain rows that records what it is asked to select.
class TestList : public PHDashloGenericTableViewController {
    KQ_CLASS(TestList, PHDashloGenericTableViewController)

public:
    // Construction takes two steps: the object is made, then set up by _initDashloTableController
    // once a shared_ptr owns it. Plain new is used because make_shared cannot reach a protected
    // constructor.
    static std::shared_ptr<TestList> init() {
        auto made = std::shared_ptr<TestList>(new TestList());
        made->_initDashloTableController();
        return made;
    }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return rows; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    }
    // Keeps just the row, so expectations can compare plain numbers; the section is dropped.
    void programmaticallySelectRowAtIndexPath(UXIndexPath path) override { selected.push_back(path.row); }
    std::optional<std::string> titleForNoContentBanner() const override { return title; }
    int64_t rows = 3;
    std::string title = "NOTHING";
    std::vector<int64_t> selected;

protected:
    TestList() = default;
};

class DashloGenericTest : public PhoneTest {
protected:
    // The list shown in a window, appeared.
    std::shared_ptr<TestList> shownList() {
        auto list = TestList::init();
        window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        window_->setRootViewController(list);
        window_->makeKeyAndVisible();
        runUntilIdle();
        return list;
    }
    // Posts the notification directly, without a key event or a broadcaster, so what is tested is
    // the list's reaction alone.
    void button(const char* name) {
        KQNotificationCenter::defaultCenter().postNotificationName(
            PHDashloHardwareControlEventNotification, nullptr, {{KQValue(kPHDashloHardwareControlButtonNameKey), KQValue(name)}});
    }
    void TearDown() override {
        window_ = nullptr;
        PhoneTest::TearDown();
    }
    std::shared_ptr<UXWindow> window_;
};

TEST_F(DashloGenericTest, GreenOrWhiteSelectsTheFirstHighlightedRowOnlyThroughTheEventGate) {
    auto list = shownList();
    auto& table = list->mainTableView();
    button(kPHDashloHardwareControlButtonGreenTelephone);
    EXPECT_TRUE(list->selected.empty()) << "no highlighted row";
    // Row 2 is highlighted before row 1, and both telephone buttons then pick row 2: the first
    // highlighted row counts, not the topmost. The keypad button selects nothing, so three presses
    // leave two records.
    table->_highlightRowAtIndexPathAnimatedScrollPosition({0, 2}, false, 0);
    table->_highlightRowAtIndexPathAnimatedScrollPosition({0, 1}, false, 0);
    button(kPHDashloHardwareControlButtonGreenTelephone);
    button(kPHDashloHardwareControlButtonWhiteTelephone);
    button(kPHDashloHardwareControlButtonKeypad);
    EXPECT_EQ(list->selected, (std::vector<int64_t>{2, 2}));

    // A call in progress: a list still reacts, a screen that says otherwise does not.
    WXTelephonyTesting::addCall("+15550001", false, false, WXCallStatus::Active);
    list->selected.clear();
    button(kPHDashloHardwareControlButtonGreenTelephone);
    // The flag changes between two equal presses during the same call, so the single 2 recorded
    // belongs to the press before it.
    list->setRespondsToEventsWhileInCall(false);
    button(kPHDashloHardwareControlButtonGreenTelephone);
    EXPECT_EQ(list->selected, std::vector<int64_t>{2});
    list->setRespondsToEventsWhileInCall(true);

    list->selected.clear();
    // Two more conditions that close the gate: another screen presented over the list, then a
    // suspended application. The first is undone and drained before the second is set up, so that
    // neither hides a failure of the other.
    list->presentViewControllerAnimatedCompletion(UXViewController::init(), false, {});
    runUntilIdle();
    button(kPHDashloHardwareControlButtonGreenTelephone);
    list->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();
    UXApplication::sharedApplication()->_setSuspended(true);
    button(kPHDashloHardwareControlButtonGreenTelephone);
    UXApplication::sharedApplication()->_setSuspended(false);
    EXPECT_TRUE(list->selected.empty());

    // Observed only from appearing to disappearing.
    window_->setRootViewController(nullptr);
    button(kPHDashloHardwareControlButtonGreenTelephone);
    EXPECT_TRUE(list->selected.empty());
}

TEST_F(DashloGenericTest, TheBannerIsShownOnceWithoutSeparatorsOrScrollingAndHidesHarmlessly) {
    auto list = shownList();
    auto& table = list->mainTableView();
    list->setNoContentBannerShown(true);
    auto banner = list->noContentBannerView();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->titleString(), std::optional<std::string>("NOTHING"));
    EXPECT_EQ(banner->subtitleString(), std::nullopt);
    EXPECT_EQ(banner->superview(), table);
    EXPECT_EQ(table->metrics().separatorStyle, 0);
    EXPECT_FALSE(table->isScrollEnabled());
    // The title changes between the two calls to expose a rebuild. The second call must leave the
    // same banner view in place, still with the title it was created with.
    list->title = "OTHER";
    list->setNoContentBannerShown(true);
    EXPECT_EQ(list->noContentBannerView(), banner);
    EXPECT_EQ(banner->titleString(), std::optional<std::string>("NOTHING"));
    // The second hide finds no banner to remove and must not disturb the separators and scrolling
    // that the first one restored.
    list->setNoContentBannerShown(false);
    list->setNoContentBannerShown(false);
    EXPECT_FALSE(list->noContentBannerView());
    EXPECT_FALSE(banner->superview());
    EXPECT_EQ(table->metrics().separatorStyle, 1);
    EXPECT_TRUE(table->isScrollEnabled());
}

TEST_F(DashloGenericTest, ALimitedInterfaceChangeHopsToMainSetsTheFilterTypeAndReloads) {
    // The car is connected with the limited interface off before the list exists, so the filter
    // type starts at 0 and the later switch is a real change.
    auto car = MDExternalDeviceTesting::connect(false);
    auto list = shownList();
    EXPECT_EQ(list->mainTableViewDataSource()->filterType(), 0);
    // The table talks to an intermediate data source that holds the filter type; the list stands
    // behind it and remains the source of the rows.
    EXPECT_EQ(list->mainTableViewDataSource()->tableDataSource().get(), static_cast<UXTableViewDataSource*>(list.get()));
    // Cleared so that the reload found at the end comes from the interface change and not from the
    // first appearance.
    list->mainTableView()->clearUpdates();
    MDExternalDeviceTesting::setLimitedUI(car, true);
    runUntilIdle();
    EXPECT_EQ(list->mainTableViewDataSource()->filterType(), 1);
    ASSERT_FALSE(list->mainTableView()->updates().empty());
    EXPECT_EQ(list->mainTableView()->updates().back().kind, UXTableViewUpdate::Kind::ReloadData);
}

TEST_F(DashloGenericTest, TheDeferredReloadRunsOnceOnTheNextAppearance) {
    auto list = shownList();
    auto& table = list->mainTableView();
    // A selected row is needed beforehand to show that the selection is gone after the next
    // appearance.
    table->selectRowAtIndexPath({0, 1});
    window_->setRootViewController(nullptr);
    // Set while the list is off screen. The next appearance reloads once and resets the flag, so
    // another round of disappearing and appearing leaves the update count at 1.
    list->setTableViewReloadIsRequiredOnViewWillAppear(true);
    table->clearUpdates();
    window_->setRootViewController(list);
    EXPECT_EQ(table->updates().size(), 1u);
    EXPECT_FALSE(list->tableViewReloadIsRequiredOnViewWillAppear());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    window_->setRootViewController(nullptr);
    window_->setRootViewController(list);
    EXPECT_EQ(table->updates().size(), 1u);
}

TEST_F(DashloGenericTest, TabSelectionHighlightsTheFirstVisibleRowAndTheBadgeFollowsTheApplication) {
    auto list = TestList::init();
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({UXViewController::init(), list});
    // No window is involved: choosing the tab is enough to highlight row 0, and the table is what
    // the list offers for focus. That gives the telephone buttons a row to act on from the start.
    tabs->setSelectedViewController(list);
    EXPECT_EQ(list->mainTableView()->_indexPathsForHighlightedRows(), std::vector<UXIndexPath>{(UXIndexPath{0, 0})});
    EXPECT_EQ(list->preferredFocusEnvironments(), std::vector<std::shared_ptr<UXResponder>>{list->mainTableView()});

    // The "7" is a stale value on the tab item. The notification carries no badge itself, so the
    // list has to fetch the current one, and here that is none.
    list->tabBarItem()->setBadgeValue("7");
    KQNotificationCenter::defaultCenter().postNotificationName(PHRootViewControllerApplicationBadgeChangedNotification);
    EXPECT_EQ(list->tabBarItem()->badgeValue(), std::nullopt);
    EXPECT_EQ(log().count("Dashlo table view controller told about badge changing"), 1u);
}

TEST_F(DashloGenericTest, TheAbstractCellLogsTheAssertionAndStopsUnderTheCrashPolicy) {
    auto list = PHDashloGenericTableViewController::init();
    auto table = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Plain);
    // By default the failed assertion is logged and the method still returns, with null instead of
    // a cell.
    EXPECT_EQ(list->tableViewCellForRowAtIndexPath(*table, {0, 0}), nullptr);
    EXPECT_EQ(log().count("** WXAssertion failure: -[PHDashloGenericTableViewController tableView:cellForRowAtIndexPath:] "
                          "must be overridden by subclass"),
              1u);
    // Two switches work together: the policy makes a failed assertion fatal, and the fixture turns
    // that into an exception the test can catch. The policy is set through a free function and is
    // not tied to this test, so it is put back at the end.
    WXSetAssertShouldCrashApplication(true);
    setAssertionsThrow(true);
    EXPECT_ANY_THROW(list->tableViewCellForRowAtIndexPath(*table, {0, 0}));
    WXSetAssertShouldCrashApplication(false);
}

TEST_F(DashloGenericTest, CellsReuseByClassNameAndTheChevronComesBackAsANewView) {
    // The identifier is the class name followed by "ReuseIdentifier", so cells of different
    // classes do not share a reuse pool.
    EXPECT_EQ(PHDashloGenericTableViewCell::reuseIdentifierFor<PHDashloHardwareMenuTableViewCell>(),
              "PHDashloHardwareMenuTableViewCellReuseIdentifier");
    auto cell = PHDashloGenericTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    cell->setHidesChevronWhenUnhighlighted(true);
    EXPECT_FALSE(cell->hidesChevronWhenUnhighlighted()) << "without a chevron the flag is not stored";
    cell->setShowsChevron(true);
    auto first = cell->chevronImageView();
    EXPECT_EQ(first->superview(), cell->contentView());
    // Hiding takes the chevron out of the content view, but the cell still returns the old object.
    // Showing it again builds another view, so a pointer kept across the two calls refers to a
    // view that is no longer displayed.
    cell->setShowsChevron(false);
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(cell->chevronImageView(), first);
    cell->setShowsChevron(true);
    EXPECT_NE(cell->chevronImageView(), first);
    EXPECT_FALSE(first->superview());
}

TEST_F(DashloGenericTest, InteractionModelsDecideHardwareAndTouchOnly) {
    struct Case {
        int64_t models, touchLevel;
        bool hardware, touchOnly;
    };
    // The touch level matters for models 1 and 3. Model 3 is hardware at level 2 and neither at
    // level 1; model 1 is touch-only at level 1 and neither at level 2. Model 2 is hardware at
    // both levels. No case gives true for both answers.
    const Case cases[] = {
        {3, 1, false, false}, {3, 2, true, false}, {1, 1, false, true}, {1, 2, false, false},
        {2, 1, true, false},  {2, 2, true, false}, {4, 0, true, false}, {0, 0, false, false},
    };
    // Without a car screen both answers are false, so neither mechanism may be treated as the
    // opposite of the other.
    EXPECT_FALSE(PHDashloUtilities::activeInterfaceMechanismIsHardware());
    EXPECT_FALSE(PHDashloUtilities::activeInterfaceMechanismIsTouchOnly());
    for (const auto& c : cases) {
        auto screen = UXScreenTesting::connectScreen(UXUserInterfaceIdiomCarScreen, {800, 480}, c.models, c.touchLevel);
        EXPECT_EQ(PHDashloUtilities::activeInterfaceMechanismIsHardware(), c.hardware) << c.models << "/" << c.touchLevel;
        EXPECT_EQ(PHDashloUtilities::activeInterfaceMechanismIsTouchOnly(), c.touchOnly) << c.models << "/" << c.touchLevel;
        // Disconnected within the loop, so that the next case is answered from its own screen.
        UXScreenTesting::disconnectScreen(screen);
    }
    // The last screen is gone by now, and the same query was false without a screen at the start,
    // so the true answer comes from this setting alone.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), PHDashloForceHardwareInterfaceKey);
    EXPECT_TRUE(PHDashloUtilities::activeInterfaceMechanismIsHardware());
    EXPECT_FALSE(PHDashloUtilities::activeInterfaceMechanismIsTouchOnly());
}

TEST_F(DashloGenericTest, TheVoicemailModelListsByOnlineStateAndPostsOncePerChange) {
    auto server = VMTestVoicemailServer::install();
    VMStoreRecord base;
    base.sender = "+15550100";
    auto add = [&](uint64_t id, uint32_t flags, bool data, bool blocked) {
        VMStoreRecord r = base;
        r.identifier = id;
        r.flags = flags;
        r.dataAvailable = data;
        r.blocked = blocked;
        server->addVoicemail(r);
    };
    // Record 1 is plain, 2 has no data available, 3 is deleted, 4 is trashed and 5 is blocked.
    // Online, 1 and 2 are listed; offline, 2 drops out because its data is not there. Records 3 to
    // 5 stay out in both states.
    add(1, 0, true, false);
    add(2, 0, false, false);
    add(3, kVMFlagDeleted, true, false);
    add(4, kVMFlagTrashed, true, false);
    add(5, 0, true, true);
    server->setSubscribed(true);
    auto manager = PHDashloVoicemailManager::sharedVoicemailManager();
    EXPECT_EQ(manager, PHDashloVoicemailManager::sharedVoicemailManager());
    manager->voicemailManager()->requestInitialStateIfNecessaryAndSendNotifications(false);
    runUntilIdle();
    auto ids = [&] {
        std::vector<uint64_t> out;
        for (const auto& v : manager->voicemails()) out.push_back(v->identifier());
        // Sorted because the test fixes which voicemails are listed, not their order.
        std::sort(out.begin(), out.end());
        return out;
    };
    server->setOnline(true);
    runUntilIdle();
    EXPECT_EQ(ids(), (std::vector<uint64_t>{1, 2}));
    server->setOnline(false);
    runUntilIdle();
    EXPECT_EQ(ids(), std::vector<uint64_t>{1});
    EXPECT_TRUE(manager->isMerrowlyAvailable());
    // Lookup by identifier reaches further than the list: 2 is found although the offline list has
    // just left it out. An unknown identifier gives null.
    EXPECT_EQ(manager->voicemailWithID(2)->identifier(), 2u);
    EXPECT_EQ(manager->voicemailWithID(99), nullptr);
    EXPECT_EQ(manager->badgeString(), std::nullopt);

    size_t posts = 0;
    const KQQueue* postedOn = nullptr;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        PHDashloVoicemailManagerChangedNotification, nullptr, nullptr, [&](const KQNotification&) {
            ++posts;
            // No queue was given at registration, so the block runs on the queue that posts. The
            // pointer therefore tells whether the manager announces a change where it heard of it
            // or moves to another queue.
            postedOn = KQQueue::current().get();
        });
    // Four different source notifications must give four announcements, neither merged nor
    // doubled. They come from a queue of their own, so a detour through the main queue would show
    // up in postedOn.
    auto other = KQQueue::serial("test.delivering");
    for (const char* name : {VMVoicemailVoicemailsChangedNotification, VMVoicemailOnlineStatusChangedNotification,
                             VMVoicemailSubscriptionStateStatusChangedNotification, "PhoneApplicationCardfileChangedNotification"})
        other->async([name] { KQNotificationCenter::defaultCenter().postNotificationName(name); });
    runUntilIdle();
    EXPECT_EQ(posts, 4u);
    EXPECT_EQ(postedOn, other.get());
    // The block refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}
}  // namespace
