/*
 * Exercises table views, navigation and tab controllers, controls, text fields and appearance
 * settings through their public calls and a test driver that plays the user. Tables draw on small
 * data sources, mostly Rows and classes derived from it, which change their model before reporting
 * a change because the table compares the two. Navigation tests keep event lists, completions and
 * delegate calls, and run the queue where an animated transition has to end. Geometry tests state
 * exact frames, so heights in the sources and expected rectangles must be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/KQException.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/tests/UXJournalPage.h"
#include "platform/ui/UXTableViewRowAction.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPickerView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableAppearance.h"
#include "platform/ui/UXScreenLayoutMargins.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableViewHighlighting.h"
#include "platform/ui/UXTableViewMultipleSelection.h"
#include "platform/ui/UXBarVisibility.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class UXTablesTest : public KQTestEnvironment {};

// Two sections of named rows; deletes and moves change the model.
class Rows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    // Section 0 has three rows and section 1 has one. Tests may replace this before handing it to
    // a table, or change it and then report the change.
    std::vector<std::vector<std::string>> sections{{"a", "b", "c"}, {"x"}};
    std::vector<UXIndexPath> selected;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(sections.size()); }
    // The section is not checked here, so the table must ask just about sections that exist.
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t s) override { return int64_t(sections[s].size()); }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath p) override {
        // Makes a new cell on every call and never reuses one, so getting the same cell twice from
        // a table shows that the table kept it.
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "row");
        cell->setText(sections[p.section][p.row]);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath p) override { selected.push_back(p); }
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& t, UXTableViewCellEditingStyle, UXIndexPath p) override {
        // The model loses the row before the table is told, because deleting raises when the
        // counts do not add up: 3 rows less 1 must match the 2 that the source then reports.
        sections[p.section].erase(sections[p.section].begin() + p.row);
        t.deleteRowsAtIndexPathsWithRowAnimation({p}, UXTableViewRowAnimation::Fade);
    }
    // Allowing moves from section 0 alone is what lets the two move methods below work on
    // sections[0] directly.
    bool tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath p) override { return p.section == 0; }
    // Rows stay in their own section.
    UXIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UXTableView&, UXIndexPath from,
                                                                                    UXIndexPath proposed) override {
        // A proposal in another section becomes the last row of section 0. With "b" and "c" left
        // there, a drag from {0, 0} to {1, 0} ends at {0, 1}.
        return proposed.section == from.section ? proposed : UXIndexPath{from.section, int64_t(sections[0].size()) - 1};
    }
    void tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from, UXIndexPath to) override {
        // The name is copied before the erase would destroy it. The target index counts rows after
        // the removal: moving 0 to 1 in "b", "c" leaves "c", and inserting at 1 gives "c", "b".
        auto name = sections[0][from.row];
        sections[0].erase(sections[0].begin() + from.row);
        sections[0].insert(sections[0].begin() + to.row, name);
    }
};

// Rows of 40 under headers of 20 (none for an empty section), one swipe button on section 0.
class HeadedRows : public Rows {
public:
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 40; }
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& t, int64_t s) override {
        // A height of 0 still gives the header a place in the geometry, but one that takes no room
        // and that no point can hit.
        return tableViewNumberOfRowsInSection(t, s) ? 20 : 0;
    }
    std::vector<std::shared_ptr<UXTableViewRowAction>> tableViewTrailingSwipeActionsForRowAtIndexPath(UXTableView&,
                                                                                                      UXIndexPath p) override {
        // An empty list does not mean no buttons: the table then offers its own delete button.
        if (p.section != 0) return {};
        // The handler keeps a plain pointer to this source, so the source must outlive the
        // actions. It records the row in selected, where a test can read it.
        return {UXTableViewRowAction::rowActionWithStyleTitleHandler(UXTableViewRowActionStyle::Normal, "Drop",
                                                                     [this](UXTableViewRowAction&, UXIndexPath row) { selected.push_back(row); })};
    }
};

// Rows of 40 in section 0 only, the others asking for an automatic height.
class PartlySizedRows : public Rows {
public:
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath p) override {
        // The automatic value hands the choice back to the table, which goes on to its estimate or
        // its row height.
        return p.section == 0 ? 40 : UXTableViewAutomaticDimension;
    }
};

TEST_F(UXTablesTest, ARowWithNoHeightOfItsOwnTakesTheEstimateElseTheTablesRowHeight) {
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Grouped);
    auto rows = std::make_shared<PartlySizedRows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->metrics().rowHeight = 44;
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), GRRect(0, 80, 320, 40)) << "the delegate's height wins";
    // Section 0 fills three rows of 40, so this row starts at 120. Its source asks for an
    // automatic height and no estimate is set yet, so the table's 44 applies.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), GRRect(0, 120, 320, 44));
    // The row covers 120 to 164, so a point at 150 falls in it.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 150}), (UXIndexPath{1, 0}));
    // The geometry follows the metrics without another reload, and the estimate of 60 wins over
    // the row height of 44.
    table->metrics().estimatedRowHeight = 60;
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), GRRect(0, 120, 320, 60)) << "an estimate comes before the row height";
    // A table whose source and metrics give no height has the platform's 44.
    auto flat = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
    // This table gets no delegate, so nothing is asked for a height.
    auto plain = std::make_shared<Rows>();
    flat->setDataSource(plain);
    flat->reloadData();
    EXPECT_EQ(flat->rectForRowAtIndexPath({0, 1}), GRRect(0, 44, 320, 44));
}

TEST_F(UXTablesTest, HeadersTakeTheirHeightInTheGeometryAndPointsFindTheirRow) {
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
    auto rows = std::make_shared<HeadedRows>();
    // The geometry to expect is: header 0 to 20, rows 20 to 60 and 60 to 100, nothing for the
    // empty section, header 100 to 120, and the last row 120 to 160.
    rows->sections = {{"a", "b"}, {}, {"x"}};
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->reloadData();
    EXPECT_EQ(table->rectForHeaderInSection(0), GRRect(0, 0, 320, 20));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), GRRect(0, 60, 320, 40));
    EXPECT_EQ(table->rectForHeaderInSection(1), GRRect(0, 100, 320, 0)) << "an empty section has no header";
    EXPECT_EQ(table->rectForHeaderInSection(2), GRRect(0, 100, 320, 20));
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), GRRect(0, 120, 320, 40));
    struct Case {
        GRPoint point;
        std::optional<UXIndexPath> row;
    };
    // A row owns its top edge but not its bottom one: 20 finds the first row, while 160 is past
    // the last. The points at 5 and 110 lie in headers, and x = -1 lies left of the table.
    for (const Case& c : {Case{{10, 5}, std::nullopt}, Case{{10, 20}, UXIndexPath{0, 0}}, Case{{10, 99.5}, UXIndexPath{0, 1}},
                          Case{{10, 110}, std::nullopt}, Case{{10, 159}, UXIndexPath{2, 0}}, Case{{10, 160}, std::nullopt},
                          Case{{-1, 30}, std::nullopt}}) {
        SCOPED_TRACE(c.point.y);
        EXPECT_EQ(table->indexPathForRowAtPoint(c.point), c.row);
    }
    auto actions = table->_swipeTrailingActionsForRow({0, 1});
    ASSERT_EQ(actions.size(), 1u);
    // Performs the action as a tap on its button would; the handler in HeadedRows logs the row it
    // was given.
    actions[0]->_perform({0, 1});
    EXPECT_EQ(rows->selected, (std::vector<UXIndexPath>{UXIndexPath{0, 1}}));
    ASSERT_EQ(table->_swipeTrailingActionsForRow({2, 0}).size(), 1u) << "the delegate's none: the delete button";
    EXPECT_EQ(table->_swipeTrailingActionsForRow({2, 0})[0]->title(), "Delete");
    // Section 0 has two rows here, so row 7 gets an empty list and not even the delete button.
    EXPECT_TRUE(table->_swipeTrailingActionsForRow({0, 7}).empty()) << "no such row";

    auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    EXPECT_TRUE(navigation->_shouldUseBuiltinInteractionController());
    navigation->interactivePopGestureRecognizer()->setEnabled(false);
    EXPECT_FALSE(navigation->_shouldUseBuiltinInteractionController()) << "the pop gesture switched off";
}

TEST_F(UXTablesTest, AHeaderFooterViewKeepsItsContentOverItsBackgroundWhicheverComesFirst) {
    for (bool backgroundFirst : {true, false}) {
        SCOPED_TRACE(backgroundFirst);
        auto view = UXTableViewHeaderFooterView::initWithReuseIdentifier("H");
        auto background = UXView::initWithFrame({});
        // The background is set before the first contentView() call in one round and after it in
        // the other. Adding both in call order would put the background on top in the second
        // round.
        if (backgroundFirst) view->setBackgroundView(background);
        const auto content = view->contentView();
        if (!backgroundFirst) view->setBackgroundView(background);
        const auto& subviews = view->subviews();
        // Gives a view's place among the subviews, where later ones are drawn over earlier ones. A
        // view that is not found gives the size of the list, so a missing background fails the
        // comparison too.
        const auto at = [&](const std::shared_ptr<UXView>& v) { return std::find(subviews.begin(), subviews.end(), v) - subviews.begin(); };
        EXPECT_LT(at(background), at(content)) << "the background is drawn first";
    }
}

TEST_F(UXTablesTest, TablesAskTheirDataSourceAndRecordUpdates) {
    auto rows = std::make_shared<Rows>();
    auto table = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 480), UXTableViewStyle::Grouped);
    table->setDataSource(rows);
    table->setDelegate(rows);
    // The counts are right without a reload, since the table turns to its source for them.
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->text(), "x");
    // The source would make two different cells, so equality means the table keeps the one it
    // made.
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}), table->cellForRowAtIndexPath({1, 0}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({1, 1}));

    EXPECT_TRUE(UXTestDriver::selectRow(*table, {0, 2}));
    // There is no section 2, so the selection is refused and the list of selected rows stays at
    // one.
    EXPECT_FALSE(UXTestDriver::selectRow(*table, {2, 0}));
    EXPECT_EQ(rows->selected, (std::vector<UXIndexPath>{{0, 2}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (UXIndexPath{0, 2}));

    // The swipe goes through the source's commit method, which removes "a" and then deletes the
    // row in the table. The journal therefore gets one entry with the Fade animation named there.
    EXPECT_TRUE(UXTestDriver::swipeDelete(*table, {0, 0}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->text(), "b");
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0], (UXTableViewUpdate{UXTableViewUpdate::Kind::DeleteRows, {{0, 0}}, {},
                                                     UXTableViewRowAnimation::Fade}));

    EXPECT_TRUE(UXTestDriver::dragRow(*table, {0, 0}, {1, 0}));  // retargeted to the end of its section
    // The drag starts from "b", "c". Its target is moved back to the end of section 0, and the
    // source then swaps the two names.
    EXPECT_EQ(rows->sections[0], (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(UXTestDriver::dragRow(*table, {1, 0}, {0, 0}));  // not movable
}

TEST_F(UXTablesTest, BatchUpdatesThatDoNotAddUpRaiseAsARealTableDoes) {
    auto rows = std::make_shared<Rows>();
    auto table = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 480), UXTableViewStyle::Plain);
    table->setDataSource(rows);
    // Answers true just for the inconsistency exception. Another KQException gives false, and an
    // exception of a different type passes through to the test.
    auto raises = [&](const std::function<void()>& change) {
        try {
            change();
        } catch (const KQException& e) {
            return std::string(e.name()) == KQInternalInconsistencyException;
        }
        return false;
    };
    rows->sections[0].push_back("d");
    // The table has not been loaded, so it has no earlier count to compare and accepts the
    // insertion. The reload below makes it learn the 4 rows.
    table->insertRowsAtIndexPathsWithRowAnimation({{0, 3}}, UXTableViewRowAnimation::None);  // never loaded: nothing known
    table->reloadData();

    // The table knows 4 rows and expects 3 after the deletion, but the model still has 4.
    EXPECT_TRUE(raises([&] { table->deleteRowsAtIndexPathsWithRowAnimation({{0, 0}}, UXTableViewRowAnimation::Fade); }))
        << "the model still has the row";
    rows->sections[0].erase(rows->sections[0].begin());
    // A reload brings the table back in step with the model, now 3 rows, after the change that
    // raised.
    table->reloadData();

    // Inside a batch only the end counts: 3 − 1 + 2 = 4.
    table->beginUpdates();
    rows->sections[0] = {"p", "q", "r", "s"};
    // The model is already final at this point, and neither this call nor the next one adds up by
    // itself. Inside a batch they are held back and checked together at endUpdates.
    table->deleteRowsAtIndexPathsWithRowAnimation({{0, 0}}, UXTableViewRowAnimation::None);
    table->insertRowsAtIndexPathsWithRowAnimation({{0, 0}, {0, 1}}, UXTableViewRowAnimation::None);
    EXPECT_FALSE(raises([&] { table->endUpdates(); }));

    table->beginUpdates();
    rows->sections[0].pop_back();
    // The model went from 4 rows to 3 while the batch reports an insertion, so the table expects
    // 5. The call itself does not raise; closing the batch does.
    table->insertRowsAtIndexPathsWithRowAnimation({{0, 0}}, UXTableViewRowAnimation::None);
    EXPECT_TRUE(raises([&] { table->endUpdates(); })) << "4 + 1 is not 3";
    table->reloadData();

    // Sections: a new first section shifts the old ones.
    rows->sections.insert(rows->sections.begin(), std::vector<std::string>{"new"});
    // The rows per section were 3 and 1. With a section inserted at 0 they should be 1, 3 and 1,
    // which is what the model has, so each old section is compared at its shifted place.
    EXPECT_FALSE(raises([&] { table->insertSectionsWithRowAnimation({0}, UXTableViewRowAnimation::None); }));
    // Drops the last section from the model without telling the table, which sets up the mismatch
    // that the deletion below has to catch.
    rows->sections.pop_back();
    EXPECT_FALSE(raises([&] { table->reloadSectionsWithRowAnimation({0}, UXTableViewRowAnimation::None); }))
        << "reloads change no counts";
    // The number of sections adds up, 3 less 1 being 2, but the rows do not: without its first
    // section the table expects 3 and 1, while the model has 1 and 3.
    EXPECT_TRUE(raises([&] { table->deleteSectionsWithRowAnimation({0}, UXTableViewRowAnimation::None); }))
        << "the last section went, not the first";
}

TEST_F(UXTablesTest, TheJournalGivesEachUpdateItsOutermostBatch) {
    auto rows = std::make_shared<Rows>();
    auto table = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 480), UXTableViewStyle::Plain);
    table->setDataSource(rows);
    // Reloading a row changes no counts, so it can be repeated freely without touching the model.
    const auto reload = [&] { table->reloadRowsAtIndexPathsWithRowAnimation({{0, 0}}, UXTableViewRowAnimation::None); };
    reload();
    table->performBatchUpdatesCompletion(
        [&] {
            reload();
            table->beginUpdates();  // a nested batch is part of the outer one
            reload();
            table->endUpdates();
        },
        nullptr);
    table->beginUpdates();
    reload();
    table->endUpdates();
    reload();
    // An update outside a batch gets 0. The outer batch and the one nested in it share 1, and the
    // next outermost batch gets 2.
    EXPECT_EQ(table->updatesBatches(), (std::vector<int64_t>{0, 1, 1, 2, 0}));
    // Clearing the journal empties the batch numbers as well as the updates.
    table->clearUpdates();
    EXPECT_TRUE(table->updatesBatches().empty());
}

// Fifty rows of 44 points in a window of 100: cells exist for the rows on
// screen only, and a row that scrolls away gives its cell to the next one.
TEST_F(UXTablesTest, AVisibleRowsTableAsksOnlyForRowsOnScreenAndReusesTheirCells) {
    struct Counting : UXTableViewDataSource, UXTableViewDelegate {
        // Counts cells created, not cells handed out, so the difference from the rows asked for
        // shows how many were reused.
        int made = 0;
        std::vector<int64_t> asked;
        int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 50; }
        std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& t, UXIndexPath p) override {
            asked.push_back(p.row);
            // Asks for a used cell first and makes one when there is none to give. This is what
            // keeps the number of cells at the number of rows on screen.
            auto cell = t.dequeueReusableCellWithIdentifier("row");
            if (!cell) {
                ++made;
                cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
            }
            // The text is set on reused cells as well, since such a cell still carries the text of
            // the row it served before.
            cell->setText(std::to_string(p.row));
            return cell;
        }
        std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return 44; }
    };
    auto rows = std::make_shared<Counting>();
    auto table = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 100), UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setLaysOutVisibleRowsOnly(true);
    table->reloadData();
    // The window ends at 100 and row 2 covers 88 to 132, so three rows are at least partly
    // visible.
    table->_layoutVisibleRows();
    EXPECT_EQ(table->indexPathsForVisibleRows(), (std::vector<UXIndexPath>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(rows->asked, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})) << "off screen";
    // Kept so that the cell can be recognised by identity after it has moved to another row.
    auto first = table->cellForRowAtIndexPath({0, 0});

    // 88 to 188: rows 2, 3 and 4; rows 0 and 1 gave their cells up.
    table->_scrollToContentOffset({0, 88});
    EXPECT_EQ(table->indexPathsForVisibleRows(), (std::vector<UXIndexPath>{{0, 2}, {0, 3}, {0, 4}}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));
    // Row 2 stays on screen with its cell. Rows 3 and 4 need two cells, and exactly two were
    // freed, so none is created.
    EXPECT_EQ(rows->made, 3) << "rows 3 and 4 took the cells of rows 0 and 1";
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->text(), "2");
    auto fourth = table->cellForRowAtIndexPath({0, 4});
    // Which of the two new rows gets which freed cell is left open; one of them must have this
    // one.
    EXPECT_TRUE(fourth == first || table->cellForRowAtIndexPath({0, 3}) == first);

    // A reload hands every cell back; the same three serve again.
    table->reloadData();
    table->_layoutVisibleRows();
    EXPECT_EQ(rows->made, 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4})->text(), "4");
}

TEST_F(UXTablesTest, TheContentUnavailableViewShowsItsTitleCentred) {
    auto empty = UXContentUnavailableView::initWithFrameTitleStyle(GRRect(0, 0, 320, 480), "No Data", 1);
    EXPECT_EQ(empty->style(), 1);
    EXPECT_EQ(empty->titleLabel()->text(), "No Data");
    EXPECT_EQ(empty->titleLabel()->frame(), GRRect(0, 0, 320, 480));
    empty->setTitle("Nothing");
    EXPECT_EQ(empty->titleLabel()->text(), "Nothing");
    // Changing the title updates the existing label instead of adding another, so there is still
    // one subview.
    EXPECT_EQ(empty->subviews().size(), 1u);
}

TEST_F(UXTablesTest, ControlsSendTheirEventsOnlyWhenUsed) {
    auto toggle = UXSwitch::init();
    std::vector<std::string> events;
    toggle->addActionForControlEvents([&](UXControl& c) { events.push_back(static_cast<UXSwitch&>(c).isOn() ? "on" : "off"); },
                                      UXControlEvents::ValueChanged);
    // The switch is turned on silently, so the user's toggle turns it off and "off" is the first
    // event.
    toggle->setOnAnimated(true, false);  // from code: nothing sent
    UXTestDriver::toggleSwitch(*toggle);
    auto slider = UXSlider::init();
    // Sets the upper limit that the drag to 14 runs into, so the value reported is 10.
    slider->setMaximumValue(10);
    slider->addActionForControlEvents(
        [&](UXControl& c) {
            auto& s = static_cast<UXSlider&>(c);
            // Tells a value sent during a drag from the one sent on release. The driver leaves the
            // slider tracking after the drag, and letting go sends the value once more.
            events.push_back((s.isTracking() ? "tracking " : "released ") + std::to_string(int(s.value())));
        },
        UXControlEvents::ValueChanged);
    UXTestDriver::dragSlider(*slider, 14);
    UXTestDriver::releaseSlider(*slider);
    auto field = UXTextField::init();
    field->addActionForControlEvents([&](UXControl&) { events.push_back("typed " + field->text()); },
                                     UXControlEvents::EditingChanged);
    int changes = 0;
    // The observer is limited to this field, so text changes elsewhere would not be counted.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, field.get(), nullptr, [&](const KQNotification&) { ++changes; });
    field->setText("x");
    // Puts the cursor in front of "x", yet the typed letters land after it. Both letters come as
    // one edit, with one event and one notification.
    field->setSelectedRange({0, 0});
    UXTestDriver::typeIntoTextField(*field, "ab");
    EXPECT_EQ(events, (std::vector<std::string>{"off", "tracking 10", "released 10", "typed xab"})) << "typed at the end";
    EXPECT_EQ(changes, 1) << "typing posts the text change, as the keyboard does";
    // The block refers to local variables, so it must be unregistered before they go out of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // A date picker's value-changed and all-events actions are kept apart.
    auto picker = UXDatePicker::init();
    std::vector<std::string> heard;
    picker->addActionForControlEvents([&](UXControl&) { heard.push_back("value"); }, UXControlEvents::ValueChanged);
    picker->addActionForControlEvents([&](UXControl&) { heard.push_back("any"); }, UXControlEvents::AllEvents);
    picker->_userSetDate(KQDate::dateWithTimeIntervalSinceReferenceDate(0));
    // The user's date change reaches both actions, the value one first. Ending the editing matches
    // the all-events action alone, which adds the second "any".
    picker->sendActionsForControlEvents(UXControlEvents::EditingDidEnd);
    picker->setDateAnimated(KQDate::dateWithTimeIntervalSinceReferenceDate(60), false);
    EXPECT_EQ(heard, (std::vector<std::string>{"value", "any", "any"})) << "a date set in code tells no one";
}

TEST_F(UXTablesTest, NavigationPushesPopsAndPresentsWithCompletions) {
    auto root = UXViewController::init();
    auto navigation = UXNavigationController::initWithRootViewController(root);
    auto detail = UXViewController::init();
    int completions = 0;
    // The stack changes at once, even for an animated push. The completion waits until the queue
    // has run.
    navigation->pushViewControllerAnimatedCompletion(detail, true, [&] { ++completions; });
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), navigation);
    EXPECT_EQ(completions, 0);
    runUntilIdle();
    EXPECT_EQ(completions, 1);

    bool done = false;
    auto item = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done,
                                                                  [&](UXBarButtonItem&) { done = true; });
    detail->navigationItem()->setRightBarButtonItemAnimated(item, false);
    detail->navigationItem()->setHidesBackButtonAnimated(true, false);
    EXPECT_EQ(item->style(), UXBarButtonItemStyle::Done);
    EXPECT_TRUE(UXTestDriver::tapBarButton(*detail->navigationItem()->rightBarButtonItem()));
    EXPECT_TRUE(done);

    // Popping returns the controller that left, which has no navigation controller from then on.
    // With just the root left the next pop returns null.
    EXPECT_EQ(navigation->popViewControllerAnimatedCompletion(true, [&] { ++completions; }), detail);
    EXPECT_FALSE(navigation->popViewControllerAnimated(true));  // the root stays
    EXPECT_FALSE(detail->navigationController());
    runUntilIdle();
    EXPECT_EQ(completions, 2);

    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Delete?", "Gone for good",
                                                                                 UXAlertControllerStyle::ActionSheet);
    std::vector<std::string> picked;
    for (auto [title, style] : {std::pair{"Delete", UXAlertActionStyle::Destructive}, {"Cancel", UXAlertActionStyle::Cancel}})
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(title, style, [&](UXAlertAction& a) {
            picked.push_back(a.title());
            // Checked inside the handler, because after the tap returns it could no longer be told
            // which came first.
            EXPECT_FALSE(root->presentedViewController());  // dismissed before the handler
        }));
    root->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    EXPECT_EQ(root->presentedViewController(), alert);
    EXPECT_EQ(alert->presentingViewController(), root);
    // The root already presents the alert, so this request is refused: the alert stays, the
    // completion never runs, and one error is logged, which the last check counts.
    root->presentViewControllerAnimatedCompletion(UXViewController::init(), true, [&] { ++completions; });
    EXPECT_EQ(root->presentedViewController(), alert);
    // No action has this title, so the tap fails and the alert stays up for the next one.
    EXPECT_FALSE(UXTestDriver::tapAlertAction(*alert, "Keep"));
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*alert, "Delete"));
    EXPECT_EQ(picked, std::vector<std::string>{"Delete"});
    runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 1u);
}

}  // namespace

namespace {

using Recording = UXJournalPage;

TEST_F(UXTablesTest, PushAndPopTellTheControllersTheyAppearAndDisappear) {
    std::vector<std::string> events;
    auto root = Recording::make("root", &events);
    auto navigation = UXNavigationController::initWithRootViewController(root);
    // No window is involved, so the appearance of the navigation controller is played by hand. It
    // passes the messages on to its top controller.
    navigation->beginAppearanceTransition(true, false);
    navigation->endAppearanceTransition();
    EXPECT_EQ(events, (std::vector<std::string>{"root will appear", "root did appear"}));
    events.clear();
    navigation->pushViewControllerAnimated(Recording::make("detail", &events), true);
    // In a push the incoming page hears first, whereas a full-screen presentation tells the
    // covered page first. The messages are complete without running the queue, although the push
    // is animated.
    EXPECT_EQ(events, (std::vector<std::string>{"detail will appear", "root will disappear", "root did disappear",
                                                "detail did appear"}));
    events.clear();
    navigation->popViewControllerAnimated(true);
    EXPECT_EQ(events, (std::vector<std::string>{"root will appear", "detail will disappear", "detail did disappear",
                                                "root did appear"}));
}

// The first page pushed while the navigation controller is still being presented appears with it.
TEST_F(UXTablesTest, APagePushedWhileTheNavigationIsAppearingAppearsWithIt) {
    std::vector<std::string> events;
    // Starts with an empty stack, so the first page is the first controller there is to tell.
    auto navigation = UXNavigationController::initWithRootViewController(nullptr);
    navigation->beginAppearanceTransition(true, false);
    navigation->pushViewControllerAnimated(Recording::make("first", &events), false);
    EXPECT_EQ(events, (std::vector<std::string>{"first will appear"}));
    // The second page arrives before the appearance has ended. The first one is taken back out and
    // never hears that it did appear; the second gets that message when the transition ends.
    navigation->pushViewControllerAnimated(Recording::make("second", &events), false);
    navigation->endAppearanceTransition();
    EXPECT_EQ(events, (std::vector<std::string>{"first will appear", "first will disappear", "first did disappear",
                                                "second will appear", "second did appear"}));
}

}  // namespace

namespace {

class RecordingNavigationDelegate : public UXNavigationControllerDelegate {
public:
    std::vector<std::string> shown;
    void navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigation,
                                                           const std::shared_ptr<UXViewController>& controller,
                                                           bool animated) override {
        // Notes the state at the moment of the call. The expected entries contain no "mid ", which
        // proves that the transition has ended before the delegate is told.
        shown.push_back(std::string(animated ? "animated " : "") + (navigation._isTransitioning() ? "mid " : "") +
                        controller->navigationItem()->title());
    }
};

// The title serves as the name under which the recording delegate logs a controller.
std::shared_ptr<UXViewController> titled(const char* title) {
    auto controller = UXViewController::init();
    controller->navigationItem()->setTitle(title);
    return controller;
}

TEST_F(UXTablesTest, TheNavigationDelegateHearsShownControllersOnceTheirTransitionEnds) {
    auto a = titled("a"), b = titled("b"), c = titled("c");
    auto navigation = UXNavigationController::initWithRootViewController(a);
    auto delegate = std::make_shared<RecordingNavigationDelegate>();
    navigation->setDelegate(delegate);
    navigation->pushViewControllerAnimated(b, false);
    EXPECT_FALSE(navigation->_isTransitioning());
    navigation->pushViewControllerAnimated(c, true);
    ASSERT_TRUE(navigation->_isTransitioning());
    bool completed = false;
    navigation->transitionCoordinator()->animateAlongsideTransitionCompletion(nullptr, [&](const auto&) { completed = true; });
    // The unanimated push was reported straight away. The animated one is still under way, so "c"
    // is missing until the queue has run.
    EXPECT_EQ(delegate->shown, std::vector<std::string>{"b"});
    runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(navigation->_isTransitioning());
    EXPECT_EQ(delegate->shown, (std::vector<std::string>{"b", "animated c"}));

    // Below the top, the stack changes without a show.
    auto inserted = titled("i");
    // The stack goes from a, b, c to a, i, b, c. Removing the top is refused and b can go, which
    // leaves a, i, c.
    navigation->insertViewControllerAtIndex(inserted, 1);
    navigation->removeViewController(c);  // the top stays
    navigation->removeViewController(b);
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(navigation->viewControllers()[1], inserted);
    EXPECT_EQ(navigation->topViewController(), c);
    // b has left the stack, so there is nothing to pop to and the result is empty.
    EXPECT_FALSE(navigation->popToViewControllerAnimated(b, false));
    EXPECT_TRUE(navigation->popToViewControllerAnimated(a, false));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(delegate->shown.back(), "a");
}

// A navigation controller pushed onto another (a collapsed split view's detail) shows no bar of its
// own: the outer bar shows its top's item and its back button goes back within it first.
TEST_F(UXTablesTest, ANestedNavigationControllerLendsItsItemsToTheOuterBar) {
    auto a = titled("a"), b = titled("b"), c = titled("c");
    auto outer = UXNavigationController::initWithRootViewController(a);
    auto inner = UXNavigationController::initWithRootViewController(b);
    // The inner stack is two deep, so its own back step has somewhere to go before the outer one
    // is due.
    inner->pushViewControllerAnimated(c, false);
    outer->pushViewControllerAnimated(inner, false);
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    window->setRootViewController(outer);
    window->makeKeyAndVisible();
    UXTestDriver::layout(*window);
    EXPECT_TRUE(outer->_showsItsBar());
    EXPECT_FALSE(inner->_showsItsBar());
    EXPECT_EQ(outer->_barsForPicture().size(), 1u);
    EXPECT_TRUE(inner->_barsForPicture().empty());
    EXPECT_EQ(inner->_navigationBarBottom(), 0) << "its content lies under the outer bar only";
    // The first tap pops c inside the inner controller and leaves the outer stack alone. With b at
    // its root the inner one has nothing left to pop, so the second tap pops the inner controller
    // itself.
    EXPECT_TRUE(outer->_tapBackButton());
    EXPECT_EQ(inner->topViewController(), b);
    EXPECT_EQ(outer->topViewController(), inner);
    EXPECT_TRUE(outer->_tapBackButton());
    EXPECT_EQ(outer->topViewController(), a);
}

TEST_F(UXTablesTest, CustomBackButtonActionsReplaceThePopAndTabsTellOnlyTaps) {
    auto a = titled("a"), b = titled("b");
    auto navigation = UXNavigationController::initWithRootViewController(a);
    navigation->pushViewControllerAnimated(b, false);
    int asked = 0;
    // The back item belongs to the controller underneath, a, and comes into play while b is on
    // top.
    a->navigationItem()->setBackBarButtonItem(
        UXBarButtonItem::initWithTitleStyleAction("Back", UXBarButtonItemStyle::Plain, [&](UXBarButtonItem&) { ++asked; }));
    EXPECT_TRUE(navigation->_tapBackButton());
    EXPECT_EQ(navigation->topViewController(), a) << "without custom actions the back button pops";
    navigation->pushViewControllerAnimated(b, false);
    // Set on the class rather than on a bar, so the next tap calls the item's action and pops
    // nothing. Before this the same item was present but the tap popped without calling it.
    UXNavigationBar::_setUseCustomBackButtonAction(true);
    EXPECT_TRUE(navigation->_tapBackButton());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(navigation->topViewController(), b);

    struct Taps : UXTabBarControllerDelegate {
        std::vector<std::shared_ptr<UXViewController>> selected;
        void tabBarControllerDidSelectViewController(UXTabBarController&, const std::shared_ptr<UXViewController>& c) override {
            selected.push_back(c);
        }
    };
    auto tabs = UXTabBarController::init();
    auto taps = std::make_shared<Taps>();
    tabs->setDelegate(taps);
    auto item = UXTabBarItem::initWithTitleImage("Watch", nullptr);
    item->setInternalTitle("MyWatch");
    item->setBadgeValue("1");
    // Two controllers but a single item: the first controller takes it, and the second still ends
    // up with an item that is not null.
    tabs->setViewControllers({a, navigation}, {item});
    EXPECT_EQ(tabs->selectedViewController(), a);
    EXPECT_EQ(tabs->tabBarItemForViewController(a)->internalTitle(), "MyWatch");
    EXPECT_NE(tabs->tabBarItemForViewController(navigation), nullptr);
    tabs->setSelectedViewController(navigation);
    EXPECT_TRUE(taps->selected.empty()) << "a selection in code is not told";
    EXPECT_TRUE(tabs->_tapTabAtIndex(0));
    // There are two tabs, so index 2 does not exist and the tap reports failure without telling
    // the delegate.
    EXPECT_FALSE(tabs->_tapTabAtIndex(2));
    EXPECT_EQ(taps->selected, std::vector<std::shared_ptr<UXViewController>>{a});
}

}  // namespace

namespace {

TEST_F(UXTablesTest, AppearanceGivesTheMostSpecificContainmentThenTheNearestClass) {
    const KQClass* item = UXBarButtonItem::kqClass();
    const KQClass* navigation = UXNavigationController::kqClass();
    const KQClass* tabs = UXTabBarController::kqClass();
    // A value on the base class serves classes that have none of their own, as the navigation item
    // case below shows with 1.
    UXAppearance::setValueForKey(KQObject::kqClass(), {}, "size", int64_t(1));
    UXAppearance::setValueForKey(item, {}, "size", int64_t(2));
    UXAppearance::setValueForKey(item, {navigation}, "size", int64_t(3));
    UXAppearance::setValueForKey(item, {tabs, navigation}, "size", int64_t(4));
    struct Case {
        const KQClass* cls;
        std::vector<const KQClass*> enclosing;
        int64_t size;
    };
    // Containers are listed from the outside in, and their order counts. With {navigation, tabs}
    // the rule for a navigation controller inside a tab controller does not match, so the value
    // for {navigation} alone, 3, applies.
    for (const Case& c : {Case{item, {}, 2}, Case{item, {navigation}, 3}, Case{item, {tabs, navigation}, 4},
                          Case{item, {navigation, tabs}, 3}, Case{UXNavigationItem::kqClass(), {navigation}, 1}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(UXAppearance::valueForKey(c.cls, c.enclosing, "size").integerValue(), c.size);
    }
    // A key that was never set gives nil and not a default.
    EXPECT_TRUE(UXAppearance::valueForKey(item, {}, "other").isNil());
    UXAppearance::setValueForKey(item, {}, "size", int64_t(5));  // replaces its own entry
    EXPECT_EQ(UXAppearance::valueForKey(item, {}, "size").integerValue(), 5);
}

// Registered by its first kqClass(), as a class of a bundle loaded later is.
class UXAppearanceLatePage : public UXViewController {
    KQ_CLASS(UXAppearanceLatePage, UXViewController)
};

TEST_F(UXTablesTest, AppearanceInNamedContainersAppliesOnceTheClassIsRegistered) {
    const KQClass* item = UXBarButtonItem::kqClass();
    const KQClass* navigation = UXNavigationController::kqClass();
    UXAppearance::setValueForKey(item, {navigation}, "size", int64_t(1));
    // The containers are given by name and one of them has no class yet. The value is kept and
    // starts to count once that name can be resolved.
    UXAppearance::setValueForKeyInContainersNamed(item, {"UXNavigationController", "UXAppearanceLatePage"}, "size",
                                                  int64_t(2));
    // This name is never registered, so its 3 must not turn up in any lookup below.
    UXAppearance::setValueForKeyInContainersNamed(item, {"UXNoSuchContainer"}, "size", int64_t(3));
    // The test depends on this class not having been registered earlier in the same run. Any other
    // call to its kqClass() before this point would make the assertion fail.
    ASSERT_EQ(KQClass::named("UXAppearanceLatePage"), nullptr);
    EXPECT_EQ(UXAppearance::valueForKey(item, {navigation}, "size").integerValue(), 1);
    const KQClass* late = UXAppearanceLatePage::kqClass();
    // Both named containers are now present, and the rule with two of them beats the one with a
    // single container.
    EXPECT_EQ(UXAppearance::valueForKey(item, {navigation, late}, "size").integerValue(), 2);
    EXPECT_EQ(UXAppearance::valueForKey(item, {navigation}, "size").integerValue(), 1);
    // With no containers around the item none of the rules applies, and no value was set for the
    // bare class.
    EXPECT_TRUE(UXAppearance::valueForKey(item, {}, "size").isNil());
}


TEST_F(UXTablesTest, TextFieldEditsTheSelectionAndPostsEachChange) {
    auto field = UXTextField::init();
    int changes = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, field.get(), nullptr, [&](const KQNotification&) { ++changes; });
    field->setText("a\xC3\xA9z");  // a, é (two bytes), z
    // Ranges count bytes, as a position and a length: 1 + 2 + 1 puts the end at 4.
    EXPECT_EQ(field->selectedRange(), (UXTextRange{4, 0})) << "setting the text puts the cursor at its end";
    // Byte 2 lies in the middle of the é, so the start moves back to 1. The end, 2 + 9 = 11, is
    // cut to 4, which leaves a length of 3.
    field->setSelectedRange({2, 9});
    EXPECT_EQ(field->selectedRange(), (UXTextRange{1, 3})) << "widened to whole characters and clamped";
    // Replaces the selected é and z, then puts the cursor after the new letter.
    field->insertText("b");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->selectedRange(), (UXTextRange{2, 0}));
    field->setSelectedRange({1, 0});
    // With nothing selected this removes the character before the cursor, the "a", and leaves the
    // cursor at 0. The next call has nothing to remove.
    field->deleteBackward();
    EXPECT_EQ(field->text(), "b");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "b") << "nothing before the cursor";
    // The insertion and the first deletion make 2; the deletion at the start of the text posts
    // nothing.
    EXPECT_EQ(changes, 2) << "only real edits post; setText never does";
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(UXTablesTest, MultipleSelectionTogglesRowsWhileEditingAndClearsWhenEditingEnds) {
    // Adds the separate deselection interface to Rows, so one object records both selections and
    // deselections.
    struct Deselecting : Rows, UXTableViewDeselectionDelegate {
        std::vector<UXIndexPath> deselected;
        void tableViewDidDeselectRowAtIndexPath(UXTableView&, UXIndexPath p) override { deselected.push_back(p); }
    };
    auto rows = std::make_shared<Deselecting>();
    auto table = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 480), UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setAllowsMultipleSelectionDuringEditing(true);
    UXTestDriver::selectRow(*table, {0, 2});
    // Outside editing a new selection replaces the old one, even though multiple selection during
    // editing is allowed.
    UXTestDriver::selectRow(*table, {0, 0});
    EXPECT_EQ(UXTableViewIndexPathsForSelectedRows(*table), (std::vector<UXIndexPath>{{0, 0}})) << "one row outside editing";

    table->setEditingAnimated(true, false);
    // Row {0, 2} is tapped twice and so ends up off. The other two stay and are listed by
    // position, not in the order of the taps. Row {0, 0}, selected before editing began, is not
    // carried over.
    for (UXIndexPath p : {UXIndexPath{1, 0}, UXIndexPath{0, 2}, UXIndexPath{0, 1}, UXIndexPath{0, 2}}) UXTestDriver::selectRow(*table, p);
    EXPECT_EQ(UXTableViewIndexPathsForSelectedRows(*table), (std::vector<UXIndexPath>{{0, 1}, {1, 0}})) << "in order";
    // The one entry comes from the second tap. Replacing a row outside editing did not tell the
    // delegate, or {0, 2} would be here twice.
    EXPECT_EQ(rows->deselected, (std::vector<UXIndexPath>{{0, 2}})) << "a second tap deselects";
    table->deselectRowAtIndexPathAnimated({0, 1}, false);
    EXPECT_EQ(UXTableViewIndexPathsForSelectedRows(*table), (std::vector<UXIndexPath>{{1, 0}}));
    table->setEditingAnimated(false, false);
    EXPECT_TRUE(UXTableViewIndexPathsForSelectedRows(*table).empty());

    // A table freed while rows were selected leaves nothing for the next one.
    table->setEditingAnimated(true, false);
    UXTestDriver::selectRow(*table, {0, 1});
    table.reset();
    // The new table may be placed at the address of the freed one, so a selection remembered by
    // address would show up here.
    auto next = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 480), UXTableViewStyle::Plain);
    EXPECT_TRUE(UXTableViewIndexPathsForSelectedRows(*next).empty());
}

TEST_F(UXTablesTest, AFingerHighlightsItsRowUntilItLiftsAndARefusedRowTakesNoTap) {
    // The delegate refuses section 1 and records what it is told, with the rows shown highlighted then.
    struct Highlighting : Rows, UXTableViewHighlightDelegate {
        std::vector<std::string> told;
        // Refusing the highlight also refuses the selection, because a tap has to press the row
        // first.
        bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath p) override { return p.section == 0; }
        void tableViewDidHighlightRowAtIndexPath(UXTableView&, UXIndexPath p) override { told.push_back("on " + std::to_string(p.row)); }
        void tableViewDidUnhighlightRowAtIndexPath(UXTableView&, UXIndexPath p) override { told.push_back("off " + std::to_string(p.row)); }
        void tableViewDidSelectRowAtIndexPath(UXTableView& t, UXIndexPath p) override {
            Rows::tableViewDidSelectRowAtIndexPath(t, p);
            // Adds a suffix if a row is still highlighted when the selection arrives. The expected
            // log has none, so the highlight must be gone before the delegate hears of the
            // selection.
            told.push_back("select " + std::to_string(p.row) + (t._indexPathsForHighlightedRows().empty() ? "" : " while highlighted"));
        }
    };
    auto rows = std::make_shared<Highlighting>();
    auto table = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 480), UXTableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);

    ASSERT_TRUE(UXTableViewPressRow(*table, {0, 1}));
    EXPECT_EQ(table->_indexPathsForHighlightedRows(), (std::vector<UXIndexPath>{{0, 1}}));
    EXPECT_TRUE(rows->selected.empty()) << "a finger down selects nothing yet";
    // The new press first ends the old one, which gives "off 1" and then "on 2". Row 1 is never
    // selected.
    EXPECT_TRUE(UXTableViewPressRow(*table, {0, 2})) << "a second finger lifts the first without a tap";
    EXPECT_TRUE(UXTableViewLiftRow(*table));
    EXPECT_FALSE(UXTableViewLiftRow(*table)) << "no finger is down";
    EXPECT_FALSE(UXTestDriver::selectRow(*table, {1, 0})) << "a row that may not highlight takes no tap";
    EXPECT_FALSE(UXTableViewPressRow(*table, {2, 0}));
    EXPECT_TRUE(UXTestDriver::selectRow(*table, {0, 0})) << "a tap is a press and its lift";
    // Row 1 is pressed and abandoned, row 2 is pressed and lifted, and row 0 is tapped. The
    // refused row and the row that does not exist leave no trace.
    EXPECT_EQ(rows->told, (std::vector<std::string>{"on 1", "off 1", "on 2", "off 2", "select 2", "on 0", "off 0", "select 0"}));
    EXPECT_EQ(rows->selected, (std::vector<UXIndexPath>{{0, 2}, {0, 0}}));
    EXPECT_TRUE(table->_indexPathsForHighlightedRows().empty());

    // This highlight comes from code and not from a finger, so the tap that follows must put it
    // back instead of clearing it.
    table->_highlightRowAtIndexPathAnimatedScrollPosition({0, 1}, false, 0);
    EXPECT_TRUE(UXTestDriver::selectRow(*table, {0, 1}));
    EXPECT_EQ(table->_indexPathsForHighlightedRows(), (std::vector<UXIndexPath>{{0, 1}})) << "a row focused before stays highlighted";

    table->setAllowsSelection(false);
    EXPECT_FALSE(UXTableViewPressRow(*table, {0, 0})) << "a table that takes no selection highlights nothing";
}

TEST_F(UXTablesTest, TheTabBarHidesAndShowsAndTheToolbarShowsTheTopControllersItems) {
    auto top = UXViewController::init();
    auto navigation = UXNavigationController::initWithRootViewController(top);
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({navigation});
    // The tab bar controller is found from inside the navigation controller, so the search goes up
    // through the parents. It does not count a controller as its own.
    EXPECT_EQ(UXViewControllerTabBarController(*top), tabs);
    EXPECT_FALSE(UXViewControllerTabBarController(*tabs));
    // No bar transition has happened yet, so there is none to report.
    EXPECT_FALSE(UXTabBarControllerLastBarTransition(*tabs));
    UXTabBarControllerHideBarWithTransition(*tabs, UXTabBarTransitionHide);
    EXPECT_TRUE(UXTabBarControllerIsBarHidden(*tabs));
    EXPECT_EQ(UXTabBarControllerLastBarTransition(*tabs), UXTabBarTransitionHide);
    UXTabBarControllerShowBarWithTransition(*tabs, UXTabBarTransitionShow);
    EXPECT_FALSE(tabs->tabBar()->isHidden());

    auto item = UXBarButtonItem::initWithTitleStyleAction("Go", UXBarButtonItemStyle::Plain, {});
    // The items belong to the controller, while the toolbar belongs to the navigation controller,
    // so setting them does not make the toolbar appear.
    UXViewControllerSetToolbarItems(*top, {item});
    EXPECT_TRUE(UXNavigationControllerIsToolbarHidden(*navigation));
    EXPECT_TRUE(UXNavigationControllerVisibleToolbarItems(*navigation).empty()) << "hidden until shown";
    // The first flag is hidden and the second animated, so this shows the toolbar. The items can
    // be read at once.
    UXNavigationControllerSetToolbarHiddenAnimated(*navigation, false, true);
    EXPECT_EQ(UXNavigationControllerVisibleToolbarItems(*navigation), (std::vector<std::shared_ptr<UXBarButtonItem>>{item}));
    // The toolbar itself stays shown, but it follows the top controller and this one brings no
    // items.
    navigation->pushViewControllerAnimated(UXViewController::init(), false);
    EXPECT_TRUE(UXNavigationControllerVisibleToolbarItems(*navigation).empty()) << "the new top has no items";
}

TEST_F(UXTablesTest, AnAttachedPaletteStaysOverEveryShownControllersView) {
    auto window = UXWindow::initWithFrame({0, 0, 320, 480});
    auto navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto palette = navigation->paletteForEdgeSize(2, {320, 70});
    navigation->attachPaletteIsPinned(palette, false);
    // The last subview is drawn over the others, so being last means the palette lies on top.
    auto onTop = [&] { return navigation->view()->subviews().back() == palette; };
    ASSERT_TRUE(onTop());
    navigation->pushViewControllerAnimated(UXViewController::init(), false);
    EXPECT_TRUE(onTop()) << "a plain push";
    // An animated change is checked after the queue has run, when its transition is over. The
    // unanimated ones must be right as soon as the call returns.
    navigation->pushViewControllerAnimated(UXViewController::init(), true);
    runUntilIdle();
    EXPECT_TRUE(onTop()) << "an animated push";
    navigation->popViewControllerAnimated(true);
    runUntilIdle();
    EXPECT_TRUE(onTop()) << "an animated pop";
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(onTop()) << "a plain pop";
}

TEST_F(UXTablesTest, AppearanceKeptBesideCellsTablesAndLabelsReadsBackWhileTheyLive) {
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    auto other = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    // An empty optional stands for a cell that was never given separators, which differs from one
    // given default values.
    EXPECT_EQ(UXTableViewCellSeparatorsOf(*cell), std::nullopt);
    const UXTableViewCellSeparators video{.sectionLocation = 4, .fullWidthTopSeparator = true, .fullWidthBottomSeparator = true};
    UXTableViewCellSetSeparators(*cell, video);
    EXPECT_EQ(UXTableViewCellSeparatorsOf(*cell), video);
    EXPECT_EQ(UXTableViewCellSeparatorsOf(*other), std::nullopt) << "each cell its own";

    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Grouped);
    UXTableViewSetSeparatorInset(*table, {0, 70, 0, 0});
    EXPECT_EQ(UXTableViewSeparatorInset(*table), (UXEdgeInsets{0, 70, 0, 0}));

    auto label = UXLabel::initWithFrame({});
    EXPECT_EQ(UXLabelHyphenationFactor(*label), 0);
    // The factor is held between 0 and 1. NaN needs its own treatment, since it compares false
    // with both limits and would slip through a plain clamp; it becomes 0.
    for (auto [given, kept] : {std::pair{0.55, 0.55}, {1.5, 1.0}, {-1.0, 0.0}, {std::nan(""), 0.0}}) {
        UXLabelSetHyphenationFactor(*label, given);
        EXPECT_EQ(UXLabelHyphenationFactor(*label), kept) << given;
    }

    // A cell made where a dead one was finds nothing of it.
    const void* address = cell.get();
    cell.reset();
    auto later = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    // The allocator need not hand out the same address again, so the check applies just when it
    // did.
    if (later.get() == address) { EXPECT_EQ(UXTableViewCellSeparatorsOf(*later), std::nullopt); }

    EXPECT_EQ(UXScreenDefaultDirectionalLayoutMargins(), (UXView::DirectionalEdgeInsets{8, 16, 8, 16}));
    UXScreenSetDefaultDirectionalLayoutMargins({8, 20, 8, 20});
    EXPECT_EQ(UXScreenDefaultDirectionalLayoutMargins().leading, 20);
}

}  // namespace

namespace {

// The frames of a cell's title, detail and image, and where its accessory starts (its trailing edge
// less 15 less the accessory's width), in the cell's coordinates.
struct CellFrames {
    // content is the frame of the content view, which is separate from the frames of the labels
    // inside it.
    GRRect title, detail, content;
    double accessoryStart;
};

CellFrames layOutCell(UXTableViewCellStyle style, const std::string& title, const std::string& detail,
                      UXTableViewCellAccessoryType accessory)
{
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(style, "row");
    cell->setText(title);
    cell->setDetailText(detail);
    cell->setAccessoryType(accessory);
    cell->setFrame({0, 0, 320, 44});
    // The labels get their places during layout, so this must come after the texts, accessory and
    // size are set and before any frame is read.
    cell->layoutIfNeeded();
    // The accessory widths assumed here are 14 for a check mark, 7 for the others and 0 for none.
    // In a cell of 320 the accessory then starts at 291, 298 or 305.
    const double width = accessory == UXTableViewCellAccessoryType::None ? 0 : accessory == UXTableViewCellAccessoryType::Checkmark ? 14 : 7;
    // Converts the label's bounds through the views above it, because its own frame would be
    // relative to its superview and could not be compared with the cell's edge.
    auto inCell = [&](const std::shared_ptr<UXLabel>& label) { return label->convertRectToView(label->bounds(), cell.get()); };
    return {inCell(cell->textLabel()), inCell(cell->detailTextLabel()), cell->contentView()->frame(), 320 - 15 - width};
}

}  // namespace

// Every cell style shows its title; value cells set title, value and accessory side by side, none
// over another, each text whole where the row has room for it.
TEST_F(UXTablesTest, ValueCellsLayTitleValueAndAccessorySideBySide) {
    // The same font is used to work out how much room a value needs, so it has to match the one
    // the cell's labels use.
    auto font = UXFont::systemFontOfSize(UXFont::kDefaultLabelFontSize);
    using Style = UXTableViewCellStyle;
    using Accessory = UXTableViewCellAccessoryType;
    struct Case {
        const char* name;
        Style style;
        std::string title, detail;
        Accessory accessory;
        // False for the row whose texts cannot both fit. It skips just the check for full width,
        // and the checks against overlap still apply.
        bool wholeDetail;
    };
    const Case cases[] = {
        {"value one with a chevron", Style::Value1, "Wake Screen", "Every 4 Hours", Accessory::DisclosureIndicator, true},
        {"value one, no accessory", Style::Value1, "Available", "1.1 GB", Accessory::None, true},
        {"value one with a check mark", Style::Value1, "Sound", "Off", Accessory::Checkmark, true},
        {"value one too long: both cut, neither over the other", Style::Value1, "A title that is rather long for its row",
         "and a value quite as long", Accessory::DisclosureIndicator, false},
        {"value two", Style::Value2, "Date of Birth", "Not Set", Accessory::None, true},
        {"subtitle", Style::Subtitle, "Date of Birth", "Not Set", Accessory::DisclosureIndicator, true},
    };
    for (const auto& c : cases) {
        const auto frames = layOutCell(c.style, c.title, c.detail, c.accessory);
        EXPECT_GT(frames.title.width(), 0) << c.name << ": the title shows";
        EXPECT_GT(frames.title.height(), 0) << c.name;
        EXPECT_GT(frames.detail.width(), 0) << c.name << ": the value shows";
        EXPECT_LE(frames.title.maxX(), frames.accessoryStart) << c.name << ": the title stops before the accessory";
        EXPECT_LE(frames.detail.maxX(), frames.accessoryStart) << c.name << ": the value stops before the accessory";
        // What a cell pins to its content's trailing edge (a date, say) keeps clear of the accessory.
        if (c.accessory != Accessory::None) {
            // Leaves a gap of at least 8: with a chevron starting at 298 the content must end by
            // 290.
            EXPECT_LE(frames.content.maxX(), frames.accessoryStart - 8) << c.name << ": the content ends before the accessory";
        }
        // A subtitle stands under its title, so the two may share the same horizontal range.
        if (c.style != Style::Subtitle) {
            EXPECT_LE(frames.title.maxX(), frames.detail.minX()) << c.name << ": side by side";
        }
        if (c.wholeDetail) {
            // The small allowance absorbs floating-point rounding, so a label of exactly the
            // text's width passes.
            EXPECT_GE(frames.detail.width() + 1e-9, font->widthOfText(c.detail)) << c.name << ": the value is whole";
        }
    }
}

namespace {

// Rows that size themselves: the first cell's content is a constrained view 14 in from its top and
// bottom, 52 tall; the second has only its built-in title.
class SelfSizingRows : public UXTableViewDataSource, public UXTableViewDelegate {
public:
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 2; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override
    {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
        // This row leaves early without adding constraints, so the table has nothing to derive a
        // height from.
        if (path.row == 1) {
            cell->setText("Plain");
            return cell;
        }
        auto content = UXView::initWithFrame({});
        // Without this the view's empty frame would be turned into constraints of its own, next to
        // the ones added below.
        content->setTranslatesAutoresizingMaskIntoConstraints(false);
        cell->contentView()->addSubview(content);
        // The margins are minimums and alone would allow any height from 28 up. With the fixed
        // height of 52 the smallest cell that satisfies them is 14 + 52 + 14 = 80.
        auto constraints = UXLayoutConstraint::constraintsWithVisualFormat("V:|-(>=14)-[content]-(>=14)-|", {}, {{"content", content}});
        constraints.push_back(content->heightAnchor().constraintEqualToConstant(52));
        UXLayoutConstraint::activateConstraints(constraints);
        return cell;
    }
};

}  // namespace

// A row of automatic height is as tall as its cell's constraints need, else its estimate.
TEST_F(UXTablesTest, RowsOfAutomaticHeightTakeTheirCellsFittingHeight) {
    auto rows = std::make_shared<SelfSizingRows>();
    auto table = UXTableView::initWithFrameStyle({0, 0, 320, 480}, UXTableViewStyle::Plain);
    // Automatic height has to be switched on in the metrics; the source gives no heights itself.
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = 44;
    table->setDataSource(rows);
    table->setDelegate(rows);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), GRRect(0, 0, 320, 14 + 52 + 14));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), GRRect(0, 80, 320, 44)) << "no constraints: the estimate";
    // With this off the constraints are ignored and the first row also takes the estimate, so the
    // second moves up from 80 to 44. No reload is needed for that.
    table->metrics().automaticRowHeight = false;
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), GRRect(0, 44, 320, 44)) << "not sizing itself: the estimate";
}
