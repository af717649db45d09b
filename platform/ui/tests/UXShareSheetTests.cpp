// The share sheet, the scripted answers of opening a URL, and the empty
// batch of table updates that measures rows again.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivity.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXDelayedWork.h"
#include "platform/ui/UXTableView.h"

namespace {

// Activities are driven here without taps: the tests call the sheet's own entry points and gather
// what its completion handler reports in local vectors, which must outlive the sheet because the
// handlers hold them by reference.
class ShareSheetTest : public KQTestEnvironment {};

// An app's activity that takes one text item and finishes when told.
class EchoActivity : public UXActivity {
public:
    static std::shared_ptr<EchoActivity> make() { return std::shared_ptr<EchoActivity>(new EchoActivity()); }
    std::string activityType() const override { return "echo"; }
    std::string activityTitle() const override { return "Echo"; }
    // Takes exactly one item and it must carry text. Two text items are refused, as is a single
    // item holding just an image.
    bool canPerformWithActivityItems(const std::vector<UXActivityItem>& items) const override {
        return items.size() == 1 && items[0].text;
    }
    // Dereferences the optional text unchecked, so it relies on canPerformWithActivityItems having
    // returned true for the same items.
    void prepareWithActivityItems(const std::vector<UXActivityItem>& items) override { prepared = *items[0].text; }
    void performActivity() override { ++performed; }
    std::string prepared;
    int performed = 0;
};

TEST_F(ShareSheetTest, TheSheetKeepsItsItemsInOrderRefusesExcludedTypesAndCompletesOnce) {
    auto image = UXImage::imageWithOperations({10, 10}, 1, true, {});
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities({{"text", nullptr}, {std::nullopt, image}});
    // Excluding a type makes a completion with it return false without calling the handler. The
    // refusal does not use up the sheet's single completion, since Mail still succeeds afterwards.
    sheet->setExcludedActivityTypes({UXActivityTypeAddToReadingList});
    std::vector<std::pair<std::optional<std::string>, bool>> completions;
    sheet->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool completed) { completions.emplace_back(type, completed); });
    auto presenter = UXViewController::init();
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    // The sheet is really presented, so that its own dismissal can be seen once the queue has run
    // after the completion.
    presenter->presentViewControllerAnimatedCompletion(sheet, false, {});
    runUntilIdle();

    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(sheet->activityItems()[0].text, "text");
    EXPECT_EQ(sheet->activityItems()[1].image, image);
    EXPECT_FALSE(sheet->_completeWithActivityType(UXActivityTypeAddToReadingList));
    EXPECT_TRUE(completions.empty());
    EXPECT_TRUE(sheet->_completeWithActivityType(UXActivityTypeMail));
    // Cancelling after a completion returns false and reports nothing, so the vector still holds
    // one entry.
    EXPECT_FALSE(sheet->_cancel()) << "once";
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], (std::pair<std::optional<std::string>, bool>{std::string(UXActivityTypeMail), true}));
    runUntilIdle();
    EXPECT_FALSE(presenter->presentedViewController()) << "the sheet dismisses itself";

    // This sheet has no items and is never presented, yet cancelling it still reaches the handler.
    auto cancelled = UXActivityViewController::initWithActivityItemsApplicationActivities({});
    std::optional<bool> completed;
    // completed stays empty until the handler runs, and an empty optional does not equal false.
    // The comparison below therefore proves both that the handler ran and that it reported no
    // finished activity.
    cancelled->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool done) { completed = done && type; });
    EXPECT_TRUE(cancelled->_cancel());
    EXPECT_EQ(completed, false);
}

TEST_F(ShareSheetTest, AnAppsActivityIsOfferedForItemsItTakesAndItsFinishClosesTheSheetOnce) {
    auto echo = EchoActivity::make();
    // Two items break EchoActivity's one-item rule, so it is kept as an application activity but
    // not offered. The null entry in the list is dropped, which leaves a count of 1.
    auto refused = UXActivityViewControllerMake({{"a", nullptr}, {"b", nullptr}}, {echo, nullptr});
    EXPECT_EQ(UXActivityViewControllerApplicationActivities(*refused).size(), 1u);
    EXPECT_TRUE(UXActivityViewControllerOfferedActivities(*refused).empty());
    // Performing an activity that is not offered returns false before performActivity is reached,
    // so performed stays 0.
    EXPECT_FALSE(UXActivityViewControllerPerformActivity(*refused, "echo"));
    EXPECT_EQ(echo->performed, 0);

    auto sheet = UXActivityViewControllerMake({{"hello", nullptr}}, {echo});
    std::vector<std::pair<std::optional<std::string>, bool>> completions;
    sheet->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool completed) { completions.emplace_back(type, completed); });
    EXPECT_FALSE(UXActivityViewControllerPerformActivity(*sheet, "other"));
    // Performing hands the items to the activity first and then starts it. The sheet stays open
    // until activityDidFinish, which is what calls the completion handler.
    ASSERT_TRUE(UXActivityViewControllerPerformActivity(*sheet, "echo"));
    EXPECT_EQ(echo->prepared, "hello");
    EXPECT_EQ(echo->performed, 1);
    EXPECT_TRUE(completions.empty()) << "open until the activity reports";
    echo->activityDidFinish(true);
    // A repeated finish must add no second completion, and the finished sheet refuses to perform
    // the activity again.
    echo->activityDidFinish(true);
    EXPECT_EQ(completions, (std::vector<std::pair<std::optional<std::string>, bool>>{{std::string("echo"), true}}));
    EXPECT_FALSE(UXActivityViewControllerPerformActivity(*sheet, "echo")) << "finished";
    EXPECT_EQ(UXActivity::activityCategory(), UXActivityCategory::Action);
}

TEST_F(ShareSheetTest, DelayedWorkRunsOnceWhenDueUnlessCancelledAndLetsGoOfItsBlock) {
    auto held = std::make_shared<int>(0);
    int runs = 0;
    // Both blocks copy held, so its count is 3 here: the local and two captures. Cancelling one
    // block brings it to 2, and running the other brings it to 1.
    auto work = UXDelayedWork::scheduleAfter(30, [&runs, held] { ++runs; });
    // Adds 10 rather than 1, so a cancelled block that ran anyway would show in the total.
    auto cancelled = UXDelayedWork::scheduleAfter(30, [&runs, held] { runs += 10; });
    // One unit short of the 30 asked for, so nothing may have run. The later step of 1 reaches the
    // due time exactly.
    advance(29);
    EXPECT_EQ(runs, 0);
    cancelled->cancel();
    EXPECT_EQ(held.use_count(), 2) << "the cancelled block is let go";
    advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(work->hasRun());
    EXPECT_EQ(held.use_count(), 1);
    // Cancelling work that has already run leaves isCancelled false, so the two end states stay
    // distinct.
    work->cancel();
    EXPECT_FALSE(work->isCancelled()) << "too late";
}

TEST_F(ShareSheetTest, OpeningAURLAnswersOnALaterTurnAsScripted) {
    // One answer is scripted for two opens: the first takes false, and the second finds the script
    // used up and gets true.
    UXApplicationTesting::scriptOpenURLResults({false});
    std::vector<bool> answers;
    auto app = UXApplication::sharedApplication();
    app->openURLOptionsCompletionHandler(*KQURL::URLWithString("https://example.org/a"), {}, [&](bool ok) { answers.push_back(ok); });
    app->openURLOptionsCompletionHandler(*KQURL::URLWithString("https://example.org/b"), {}, [&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true})) << "the script, then the usual answer";
    EXPECT_EQ(UXApplicationTesting::openedURLs().size(), 2u);
}

TEST_F(ShareSheetTest, AnEmptyBatchMeasuresRowsAgainAndABatchWithChangesDoesNot) {
    struct OneSection : UXTableViewDataSource {
        // Kept changeable so that the model can grow in step with the row inserted below.
        int64_t rows = 1;
        int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return rows; }
        std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override {
            return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        }
    };
    auto source = std::make_shared<OneSection>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
    table->setDataSource(source);
    table->reloadData();
    table->beginUpdates();
    // The batches nest two deep. The first endUpdates closes the inner one and measures nothing;
    // the second closes the outer one, which held no changes, and raises the count to 1.
    table->beginUpdates();
    table->endUpdates();
    EXPECT_EQ(table->_rowRemeasureCount(), 0) << "only the outermost batch";
    table->endUpdates();
    EXPECT_EQ(table->_rowRemeasureCount(), 1);
    // The model must change before the batch ends, because the table checks its counts there: 1
    // row plus 1 inserted gives 2.
    source->rows = 2;
    table->beginUpdates();
    table->insertRowsAtIndexPathsWithRowAnimation({{0, 1}}, UXTableViewRowAnimation::Top);
    table->endUpdates();
    EXPECT_EQ(table->_rowRemeasureCount(), 1);
}

}  // namespace
