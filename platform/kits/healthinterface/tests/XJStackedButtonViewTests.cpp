// The stacked buttons: one per title with its style, taps reported by
// index, the footer and the blur switch, and the height the stack needs.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJStackedButtonView.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

struct Taps : XJStackedButtonViewDelegate {
    std::vector<int64_t> indexes;
    void stackedButtonViewDidTapButtonAtIndex(XJStackedButtonView&, int64_t index) override { indexes.push_back(index); }
};

class XJStackedButtonViewTest : public KQTestEnvironment {};

TEST_F(XJStackedButtonViewTest, ButtonsReportTheirIndexAndTheStackKnowsItsHeight) {
    auto taps = std::make_shared<Taps>();
    // Two styles are given for three titles; the missing one is filled with 0, as buttonStyles()
    // shows below.
    auto stack = XJStackedButtonView::stackedButtonViewWithTitlesButtonStylesFooterTextFooterTextAlignmentDelegate(
        {"One", "Two", "Three"}, {1, 0}, std::nullopt, UXTextAlignment::Natural, taps);
    ASSERT_EQ(stack->buttons().size(), 3u);
    EXPECT_EQ(stack->buttonStyles(), (std::vector<int64_t>{1, 0, 0}));
    EXPECT_EQ(stack->buttons()[2]->titleForState(UXControlState::Normal), "Three");
    // Tapped out of order, so that a reported index cannot be mistaken for a count of the taps.
    for (int i : {2, 0, 1}) stack->buttons()[static_cast<size_t>(i)]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->indexes, (std::vector<int64_t>{2, 0, 1}));
    EXPECT_FALSE(stack->footerLabel());
    // Three buttons of 50 with two gaps of 8 between them, plus 16 and 24 once each: 206. Without
    // a footer nothing is added for one.
    EXPECT_DOUBLE_EQ(stack->preferredHeight(), 16 + 3 * 50 + 2 * 8 + 24);
    EXPECT_FALSE(stack->isBlurHidden());
    stack->setBlurHidden(true);
    EXPECT_TRUE(stack->isBlurHidden());

    // An empty list of styles and an empty delegate are both accepted.
    auto footed = XJStackedButtonView::stackedButtonViewWithTitlesButtonStylesFooterTextFooterTextAlignmentDelegate(
        {"Only"}, {}, "Footer", UXTextAlignment::Center, {});
    ASSERT_TRUE(footed->footerLabel());
    EXPECT_EQ(footed->footerLabel()->text(), "Footer");
    EXPECT_EQ(footed->footerLabel()->textAlignment(), UXTextAlignment::Center);
    // One button has no gap, which leaves 16 + 50 + 24 = 90. The footer adds one line of its font
    // and 8 more.
    EXPECT_DOUBLE_EQ(footed->preferredHeight(), 16 + 50 + 24 + footed->footerLabel()->font()->lineHeight() + 8);
    footed->buttons()[0]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);  // no delegate: nothing
}

}  // namespace
