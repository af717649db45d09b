/*
 * Checks the grid of keys: which key sits in which cell, how frames follow from size and screen,
 * and how touches, typed text and alternate or active keys change it. Cells are numbered row by
 * row, with 4 columns on the basic keypad and 10 on the scientific one, so row 2, column 3 of the
 * basic grid is button 11. Touch tests put a basic keypad at the window's origin, send touches
 * through the driver and read the delegate events noted by a recorder. Fades last until
 * runUntilIdle(), which separates a fading key from one that is plain again.
 */
#include <gtest/gtest.h>

#include "calculator/interface/CalculatorKeypadView.h"
#include "calculator/interface/tests/KeypadTestSupport.h"
#include "platform/core/KQAssert.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {
using B = CalculatorButton;
using V = std::vector<std::string>;
}  // namespace

class CalculatorKeypadViewTests : public KQTestEnvironment {
protected:
    // With create set to false the keypad has no buttons yet, for tests of what must work or get
    // lost before they exist.
    std::shared_ptr<CalculatorKeypadView> keypad(CalculatorKeypadType type, GRRect frame = {0, 0, 374, 472},
                                                 bool create = true)
    {
        auto k = CalculatorKeypadView::initWithFrameKeypadType(frame, type);
        if (create) k->createButtonsIfNecessary();
        return k;
    }

    // A basic keypad at the window's origin, reporting to `recorder`.
    std::shared_ptr<CalculatorKeypadView> keypadInWindow()
    {
        // The window is held by the fixture so that it outlives this helper.
        window = UXWindow::init();
        window->makeKeyAndVisible();
        auto k = keypad(CalculatorKeypadType::basic);
        k->setDelegate(recorder);
        window->addSubview(k);
        return k;
    }

    static GRPoint centre(const CalculatorKeypadView& k, int64_t row, int64_t column)
    {
        // The keypad lies at the window's origin, so its own coordinates can be used directly as
        // touch points.
        GRRect f = k.frameForButton(row, column);
        return {f.midX(), f.midY()};
    }

    // A key is fading when its state is already off but its overlay is still attached.
    static bool fading(const CalculatorKeypadButton& b)
    {
        return !b.isHighlighted() && b.highlightView()->superview().get() == &b;
    }

    std::shared_ptr<UXWindow> window;
    std::shared_ptr<KeypadRecorder> recorder = std::make_shared<KeypadRecorder>();
};

TEST_F(CalculatorKeypadViewTests, GridsAreRowMajorWithTheWideZeroKeyAtBothCells)
{
    auto basic = keypad(CalculatorKeypadType::basic);
    auto scientific = keypad(CalculatorKeypadType::scientific, {0, 0, 806, 365});
    struct Case {
        std::shared_ptr<CalculatorKeypadView> k;
        size_t count, zero;
    } cases[] = {{basic, 20, 16}, {scientific, 50, 46}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.k->buttons().size(), c.count);
        EXPECT_EQ(c.k->buttons()[c.zero], c.k->buttons()[c.zero + 1]);
        EXPECT_EQ(c.k->buttons()[c.zero], c.k->zeroButton());
        EXPECT_EQ(c.k->zeroButton()->calculatorButtonID(), B::Digit0);
        EXPECT_EQ(c.k->subviews().size(), c.count - 1);
        for (int64_t i = 0; i < static_cast<int64_t>(c.count); ++i) {
            // Turns the index back into a cell: on the basic keypad 14 is row 3, column 2.
            int64_t row = i / c.k->numberOfColumns(), column = i % c.k->numberOfColumns();
            CalculatorButton key = c.k->buttonIDForRow(row, column);
            // The right half of the zero key has no identity of its own and answers None, although
            // its entry in the list is the zero button.
            if (key != B::None) {
                EXPECT_EQ(c.k->buttons()[size_t(i)]->calculatorButtonID(), key) << i;
            }
        }
    }
    EXPECT_EQ(basic->buttonIDForRow(4, 1), B::None);
    EXPECT_EQ(scientific->buttonIDForRow(4, 9), B::Equals);
    EXPECT_EQ(scientific->buttonIDForRow(1, 4), B::EToX);
    // A row or column outside the grid raises an assertion instead of giving None, which is kept
    // for the covered cell.
    EXPECT_THROW(basic->buttonIDForRow(0, 4), KQAssertionFailure);
    EXPECT_THROW(basic->buttonIDForRow(-1, 0), KQAssertionFailure);
    EXPECT_THROW(scientific->buttonIDForRow(5, 0), KQAssertionFailure);
    EXPECT_EQ(CalculatorKeypadTypeFromInteger(1), CalculatorKeypadType::scientific);
    EXPECT_EQ(CalculatorKeypadTypeFromInteger(0), CalculatorKeypadType::basic);
    // Unknown numbers give an empty result and do not fall back to a keypad type.
    EXPECT_FALSE(CalculatorKeypadTypeFromInteger(2));
    EXPECT_FALSE(CalculatorKeypadTypeFromInteger(-1));
}

TEST_F(CalculatorKeypadViewTests, BasicWorkedLayout)
{
    auto k = keypad(CalculatorKeypadType::basic);
    // Width: (374 - 2 * 16 - 3 * 14) / 4 = 75. Height: (472 - 16 - 4 * 14) / 5 = 80. The steps are
    // 89 across and 94 down, so cell (2, 3) starts at 16 + 3 * 89 = 283 and 2 * 94 = 188.
    EXPECT_EQ(k->frameForButton(0, 0), (GRRect{16, 0, 75, 80}));
    EXPECT_EQ(k->frameForButton(2, 3), (GRRect{283, 188, 75, 80}));
    EXPECT_EQ(k->buttons()[2 * 4 + 3]->frame(), (GRRect{283, 188, 75, 80}));
    // Two keys and the gap between them make 75 + 14 + 75 = 164. The label frame covers just the
    // first cell, so the 0 lines up with the keys above it.
    EXPECT_EQ(k->zeroButton()->frame(), (GRRect{16, 376, 164, 80}));
    EXPECT_EQ(k->zeroButton()->labelFrame(), (GRRect{0, 0, 75, 80}));
    EXPECT_FALSE(k->buttons()[0]->labelFrame());
    // Square keys of 75 give 5 * 75 + 4 * 14 + 16 = 447. The scientific keypad has no preferred
    // height and answers 0.
    EXPECT_EQ(k->preferredHeightFor(374), 447);
    EXPECT_EQ(keypad(CalculatorKeypadType::scientific)->preferredHeightFor(374), 0);
    // Narrow, tall keys stay as they are on the basic keypad.
    k->setFrame({0, 0, 200, 600});
    // (200 - 32 - 42) / 4 = 31.5, and the second key starts at 16 + 31.5 + 14 = 61.5. The rows are
    // over 100 points high here, yet the gaps between the columns stay at 14.
    EXPECT_EQ(k->frameForButton(0, 1).width(), 31.5);
    EXPECT_EQ(k->frameForButton(0, 1).x(), 61.5);
}

TEST_F(CalculatorKeypadViewTests, ScientificWorkedLayoutWidensKeysOnATallScreen)
{
    UXScreenTesting::configureMainScreen({375, 812}, 2);
    auto k = keypad(CalculatorKeypadType::scientific, {0, 0, 806, 365});
    EXPECT_EQ(k->bottomPadding(), 0);
    GRRect first = k->frameForButton(0, 0), second = k->frameForButton(0, 1);
    // A 10-point gap would leave (806 - 16 - 90) / 10 = 70 for each key. The columns close up to 4
    // points instead, giving (806 - 16 - 36) / 10 = 75.4. The height is (365 - 40) / 5 = 65.
    EXPECT_DOUBLE_EQ(first.width(), 75.4);
    EXPECT_EQ(first.height(), 65);
    EXPECT_EQ(first.x(), 8);
    EXPECT_EQ(second.x(), 87);  // 8 + 75.4 + 4, snapped
    EXPECT_EQ(k->frameForButton(1, 0).y(), 75);  // rows keep the 10-point gap
    GRRect zero = k->zeroButton()->frame();
    // The wide key must share its outer edges with cells 6 and 7 even though column positions are
    // snapped to pixels.
    EXPECT_DOUBLE_EQ(zero.x(), k->frameForButton(4, 6).x());
    EXPECT_DOUBLE_EQ(zero.maxX(), k->frameForButton(4, 7).maxX());
}

TEST_F(CalculatorKeypadViewTests, MarginsOnARegularDeviceAndTheTallScreenReadOnEveryCall)
{
    // An empty frame and no buttons will do, because the margins depend on the keypad type and the
    // screen alone.
    auto basic = keypad(CalculatorKeypadType::basic, {}, false);
    auto scientific = keypad(CalculatorKeypadType::scientific, {}, false);
    EXPECT_EQ(basic->sidePadding(), 16);
    EXPECT_EQ(basic->interitemSpacing(), 14);
    EXPECT_EQ(basic->bottomPadding(), 16);
    EXPECT_EQ(scientific->sidePadding(), 8);
    EXPECT_EQ(scientific->interitemSpacing(), 10);
    EXPECT_EQ(scientific->bottomPadding(), 8);
    // The same two keypads are asked again after the screen has changed, so a bottom margin
    // remembered from the first call would show up here.
    UXScreenTesting::configureMainScreen({375, 812}, 2);
    EXPECT_EQ(basic->bottomPadding(), 40);
    EXPECT_EQ(scientific->bottomPadding(), 0);
}

TEST_F(CalculatorKeypadViewTests, MarginsOnACompactDevice)
{
    UXScreenTesting::configureMainScreen({320, 568}, 2);
    auto basic = keypad(CalculatorKeypadType::basic, {}, false);
    EXPECT_EQ(basic->sidePadding(), 10);
    EXPECT_EQ(basic->interitemSpacing(), 10);
    EXPECT_EQ(basic->bottomPadding(), 10);
    EXPECT_EQ(keypad(CalculatorKeypadType::scientific, {}, false)->sidePadding(), 8);
    // Keys are (320 - 20 - 30) / 4 = 67.5 wide, and the 40 stands for the four gaps of 10 between
    // the rows: 387.5 in all.
    EXPECT_EQ(basic->preferredHeightFor(320), 10 + 5 * 67.5 + 40);
}

TEST_F(CalculatorKeypadViewTests, ButtonsAreMadeOnceAndMovedByANewFrame)
{
    auto k = keypad(CalculatorKeypadType::basic, {0, 0, 374, 472}, false);
    // The result tells whether buttons were made, so a second call answers false and adds no more
    // children.
    EXPECT_TRUE(k->createButtonsIfNecessary());
    auto buttons = k->buttons();
    EXPECT_FALSE(k->createButtonsIfNecessary());
    EXPECT_EQ(k->subviews().size(), 19u);
    k->setFrame({0, 0, 748, 944});
    // A new size moves the existing buttons and does not replace them, so their highlighted or
    // active state has no reason to be lost.
    EXPECT_EQ(k->buttons(), buttons);
    EXPECT_EQ(k->buttons()[11]->frame(), k->frameForButton(2, 3));
    // (748 - 32 - 42) / 4 = 168.5: the margins stay fixed and the keys take all the extra width.
    EXPECT_EQ(k->buttons()[11]->frame().width(), 168.5);
    EXPECT_EQ(k->buttons()[11]->attributedText()->string(), "−");

    // With this flag on, a new keypad makes its buttons without any text.
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    auto bare = keypad(CalculatorKeypadType::basic);
    EXPECT_EQ(bare->buttons()[0]->attributedText(), nullptr);
}

TEST_F(CalculatorKeypadViewTests, AlternateFacesAndActiveKeys)
{
    auto k = keypad(CalculatorKeypadType::basic, {0, 0, 374, 472}, false);
    // An alternate face set this early is remembered and applied when the buttons are made. An
    // active key is not, so callers have to create the buttons first.
    k->setShowingAlternateButton(true, B::Clear);
    k->setShowingActiveButton(true, B::Add);  // no buttons yet: lost
    k->createButtonsIfNecessary();
    EXPECT_EQ(k->buttons()[0]->calculatorButtonID(), B::AllClear);
    EXPECT_EQ(k->buttons()[0]->attributedText()->string(), "AC");
    EXPECT_TRUE(k->activeButtons().empty());
    EXPECT_FALSE(k->buttons()[15]->isActive());

    k->setShowingAlternateButton(true, B::AllClear);  // no cell holds it: only recorded
    EXPECT_TRUE(k->alternateButtons().count(B::AllClear));
    EXPECT_EQ(k->buttons()[0]->calculatorButtonID(), B::AllClear);
    k->setShowingAlternateButton(false, B::Clear);
    EXPECT_EQ(k->buttons()[0]->calculatorButtonID(), B::Clear);
    EXPECT_EQ(k->buttons()[0]->attributedText()->string(), "C");

    k->setShowingActiveButton(true, B::Add);
    EXPECT_TRUE(k->buttons()[15]->isActive());
    EXPECT_TRUE(k->activeButtons().count(B::Add));
    // With an empty set the key loses its active look but Add stays recorded, so activeButtons()
    // and the look of the keys can differ.
    k->preservePreviousActiveButtons({});
    EXPECT_FALSE(k->buttons()[15]->isActive());
    EXPECT_TRUE(k->activeButtons().count(B::Add));

    auto scientific = keypad(CalculatorKeypadType::scientific, {0, 0, 806, 365});
    scientific->setShowingActiveButton(true, B::YToX);
    // YToX has no cell of its own here, so the key at row 1, column 4 lights up for it while the
    // set records YToX itself.
    EXPECT_TRUE(scientific->buttons()[1 * 10 + 4]->isActive());  // the EToX key
    EXPECT_TRUE(scientific->activeButtons().count(B::YToX));
    // With a set that is not empty, the given keys replace the old ones in the record as well:
    // Multiply at index 19 is lit and YToX is gone.
    scientific->preservePreviousActiveButtons({B::Multiply});
    EXPECT_FALSE(scientific->buttons()[14]->isActive());
    EXPECT_TRUE(scientific->buttons()[1 * 10 + 9]->isActive());
    EXPECT_EQ(scientific->activeButtons(), (std::unordered_set<CalculatorButton>{B::Multiply}));
}

TEST_F(CalculatorKeypadViewTests, TouchStateTable)
{
    auto k = keypadInWindow();
    const auto& seven = k->buttons()[4];
    const auto& eight = k->buttons()[5];
    const auto& add = k->buttons()[15];

    // Slide from 7 to 8, lift on 8.
    UXTestDriver::touchDown(centre(*k, 1, 0));
    EXPECT_TRUE(seven->isHighlighted());
    UXTestDriver::touchMove(centre(*k, 1, 1));
    // Sliding off a key starts its fade while the next one is highlighted at once. Only touching
    // down and lifting are reported, not the change of key in between.
    EXPECT_TRUE(fading(*seven));
    EXPECT_TRUE(eight->isHighlighted());
    UXTestDriver::touchUp(centre(*k, 1, 1));
    EXPECT_EQ(recorder->events, (V{"down", KeypadRecorder::up(B::Digit8)}));
    EXPECT_TRUE(fading(*eight));  // a digit fades
    runUntilIdle();
    EXPECT_FALSE(fading(*eight));

    // Into the gap between 7 and 8: the 7 fades, the release reports None.
    recorder->events.clear();
    UXTestDriver::touchDown(centre(*k, 1, 0));
    // The 7 ends at x 91 and the 8 begins at 105, so 98 is in the gap; 134 is the middle of row 1.
    UXTestDriver::touchMove({98, 134});
    EXPECT_TRUE(fading(*seven));
    EXPECT_TRUE(k->highlightedButtons().empty());
    UXTestDriver::touchUp({98, 134});
    EXPECT_EQ(recorder->events, (V{"down", KeypadRecorder::up(B::None)}));

    // From the side margin onto Add; an operator un-highlights at once.
    recorder->events.clear();
    runUntilIdle();
    // x 5 lies inside the 16-point side margin, level with row 3. As the touch begins on no key,
    // "down" is not reported, but sliding onto Add and lifting there still counts as a press.
    UXTestDriver::touchDown({5, 322});
    UXTestDriver::touchMove(centre(*k, 3, 3));
    EXPECT_TRUE(add->isHighlighted());
    UXTestDriver::touchUp(centre(*k, 3, 3));
    EXPECT_EQ(recorder->events, (V{KeypadRecorder::up(B::Add)}));
    EXPECT_FALSE(add->isHighlighted());
    EXPECT_EQ(add->highlightView()->superview(), nullptr);

    // A cancel fades and reports nothing.
    recorder->events.clear();
    UXTestDriver::touchDown(centre(*k, 1, 0));
    UXTestDriver::touchCancel();
    EXPECT_TRUE(fading(*seven));
    // The delegate hears of the press but gets no matching release after a cancel.
    EXPECT_EQ(recorder->events, (V{"down"}));

    // A key showing its alternate face reports the face.
    recorder->events.clear();
    k->setShowingAlternateButton(true, B::Clear);
    UXTestDriver::tap(centre(*k, 0, 0));
    EXPECT_EQ(recorder->events, (V{"down", KeypadRecorder::up(B::AllClear)}));
}

TEST_F(CalculatorKeypadViewTests, OnlyTheFirstTouchOfASetCountsAndNothingIsReportedWithoutADelegate)
{
    auto k = keypadInWindow();
    auto inGap = UXTouch::_initInWindow(window, k, {98, 134}, 0);
    auto onSeven = UXTouch::_initInWindow(window, k, centre(*k, 1, 0), 0);
    // The touch in the gap comes first and decides alone, so the second touch on the 7 is ignored.
    // Empty sets must pass without effect too.
    k->touchesBeganWithEvent({inGap, onSeven}, nullptr);
    k->touchesBeganWithEvent({}, nullptr);
    k->touchesEndedWithEvent({}, nullptr);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(k->buttons()[4]->isHighlighted());

    // Without a delegate the keys still highlight and go back; just the reports are dropped.
    k->setDelegate({});
    UXTestDriver::touchDown(centre(*k, 1, 0));
    EXPECT_TRUE(k->buttons()[4]->isHighlighted());
    UXTestDriver::touchUp(centre(*k, 1, 0));
    EXPECT_FALSE(k->buttons()[4]->isHighlighted());
    k->restoreButtonsDefaultState();
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(CalculatorKeypadViewTests, RestoringTheDefaultStateTakesHighlightsOffAtOnce)
{
    auto k = keypadInWindow();
    UXTestDriver::touchDown(centre(*k, 1, 0));
    // Called while the finger is still down; unlike a cancel, it takes the overlay off without a
    // fade.
    k->restoreButtonsDefaultState();
    EXPECT_FALSE(k->buttons()[4]->isHighlighted());
    EXPECT_EQ(k->buttons()[4]->highlightView()->superview(), nullptr);
    EXPECT_TRUE(k->highlightedButtons().empty());
    // Ends the touch left open above, which by now has no highlighted key to fade.
    UXTestDriver::touchCancel();
}

TEST_F(CalculatorKeypadViewTests, TypedTextMapsTheWholeTextWhateverTheFaces)
{
    auto k = keypadInWindow();
    // The first key now reads AC, yet typing "c" must still report Clear, because text is mapped
    // without looking at the faces.
    k->setShowingAlternateButton(true, B::Clear);
    struct Case {
        const char* text;
        std::optional<CalculatorButton> key;
    } cases[] = {
        {"c", B::Clear}, {"e", B::Euler}, {"!", B::Factorial}, {"(", B::OpenParenthesis}, {"x", B::Multiply},
        {"*", B::Multiply}, {"\n", B::Equals}, {"X", std::nullopt}, {"12", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorder->events.clear();
        k->insertText(c.text);
        // Typed keys report only the release, without the "down" that a touch sends, and text that
        // matches nothing reports nothing.
        EXPECT_EQ(recorder->events, c.key ? V{KeypadRecorder::up(*c.key)} : V{});
    }
    recorder->events.clear();
    k->deleteBackward();
    EXPECT_EQ(recorder->events, (V{KeypadRecorder::up(B::AllClear)}));
    EXPECT_TRUE(k->highlightedButtons().empty());
    EXPECT_TRUE(k->hasText());
    EXPECT_TRUE(k->canBecomeFirstResponder());
    ASSERT_TRUE(k->becomeFirstResponder());
    // The keypad refuses to give up first responder, so it goes on receiving typed text.
    EXPECT_FALSE(k->resignFirstResponder());
    EXPECT_TRUE(k->isFirstResponder());
}

TEST_F(CalculatorKeypadViewTests, KeyboardHookOnEnteringAWindowAndOnScreenReaderChanges)
{
    auto keyboard = UXKeyboardImplementation::sharedInstance();
    auto k = keypad(CalculatorKeypadType::basic);
    window = UXWindow::init();
    window->addSubview(k);
    EXPECT_EQ(keyboard->delegate(), nullptr);  // the screen reader is off

    // This keypad is in no window, so it must not take over the keyboard when the screen reader
    // starts; the one in the window has to.
    auto outside = keypad(CalculatorKeypadType::basic);
    UXAccessibilityTesting::setScreenReaderRunning(true);
    runUntilIdle();
    EXPECT_EQ(keyboard->delegate(), k);

    // Clears the delegate so that the check after re-entering the window cannot pass on the
    // earlier assignment.
    keyboard->setDelegate(nullptr);
    k->removeFromSuperview();
    window->addSubview(k);
    EXPECT_EQ(keyboard->delegate(), k);
    EXPECT_TRUE(keyboard->suppressesUpdateLayout());
}
