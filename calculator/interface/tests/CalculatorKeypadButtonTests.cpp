/*
 * Checks how a single keypad key looks and how its look changes. A key draws its own fill, lays a
 * label over it and puts a highlight view below the label only while it is pressed or fading.
 * Fills are read from recorded drawing operations and fades from recorded animations, so no pixels
 * are compared. The state of a key changes at once, while the overlay or snapshot that shows the
 * change may stay until its animation ends; runUntilIdle() lets that happen.
 */
#include <gtest/gtest.h>

#include "calculator/interface/CalculatorKeypadButton.h"
#include "platform/core/KQException.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"

namespace {

using B = CalculatorButton;

UXColorRef grey(double g) { return UXColor::colorWithWhiteAlpha(g, 1); }
UXColorRef orange() { return UXColor::systemOrangeColor(); }
UXColorRef operatorHighlight() { return UXColor::colorWithRedGreenBlueAlpha(252.0 / 255, 199.0 / 255, 141.0 / 255, 1); }

// Failure messages only; an absent colour is printed as a word so that it can be passed in as
// well.
std::string describe(const UXColorRef& c) { return c ? c->description() : "none"; }

}  // namespace

class CalculatorKeypadButtonTests : public KQTestEnvironment {
protected:
    // Layout runs before the key is returned, because the label and the highlight view get their
    // frames there.
    std::shared_ptr<CalculatorKeypadButton> button(B key, GRRect frame = {0, 0, 80, 80})
    {
        auto b = CalculatorKeypadButton::initWithFrameCalculatorButtonID(frame, key);
        b->layoutIfNeeded();
        return b;
    }

    // The one fill the key draws now.
    static const UXDrawOperation& drawnKey(CalculatorKeypadButton& b)
    {
        // Marking the key first forces a new drawing even when nothing is pending, so the result
        // shows the present state. EXPECT is used below because ASSERT cannot be used in a
        // function that returns a value.
        b.setNeedsDisplay();
        b.displayIfNeeded();
        EXPECT_EQ(b.contents()->operations().size(), 1u);
        return b.contents()->operations().front();
    }

    // The highlight view exists all the time; whether it shows depends on its being a child of the
    // key.
    static bool isShowingHighlight(CalculatorKeypadButton& b) { return b.highlightView()->superview().get() == &b; }
};

TEST_F(CalculatorKeypadButtonTests, ColoursFollowTheKeyGroup)
{
    struct Case {
        B::Code key;
        // There are four groups: digits with the separators, operators with equals, the clear,
        // sign and percent keys, and the remaining function keys. Delete has the darkest fill,
        // like the functions, and not the light one of Clear.
        UXColorRef fill, highlight, text;
    } cases[] = {
        {B::Digit7, grey(0.2), grey(0.45), UXColor::whiteColor()},
        {B::Decimal, grey(0.2), grey(0.45), UXColor::whiteColor()},
        {B::Comma, grey(0.2), grey(0.45), UXColor::whiteColor()},
        {B::Add, orange(), operatorHighlight(), UXColor::whiteColor()},
        {B::Equals, orange(), operatorHighlight(), UXColor::whiteColor()},
        {B::Clear, grey(0.65), grey(0.85), UXColor::blackColor()},
        {B::Negate, grey(0.65), grey(0.85), UXColor::blackColor()},
        {B::Percent, grey(0.65), grey(0.85), UXColor::blackColor()},
        {B::AllClear, grey(0.65), grey(0.85), UXColor::blackColor()},
        {B::Sin, grey(0.13), grey(0.3), UXColor::whiteColor()},
        {B::Delete, grey(0.13), grey(0.3), UXColor::whiteColor()},
        {B::Atanh, grey(0.13), grey(0.3), UXColor::whiteColor()},
    };
    for (const Case& c : cases) {
        auto b = button(c.key);
        SCOPED_TRACE(B(c.key).labelText().value_or("?"));
        const UXDrawOperation& key = drawnKey(*b);
        EXPECT_TRUE(key.colorWasChosen);
        // Colours are compared by value, since two handles to equal colours need not be the same
        // object.
        EXPECT_TRUE(key.color->isEqual(*c.fill)) << describe(key.color);
        EXPECT_TRUE(b->highlightView()->fillColor()->isEqual(*c.highlight)) << describe(b->highlightView()->fillColor());
        EXPECT_TRUE(b->label()->textColor()->isEqual(*c.text)) << describe(b->label()->textColor());
    }
}

TEST_F(CalculatorKeypadButtonTests, ActiveLookOfOperatorsAndOtherLitKeys)
{
    struct Case {
        B::Code key;
        // Keys without an active fill are still drawn while active, but with no colour chosen;
        // their text turns black all the same.
        UXColorRef fill;  // none: the key has no active fill
        UXColorRef text;
    } cases[] = {
        {B::Divide, UXColor::whiteColor(), orange()},  {B::Multiply, UXColor::whiteColor(), orange()},
        {B::Subtract, UXColor::whiteColor(), orange()}, {B::Add, UXColor::whiteColor(), orange()},
        {B::MemoryRecall, grey(0.5), UXColor::blackColor()}, {B::Second, grey(0.5), UXColor::blackColor()},
        {B::XToY, grey(0.5), UXColor::blackColor()},   {B::YRoot, grey(0.5), UXColor::blackColor()},
        {B::EE, grey(0.5), UXColor::blackColor()},     {B::YToX, grey(0.5), UXColor::blackColor()},
        {B::LogY, grey(0.5), UXColor::blackColor()},   {B::Equals, nullptr, UXColor::blackColor()},
        {B::Digit7, nullptr, UXColor::blackColor()},   {B::Clear, nullptr, UXColor::blackColor()},
    };
    for (const Case& c : cases) {
        auto b = button(c.key);
        SCOPED_TRACE(B(c.key).labelText().value_or("?"));
        b->setIsActive(true);
        EXPECT_TRUE(b->label()->textColor()->isEqual(*c.text)) << describe(b->label()->textColor());
        const UXDrawOperation& key = drawnKey(*b);
        EXPECT_EQ(key.colorWasChosen, c.fill != nullptr);
        if (c.fill) {
            EXPECT_TRUE(key.color->isEqual(*c.fill)) << describe(key.color);
        }

        // Switching back must bring a chosen fill back for every key, including those that had
        // none while active.
        b->setIsActive(false);
        EXPECT_TRUE(drawnKey(*b).colorWasChosen);
    }
}

TEST_F(CalculatorKeypadButtonTests, KeyShapeIsACircleOrACapsule)
{
    struct Case {
        GRRect frame;
        GRFloat radius;
    } cases[] = {{{0, 0, 80, 80}, 40}, {{0, 0, 160, 80}, 40}, {{0, 0, 60, 90}, 30}};
    for (const Case& c : cases) {
        auto b = button(B::Digit0, c.frame);
        const UXDrawOperation& key = drawnKey(*b);
        EXPECT_EQ(key.path->bounds(), (GRRect{0, 0, c.frame.width(), c.frame.height()}));
        EXPECT_EQ(key.path->cornerRadius(), c.radius);
    }
    // The highlight draws the same shape, black under its colour.
    auto b = button(B::Add, {0, 0, 160, 80});
    // The highlight view draws for itself, so it needs its own display pass before its operations
    // can be read.
    b->highlightView()->displayIfNeeded();
    const auto& ops = b->highlightView()->contents()->operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(ops[0].color->isEqual(*UXColor::blackColor()));
    EXPECT_TRUE(ops[1].color->isEqual(*operatorHighlight()));
    EXPECT_EQ(ops[1].path->cornerRadius(), 40);
}

TEST_F(CalculatorKeypadButtonTests, LayoutPlacesLabelAndHighlight)
{
    auto b = button(B::Digit0, {0, 0, 160, 80});
    EXPECT_EQ(b->label()->frame(), (GRRect{0, 0, 160, 80}));
    EXPECT_EQ(b->highlightView()->frame(), (GRRect{0, 0, 160, 80}));
    // The highlight view already has its frame but is not among the children until the key is
    // highlighted.
    EXPECT_EQ(b->subviews(), (std::vector<std::shared_ptr<UXView>>{b->label()}));
    // A label frame narrower than the key keeps the text centred over the left part only, as the
    // wide zero key needs.
    b->setLabelFrame(GRRect{0, 0, 80, 80});
    b->layoutIfNeeded();
    EXPECT_EQ(b->label()->frame(), (GRRect{0, 0, 80, 80}));
    EXPECT_EQ(b->label()->textAlignment(), UXTextAlignment::Center);
    EXPECT_EQ(b->label()->lineBreakMode(), UXLineBreakMode::ByCharWrapping);
    EXPECT_FALSE(b->isOpaque());
    // The overlay takes no touches, so it cannot get between the finger and the key.
    EXPECT_FALSE(b->highlightView()->isUserInteractionEnabled());
}

TEST_F(CalculatorKeypadButtonTests, HighlightWithoutAnimationShowsAndGoesAtOnce)
{
    auto b = button(B::Digit5);
    b->setIsHighlighted(true);
    // Children are listed from back to front, so the overlay lies above the key's fill and below
    // its text.
    EXPECT_EQ(b->subviews(), (std::vector<std::shared_ptr<UXView>>{b->highlightView(), b->label()}));
    EXPECT_EQ(b->highlightView()->alpha(), 1);
    b->setIsHighlighted(false);
    EXPECT_FALSE(isShowingHighlight(*b));
    EXPECT_EQ(b->highlightView()->alpha(), 0);
    EXPECT_TRUE(UXAnimationTesting::records().empty());
}

TEST_F(CalculatorKeypadButtonTests, AnimatedUnhighlightKeepsTheOverlayUntilTheFadeFinished)
{
    auto b = button(B::Digit5);
    b->setIsHighlighted(true);
    // The first argument is the new state and the second asks for the animation.
    b->setHighlightedAnimated(false, true);
    // The state flips at once although the overlay is still visible, so isHighlighted() says
    // nothing about what is on the screen.
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_TRUE(isShowingHighlight(*b));
    auto fades = UXAnimationTesting::recordsChanging(*b->highlightView(), "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].duration, 0.5);
    EXPECT_EQ(fades[0].delay, 0);
    // With these options the key still accepts touches during the half-second fade, and a new fade
    // takes over from the one in progress.
    EXPECT_TRUE(UXHasOption(fades[0].options, UXViewAnimationOptions::AllowUserInteraction));
    EXPECT_TRUE(UXHasOption(fades[0].options, UXViewAnimationOptions::BeginFromCurrentState));
    runUntilIdle();
    EXPECT_FALSE(isShowingHighlight(*b));
}

TEST_F(CalculatorKeypadButtonTests, InterruptedFadeKeepsTheOverlay)
{
    auto b = button(B::Digit5);
    b->setIsHighlighted(true);
    b->setHighlightedAnimated(false, true);
    b->setHighlightedAnimated(true, true);  // back before the fade ends
    runUntilIdle();
    EXPECT_TRUE(isShowingHighlight(*b));
    EXPECT_EQ(b->highlightView()->alpha(), 1);
    auto records = UXAnimationTesting::recordsChanging(*b->highlightView(), "alpha");
    ASSERT_EQ(records.size(), 2u);
    // The first fade is reported as unfinished, and its end must not remove the overlay that the
    // second one is using.
    EXPECT_EQ(records[0].finished, false);
    // The first fade set alpha to its final 0 when it began, so that is the value the second one
    // starts from.
    EXPECT_EQ(std::get<double>(records[1].changeOf(*b->highlightView(), "alpha")->from), 0);
}

TEST_F(CalculatorKeypadButtonTests, TouchDuringAFadeKeepsTheOverlayWhenTheFadeEnds)
{
    auto b = button(B::Digit5);
    b->setIsHighlighted(true);
    b->setHighlightedAnimated(false, true);
    // This change has no animation, so nothing replaces the fade; its end has to look at the key's
    // state before taking the overlay away.
    b->setIsHighlighted(true);  // a new touch lands while the old highlight fades
    runUntilIdle();
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_TRUE(isShowingHighlight(*b));
}

TEST_F(CalculatorKeypadButtonTests, FirstAnimatedHighlightShowsAtFullOpacity)
{
    auto b = button(B::Digit5);
    // Starts an animated highlight and returns the alpha it began from, read from the newest
    // record.
    auto fadeIn = [&] {
        b->setHighlightedAnimated(true, true);
        auto records = UXAnimationTesting::recordsChanging(*b->highlightView(), "alpha");
        return std::get<double>(records.back().changeOf(*b->highlightView(), "alpha")->from);
    };
    // A new overlay has alpha 1, so the first animation has nothing to fade. Only after an
    // un-highlight has left alpha at 0 does the next one start from 0.
    EXPECT_EQ(fadeIn(), 1);
    EXPECT_TRUE(isShowingHighlight(*b));
    EXPECT_EQ(b->subviews().front(), b->highlightView());  // below the label
    b->setHighlightedAnimated(false, true);
    runUntilIdle();
    ASSERT_FALSE(isShowingHighlight(*b));
    EXPECT_EQ(fadeIn(), 0);
}

TEST_F(CalculatorKeypadButtonTests, SettingTheCurrentStateDoesNothing)
{
    auto b = button(B::Multiply);
    // Clears the drawing still pending from construction; otherwise the needsDisplay() check below
    // would prove nothing.
    b->displayIfNeeded();
    b->setIsHighlighted(false);
    b->setHighlightedAnimated(false, true);
    b->setIsActive(false);
    b->setActiveAnimated(false, true);
    EXPECT_TRUE(UXAnimationTesting::records().empty());
    EXPECT_FALSE(b->needsDisplay());
    // The label alone is left: no overlay and no snapshot were added.
    EXPECT_EQ(b->subviews().size(), 1u);
}

TEST_F(CalculatorKeypadButtonTests, AnimatedActiveChangeCrossFadesFromTheOldLook)
{
    auto b = button(B::Multiply);
    // The old look has to be drawn first, since the snapshot is made from it.
    b->displayIfNeeded();
    b->setActiveAnimated(true, true);
    EXPECT_TRUE(b->needsDisplay());
    EXPECT_TRUE(b->label()->textColor()->isEqual(*orange()));  // recoloured at once

    // The snapshot of the old look is the topmost child and covers the key, which already carries
    // its new colours underneath.
    auto snapshot = kq::as<UXSnapshotView>(b->subviews().back());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->frame(), b->bounds());
    const auto& oldLook = snapshot->image()->operations();
    ASSERT_FALSE(oldLook.empty());
    EXPECT_TRUE(oldLook.front().color->isEqual(*orange()));  // the inactive fill
    // Alpha already reads 0, the end value, while the fade is still to run; the snapshot leaves
    // the key when it has finished.
    EXPECT_EQ(snapshot->alpha(), 0);
    runUntilIdle();
    EXPECT_EQ(snapshot->superview(), nullptr);

    b->setActiveAnimated(false, false);
    EXPECT_EQ(b->subviews().size(), 1u);
    EXPECT_TRUE(b->label()->textColor()->isEqual(*UXColor::whiteColor()));
}

TEST_F(CalculatorKeypadButtonTests, NewKeyIdentityChangesNothingUntilTheNextDraw)
{
    auto b = button(B::Digit7);
    b->displayIfNeeded();
    // Setting the identity only stores it. The fill follows at the next drawing, and the label
    // keeps its old colour until the active state changes, so a caller that swaps keys has to
    // trigger both.
    b->setCalculatorButtonID(B::Clear);
    EXPECT_FALSE(b->needsDisplay());
    EXPECT_TRUE(b->label()->textColor()->isEqual(*UXColor::whiteColor()));
    EXPECT_TRUE(b->highlightView()->fillColor()->isEqual(*grey(0.45)));
    EXPECT_TRUE(drawnKey(*b).color->isEqual(*grey(0.65)));
    // Switching active on and off leaves the state as it was but recolours the label for Clear,
    // from white to black.
    b->setIsActive(true);
    b->setIsActive(false);
    EXPECT_TRUE(b->label()->textColor()->isEqual(*UXColor::blackColor()));
}

TEST_F(CalculatorKeypadButtonTests, ConstructionFromAnArchiveStops)
{
    // The plus turns each lambda into a plain function pointer, which gives the list a single
    // element type.
    for (auto make : {+[] { CalculatorKeypadButton::initWithCoder(nullptr); },
                      +[] { CalculatorKeypadButton::HighlightView::initWithCoder(nullptr); }}) {
        try {
            make();
            // Reached only when the constructor came back without raising the assertion.
            ADD_FAILURE() << "returned";
        } catch (const KQAssertionFailure& failure) {
            EXPECT_NE(failure.reason().find("init(coder:) has not been implemented"), std::string::npos);
        }
    }
}
