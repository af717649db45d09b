#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "phone/Voicemail/XNVoicemailMessageTableViewCell.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTestDriver.h"

namespace {

using Cell = XNVoicemailMessageTableViewCell;

// A list that hands out one cell and records what reaches it.
class RecordingList : public UXTableViewDataSource,
                      public XNVoicemailMessageTableViewDelegate,
                      public XNVoicemailMessageTableViewCellDelegate {
public:
    explicit RecordingList(bool answersCollapse) : answersCollapse_(answersCollapse) {}
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return 2; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) override {
        auto made = Cell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, Cell::reuseIdentifier());
        if (path.row == 1) cell = made;
        return made;
    }
    bool answersCollapseRowAtIndexPath() const override { return answersCollapse_; }
    void tableViewCollapseRowAtIndexPathAnimated(UXTableView&, UXIndexPath path, bool animated) override {
        calls.push_back("collapse " + std::to_string(path.row) + (animated ? " animated" : ""));
    }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) override {
        calls.push_back("info " + std::to_string(path.row));
    }
    void tableViewCellActionButtonTappedForRowWithIndexPath(Cell&, UXIndexPath path) override {
        calls.push_back("action " + std::to_string(path.row));
    }
    void tableViewCellAudioRouteButtonTappedForRowWithIndexPath(Cell&, UXIndexPath path) override {
        calls.push_back("route " + std::to_string(path.row));
    }
    void tableViewCellDialRequestButtonTappedForRowWithIndexPath(Cell&, UXIndexPath path) override {
        calls.push_back("dial " + std::to_string(path.row));
    }
    void tableViewCellMoveButtonTappedForRowWithIndexPath(Cell&, UXIndexPath path) override {
        calls.push_back("move " + std::to_string(path.row));
    }
    std::shared_ptr<Cell> cell;
    std::vector<std::string> calls;

private:
    bool answersCollapse_;
};

class XNVoicemailMessageTableViewCellTest : public VoicemailTabTest {
protected:
    void SetUp() override {
        VoicemailTabTest::SetUp();
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
    }
    static std::shared_ptr<Cell> loadedCell(bool expanded = false, bool transcript = false) {
        auto cell = Cell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, Cell::reuseIdentifier());
        giveTranscript(*cell, transcript);
        cell->setExpanded(expanded);
        cell->updateConstraintsIfNeeded();
        return cell;
    }
    // A model of a known confidence, or of the undetermined one (0: no rating and no number).
    static void giveTranscript(Cell& cell, bool shown) {
        VMStoreRecord r = record(1, "6505550100");
        r.transcript = "Call me back";
        r.transcriptConfidence = shown ? 0.9f : std::nanf("");
        cell.transcriptView()->setViewModel(VMMessageTranscriptViewModel::initWithMessage(*VMVoicemail::voicemailWithRecord(r)));
        cell.setShowsTranscriptionView(true);
    }
    // A table over the list, with the list's cell made for row 1.
    static std::shared_ptr<UXTableView> tableOf(const std::shared_ptr<RecordingList>& list) {
        auto table = UXTableView::initWithFrameStyle({0, 0, 375, 400}, UXTableViewStyle::Plain);
        table->setDataSource(list);
        table->setDelegate(list);
        table->cellForRowAtIndexPath({0, 1});
        if (list->cell) list->cell->setDelegate(list);
        return table;
    }
    // The priorities that depend on the state, by slot (-1: empty).
    static std::map<std::string, float> statePriorities(Cell& cell) {
        std::map<std::string, float> out;
        for (auto& [name, slot] : cell.layoutConstraintSlots())
            if (name == "metadataViewBottomLayoutConstraint" || name == "transcriptViewBottomLayoutConstraint" ||
                name == "playerControlsViewTopLayoutConstraint" ||
                name == "playerControlsViewTimelineSliderTopLayoutConstraint" || name == "toolbarBottomLayoutConstraint")
                out[name] = *slot ? (*slot)->priority() : -1;
        return out;
    }
};

TEST_F(XNVoicemailMessageTableViewCellTest, SlotsAreNamedAndPrioritisedPerArrangementAndState) {
    struct Case {
        bool accessibility, expanded, transcript;
        float metadataBottom, transcriptBottom, playerTop, sliderTop, toolbarBottom;
    };
    const Case cases[] = {
        {false, false, false, 999, 1, 999, 999, 1},
        {false, false, true, 999, 1, 999, 1, 1},
        {false, true, false, 1, 1, 1, 999, 999},
        {false, true, true, 1, 999, 1, 1, 999},
        {true, false, true, 999, -1, 999, -1, 1},
        {true, true, true, 1, -1, 999, -1, 999},
    };
    for (const auto& c : cases) {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(
            c.accessibility ? UXContentSizeCategoryAccessibilityMedium : UXContentSizeCategoryLarge);
        auto cell = loadedCell(c.expanded, c.transcript);
        std::string label = std::string(c.accessibility ? "accessibility" : "regular") + (c.expanded ? " expanded" : "") +
                            (c.transcript ? " transcript" : "");
        auto slots = cell->layoutConstraintSlots();
        ASSERT_EQ(slots.size(), 25u);
        size_t empty = 0;
        for (auto& [name, slot] : slots) {
            if (!*slot) {
                ++empty;
                continue;
            }
            EXPECT_EQ((*slot)->identifier(), name) << label;
            EXPECT_TRUE((*slot)->isActive()) << name;
        }
        EXPECT_EQ(empty, c.accessibility ? 2u : 0u) << label;
        EXPECT_EQ(statePriorities(*cell),
                  (std::map<std::string, float>{{"metadataViewBottomLayoutConstraint", c.metadataBottom},
                                                {"transcriptViewBottomLayoutConstraint", c.transcriptBottom},
                                                {"playerControlsViewTopLayoutConstraint", c.playerTop},
                                                {"playerControlsViewTimelineSliderTopLayoutConstraint", c.sliderTop},
                                                {"toolbarBottomLayoutConstraint", c.toolbarBottom}}))
            << label;
        EXPECT_EQ(cell->containerHeightLayoutConstraint->priority(), 250);
        EXPECT_EQ(cell->maximumHeightConstraint->constant(), 10000);
        EXPECT_EQ(cell->maximumHeightConstraint->relation(), UXLayoutRelation::LessThanOrEqual);

        // Switching after the load lands on the priorities a load in that state makes.
        auto switched = loadedCell(!c.expanded, c.transcript);
        switched->setExpanded(c.expanded);
        EXPECT_EQ(statePriorities(*switched)["metadataViewBottomLayoutConstraint"], c.metadataBottom) << label;
        EXPECT_EQ(statePriorities(*switched)["toolbarBottomLayoutConstraint"], c.toolbarBottom) << label;
        EXPECT_EQ(statePriorities(*switched)["playerControlsViewTopLayoutConstraint"], c.playerTop) << label;
        if (c.expanded) { EXPECT_EQ(switched->transcriptView()->isHidden(), !c.transcript) << label; }
    }
}

TEST_F(XNVoicemailMessageTableViewCellTest, ExpansionCompletesOnceAndTheTranscriptNeedsTranscriptionAndAConfidence) {
    auto cell = loadedCell();
    int completions = 0;
    cell->setExpandedAnimatedCompletion(false, true, [&](bool) { ++completions; });
    runUntilIdle();
    EXPECT_EQ(completions, 0) << "the current state returns at once";
    cell->setExpandedAnimatedCompletion(true, true, [&](bool finished) { completions += finished ? 1 : 100; });
    advance(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(cell->metadataView()->isExpanded());
    EXPECT_TRUE(cell->transcriptView()->isHidden()) << "confidence 0";

    struct Case {
        bool transcription, transcript, shown;
    };
    for (const auto& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        auto row = loadedCell();
        giveTranscript(*row, c.transcript);
        row->setShowsTranscriptionView(c.transcription);
        EXPECT_EQ(row->shouldShowTranscriptView(), c.shown);
        row->setExpanded(true);
        EXPECT_EQ(row->transcriptView()->isHidden(), !c.shown);
        EXPECT_EQ(row->playerControlsViewTimelineSliderTopLayoutConstraint->priority(), c.shown ? 1 : 999);
    }
    EXPECT_EQ(cell->playerControlsViewTimelineSliderTopLayoutConstraint->constant(),
              cell->playerControlsViewTimelineSliderTopLayoutConstraintConstant());
    EXPECT_EQ(cell->unreadIndicatorImageViewTopLayoutConstraint->constant(), cell->metadataView()->titleLabel->font()->capHeight());
}

TEST_F(XNVoicemailMessageTableViewCellTest, EditingCollapsesAndTheEditControlAloneFadesTheInfoButton) {
    auto cell = loadedCell(true);
    cell->setEditingAnimated(true, false);
    EXPECT_FALSE(cell->isExpanded());
    auto info = cell->metadataView()->activityButtonsView->infoButton();
    EXPECT_EQ(info->alpha(), 0) << "mask 1: the edit control";
    cell->_setShowingDeleteConfirmation(true);
    EXPECT_EQ(info->alpha(), 1) << "mask 3";
    cell->setEditingAnimated(false, false);
    EXPECT_FALSE(cell->isExpanded()) << "leaving editing does not expand";
    EXPECT_EQ(info->alpha(), 1) << "mask 2";
}

TEST_F(XNVoicemailMessageTableViewCellTest, TapsRouteByButtonAndTheMetadataTapCollapsesOnlyAnExpandedRow) {
    for (bool answers : {true, false}) {
        auto list = std::make_shared<RecordingList>(answers);
        auto table = tableOf(list);
        auto cell = list->cell;
        ASSERT_TRUE(cell);
        cell->updateConstraintsIfNeeded();

        auto window = UXWindow::init();
        window->makeKeyAndVisible();
        window->addSubview(cell);
        cell->setFrame({0, 0, 375, 100});
        cell->containerScrollView()->setFrame({0, 0, 375, 100});
        cell->metadataView()->setFrame({34, 0, 325, 60});
        UXTestDriver::tap({100, 20});
        EXPECT_TRUE(list->calls.empty()) << "a collapsed row's tap falls through to the table";

        cell->setExpanded(true);
        advance(0.5);
        UXTestDriver::tap({100, 20});
        if (answers) {
            EXPECT_EQ(list->calls, (std::vector<std::string>{"collapse 1 animated"}));
            EXPECT_TRUE(cell->isExpanded()) << "the list collapses it";
        } else {
            EXPECT_TRUE(list->calls.empty());
            EXPECT_FALSE(cell->isExpanded()) << "collapses itself";
        }
        list->calls.clear();
        window->removeFromSuperview();
        cell->removeFromSuperview();
    }

    auto list = std::make_shared<RecordingList>(true);
    auto table = tableOf(list);
    auto cell = list->cell;
    auto& buttons = cell->metadataView()->activityButtonsView;
    auto& toolbar = cell->toolbar();
    for (auto* button : {static_cast<UXButton*>(buttons->actionButton().get()), buttons->infoButton().get(),
                         toolbar->audioRouteButton().get(), toolbar->dialRequestButton().get(), toolbar->trashButton().get()})
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    cell->messageToolbarHandleActionForButtonType(*toolbar, 4);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"action 1", "info 1", "route 1", "dial 1", "move 1"}));

    auto loose = loadedCell();
    loose->setDelegate(list);
    list->calls.clear();
    loose->toolbar()->trashButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_TRUE(list->calls.empty()) << "a cell outside a table has no row";
}

TEST_F(XNVoicemailMessageTableViewCellTest, SeparatorInsetIs34AtEveryTextSize) {
    for (const char* category : {UXContentSizeCategoryExtraSmall, UXContentSizeCategoryLarge,
                                 UXContentSizeCategoryAccessibilityExtraLarge}) {
        EXPECT_EQ(Cell::separatorInsetForContentSizeCategory(category), (UXEdgeInsets{0, 34, 0, 0})) << category;
    }
    EXPECT_EQ(Cell::reuseIdentifier(), "XNVoicemailMessageTableViewCellReuseIdentifier");
    double regular = loadedCell()->playerControlsViewTimelineSliderTopLayoutConstraintConstant();
    EXPECT_EQ(regular, KJFont::shortBodyFont()->_scaledValueForValue(24));
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    EXPECT_GT(loadedCell()->playerControlsViewTimelineSliderTopLayoutConstraintConstant(), regular);
}

}  // namespace
