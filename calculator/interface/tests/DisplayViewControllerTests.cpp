/*
 * Drives a display controller, placed in a parent controller and a key window, with synthetic
 * touches and direct calls, then checks what reaches its delegate, the shared menu and the display
 * view. Delegate calls are turned into strings and kept in order, so a test can compare a whole
 * sequence at once. The touch points rely on the 375 by 300 frame given during set-up. The menu,
 * pasteboard and locale are shared state, so loops over cases set them anew for each case.
 * Gestures depend on time, which is why tests step the clock or run until idle before they look.
 */
#include <gtest/gtest.h>

#include "calculator/interface/DisplayViewController.h"
#include "calculator/interface/tests/RectNear.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXMenuController.h"
#include "platform/ui/UXTestDriver.h"

namespace {
struct Recorder : DisplayViewControllerDelegate {
    std::vector<std::string> calls;
    void displayViewSwiped() override { calls.push_back("swiped"); }
    void displayViewCopy() override { calls.push_back("copy"); }
    void displayViewPaste(const std::optional<std::string>& value) override
    {
        // An absent value is written out as "(none)", so a paste delivered without a usable value
        // still leaves an entry and differs from no call at all.
        calls.push_back("paste " + value.value_or("(none)"));
    }
};
}  // namespace

class DisplayViewControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        window_ = UXWindow::init();
        parent_ = UXViewController::init();
        window_->setRootViewController(parent_);
        window_->makeKeyAndVisible();
        controller_ = DisplayViewController::init();
        controller_->setDisplayViewDelegate(recorder_);
        parent_->addChildViewController(controller_);
        parent_->view()->addSubview(controller_->view());
        // With this frame the usual touch point {200, 150} lies near the middle of the view, with
        // room to move 100 points left, right or down.
        controller_->view()->setFrame({0, 0, 375, 300});
        controller_->didMoveToParentViewController(parent_);
        controller_->setDisplayedOperand(Operand("42"));
        window_->layoutIfNeeded();
    }

    bool menuShown() const { return UXMenuController::sharedMenuController()->isMenuVisible(); }

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<UXViewController> parent_;
    std::shared_ptr<DisplayViewController> controller_;
    // Built by its initialiser, so it already exists when SetUp hands it to the controller.
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(DisplayViewControllerTests, TheStyleFollowsTheParentsShape)
{
    struct Case {
        GRRect frame;
        CalculationViewStyle style;
    };
    // Taller than wide gives Large and wider than tall gives Compact. The 400 by 400 square
    // settles the tie: equal sides count as Large.
    const Case cases[] = {{{0, 0, 320, 568}, CalculationViewStyle::Large},
                          {{0, 0, 568, 320}, CalculationViewStyle::Compact},
                          {{0, 0, 400, 400}, CalculationViewStyle::Large}};
    for (const auto& k : cases) {
        auto parent = UXViewController::init();
        // The parent has its shape before the child joins, because the style is expected to be
        // right as soon as didMoveToParentViewController returns.
        parent->view()->setFrame(k.frame);
        auto child = DisplayViewController::init();
        parent->addChildViewController(child);
        child->didMoveToParentViewController(parent);
        EXPECT_EQ(child->displayView()->style(), k.style) << k.frame;
    }
    EXPECT_EQ(controller_->view()->backgroundColor()->red(), 0);
    EXPECT_EQ(controller_->view()->_accessibilityInterfaceStyleIntent(), 2);
}

TEST_F(DisplayViewControllerTests, OnlyAHorizontalSwipeDeletes)
{
    struct Case {
        GRPoint to;
        bool swiped;
    };
    // Measured from the touch at {200, 150}, these move 100 points left, 100 right, 90 up and 100
    // down. The vertical moves are about as long as the horizontal ones, so direction decides and
    // not distance.
    const Case cases[] = {{{100, 150}, true}, {{300, 150}, true}, {{200, 60}, false}, {{200, 250}, false}};
    for (const auto& k : cases) {
        recorder_->calls.clear();
        UXTestDriver::touchDown({200, 150});
        UXTestDriver::touchMove(k.to);
        UXTestDriver::touchUp(k.to);
        runUntilIdle();
        // Comparing the full list also catches a swipe reported twice or a stray copy or paste.
        EXPECT_EQ(recorder_->calls, k.swiped ? std::vector<std::string>{"swiped"} : std::vector<std::string>{})
            << k.to;
    }
}

TEST_F(DisplayViewControllerTests, AHeldPressOpensTheMenuBeforeTheLift)
{
    struct Case {
        const char* name;
        double hold;
        GRPoint moveTo;
        bool opens;
    };
    // Holding for 0.2 with a drift of 5 points on each axis still opens the menu. Holding for 0.15
    // is too short, and a 15 point move spoils a hold that is long enough.
    const Case cases[] = {{"held", 0.2, {205, 155}, true},
                          {"short", 0.15, {200, 150}, false},
                          {"moved", 0.2, {215, 150}, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The "held" case leaves the shared menu open, so without this the "short" case would find
        // it visible and fail.
        UXMenuController::sharedMenuController()->setMenuVisibleAnimated(false, false);
        runUntilIdle();
        UXTestDriver::touchDown({200, 150});
        UXTestDriver::touchMove(k.moveTo);
        advance(k.hold);
        // Checked with the finger still down: the hold itself must open the menu, not the lift.
        EXPECT_EQ(menuShown(), k.opens);
        UXTestDriver::touchUp(k.moveTo);
        advance(1);
        // A second after the lift the answer must be the same, so lifting neither closes an open
        // menu nor opens one late.
        EXPECT_EQ(menuShown(), k.opens);
    }
}

TEST_F(DisplayViewControllerTests, ADoubleTapOpensTheMenuAndASingleTapDoesNot)
{
    UXTestDriver::tap({200, 150});
    // Lets the first tap grow too old to pair with the next one, which would otherwise count as
    // the second half of a double tap.
    advance(1);
    EXPECT_FALSE(menuShown());
    UXTestDriver::tap({200, 150});
    advance(0.1);
    // Comes 0.1 after the previous tap and a point or two away from it, so a pair need not hit
    // exactly the same spot.
    UXTestDriver::tap({202, 151});
    runUntilIdle();
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(UXMenuController::sharedMenuController()->targetRect(), controller_->displayView()->effectiveValueFrame());
    EXPECT_TRUE(UXMenuController::sharedMenuController()->wasShownAnimated());
}

TEST_F(DisplayViewControllerTests, TheOverlayGrowsByStyleIsMadeOnceAndGoesWithTheMenu)
{
    for (auto style : {CalculationViewStyle::Large, CalculationViewStyle::Compact}) {
        bool compact = style == CalculationViewStyle::Compact;
        controller_->displayView()->setStyle(style);
        controller_->view()->layoutIfNeeded();
        GRRect number = controller_->displayView()->effectiveValueFrame();
        // Holds twice with no explicit closing of the menu in between, so the count below shows
        // whether the second hold added another overlay.
        for (int i = 0; i < 2; ++i) {
            UXTestDriver::touchDown({200, 150});
            advance(0.3);
            UXTestDriver::touchUp({200, 150});
            runUntilIdle();
        }
        auto overlay = controller_->highlightOverlayView();
        ASSERT_TRUE(overlay);
        double grow = compact ? 10 : 14;
        // Grows sideways only. In Large, a number 100 wide at x 200 gets an overlay 128 wide at x
        // 186, with y and height unchanged.
        EXPECT_TRUE(RectNear(overlay->frame(), {number.x() - grow, number.y(), number.width() + 2 * grow, number.height()}));
        EXPECT_EQ(overlay->cornerRadius(), compact ? 9 : 13);
        EXPECT_TRUE(overlay->hasContinuousCorners());
        EXPECT_DOUBLE_EQ(overlay->backgroundColor()->red(), 0.13);
        EXPECT_EQ(controller_->view()->subviews().front(), overlay);
        size_t overlays = 0;
        // Counts the subviews that are not labels, so giving this view another kind of subview
        // would upset the expected total of one.
        for (const auto& sub : controller_->view()->subviews()) overlays += kq::as<UXLabel>(sub.get()) == nullptr;
        EXPECT_EQ(overlays, 1u);

        UXMenuController::sharedMenuController()->setMenuVisibleAnimated(false, true);
        runUntilIdle();
        EXPECT_EQ(controller_->highlightOverlayView(), nullptr);
        // The local pointer keeps the overlay alive after the controller has let go of it, so its
        // removal from the view can still be checked.
        EXPECT_EQ(overlay->superview(), nullptr);
        EXPECT_TRUE(controller_->isFirstResponder());
    }
}

TEST_F(DisplayViewControllerTests, ThePasteboardCheckCleansTheTextAndDecidesPaste)
{
    struct Case {
        const char* locale;
        std::optional<std::string> text;
        std::optional<std::string> value;
    };
    // Leading blanks are dropped, and trailing junk is cut off, so "12abc" gives "12". Separators
    // follow the locale: "1.234,5" in de_DE becomes "1234.5". The result is in plain form, so
    // "1e3" becomes "1000". Text with no number, empty or absent text, and "1e999" give no value.
    const Case cases[] = {
        {"en_US", "  42", "42"},       {"en_US", "-5", "-5"},          {"en_US", "1e3", "1000"},
        {"en_US", "abc", std::nullopt}, {"en_US", ",", std::nullopt},   {"de_DE", "1.234,5", "1234.5"},
        {"en_US", "12abc", "12"},      {"en_US", "1,234.5", "1234.5"}, {"en_US", std::nullopt, std::nullopt},
        {"en_US", "", std::nullopt},   {"en_US", "1e999", std::nullopt},
    };
    auto pasteboard = UXPasteboard::generalPasteboard();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text.value_or("(none)"));
        KQIntlTesting::setCurrentLocaleIdentifier(k.locale);
        pasteboard->setString(k.text);
        EXPECT_EQ(controller_->formattedPasteboardValue(), k.value);
        // Paste is offered exactly when the check above yields a value, so the two must not drift
        // apart.
        EXPECT_EQ(controller_->canPerformActionWithSender("paste:", nullptr), k.value.has_value());
    }
}

TEST_F(DisplayViewControllerTests, TheMenuOffersCopyAndAUsablePasteAndPicksReachTheDelegate)
{
    auto menu = UXMenuController::sharedMenuController();
    UXTestDriver::tap({200, 150});
    UXTestDriver::tap({200, 150});
    runUntilIdle();
    ASSERT_TRUE(menuShown());
    EXPECT_EQ(menu->menuItems(), std::vector<std::string>{"copy:"});
    UXPasteboard::generalPasteboard()->setString("7");
    // The menu is still open from the double tap, so its items must follow the pasteboard without
    // being reopened.
    EXPECT_EQ(menu->menuItems(), (std::vector<std::string>{"copy:", "paste:"}));
    EXPECT_TRUE(menu->performMenuItem("paste:"));
    EXPECT_FALSE(menuShown());
    controller_->performActionWithSender("copy:", nullptr);
    UXPasteboard::generalPasteboard()->setString("x");
    // Sent straight to the controller, past the menu that would not offer it. The delegate is
    // still called, with no value, rather than the action being dropped.
    controller_->performActionWithSender("paste:", nullptr);
    EXPECT_EQ(recorder_->calls, (std::vector<std::string>{"paste 7", "copy", "paste (none)"}));

    // With no delegate set, the action must do nothing: the count stays at the three calls already
    // recorded.
    controller_->setDisplayViewDelegate({});
    controller_->performActionWithSender("copy:", nullptr);
    EXPECT_EQ(recorder_->calls.size(), 3u);
}

TEST_F(DisplayViewControllerTests, DigitsAndModeTextPassThroughToTheDisplay)
{
    controller_->setDisplayedOperand(Operand("1234567.891"));
    controller_->setMaximumResultDigits(9);
    // The operand has ten digits; a limit of nine keeps the seven before the point and two after
    // it.
    EXPECT_EQ(controller_->displayView()->valueLabel()->text(), "1,234,567.89");
    controller_->setModeLabelText(std::string("Rad"));
    EXPECT_EQ(controller_->displayView()->modeLabel()->text(), "Rad");
    EXPECT_EQ(controller_->modeLabelText(), "Rad");
    // Absent must arrive as absent and not as an empty string, since the display view lays the two
    // out differently.
    controller_->setModeLabelText(std::nullopt);
    EXPECT_EQ(controller_->displayView()->modeLabel()->text(), std::nullopt);
    // The controller is already on screen here, so this checks that it reacts to a change of text
    // size and does not just read it when built.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilIdle();
    EXPECT_EQ(controller_->displayView()->valueLabel()->font()->pointSize(), 140);
}
