/*
 * Checks how the keypad controller picks, swaps and configures its basic and scientific keypads.
 * The first layout picks one by the shape of the root view; after that a size transition makes the
 * switch, with an animation that ends when the run loop is idle. Most tests drive the root view
 * alone through the fixture's helpers, and the last one turns a real window. States set on the
 * controller must reach both keypads, whichever of them is on screen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "calculator/interface/KeypadViewController.h"
#include "calculator/interface/tests/KeypadTestSupport.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {
using B = CalculatorButton;

// Compares object identity and looks at direct subviews only, so a keypad nested deeper would not
// be found.
bool contains(const UXView& parent, const std::shared_ptr<CalculatorKeypadView>& keypad)
{
    const auto& subviews = parent.subviews();
    return std::find(subviews.begin(), subviews.end(), keypad) != subviews.end();
}
}  // namespace

class KeypadViewControllerTests : public KQTestEnvironment {
protected:
    // A controller whose root view has `size`, laid out once.
    std::shared_ptr<KeypadViewController> laidOut(GRSize size)
    {
        auto c = KeypadViewController::init();
        // Set before the view is first asked for, so the keypads must pick up a delegate that was
        // there before them. The frame also has to be in place before the layout, which chooses
        // the keypad by it.
        c->setKeypadDelegate(recorder);
        c->view()->setFrame({{0, 0}, size});
        c->view()->layoutIfNeeded();
        return c;
    }

    // The size transition a rotation would run, on the root view alone.
    static void transition(KeypadViewController& c, GRSize size)
    {
        // The controller hears of the new size while the view still has the old one, and the
        // resize and layout then run inside the transition. The 0.4 seconds come back as the
        // fade's duration in the tests.
        auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(c.view(), 0.4);
        c.viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
        coordinator->performTransition([&] {
            c.view()->setFrame({{0, 0}, size});
            c.view()->layoutIfNeeded();
        });
    }

    std::shared_ptr<KeypadRecorder> recorder = std::make_shared<KeypadRecorder>();
};

TEST_F(KeypadViewControllerTests, FirstLayoutChoosesTheKeypadByShape)
{
    // A square view of 300 x 300 still gets the basic keypad, while 375 x 300, wider than tall,
    // gets the scientific one.
    struct Case {
        GRSize size;
        bool scientific;
    } cases[] = {{{667, 200}, true}, {{375, 300}, true}, {{300, 300}, false}, {{300, 500}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto controller = laidOut(c.size);
        const UXView& root = *controller->view();
        EXPECT_EQ(controller->showingScientificKeypad(), c.scientific);
        EXPECT_EQ(contains(root, controller->basicKeypad()), !c.scientific);
        EXPECT_EQ(contains(root, controller->scientificKeypad()), c.scientific);
        EXPECT_EQ(controller->activeKeypad()->frame(), root.bounds());
        EXPECT_FALSE(controller->activeKeypad()->buttons().empty());
        EXPECT_FALSE(controller->activeKeypad()->translatesAutoresizingMaskIntoConstraints());
        EXPECT_EQ(controller->scientificKeypad()->delegate(), recorder);
        EXPECT_EQ(controller->basicKeypad()->delegate(), recorder);
    }
}

TEST_F(KeypadViewControllerTests, PortraitToLandscapeGrowsAndCrossFadesTheScientificKeypad)
{
    // The keypad area of a portrait screen: the first layout was upright.
    auto c = laidOut({375, 500});
    // As a first layout this size would choose the scientific keypad, but a later layout keeps the
    // basic one; the switch waits for the transition.
    c->view()->setFrame({0, 0, 375, 300});
    c->view()->layoutIfNeeded();
    auto basic = c->basicKeypad(), scientific = c->scientificKeypad();
    c->setShowingActiveForButton(true, B::Add);
    // The touch is never ended, so a key is still highlighted when the basic keypad leaves; the
    // end of the switch has to clear it.
    auto touch = UXTouch::_initInWindow(nullptr, basic, {50, 10}, 0);
    basic->touchesBeganWithEvent({touch}, nullptr);
    ASSERT_FALSE(basic->highlightedButtons().empty());

    // Drops the records made during set-up, so the queries below see those of the transition
    // alone.
    UXAnimationTesting::clearRecords();
    transition(*c, {667, 200});
    EXPECT_TRUE(c->showingScientificKeypad());
    // The incoming keypad lies below the outgoing one until the end.
    const auto& subviews = c->view()->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0], scientific);

    auto grow = UXAnimationTesting::recordsChanging(*scientific, "frame");
    ASSERT_EQ(grow.size(), 1u);
    // The scientific keypad has ten columns to the basic one's four, so it starts 10 / 4 = 2.5
    // times as wide as the old view: 375 * 2.5 = 937.5. With right edges aligned, x = 375 - 937.5
    // = -562.5, which lays its last four columns over the basic keypad.
    EXPECT_EQ(std::get<GRRect>(grow[0].changeOf(*scientific, "frame")->from), (GRRect{-562.5, 0, 937.5, 300}));
    EXPECT_EQ(std::get<GRRect>(grow[0].changeOf(*scientific, "frame")->to), (GRRect{0, 0, 667, 200}));
    GRRect shrink = std::get<GRRect>(grow[0].changeOf(*basic, "frame")->to);
    // The same ratio at the end size: 667 * 0.4 = 266.8 wide, starting at 667 - 266.8 = 400.2.
    // These products are not exact in binary, hence the tolerance.
    EXPECT_NEAR(shrink.x(), 400.2, 1e-9);
    EXPECT_NEAR(shrink.width(), 266.8, 1e-9);
    EXPECT_NEAR(shrink.height(), 200, 1e-9);
    auto fade = UXAnimationTesting::recordsChanging(*scientific, "alpha");
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].duration, 0.4);
    EXPECT_EQ(std::get<double>(fade[0].changeOf(*scientific, "alpha")->from), 0);
    EXPECT_EQ(std::get<double>(fade[0].changeOf(*scientific, "alpha")->to), 1);
    EXPECT_EQ(std::get<double>(fade[0].changeOf(*basic, "alpha")->to), 0);

    // The outgoing keypad is taken out of the view when the animation completes, so its removal
    // can be checked only after this.
    runUntilIdle();
    EXPECT_FALSE(contains(*c->view(), basic));
    EXPECT_TRUE(basic->highlightedButtons().empty());
    EXPECT_FALSE(basic->buttons()[4]->isHighlighted());
    // Add was made active while the basic keypad was showing. Its scientific key sits in row 3,
    // column 9, at ten keys to a row.
    EXPECT_TRUE(scientific->activeButtons().count(B::Add));
    EXPECT_TRUE(scientific->buttons()[3 * 10 + 9]->isActive());
}

TEST_F(KeypadViewControllerTests, ATurnBetweenLandscapesNeitherSwitchesNorFades)
{
    auto c = laidOut({667, 200});
    UXAnimationTesting::clearRecords();
    // The size stays the same, as in a turn from one landscape to the other, so there is no keypad
    // to exchange.
    transition(*c, {667, 200});
    runUntilIdle();
    EXPECT_TRUE(c->showingScientificKeypad());
    EXPECT_FALSE(contains(*c->view(), c->basicKeypad()));
    EXPECT_TRUE(UXAnimationTesting::recordsChanging(*c->scientificKeypad(), "alpha").empty());
    EXPECT_TRUE(UXAnimationTesting::recordsChanging(*c->basicKeypad(), "alpha").empty());
}

TEST_F(KeypadViewControllerTests, StatesReachBothKeypadsAlsoTheHiddenOne)
{
    auto c = KeypadViewController::init();
    // Before the view loads there is nothing to reach yet, and nothing fails.
    c->setShowingAlternateForButton(true, B::Clear);
    c->setShowingActiveForButton(true, B::Add);
    c->setKeypadInteractionEnabled(true);
    c->setKeypadDelegate(recorder);
    EXPECT_EQ(c->preferredHeightFor(374), 0);

    c->view()->setFrame({0, 0, 667, 200});  // landscape, not laid out yet
    EXPECT_EQ(c->basicKeypad()->delegate(), recorder);
    EXPECT_EQ(c->preferredHeightFor(374), 447);  // still the basic keypad's answer
    c->view()->layoutIfNeeded();
    // The layout has now switched to the scientific keypad, and the answer for the same width
    // drops from 447 to 0.
    EXPECT_EQ(c->preferredHeightFor(374), 0);

    c->setUsingCommaForDecimal(true);
    c->setShowingAlternateForButton(true, B::Clear);
    c->setKeypadInteractionEnabled(false);
    // Row 4, column 8 holds the decimal key, and index 6 below is the clear key in row 0.
    EXPECT_EQ(c->scientificKeypad()->buttons()[4 * 10 + 8]->calculatorButtonID(), B::Comma);
    EXPECT_EQ(c->scientificKeypad()->buttons()[6]->calculatorButtonID(), B::AllClear);
    EXPECT_FALSE(c->scientificKeypad()->isUserInteractionEnabled());
    EXPECT_FALSE(c->basicKeypad()->isUserInteractionEnabled());

    // The hidden basic keypad makes its buttons with the faces set meanwhile.
    transition(*c, {375, 500});
    runUntilIdle();
    EXPECT_FALSE(c->showingScientificKeypad());
    EXPECT_EQ(c->basicKeypad()->buttons()[18]->calculatorButtonID(), B::Comma);
    EXPECT_EQ(c->basicKeypad()->buttons()[0]->calculatorButtonID(), B::AllClear);
    EXPECT_EQ(c->basicKeypad()->frame(), (GRRect{0, 0, 375, 500}));
}

TEST_F(KeypadViewControllerTests, RotationReusesBothKeypadsAndTheirButtons)
{
    auto window = UXWindow::init();
    auto c = KeypadViewController::init();
    window->setRootViewController(c);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto basic = c->basicKeypad(), scientific = c->scientificKeypad();
    // A copy of the list taken before the turns, so the comparison at the end shows whether the
    // same button objects are still in use.
    auto basicButtons = basic->buttons();

    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    runUntilIdle();
    EXPECT_EQ(c->activeKeypad(), scientific);
    EXPECT_EQ(scientific->frame(), (GRRect{0, 0, 667, 375}));
    auto scientificButtons = scientific->buttons();
    // Going back to portrait and out again brings each keypad on screen a second time, where a
    // rebuilt one would show up as a different object.
    UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    runUntilIdle();
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeRight);
    runUntilIdle();
    EXPECT_EQ(c->basicKeypad(), basic);
    EXPECT_EQ(c->scientificKeypad(), scientific);
    EXPECT_EQ(basic->buttons(), basicButtons);
    EXPECT_EQ(scientific->buttons(), scientificButtons);
    EXPECT_EQ(c->view()->subviews(), (std::vector<std::shared_ptr<UXView>>{scientific}));
    // The keypad has been faded in twice and out once by now and must end fully opaque.
    EXPECT_EQ(scientific->alpha(), 1);
}
