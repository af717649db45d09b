/*
 * These tests check how the message view stacks its header, player controls, separator and
 * transcript, mostly through the constraints it creates on its first constraints pass. Showing or
 * hiding the transcript does not add or remove constraints but trades priorities between two of
 * them, one leading from the controls to the separator and one that ends the view at the controls.
 * Most tests therefore run a constraints or layout pass before they read a constraint. The rest
 * cover text-size changes, replacing or removing the controls, and the flag that hides them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/ui/UXApplication.h"
#include "phone/voicemail-views/VMMessageView.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/ui/UXApplication.h"

namespace {

class MessageViewTest : public VoicemailViewsTest {
protected:
    void TearDown() override
    {
        // The text size belongs to the shared application object, so the larger size that one test
        // sets would otherwise reach the tests after it.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        VoicemailViewsTest::TearDown();
    }
    // Identifiers of the active constraints the view holds.
    static std::set<std::string> active(const UXView& view)
    {
        // Looks only at the constraints this one view holds, not at those of its subviews. Being a
        // set, it folds constraints with equal identifiers into one entry.
        std::set<std::string> ids;
        for (const auto& c : view.constraints())
            if (c->isActive()) ids.insert(c->identifier());
        return ids;
    }
};

TEST_F(MessageViewTest, TheFirstConstraintsPassActivatesTheCatalogueWithTheTranscriptOff)
{
    auto view = VMMessageView::init();
    EXPECT_TRUE(VMMessageView::requiresConstraintBasedLayout());
    EXPECT_EQ(view->subviews().size(), 4u);
    EXPECT_TRUE(view->transcriptView()->isHidden());
    EXPECT_TRUE(view->transcriptSeparatorView()->isHidden());
    EXPECT_FALSE(view->transcriptSeparatorView()->isUserInteractionEnabled());
    view->updateConstraintsIfNeeded();
    std::set<std::string> expected{"headerViewLeadingAnchorLayoutConstraint", "headerViewTrailingAnchorLayoutConstraint",
                                   "headerViewTopAnchorLayoutConstraint", "playerControlsViewTopAnchorLayoutConstraint",
                                   "playerControlsViewLeadingAnchorLayoutConstraint",
                                   "playerControlsViewTrailingAnchorLayoutConstraint",
                                   "transcriptSeparatorViewTopAnchorLayoutConstraint",
                                   "playerControlsViewBottomAnchorLayoutConstraint",
                                   "transcriptSeparatorViewLeadingAnchorLayoutConstraint",
                                   "transcriptSeparatorViewTrailingAnchorLayoutConstraint",
                                   "transcriptSeparatorViewHeightAnchorLayoutConstraint",
                                   "transcriptViewLeadingAnchorLayoutConstraint",
                                   "transcriptViewTrailingAnchorLayoutConstraint", "transcriptViewTopAnchorLayoutConstraint",
                                   "transcriptViewBottomAnchorLayoutConstraint"};
    // A constraint that concerns a single view, such as a fixed height, may be held by that
    // subview, so the four subviews are searched too. Their own internal constraints are filtered
    // out by the expected names.
    std::set<std::string> all = active(*view);
    for (const UXView* sub : std::initializer_list<const UXView*>{view->headerView().get(), view->playerControlsView().get(),
                                                                   view->transcriptSeparatorView().get(),
                                                                   view->transcriptView().get()})
        for (const auto& id : active(*sub))
            if (expected.count(id)) all.insert(id);
    // The check goes one way: each expected name must be active, while further constraints in the
    // message view do not fail the test.
    for (const auto& id : expected) EXPECT_TRUE(all.count(id)) << id;
    EXPECT_EQ(view->playerControlsViewTopAnchorLayoutConstraint()->constant(), 20);
    EXPECT_EQ(view->playerControlsViewLayoutConstraints()->size(), 5u);
    // With the transcript off, the link from controls to separator is at 1 and the one from
    // controls to bottom at 999, so the controls set the height of the view.
    EXPECT_EQ(view->transcriptSeparatorViewTopAnchorLayoutConstraint()->priority(), 1);
    EXPECT_EQ(view->playerControlsViewBottomAnchorLayoutConstraint()->priority(), 999);
    EXPECT_EQ(view->playerControlsViewBottomAnchorLayoutConstraint()->constant(), -24);
}

TEST_F(MessageViewTest, TheTranscriptSwitchesPrioritiesAndNeverHoldsBothHigh)
{
    // The flag may arrive before the constraints exist or after. In the first case the first pass
    // must create them with the right priorities, in the second the setter must change the ones
    // already there.
    struct Case {
        bool beforeFirstPass;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        auto view = VMMessageView::init();
        if (!c.beforeFirstPass) view->updateConstraintsIfNeeded();
        view->setShouldDisplayTranscript(true);
        EXPECT_FALSE(view->transcriptView()->isHidden());
        EXPECT_FALSE(view->transcriptSeparatorView()->isHidden());
        // In the first case this pass creates the constraints, so the priorities cannot be read
        // any earlier.
        view->updateConstraintsIfNeeded();
        EXPECT_EQ(view->transcriptSeparatorViewTopAnchorLayoutConstraint()->priority(), 999) << c.beforeFirstPass;
        EXPECT_EQ(view->playerControlsViewBottomAnchorLayoutConstraint()->priority(), 1) << c.beforeFirstPass;
        view->setShouldDisplayTranscript(false);
        // No pass runs between the setter and these checks, so the setter itself has to switch the
        // priorities of existing constraints.
        EXPECT_EQ(view->transcriptSeparatorViewTopAnchorLayoutConstraint()->priority(), 1);
        EXPECT_EQ(view->playerControlsViewBottomAnchorLayoutConstraint()->priority(), 999);
        EXPECT_TRUE(view->transcriptView()->isHidden());
    }
}

TEST_F(MessageViewTest, ATextSizeChangeMovesTheSpacingsButNotTheBottomOne)
{
    // On screen, as the message screen shows it: the text-size change alone brings the next pass.
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    auto view = VMMessageView::init();
    window->addSubview(view);
    view->layoutIfNeeded();
    ASSERT_EQ(view->playerControlsViewTopAnchorLayoutConstraint()->constant(), 20);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    view->setNeedsLayout();
    view->layoutIfNeeded();
    // Only growth is checked, since the exact spacing depends on the font metrics at the larger
    // size.
    EXPECT_GT(view->playerControlsViewTopAnchorLayoutConstraint()->constant(), 20);
    EXPECT_GT(view->transcriptSeparatorViewTopAnchorLayoutConstraint()->constant(), 24);
    EXPECT_EQ(view->playerControlsViewBottomAnchorLayoutConstraint()->constant(), -24) << "keeps its first value";
}

TEST_F(MessageViewTest, ReplacingTheControlsMovesTheirConstraintsAndNoneLeavesNone)
{
    auto view = VMMessageView::init();
    view->updateConstraintsIfNeeded();
    auto old = view->playerControlsView();
    // This copies the list, so the old constraints can still be examined after the view has put
    // new ones in its place.
    auto oldConstraints = *view->playerControlsViewLayoutConstraints();
    auto replacement = VMPlayerControlsView::init();
    view->setPlayerControlsView(replacement);
    EXPECT_FALSE(old->superview());
    for (const auto& c : oldConstraints) EXPECT_FALSE(c->isActive()) << c->identifier();
    EXPECT_EQ(replacement->superview(), view);
    EXPECT_EQ(replacement->contentCompressionResistancePriorityForAxis(1), 250);
    EXPECT_EQ(replacement->contentHuggingPriorityForAxis(0), 750);
    for (const auto& c : *view->playerControlsViewLayoutConstraints()) EXPECT_TRUE(c->isActive()) << c->identifier();
    // A constraint is tied to the views it was made with, so the replacement needs a new object
    // and cannot take over the old one.
    EXPECT_NE(view->playerControlsViewTopAnchorLayoutConstraint(), oldConstraints[0]);

    auto last = *view->playerControlsViewLayoutConstraints();
    view->setPlayerControlsView(nullptr);
    EXPECT_FALSE(view->playerControlsView());
    // With no controls the list itself is absent and not merely empty, so callers have to test it
    // before they dereference it.
    EXPECT_FALSE(view->playerControlsViewLayoutConstraints());
    for (const auto& c : last) EXPECT_FALSE(c->isActive());
    EXPECT_FALSE(replacement->superview());
    view->setShouldDisplayTranscript(true);  // no controls constraints to switch
    EXPECT_FALSE(view->transcriptView()->isHidden());
}

TEST_F(MessageViewTest, HidingTheControlsNeedsTheFlagSetFirst)
{
    auto view = VMMessageView::init();
    // The flag already reads false here, so setting false changes nothing and the controls stay
    // visible. Setting it to true first turns the next false into a real change, and only then do
    // they hide.
    view->setShowsPlayerControls(false);
    EXPECT_FALSE(view->playerControlsView()->isHidden()) << "a fresh view reads false and shows its controls";
    view->setShowsPlayerControlsAnimated(true, true);
    view->setShowsPlayerControls(false);
    EXPECT_TRUE(view->playerControlsView()->isHidden());

    // The headline is handed over as a shared string and must show up in two places, since the
    // message view passes it on to its header.
    auto headline = std::make_shared<const std::string>("Ada");
    view->setLocalizedHeadline(headline);
    EXPECT_EQ(view->localizedHeadline(), "Ada");
    EXPECT_EQ(view->headerView()->localizedHeadline(), "Ada");
}

}  // namespace
