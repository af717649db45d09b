/*
 * Tests the move-goal page: choosing a level, stepping the goal, saving it, and the layout of its
 * cells. Each test works on the real page and table controller, with activity setup replaced by a
 * controllable version that can save at once, hold a save or fail. Goals are checked both as the
 * button controller's value and as the text on screen. The remaining tests give cells and views
 * fixed frames and compare the resulting positions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/optins/ZEBHealthGoalViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXScreen.h"

namespace {

XJQuantityRef kcal(double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), value); }

// Activity setup is shared state, so it is reset before and after every test; otherwise held
// saves, errors or saved goals would carry over into the next one.
class ZEBHealthGoalTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        KVUIActivitySetupTesting::reset();
    }
    void TearDown() override {
        KVUIActivitySetupTesting::reset();
        ZEBOptinTest::TearDown();
    }
    // The page's table, built and laid out on a 375 x 667 screen.
    std::shared_ptr<ZEBHealthGoalTableViewController> table(const std::shared_ptr<ZEBHealthGoalViewController>& page) {
        auto controller = std::dynamic_pointer_cast<ZEBHealthGoalTableViewController>(page->viewController());
        controller->view()->setFrame({0, 0, 375, 667});
        // Layout is run by hand, so the frames are valid as soon as the helper returns.
        controller->viewDidLayoutSubviews();
        return controller;
    }
    // Sends the button's action directly, without a touch or hit test.
    static void tap(const std::shared_ptr<UXButton>& button) {
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    }
};

TEST_F(ZEBHealthGoalTests, TheFirstLevelIsSelectedRoundedHalfAwayFromZeroAndASegmentPastTheEndGivesNothing) {
    auto page = show<ZEBHealthGoalViewController>();
    auto controller = table(page);
    // An assertion that stops the test, because the next check reads element 0.
    ASSERT_EQ(controller->activityLevels().size(), 3u) << "stored characteristics (none: the defaults) give three levels";
    EXPECT_EQ(controller->buttonController()->value(),
              std::round(controller->activityLevels()[0]->doubleValueForUnit(*XJUnit::kilocalorieUnit())));

    struct Case {
        double level, value;
    };
    // Halves round up here: 212.5 gives 213, while 212.49 gives 212. The second and third levels
    // stay the same, so only the first can change the result.
    for (const Case& c : std::vector<Case>{{212.5, 213}, {212.49, 212}, {300, 300}}) {
        controller->setActivityLevels({kcal(c.level), kcal(400), kcal(500)});
        EXPECT_EQ(controller->buttonController()->value(), c.value) << c.level;
        // Rounding affects only the button controller; the cell keeps the level itself, such as
        // 212.5.
        EXPECT_EQ(controller->_moveGoalCell()->moveGoal(), controller->activityLevels()[0]);
    }
    auto control = controller->_segmentedControlCell()->segmentedControl();
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    ASSERT_TRUE(control->tintColor());
    EXPECT_TRUE(control->tintColor()->isEqual(*UXColor::colorWithWhiteAlpha(0.5, 1))) << "plain grey, not the system grey";
    // Choosing index 2 takes the third level, 500, and must update both the value and the label.
    control->_selectSegmentAsUser(2);
    EXPECT_EQ(controller->buttonController()->value(), 500);
    EXPECT_EQ(controller->_moveGoalCell()->moveGoalView()->goalLabel()->text(), "500");

    // With a single level, index 1 has no level behind it. The goal must become empty and the
    // value 0, rather than keeping the 500 from before.
    controller->setActivityLevels({kcal(250)});
    control->_selectSegmentAsUser(1);  // past the end of one level
    EXPECT_FALSE(controller->_moveGoalCell()->moveGoal());
    EXPECT_EQ(controller->buttonController()->value(), 0);

    auto empty = ZEBHealthGoalTableViewController::initWithFormattingManager(page->_formattingManager());
    empty->setActivityLevels({});
    EXPECT_FALSE(empty->_moveGoalCell()->moveGoal()) << "no levels, nothing selected";
}

TEST_F(ZEBHealthGoalTests, PlusAndMinusStayWithinTheBoundsAndRedrawTheGoal) {
    auto page = show<ZEBHealthGoalViewController>();
    auto controller = table(page);
    auto cell = controller->_moveGoalCell();
    // One step is 10: from 20 the first tap gives 10, and the second stays there.
    controller->_setActivityLevel(kcal(20));
    tap(cell->decrementButton());
    EXPECT_EQ(controller->buttonController()->value(), 10);
    tap(cell->decrementButton());
    EXPECT_EQ(controller->buttonController()->value(), 10) << "never below the minimum";
    EXPECT_EQ(cell->moveGoalView()->goalLabel()->text(), "10");
    // Starts one step below the upper bound, so the first tap reaches 9990 and the second must
    // change nothing.
    controller->_setActivityLevel(kcal(9980));
    tap(cell->incrementButton());
    tap(cell->incrementButton());
    EXPECT_EQ(controller->buttonController()->value(), 9990) << "never above the maximum";
    EXPECT_EQ(cell->moveGoalView()->goalLabel()->text(), "9990");
}

// Runs the same steps with a save that completes and one that is held. In both, the flow must move
// on once and the ring explanation must be marked as needed.
TEST_F(ZEBHealthGoalTests, ContinueSavesTheGoalOnScreenAndMovesOnEvenWhenTheSaveNeverEnds) {
    // The held round comes second, so its timeout message cannot already be in the log when the
    // first round expects none.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held save" : "save at once");
        KVUIActivitySetupTesting::reset();
        KVUIActivitySetupTesting::setSavesHeld(held);
        // Both rounds share one engine, so the first round's entry must be removed before the
        // second counts its own.
        engine->calls.clear();
        auto page = show<ZEBHealthGoalViewController>();
        auto controller = table(page);
        controller->_setActivityLevel(kcal(300));
        // Raises 300 by one step, so the saved 310 proves that the goal on screen is stored and
        // not the level first set.
        tap(controller->_moveGoalCell()->incrementButton());
        tap(controller->continueButton());
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        EXPECT_TRUE(KVUINeedsActivityRingExplanation());
        EXPECT_EQ(log().contains("Saving weekly goal timed out"), held);
        if (held) {
            // One save must be pending. It is answered before the saved goals are compared, so
            // both rounds expect the same list.
            EXPECT_EQ(KVUIActivitySetupTesting::answerHeldSaves(), 1);
            runUntilIdle();  // the late completion signals a semaphore nobody waits on any more
        }
        EXPECT_EQ(KVUIActivitySetupTesting::savedGoals(), std::vector<double>{310});
    }
}

TEST_F(ZEBHealthGoalTests, AFailedSaveIsLoggedAndTheFlowStillMovesOn) {
    // The error is set before the page is shown, so it is in place when continue triggers the
    // save.
    KVUIActivitySetupTesting::setSaveError(KQError::make("test", 3));
    auto page = show<ZEBHealthGoalViewController>();
    tap(table(page)->continueButton());
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(log().contains("Saving weekly goal failed with error"));
    // A failure is an answer, so it must not be reported as a timeout as well.
    EXPECT_FALSE(log().contains("Saving weekly goal timed out"));
    EXPECT_TRUE(KVUINeedsActivityRingExplanation());
    EXPECT_TRUE(KVUIActivitySetupTesting::savedGoals().empty());
}

TEST_F(ZEBHealthGoalTests, SegmentTitlesShrinkToTenPointsThenTheControlTakesTheFullWidth) {
    auto cell = ZEBHealthSegmentedControlCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "SegmentedControl");
    auto control = cell->segmentedControl();
    cell->setFrame({0, 0, 320, 44});
    cell->layoutSubviews();
    EXPECT_EQ(control->titleFontForState(UXControlState::Normal)->pointSize(), 17) << "short titles fit at 17 points";
    // While the titles fit, the control is centred in the 320-point cell, so its middle is at 160.
    EXPECT_NEAR(control->frame().midX(), 160, 0.5);

    // Titles this long do not fit even at the smallest size. The font must stop at 10 points for
    // both states, and the control then spans the cell from 0 to 320.
    for (size_t i = 0; i < 3; ++i) control->setTitleForSegmentAtIndex("A rather long activity level title", i);
    cell->layoutSubviews();
    EXPECT_EQ(control->titleFontForState(UXControlState::Normal)->pointSize(), 10);
    EXPECT_EQ(control->titleFontForState(UXControlState::Selected)->pointSize(), 10);
    EXPECT_EQ(control->frame().size.width, 320);
    EXPECT_EQ(control->frame().origin.x, 0);
}

TEST_F(ZEBHealthGoalTests, TheMoveGoalRowFillsTheSpaceDownToTheContinueButton) {
    auto page = show<ZEBHealthGoalViewController>();
    auto controller = table(page);
    auto tableView = controller->tableView();
    const GRRect button = controller->continueButton()->frame();
    EXPECT_EQ(button.origin.x, 20);
    // The button's top is 86 points above the bottom of the safe area; with a height of 667 that
    // is 581.
    EXPECT_EQ(button.origin.y, tableView->safeAreaLayoutGuide()->layoutFrame().size.height - 86);
    // Leaves 20 points on each side of the screen width.
    EXPECT_EQ(button.size.width, UXScreen::mainScreen()->bounds().size.width - 40);
    const double header = *controller->tableViewHeightForHeaderInSectionOfTable(*tableView, 0);
    EXPECT_EQ(controller->headerView()->frame().size.height, header);
    EXPECT_EQ(tableView->heightForRowAtIndexPath({0, 0}), 44);
    // The second row takes what remains between the first row and the button. With the button at
    // 581 and a header of 200, that is 581 - 200 - 44 = 337.
    EXPECT_EQ(tableView->heightForRowAtIndexPath({0, 1}), button.minY() - header - 44);
    EXPECT_EQ(controller->tableViewNumberOfRowsInSection(*tableView, 0), 2);
}

TEST_F(ZEBHealthGoalTests, TheMoveGoalViewPutsTheButtonsAtTheSidesAndTheUnitBelowTheGoal) {
    installLibraryBundles();  // the buttons' glyphs are the fitness interface kit's
    XKTSetScreenClass(XKTScreenClass::Regular);
    // Built without a unit manager, the view is expected to show kilocalories and a goal of 300.
    auto view = ZEBHealthActivityMoveGoalView::initWithFrameFormattingManager(
        {0, 0, 375, 300}, KVUIFormattingManager::initWithUnitManager(nullptr));
    XKTSetScreenClass(std::nullopt);
    EXPECT_EQ(view->energyUnitLabel()->text(), "KILOCALORIES");
    EXPECT_EQ(view->goalLabel()->text(), "300");
    EXPECT_EQ(view->subviews().front(), view->energyUnitLabel());
    view->layoutSubviews();
    const GRRect plus = view->incrementButton()->frame(), minus = view->decrementButton()->frame();
    // Both buttons are 41 points square, 32 from their side and centred vertically. At 375 x 300
    // the plus button starts at x 302 and y 129.5.
    EXPECT_EQ(plus, (GRRect{375 - 32 - 41, 150 - 20.5, 41, 41}));
    EXPECT_EQ(minus, (GRRect{32, 150 - 20.5, 41, 41}));
    EXPECT_EQ(view->incrementButton()->cornerRadius(), 20.5);
    for (const auto& button : {view->incrementButton(), view->decrementButton()})
        EXPECT_TRUE(shipped(button->imageForState(UXControlState::Normal)));
    const GRRect goal = view->goalLabel()->frame();
    // The goal label fills exactly the space between the buttons, here from x 73 to 302.
    EXPECT_EQ(goal.minX(), minus.maxX());
    EXPECT_EQ(goal.maxX(), plus.minX());
    EXPECT_NEAR(goal.midY(), 150, 0.5);
    // The unit's centre lies 68 points below the middle of the view, at 218.
    EXPECT_NEAR(view->energyUnitLabel()->frame().midY(), 150 + 68, 0.5);

    // At a height of 120 the middle is 60, so the usual place would be centred at 128, outside the
    // view. The label is held at the bottom edge instead.
    view->setFrame({0, 0, 375, 120});  // too short: the unit label's bottom is the view's
    view->layoutSubviews();
    EXPECT_EQ(view->energyUnitLabel()->frame().maxY(), 120);
}

}  // namespace
