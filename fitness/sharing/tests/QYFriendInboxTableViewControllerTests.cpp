// The inbox: sections by type, the cells of each type, what can be swiped
// and tapped, accept and ignore with their failures, remove and withdraw,
// animated rebuilds, the group message.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendInboxIncomingTableViewCell.h"
#include "fitness/sharing/QYFriendInboxOutgoingTableViewCell.h"
#include "fitness/sharing/QYFriendInboxTableViewCell.h"
#include "fitness/sharing/QYFriendInboxTableViewController.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/messages/QCMessagesFramework.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTestDriver.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"

namespace {

// The fixture fills the friend list manager's named sections with friends, presents the inbox in a
// navigation controller over a plain root, and calls the table's data source and delegate methods
// directly. Tests put their sections and script any failures before show(), which lays the window
// out; later changes are followed by an animated reload. Alerts are looked up on the navigation
// controller, and what reached the sharing client is read from a recorded list of calls.
class InboxTest : public SharingTestEnvironment {
protected:
    // Ann and Bo are member initialisers, so they exist before this runs. The base set-up comes
    // first, ahead of the use of the inherited manager.
    void SetUp() override {
        SharingTestEnvironment::SetUp();
        KSTesting::setFriends(*manager, {ann, bo});
        window->setRootViewController(rootController);
        window->makeKeyAndVisible();
    }
    // Sets the section of that name to one row per friend, in the order given. Calling it again
    // with an empty list empties the section, which is how the rebuild test takes an invitation
    // away.
    void put(const char* name, std::vector<KSFriendRef> friends) {
        KSTesting::SectionFixture fixture;
        for (auto& f : friends) fixture.rows.emplace_back(f, nullptr);
        KSTesting::setSection(*manager, name, KSTesting::makeSection(fixture));
    }
    // Each call builds a new inbox and replaces the navigation member, so alertOver(navigation)
    // looks at the latest one. A test that calls it twice dismisses the first presentation in
    // between.
    std::shared_ptr<QYFriendInboxTableViewController> show() {
        auto inbox = QYFriendInboxTableViewController::
            initWithFriendListManagerFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
                services);
        navigation = UXNavigationController::initWithRootViewController(inbox);
        rootController->presentViewControllerAnimatedCompletion(navigation, false, {});
        UXTestDriver::layout(*window);
        return inbox;
    }
    // Gives null both when nothing is presented and when what is presented is not an alert, so
    // callers assert on the result before reading it.
    std::shared_ptr<UXAlertController> alertOver(const std::shared_ptr<UXViewController>& controller) const {
        return std::dynamic_pointer_cast<UXAlertController>(controller->presentedViewController());
    }
    // Returns the arguments of the recorded calls with exactly this operation name, in recorded
    // order. An empty list means no such call was recorded.
    std::vector<std::string> calls(const std::string& operation) const {
        std::vector<std::string> list;
        for (const auto& c : KSTesting::clientCalls())
            if (c.operation == operation) list.push_back(c.argument);
        return list;
    }

    KSFriendRef ann = KSFriend::friendWithValues({.displayName = "Ann", .fullName = "Ann A", .destinations = {"ann@example.com"}});
    KSFriendRef bo = KSFriend::friendWithValues({.displayName = "Bo", .fullName = "Bo B", .isAwaitingInviteResponseFromMe = true});
    std::shared_ptr<UXViewController> rootController = UXViewController::init();
    std::shared_ptr<UXWindow> window = UXWindow::init();
    // Null until show() has run.
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(InboxTest, OnlyNonEmptySectionsInTypeOrderWithTheirCells) {
    // The sections are put in a different order from the one expected: requestingMeToCompete comes
    // out as 0, invitingMe as 1, noHiding as 2 and invitedByMe as 3. The order must therefore come
    // from the type and not from the set-up.
    put("invitedByMe", {ann});
    put("requestingMeToCompete", {ann});
    put("invitingMe", {bo});
    put("noHiding", {ann});
    auto inbox = show();
    auto& table = *inbox->tableView();
    ASSERT_EQ(inbox->numberOfSectionsInTableView(table), 4);
    struct Case { int64_t section; const char* header; };
    for (const auto& c : {Case{0, "Competition Invitations"}, Case{1, "Invitations"}, Case{2, "Sharing With"},
                          Case{3, "Invitations Sent"}})
        EXPECT_EQ(inbox->tableViewTitleForHeaderInSection(table, c.section), c.header);
    // The titles as the table draws them: the competition one gold, the others in the table's own colour.
    UXGraphicsContext drawn(table.bounds().size, false, 2);
    table._drawAppearanceInContext(drawn);
    std::map<std::string, UXColorRef> titleColours;
    // Each drawn text is kept with the colour of its first character. Should the same text be
    // drawn twice, the later colour wins.
    for (const auto& op : drawn.operations())
        if (op.kind == UXDrawOperation::Kind::DrawText && op.text)
            titleColours[op.text->string()] = op.text->attributesAtIndex(0).foregroundColor;
    // Headers are drawn in upper case, so "Invitations" is looked up as "INVITATIONS". A title
    // that was not drawn gives null.
    const auto colourOf = [&](const std::string& title) {
        auto found = titleColours.find(KQLocalizedUppercaseString(title));
        return found == titleColours.end() ? nullptr : found->second;
    };
    EXPECT_EQ(colourOf("Competition Invitations"), ks_lightCompetitionGold()) << "competition headers are gold";
    for (const char* plain : {"Invitations", "Sharing With", "Invitations Sent"}) {
        // Asserted first because the next line dereferences the colour.
        ASSERT_TRUE(colourOf(plain)) << plain;
        EXPECT_TRUE(colourOf(plain)->isEqual(*UXTableViewFooterTitleColor())) << plain;
    }
    EXPECT_EQ(table.indicatorStyle(), UXScrollViewIndicatorStyle::White);
    // Lets the presentation finish before the flashes are counted, so the exact step of one
    // further down belongs to the second viewDidAppear alone.
    runUntilIdle();
    const int flashes = table.scrollIndicatorFlashes();
    EXPECT_GE(flashes, 1) << "shown, it flashed its indicators";
    inbox->viewDidAppear(false);
    EXPECT_EQ(table.scrollIndicatorFlashes(), flashes + 1);

    // Competition requests and invitations share one cell class, so the cast alone cannot tell
    // them apart; the type and the accept button's colour do.
    auto competition = std::dynamic_pointer_cast<QYFriendInboxIncomingTableViewCell>(inbox->tableViewCellForRowAtIndexPath(table, {0, 0}));
    ASSERT_TRUE(competition);
    EXPECT_EQ(competition->type(), QYFriendInboxIncomingCellTypeCompetitionRequest);
    EXPECT_EQ(competition->acceptButton()->titleColorForState(UXControlState::Normal), ks_lightCompetitionGold());
    auto invitation = std::dynamic_pointer_cast<QYFriendInboxIncomingTableViewCell>(inbox->tableViewCellForRowAtIndexPath(table, {1, 0}));
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->type(), QYFriendInboxIncomingCellTypeInvitation);
    EXPECT_EQ(invitation->acceptButton()->titleColorForState(UXControlState::Normal), KVUIMetricColors::briskColors()->nonGradientTextColor());
    EXPECT_EQ(invitation->textLabel()->text(), "Bo B");
    auto ring = std::dynamic_pointer_cast<QYFriendInboxTableViewCell>(inbox->tableViewCellForRowAtIndexPath(table, {2, 0}));
    ASSERT_TRUE(ring);
    // Ann was built without any activity data, so the summary seen here is one supplied for the
    // empty rings.
    EXPECT_TRUE(ring->ringView()->activitySummary()) << "empty rings for a friend whose data I may see";
    auto outgoing = std::dynamic_pointer_cast<QYFriendInboxOutgoingTableViewCell>(inbox->tableViewCellForRowAtIndexPath(table, {3, 0}));
    ASSERT_TRUE(outgoing);
    EXPECT_EQ(outgoing->detailLabel()->text(), ann->ks_invitedDurationString());

    // Swipes: withdrawing always; removing an inviting friend only once no answer is awaited.
    EXPECT_TRUE(inbox->tableViewCanEditRowAtIndexPath(table, {3, 0}));
    // This row is Bo, who is set up as still awaiting my answer.
    EXPECT_FALSE(inbox->tableViewCanEditRowAtIndexPath(table, {1, 0}));
    EXPECT_FALSE(inbox->tableViewCanEditRowAtIndexPath(table, {2, 0}));
    // Taps: invitations do nothing, a competition request opens the detail.
    inbox->tableViewDidSelectRowAtIndexPath(table, {1, 0});
    // The two taps that do nothing come before the one that pushes, so a stack of one controller
    // shows that neither of them opened anything.
    inbox->tableViewDidSelectRowAtIndexPath(table, {3, 0});
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    inbox->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    EXPECT_TRUE(std::dynamic_pointer_cast<QYFriendDetailCollectionViewController>(navigation->topViewController()));
}

// The name, Ignore and Accept sit side by side from left to right, each button as wide as its title.
TEST_F(InboxTest, AnInvitationsNameAndButtonsSitSideBySide) {
    // The cell stands alone here with no table to size it, so its frame is set by hand before
    // layout.
    auto cell = QYFriendInboxIncomingTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "incoming");
    cell->setFriend(bo);
    cell->setFrame({0, 0, 375, QYFriendInboxIncomingTableViewCell::preferredHeight()});
    cell->layoutIfNeeded();
    const GRRect name = cell->textLabel()->frame(), ignore = cell->ignoreButton()->frame(), accept = cell->acceptButton()->frame();
    // Asking the title label for its size with no limit gives the title's natural width; a
    // narrower button would cut the title short.
    for (const auto& button : {cell->ignoreButton(), cell->acceptButton()})
        EXPECT_GE(button->frame().width(), button->titleLabel()->sizeThatFits({0, 0}).width) << *button->titleLabel()->text();
    EXPECT_GT(name.width(), 0);
    EXPECT_LE(name.maxX(), ignore.minX());
    EXPECT_LE(ignore.maxX(), accept.minX());
    EXPECT_LE(accept.maxX(), cell->contentView()->bounds().width());
}

TEST_F(InboxTest, AcceptingAtTheLimitShowsTheLimitAlertAndNeverCallsTheManager) {
    put("invitingMe", {bo});
    std::vector<KSFriendRef> many;
    // The list ends up exactly at the maximum, so the limit must already apply when the count
    // equals it.
    for (int64_t i = 0; i < kKSMaxNumberOfFriends; ++i) many.push_back(KSFriend::friendWithValues({}));
    KSTesting::setFriends(*manager, many);
    auto inbox = show();
    auto cell = std::dynamic_pointer_cast<QYFriendInboxIncomingTableViewCell>(inbox->tableViewCellForRowAtIndexPath(*inbox->tableView(), {0, 0}));
    cell->acceptButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // No idle wait comes before this look-up: the limit alert has to be up as soon as the tap
    // returns.
    auto alert = alertOver(navigation);
    ASSERT_TRUE(alert) << "over what the root presents";
    EXPECT_EQ(alert->title(), "Friend Limit Reached");
    EXPECT_TRUE(calls("acceptInviteRequestFromFriendWithUUID:completion:").empty());
}

TEST_F(InboxTest, FailuresShowTheirAlertsAndAFailedWithdrawReloadsOnOK) {
    put("invitingMe", {ann});
    put("requestingMeToCompete", {ann});
    put("invitedByMe", {bo});
    // Four operations are scripted to fail, one for each case in the table below.
    for (const char* op : {"acceptInviteRequestFromFriendWithUUID:completion:", "ignoreInviteRequestFromFriendWithUUID:completion:",
                           "ignoreCompetitionRequestFromFriendWithUUID:completion:", "sendWithdrawInviteRequestToFriendWithUUID:completion:"})
        KSTesting::scriptAnswer(op, {.outcome = KSTesting::Outcome::Failure});
    auto inbox = show();
    auto& table = *inbox->tableView();
    // With these sections the competition request is 0, the invitation is 1 and the sent
    // invitation is 2. The cell is fetched anew on each call, so a case does not hold on to one
    // from before an earlier alert.
    auto incoming = [&](int64_t section) {
        return std::dynamic_pointer_cast<QYFriendInboxIncomingTableViewCell>(inbox->tableViewCellForRowAtIndexPath(table, {section, 0}));
    };
    struct Case { std::function<void()> act; const char* title; };
    const Case cases[] = {
        {[&] { incoming(1)->acceptButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }, "The invitation could not be accepted."},
        {[&] { incoming(1)->ignoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }, "The invitation could not be ignored."},
        {[&] { incoming(0)->ignoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside); }, "The competition invitation could not be ignored."},
        {[&] { inbox->tableViewCommitEditingStyleForRowAtIndexPath(table, UXTableViewCellEditingStyle::Delete, {2, 0}); },
         "The invitation could not be withdrawn."},
    };
    for (const auto& c : cases) {
        c.act();
        runUntilIdle();
        auto alert = alertOver(navigation);
        ASSERT_TRUE(alert) << c.title;
        EXPECT_EQ(alert->title(), c.title);
        if (std::string(c.title) == "The invitation could not be withdrawn.") {
            // Clearing just before the tap means that whatever is recorded afterwards came from
            // the OK action.
            table.clearUpdates();
            ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
            ASSERT_FALSE(table.updates().empty());
            EXPECT_EQ(table.updates().back().kind, UXTableViewUpdate::Kind::ReloadData);
        } else {
            ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
        }
        // Lets the dismissal finish, since the next case looks for its alert in the same place.
        runUntilIdle();
    }
    // A single entry with Bo's identifier shows that OK reloads the table without sending the
    // withdrawal again.
    EXPECT_EQ(calls("sendWithdrawInviteRequestToFriendWithUUID:completion:"), std::vector<std::string>{bo->UUID().UUIDString()});
}

TEST_F(InboxTest, AnimatedRebuildsMoveWholeSectionsAndRows) {
    put("invitingMe", {ann});
    put("noHiding", {bo});
    auto inbox = show();
    auto& table = *inbox->tableView();
    // Drops what showing the inbox recorded, so the list below holds the rebuild alone.
    table.clearUpdates();
    // Ann accepted: her invitation section empties and she joins the active friends.
    put("invitingMe", {});
    put("noHiding", {bo, ann});
    put("hidingDataFromMe", {bo});
    inbox->reloadDataAnimated(true);
    std::vector<UXTableViewUpdate::Kind> kinds;
    for (const auto& u : table.updates()) kinds.push_back(u.kind);
    EXPECT_EQ(kinds, (std::vector<UXTableViewUpdate::Kind>{UXTableViewUpdate::Kind::DeleteSections, UXTableViewUpdate::Kind::DeleteRows,
                                                           UXTableViewUpdate::Kind::InsertSections, UXTableViewUpdate::Kind::InsertRows}));
    // Deletions are numbered by the old table and insertions by the new one. Invitations were
    // section 0 and go; noHiding moves up from 1 to 0, and hidingDataFromMe comes in as the new
    // section 1.
    EXPECT_EQ(table.updates()[0].sections, std::vector<int64_t>{0});
    EXPECT_EQ(table.updates()[2].sections, std::vector<int64_t>{1});
    EXPECT_EQ(inbox->numberOfSectionsInTableView(table), 2);

    // A locally removed row leaves its section present and empty until the next rebuild.
    table.reloadData();
    // Section 1 holds Bo alone, so this takes it from one row to none while the section count
    // stays at 2.
    inbox->removeCellAtIndexPath({1, 0});
    EXPECT_EQ(inbox->numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(inbox->tableViewNumberOfRowsInSection(table, 1), 0);
}

TEST_F(InboxTest, TheGroupMessageNeedsTextsAndAnActiveFriend) {
    put("noHiding", {ann});
    auto inbox = show();
    ASSERT_EQ(inbox->navigationItem()->rightBarButtonItems().size(), 2u);
    inbox->_sendMessageButtonTapped();
    // One launch is expected, with Ann's only destination as its recipients; the outer list is the
    // launches, the inner one the recipients.
    EXPECT_EQ(KSTesting::messagesLaunches(), (std::vector<std::vector<std::string>>{{"ann@example.com"}}));
    // The root must be free again before show() presents a second inbox from it.
    rootController->dismissViewControllerAnimatedCompletion(false, {});
    runUntilIdle();

    // Set before the new inbox is built. It then has one bar button fewer than the first, 1
    // instead of 2, though Ann is still an active friend.
    QCMessagesTesting::setCanSendText(false);
    EXPECT_EQ(show()->navigationItem()->rightBarButtonItems().size(), 1u);
}

}  // namespace
