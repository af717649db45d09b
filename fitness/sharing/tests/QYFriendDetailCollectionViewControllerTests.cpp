// The friend detail screen: its eleven sections with their counts, sizes and
// insets, the hidden-data rule, my own day, the footnote, headers and footer
// lines, the awards, the refresh and a friend removed elsewhere.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendDetailActionCell.h"
#include "fitness/sharing/QYFriendDetailCollectionViewController.h"
#include "fitness/sharing/QYFriendDetailDateCell.h"
#include "fitness/sharing/QYFriendDetailGoalCell.h"
#include "fitness/sharing/QYFriendDetailThreeRingCell.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/QYActivityOWDMessages.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/messages/QCMessagesFramework.h"
#include "platform/contactsinterface/PCContactStyle.h"
#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSClient.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJQuantity.h"
#include "fitness/sharing/tests/SharingTestEnvironment.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Screen = QYFriendDetailCollectionViewController;
// The key that ties a day together: snapshot() carries it, and the records file their workouts and
// awards under it. Data filed under another index does not belong to the day on the screen.
constexpr int64_t kIndex = 9000;
// Seconds in a day, the unit in which the tests move dates.
constexpr double kDay = 86400;

// Runs the screen inside a navigation controller and a window, and reads its sections back through
// the screen's own count, size and item methods. The records are built by hand for each test,
// while the friend list itself is used only by the refresh test.
class FriendDetailTest : public SharingTestEnvironment {
protected:
    void SetUp() override {
        SharingTestEnvironment::SetUp();
        // Version 8 is the one that passes the watch checks in these tests. A test about an older
        // watch pairs it again before it calls show().
        pairWatchOfVersion(8);
    }
    // A day with 300 of 400 kcal. Steps and pushes differ clearly, 5000 against 700, so a test can
    // tell from the number which of the two a cell shows. The argument goes into the snapshot
    // unchanged; the wheelchair test passes 2.
    _XJFitnessFriendActivitySnapshotRef snapshot(int64_t wheelchairUse = 1) {
        XJActivitySummary::Values summary;
        summary.activeEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 300);
        summary.activeEnergyBurnedGoal = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 400);
        summary.stepCount = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count"), 5000);
        summary.pushCount = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count"), 700);
        return _XJFitnessFriendActivitySnapshot::snapshotWithValues({.snapshotIndex = kIndex,
                                                                     .startDate = day,
                                                                     .endDate = KQDate(day.timeIntervalSinceReferenceDate() + kDay),
                                                                     .activitySummary = XJActivitySummary::activitySummaryWithValues(summary),
                                                                     .wheelchairUse = wheelchairUse});
    }
    // The date is passed beside the snapshot, so a screen opened with a null snapshot still has
    // its day. Each call replaces navigation and shown, and a test that opens several screens
    // finds only the latest through them.
    std::shared_ptr<Screen> show(const KSFriendRef& record, _XJFitnessFriendActivitySnapshotRef daySnapshot) {
        auto screen = Screen::
            initWithFriendListManagerFriendManagerFriendSnapshotSnapshotDateAchievementsDataProviderWorkoutDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
                services, record, std::move(daySnapshot), day);
        navigation = UXNavigationController::initWithRootViewController(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // The layout pass comes last, after the window has its root and is visible, so that the
        // items and their sizes can be read as soon as show() returns.
        UXTestDriver::layout(*window);
        shown = screen;
        return screen;
    }
    // Returns the number of items of each section in order. Comparing the whole list also catches
    // a section that was added or moved.
    static std::vector<int64_t> counts(const Screen& screen) {
        std::vector<int64_t> out;
        for (int64_t s = 0; s < screen.numberOfSections(); ++s) out.push_back(screen.numberOfItemsInSection(s));
        return out;
    }
    // Collects the titles from the top row down. A row without a title gives an empty string and
    // so still takes its place in the list.
    static std::vector<std::string> actionTitles(const Screen& screen) {
        std::vector<std::string> titles;
        // The loop has no count of its own: it ends at the first index where the screen has no
        // action cell to give, which also makes an empty section return an empty list.
        for (int64_t i = 0;; ++i) {
            auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(screen.itemView(Screen::SectionActions, i));
            if (!row) return titles;
            titles.push_back(row->title().value_or(""));
        }
    }
    // Only the activity type is filled in, which is enough for tests that count the rows.
    static KSFriendWorkoutRef workout() { return KSFriendWorkout::friendWorkoutWithValues({.activityType = 37}); }
    // The awards differ only in template name and day of the month, so their order is decided by
    // the day argument. In here that name means the argument and not the fixture's date.
    static KSFriendAchievementRef award(const std::string& name, int64_t day) {
        return KSFriendAchievement::friendAchievementWithValues({.templateUniqueName = name, .earnedDateComponents = JEHDateComponentsForYearMonthDay(2024, 1, day)});
    }

    // Three days back, so the day shown is a past one and dates around it can be formed by whole
    // days. It is fixed when the fixture is built, so every use in one test agrees.
    KQDate day = KQDate(KQDate::now().timeIntervalSinceReferenceDate() - 3 * kDay);
    std::shared_ptr<UXNavigationController> navigation;
    // The screen of the latest show(), kept apart from the navigation controller because a screen
    // can be popped or can present an alert of its own.
    std::shared_ptr<UXViewController> shown;
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(FriendDetailTest, ACompetingFriendFillsTheSectionsWithTheirSizesAndInsets) {
    auto ann = KSFriend::friendWithValues(
        {.displayName = "Ann",
         .competitions = {KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = KQDate::now()})},
         .friendWorkouts = {{kIndex, {workout(), workout()}}},
         .friendAchievements = {{kIndex, {award("CompetitionWinB", 3), award("CompetitionWinA", 2), award("CompetitionWinB", 1)}}}});
    auto screen = show(ann, snapshot());
    // By section: rings and date, then one item each in sections 1 to 4, two goals each in 5 and
    // 6, the two workouts, one item that holds all awards, four actions and the footnote.
    EXPECT_EQ(counts(*screen), (std::vector<int64_t>{2, 1, 1, 1, 1, 2, 2, 2, 1, 4, 1}));
    EXPECT_EQ(screen->navigationItem()->title(), "Ann");

    const double width = screen->view()->bounds().width();
    // The 32 points are the insets of 16 on both sides, which the inset table below expects for
    // the sections with this width.
    const double content = width - 32;
    auto rings = std::dynamic_pointer_cast<QYFriendDetailThreeRingCell>(screen->itemView(0, 0));
    ASSERT_TRUE(rings);
    EXPECT_EQ(screen->sizeForItem(0, 0), GRSize(rings->preferredWidth(), rings->preferredHeight()));
    // The date takes what the rings leave of the row, so the two items together fill exactly the
    // width and stay on one line. The rings' width depends on the hidden state, and the date's
    // with it.
    EXPECT_EQ(screen->sizeForItem(0, 1), GRSize(width - rings->preferredWidth(), rings->preferredHeight()));
    EXPECT_EQ(screen->sizeForItem(4, 0), GRSize(content, QYFriendDetailGoalCell::preferredHeight()));
    EXPECT_EQ(screen->sizeForItem(5, 1), screen->sizeForItem(5, 0)) << "stand takes exercise's size";
    EXPECT_LE(screen->sizeForItem(5, 0).width, content);
    EXPECT_EQ(screen->sizeForItem(7, 1), GRSize(content, 72));
    EXPECT_EQ(screen->sizeForItem(8, 0), GRSize(width, 70));
    // Awards and action rows run from edge to edge and have no side insets.
    EXPECT_EQ(screen->sizeForItem(9, 3), GRSize(width, QYFriendDetailActionCell::preferredHeight()));

    struct Inset {
        int64_t section;
        UXEdgeInsets insets;
    };
    for (const auto& c : {Inset{0, {}}, Inset{1, {0, 16, 0, 16}}, Inset{7, {0, 16, 0, 16}}, Inset{8, {0, 0, 30, 0}}, Inset{9, {}}, Inset{10, {0, 16, 0, 16}}})
        EXPECT_EQ(screen->insetForSection(c.section), c.insets) << c.section;

    // One competition row (the rules: the competition runs), then mute, hide, remove.
    EXPECT_EQ(actionTitles(*screen), (std::vector<std::string>{ann->ks_competitionLearnMoreDetailAction(), "Mute Notifications",
                                                               "Hide My Activity", "Remove Friend"}));

    // Awards oldest first; the second award of one template is dropped and logged.
    ASSERT_EQ(screen->sortedAchievements().size(), 2u);
    // The input is B on day 3, A on day 2, B on day 1. A comes first in the result, so the B that
    // was kept is the one of day 3, met first in the input; the B of day 1 would have sorted
    // before A.
    EXPECT_EQ(screen->sortedAchievements()[0]->achievementTemplate()->uniqueName(), "CompetitionWinA");
    EXPECT_TRUE(log().containsLine("Dropping duplicate achievement: <private>"));
}

TEST_F(FriendDetailTest, HiddenDataOrNoSnapshotEmptiesTheMiddleSectionsOnly) {
    auto hiding = KSFriend::friendWithValues(
        {.displayName = "Bo",
         .competitions = {KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = KQDate::now()})},
         .friendWorkouts = {{kIndex, {workout()}}},
         .dateActivityDataHiddenFromMe = KQDate(day.timeIntervalSinceReferenceDate() - kDay)});
    auto screen = show(hiding, snapshot());
    EXPECT_TRUE(screen->dataIsHidden());
    // Sections 3 to 8 are empty although the snapshot and a workout are there. Sections 1 and 2
    // stay, because the competition still runs, and two of the four actions remain.
    EXPECT_EQ(counts(*screen), (std::vector<int64_t>{2, 1, 1, 0, 0, 0, 0, 0, 0, 2, 1}));
    EXPECT_EQ(actionTitles(*screen), (std::vector<std::string>{"Hide My Activity", "Remove Friend"}));
    auto date = std::dynamic_pointer_cast<QYFriendDetailDateCell>(screen->itemView(0, 1));
    ASSERT_TRUE(date);
    // The second item of the top row says since when the data is hidden, in place of the day.
    EXPECT_EQ(date->dateLabel()->text(), hiding->ks_simpleHiddenFromString());
    // The 82 points are the width of the small rings, so the cell was put into its hidden state
    // and not merely left without a summary.
    EXPECT_EQ(std::dynamic_pointer_cast<QYFriendDetailThreeRingCell>(screen->itemView(0, 0))->preferredWidth(), 82) << "hidden-data rings";

    // The day before the hiding began still shows.
    auto visible = show(hiding, _XJFitnessFriendActivitySnapshot::snapshotWithValues(
                                    {.snapshotIndex = kIndex, .endDate = KQDate(day.timeIntervalSinceReferenceDate() - 2 * kDay)}));
    EXPECT_FALSE(visible->dataIsHidden());

    // The workout is filed under index 0 on purpose: a missing snapshot must not be read as one
    // with index 0, or this workout would appear.
    auto noSnapshot = show(KSFriend::friendWithValues({.displayName = "Cy", .friendWorkouts = {{0, {workout()}}}}), nullptr);
    // Here sections 1 and 2 are empty as well, because this friend has no competition. The actions
    // do not need a snapshot.
    EXPECT_EQ(counts(*noSnapshot), (std::vector<int64_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1}));
}

TEST_F(FriendDetailTest, HeadersAndFooterLinesFollowWhatTheSectionsHold) {
    auto ann = KSFriend::friendWithValues(
        {.displayName = "Ann",
         .competitions = {KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = KQDate::now()})},
         .friendWorkouts = {{kIndex, {workout()}}}});
    auto screen = show(ann, snapshot());
    struct Header {
        int64_t section;
        double height;
        const char* text;
    };
    // Section 8 has no awards in this record, so its header has no height. Sections 0 and 9 hold
    // items and still have no header.
    for (const auto& c : {Header{1, 30, "Competition"}, Header{3, 30, "Wins"},
                          Header{4, 24, "Activity"}, Header{7, 50, "Workouts"}, Header{8, 0, nullptr},
                          Header{0, 0, nullptr}, Header{9, 0, nullptr}}) {
        EXPECT_EQ(screen->referenceSizeForHeaderInSection(c.section).height, c.height) << c.section;
        auto label = screen->headerLabelForSection(c.section);
        // A missing label and a label without text both compare as an empty string, so a null text
        // in the table accepts either.
        EXPECT_EQ(label ? label->text().value_or("") : "", c.text ? c.text : "") << c.section;
    }
    auto workouts = screen->headerLabelForSection(7);
    // The baseline is the label's bottom plus the descender. With a negative descender the label's
    // frame reaches below the header's 50 points while the letters stand on its edge.
    EXPECT_DOUBLE_EQ(workouts->frame().maxY() + workouts->font()->descender(), 50) << "the baseline on the bottom edge";
    EXPECT_EQ(workouts->frame().x(), 16);

    // Lines: not after section 0 or 2, not in the score section while it runs, not after the last filled section.
    EXPECT_EQ(screen->referenceSizeForFooterInSection(0), GRSize(0, 0));
    // Section 1 keeps the half point of its footer while the line itself is left out, so height
    // and line have to be asked for separately.
    EXPECT_EQ(screen->referenceSizeForFooterInSection(1).height, 0.5);
    EXPECT_EQ(screen->footerLineForSection(1), nullptr);
    EXPECT_EQ(screen->referenceSizeForFooterInSection(2), GRSize(0, 0));
    ASSERT_TRUE(screen->footerLineForSection(4));
    // The line starts 16 points in and runs to the far edge, hence the width less 16 and not less
    // 32.
    EXPECT_EQ(screen->footerLineForSection(4)->frame(), GRRect(16, 0, screen->referenceSizeForFooterInSection(4).width - 16, 0.5));
    EXPECT_EQ(screen->referenceSizeForFooterInSection(8), GRSize(0, 0)) << "empty";
    EXPECT_EQ(screen->referenceSizeForFooterInSection(10), GRSize(0, 0)) << "last";

    // Without competition or history: no score headers; section 4 keeps its height without a label.
    auto plain = show(KSFriend::friendWithValues({.displayName = "Bo"}), snapshot());
    EXPECT_EQ(plain->referenceSizeForHeaderInSection(1).height, 0);
    EXPECT_EQ(plain->referenceSizeForHeaderInSection(4).height, 24);
    EXPECT_EQ(plain->headerLabelForSection(4), nullptr);
}

TEST_F(FriendDetailTest, FootnoteEmptyIsZeroSizedAndTheCompetitionLineStartsWithANewline) {
    auto plain = show(KSFriend::friendWithValues({.displayName = "Bo"}), snapshot());
    // An empty footnote keeps its item and gives it no size, so the section's count is the same
    // with or without a text.
    EXPECT_EQ(plain->numberOfItemsInSection(10), 1);
    EXPECT_EQ(plain->sizeForItem(10, 0), GRSize(0, 0));

    auto competing = KSFriend::friendWithValues(
        {.displayName = "Ann", .competitions = {KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = KQDate::now()})}});
    auto screen = show(competing, snapshot());
    auto label = std::dynamic_pointer_cast<UXLabel>(screen->itemView(10, 0));
    ASSERT_TRUE(label && label->attributedText());
    EXPECT_EQ(label->attributedText()->string(), "\n" + competing->ks_competitionStatusBreadcrumbString());
    // The text begins with an empty line, so the item has to be higher than two scaled steps of
    // 12; a height for the visible line alone would cut it off.
    EXPECT_GT(screen->sizeForItem(10, 0).height, 2 * label->font()->_scaledValueForValue(12));

    auto sharing = KSFriend::friendWithValues({.displayName = "Cy", .dateForLatestRelationshipStart = day});
    auto since = show(sharing, snapshot());
    // Without a competition the footnote is the sharing duration, and it starts without the
    // newline.
    EXPECT_EQ(std::dynamic_pointer_cast<UXLabel>(since->itemView(10, 0))->attributedText()->string(), sharing->ks_detailedSharingDurationString());
}

TEST_F(FriendDetailTest, MyOwnDayHasABulletTitleNoActionsAndTheWatchDecidesTheFootnote) {
    auto me = KSFriend::friendWithValues({.isMe = true, .displayName = "Me"});
    // The watch is paired before show(), so the old version is already in place when the screen
    // works out its footnote.
    pairWatchOfVersion(4);
    auto old = show(me, snapshot());
    // The title of my own day is the name with a bullet directly before it.
    EXPECT_EQ(old->navigationItem()->title(), "\u2022Me");
    EXPECT_EQ(old->numberOfItemsInSection(Screen::SectionActions), 0);
    EXPECT_EQ(old->sharingInfoText(), "Update your Orvane Watch to share activity.");
    EXPECT_TRUE(log().containsLine("Registered a callback for Watch pairing changed notifications"));

    pairWatchOfVersion(8);
    // The answer is scripted before the screen opens, since the question is sent without any
    // further step of the test. The answer arrives while the loop runs, which is why the texts are
    // read only after runUntilIdle.
    KSTesting::scriptAnswer("hasMultipleDevicesSharingDataForSnapshotIndex:completion:", {.value = true});
    auto several = show(me, snapshot());
    runUntilIdle();
    EXPECT_EQ(several->sharingInfoText(), "Activity from more than one watch this day.");
    // The item is read again as well as the text: a late answer has to reach the label on the
    // screen and not just the stored string.
    EXPECT_EQ(std::dynamic_pointer_cast<UXLabel>(several->itemView(10, 0))->attributedText()->string(), "Activity from more than one watch this day.")
        << "the answer rebuilds";

    KSTesting::scriptAnswer("hasMultipleDevicesSharingDataForSnapshotIndex:completion:", {.value = false});
    auto single = show(me, snapshot());
    runUntilIdle();
    // One watch only is nothing worth a note, so the footnote stays empty.
    EXPECT_EQ(single->sharingInfoText(), "");
}

TEST_F(FriendDetailTest, AWheelchairUserSeesPushesAndNoDistance) {
    auto screen = show(KSFriend::friendWithValues({.displayName = "Dee"}), snapshot(2));
    auto stand = std::dynamic_pointer_cast<QYFriendDetailGoalCell>(screen->itemView(5, 1));
    auto steps = std::dynamic_pointer_cast<QYFriendDetailGoalCell>(screen->itemView(6, 0));
    auto distance = screen->itemView(6, 1);
    // The distance has to be there even though it is not shown, as its hidden flag is read below.
    ASSERT_TRUE(stand && steps && distance);
    EXPECT_EQ(stand->titleLabel()->text(), "Roll");
    EXPECT_EQ(steps->titleLabel()->text(), "Pushes");
    // The cell may hold its value as styled or as plain text; both are accepted, because only the
    // number matters here.
    const std::string value = steps->subtitleLabel()->attributedText() ? steps->subtitleLabel()->attributedText()->string() : steps->subtitleLabel()->text().value_or("");
    // 700 is the snapshot's push count. Had the screen only changed the title and kept the steps,
    // the text would hold 5000.
    EXPECT_NE(value.find("700"), std::string::npos) << value;
    EXPECT_TRUE(distance->isHidden());
    EXPECT_EQ(screen->numberOfItemsInSection(6), 2) << "the distance keeps its place";
}

TEST_F(FriendDetailTest, ARefreshFollowsTheListAndAFriendRemovedElsewhereIsNoRecord) {
    auto ann = KSFriend::friendWithValues({.displayName = "Ann"});
    KSTesting::setFriends(*manager, {ann});
    auto screen = show(ann, snapshot());
    // The first record has no workouts, so the row found after the refresh can only come from the
    // new record.
    EXPECT_EQ(screen->numberOfItemsInSection(Screen::SectionWorkouts), 0);

    // The new record has the same UUID and another name: the screen finds its friend by UUID. It
    // also carries the day's snapshot under kIndex, from which the refreshed screen can take its
    // data.
    auto renamed = KSFriend::friendWithValues({.UUID = ann->UUID(),
                                               .displayName = "Annie",
                                               .snapshots = {{kIndex, snapshot()}},
                                               .friendWorkouts = {{kIndex, {workout()}}}});
    KSTesting::setFriends(*manager, {renamed});
    // Changing the list is one step and announcing it another. The screen follows the
    // announcement, and its work is done only after the loop has run.
    KSTesting::postFriendListChanged(*manager);
    runUntilIdle();
    EXPECT_EQ(screen->navigationItem()->title(), "Annie");
    EXPECT_EQ(screen->numberOfItemsInSection(Screen::SectionWorkouts), 1);

    KSTesting::setFriends(*manager, {});
    KSTesting::postFriendListChanged(*manager);
    runUntilIdle();
    EXPECT_EQ(screen->friendRecord(), nullptr);
    EXPECT_EQ(screen->navigationItem()->title(), "Annie") << "the title stays";
    // With no record left, sections 3 to 8 must be empty even though the screen was showing the
    // day a moment before, and no action remains that could act on a missing friend.
    for (int64_t s = 3; s <= 8; ++s) EXPECT_EQ(screen->numberOfItemsInSection(s), 0) << s;
    EXPECT_EQ(screen->numberOfItemsInSection(Screen::SectionActions), 0);
}

// ---- acting on the screen

class FriendDetailActionsTest : public FriendDetailTest {
protected:
    void SetUp() override {
        FriendDetailTest::SetUp();
        // The reporter is shared by the whole process. One is installed for each test so that the
        // friend changes are submitted and friendChanges() can read them.
        FitnessOWDReporter::setSharedOWDReporter(FitnessOWDReporter::initWithServerConnection(OWDServerConnection::initWithComponentId(67)));
    }
    void TearDown() override {
        // Removed before the base class tears down its environment, in the reverse order of SetUp,
        // so no reporter is left for the next test.
        FitnessOWDReporter::setSharedOWDReporter(nullptr);
        FriendDetailTest::TearDown();
    }
    // The row of an action type, and a tap on it.
    int64_t rowOf(const Screen& screen, int64_t type) const {
        // Looks a row up by type, since its position depends on the record: a running competition,
        // for one, adds a row on top. As the tests use them, type 0 mutes, 1 hides or shows, 2
        // removes, 3 requests a competition and 4 accepts one. The result is -1 when there is no
        // such row.
        for (int64_t i = 0;; ++i) {
            auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(screen.itemView(Screen::SectionActions, i));
            if (!row) return -1;
            if (row->actionType() == type) return i;
        }
    }
    // Through the screen's collection view, as a finger's tap on the row.
    static bool tapItem(Screen& screen, int64_t item) {
        auto view = std::dynamic_pointer_cast<UXCollectionView>(screen.collectionViewAsView());
        // False when the view is no collection view or does not take the selection. The caller
        // decides whether that is a failure.
        return view && view->_selectItem(UXIndexPath::indexPathForItemInSection(item, Screen::SectionActions));
    }
    std::shared_ptr<QYFriendDetailActionCell> tap(Screen& screen, int64_t type) {
        const int64_t item = rowOf(screen, type);
        // EXPECT and not ASSERT, because ASSERT returns without a value and can stand only in
        // functions that return void.
        EXPECT_GE(item, 0) << type;
        EXPECT_TRUE(tapItem(screen, item)) << type;
        // The row is fetched again after the tap, from the same position, so the caller sees the
        // cell as the tap left it.
        return std::dynamic_pointer_cast<QYFriendDetailActionCell>(screen.itemView(Screen::SectionActions, item));
    }
    // The topmost alert shown over the navigation controller or over the screen.
    std::shared_ptr<UXAlertController> shownAlert() const {
        // The navigation controller is asked first and the screen second, because some alerts are
        // shown over the root. After a pop only the first way still leads to the alert.
        for (std::shared_ptr<UXViewController> from : {std::static_pointer_cast<UXViewController>(navigation), shown}) {
            std::shared_ptr<UXViewController> top = from;
            while (top && top->presentedViewController()) top = top->presentedViewController();
            // Only the end of the chain counts: an alert with something else presented on top of
            // it is not found.
            if (auto found = std::dynamic_pointer_cast<UXAlertController>(top)) return found;
        }
        return nullptr;
    }
    static std::vector<std::string> calls() {
        std::vector<std::string> names;
        // Operation and detail are joined by a space. An operation without a detail therefore ends
        // in a space, which the expected strings must contain.
        for (const auto& call : KSTesting::clientCalls()) names.push_back(call.operation + " " + call.detail);
        return names;
    }
    // Lists the reported friend actions in the order of their submission. They add up over a test,
    // so a later check reads back() or expects the earlier ones too.
    static std::vector<QYActivityOWDFriendAction> friendChanges() {
        std::vector<QYActivityOWDFriendAction> actions;
        for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(kQYFriendChangeMetricIdentifier))
            if (auto event = std::dynamic_pointer_cast<QYActivityOWDActivityCompanionFriendChangeEvent>(metric.record)) actions.push_back(event->action());
        return actions;
    }
};

TEST_F(FriendDetailActionsTest, AMuteRowWaitsForItsAnswerAndAFailureAlertsOverTheRoot) {
    auto screen = show(KSFriend::friendWithValues({.displayName = "Ann", .isMuted = true}), snapshot());
    // The deferred answer is held until releaseDeferredAnswers, which gives the test time to look
    // at the row while the call is under way.
    KSTesting::scriptAnswer("setMuteEnabled:forFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Failure, .deferred = true});
    auto row = tap(*screen, 0);
    EXPECT_FALSE(row->isUserInteractionEnabled());
    // Tapped through tapItem and without a check of its result, because a waiting row may refuse
    // the selection; tap() would report that as a failure.
    tapItem(*screen, rowOf(*screen, 0));
    // The friend is muted, so the tap asks for 0, unmuting. One entry for two taps shows that no
    // second call went out.
    EXPECT_EQ(calls(), (std::vector<std::string>{"setMuteEnabled:forFriendWithUUID:completion: 0"})) << "a second tap does nothing";
    KSTesting::releaseDeferredAnswers();
    runUntilIdle();
    // The row must be usable again after a failure too, otherwise the user could not try once
    // more.
    EXPECT_TRUE(row->isUserInteractionEnabled());
    auto failure = shownAlert();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title(), "Unmute Notifications");
    EXPECT_EQ(failure->message(), "Notifications from Ann could not be unmuted.");
    EXPECT_TRUE(friendChanges().empty()) << "muting counts nothing";
}

TEST_F(FriendDetailActionsTest, ACompetitionAwaitingMyAnswerOffersAcceptWithTheGoldPendingBadge) {
    auto screen = show(KSFriend::friendWithValues({.displayName = "Ann", .isAwaitingCompetitionResponseFromMe = true}), snapshot());
    // Only the record's flag brings this row; the friend has no competition in the list.
    const int64_t item = rowOf(*screen, 4);
    ASSERT_GE(item, 0);
    auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(screen->itemView(Screen::SectionActions, item));
    EXPECT_EQ(row->title(), "Accept Competition");
    auto badge = std::dynamic_pointer_cast<UXImageView>(row->accessoryView());
    ASSERT_TRUE(badge && badge->image());
    // The sharing framework's own badge, the one the friend list's rows show, not the toolkit's stand-in box.
    EXPECT_FALSE(badge->image()->isPlaceholder());
    // The badge has the same 21 by 21 points that the action cell gives its accessory, so it is
    // shown unscaled.
    EXPECT_EQ(badge->image()->size(), (GRSize{21, 21}));
    EXPECT_EQ(log().count("No image named InvitationPendingBadge"), 0u);
}

TEST_F(FriendDetailActionsTest, AFingerOnAnActionRowHighlightsItAndLiftingItActs) {
    auto screen = show(KSFriend::friendWithValues({.displayName = "Ann"}), snapshot());
    auto view = std::dynamic_pointer_cast<UXCollectionView>(screen->collectionViewAsView());
    const auto path = UXIndexPath::indexPathForItemInSection(rowOf(*screen, 0), Screen::SectionActions);
    auto row = std::dynamic_pointer_cast<QYFriendDetailActionCell>(screen->itemView(Screen::SectionActions, path.item()));
    auto cell = view->cellForItemAtIndexPath(path);
    // The row is the content, while the cell gives its place in the collection view. Converting to
    // a null view yields window coordinates, which the touches below use.
    const GRPoint centre = cell->convertPointToView({cell->bounds().width() / 2, cell->bounds().height() / 2}, nullptr);
    UXTestDriver::touchDown(centre);
    // Read between the two touches, without running the loop: the highlight belongs to the finger
    // going down.
    EXPECT_EQ(row->separatorView()->alpha(), 0) << "highlighted while the finger is down";
    UXTestDriver::touchUp(centre);
    runUntilIdle();
    EXPECT_EQ(row->separatorView()->alpha(), 1);
    runUntilIdle();
    // The detail is 1 because this friend is not muted yet. Nothing was sent while the finger was
    // down that would show up as a second entry.
    EXPECT_EQ(calls(), (std::vector<std::string>{"setMuteEnabled:forFriendWithUUID:completion: 1"}));
}

TEST_F(FriendDetailActionsTest, HidingIsRefusedWhileCompetingAndCountedWhenIssued) {
    auto competing = KSFriend::friendWithValues(
        {.displayName = "Bo", .competitions = {KSCompetition::competitionWithValues({.stage = KSCompetitionStage::Active, .startDate = KQDate::now()})}});
    auto screen = show(competing, snapshot());
    // The friend's competition is running, so the tap must end in the alert, before any call is
    // made.
    tap(*screen, 1);
    auto refused = shownAlert();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title(), "Cannot Hide Activity");
    EXPECT_TRUE(calls().empty());

    // My data is already hidden from this friend, so the same action type now shows it. The
    // pending competition request is there to prove that the refusal covers hiding only.
    auto hidden = show(KSFriend::friendWithValues({.displayName = "Cy", .canSeeMyActivityData = false, .hasPendingCompetitionRequestFromMe = true}),
                       snapshot());
    tap(*hidden, 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"setActivityDataVisible:toFriendWithUUID:completion: 1"})) << "showing is never refused";
    EXPECT_EQ(friendChanges(), (std::vector<QYActivityOWDFriendAction>{QYActivityOWDFriendAction::Unhide}));

    // Scripted only now, so the call before it was not affected.
    KSTesting::scriptAnswer("setActivityDataVisible:toFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Error});
    auto plain = show(KSFriend::friendWithValues({.displayName = "Dee"}), snapshot());
    tap(*plain, 1);
    // back() is read because the Unhide from the second screen is still in the list. The loop has
    // not run yet, so the count cannot depend on the answer.
    EXPECT_EQ(friendChanges().back(), QYActivityOWDFriendAction::Hide) << "counted before the answer";
    runUntilIdle();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Your activity could not be hidden from Dee.");
}

TEST_F(FriendDetailActionsTest, RemovingConfirmsThenPopsAtOnceAndAFailureAlertsOverTheRoot) {
    auto list = UXViewController::init();
    auto ann = KSFriend::friendWithValues({.displayName = "Ann"});
    auto screen = show(ann, snapshot());
    // show() makes the screen the root, and a root cannot be popped. A plain controller is put
    // below it to give the removal somewhere to return to.
    navigation->setViewControllersAnimated({list, screen}, false);
    // The removal is scripted to fail, so the pop checked below cannot be the result of a success.
    KSTesting::scriptAnswer("removeFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Failure});
    tap(*screen, 2);
    auto confirmation = shownAlert();
    ASSERT_TRUE(confirmation);
    ASSERT_EQ(confirmation->actions().size(), 2u);
    EXPECT_EQ(confirmation->actions()[0]->style(), UXAlertActionStyle::Cancel);
    EXPECT_EQ(confirmation->actions()[1]->style(), UXAlertActionStyle::Destructive);
    // Tapping the row only asks. The removal starts with the destructive button of the alert.
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*confirmation, "Remove"));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), list);
    // The removal is counted although it fails, as with hiding: the metric records what was asked
    // for.
    EXPECT_EQ(friendChanges(), (std::vector<QYActivityOWDFriendAction>{QYActivityOWDFriendAction::Remove}));
    // The screen is gone by now, so this alert can only be found through the navigation
    // controller.
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Ann could not be removed.");
}

TEST_F(FriendDetailActionsTest, ACompetitionRequestChecksTheWatchTheFriendAndMyHiding) {
    // Version 7 is just below the one that can compete. The watch is paired before show(), and the
    // refusal comes on the tap, not by leaving out the row.
    pairWatchOfVersion(7);
    auto oldWatch = show(KSFriend::friendWithValues({.displayName = "Ann"}), snapshot());
    tap(*oldWatch, 3);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Update your Orvane Watch to compete.");

    pairWatchOfVersion(8);
    auto screen = show(KSFriend::friendWithValues({.displayName = "Bo"}), snapshot());
    tap(*screen, 3);
    auto confirmation = shownAlert();
    ASSERT_TRUE(confirmation);
    ASSERT_EQ(confirmation->actions().size(), 3u);
    EXPECT_EQ(confirmation->preferredAction(), confirmation->actions()[1]) << "send is preferred";
    // The button is tapped by the title it has, so the test depends on its place as the preferred
    // action and not on its wording.
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*confirmation, confirmation->actions()[1]->title()));
    runUntilIdle();
    // This operation has no detail, hence the space at the end of the expected string.
    EXPECT_EQ(calls(), (std::vector<std::string>{"sendCompetitionRequestToFriendWithUUID:completion: "}));
    EXPECT_TRUE(log().containsLine("Sending competition request to friend: <private>{public}@ - <private>"));
}

TEST_F(FriendDetailActionsTest, BarButtonsShareForMeAndMessageOnlyWhenTextsCanBeSent) {
    auto me = show(KSFriend::friendWithValues({.isMe = true}), snapshot());
    ASSERT_EQ(me->navigationItem()->rightBarButtonItems().size(), 1u);
    EXPECT_EQ(me->navigationItem()->rightBarButtonItem()->systemItem(), UXBarButtonSystemItem::Action);

    // Set before the screen is built, since the buttons are read right after show(). Without
    // texting only the information button is left.
    QCMessagesTesting::setCanSendText(false);
    EXPECT_EQ(show(KSFriend::friendWithValues({.displayName = "Ann"}), snapshot())->navigationItem()->rightBarButtonItems().size(), 1u);
    QCMessagesTesting::setCanSendText(true);
    auto friendScreen = show(KSFriend::friendWithValues({.displayName = "Ann"}), snapshot());
    ASSERT_EQ(friendScreen->navigationItem()->rightBarButtonItems().size(), 2u);
    auto info = friendScreen->navigationItem()->rightBarButtonItems()[0]->customView();
    ASSERT_TRUE(info) << "the information button first";
    EXPECT_EQ(info->frame().size, GRSize(22, 22)) << "shown at its own size";
}

TEST_F(FriendDetailActionsTest, SharingMyRingsTheContactCardAndMessagesFromTheBarButtons) {
    auto me = show(KSFriend::friendWithValues({.isMe = true}), snapshot());
    // Goes through the bar button itself, so its connection to the share sheet is tested too. The
    // two handlers further down are called directly.
    ASSERT_TRUE(UXTestDriver::tapBarButton(*me->navigationItem()->rightBarButtonItem()));
    auto sheet = std::dynamic_pointer_cast<UXActivityViewController>(me->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    // The order of the items is fixed: first the image of the rings, then the title for the day.
    EXPECT_TRUE(sheet->activityItems()[0].image);
    EXPECT_EQ(sheet->activityItems()[1].text, RingsShareTitleForDate(day));
    EXPECT_EQ(sheet->excludedActivityTypes(), ShareSheetExcludedActivityTypes());

    auto ann = show(KSFriend::friendWithValues({.displayName = "Ann", .destinations = {"ann@example.com"}}), snapshot());
    ann->_sendMessageButtonTapped();
    EXPECT_EQ(KSTesting::messagesLaunches(), (std::vector<std::vector<std::string>>{{"ann@example.com"}}));
    show(KSFriend::friendWithValues({.displayName = "Bo"}), snapshot())->_sendMessageButtonTapped();
    // The count stays at the one launch from before: a friend without destinations must not open
    // an empty message.
    EXPECT_EQ(KSTesting::messagesLaunches().size(), 1u) << "no address, no messages";

    // No linked contact: the card of an unknown contact with the address; its completion closes it.
    ann = show(KSFriend::friendWithValues({.displayName = "Ann", .destinations = {"ann@example.com"}}), snapshot());
    ann->_infoButtonTapped();
    // The card is on the stack only after the loop has run.
    runUntilIdle();
    auto card = std::dynamic_pointer_cast<PCContactViewController>(navigation->topViewController());
    ASSERT_TRUE(card);
    ASSERT_EQ(card->contact()->emailAddresses().size(), 1u);
    EXPECT_EQ(card->contact()->emailAddresses()[0].value, "ann@example.com");
    // In the screen's dark colours.
    const auto& style = card->style();
    ASSERT_TRUE(style && style->textColor && style->separatorColor && card->view()->backgroundColor());
    EXPECT_TRUE(style->textColor->isEqual(*UXColor::whiteColor()));
    EXPECT_TRUE(card->view()->backgroundColor()->isEqual(*UXColor::blackColor()));
    EXPECT_TRUE(style->separatorColor->isEqual(*UXColor::colorWithWhiteAlpha(62.0 / 255.0, 1)));
    EXPECT_EQ(std::tuple(style->barStyle, style->keyboardAppearance, style->usesTranslucentBars), std::tuple(1, 1, true));
    // The test plays the card's part and reports completion without a contact. The card has to be
    // popped for that as well, back to the friend's screen.
    card->delegate()->contactViewControllerDidCompleteWithContact(*card, nullptr);
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), ann);
}

}  // namespace
