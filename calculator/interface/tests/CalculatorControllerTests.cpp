/*
 * Drives a running calculator controller from the outside and checks what the user would see or
 * hear. Screen size, orientation, touches, preferences and locale go in; constraints, frames,
 * digit limits, display text, key clicks, the shortcut item and the pasteboard are read back. The
 * fixture's base class supplies launch(), press(), rotate() and settle(), and tests that need
 * several controllers build them directly. Changes that arrive later, such as a finished rotation
 * or a posted notification, need settle() before they are checked. Sound records pile up during a
 * test, so clicks are compared with a count taken earlier.
 */
#include <gtest/gtest.h>

#include "calculator/interface/tests/CalculatorTestSupport.h"
#include "calculator/interface/CalculatorGeometry.h"
#include "calculator/interface/SystemHooks.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/ui/KQSystemSoundTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXMenuController.h"

using B = CalculatorButton;

class CalculatorControllerTests : public CalculatorAppTest {
protected:
    GRRect frameInRoot(const std::shared_ptr<UXView>& view) { return view->frame(); }
    // Counts the key clicks among the sounds played so far. The total keeps growing, so callers
    // take it before and after an action and compare the two.
    size_t keyClicks() const
    {
        size_t n = 0;
        // The comparison gives 0 or 1, so other system sounds add nothing to the count.
        for (auto sound : KQSystemSoundTesting::playedSounds()) n += sound == kKeyClickSystemSoundID;
        return n;
    }
};

// MARK: - Composition and layout

TEST_F(CalculatorControllerTests, TheConstraintsResolveToTheChildrensFramesInBothRules)
{
    launch();
    auto& c = controller();
    // The height comes from the keypad itself for a width of 375, so the two frames below test how
    // the children share the screen and not the key sizes.
    double P = c.keypadController()->basicKeypad()->preferredHeightFor(375);
    EXPECT_TRUE(c.basicKeypadHeightConstraint()->isActive());
    EXPECT_FALSE(c.displayHeightConstraint()->isActive());
    EXPECT_EQ(c.keypadController()->view()->frame(), (GRRect{0, 667 - P, 375, P}));
    // The display fills the space between the 20-point status bar and the keypad: 20 + (667 - P -
    // 20) = 667 - P, which is where the keypad starts.
    EXPECT_EQ(c.displayController()->view()->frame(), (GRRect{0, 20, 375, 667 - P - 20}));

    rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_FALSE(c.basicKeypadHeightConstraint()->isActive());
    EXPECT_TRUE(c.displayHeightConstraint()->isActive());
    // In landscape the display has the fixed height and the keypad takes the rest, 375 - 71.5 =
    // 303.5. The display starts at y 0 here, although the status bar still counts as shown.
    EXPECT_EQ(c.displayController()->view()->frame(), (GRRect{0, 0, 667, 71.5}));
    EXPECT_EQ(c.keypadController()->view()->frame(), (GRRect{0, 71.5, 667, 375 - 71.5}));
    EXPECT_EQ(c.preferredStatusBarStyle(), 1);
    EXPECT_FALSE(UXApplication::sharedApplication()->isStatusBarHidden());
}

TEST_F(CalculatorControllerTests, TheDigitLimitFollowsTheSizeClassOnlyOnceTheTransitionCompletes)
{
    launch();
    auto& c = controller();
    EXPECT_EQ(c.model()->maximumDigitCount(), 9u);
    EXPECT_EQ(c.displayController()->maximumResultDigits(), 9);
    // The driver's own rotate leaves the transition running, unlike the fixture's rotate(), so the
    // state in between can be checked before settle() ends it.
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(c.isSizeTransitioning());
    EXPECT_FALSE(c.view()->isUserInteractionEnabled());
    // The old limit has to hold while the views are still moving; 16 digits apply only when the
    // transition is over.
    EXPECT_EQ(c.model()->maximumDigitCount(), 9u);
    settle();
    EXPECT_FALSE(c.isSizeTransitioning());
    EXPECT_TRUE(c.view()->isUserInteractionEnabled());
    EXPECT_EQ(c.model()->maximumDigitCount(), 16u);
    EXPECT_EQ(c.displayController()->maximumResultDigits(), 16);
}

TEST_F(CalculatorControllerTests, RadShowsOnlyInCompactHeightWithRadiansOn)
{
    // The size is given as for portrait and the orientation turns it, so the controller starts in
    // compact height with the 16-digit limit.
    launch({375, 667}, UXDeviceOrientation::LandscapeLeft);
    auto& c = controller();
    EXPECT_EQ(c.model()->maximumDigitCount(), 16u);
    EXPECT_EQ(display().modeLabelText(), std::nullopt);
    press(B::Rad);
    ASSERT_TRUE(c.model()->isUsingRadians());
    EXPECT_EQ(display().modeLabelText(), "Rad");
    // The alternate of another key leaves the label alone.
    c.calculatorModelDidUpdateAlternateForButton(*c.model(), true, B(B::Clear).rawValue());
    EXPECT_EQ(display().modeLabelText(), "Rad");

    // The label must go as soon as the rotation begins, so this too uses the driver's rotate and
    // looks before settling.
    UXTestDriver::rotate(UXDeviceOrientation::Portrait);
    EXPECT_EQ(display().modeLabelText(), std::nullopt);  // during the animation
    settle();
    // Radians stay on in the model through the portrait phase, so the label returns without
    // another key press.
    rotate(UXDeviceOrientation::LandscapeRight);
    EXPECT_EQ(display().modeLabelText(), "Rad");
}

TEST_F(CalculatorControllerTests, ASquareFollowsThePortraitRule)
{
    // Neither side is longer, so this fixes which rule wins the tie: the keypad height constraint
    // is active and the limit is 9 digits.
    launch({500, 500});
    auto& c = controller();
    double P = c.keypadController()->basicKeypad()->preferredHeightFor(500);
    EXPECT_TRUE(c.basicKeypadHeightConstraint()->isActive());
    EXPECT_FALSE(c.displayHeightConstraint()->isActive());
    EXPECT_EQ(c.basicKeypadHeightConstraint()->constant(), P);
    // The size reported for the keypad must agree with the constraint's constant above: the full
    // width of 500 and a height of P.
    EXPECT_EQ(c.sizeForChildContentContainerWithParentContainerSize(*c.keypadController(), {500, 500}),
              (GRSize{500, P}));
    EXPECT_EQ(c.model()->maximumDigitCount(), 9u);
}

TEST_F(CalculatorControllerTests, LaunchedInLandscapeTheKeypadHeightIsTheBasicOneForTheShorterSideAndStays)
{
    launch({375, 667}, UXDeviceOrientation::LandscapeLeft);
    auto& c = controller();
    // The screen is 667 wide at this point, but the expected height is worked out for 375, the
    // width the keypad will have in portrait.
    double basic = c.keypadController()->basicKeypad()->preferredHeightFor(375);
    EXPECT_EQ(c.basicKeypadHeightConstraint()->constant(), basic);
    EXPECT_TRUE(c.displayHeightConstraint()->isActive());
    rotate(UXDeviceOrientation::Portrait);
    // The constant is already right before the rotation, so turning to portrait only swaps the
    // active constraint and leaves the number alone.
    EXPECT_EQ(c.basicKeypadHeightConstraint()->constant(), basic);
    EXPECT_EQ(c.keypadController()->view()->frame().height(), basic);
}

TEST_F(CalculatorControllerTests, ChildSizesLeaveRoomOnTallScreens)
{
    struct Case {
        GRSize screen;
        GRSize landscapeDisplay;
        double portraitMargins;  // status bar and bottom margin
    };
    // On the 812-point screen the landscape display loses 44 points at each end, 812 - 88 = 724,
    // and the portrait margins are 44 above plus 34 below, 78 in all. The 667-point screen loses
    // only the 20-point status bar in portrait.
    const Case cases[] = {{{375, 812}, {812 - 88, 71.5}, 44 + 34}, {{375, 667}, {667, 71.5}, 20}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.screen.height);
        // The screen has to be set before the controller and window are created, so that both are
        // built for this case's size.
        UXScreenTesting::configureMainScreen(k.screen, 2);
        auto c = CalculatorController::init();
        auto window = UXWindow::init();
        window->setRootViewController(c);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        GRSize portrait = k.screen, landscape{k.screen.height, k.screen.width};
        double P = c->keypadController()->basicKeypad()->preferredHeightFor(portrait.width);
        // The sizes are asked for without rotating: the window stays in portrait and the parent
        // size alone selects the rule.
        EXPECT_EQ(c->sizeForChildContentContainerWithParentContainerSize(*c->displayController(), landscape),
                  k.landscapeDisplay);
        EXPECT_EQ(c->sizeForChildContentContainerWithParentContainerSize(*c->displayController(), portrait),
                  (GRSize{portrait.width, portrait.height - P - k.portraitMargins}));
        // The keypad keeps the full landscape width, 812 on the tall screen, even where the
        // display is narrowed to 724.
        EXPECT_EQ(c->sizeForChildContentContainerWithParentContainerSize(*c->keypadController(), landscape),
                  (GRSize{landscape.width, landscape.height - 71.5}));
    }
}

TEST_F(CalculatorControllerTests, LaunchImageModeHidesTheStatusBarAndPushesNoValue)
{
    // The flag goes in before launch() because the controller has to see it while it builds its
    // first state.
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    launch();
    EXPECT_TRUE(controller().prefersStatusBarHidden());
    EXPECT_TRUE(UXApplication::sharedApplication()->isStatusBarHidden());
    // A cleared display reads "0" in the other tests, so an empty text shows that no value was
    // sent to it.
    EXPECT_EQ(shown(), "");
}

// MARK: - Events

TEST_F(CalculatorControllerTests, SwipeDeletesAndPasteTypesOrClears)
{
    launch();
    press(B::Digit1);
    press(B::Digit2);
    press(B::Digit3);
    // A swipe of 100 points to the left across the display removes the last typed digit, so 123
    // becomes 12.
    UXTestDriver::touchDown({250, 120});
    UXTestDriver::touchMove({150, 120});
    UXTestDriver::touchUp({150, 120});
    settle();
    EXPECT_EQ(shown(), "12");

    // An empty text and no text at all both clear the display to 0. Pasted digits count as typed
    // ones, so the value is marked as entered by the user.
    controller().displayViewPaste(std::string(""));
    EXPECT_EQ(shown(), "0");
    controller().displayViewPaste(std::string("12"));
    EXPECT_EQ(shown(), "12");
    EXPECT_TRUE(controller().model()->displayValue().userEntered());
    controller().displayViewPaste(std::nullopt);
    EXPECT_EQ(shown(), "0");
}

TEST_F(CalculatorControllerTests, TheClickPreferenceDecidesClicksAndTheEnableCall)
{
    struct Case {
        const char* name;
        // Without a value the key is left out of the domain, which is a different case from a
        // stored zero.
        std::optional<KQValue> entry;
        bool clicks;
        size_t enableCalls;
    };
    // Only the number zero turns the clicks off. A missing entry or one of another type, even the
    // string "off", leaves them on, and the sound property is then set once during init.
    const Case cases[] = {
        {"missing", std::nullopt, true, 1},
        {"zero", KQValue(int64_t(0)), false, 0},
        {"one", KQValue(int64_t(1)), true, 1},
        {"a string", KQValue("off"), true, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto preferences = KQPreferences::sharedInstance();
        // The preferences are shared by the cases, so the domain is emptied first; otherwise an
        // earlier case's value would still be there.
        ASSERT_TRUE(preferences->clearDomain(kSoundsPreferencesDomain));
        if (k.entry) {
            ASSERT_TRUE(preferences->setValueForKey(kSoundsPreferencesDomain, kKeyboardAudioKey, *k.entry));
        }
        size_t callsBefore = KQSystemSoundTesting::propertyCalls().size();
        auto c = CalculatorController::init();
        EXPECT_EQ(c->soundsEnabled(), k.clicks);
        EXPECT_EQ(KQSystemSoundTesting::propertyCalls().size() - callsBefore, k.enableCalls);
        size_t clicksBefore = keyClicks();
        // This controller is never put in a window, so the keypad view is loaded by hand before
        // its basic keypad is handed to touchDown.
        c->keypadController()->loadViewIfNeeded();
        c->touchDown(*c->keypadController()->basicKeypad());
        EXPECT_EQ(keyClicks() - clicksBefore, k.clicks ? 1u : 0u);
    }
}

TEST_F(CalculatorControllerTests, APreferenceChangedElsewhereAppliesAtTheNextKeyPress)
{
    launch();
    ASSERT_TRUE(controller().soundsEnabled());
    // Writing through a separate preferences object leaves the controller to learn of the change
    // from the notification below.
    ASSERT_TRUE(KQPreferences::init()->setValueForKey(kSoundsPreferencesDomain, kKeyboardAudioKey, KQValue(int64_t(0))));
    auto other = KQQueue::serial("test.other-thread");
    // The notification is posted from another queue, so settle() has to run before its effect can
    // be relied on.
    other->async([] { KQKelpra::post(kSoundPreferencesChangedNotification); });
    settle();
    size_t before = keyClicks();
    press(B::Digit5);
    EXPECT_EQ(keyClicks(), before);
    EXPECT_FALSE(controller().soundsEnabled());
}

TEST_F(CalculatorControllerTests, ALiftOutsideEveryKeyClicksAndSendsNothing)
{
    launch();
    press(B::Digit7);
    // Taken after the 7 was pressed, so that key's own click is not counted below.
    size_t before = keyClicks();
    GRPoint seven = centreOf(B::Digit7), eight = centreOf(B::Digit8);
    UXTestDriver::touchDown(eight);
    // The point halfway between the centres of 7 and 8 lies in the gap. The one click comes from
    // touching down on 8, and the display stays at "7" instead of becoming "78".
    UXTestDriver::touchMove({(seven.x + eight.x) / 2, seven.y});
    UXTestDriver::touchUp({(seven.x + eight.x) / 2, seven.y});
    settle();
    EXPECT_EQ(keyClicks(), before + 1);
    EXPECT_EQ(shown(), "7");
}

TEST_F(CalculatorControllerTests, ACommaLocaleSwitchesBothDecimalKeys)
{
    launch();
    auto& keypads = *controller().keypadController();
    KQLocale::setCurrentLocaleIdentifier("de_DE");
    settle();
    EXPECT_TRUE(keypads.usingCommaForDecimal());
    EXPECT_TRUE(keypads.basicKeypad()->alternateButtons().count(B::Decimal));
    // The scientific keypad is looked at only after turning to landscape, where it must have the
    // comma as well.
    rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(keypads.scientificKeypad()->alternateButtons().count(B::Decimal));
    KQLocale::setCurrentLocaleIdentifier("en_US");
    settle();
    EXPECT_FALSE(keypads.usingCommaForDecimal());
}

TEST_F(CalculatorControllerTests, TheQuickActionOffersTheCopiedResult)
{
    launch();
    press(B::Digit2);
    press(B::Decimal);
    press(B::Digit5);
    press(B::Digit0);
    // The text keeps the trailing zero as typed, where formatting the plain number would give 2.5.
    EXPECT_EQ(controller().copyResultText(), "2.50");  // typed fraction digits kept
    controller().updateShortcutItem();
    const auto& items = UXApplication::sharedApplication()->shortcutItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->type(), kCopyResultShortcutItemType);
    EXPECT_EQ(items[0]->localizedTitle(), "Copy Last Result");
    EXPECT_EQ(items[0]->localizedSubtitle(), "2.50");
    ASSERT_TRUE(items[0]->icon());
    EXPECT_EQ(items[0]->icon()->templateImageName(), "CopyQuickActionIcon");
    EXPECT_EQ(items[0]->userInfo(), std::nullopt);

    KQLocale::setCurrentLocaleIdentifier("de_DE");
    // German formatting swaps the separators, so 1234567.5 becomes 1.234.567,5. The pasteboard
    // must receive this same text and not the raw number.
    controller().model()->setDisplayValue(DisplayValue("1234567.5"));
    EXPECT_EQ(controller().copyResultText(), "1.234.567,5");
    controller().displayViewCopy();
    EXPECT_EQ(UXPasteboard::generalPasteboard()->string(), "1.234.567,5");
}
