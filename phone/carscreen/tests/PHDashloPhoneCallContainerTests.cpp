/*
 * Drives the phone call container with a scripted host that serves as both its data source and its
 * delegate, then checks which cells appear, what their edges are tied to and which taps come back.
 * A test fills the host's vectors, assigns the data source or asks for a reload, and lets the main
 * queue run before it looks, because cells are built on a later turn. The last two tests leave the
 * host aside and check the progress view's clamping and geometry, and the fonts of labels whose
 * times and dates change in place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/carscreen/PHDashloPhoneCallContainer.h"
#include "phone/carscreen/PHDashloGenericCells.h"
#include "phone/carscreen/PHDashloProgressView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"

namespace {
class Host : public XNDashloPhoneCallContainerDataSource, public XNDashloPhoneCallContainerDelegate {
public:
    uint64_t numberOfViewCellsForPhoneCallContainer(PHDashloPhoneCallContainer&) override { return titles.size(); }
    // The index is used unchecked, so the container must stay below the count it was given. A
    // nullopt title also yields a nullopt subtitle, which is how a test scripts an entry without
    // texts.
    std::optional<std::string> phoneCallContainerTitleForViewCellAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override {
        return titles[i];
    }
    std::optional<std::string> phoneCallContainerSubtitleForViewCellAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override {
        return titles[i] ? std::optional<std::string>("00:0" + std::to_string(i)) : std::nullopt;
    }
    // `dimmed` may be shorter than `titles`: a missing entry counts as not dimmed, so tests that
    // do not care about dimming leave it empty.
    bool phoneCallContainerCellIsDimmedAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override { return i < dimmed.size() && dimmed[i]; }
    bool respondsToPhoneCallViewTapped() const override { return takesTaps; }
    void phoneCallContainerPhoneCallViewTappedAtIndex(PHDashloPhoneCallContainer&, uint64_t i) override { taps.push_back(i); }
    std::vector<std::optional<std::string>> titles;
    std::vector<bool> dimmed;
    std::vector<uint64_t> taps;
    bool takesTaps = true;
};

class CallContainerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        host_ = std::make_shared<Host>();
        container_ = PHDashloPhoneCallContainer::initWithFrame({0, 0, 600, 100});
    }
    void TearDown() override {
        // The container goes first, while the host it was given as data source and delegate still
        // exists.
        container_ = nullptr;
        host_ = nullptr;
        KQTestEnvironment::TearDown();
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        // A label without text reads as an empty string here, so the list keeps one entry per cell
        // and positions still match the cells.
        for (const auto& cell : container_->visibleCells()) out.push_back(cell->mainLabel()->text().value_or(""));
        return out;
    }
    // What the cell's left or right edge is tied to: "container" or the index of a neighbour.
    std::string tie(const UXLayoutConstraintRef& c) {
        // Items are compared by identity, not by title, since two cells can show the same text
        // during a merge. A question mark means the other end is neither the container nor a cell
        // that is still visible.
        auto other = c->secondAnchor()->item();
        if (other.get() == container_.get()) return "container";
        const auto& cells = container_->visibleCells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].get() == other.get()) return std::to_string(i);
        return "?";
    }
    std::shared_ptr<Host> host_;
    std::shared_ptr<PHDashloPhoneCallContainer> container_;
};

TEST_F(CallContainerTest, CellsSitEdgeToEdgeAtEqualWidthsAndTakeTheirTextsOnALaterTurn) {
    host_->titles = {"Ann", "Bob", "Cat"};
    container_->setDataSource(host_);
    EXPECT_TRUE(container_->visibleCells().empty()) << "the reload reaches the main queue later";
    runUntilIdle();
    ASSERT_EQ(container_->visibleCells().size(), 3u);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Ann", "Bob", "Cat"}));
    std::vector<std::string> ties;
    for (const auto& cell : container_->visibleCells())
        ties.push_back(tie(cell->containerSpecificLeftConstraint()) + "|" + tie(cell->containerSpecificRightConstraint()));
    // Each entry reads left|right. The middle cell gives "0|2": its left edge is tied to cell 0
    // and its right edge to cell 2, while the outer cells end at the container.
    EXPECT_EQ(ties, (std::vector<std::string>{"container|1", "0|2", "1|container"}));
    for (const auto& c : container_->visibleCells()[2]->constraints())
        if (c->firstAnchor().attribute() == UXLayoutAttribute::CenterY && c->secondAnchor() &&
            c->secondAnchor()->item().get() == container_.get()) {
            // The vertical offset from the container's centre is a sixth of the cell height, 62.5
            // / 6 or about 10.42. The quotient has no exact binary form, hence the tolerance.
            EXPECT_NEAR(c->constant(), 62.5 / 6, 1e-9);
        }
    EXPECT_EQ(container_->visibleCells()[0]->frame().height(), 62.5);
}

TEST_F(CallContainerTest, ShrinkingRemovesTheRightmostCellOnTheNextTurnAndAnEmptyCountChangesNothing) {
    host_->titles = {"Ann", "Bob", "Cat"};
    container_->setDataSource(host_);
    runUntilIdle();
    // Held here so that the cell outlives its removal and can still be asked for its superview.
    auto rightmost = container_->visibleCells()[2];
    host_->titles = {"Ann", "Bob"};
    container_->reloadDataAnimated(true);
    runUntilIdle();
    EXPECT_EQ(container_->visibleCells().size(), 2u);
    EXPECT_FALSE(rightmost->superview());
    EXPECT_EQ(tie(container_->visibleCells()[1]->containerSpecificRightConstraint()), "container");
    // A count of zero is not treated as shrinking to nothing: the two cells from the last reload
    // stay.
    host_->titles = {};
    container_->reloadData();
    runUntilIdle();
    EXPECT_EQ(container_->visibleCells().size(), 2u);
}

TEST_F(CallContainerTest, AMergeShowsTheFirstEntryInBothCellsAndLeavesOneAfterItsAnimation) {
    // Completions wait for the animation's duration, so the state in the middle of the merge can
    // be seen: at 0.3 seconds it is still running, at 0.6 it is over.
    UXAnimationTesting::setCompletionsAfterDuration(true);
    host_->titles = {"Ann", "Bob"};
    container_->setDataSource(host_);
    runUntilIdle();
    // The request has to come before the reload. Without it, going from two entries to one is a
    // plain shrink, which removes the rightmost cell. It serves one merge: `shouldMerge` is false
    // again at the end.
    container_->setNeedsMerge();
    host_->titles = {"Ann & Bob"};
    container_->reloadDataAnimated(true);
    advance(0.3);
    EXPECT_TRUE(container_->isMerging());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Ann & Bob", "Ann & Bob"}));
    // The right cell has let go of its neighbour, index 0, and its left edge is now tied to the
    // container.
    EXPECT_EQ(tie(container_->visibleCells()[1]->containerSpecificLeftConstraint()), "container");
    advance(0.3);
    EXPECT_EQ(container_->visibleCells().size(), 1u);
    EXPECT_FALSE(container_->isMerging());
    EXPECT_FALSE(container_->shouldMerge());
}

TEST_F(CallContainerTest, DimmingTransitionsOnlyOnAChangeAndTapsReachADelegateThatTakesThem) {
    host_->titles = {"Ann", "Bob"};
    host_->dimmed = {false, true};
    container_->setDataSource(host_);
    container_->setDelegate(host_);
    runUntilIdle();
    EXPECT_EQ(container_->visibleCells()[0]->alpha(), 1);
    EXPECT_EQ(container_->visibleCells()[1]->alpha(), 0.5);
    // The first reload has already dimmed cell 1. With the records cleared, an alpha record after
    // the second reload could only come from animating a value that did not change.
    UXAnimationTesting::clearRecords();
    container_->reloadData();
    runUntilIdle();
    EXPECT_TRUE(UXAnimationTesting::recordsChanging(*container_->visibleCells()[1], "alpha").empty());
    container_->visibleCells()[1]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    host_->takesTaps = false;
    container_->visibleCells()[0]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Cell 1 was tapped while the host took taps and cell 0 after it had stopped, so a single
    // index arrives.
    EXPECT_EQ(host_->taps, std::vector<uint64_t>{1});
    // An entry without texts leaves its cell as it was.
    host_->titles = {std::nullopt, "Bob"};
    host_->dimmed = {true, true};
    container_->reloadData();
    runUntilIdle();
    EXPECT_EQ(titles()[0], "Ann");
    // The entry is also marked dimmed, yet alpha stays 1: missing texts make the reload pass over
    // the whole cell, not just its labels.
    EXPECT_EQ(container_->visibleCells()[0]->alpha(), 1);
}

TEST_F(CallContainerTest, AReloadStillOnItsWayDoesNothingOnceTheContainerIsGone) {
    host_->titles = {"Ann"};
    container_->setDataSource(host_);
    // The fixture lets go of the container while its reload is still queued. The queued work must
    // cope with that, and reaching the end of the test is the check.
    container_ = nullptr;
    runUntilIdle();  // no crash, nothing to do
    SUCCEED();
}

TEST_F(CallContainerTest, TheProgressViewClampsAndPlacesItsIndicator) {
    auto view = PHDashloProgressView::initWithFrame({0, 0, 272, 20});
    EXPECT_EQ(view->elapsedLabel()->text(), std::optional<std::string>("00:00"));
    EXPECT_EQ(view->remainingLabel()->text(), std::optional<std::string>("00:00"));
    // Values outside 0 to 1 go to the nearer end, NaN ends up at 1, and 0.25 passes through
    // unchanged.
    for (const auto& [given, kept] : std::vector<std::pair<double, double>>{{-0.5, 0}, {2, 1}, {std::nan(""), 1}, {0.25, 0.25}}) {
        view->setProgress(given);
        EXPECT_EQ(view->progress(), kept) << given;
    }
    view->setProgress(0.5);
    view->layoutIfNeeded();
    // The track starts at x 38 and is 196 wide, so half way along is 38 + 98 = 136.
    EXPECT_EQ(view->indicatorLayer()->frame().origin.x, 136);
    EXPECT_EQ(view->trackLayer()->frame(), (GRRect{38, 6, 196, 7}));
}
}  // namespace

// Times and dates that change in place take digits of one width (number spacing, monospaced), so the
// rest of their line does not move: the call's subtitle, the player's two times and the lists' dates.
TEST_F(CallContainerTest, TimesAndDatesTakeDigitsOfOneWidth) {
    auto cell = PHDashloPhoneCallViewCell::initWithFrame({0, 0, 200, 10});
    auto progress = PHDashloProgressView::initWithFrame({0, 0, 272, 20});
    // The table holds shared pointers, so the row date label, which has no other owner here, lives
    // until the loop is done.
    const struct {
        const char* label;
        std::shared_ptr<UXLabel> view;
        double size;
    } cases[] = {
        {"call subtitle", cell->subtitleLabel(), 16},
        {"elapsed time", progress->elapsedLabel(), 14},
        {"remaining time", progress->remainingLabel(), 14},
        {"row date", PHDashloRowDateLabel(), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& font = c.view->font();
        ASSERT_TRUE(font);
        EXPECT_DOUBLE_EQ(font->pointSize(), c.size);
        EXPECT_EQ(font->features(), (std::vector<UXFontFeature>{{6, 0}}));
    }
    EXPECT_TRUE(cell->mainLabel()->font()->features().empty()) << "the caller's name keeps its proportional digits";
}
