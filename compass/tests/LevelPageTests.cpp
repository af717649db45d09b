/*
 * Drives a LevelPageViewController with made-up device attitudes and checks what it shows. The
 * tests build a motion sample from a pitch and a twist, feed it through frames(), which runs the
 * display update a chosen number of times, and then read the page's labels, layers and flags.
 * Frame counts matter because levelling and the circles' glide advance per update. The page keeps
 * its state between calls, so the order of steps inside a test is part of what it checks.
 */
#include <cmath>
#include <numbers>

#include "compass/LevelPageViewController.h"
#include "compass/tests/CompassTestSupport.h"
#include "platform/prefs/KQUserDefaults.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The device at `pitch` (90 upright, 0 flat screen up), then turned by
// `twist` degrees in the plane of its screen.
std::shared_ptr<KQDeviceMotion> attitude(double pitch, double twist)
{
    auto m = KQMotionTesting::sampleFromAngles(pitch, 0, 0)->attitude()->rotationMatrix();
    double a = twist * kPi / 180;
    KQRotationMatrix rz = {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
    // Zeroed first because the product below is summed into it.
    KQRotationMatrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += rz[i][k] * m[k][j];
    // Gravity is the negated third column of the matrix, so both inputs describe the same pose. At
    // pitch 0 and twist 0 the matrix is the identity and gravity is {0, 0, -1}, flat with the
    // screen up.
    return KQDeviceMotion::initWithValues(KQAttitude::initWithRotationMatrix(out), {-out[0][2], -out[1][2], -out[2][2]},
                                          {});
}

}  // namespace

class LevelPageTests : public CompassTest {
protected:
    void SetUp() override
    {
        CompassTest::SetUp();
        page = LevelPageViewController::initWithLayoutNameBundle(std::nullopt, nullptr);
        // The view is loaded and taken through a whole appearance before any frame is fed, so each
        // test starts with a page that is on screen.
        page->view();
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
    }

    // The sample is set once and then drawn `count` times. The queued work runs only after the
    // last update, so expectations see its results.
    void frames(const std::shared_ptr<KQDeviceMotion>& motion, int count = 1)
    {
        KQMotionTesting::setDeviceMotion(motion);
        for (int i = 0; i < count; ++i) page->updateDisplay();
        runUntilIdle();
    }

    std::string readout() { return page->degreesLabel()->text().value_or(""); }
    // A missing colour gives false here, so the expectation fails instead of dereferencing null.
    bool green(const UXColorRef& colour) { return colour && colour->isEqual(*UXColor::systemGreenColor()); }
    bool red(const UXColorRef& colour) { return colour && colour->isEqual(*UXColor::redColor()); }
    bool black(const UXColorRef& colour) { return colour && colour->isEqual(*UXColor::blackColor()); }

    std::shared_ptr<LevelPageViewController> page;
};

// The cases share one page and run in order. Twist 30 expects 1 because the rows before it left
// the page at 1, so moving that row after a 3 would change its answer.
TEST_F(LevelPageTests, OrientationCodesAtTheirThresholds)
{
    struct Case {
        double pitch, twist;
        int64_t orientation;
    } cases[] = {
        {90, 0, 1},   {90, 19.9, 1}, {90, 30, 1},  // between the bands: unchanged
        {90, 70.5, 3}, {90, 109.5, 3}, {90, 160.5, 2}, {90, -160.5, 2}, {90, -75, 4},
        {45, 0, 5},                                // shift 45° up from upright: flat, screen up
        {180 - 45, 0, 6},                          // tilted back past 40°: screen down side
    };
    for (const auto& c : cases) {
        frames(attitude(c.pitch, c.twist));
        EXPECT_EQ(page->orientation(), c.orientation) << c.pitch << " " << c.twist;
        EXPECT_EQ(page->ticContainer()->isHidden(), c.orientation > 4) << c.pitch << " " << c.twist;
    }
}

// The second and third steps use the same twist of -100, so only the pitch decides: at 3° the old
// code 3 stays, at 30° (g = 0.5) it becomes 4.
TEST_F(LevelPageTests, TheRotationOrientationChangesOnlyWhileNotNearlyFlat)
{
    frames(attitude(90, 50));
    EXPECT_EQ(page->rotationOrientation(), 3);
    frames(attitude(3, -100));  // nearly flat: g = sin 3° < 0.1
    EXPECT_EQ(page->rotationOrientation(), 3);
    frames(attitude(30, -100));
    EXPECT_EQ(page->rotationOrientation(), 4);
}

TEST_F(LevelPageTests, NearlyFlatTheRotationIsPulledTowardsTheLastBase)
{
    frames(attitude(90, 0));  // base 0
    // g = sin 2.86° ≈ 0.05: weight 1 + (0.05 − 0.025) / −0.075 ≈ 0.667 of the way to 0.
    double g = std::sin(2.86 * kPi / 180);
    frames(attitude(2.86, 30));
    double weight = 1 + (static_cast<float>(g) - 0.025f) / -0.075f;
    // With weight near 0.668, about a third of the 30° twist is left, near 10° or 0.174 rad. The
    // layer turns the opposite way, hence the minus sign in the check.
    double drawn = 30 * kPi / 180 * (1 - weight);
    EXPECT_NEAR(-page->degreesLabel()->layer()->transform().zRotation(), drawn, 1e-4);
    frames(attitude(1, 30));  // below 0.025: fully steadied
    EXPECT_NEAR(page->degreesLabel()->layer()->transform().zRotation(), 0, 1e-9);
}

// Twenty-nine frames must not be enough and the thirtieth must be. The tolerance is then measured
// from the angle at which the page became level: 0.6 is 0.2 away from 0.4 and stays level, 1.3 is
// 0.9 away and leaves. Leaving adds no second impact.
TEST_F(LevelPageTests, LevelOnTheThirtiethFrameWithOneDetentKeptWithinThreeQuartersOfADegree)
{
    frames(attitude(90, 0.4), 29);
    EXPECT_FALSE(page->isLevel());
    EXPECT_EQ(readout(), "0°");
    EXPECT_TRUE(UXFeedbackTesting::impacts().empty());
    frames(attitude(90, 0.4));
    EXPECT_TRUE(page->isLevel());
    EXPECT_TRUE(green(page->levelBottom()->backgroundColor()));
    EXPECT_EQ(UXFeedbackTesting::impacts(), std::vector<std::string>{"levelDetent 1"});
    frames(attitude(90, 0.6), 5);  // out of the zero range, within 0.75° of 0.4
    EXPECT_TRUE(page->isLevel());
    EXPECT_EQ(readout(), "0°");
    frames(attitude(90, 1.3));
    EXPECT_FALSE(page->isLevel());
    EXPECT_TRUE(black(page->levelBottom()->backgroundColor()));
    EXPECT_EQ(readout(), "1°");
    EXPECT_EQ(UXFeedbackTesting::impacts().size(), 1u);
}

// Fractions are cut towards zero, so 1.9 reads 1 and 12.6 reads 12. Beyond the zero range the
// readout does not drop below one: 0.7 reads 1, while 0.3 is inside the range and reads 0. The
// sign is U+2212, not a hyphen.
TEST_F(LevelPageTests, ReadoutIsTheSignedWholeTiltWithTheTrueMinus)
{
    struct Case {
        double twist;
        const char* text;
    } cases[] = {{0.7, "1°"}, {-0.7, "\u22121°"}, {1.9, "1°"}, {-2.5, "\u22122°"}, {0.3, "0°"}, {12.6, "12°"}};
    for (const auto& c : cases) {
        frames(attitude(90, c.twist));
        EXPECT_EQ(readout(), c.text) << c.twist;
    }
}

TEST_F(LevelPageTests, TheScreenMaySleepAMinuteAfterTheReadoutSettles)
{
    frames(attitude(90, 5));
    EXPECT_TRUE(UXApplication::sharedApplication()->isIdleTimerDisabled());
    frames(attitude(90, 5.2));  // same whole degree: the timer starts
    // Both sides of the limit are checked: still awake at 59 seconds, allowed to sleep at 60.
    advance(59);
    EXPECT_TRUE(UXApplication::sharedApplication()->isIdleTimerDisabled());
    advance(1);
    EXPECT_FALSE(UXApplication::sharedApplication()->isIdleTimerDisabled());
}

TEST_F(LevelPageTests, FlatTheCirclesGlideTogetherOverThirtyFrames)
{
    frames(attitude(0.2, 0));  // flat, 0.2° off
    EXPECT_EQ(page->orientation(), 5);
    // Row 3, column 1 of the layer transform holds the vertical translation. It is read after one
    // frame and again after thirty in all, to show that the circle travels and does not jump.
    double early = page->circle(0)->transform().m[3][1];
    frames(attitude(0.2, 0), 29);
    EXPECT_TRUE(page->isLevel());
    double late = page->circle(0)->transform().m[3][1];
    EXPECT_GT(std::fabs(early), 1);
    EXPECT_NEAR(late, 0, 1e-6);  // the bottom pair meets at the centre
}

TEST_F(LevelPageTests, HoldingUprightShowsTheRedDivergenceAndASecondTapRemovesIt)
{
    frames(attitude(90, 10));
    page->toggleHold();
    EXPECT_TRUE(page->isHeld());
    for (const auto& layer : {page->heldLevelBottom(), page->divergenceLevelBottom(), page->heldLevelBottomBacking()})
        EXPECT_FALSE(layer->isHidden());
    EXPECT_TRUE(page->circle(0)->isHidden());
    frames(attitude(90, 13));
    // The readout is the held angle minus the present one: 10 - 13 = -3.
    EXPECT_EQ(readout(), "\u22123°");  // measured from the held angle
    EXPECT_TRUE(red(page->divergenceLevelBottom()->backgroundColor()));
    EXPECT_TRUE(black(page->levelBottom()->backgroundColor()));
    page->toggleHold();
    EXPECT_FALSE(page->isHeld());
    EXPECT_TRUE(page->divergenceLevelBottom()->isHidden());
    EXPECT_FALSE(page->circle(0)->isHidden());
}

TEST_F(LevelPageTests, HoldingFlatMeasuresAgainstTheHeldAttitude)
{
    frames(attitude(20, 0));
    EXPECT_EQ(page->orientation(), 5);
    page->toggleHold();
    ASSERT_NE(page->holdAttitude(), nullptr);
    EXPECT_TRUE(page->heldLevelBottom()->isHidden());  // only upright holds show the liquids
    // Checked straight after the toggle, with no new frame. The tilt from the held attitude is
    // already zero, but the page stays red until thirty frames have confirmed it.
    EXPECT_EQ(readout(), "0°");
    EXPECT_TRUE(red(page->levelBottom()->backgroundColor()));
    frames(attitude(20, 0), 30);
    EXPECT_TRUE(page->isLevel());
    EXPECT_TRUE(green(page->levelBottom()->backgroundColor()));
    page->toggleHold();
    EXPECT_EQ(page->holdAttitude(), nullptr);
    EXPECT_TRUE(page->ticContainer()->isHidden());
}

// Rounding can push a matrix entry slightly past -1, where an arc cosine gives NaN. The page must
// still settle on an orientation and a readable number.
TEST_F(LevelPageTests, AVerticalABitBeyondOneStillGivesAShift)
{
    KQRotationMatrix m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1.0000001}}};
    frames(KQDeviceMotion::initWithValues(KQAttitude::initWithRotationMatrix(m), {0, 0, 1}, {}));
    EXPECT_EQ(page->orientation(), 6);
    EXPECT_EQ(readout(), "0°");
}

TEST_F(LevelPageTests, TheZeroRangeDefaultKeepsSaneValues)
{
    auto defaults = KQUserDefaults::standardUserDefaults();
    struct Case {
        KQValue value;
        // The range passes through single precision, so 0.3 comes back as the nearest float
        // widened to double and can be compared exactly. Negative, NaN and missing values give
        // 0.5.
        double range;
    } cases[] = {{KQValue(0.3), 0.30000001192092896}, {KQValue(-1.0), 0.5}, {KQValue(NAN), 0.5}, {KQValue(), 0.5}};
    for (const auto& c : cases) {
        defaults->setObjectForKey(c.value, "kLevelZeroRange");
        // The change reaches the page through queued work, which has to run before the range is
        // read.
        runUntilIdle();
        EXPECT_EQ(page->zeroRange(), c.range);
    }
}

TEST_F(LevelPageTests, DisappearingDropsTheGeneratorAndLetsTheScreenSleep)
{
    frames(attitude(90, 0.1), 30);
    // Asserted first, so that the null found after disappearing shows a generator that was dropped
    // and not one that never existed.
    ASSERT_NE(page->impactGenerator(), nullptr);
    page->beginAppearanceTransition(false, false);
    page->endAppearanceTransition();
    EXPECT_EQ(page->impactGenerator(), nullptr);
    EXPECT_FALSE(UXApplication::sharedApplication()->isIdleTimerDisabled());
}
