/*
 * Checks the dial's geometry, bearing and redraws on a CompassView made directly, without
 * launching the app. A heading or a tap goes to the dial, which hands it to its background,
 * labels, triangle and bearing views; the tests read the outcome there, after a forced layout
 * where positions or paths are concerned. Screen angles run clockwise from the right because y
 * grows downwards, so the top is 270° and a letter for direction d sits at 270 + d - heading.
 */
#include <cmath>
#include <numbers>

#include "compass/CompassExtras.h"
#include "compass/CompassView.h"
#include "compass/tests/CompassTestSupport.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXMenuController.h"

class CompassViewTests : public CompassTest {
protected:
    // Laid out once, so that the radii are ready to read. After a later change of heading, the
    // subview in question needs layout() again.
    std::shared_ptr<CompassView> dial(double width = 375)
    {
        auto made = CompassView::initWithFrame({0, 0, width, width});
        made->layoutIfNeeded();
        return made;
    }
    static void layout(UXView& view)
    {
        // Marking comes first, because layoutIfNeeded() passes over a view that has no layout
        // pending.
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }
};

TEST_F(CompassViewTests, RadiiScaleWithTheDialWidth)
{
    // Radii are whole points. A tick radius of 100 at width 320 becomes 100 × 375 / 320 = 117.2,
    // so 117, and 129.4, so 129, at width 414.
    struct Case {
        double width, tick, letters, number, marker, inner, outer;
    } cases[] = {{375, 117, 86, 164, 138, 74, 108}, {320, 100, 73, 140, 118, 63, 92}, {414, 129, 95, 181, 153, 82, 119}};
    for (const auto& c : cases) {
        auto d = dial(c.width);
        EXPECT_EQ(d->backgroundView()->tickRadius(), c.tick) << c.width;
        EXPECT_EQ(d->labelsView()->directionLabelRadius(), c.letters) << c.width;
        EXPECT_EQ(d->labelsView()->bearingLabelRadius(), c.number) << c.width;
        EXPECT_EQ(d->triangleView()->triangleRadius(), c.marker) << c.width;
        EXPECT_EQ(d->bearingView()->innerRadius(), c.inner) << c.width;
        EXPECT_EQ(d->bearingView()->outerRadius(), c.outer) << c.width;
    }
}

TEST_F(CompassViewTests, ATapSetsTheBearingAndASecondClearsItFadingTheNumber)
{
    auto d = dial();
    d->setCompassHeading(47.8);
    d->tappedCompass();
    // The bearing drops the fraction of the heading: 47.8 gives 47, not 48.
    EXPECT_EQ(d->bearingView()->bearing(), 47);
    EXPECT_EQ(d->backgroundView()->bearing(), 47);
    EXPECT_EQ(d->labelsView()->bearingLabel()->text(), "47");
    EXPECT_EQ(d->labelsView()->bearingLabel()->alpha(), 1);
    // The bearing stays at 47 while the heading moves on, which opens a sector between them and
    // gives the layer a path.
    d->setCompassHeading(80);
    layout(*d->bearingView());
    ASSERT_TRUE(d->bearingView()->bearingDeviationLayer()->path());
    EXPECT_EQ(d->bearingView()->bearingDeviationLayer()->path()->segments().size(), 4u);

    // Leaves just the second tap's animation in the records.
    UXAnimationTesting::clearRecords();
    d->tappedCompass();
    layout(*d->bearingView());
    EXPECT_EQ(d->bearingView()->bearing(), kCompassNoBearing);
    EXPECT_EQ(d->backgroundView()->bearing(), kCompassNoBearing);
    EXPECT_FALSE(d->bearingView()->bearingDeviationLayer()->path());
    auto fades = UXAnimationTesting::recordsChanging(*d->labelsView()->bearingLabel(), "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].duration, 0.2);
    // The alpha property takes its end value at once, while the 0.2 s fade is found in the
    // animation record.
    EXPECT_EQ(d->labelsView()->bearingLabel()->alpha(), 0);
}

TEST_F(CompassViewTests, ABearingEqualToTheHeadingGivesAnEmptySectorUntilTheHeadingMoves)
{
    auto d = dial();
    // A whole number, so dropping the fraction leaves no gap between bearing and heading and the
    // sector is truly empty.
    d->setCompassHeading(135);
    d->tappedCompass();
    layout(*d->bearingView());
    EXPECT_NEAR(d->bearingView()->endAngle(), d->bearingView()->startAngle(), 1e-12);
    EXPECT_FALSE(d->bearingView()->bearingDeviationLayer()->path());
    d->setCompassHeading(150);
    layout(*d->bearingView());
    // The heading is now 15° past the bearing, so the sector runs backwards by 15° and its arc
    // must be drawn anticlockwise.
    EXPECT_NEAR(d->bearingView()->endAngle() - d->bearingView()->startAngle(), -15 * std::numbers::pi / 180, 1e-9);
    ASSERT_TRUE(d->bearingView()->bearingDeviationLayer()->path());
    EXPECT_FALSE(d->bearingView()->bearingDeviationLayer()->path()->segments()[0].clockwise);
}

TEST_F(CompassViewTests, LettersAreClampedToThirtyPointsOfA320Dial)
{
    // The category is set before the dial is made, so its fonts are created at the largest text
    // size. The cap is 30 × 375 / 320 = 35.2, rounded to 35, for letters and number alike.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(
        UXContentSizeCategoryAccessibilityExtraExtraExtraLarge);
    auto d = dial();
    for (const auto& [letter, label] : d->labelsView()->directionLabels())
        EXPECT_EQ(label->font()->pointSize(), std::round(30 * 375 / 320.0)) << letter;
    EXPECT_EQ(d->labelsView()->bearingLabel()->font()->pointSize(), 35);
}

TEST_F(CompassViewTests, TheDialTurnsAgainstTheHeadingSoTheDirectionFacedIsAtTheTop)
{
    // The letter at the top of the dial is the direction faced; the north marker sits beside N.
    struct Case {
        // Headings outside one turn are included: -90 must look like 270, and 450 like 90.
        double heading;
        const char* top;
    } cases[] = {{0, "N"}, {90, "E"}, {180, "S"}, {270, "W"}, {-90, "W"}, {450, "E"}};
    GRPoint centre{187.5, 187.5};
    for (const auto& c : cases) {
        auto d = dial();
        d->setCompassHeading(c.heading);
        layout(*d->labelsView());
        GRPoint top = d->labelsView()->directionLabels().at(c.top)->center();
        EXPECT_NEAR(top.x, centre.x, 1e-9) << c.heading;
        // The letter sits exactly its radius of 86 above the centre, with no sideways offset.
        EXPECT_NEAR(top.y, centre.y - 86, 1e-9) << c.heading;
    }

    // Facing 123.4° (south-east): E is up on the left of the top, S up on its right.
    auto d = dial();
    d->setCompassHeading(123.4);
    layout(*d->labelsView());
    layout(*d->triangleView());
    GRPoint e = d->labelsView()->directionLabels().at("E")->center();
    GRPoint s = d->labelsView()->directionLabels().at("S")->center();
    EXPECT_LT(e.x, centre.x);
    EXPECT_GT(s.x, centre.x);
    EXPECT_LT(e.y, centre.y);
    EXPECT_LT(s.y, centre.y);
    // N is at 146.6°, to the lower left: its centre is about (187.5 - 71.8, 187.5 + 47.3) =
    // (115.7, 234.8).
    double north = (270 - 123.4) * std::numbers::pi / 180;
    GRPoint n = d->labelsView()->directionLabels().at("N")->center();
    EXPECT_NEAR(n.x, centre.x + 86 * std::cos(north), 1e-9);
    EXPECT_NEAR(n.y, centre.y + 86 * std::sin(north), 1e-9);
    // The marker steps in whole degrees: 146.6 shows as 146.
    double marker = 146 * std::numbers::pi / 180;
    GRPoint m = d->triangleView()->triangleView()->center();
    EXPECT_NEAR(m.x, centre.x + 138 * std::cos(marker), 1e-9);
    EXPECT_NEAR(m.y, centre.y + 138 * std::sin(marker), 1e-9);
    // The layer reports its rotation between -π and π, while angle() may be anywhere in a full
    // turn, so the angle is folded into the same range first.
    EXPECT_NEAR(d->triangleView()->layer()->transform().zRotation(), std::remainder(d->triangleView()->angle(), 2 * std::numbers::pi), 1e-9);
}

TEST_F(CompassViewTests, TheRotatingAngleIsMinusTheHeadingInOneTurn)
{
    auto view = KQCompassRotatingView::initWithFrame({});
    struct Case {
        // A heading of 90 gives 360 - 90 = 270°, or 1.5π, and 450 gives the same after one turn is
        // taken off.
        double heading, angle;
    } cases[] = {{0, 0}, {90, 1.5 * std::numbers::pi}, {-90, 0.5 * std::numbers::pi}, {450, 1.5 * std::numbers::pi}};
    for (const auto& c : cases) {
        view->setCompassHeading(c.heading);
        EXPECT_NEAR(view->angle(), c.angle, 1e-12) << c.heading;
    }
}

TEST_F(CompassViewTests, TheFaceRedrawsOnlyWhenAskedAndSomethingMoved)
{
    auto d = dial();
    d->setCrosshairOffset({0.1, 0.2});
    // Setting a value doesn't draw by itself; this call does, and only if something has changed.
    // The repeated offset therefore leaves the count at 1.
    d->updateDisplayIfNeeded();
    d->setCrosshairOffset({0.1, 0.2});  // unchanged
    d->updateDisplayIfNeeded();
    EXPECT_EQ(d->backgroundView()->redrawCount(), 1);
    d->setCompassHeading(3);
    d->updateDisplayIfNeeded();
    EXPECT_EQ(d->backgroundView()->redrawCount(), 2);
    EXPECT_EQ(d->backgroundView()->compassHeading(), 3);
}

TEST_F(CompassViewTests, TheCoordinatesLabelOffersCopy)
{
    auto window = UXWindow::init();
    auto label = CompassCopyableLabel::initWithFrame({0, 100, 375, 30});
    label->setText(std::string("51°30′0″ N  0°7′39″ W"));
    // The touches below are delivered through the window, so the label has to be in a visible one
    // to receive them.
    window->addSubview(label);
    window->makeKeyAndVisible();
    UXTestDriver::touchDown({100, 110});
    // Long enough for the press to count as held, which is what brings up the menu.
    advance(0.6);
    UXTestDriver::touchUp({100, 110});
    runUntilIdle();
    auto menu = UXMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuItems(), std::vector<std::string>{"copy:"});
    EXPECT_TRUE(menu->performMenuItem("copy:"));
    EXPECT_EQ(UXPasteboard::generalPasteboard()->string(), "51°30′0″ N  0°7′39″ W");
}
