/*
 * Checks two table cell behaviours: which touch and state callbacks get through, and how later
 * content replaces what a cell already shows. Small recording subclasses stand in for a row and a
 * cell; they append each callback to a vector, which the tests compare in order with the expected
 * sequence. The touch test calls the callbacks directly on a scroll view inside the row. The
 * content tests set a value, lay the cell out, set another and lay out again, since the subviews
 * are read after layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"

namespace {

class UXCellScrollingAndStatesTest : public KQTestEnvironment {};

// Records the touch callbacks that reach it.
class RecordingRow : public UXView {
    KQ_CLASS(RecordingRow, UXView)

public:
    static std::shared_ptr<RecordingRow> init() {
        // The constructor is protected, so std::make_shared could not reach it; plain new inside
        // the class can.
        auto view = std::shared_ptr<RecordingRow>(new RecordingRow());
        view->_initWithFrame({0, 0, 320, 100});
        return view;
    }
    void touchesBeganWithEvent(const UXTouchSet&, const UXEvent* event) override { record("began", event); }
    void touchesMovedWithEvent(const UXTouchSet&, const UXEvent* event) override { record("moved", event); }
    void touchesEndedWithEvent(const UXTouchSet&, const UXEvent* event) override { record("ended", event); }
    void touchesCancelledWithEvent(const UXTouchSet&, const UXEvent* event) override { record("cancelled", event); }
    std::vector<std::string> calls;
    // Not owned: valid only while the test keeps its event alive, and used only to compare
    // addresses.
    const UXEvent* lastEvent = nullptr;

protected:
    RecordingRow() = default;

private:
    void record(const char* phase, const UXEvent* event) {
        calls.push_back(phase);
        lastEvent = event;
    }
};

class RecordingCell : public UXTableViewCell {
    KQ_CLASS(RecordingCell, UXTableViewCell)

public:
    static std::shared_ptr<RecordingCell> init() {
        auto cell = std::shared_ptr<RecordingCell>(new RecordingCell());
        cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "Row");
        return cell;
    }
    // Appends without calling the base version, so repeated notifications would show up as extra
    // entries.
    void willTransitionToState(uint64_t state) override { states.push_back(state); }
    std::vector<uint64_t> states;

protected:
    RecordingCell() = default;
};

TEST_F(UXCellScrollingAndStatesTest, ARowsScrollViewHandsTouchesOnUnlessItDrags) {
    auto row = RecordingRow::init();
    auto scroll = UXCellContentScrollView::initWithFrame({0, 0, 320, 100});
    row->addSubview(scroll);
    auto event = UXEvent::_initWithTouches({}, 1);
    // An empty touch set is enough, because the recorder ignores the set and notes only the phase
    // and the event.
    scroll->touchesBeganWithEvent({}, event.get());
    scroll->touchesMovedWithEvent({}, event.get());
    scroll->touchesEndedWithEvent({}, event.get());
    scroll->touchesCancelledWithEvent({}, event.get());
    EXPECT_EQ(row->calls, (std::vector<std::string>{"began", "moved", "ended", "cancelled"}));
    EXPECT_EQ(row->lastEvent, event.get()) << "the same event goes on";
    EXPECT_EQ(scroll->_touchCallbacksKept(), 0);

    // From here the scroll view keeps the callbacks: the row stays at its four earlier calls while
    // the kept count goes from 0 to 2.
    scroll->_setDragging(true);
    scroll->touchesMovedWithEvent({}, event.get());
    scroll->touchesEndedWithEvent({}, event.get());
    EXPECT_EQ(row->calls.size(), 4u) << "a drag scrolls the content";
    EXPECT_EQ(scroll->_touchCallbacksKept(), 2);

    EXPECT_EQ(scroll->frameLayoutGuide(), scroll->frameLayoutGuide());
    EXPECT_NE(scroll->frameLayoutGuide(), scroll->contentLayoutGuide());
    EXPECT_EQ(scroll->contentLayoutGuide()->owningView(), scroll);
}

TEST_F(UXCellScrollingAndStatesTest, CellsHearEachChangeOfTheEditControlAndDeleteConfirmation) {
    auto cell = RecordingCell::init();
    cell->setEditingAnimated(true, false);
    // Repeating the same editing value must add no entry, so the five calls in this test leave
    // four states.
    cell->setEditingAnimated(true, false);
    cell->_setShowingDeleteConfirmation(true);
    cell->setEditingAnimated(false, true);
    cell->_setShowingDeleteConfirmation(false);
    // 3 is both masks together: the confirmation appears while the edit control is still showing.
    // Ending editing then leaves the confirmation's mask alone, and hiding that gives 0.
    EXPECT_EQ(cell->states, (std::vector<uint64_t>{UXTableViewCellStateShowingEditControlMask, 3,
                                                   UXTableViewCellStateShowingDeleteConfirmationMask, 0}));
    EXPECT_EQ(cell->_stateMask(), 0u);
}

}  // namespace

namespace {

TEST_F(UXCellScrollingAndStatesTest, ACellsLaterImageReplacesTheOneItShows) {
    // An icon that loads after its placeholder was shown: the image view shows the icon.
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "Row");
    cell->setFrame({0, 0, 320, 44});
    // Both images are built from equal arguments, so the checks depend on which object is shown,
    // not on size or content.
    auto placeholder = UXImage::imageWithOperations({29, 29}, 2, false, {});
    auto icon = UXImage::imageWithOperations({29, 29}, 2, false, {});
    cell->setImage(placeholder);
    cell->layoutIfNeeded();
    // Stops the test if the placeholder never appeared, as the last check would then say nothing
    // about replacing it.
    ASSERT_EQ(cell->imageView()->image(), placeholder);
    cell->setImage(icon);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageView()->image(), icon);
}

TEST_F(UXCellScrollingAndStatesTest, ACellsLaterTextsReplaceTheOnesItsLabelsShowButNotALabelsOwn) {
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "Row");
    cell->setFrame({0, 0, 320, 44});
    cell->setText("Ann");
    cell->setDetailText("mobile");
    // This layout puts the first texts into the labels; without it the second pair would replace
    // nothing.
    cell->layoutIfNeeded();
    cell->setText("Bo");
    cell->setDetailText("");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textLabel()->text().value_or(""), "Bo");
    EXPECT_EQ(cell->detailTextLabel()->text().value_or(""), "");
    // A text given to the label itself stays.
    cell->textLabel()->setText("Own");
    // The cell's text is now newer than the label's, yet "Own" must survive the next layout,
    // unlike "Ann", which came from the cell and gave way to "Bo".
    cell->setText("Cy");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->textLabel()->text().value_or(""), "Own");
}

}  // namespace
