// Press-and-hold reordering: cancelled presses, the target walk, the order
// of delegate calls and table updates, the edge-zone speed and its limits,
// the band the snapshot follows in, and the settling animations. Driven
// through real touches on a table filling a 320 × 500 window.

#include <gtest/gtest.h>

#include "health/ViewControllers/QVReorderableTableViewController.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXFeedbackTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Drives press-and-hold reordering from touch to settled row on a small table. Rows supplies the
// heights and notes the two hooks, Journal notes the delegate calls, and the fixture puts the
// controller on screen. A test calls show, then press, which leaves the finger down, then
// touchMove and touchUp; the controller turns these into target rows, table updates, edge
// scrolling and a settling animation. The update list is emptied at the end of show, so the counts
// in a test begin with the lift.
class Rows : public QVReorderableTableViewController {
    KQ_CLASS(Rows, QVReorderableTableViewController)

public:
    static std::shared_ptr<Rows> initWithHeights(std::vector<double> heights) {
        // make_shared could not reach the protected constructor, so the object is made with new
        // inside the class.
        auto made = std::shared_ptr<Rows>(new Rows());
        made->_initReorderableWithStyle(UXTableViewStyle::Plain);
        made->heights = std::move(heights);
        return made;
    }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return static_cast<int64_t>(heights.size()); }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        cell->setFrame({0, 0, 320, 44});
        return cell;
    }
    // The heights a test passes in come into play here; the cell's own frame stays 44 high
    // whatever the row's height.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        return heights[static_cast<size_t>(path.row)];
    }
    void willBeginReordering() override { hooks.push_back("will"); }
    void didEndReordering() override { hooks.push_back("did"); }
    std::vector<double> heights;
    std::vector<std::string> hooks;

protected:
    Rows() = default;
};

// Keeps the calls as short texts in the order they came, so that one comparison checks both order
// and arguments: "move 0>1 after 1" is row 0 to row 1 with one table update already made.
struct Journal : QVReorderableTableViewControllerDelegate {
    std::vector<std::string> calls;
    void tableViewControllerReorderingDidBeginAtIndexPath(QVReorderableTableViewController&, UXIndexPath path) override {
        calls.push_back("begin " + std::to_string(path.row));
    }
    void tableViewControllerRowDidMoveFromIndexPathToIndexPath(QVReorderableTableViewController& controller,
                                                              UXIndexPath from, UXIndexPath to) override {
        // How many updates the table had made when the delegate heard of the move.
        calls.push_back("move " + std::to_string(from.row) + ">" + std::to_string(to.row) + " after " +
                        std::to_string(controller.tableView()->updates().size()));
    }
    void reorderingDidFinishForTableViewController(QVReorderableTableViewController&) override { calls.push_back("end"); }
};

class QVReorderableTableViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The screen gets its size before the window is made, so that the window can take it over.
        UXScreenTesting::configureMainScreen({320, 500}, 2);
        window = UXWindow::init();
    }
    std::shared_ptr<Rows> show(std::vector<double> heights, double contentHeight = 0) {
        auto made = Rows::initWithHeights(std::move(heights));
        made->setDelegate(journal);
        window->setRootViewController(made);
        window->makeKeyAndVisible();
        // Rows from the table's top edge: the zones and targets here are measured from it.
        made->tableView()->setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior::Never);
        made->tableView()->setFrame({0, 0, 320, 500});
        made->tableView()->reloadData();
        double sum = 0;
        for (double h : made->heights) sum += h;
        // Set after the reload, so that the reload cannot replace it. A contentHeight of 0 means
        // the sum of the rows: {44, 44} gives 88, but with 100 passed the content is 12 points
        // longer than its rows.
        made->tableView()->setContentSize({320, contentHeight > 0 ? contentHeight : sum});
        made->tableView()->clearUpdates();
        return made;
    }
    // Holds long enough for the press to be recognised and leaves the finger down, so the moves
    // that follow belong to the same press. The caller lifts it with touchUp where the end
    // matters.
    void press(GRPoint point) {
        UXTestDriver::touchDown(point);
        advance(0.6);
    }
    // One journal serves each table shown in a test, so its calls add up across cases.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<UXWindow> window;
};

TEST_F(QVReorderableTableViewControllerTest, APressWithNoRowUnderItCancelsWithNoCallAndNoSnapshot) {
    struct Case {
        std::vector<double> heights;
        // The first table has no rows at all; in the second the rows end at 88 and the press lands
        // at 200.
        GRPoint point;
    } cases[] = {{{}, {100, 20}}, {{44, 44}, {100, 200}}};
    for (const auto& c : cases) {
        auto table = show(c.heights);
        press(c.point);
        UXTestDriver::touchMove({100, c.point.y + 30});
        UXTestDriver::touchUp({100, c.point.y + 30});
        runUntilIdle();
        EXPECT_TRUE(journal->calls.empty());
        EXPECT_FALSE(table->draggingView());
        EXPECT_FALSE(table->isReordering());
        EXPECT_TRUE(table->hooks.empty());
        EXPECT_TRUE(table->tableView()->updates().empty());
        // A recogniser left switched off would ignore the next press.
        EXPECT_TRUE(table->longPressRecognizer()->isEnabled());
    }
}

TEST_F(QVReorderableTableViewControllerTest, TheTargetWalksRowsByTheDraggedHeight) {
    auto table = show({40, 100, 20});
    // A row's share ends at its top plus the smaller of its height and the dragged one, and that
    // line still belongs to the row. Dragging 100: row 0 ends at min(100, 40) = 40 and row 1 at 40
    // + min(100, 100) = 140, so 140 gives row 1 and 141 gives row 2.
    struct Case {
        double dragged;
        double y;
        int64_t row;
    } cases[] = {
        {40, -30, 0},   // above the content
        {40, 40, 0},    {40, 41, 1},    // min(40, 40) = 40
        {40, 80, 1},    {40, 81, 2},    // 40 + min(40, 100)
        {100, 140, 1},  {100, 141, 2},  // 40 + min(100, 100)
        {10, 150, 2},   {10, 151, 2},   // past the last row: the last
        {100, 1000, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table->_targetIndexPathWithHeightYPosition(c.dragged, c.y).row, c.row) << c.dragged << " " << c.y;
    // With no rows to walk, the answer is still row 0 of section 0, not an empty path.
    auto empty = show({});
    EXPECT_EQ(empty->_targetIndexPathWithHeightYPosition(44, 10), UXIndexPath::indexPathForRowInSection(0, 0));
}

TEST_F(QVReorderableTableViewControllerTest, AMoveReachesTheDelegateBeforeTheRowsAreDeletedAndInserted) {
    auto table = show({44, 44, 44, 44});
    press({100, 20});
    ASSERT_TRUE(table->isReordering());
    ASSERT_TRUE(table->draggingView());
    EXPECT_EQ(table->draggingView()->superview(), table->tableView());
    EXPECT_EQ(table->currentIndexPath(), UXIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(table->hooks, std::vector<std::string>{"will"});
    // The lift: reloaded row, then the move of the row one place down.
    UXTestDriver::touchMove({100, 60});
    const auto& updates = table->tableView()->updates();
    // The entries are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].kind, UXTableViewUpdate::Kind::ReloadRows);
    EXPECT_EQ(updates[0].animation, UXTableViewRowAnimation::None);
    EXPECT_EQ(updates[1].kind, UXTableViewUpdate::Kind::DeleteRows);
    EXPECT_EQ(updates[1].indexPaths, std::vector<UXIndexPath>{UXIndexPath::indexPathForRowInSection(0, 0)});
    EXPECT_EQ(updates[1].animation, UXTableViewRowAnimation::Automatic);
    EXPECT_EQ(updates[2].kind, UXTableViewUpdate::Kind::InsertRows);
    EXPECT_EQ(updates[2].indexPaths, std::vector<UXIndexPath>{UXIndexPath::indexPathForRowInSection(1, 0)});
    // "after 1" counts only the lift's reload. The delegate hears of the move before the delete
    // and insert, so its data can already be in the new order when the table asks for the inserted
    // row.
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"begin 0", "move 0>1 after 1"}));
    // The snapshot follows the finger vertically only.
    EXPECT_EQ(table->draggingView()->center(), (GRPoint{table->tableView()->bounds().midX(), 60}));
    // With rows of 44 the lines lie at 44, 88 and 132, so 150 leads straight from row 1 to row 3
    // as a single move. "after 3" is the reload plus the delete and insert of the first move.
    UXTestDriver::touchMove({100, 150});
    EXPECT_EQ(journal->calls.back(), "move 1>3 after 3");
    EXPECT_EQ(table->currentIndexPath(), UXIndexPath::indexPathForRowInSection(3, 0));
}

TEST_F(QVReorderableTableViewControllerTest, TheSnapshotFollowsOnlyFromTheContentTopToFiftyPointsBelowItsEnd) {
    // The content is 100 high although the rows end at 88, so the lower limit of 150 is measured
    // from the content size, not from the last row.
    auto table = show({44, 44}, 100);
    press({100, 20});
    // The order counts: -1 comes right after 0 and 151 right after 150, and the snapshot stays at
    // the limit. The final 30 shows that it follows again once the finger is back.
    struct Case {
        double y;
        double centreY;
    } cases[] = {{0, 0}, {-1, 0}, {150, 150}, {151, 150}, {30, 30}};
    for (const auto& c : cases) {
        UXTestDriver::touchMove({100, c.y});
        EXPECT_EQ(table->draggingView()->center().y, c.centreY) << c.y;
    }
}

// Zones are 100 points (a fifth of 500): the bottom line at 400, the top one at 100.
TEST_F(QVReorderableTableViewControllerTest, TheSpeedGrowsFromTheZoneLineToItsCapThreeQuartersIn) {
    // 40 rows of 44 make 1760 points, far more than the 500 shown, so there is room to scroll.
    auto table = show(std::vector<double>(40, 44));
    press({100, 250});
    // The speed is the depth in the zone divided by 75, times 15, and stops at 15. At 425 the
    // depth is 25, which gives 5; at 475 it is 75, which gives 15, and 499 adds nothing. The top
    // zone gives the same numbers with a minus sign.
    struct Case {
        double y;
        double speed;
    } cases[] = {{399, 0}, {400, 0}, {425, 5}, {450, 10}, {475, 15}, {499, 15},
                 {101, 0}, {100, 0}, {75, -5}, {50, -10}, {25, -15}, {1, -15}};
    for (const auto& c : cases) {
        UXTestDriver::touchMove({100, c.y});
        EXPECT_DOUBLE_EQ(table->scrollSpeed(), c.speed) << c.y;
        // The timer already runs on the zone line itself, where the speed is still 0.
        EXPECT_EQ(table->scrollTimer() != nullptr, c.y >= 400 || c.y <= 100) << c.y;
        // Back to the top, so that scrolling in one case does not shift the content under the
        // next.
        table->tableView()->setContentOffset({0, 0});
    }
    UXTestDriver::touchMove({100, 250});
    EXPECT_FALSE(table->scrollTimer());
    // Leaving the zones must also unschedule the display link, not just drop the controller's
    // reference to it.
    EXPECT_EQ(UXFeedbackTesting::scheduledDisplayLinkCount(), 0);
}

TEST_F(QVReorderableTableViewControllerTest, AutoScrollStopsAtTheInsetsAndShortContentNeverScrolls) {
    auto table = show(std::vector<double>(40, 50), 2000);
    table->tableView()->setContentInset({20, 0, 30, 0});
    press({100, 250});
    UXTestDriver::touchMove({100, 499});
    // Enough frames to reach the end, so the offset read next is the stop itself: 2000 + 30 - 500
    // = 1530. The way back ends at -20, the top inset.
    UXFeedbackTesting::fireFrames(200);
    EXPECT_EQ(table->tableView()->contentOffset().y, 2000 + 30 - 500);
    UXTestDriver::touchMove({100, 1});
    UXFeedbackTesting::fireFrames(200);
    EXPECT_EQ(table->tableView()->contentOffset().y, -20);
    // The target row follows the scrolled content: the touch is 1 point into the content above row 0.
    EXPECT_EQ(table->currentIndexPath(), UXIndexPath::indexPathForRowInSection(0, 0));
    // The first drag has to be over before another table takes its place in the window.
    UXTestDriver::touchUp({100, 1});
    runUntilIdle();

    auto shortTable = show({50, 50}, 100);
    press({100, 20});
    UXTestDriver::touchMove({100, 490});
    UXFeedbackTesting::fireFrames(30);
    // The finger at 490 is in the bottom zone, so there is a speed, but 100 points of content in a
    // 500 point table leave nowhere to go.
    EXPECT_GT(shortTable->scrollSpeed(), 0);
    EXPECT_EQ(shortTable->tableView()->contentOffset().y, 0);
}

TEST_F(QVReorderableTableViewControllerTest, EndingSettlesForThreeTenthsThenHoldsForFifteenHundredths) {
    auto table = show({44, 44, 44});
    // Set before the press, because the lift animates to this opacity.
    table->setDraggingViewOpacity(0.7);
    press({100, 20});
    // Held here because the controller lets go of its snapshot at the end, and the last check
    // still needs it.
    auto snapshot = table->draggingView();
    auto lift = UXAnimationTesting::recordsChanging(*snapshot, "alpha");
    ASSERT_EQ(lift.size(), 1u);
    EXPECT_DOUBLE_EQ(lift[0].duration, 0.25);
    EXPECT_EQ(std::get<double>(lift[0].changeOf(*snapshot, "alpha")->to), 0.7);
    EXPECT_EQ(std::get<GRAffineTransform>(lift[0].changeOf(*snapshot, "transform")->to), GRAffineTransform::scale(1.05, 1.05));
    UXTestDriver::touchMove({100, 60});
    // Drops the lift's record, so that the two counted at the end are the settling and the hold.
    UXAnimationTesting::clearRecords();
    UXTestDriver::touchUp({100, 60});
    // Reordering is over and the hook has run as soon as the finger lifts; only the delegate's
    // "end" waits for the animations.
    EXPECT_FALSE(table->isReordering());
    EXPECT_EQ(table->hooks, (std::vector<std::string>{"will", "did"}));
    auto settle = UXAnimationTesting::recordsChanging(*snapshot, "transform");
    ASSERT_EQ(settle.size(), 1u);
    EXPECT_DOUBLE_EQ(settle[0].duration, 0.3);
    // The origins match only if the scale is undone too: at 1.05 a 320 × 44 snapshot scaled about
    // its centre would start 8 points further left and 1.1 higher.
    EXPECT_EQ(snapshot->frame().origin, table->tableView()->rectForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(1, 0)).origin);
    EXPECT_EQ(journal->calls.back(), "move 0>1 after 1");  // not finished before the settling completes
    runUntilIdle();
    EXPECT_EQ(journal->calls.back(), "end");
    EXPECT_FALSE(table->draggingView());
    EXPECT_FALSE(table->currentIndexPath());
    auto records = UXAnimationTesting::records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_DOUBLE_EQ(records[1].duration, 0.15);
    EXPECT_FALSE(snapshot->superview());
}

TEST_F(QVReorderableTableViewControllerTest, TheLayoutInitialiserRaisesAndTheCoderOneHasNoRecogniser) {
    try {
        QVReorderableTableViewController::initWithLayoutNameBundle("Layout", nullptr);
        // Reached only when the initialiser returns instead of throwing.
        ADD_FAILURE() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidArgumentException);
        EXPECT_EQ(e.reason(), "The -initWithLayoutName:bundle: method is not available on QVReorderableTableViewController");
    }
    // Decoding leaves the controller without a recogniser, while initWithStyle attaches one to the
    // table view.
    auto decoded = QVReorderableTableViewController::initWithCoder();
    EXPECT_FALSE(decoded->longPressRecognizer());
    auto made = QVReorderableTableViewController::initWithStyle(UXTableViewStyle::Plain);
    ASSERT_TRUE(made->longPressRecognizer());
    EXPECT_EQ(made->longPressRecognizer()->view(), made->tableView());
    EXPECT_FALSE(made->isReordering());
    EXPECT_EQ(made->draggingViewOpacity(), 1.0);
    EXPECT_EQ(made->scrollSpeed(), 0);
}

}  // namespace
