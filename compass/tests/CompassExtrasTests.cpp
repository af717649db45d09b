/*
 * Checks the Compass helpers for coordinate text, headings, locale-aware numbers, fonts and view
 * layers against worked values, without launching the app. The fixture adds nothing to
 * CompassTest, whose SetUp puts en_US in place before each test. A test that needs another locale
 * or text size switches it in its own body, after the checks that rely on the default.
 */
#include <cmath>

#include "compass/CompassExtras.h"
#include "platform/core/KQException.h"
#include "compass/tests/CompassTestSupport.h"

class CompassExtrasTests : public CompassTest {};

TEST_F(CompassExtrasTests, CoordinateComponentsInDegreesMinutesAndSeconds)
{
    // Component 0 reads the latitude and ends in N or S, component 1 the longitude and ends in E
    // or W. For -0.1275, 0.1275 × 60 = 7.65 gives 7′ and 0.65 × 60 gives 39″; the sign shows only
    // in the letter.
    struct Case {
        CoordinateComponent component;
        double latitude, longitude;
        const char* text;
    } cases[] = {
        {0, 51.5, 0, "51°30′0″ N"},
        {1, 0, -0.1275, "0°7′39″ W"},
        {0, -0.0001, 0, "0°0′0″ N"},  // below one second: north
        {0, -33.5, 0, "33°30′0″ S"},
        {1, 0, 151.25, "151°15′0″ E"},
        {0, 10 + 59 / 60.0 + 59.6 / 3600, 0, "10°59′60″ N"},  // rounded seconds, no carry
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreateCoordinateComponentString(c.component, c.latitude, c.longitude), c.text) << c.text;
}

TEST_F(CompassExtrasTests, AnUnknownComponentIsAProgrammingError)
{
    std::string letter = "x";
    try {
        // FAIL covers a call that returns normally, since the catch below is reached only by a
        // KQException.
        ConvertDegreeSignToString(1, &letter, 2);
        FAIL() << "no assertion";
    } catch (const KQException& failure) {
        EXPECT_NE(std::string(failure.what()).find("Unrecognized component 2"), std::string::npos) << failure.what();
    }
    ConvertDegreeSignToString(-1, nullptr, 1);  // no out text: nothing
    ConvertDegreeSignToString(-1, &letter, 1);
    EXPECT_EQ(letter, "W");
}

TEST_F(CompassExtrasTests, EightPointDirectionsAndRoundedHeadings)
{
    // Each name covers 45° centred on its direction, with the lower edge included: 22.5 is already
    // NE. Degrees are not wrapped first, so 400 gives N although 40 would be NE; negative and NaN
    // input give N as well.
    struct Case {
        double degrees;
        const char* name;
    } directions[] = {{22.4, "N"}, {22.5, "NE"}, {337.5, "N"}, {400, "N"}, {-10, "N"},
                      {NAN, "N"},  {180, "S"},   {247.6, "W"}, {315, "NW"}};
    for (const auto& c : directions) EXPECT_EQ(StringWithLocationDirection(c.degrees), c.name) << c.degrees;

    EXPECT_EQ(RoundHeading(359.6), 0);
    EXPECT_EQ(RoundHeading(-0.4), 0);
    // -0.0 compares equal to 0, so the kept sign needs a check of its own.
    EXPECT_TRUE(std::signbit(RoundHeading(-0.4)));
    // Halves round away from zero, and a negative result is not brought into 0 to 360. 724.5
    // becomes 725, then 5.
    EXPECT_EQ(RoundHeading(-90.5), -91);
    EXPECT_EQ(RoundHeading(724.5), 5);
}

TEST_F(CompassExtrasTests, TheHeadingFormatterUsesTheTrueMinusAndFollowsTheLocale)
{
    EXPECT_EQ(CompassHeadingFormatter().stringFromNumber(KQDecimalNumber::fromInteger(-2)), "\u22122");
    KQLocale::setCurrentLocaleIdentifier("de_DE");
    EXPECT_EQ(CompassLocalizedWholeNumber(1234), "1.234");
    EXPECT_EQ(CompassHeadingFormatter().stringFromNumber(KQDecimalNumber::fromInteger(-7)), "\u22127");
}

TEST_F(CompassExtrasTests, FontsAndSmallToolkitAdditions)
{
    auto degrees = CompassDegreesFont();
    EXPECT_EQ(degrees->pointSize(), 70);
    EXPECT_EQ(degrees->grade(), 2);
    EXPECT_EQ(CompassLabelFont()->pointSize(), 20);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    auto label = CompassLabelFont();
    EXPECT_EQ(label->pointSize(), 26);  // capped
    EXPECT_EQ(_compass_scaledValueForValue(*label, 20), 26);  // 20 × 26 / 20, rounded up
    EXPECT_EQ(_compass_scaledValueForValue(*UXFont::systemFontOfSize(40), 20.2), 21);

    auto view = UXView::initWithFrame({0, 0, 10, 10});
    EXPECT_EQ(currentLayer(*view), view->layer());
    EXPECT_EQ(rotateViewByAngle(view, 1), nullptr);

    // -1 can't come out of the conversion, so an output left unwritten shows up.
    double d = -1, m = -1, s = -1;
    // The sign is dropped: 0.5125 × 60 = 30.75 gives 30 minutes, and 0.75 × 60 gives 45 seconds.
    _accessibilityConvertDecimalDegreeToDMS(-12.5125, &d, &m, &s);
    EXPECT_EQ(d, 12);
    EXPECT_EQ(m, 30);
    EXPECT_NEAR(s, 45, 1e-9);
    // Null outputs are passed over, and the one that is given is still filled.
    _accessibilityConvertDecimalDegreeToDMS(3.25, nullptr, &m, nullptr);
    EXPECT_EQ(m, 15);
}
