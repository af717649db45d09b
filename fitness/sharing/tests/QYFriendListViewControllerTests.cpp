// The friend list screen: its sections and buttons, the empty state, the
// headers and heights, the sort picker and its counters, deferred links,
// what a tap and a preview open, the friend limit and pull to refresh.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendListCompetitionTableViewCell.h"
#include "fitness/sharing/QYFriendListTableViewCell.h"
#include "fitness/sharing/QYFriendListViewController.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "platform/core/KQNumber.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSConstants.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXVisualEffectView.h"
#include "fitness/sharing/QYFriendDetailDateCell.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "platform/kits/sharing/KSFixture.h"

namespace {

// Drives the friend list screen inside a real window, navigation controller and tab bar, with
// friend data planted through KSTesting instead of a server. Most tests seed the manager first and
// then make the screen, because making it also shows it for the first time. Later data changes
// reach the screen by a posted change notification and a run of the loop until idle. Taps,
// previews and picker choices are sent straight to the controller's own methods, and the results
// are read from the navigation stack, the presented controller, the log or the counters.
constexpr double kDay = 86400;

// The friends, tab bar and window are made anew for each test, and friends are compared by
// reference with what the screen opens.
class FriendListTest : public SharingTestEnvironment {
protected:
    // The base set-up comes first, since the manager used here belongs to it.
    void SetUp() override {
        SharingTestEnvironment::SetUp();
        KSTesting::setMe(*manager, me);
        KSTesting::setFriends(*manager, {ann});
    }
    // Today's day section (me and Ann) and, when asked, a competition with Ann.
    void seed(bool competing = false, bool friends = true) {
        // The section's start date is kept because tests later pass it to links and compare it
        // with the header text and the preview's date.
        today = KQDate::now();
        // Row 0 is me and row 1 is Ann, an order the tap and preview tests count on. Neither has a
        // snapshot, and the section ends 86400 seconds after it starts.
        KSTesting::setDaySections(*manager, {KSTesting::makeSection({.startDate = today, .endDate = KQDate(today.timeIntervalSinceReferenceDate() + kDay),
                                                                     .rows = {{me, nullptr}, {ann, nullptr}}})});
        // The competition is kept under its own name, apart from the day sections; the screen is
        // what puts it in front of them.
        if (competing) KSTesting::setSection(*manager, "competing", KSTesting::makeSection({.rows = {{ann, nullptr}}}));
        // Tests that need other flags set them again after calling seed().
        KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = friends, .hasInitializedFriendData = true});
    }
    // Returns a screen that has already appeared once, so the sort counter and the indicator
    // flashes start at 1, not 0. It needs the navigation controller for pushes and the tab bar for
    // placing the privacy link.
    std::shared_ptr<QYFriendListViewController> makeScreen() {
        auto screen = QYFriendListViewController::
            initWithFriendListManagerAndWithFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
                services);
        navigation = UXNavigationController::initWithRootViewController(screen);
        tabs->setViewControllers({navigation});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        UXTestDriver::layout(*window);
        return screen;
    }
    // Gives null while the list itself, or any other kind of controller, is on top. It may be
    // called only after makeScreen(), which sets the navigation controller.
    std::shared_ptr<QYFriendDetailCollectionViewController> pushedDetail() const {
        return std::dynamic_pointer_cast<QYFriendDetailCollectionViewController>(navigation->topViewController());
    }

    KSFriendRef me = KSFriend::friendWithValues({.isMe = true, .displayName = "Me"});
    KSFriendRef ann = KSFriend::friendWithValues({.displayName = "Ann"});
    KQDate today;
    std::shared_ptr<UXNavigationController> navigation;
    std::shared_ptr<UXTabBarController> tabs = UXTabBarController::init();
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(FriendListTest, CompetitionsComeFirstAndTheButtonsFollowTheFriends) {
    seed(true);
    // Set after seed() to add three pending requests, which bring the inbox button and the 3 on
    // its badge.
    KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = true, .hasInitializedFriendData = true, .totalNumberOfPendingRequests = 3});
    auto screen = makeScreen();
    auto& table = *screen->tableView();
    ASSERT_EQ(screen->numberOfSectionsInTableView(table), 2);
    EXPECT_TRUE(screen->_isCompetitionSection(0));
    // Index paths are written as section, then row: {0, 0} is the competition row and {1, 0} the
    // first row of the day.
    EXPECT_TRUE(std::dynamic_pointer_cast<QYFriendListCompetitionTableViewCell>(screen->tableViewCellForRowAtIndexPath(table, {0, 0})));
    EXPECT_TRUE(std::dynamic_pointer_cast<QYFriendListTableViewCell>(screen->tableViewCellForRowAtIndexPath(table, {1, 0})));
    const auto& items = screen->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], screen->addFriendBarButtonItem()) << "add is the rightmost";
    EXPECT_EQ(items[1], screen->inboxBarButtonItem());
    EXPECT_EQ(screen->inboxButtonView()->badgeView()->badgeText(), "3");
    EXPECT_FALSE(screen->inboxButtonView()->badgeView()->isHidden());
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), screen->sortBarButtonItem());
    EXPECT_EQ(screen->navigationItem()->largeTitleDisplayMode(), 1);

    // A competition section without rows is left out; no friend set up shows no section at all.
    KSTesting::setSection(*manager, "competing", KSTesting::makeSection({}));
    KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = false, .hasInitializedFriendData = true, .totalNumberOfPendingRequests = 0});
    // Changing the manager's data does not update the screen by itself; the notification does,
    // once the loop has run.
    KSTesting::postFriendListChanged(*manager);
    runUntilIdle();
    // The list still holds the day section while the table reports none, because no friend is set
    // up. The two counts are therefore not interchangeable.
    EXPECT_EQ(screen->friendListSections().size(), 1u);
    EXPECT_FALSE(screen->_isCompetitionSection(0));
    EXPECT_EQ(screen->numberOfSectionsInTableView(table), 0);
    // With no pending request and no friend set up the inbox button goes away, and adding a friend
    // remains possible.
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems(), std::vector<std::shared_ptr<UXBarButtonItem>>{screen->addFriendBarButtonItem()});
    EXPECT_TRUE(screen->inboxButtonView()->badgeView()->isHidden());
    // The sort button stays although the table shows nothing, as a day section is still in the
    // list. The next test has no sections at all, and there the button is absent.
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), screen->sortBarButtonItem());
}

TEST_F(FriendListTest, WithoutSectionsTheEmptyStateShowsItsTextsAndThePrivacyLinkAtTheBottom) {
    KSTesting::setFlags(*manager, {.hasInitializedFriendData = true});
    auto screen = makeScreen();
    // Reads the labels again on each call, in subview order, so it also works after a data change
    // has rebuilt the background view.
    auto texts = [&] {
        std::vector<std::string> list;
        for (const auto& v : screen->tableView()->backgroundView()->subviews())
            if (auto label = std::dynamic_pointer_cast<UXLabel>(v)) list.push_back(label->text().value_or(""));
        return list;
    };
    // Checked before the helper is called, since the helper goes through this view.
    ASSERT_TRUE(screen->tableView()->backgroundView());
    EXPECT_EQ(texts(), (std::vector<std::string>{"Activity Sharing", "Invite friends to share activity."}));
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_FALSE(screen->tableView()->isScrollEnabled());
    EXPECT_EQ(screen->tableView()->metrics().separatorStyle, 0);
    ASSERT_TRUE(screen->privacyLink());
    EXPECT_FALSE(screen->privacyLink()->displayIcon());

    const GRRect bounds = screen->view()->bounds();
    const double height = screen->privacyLink()->fittingSizeForWidth(bounds.width()).height;
    const double tabBar = UXTabBarFrameSeenFromController(*screen)->height();
    const double bars = navigation->navigationBar()->frame().height() + UXApplication::sharedApplication()->statusBarFrame().height();
    // The link is placed from the bottom up. For a view 700 high, a link of 60, a tab bar of 50
    // and bars of 64, its top is at 700 - 60 - 10 - 50 - 64 = 516.
    EXPECT_EQ(screen->privacyLink()->view()->frame(), GRRect(0, bounds.height() - height - 10 - tabBar - bars, bounds.width(), height));

    // An open invitation does not end the empty state; it only changes the second text.
    KSTesting::setSection(*manager, "invitedByMe", KSTesting::makeSection({.rows = {{ann, nullptr}}}));
    KSTesting::postFriendListChanged(*manager);
    runUntilIdle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Activity Sharing", "Invitations Pending"}));

    // Seeding after the screen exists tests the way back: the background and the link must go, and
    // scrolling must be switched on again.
    seed();
    KSTesting::postFriendListChanged(*manager);
    runUntilIdle();
    EXPECT_EQ(screen->tableView()->backgroundView(), nullptr);
    EXPECT_EQ(screen->privacyLink(), nullptr);
    EXPECT_TRUE(screen->tableView()->isScrollEnabled());
}

TEST_F(FriendListTest, HeadersAndRowHeights) {
    seed(true);
    auto screen = makeScreen();
    auto& table = *screen->tableView();
    auto headerText = [&](int64_t section) {
        auto header = std::dynamic_pointer_cast<UXVisualEffectView>(screen->tableViewViewForHeaderInSection(table, section));
        // An ASSERT would return without a value, which a lambda that returns a string does not
        // allow, so this is an EXPECT.
        EXPECT_TRUE(header);
        for (const auto& v : header->contentView()->subviews())
            if (auto label = std::dynamic_pointer_cast<UXLabel>(v)) return label->text().value_or("");
        // A header without a label yields this text, which makes the comparison fail with a
        // readable message.
        return std::string("no label");
    };
    EXPECT_EQ(headerText(0), "Competitions");
    EXPECT_EQ(headerText(1), KVUIDateFormattingUtilities::todayOrLongDateStringForDate(today));
    EXPECT_EQ(screen->tableViewHeightForHeaderInSectionOfTable(table, 1), 44);

    // The estimate is a fixed 100 and is asked for first; the cache is checked only after the real
    // height has been requested.
    EXPECT_EQ(screen->tableViewEstimatedHeightForRowAtIndexPath(table, {1, 0}), 100);
    const double height = *screen->tableViewHeightForRowAtIndexPath(table, {1, 0});
    EXPECT_EQ(height, QYFriendListTableViewCell::measuredHeightWithDisplayModeFormattingManager(0, services.formattingManager));
    // There is a single entry under 0, the mode the height was measured for, even though the row
    // asked about lies in section 1.
    EXPECT_EQ(screen->cellHeightCache(), (std::map<int64_t, double>{{0, height}}));
    // Row heights include a value scaled by the body font, so a new text size makes the cached
    // ones stale and the cache has to be emptied.
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification);
    runUntilIdle();
    EXPECT_TRUE(screen->cellHeightCache().empty());
}

TEST_F(FriendListTest, ScrollingMoreThanATenthOfTheListCountsInTheTabsVisit) {
    seed(true);
    auto screen = makeScreen();
    auto tracker = QYNavigationTracker::initWithTabBarControllerServerConnection(tabs, OWDServerConnection::initWithComponentId(67));
    // The tracker is shared across the process. It is installed here so that the screen's
    // scrolling reaches it, and taken out at the end so that later tests do not report to it.
    QYNavigationTracker::setSharedNavigationTracker(tracker);
    tracker->start();
    // There is a visit to record into only once the tracker has started, so this is checked before
    // anything scrolls.
    ASSERT_TRUE(tracker->currentVisitEvent());
    auto& table = *screen->tableView();
    // The two offsets lie on either side of a tenth of the height. For a table 600 high they are
    // 30 and 120 points against a limit of 60, and the upward direction counts as well.
    UXTableViewScrollToContentOffset(table, {0, -table.bounds().height() / 20});
    EXPECT_FALSE(tracker->currentVisitEvent()->didScroll());
    UXTableViewScrollToContentOffset(table, {0, -table.bounds().height() / 5});
    EXPECT_TRUE(tracker->currentVisitEvent()->didScroll());
    QYNavigationTracker::setSharedNavigationTracker(nullptr);
}

TEST_F(FriendListTest, SortChoiceIsStoredAndCountedExceptPushes) {
    // Stored before the screen is made, so that the screen meets the unusable value when it first
    // reads its mode.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue("two"), kQYFriendListDisplayModeKey);
    seed();
    auto screen = makeScreen();
    EXPECT_EQ(screen->displayContext()->displayMode(), 0) << "a stored value that is no number reads as 0";
    // Mode 0 has been counted already, because makeScreen() made the screen appear.
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.Rorovuz.sharing.sort.name"), 1);
    screen->viewDidAppear(false);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.Rorovuz.sharing.sort.name"), 1) << "only the first appearance counts";

    // The picker the sort button opens: the valid modes by their names, the current one marked.
    auto openPicker = [&]() -> std::shared_ptr<QYFilterPickerViewController> {
        screen->_showSortController();
        auto picker = std::dynamic_pointer_cast<UXNavigationController>(screen->presentedViewController());
        // Returning null instead of asserting leaves the failure to the caller, which checks the
        // result with ASSERT_TRUE.
        if (!picker) return nullptr;
        EXPECT_EQ(picker->modalPresentationStyle(), 3);
        return std::dynamic_pointer_cast<QYFilterPickerViewController>(picker->topViewController());
    };
    auto list = openPicker();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "Sort By");
    std::vector<std::pair<std::string, int64_t>> shown;
    // Each item carries its mode as a number object, and that number, not the item's position, is
    // what a choice hands back.
    for (const auto& item : list->filterItems())
        shown.emplace_back(item->title(), std::dynamic_pointer_cast<KQNumber>(item->associatedObject())->value().integerValue());
    std::vector<std::pair<std::string, int64_t>> valid;
    // The expected names come from the same function the app uses, so the test fixes which modes
    // are offered and their order, not their wording. Mode 5 is missing from the list.
    for (int64_t mode : {0, 1, 2, 3, 4}) valid.emplace_back(KSDisplayModeToString(mode), mode);
    EXPECT_EQ(shown, valid);
    EXPECT_EQ(list->indexOfCurrentlySelectedItem(), 0);

    // The arguments are row 2, section 0. This one tap must update the stored setting, the display
    // context, the counter and the button title together.
    list->tableViewDidSelectRowAtIndexPath(*list->tableView(), UXIndexPath::indexPathForRowInSection(2, 0));
    EXPECT_EQ(KQUserDefaults::standardUserDefaults()->objectForKey(kQYFriendListDisplayModeKey).integerValue(), 2);
    EXPECT_EQ(screen->displayContext()->displayMode(), 2);
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.Rorovuz.sharing.sort.exercise"), 1);
    EXPECT_EQ(screen->sortBarButtonItem()->title(), KSDisplayModeToString(2));
    // The first picker is dismissed and the loop run before another is opened, so that the next
    // one is a new presentation showing the new mode.
    screen->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();
    list = openPicker();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->indexOfCurrentlySelectedItem(), 2) << "the picker marks the mode now in use";

    // The pushes mode (offered to wheelchair users instead of steps) counts nowhere.
    screen->filterPickerDidSelectFilterItemAtIndex(*list, QYFilterPickerItem::initWithTitleAssociatedObject("m", KQNumber::numberWithLongLong(5)), 3);
    EXPECT_EQ(screen->displayContext()->displayMode(), 5);
    // The two counters are the ones for mode 0 at first appearance and for mode 2 after the tap.
    EXPECT_EQ(KQDiagnosticsTesting::counters().size(), 2u) << "pushes count nowhere";
    EXPECT_EQ(screen->sortBarButtonItem()->title(), KSDisplayModeToString(5));
    // An item without a number only closes the picker.
    screen->filterPickerDidSelectFilterItemAtIndex(*list, QYFilterPickerItem::initWithTitleAssociatedObject("x", nullptr), 0);
    EXPECT_EQ(screen->displayContext()->displayMode(), 5);
}

TEST_F(FriendListTest, LinksWaitForFriendDataAndTheLatestWins) {
    seed();
    // Turns off the initialized flag that seed() has just set, so both links below arrive before
    // the data.
    KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = true, .hasInitializedFriendData = false});
    auto screen = makeScreen();
    screen->showDetailForMeOnDate(today);
    // This second link replaces the waiting one instead of queuing behind it, so Ann's page opens
    // and mine never does.
    screen->showDetailForFriendWithUUID(ann->UUID(), today);
    EXPECT_TRUE(screen->hasDeferredAction());
    EXPECT_EQ(pushedDetail(), nullptr);
    // The fetch supplies the data that was waited for, and its completion during the loop run is
    // what sets off the held link.
    manager->fetchFriendDataIfTimeSinceLastFetchIsGreaterThan(0);
    runUntilIdle();
    EXPECT_FALSE(screen->hasDeferredAction());
    ASSERT_TRUE(pushedDetail());
    EXPECT_EQ(pushedDetail()->friendRecord(), ann);
    EXPECT_TRUE(log().containsLine("Block waiting on friend data, invoking now"));
    // The list and one page make two controllers; had both links acted there would be three.
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "only the latest link acted";
}

TEST_F(FriendListTest, LinksToNobodyOrToAnotherDayOpenNothing) {
    seed();
    auto screen = makeScreen();
    // Kept in a variable so that the log line can be matched to this exact identifier.
    const KQUUID stranger = KQUUID::random();
    screen->showDetailForFriendWithUUID(stranger, today);
    EXPECT_TRUE(log().containsLine("Couldn't find row for friend with UUID: " + stranger.UUIDString()));
    // The only day section starts today, so a date three days back falls in none.
    screen->showDetailForMeOnDate(KQDate(today.timeIntervalSinceReferenceDate() - 3 * kDay));
    EXPECT_TRUE(log().contains("Couldn't find friend list section for date: "));
    // Today's section does exist, so this link can fail only because there is no friend record for
    // me.
    KSTesting::setMe(*manager, nullptr);
    screen->showDetailForMeOnDate(today);
    // After all three links the list is still the only controller on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The sharing fixture's days as the app loads them: a tap on yesterday's row opens yesterday's page.
TEST_F(FriendListTest, ATapOnADaysRowShowsThatDayOnTheFriendsPage) {
    // The file has to be written before it is loaded. Ann appears only on the second day, so her
    // row is the first one of section 1.
    writeFile(kKSFixturePath, R"({"friends": [{"id": "me", "me": true, "name": "Me"}, {"id": "ann", "name": "Ann"}],
        "days": [{"date": "2026-01-01", "rows": [{"friend": "me", "move": 1}]},
                 {"date": "2025-12-31", "rows": [{"friend": "ann", "move": 400, "moveGoal": 400}]}]})");
    ASSERT_TRUE(KSLoadFixture(*manager));
    KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = true, .hasInitializedFriendData = true});
    auto screen = makeScreen();
    const auto& sections = screen->friendListSections();
    ASSERT_EQ(sections.size(), 2u);
    screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), {1, 0});
    ASSERT_TRUE(pushedDetail());
    auto date = std::dynamic_pointer_cast<QYFriendDetailDateCell>(pushedDetail()->itemView(0, 1));
    ASSERT_TRUE(date);
    // A tap hands over the end of the day, as the next test shows. A page that took that end for
    // the following midnight would read Thursday, Jan 1 instead.
    EXPECT_EQ(date->dateLabel()->text(), "Wednesday, Dec 31");
}

TEST_F(FriendListTest, ATapOpensTheDaysEndAndAPreviewItsStart) {
    seed();
    auto screen = makeScreen();
    screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), {0, 1});
    ASSERT_TRUE(pushedDetail());
    EXPECT_EQ(pushedDetail()->friendRecord(), ann);
    // Tap and preview pass different dates for the same section: the tap its end, 86400 seconds
    // after today's start, and the preview further down the start itself.
    EXPECT_EQ(pushedDetail()->snapshotDate(), screen->friendListSections()[0]->endDate());

    auto context = UXPreviewingContext::registerForPreviewing(screen, screen->tableView());
    const GRRect row = screen->tableView()->rectForRowAtIndexPath({0, 0});
    // The point is given in the table's coordinates, as the table is the source view of this
    // context. The middle of row 0 must therefore lead to me, not Ann.
    auto preview = std::dynamic_pointer_cast<QYFriendDetailCollectionViewController>(
        screen->previewingContextViewControllerForLocation(*context, {row.midX(), row.midY()}));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->friendRecord(), me);
    EXPECT_EQ(preview->snapshotDate(), today);
    // The controller itself sets the source rectangle while answering, and it must cover just the
    // pressed row.
    EXPECT_EQ(context->sourceRect(), row);
}

TEST_F(FriendListTest, PressToPreviewIsRegisteredOnlyWhilePressTouchIsAvailable) {
    seed();
    // With 1 the screen registers no preview and with 2 it does. The value is set before the
    // screen is made so that its first check sees it.
    UXTraitCollection::_setDevicePressTouchCapability(1);
    auto screen = makeScreen();
    EXPECT_FALSE(screen->previewingContext());
    UXTraitCollection::_setDevicePressTouchCapability(2);
    // A changed capability takes effect only when the screen is told of a trait change, so each
    // switch is followed by this call.
    screen->traitCollectionDidChange({});
    auto context = screen->previewingContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->sourceView(), screen->tableView());
    screen->traitCollectionDidChange({});
    EXPECT_EQ(screen->previewingContext(), context) << "an unchanged answer keeps the registration";
    UXTraitCollection::_setDevicePressTouchCapability(1);
    screen->traitCollectionDidChange({});
    EXPECT_FALSE(screen->previewingContext());
    GRPoint location;
    const GRRect row = screen->tableView()->rectForRowAtIndexPath({0, 0});
    // The lookup works in window coordinates, so the middle of the row is converted from the table
    // first. Searching from the window shows that the registration itself is gone, not merely the
    // screen's reference to it.
    EXPECT_FALSE(UXPreviewingContext::_contextAtWindowPoint(screen->tableView()->convertPointToView({row.midX(), row.midY()}, nullptr),
                                                            &location))
        << "the withdrawn registration answers no press";
}

TEST_F(FriendListTest, AtTheFriendLimitAddingShowsTheLimitAlert) {
    seed();
    std::vector<KSFriendRef> many;
    // Builds exactly the permitted number of friends, so the alert must come on reaching the limit
    // and not only past it.
    for (int64_t i = 0; i < kKSMaxNumberOfFriends; ++i) many.push_back(KSFriend::friendWithValues({.displayName = "F"}));
    auto screen = makeScreen();
    // With Ann as the only friend there is room for more, so the first call opens the add screen.
    screen->_inviteFriends();
    auto add = std::dynamic_pointer_cast<UXNavigationController>(screen->presentedViewController());
    ASSERT_TRUE(add);
    EXPECT_TRUE(std::dynamic_pointer_cast<QYAddFriendViewController>(add->topViewController()));
    // The add screen must be gone before the second call, or the presented controller read below
    // could still be this one.
    screen->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();

    KSTesting::setFriends(*manager, many);
    // No change notification is posted in between, so the number of friends has to be read at the
    // moment of the call.
    screen->_inviteFriends();
    auto alert = std::dynamic_pointer_cast<UXAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Friend Limit Reached");
    EXPECT_EQ(alert->message(), "You can share activity with up to 40 friends.");
}

TEST_F(FriendListTest, KeepsToPortraitAndFlashesItsWhiteIndicatorsOnEveryAppearance) {
    seed();
    auto screen = makeScreen();
    auto& table = *screen->tableView();
    EXPECT_EQ(table.indicatorStyle(), UXScrollViewIndicatorStyle::White);
    // Read before any call by hand, so it counts only the appearance caused by makeScreen().
    const int first = table.scrollIndicatorFlashes();
    EXPECT_EQ(first, 1) << "the first appearance flashes too";
    screen->viewDidAppear(false);
    EXPECT_EQ(table.scrollIndicatorFlashes(), first + 1);

    // The question goes to the outermost controller, so the answer has to come through the tab bar
    // and navigation controllers that hold the screen.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(tabs), UXInterfaceOrientationMask::Portrait);
    screen->_inviteFriends();
    auto add = std::dynamic_pointer_cast<UXNavigationController>(screen->presentedViewController());
    ASSERT_TRUE(add);
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(add), UXInterfaceOrientationMask::Portrait)
        << "the add friend screen's navigation controller does not turn either";
}

TEST_F(FriendListTest, PullToRefreshFetchesDataOlderThanThreeMinutesAndEnds) {
    seed();
    auto screen = makeScreen();
    screen->refreshControl()->_pullToRefresh();
    // The spinner runs until the loop is run, so its state is checked on both sides of that.
    EXPECT_TRUE(screen->refreshControl()->isRefreshing());
    runUntilIdle();
    EXPECT_FALSE(screen->refreshControl()->isRefreshing());
    // At exactly 180 seconds the data is not yet older than three minutes, so this pull fetches
    // nothing.
    advance(180);
    screen->refreshControl()->_pullToRefresh();
    runUntilIdle();
    // The age is now 181 seconds and the third pull fetches. Had the skipped pull restarted the
    // count, the age would be 1 and the total would stay at one fetch.
    advance(1);
    screen->refreshControl()->_pullToRefresh();
    runUntilIdle();
    EXPECT_EQ(KSTesting::fetches(*manager).size(), 2u);
}

}  // namespace
