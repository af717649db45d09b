/*
 * Runs the recents list against a test call history. A test stores calls, has them announced,
 * builds the list on a model and then acts as the user or the system would, checking rows,
 * recorded table updates, stored calls and notifications. The list changes its own copy of the
 * calls at once, while changes to the stored history, presentation and incoming history changes
 * arrive later. That is why many checks come only after the run loop has been drained with
 * runUntilIdle().
 */
#include "phone/Recents/XNRecentsTableViewController.h"

#include "phone/PhoneTabBarController.h"
#include "phone/Recents/XNRecentsTableViewCell.h"
#include "phone/Ringset/tests/RecentCallFixture.h"
#include "phone/shared/PHPreferences.h"
#include "phone/shared/PHTableViewController.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "phone/tests/RecentsListFixture.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/stores/telephony/WXCallClassification.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The default status is a connected outgoing call, so a row counts as missed only where a test
// asks for it.
QYRecentCallRef call(const std::string& id, const std::string& caller, uint32_t status = kQYCallStatusConnectedOutgoing) {
    auto c = makeRecentCall(id, caller);
    c->setCallStatus(status);
    return c;
}

// Keeps list order, so comparing the result checks the order of the calls as well as which ones
// are there.
std::vector<std::string> ids(const std::vector<QYRecentCallRef>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c->uniqueId());
    return out;
}

class XNRecentsTableViewControllerTest : public RecentsListTest {
protected:
    // With this strategy neighbouring calls from the same caller share one row, which the merging
    // test depends on. Tests that want separate rows use different callers.
    XNRecentsTableViewControllerTest() : RecentsListTest(WXCallHistoryCoalescingStrategy::Collapsing) {}
    void SetUp() override {
        RecentsListTest::SetUp();
        // Tests compare titles such as "No Recents" and "Report" as words, so the string tables
        // have to be in place before a list is made.
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
    }
    // The list on `calls`, loaded and on screen in its navigation stack.
    void show(const std::vector<QYRecentCallRef>& calls) {
        // The calls are stored, announced and drained before the model exists, so the list starts
        // out with them and does not see them arrive as insertions.
        WXTelephonyTesting::addRecentCalls(calls);
        WXTelephonyTesting::postHistoryChanged(false);
        runUntilIdle();
        auto model = XNRecentsController::init();
        // The model gets its provider manager and contact store before a list is built on it.
        model->setCallProviderManager(WXCallProviderManager::init());
        model->setContactStore(PCContactStore::init());
        list_ = XNRecentsTableViewController::initWithRecentsController(model);
        nav_ = PhoneNavigationController::initWithRootViewController(list_);
        // Most tests have no window to drive these callbacks, so they are called by hand in their
        // usual order. The final drain lets work put off by appearing finish, such as flashing the
        // scroll indicators.
        list_->loadViewIfNeeded();
        list_->viewWillAppear(false);
        list_->viewDidAppear(false);
        runUntilIdle();
    }
    int64_t rows() { return list_->tableView()->numberOfRowsInSection(0); }
    // Goes through the current mode's rows, unlike recentCalls(), which holds the calls of both
    // modes. The bound comes from the same mode, so each index has a call to dereference.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (int64_t r = 0; r < list_->rowCountForCurrentTableMode(); ++r) out.push_back(list_->recentCallAtTableViewIndex(r)->uniqueId());
        return out;
    }
};

TEST_F(XNRecentsTableViewControllerTest, TheStoredFilterIsReadAsAllOrMissedOnly) {
    struct Case {
        std::optional<int64_t> stored;
        // Only a stored 1 selects the missed mode. No value, 0, 7 and -1 all give 0.
        int64_t mode;
    } cases[] = {{std::nullopt, 0}, {1, 1}, {0, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // -100 merely labels the case with no stored value in failure output; it differs from the
        // numbers in the table.
        SCOPED_TRACE(c.stored ? *c.stored : -100);
        PHPreferencesSetValueInDomain(XNRecentsListFilterKey, c.stored ? KQValue(*c.stored) : KQValue(), std::nullopt);
        auto list = XNRecentsTableViewController::initWithRecentsController(XNRecentsController::init());
        EXPECT_EQ(list->tableViewDisplayMode(), c.mode);
    }
    auto list = XNRecentsTableViewController::initWithRecentsController(XNRecentsController::init());
    EXPECT_EQ(list->tabViewType(), PhoneTabViewTypeRecents);
    EXPECT_EQ(list->tabBarSystemItem(), 4);
    EXPECT_EQ(list->tabBarItem()->systemItem(), 4);
    list->setTableViewDisplayMode(1);
    list->savePreferences();
    // The loop left -1 stored, so reading 1 here shows that savePreferences() wrote the mode.
    EXPECT_EQ(PHPreferencesGetValue(XNRecentsListFilterKey).integerValue(), 1);
}

TEST_F(XNRecentsTableViewControllerTest, ModesPickRowsByStatusAndSwitchWithFadedRows) {
    show({call("m1", "1", kQYCallStatusMissed), call("o", "2"), call("m2", "3", kQYCallStatusMissed),
          call("u", "4", kQYCallStatusUnknown)});
    EXPECT_EQ(rows(), 4);
    // Rows 0 and 2 are missed. The unknown status in row 3 counts as normal, just like the
    // outgoing call in row 1.
    EXPECT_EQ(list_->indexPathsForNormalCalls(), (std::vector<UXIndexPath>{{0, 1}, {0, 3}}));
    // Missed rows in the higher-contrast red, others black.
    auto cell = kq::as<XNRecentsTableViewCell>(list_->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->callerNameLabel()->textColor()->isEqual(
        *cell->accessibilityHigherContrastTintColorForColor(UXColor::systemRedColor())));
    auto other = kq::as<XNRecentsTableViewCell>(list_->tableView()->cellForRowAtIndexPath({0, 1}));
    EXPECT_TRUE(other->callerCountLabel()->textColor()->isEqual(*UXColor::blackColor()));

    auto table = list_->tableView();
    // Drops what loading recorded, so that the first update read below belongs to the mode switch.
    table->clearUpdates();
    list_->tableViewDisplayModeSegmentedControl()->_selectSegmentAsUser(1);
    EXPECT_EQ(list_->tableViewDisplayMode(), 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"m1", "m2"}));
    ASSERT_FALSE(table->updates().empty());
    // Deleted rows are named by their positions before the update, hence 1 and 3, not 1 and 2.
    EXPECT_EQ(table->updates()[0], (UXTableViewUpdate{UXTableViewUpdate::Kind::DeleteRows, {{0, 1}, {0, 3}}, {},
                                                      UXTableViewRowAnimation::Fade}));
    // Out of range and unknown modes give no call.
    EXPECT_FALSE(list_->recentCallAtTableViewIndex(2));
    EXPECT_FALSE(list_->recentCallAtTableViewIndex(-1));
    table->clearUpdates();
    list_->tableViewDisplayModeSegmentedControl()->_selectSegmentAsUser(0);
    // Going back to all calls inserts the rows the filter had taken out, then scrolls to the first
    // row.
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::InsertRows);
    ASSERT_TRUE(table->lastScrolledRow());
    EXPECT_EQ(table->lastScrolledRow()->first, (UXIndexPath{0, 0}));
    // An unknown mode is ignored and the current one is kept.
    list_->setTableViewDisplayMode(9);
    EXPECT_EQ(list_->tableViewDisplayMode(), 0) << "only All and Missed are modes";
}

TEST_F(XNRecentsTableViewControllerTest, DeletingAMiddleRowMergesItsNeighbours) {
    // a and c have the same caller and stay apart only because b stands between them, which gives
    // three rows.
    show({call("a", "1"), call("b", "2"), call("c", "1")});
    ASSERT_EQ(rows(), 3);
    auto table = list_->tableView();
    table->clearUpdates();
    // Taking out b makes a and c neighbours, so c folds into a. Row 0 is reloaded for its new
    // count, and rows 1 and 2 both go, although only one call was deleted.
    list_->removeRecentCallsAtIndexPaths({{0, 1}});
    EXPECT_EQ(ids(list_->recentCalls()), std::vector<std::string>{"a"});
    EXPECT_EQ(list_->recentCalls()[0]->callOccurrences().size(), 2u) << "c merged into a";
    ASSERT_EQ(table->updates().size(), 2u);
    EXPECT_EQ(table->updates()[0], (UXTableViewUpdate{UXTableViewUpdate::Kind::ReloadRows, {{0, 0}}, {},
                                                      UXTableViewRowAnimation::Automatic}));
    EXPECT_EQ(table->updates()[1], (UXTableViewUpdate{UXTableViewUpdate::Kind::DeleteRows, {{0, 1}, {0, 2}}, {},
                                                      UXTableViewRowAnimation::Left}));
    // The list's copy and the table have already changed; the stored calls are checked only after
    // this drain.
    runUntilIdle();
    // Only b's call goes to the model.
    std::vector<std::string> stored;
    for (const auto& c : WXTelephonyTesting::storedCalls()) stored.push_back(c->uniqueId());
    EXPECT_EQ(stored, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(logged("Removing call from recentCalls array: <private>"), 1u);
    EXPECT_EQ(logged("Deleting 2 row(s): (0-1, 0-2)"), 1u);
}

TEST_F(XNRecentsTableViewControllerTest, MissedRowsAreRemovedByIdentityNotByCopyIndex) {
    show({call("o1", "1"), call("m1", "2", kQYCallStatusMissed), call("o2", "3"), call("m2", "4", kQYCallStatusMissed)});
    list_->setTableViewDisplayMode(1);
    ASSERT_EQ(shown(), (std::vector<std::string>{"m1", "m2"}));
    // Row 1 of the missed rows is m2, which stands at index 3 in the full list. Using the row
    // number on the full list would remove m1 instead.
    list_->removeRecentCallsAtIndexPaths({{0, 1}});
    EXPECT_EQ(ids(list_->recentCalls()), (std::vector<std::string>{"o1", "m1", "o2"}));
    EXPECT_EQ(shown(), std::vector<std::string>{"m1"});
}

TEST_F(XNRecentsTableViewControllerTest, TheListFillsItsViewUnderItsAllOrMissedControlAndSoDoesTheEmptyState) {
    show({call("a", "1")});
    auto& root = *list_->view();
    // No window sizes the view here, so the frame is set by hand before the layout pass.
    root.setFrame({0, 0, 375, 667});
    UXTestDriver::layout(root);
    EXPECT_EQ(list_->tableView()->frame(), root.bounds());
    const GRRect control = list_->tableViewDisplayModeSegmentedControl()->frame();
    EXPECT_EQ(control.width(), 152);
    EXPECT_GE(control.height(), 28);

    // Removing the only call brings up the empty state. Its view then needs a layout pass of its
    // own before its frame can be compared.
    list_->removeRecentCallsAtIndexPaths({{0, 0}});
    ASSERT_TRUE(list_->isContentUnavailable());
    UXTestDriver::layout(root);
    EXPECT_EQ(list_->contentUnavailableView()->frame(), root.bounds());
}

TEST_F(XNRecentsTableViewControllerTest, TheLastDeletionEndsEditingAndShowsTheEmptyState) {
    show({call("a", "1")});
    EXPECT_FALSE(list_->isContentUnavailable());
    list_->setEditingAnimated(true, false);
    EXPECT_EQ(list_->navigationItem()->leftBarButtonItem(), list_->clearButtonItem());
    // Checked here because the last deletion must take this button away again.
    ASSERT_TRUE(list_->navigationItem()->rightBarButtonItem());
    auto actions = list_->tableView()->_swipeTrailingActionsForRow({0, 0});
    ASSERT_EQ(actions.size(), 1u) << "no classification service: no REPORT";
    // Runs the row's delete action as a tap would, which takes the list from editing one row to
    // having none.
    actions[0]->_perform({0, 0});
    EXPECT_FALSE(list_->isEditing());
    EXPECT_TRUE(list_->isContentUnavailable());
    EXPECT_TRUE(list_->tableView()->isHidden());
    EXPECT_EQ(list_->contentUnavailableView()->title(), "No Recents");
    EXPECT_FALSE(list_->navigationItem()->rightBarButtonItem());
}

TEST_F(XNRecentsTableViewControllerTest, AppearingFlashesTheIndicatorsAndLayoutKeepsTheSystemMargins) {
    show({call("a", "1")});
    EXPECT_EQ(list_->tableView()->scrollIndicatorFlashes(), 1) << "on the turn after appearing";
    list_->view()->setFrame({0, 0, 375, 667});
    // The margins are compared after a layout pass, as the list applies them during layout.
    UXTestDriver::layout(*list_->view());
    EXPECT_EQ(list_->tableView()->directionalLayoutMargins(), list_->systemMinimumLayoutMargins());
}

TEST_F(XNRecentsTableViewControllerTest, AMemoryWarningMakesTheNextAppearanceRereadTheModel) {
    show({call("a", "1")});
    // Empties the list's copy by hand so that it differs from the model. After the next
    // appearance, a list that is still empty was not re-read, and one holding a was.
    list_->setRecentCalls({});
    list_->viewWillAppear(false);
    ASSERT_TRUE(list_->recentCalls().empty()) << "the copy is current: nothing re-read";
    // The warning only marks the copy as stale. The read waits for viewWillAppear, which also
    // clears the mark.
    UXApplication::sharedApplication()->_receiveMemoryWarning();
    EXPECT_TRUE(list_->dataSourceNeedsReload());
    list_->viewWillAppear(false);
    EXPECT_EQ(ids(list_->recentCalls()), std::vector<std::string>{"a"});
    EXPECT_FALSE(list_->dataSourceNeedsReload());
}

TEST_F(XNRecentsTableViewControllerTest, ASwipeShowsTheClearButtonUntilItEnds) {
    show({call("a", "1"), call("b", "2")});
    auto& table = *list_->tableView();
    // A shown list holds a cell for each row it laid out; the other row must not enter Edit mode either.
    auto other = kq::as<XNRecentsTableViewCell>(table.cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(other);
    // Asking for the actions starts the swipe. The list as a whole then counts as editing, while
    // the cell of the other row does not.
    ASSERT_EQ(table._swipeTrailingActionsForRow({0, 0}).size(), 1u);
    EXPECT_TRUE(list_->isEditing());
    EXPECT_FALSE(other->isEditing());
    // In Edit mode these two constants would be -8 and -9; 0 shows that the row kept its standard
    // layout.
    EXPECT_EQ(other->constraints().dateTrailing->constant(), 0);
    EXPECT_EQ(other->constraints().countTrailing->constant(), 0);
    EXPECT_EQ(list_->navigationItem()->leftBarButtonItem(), list_->clearButtonItem());
    // A swipe keeps the standard margins: the swiped row is laid out as swiped, not as in Edit mode.
    auto swiped = kq::as<XNRecentsTableViewCell>(table.cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(swiped);
    EXPECT_TRUE(swiped->showingDeleteConfirmation());
    EXPECT_EQ(table._marginWidth(), XNRecentsTableViewCell::marginWidth);
    EXPECT_EQ(swiped->constraints().dateTrailing->constant(), 0);
    EXPECT_EQ(swiped->constraints().countTrailing->constant(), 0);
    // Ending the swipe without choosing an action must undo the cell's swipe flag, the list's
    // editing state and the clear button together.
    table._endSwipeOnRow({0, 0});
    EXPECT_FALSE(swiped->showingDeleteConfirmation());
    EXPECT_EQ(table._marginWidth(), XNRecentsTableViewCell::marginWidth);
    EXPECT_FALSE(list_->isEditing());
    EXPECT_NE(list_->navigationItem()->leftBarButtonItem(), list_->clearButtonItem());
    // A swipe that deletes ends the same way.
    ASSERT_TRUE(UXTestDriver::swipeDelete(table, {0, 1}));
    EXPECT_FALSE(list_->isEditing());
    EXPECT_EQ(ids(list_->recentCalls()), std::vector<std::string>{"a"});
}

TEST_F(XNRecentsTableViewControllerTest, ClearAllAsksTheModelAfterTheRowsGo) {
    show({call("a", "1"), call("b", "2")});
    list_->setEditingAnimated(true, false);
    // This only presents the sheet. Nothing is removed until the handler of the destructive action
    // runs.
    list_->clearButtonAction();
    auto sheet = kq::as<UXAlertController>(list_->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_EQ(sheet->actions()[0]->style(), UXAlertActionStyle::Destructive);
    sheet->actions()[0]->_runHandler();
    // The list's own copy is empty at once, while the stored calls are checked only after the
    // drain below.
    EXPECT_TRUE(list_->recentCalls().empty());
    EXPECT_TRUE(list_->isContentUnavailable());
    EXPECT_FALSE(list_->isEditing());
    runUntilIdle();
    EXPECT_TRUE(WXTelephonyTesting::storedCalls().empty());
}

TEST_F(XNRecentsTableViewControllerTest, TapsDialOrJoinAndReportIsOnlyForTelephony) {
    auto group = call("g", "1");
    // Two remote handles make this a group call, which a tap joins instead of dialling.
    group->setRemoteParticipantHandles({{WXHandleType::PhoneNumber, "1"}, {WXHandleType::PhoneNumber, "2"}});
    auto other = call("v", "5");
    // A provider other than telephony, so this row is offered no report action even when an
    // extension is installed.
    other->setServiceProvider(kQYServiceProviderOcutel);
    show({call("a", "9"), group, other});
    auto& table = *list_->tableView();

    EXPECT_EQ(table._swipeTrailingActionsForRow({0, 0}).size(), 1u) << "no extension installed";
    table._endSwipeOnRow({0, 0});
    WXCallClassificationTesting::setExtensionInstalled(true);
    // The actions are built anew for each swipe, so row 0 is asked again now that an extension is
    // there.
    auto actions = table._swipeTrailingActionsForRow({0, 0});
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1]->title(), "Report");
    EXPECT_EQ(actions[1]->style(), UXTableViewRowActionStyle::Normal);
    EXPECT_EQ(table._swipeTrailingActionsForRow({0, 2}).size(), 1u) << "not telephony";
    table._endSwipeOnRow({0, 2});
    // The extension's screen is presented once ready and dismissed with its answer.
    actions[1]->_perform({0, 0});
    // The host exists as soon as the action runs, with the row's caller as its sender and the
    // row's one call in its request. It is not on screen until the run loop has turned.
    auto host = list_->classificationViewController();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->sender(), "9");
    ASSERT_EQ(host->request().callCommunications.size(), 1u);
    EXPECT_FALSE(list_->presentedViewController());
    runUntilIdle();
    EXPECT_EQ(list_->presentedViewController(), host);
    host->_completeWithResponse({1});
    runUntilIdle();
    EXPECT_FALSE(list_->presentedViewController());
    EXPECT_EQ(logged("Completed classification request"), 1u);

    list_->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    list_->tableViewDidSelectRowAtIndexPath(table, {0, 1});
    runUntilIdle();
    // One entry in each journal: row 0 was dialled and row 1 joined, and neither tap did both.
    EXPECT_EQ(WXTelephonyTesting::launchJournal().size(), 1u);
    EXPECT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);
}

TEST_F(XNRecentsTableViewControllerTest, ChangesWaitOutEditingAndNewCallsAreInserted) {
    show({call("a", "1")});
    auto table = list_->tableView();
    list_->setEditingAnimated(true, false);
    // This call arrives while the list is being edited, when inserting a row would shift the
    // others under the user's hand.
    WXTelephonyTesting::addRecentCalls({call("n", "7")});
    WXTelephonyTesting::postHistoryChanged(false);
    runUntilIdle();
    EXPECT_EQ(ids(list_->recentCalls()), std::vector<std::string>{"a"}) << "ignored while editing";
    list_->setEditingAnimated(false, false);
    // Cleared after editing ends, so the updates read below come from the next history change
    // alone.
    table->clearUpdates();
    WXTelephonyTesting::addRecentCalls({call("n2", "8")});
    WXTelephonyTesting::postHistoryChanged(false);
    runUntilIdle();
    // The change announced for n2 makes the list catch up with the whole history. The skipped n
    // comes in with it, so one row becomes three through a single insertion of two.
    EXPECT_EQ(list_->recentCalls().size(), 3u);
    ASSERT_FALSE(table->updates().empty());
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::InsertRows);
    EXPECT_EQ(table->updates()[0].indexPaths.size(), 2u);
}

TEST_F(XNRecentsTableViewControllerTest, TheFirstBadgeIsZeroThenTheCountIsAnnounced) {
    // Launching first provides app_ and its call history controller, which the badge is compared
    // with, and keeps launching itself out of the counted posts.
    launch();
    // The tab item reads the first badge as the list is made: zero, then the count is announced.
    size_t announced = posts(PHBadgeChangedNotification, [&] { show({call("m", "1", kQYCallStatusMissed)}); });
    EXPECT_EQ(announced, 1u);
    auto history = app_->callHistoryController();
    ASSERT_TRUE(history);
    EXPECT_EQ(list_->badge(), (PHBadge{true, history->unreadCallCount()}));
    // A count change asks again.
    EXPECT_EQ(posts(PHBadgeChangedNotification, [&] { list_->refreshTabBarItemBadge(); }), 1u);
}

TEST_F(XNRecentsTableViewControllerTest, LeavingTheTabMarksCallsReadAndClearsTheMissedBadge) {
    auto unread = call("m", "1", kQYCallStatusMissed);
    // The missed status alone is not enough: the call has to be unread to be counted.
    unread->setRead(false);
    show({unread});
    auto tabs = UXTabBarController::init();
    auto other = PhoneNavigationController::initWithRootViewController(UXViewController::init());
    tabs->setViewControllers({nav_, other});
    // Marking calls as read reaches the history later, so each reading drains the run loop first.
    auto unreadCount = [&] {
        runUntilIdle();
        return history_->unreadCallCount();
    };
    ASSERT_EQ(unreadCount(), 1u);
    // Entering the background while another tab shows marks nothing; with Recents shown it does.
    tabs->setSelectedViewController(other);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(unreadCount(), 1u);
    tabs->setSelectedViewController(nav_);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(unreadCount(), 0u);
    // A switch to another tab of the same bar marks them too.
    WXTelephonyTesting::addRecentCalls({[] {
        auto c = call("m2", "2", kQYCallStatusMissed);
        c->setRead(false);
        return c;
    }()});
    WXTelephonyTesting::postHistoryChanged(true);
    // The count is 1, not 2, because the first call was marked read above.
    ASSERT_EQ(unreadCount(), 1u);
    // The bar's own selection is left on nav_. The notification, with the other controller as its
    // object, is what makes the list mark its calls.
    KQNotificationCenter::defaultCenter().postNotificationName(PhoneApplicationDidChangeTabBarSelectionNotification,
                                                              other.get());
    EXPECT_EQ(unreadCount(), 0u);
    size_t cleared = 0;
    auto token = KQDistributedNotificationCenter::defaultCenter().addObserver(
        kXNMissedCallsBadgeClearedNotification, std::nullopt, KQNotificationSuspensionBehavior::DeliverImmediately,
        nullptr, [&](const KQDistributedNotification&) { ++cleared; });
    list_->viewWillDisappear(false);
    runUntilIdle();
    EXPECT_EQ(cleared, 1u);
    // The observer writes to the local `cleared` by reference, so it must be removed before the
    // test returns or a later notification would touch a variable that is gone.
    KQDistributedNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(XNRecentsTableViewControllerTest, APressedRowOpensItsCallersCard) {
    // Set before show(), so press support is already there when the list is made and loaded.
    KQDeviceTesting::setCapability(KQDeviceCapabilityPressTouch, true);
    show({call("a", "5551234"), call("b", "")});
    auto& card = list_->avatarCardController();
    EXPECT_EQ(card->delegate().get(), list_.get());
    EXPECT_EQ(card->sourceView(), list_->view());
    auto table = list_->tableView();
    GRRect first = table->rectForRowAtIndexPath({0, 0});
    // The middle of the row's rectangle lies clear of its edges, so the press cannot fall on a
    // neighbouring row.
    GRPoint inFirst{first.midX(), first.midY()};
    EXPECT_EQ(card->_pressAtLocation(inFirst), PCAvatarCardPresentationResultShow);
    ASSERT_TRUE(card->contact());
    EXPECT_EQ(card->highlightView(), table->cellForRowAtIndexPath({0, 0}));
    EXPECT_FALSE(card->message()) << "no place known for the number";
    // No caller id: no contact, no card.
    GRRect second = table->rectForRowAtIndexPath({0, 1});
    EXPECT_EQ(card->_pressAtLocation({second.midX(), second.midY()}), PCAvatarCardPresentationResultNoCard);
    EXPECT_EQ(card->_pressAtLocation({1, second.maxY() + 500}), PCAvatarCardPresentationResultIgnore) << "off the rows";
    table->_setDecelerating(true);
    // The same point gave a card a moment ago; a table that is still slowing down makes the press
    // count for nothing.
    EXPECT_EQ(card->_pressAtLocation(inFirst), PCAvatarCardPresentationResultIgnore);
    table->_setDecelerating(false);
}

TEST_F(XNRecentsTableViewControllerTest, PrefetchingIsNamedByRowAndCancelledByName) {
    show({call("a", "1"), call("b", "2")});
    auto& queue = list_->dataSourcePrefetchingOperationQueue();
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    // Holds the operations in the queue unstarted, so they can be counted, named and cancelled
    // before any of them runs.
    queue->setSuspended(true);
    // There are two calls, so row 5 has none and is passed over without an error.
    list_->tableViewPrefetchRowsAtIndexPaths(*list_->tableView(), {{0, 0}, {0, 1}, {0, 5}});
    auto operations = queue->operations();
    ASSERT_EQ(operations.size(), 2u) << "no operation for a row without a call";
    EXPECT_EQ(operations[1]->name(), PHTableViewController::prefetchOperationName({0, 1}));
    // The row is matched to its operation by name, so the operation for row 0 has to stay
    // uncancelled.
    list_->tableViewCancelPrefetchingForRowsAtIndexPaths(*list_->tableView(), {{0, 1}});
    EXPECT_FALSE(operations[0]->isCancelled());
    EXPECT_TRUE(operations[1]->isCancelled());
    // Releases the queue and lets it empty, so no operation is left waiting when the test ends.
    queue->setSuspended(false);
    runUntilIdle();
}

TEST_F(XNRecentsTableViewControllerTest, InAWindowATextSizeChangeRefontsAndRearrangesTheShownRows) {
    show({call("a", "1"), call("b", "2")});
    auto window = UXWindow::init();
    window->setRootViewController(nav_);
    // In a window the size change reaches the rows by itself; nothing here calls
    // traitCollectionDidChange.
    window->makeKeyAndVisible();
    runUntilIdle();
    // The cells are kept from before the change, so the checks show that these same cells are
    // updated in place.
    std::vector<std::shared_ptr<XNRecentsTableViewCell>> cells;
    for (int64_t row = 0; row < 2; ++row) {
        cells.push_back(kq::as<XNRecentsTableViewCell>(list_->tableView()->cellForRowAtIndexPath({0, row})));
        ASSERT_TRUE(cells.back());
    }
    auto app = UXApplication::sharedApplication();
    // Remembered so that the shared application can be returned to this size, which also shows
    // that the large arrangement can be undone.
    const std::string regular = app->preferredContentSizeCategory();
    const double before = cells[0]->callerNameLabel()->font()->pointSize();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    for (const auto& cell : cells) {
        EXPECT_TRUE(cell->accessibilityConstraintsEnabled());
        // The expected font is looked up after the change, so it already has the new size.
        EXPECT_EQ(cell->callerNameLabel()->font()->pointSize(), KJFonts::shortEmphasizedBodyFont()->pointSize());
        EXPECT_GT(cell->callerNameLabel()->font()->pointSize(), before);
    }
    app->_setPreferredContentSizeCategory(regular);
    EXPECT_FALSE(cells[1]->accessibilityConstraintsEnabled());
    EXPECT_EQ(cells[1]->callerNameLabel()->font()->pointSize(), before);
}

}  // namespace
