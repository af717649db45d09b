// The time-scope row above a chart: which style a number makes, the bar's
// and the pills' geometry, what an absent scope selects, and which changes
// send value-changed.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVTimeScopeControl.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXView.h"

namespace {

class QVTimeScopeControlTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The scale decides how edges are rounded to pixels; at 2 they fall on half points, and
        // the bar's expected frame rests on that.
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }
    // Short titles are always asked for, which is why the expected segment title is also looked up
    // in its short form.
    static std::shared_ptr<QVTimeScopeControl> make(int64_t style, std::vector<XJTimeScope> scopes, GRRect frame = {0, 0, 300, 44}) {
        return QVTimeScopeControl::controlWithFrameStyleTimeScopesShortTextStyle(frame, style, std::move(scopes), true);
    }
    // The control in a key window, so taps reach it; returns the number of value-changed events heard.
    std::shared_ptr<int> showAndCount(const std::shared_ptr<QVTimeScopeControl>& control) {
        window_ = UXWindow::initWithFrame({0, 0, 375, 667});
        window_->makeKeyAndVisible();
        window_->addSubview(control);
        // Segments and pills get their frames in layout, so this has to come before a tap can hit
        // them.
        control->layoutIfNeeded();
        // Shared between the action and the caller, so the count stays valid after this method
        // returns.
        auto heard = std::make_shared<int>(0);
        control->addActionForControlEvents([heard](UXControl&) { ++*heard; }, UXControlEvents::ValueChanged);
        return heard;
    }
    // Held by the fixture so that the window outlives showAndCount. A second call replaces it, and
    // taps then go to the new control.
    std::shared_ptr<UXWindow> window_;
};

TEST_F(QVTimeScopeControlTest, StyleOneIsThePillsEveryOtherTheBar) {
    // Besides the two lowest numbers, a negative and a large one show that unlisted styles also
    // end up as the bar.
    for (int64_t style : {int64_t(0), int64_t(1), int64_t(2), int64_t(-3), int64_t(99)}) {
        auto control = make(style, {3, 2, 1, 0});
        const bool pill = kq::as<_QVTimeScopeControlPill>(control) != nullptr;
        EXPECT_EQ(pill, style == 1) << style;
        EXPECT_EQ(kq::as<_QVTimeScopeControlBar>(control) != nullptr, style != 1) << style;
        EXPECT_EQ(control->selectedTimeScope(), 3) << "the first listed scope at creation";
    }
}

TEST_F(QVTimeScopeControlTest, AbsentScopeSelectsTheFirstListed) {
    for (int64_t style : {0, 1}) {
        auto control = make(style, {2, 1, 0});
        // Moves the selection off the first scope. It already starts at 2, so without this step
        // the fallback below could not be told from no change at all.
        control->setSelectedTimeScope(0);
        EXPECT_EQ(control->selectedTimeScope(), 0);
        control->setSelectedTimeScope(XJTimeScopeHour);
        EXPECT_EQ(control->selectedTimeScope(), 2) << style;
    }
}

TEST_F(QVTimeScopeControlTest, BarIs44HighAndInsetsItsSegments) {
    auto control = make(0, {3, 2, 1, 0}, {0, 0, 320, 44});
    // The offered width comes back unchanged, while the offered height of 500 is ignored in favour
    // of 44.
    for (double width : {0.0, 120.0, 375.0, 1024.0}) EXPECT_EQ(control->sizeThatFits({width, 500}), (GRSize{width, 44}));
    auto bar = kq::as<_QVTimeScopeControlBar>(control);
    EXPECT_EQ(bar->autoresizingMask(), UXViewAutoresizing::FlexibleWidth);
    ASSERT_EQ(bar->subviews().size(), 1u);
    EXPECT_EQ(bar->_segments()->numberOfSegments(), 4u);
    // Segments follow the order of the list, so index 1 of {3, 2, 1, 0} is scope 2.
    EXPECT_EQ(bar->_segments()->titleForSegmentAtIndex(1), QVStringForXJTimeScope(2, true).value_or(""));
    // The frame is set in this pass. With the insets below, the width is 320 - 4 - 4 = 312 and the
    // height 44 - 11 - 2 = 31.
    control->layoutIfNeeded();
    // At scale 2: top 10.5 + 0.5, bottom 2.5 - 0.5, sides 4.
    EXPECT_EQ(bar->_segments()->frame(), (GRRect{4, 11, 312, 31}));
}

TEST_F(QVTimeScopeControlTest, PillsCentreInEqualSlotsAndKeepAMinimumWidth) {
    auto control = make(1, {3, 1, 0}, {0, 0, 300, 44});
    control->layoutIfNeeded();
    auto pill = kq::as<_QVTimeScopeControlPill>(control);
    // Three slots share 300 points, 100 each, so their middles lie at 50, 150 and 250. Half of the
    // height of 44 gives 22.
    const std::vector<double> centres{50, 150, 250};
    for (size_t i = 0; i < 3; ++i) {
        const auto& button = pill->_buttons()[i];
        EXPECT_EQ(button->tag(), int64_t(i));
        EXPECT_EQ(button->cornerRadius(), 12);
        EXPECT_EQ(button->frame().midX(), centres[i]);
        EXPECT_EQ(button->frame().midY(), 22);
        EXPECT_EQ(button->frame().height(), 24);
        // A pill is its title plus 24 points, but at least 55. A title up to 31 points wide
        // therefore gives the minimum.
        const double fitted = button->titleLabel()->sizeThatFits({300, 44}).width;
        EXPECT_EQ(button->frame().width(), std::max(fitted + 24, 55.0)) << i;
    }
    // The rule at both sides of the minimum.
    auto sized = [&](std::string title) {
        pill->_buttons()[0]->setTitleForState(title, UXControlState::Normal);
        // Asks for layout explicitly, so that the width read below belongs to the new title.
        pill->setNeedsLayout();
        pill->layoutIfNeeded();
        return pill->_buttons()[0]->frame().width();
    };
    // Four letters fall short of the minimum, seven go past it.
    const auto font = pill->_buttons()[0]->titleLabel()->font();
    // Text widths depend on the font, so the two samples are first shown to lie on either side of
    // the minimum. Otherwise the checks after them could pass without testing both branches.
    ASSERT_LT(font->widthOfText("aaaa") + 24, 55);
    ASSERT_GT(font->widthOfText("aaaaaaa") + 24, 55);
    EXPECT_EQ(sized("aaaa"), 55);
    EXPECT_NEAR(sized("aaaaaaa"), font->widthOfText("aaaaaaa") + 24, 1e-9);
}

TEST_F(QVTimeScopeControlTest, OnlyUserChoicesSendValueChanged) {
    auto pills = make(1, {3, 2, 1}, {0, 100, 300, 44});
    auto heard = showAndCount(pills);
    pills->setSelectedTimeScope(2);
    EXPECT_EQ(*heard, 0) << "a programmatic set sends nothing";
    auto pill = kq::as<_QVTimeScopeControlPill>(pills);
    EXPECT_TRUE(pill->_buttons()[1]->isSelected());
    EXPECT_EQ(pill->_buttons()[1]->backgroundColor(), XJHealthKeyColor());
    // The control starts at y 100 and its pills are centred 22 lower, so this hits the middle
    // pill, scope 2, which is already selected.
    UXTestDriver::tap({150, 122});
    EXPECT_EQ(*heard, 1) << "a tap on the selected pill sends one";
    UXTestDriver::tap({250, 122});
    EXPECT_EQ(*heard, 2);
    // The third pill stands for the third listed scope, which is 1.
    EXPECT_EQ(pills->selectedTimeScope(), 1);
    EXPECT_FALSE(pill->_buttons()[1]->isSelected());

    auto bar = make(0, {3, 2, 1, 0}, {0, 300, 320, 44});
    auto barHeard = showAndCount(bar);
    // Selects the third segment, so that the tap on the first one is a real change.
    bar->setSelectedTimeScope(1);
    EXPECT_EQ(*barHeard, 0);
    // Four segments share 312 points, 78 each, so the middle of the first lies 39 points in, at x
    // 43. The segments span y 311 to 342, which takes in 320.
    UXTestDriver::tap({4 + 312.0 / 8, 320});  // first segment
    EXPECT_EQ(*barHeard, 1);
    EXPECT_EQ(bar->selectedTimeScope(), 3);
    UXTestDriver::tap({4 + 312.0 / 8, 320});
    EXPECT_EQ(*barHeard, 1) << "the bar sends on changes only";
}

}  // namespace
