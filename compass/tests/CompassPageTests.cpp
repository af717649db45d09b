/*
 * Drives the compass page inside the launched app, feeding it headings, motion samples, locations,
 * placemarks and defaults through the platform's testing classes and reading back labels, impacts,
 * lookups and layout. What the page needs at its start, such as device answers, is set before
 * launch(). A motion sample reaches the dial when a frame fires, so tests set the sample, fire a
 * frame and then read. Geocode answers and changed defaults or locales arrive through the run
 * loop, which runUntilIdle() drains.
 */
#include <cmath>

#include "compass/tests/CompassTestSupport.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXApplicationTesting.h"

class CompassPageTests : public CompassTest {
protected:
    void SetUp() override
    {
        CompassTest::SetUp();
        // Has to precede launch(), which builds the page with or without its altitude label. The
        // layout test overrides it for each case.
        KQDeviceTesting::setAnswer(KQDeviceAnswerSupportsElevation, KQValue(true));
    }

    void setDefault(const char* key, KQValue value)
    {
        KQUserDefaults::standardUserDefaults()->setObjectForKey(value, key);
        // Lets a page that is already launched take up the new value before the caller goes on;
        // the heading filter test changes the default this way.
        runUntilIdle();
    }

    // Accuracies are 5 m across and 3 m in height unless told otherwise. A vertical accuracy of 0
    // leaves the altitude unusable, which the elevation test relies on.
    std::shared_ptr<KQLocation> fix(double latitude, double longitude, double altitude = 0, double vertical = 3)
    {
        return KQLocation::initWithCoordinate({latitude, longitude}, altitude, 5, vertical, KQDate::now());
    }

    // "(none)" tells a label that doesn't exist from one that is merely empty.
    std::string text(const std::shared_ptr<UXLabel>& label) { return label ? label->text().value_or("") : "(none)"; }
};

TEST_F(CompassPageTests, TurningFrom359To1GoesThroughNorthWithOneHeavyImpact)
{
    launch();
    auto& page = compassPage();
    // With the default filter each call moves the dial only part of the way to the target, so it
    // takes many calls to settle.
    for (int i = 0; i < 200; ++i) page.setCompassToAngleForce(359, false);
    EXPECT_NEAR(page.currentCompassAngle(), 359, 0.1);  // steps below 0.1° are skipped
    // Drops the impacts made while settling, so that only the way from 359 to 1 is counted.
    UXFeedbackTesting::clearImpacts();
    for (int i = 0; i < 200; ++i) {
        page.setCompassToAngleForce(1, false);
        double angle = page.currentCompassAngle();
        EXPECT_TRUE(angle >= 359 || angle < 1.01) << angle;  // never back through 180
    }
    EXPECT_NEAR(page.currentCompassAngle(), 1, 0.1);
    // Crossing north gives one impact, however many small steps the filter makes of it.
    EXPECT_EQ(UXFeedbackTesting::impacts(), std::vector<std::string>{"heavy 1"});
}

TEST_F(CompassPageTests, LightImpactsAtThirtyDegreeMarksAndOnlyWhileShown)
{
    // A filter of 0 takes the dial to the given angle in a single call, so each call below is one
    // step of known size.
    setDefault("kCompassHeadingFilterKey", KQValue(0.0));
    launch();
    auto& page = compassPage();
    page.setCompassToAngleForce(28, false);
    UXFeedbackTesting::clearImpacts();
    // 28 to 31 crosses the mark at 30.
    page.setCompassToAngleForce(31, false);
    EXPECT_EQ(UXFeedbackTesting::impacts(), std::vector<std::string>{"light 1"});
    // 31 to 33 crosses no mark and stays silent. The second impact comes from 33 to 70, and a step
    // that long still gives just one.
    page.setCompassToAngleForce(33, false);
    page.setCompassToAngleForce(70, false);  // a step of more than 30
    EXPECT_EQ(UXFeedbackTesting::impacts(), (std::vector<std::string>{"light 1", "light 1"}));
    page.beginAppearanceTransition(false, false);
    // 70 to 100 would pass the mark at 90, but the page is no longer shown.
    page.setCompassToAngleForce(100, false);
    EXPECT_EQ(UXFeedbackTesting::impacts().size(), 2u);
}

TEST_F(CompassPageTests, TheScreenMaySleepAMinuteAfterTheHeadingSettles)
{
    setDefault("kCompassHeadingFilterKey", KQValue(0.0));
    launch();
    auto app = UXApplication::sharedApplication();
    compassPage().setCompassToAngleForce(40, false);
    EXPECT_TRUE(app->isIdleTimerDisabled());
    // A change of 1° counts as steady. The two waits of 30 s make up the minute from here; if 41.5
    // started it afresh, 30 s would still be left and the last check would fail.
    compassPage().setCompassToAngleForce(41, false);
    advance(30);
    compassPage().setCompassToAngleForce(41.5, false);  // still steady: the same timer runs
    advance(30);
    EXPECT_FALSE(app->isIdleTimerDisabled());
}

TEST_F(CompassPageTests, ReadoutForcedRedrawAndUncalibratedDashes)
{
    setDefault("kCompassHeadingFilterKey", KQValue(0.0));
    launch();
    auto& page = compassPage();
    holdUpright(200);
    // The readout follows the motion sample only once a frame fires.
    UXFeedbackTesting::fireFrames(1);
    EXPECT_EQ(text(page.degreesLabel()), "200");
    EXPECT_EQ(text(page.degreesSymbolLabel()), "°");
    EXPECT_EQ(text(page.directionLabel()), "S");
    // A text the page would never write shows whether the label is written again: the same angle
    // leaves it alone, and force replaces it.
    page.degreesLabel()->setText(std::string("x"));
    page.setCompassToAngleForce(200, false);
    EXPECT_EQ(text(page.degreesLabel()), "x");
    page.setCompassToAngleForce(200, true);
    EXPECT_EQ(text(page.degreesLabel()), "200");

    // The angles still give 200; the calibration accuracy alone turns the number into dashes.
    KQMotionTesting::setDeviceMotion(
        KQMotionTesting::sampleFromAngles(90, 0, 200, KQMagneticFieldCalibrationAccuracy::Uncalibrated));
    UXFeedbackTesting::fireFrames(1);
    EXPECT_FALSE(page.hasCalibration());
    EXPECT_EQ(text(page.degreesLabel()), "--");
}

TEST_F(CompassPageTests, WithoutAPlatformHeadingTheFieldTurnsTheDialAndABadReadingKeepsIt)
{
    setDefault("kCompassHeadingFilterKey", KQValue(0.0));
    // With no platform heading and location denied, the magnetic field is the one source left for
    // the dial.
    KQLocationTesting::setHeadingAvailable(false);
    launch(KQAuthorizationStatus::Denied);
    auto& page = compassPage();
    holdUpright(75, false);
    UXFeedbackTesting::fireFrames(1);
    EXPECT_NEAR(page.currentCompassAngle(), 75, 0.01);
    // Gravity is that of an upright device but the field is zero, so no heading can be worked out
    // and the dial must stay at 75.
    KQMotionTesting::setDeviceMotion(KQDeviceMotion::initWithValues(
        nullptr, {0, -1, 0}, {{0, 0, 0}, KQMagneticFieldCalibrationAccuracy::High}));
    UXFeedbackTesting::fireFrames(1);
    EXPECT_NEAR(page.currentCompassAngle(), 75, 0.01);
}

TEST_F(CompassPageTests, PlaceTextFromThePlacemark)
{
    // The parts run locality, area, country, country code. The locality is followed by the area,
    // or by the country if the area is missing or repeats the locality, or by the code if there is
    // no country either: Monaco, Monaco, none, MC gives "Monaco, MC". Without a locality the area
    // stands alone.
    struct Case {
        KQPlacemark::Parts parts;
        const char* text;
    } cases[] = {
        {{"London", "England", "United Kingdom", "GB"}, "London, England"},
        {{"Monaco", "Monaco", std::nullopt, "MC"}, "Monaco, MC"},
        {{"Paris", std::nullopt, "France", "FR"}, "Paris, France"},
        {{std::nullopt, "Bavaria", "Germany", "DE"}, "Bavaria"},
    };
    launch();
    auto& page = compassPage();
    double latitude = 10;
    for (const auto& c : cases) {
        // The answer must be waiting before the fix is set, because the fix starts the lookup that
        // uses it up.
        KQLocationTesting::addGeocodeAnswer({{c.parts}, nullptr, 0});
        page.setUserLocation(nullptr);
        // One degree of latitude is about 111 km, well over the kilometre that permits a new
        // lookup, so no case has to wait out the minute.
        page.setUserLocation(fix(latitude += 1, 0));
        runUntilIdle();
        EXPECT_EQ(text(page.placeLabel()), c.text);
        EXPECT_FALSE(page.placeLabel()->isHidden());
    }
    // A placemark without names, or a failed lookup, leaves the text as it was.
    KQLocationTesting::addGeocodeAnswer({{KQPlacemark::Parts{}}, nullptr, 0});
    // With the minute over, the next fix does start a lookup; the text is kept because of its
    // answer and not because it was skipped.
    advance(61);
    page.setUserLocation(fix(latitude, 1));
    runUntilIdle();
    EXPECT_EQ(text(page.placeLabel()), "Bavaria");
    advance(61);
    page.setUserLocation(fix(latitude, 2));  // nothing scripted: the lookup fails
    runUntilIdle();
    EXPECT_EQ(text(page.placeLabel()), "Bavaria");
    // The coordinates follow the fix even when its lookup fails.
    EXPECT_NE(text(page.coordinatesLabel()).find("2°0′0″ E"), std::string::npos);
}

TEST_F(CompassPageTests, GeocodingWaitsForAMinuteOrAKilometreSinceTheLastLookup)
{
    launch();
    auto& page = compassPage();
    // The first fix is looked up at once, and the later ones are measured against it.
    page.setUserLocation(fix(48, 11));
    ASSERT_EQ(KQLocationTesting::geocodeRequests().size(), 1u);
    advance(30);
    // 111195 m make one degree of latitude, so 500 m are 0.0044966°, or 16.2″. The label shows
    // 48°0′16″ although no lookup was made.
    page.setUserLocation(fix(48 + 500 / 111195.0, 11));  // 500 m, 30 s
    EXPECT_EQ(KQLocationTesting::geocodeRequests().size(), 1u);
    EXPECT_NE(text(page.coordinatesLabel()).find("48°0′16″ N"), std::string::npos) << text(page.coordinatesLabel());
    advance(20);
    page.setUserLocation(fix(48 + 900 / 111195.0, 11));  // 50 s and 900 m from the looked-up fix
    EXPECT_EQ(KQLocationTesting::geocodeRequests().size(), 1u);
    // Only 101 m from the previous fix but 1001 m from the one looked up, so distance alone is
    // enough after 50 s.
    page.setUserLocation(fix(48 + 1001 / 111195.0, 11));
    EXPECT_EQ(KQLocationTesting::geocodeRequests().size(), 2u);
    advance(61);
    // A move of well under a metre: here the 61 s alone bring the lookup.
    page.setUserLocation(fix(48 + 1001 / 111195.0, 11.000001));
    EXPECT_EQ(KQLocationTesting::geocodeRequests().size(), 3u);
    EXPECT_TRUE(log().contains("Compass.app is sending user location for locality lookup."));
}

TEST_F(CompassPageTests, ElevationRoundedToTenInTheLocalesUnit)
{
    launch();
    auto& page = compassPage();
    ASSERT_TRUE(page.altitudeLabel());
    // 123 m are 403.5 ft, which rounds to 400; in metres the same altitude rounds to 120.
    page.setUserLocation(fix(1, 1, 123));
    EXPECT_EQ(text(page.altitudeLabel()), "400 ft Elevation");
    KQLocale::setCurrentLocaleIdentifier("en_GB");
    runUntilIdle();
    // The fix is set again so that the label is written in the new locale's unit.
    page.setUserLocation(fix(1, 1, 123));
    EXPECT_EQ(text(page.altitudeLabel()), "120 m Elevation");
    // An unusable altitude empties the label but leaves it visible, whereas a null location hides
    // it.
    page.setUserLocation(fix(1, 1, 123, 0));
    EXPECT_EQ(text(page.altitudeLabel()), "");
    EXPECT_FALSE(page.altitudeLabel()->isHidden());
    page.setUserLocation(nullptr);
    EXPECT_TRUE(page.altitudeLabel()->isHidden());
    EXPECT_TRUE(page.coordinatesLabel()->isHidden());
}

TEST_F(CompassPageTests, TrueNorthOnlyWhileLocationIsAllowed)
{
    // A true value here turns true north on, as the check of usesTrueNorth() shows.
    setDefault("kMagneticNorth", KQValue(true));
    setDefault("kCompassHeadingFilterKey", KQValue(0.0));
    launch(KQAuthorizationStatus::Denied);
    auto& page = compassPage();
    EXPECT_TRUE(page.usesTrueNorth());
    // The preference stays on, but without location permission the magnetic frame is used in its
    // place.
    EXPECT_EQ(page.motionManager()->attitudeReferenceFrame(), KQAttitudeReferenceFrame::XMagneticNorthZVertical);
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    // The reference frame is chosen when motion starts, so it has to be started again after the
    // permission changes.
    page.startMotionManager();
    EXPECT_EQ(page.motionManager()->attitudeReferenceFrame(), KQAttitudeReferenceFrame::XTrueNorthZVertical);
    KQMotionTesting::setDeviceMotion(KQMotionTesting::sampleFromAngles(90, 0, 0));
    // Magnetic comes first, then true. The dial must show 12, neither the magnetic 10 nor the
    // sample's own 0.
    KQLocationTesting::deliverHeading(10, 12);
    UXFeedbackTesting::fireFrames(1);
    EXPECT_NEAR(page.currentCompassAngle(), 12, 1e-9);
}

TEST_F(CompassPageTests, TheHeadingFilterDefaultIsKeptInRange)
{
    // Values outside the range go to its nearer end, 0 or 0.99; NaN and a missing value fall back
    // to 0.85. The f suffix matters, since the comparison is exact and 0.99f differs from 0.99 as
    // a double.
    struct Case {
        KQValue value;
        double filter;
    } cases[] = {{KQValue(0.5), 0.5}, {KQValue(2.0), 0.99f}, {KQValue(-1.0), 0}, {KQValue(NAN), 0.85f}, {KQValue(), 0.85f}};
    launch();
    for (const auto& c : cases) {
        setDefault("kCompassHeadingFilterKey", c.value);
        EXPECT_EQ(compassPage().headingFilter(), c.filter) << c.value.description();
    }
}

TEST_F(CompassPageTests, MapsOpensOnTheShownCoordinateWithoutTheLocale)
{
    // German writes decimals with a comma, which would run into the comma between the two
    // coordinates if the locale were followed.
    KQLocale::setCurrentLocaleIdentifier("de_DE");
    launch();
    auto& page = compassPage();
    page._openMaps();  // no location: nothing
    page.setUserLocation(fix(51.5, -0.1275));
    page._openMaps();
    EXPECT_EQ(UXApplicationTesting::openedURLs(), std::vector<std::string>{"maps:ll=51.500000,-0.127500&trackingMode=2"});
    EXPECT_FALSE(CompassURLMayBeOpened(*KQURL::URLWithString("file:///etc/passwd")));
    EXPECT_TRUE(CompassURLMayBeOpened(*KQURL::URLWithString("https://example.org/")));
}

TEST_F(CompassPageTests, TheConstraintListInOrder)
{
    launch();
    const auto& list = compassPage().constraints();
    // The checks below go by position, so adding or moving a constraint shifts them. The assertion
    // stops the test before an index could run past the end.
    ASSERT_EQ(list.size(), 28u);
    EXPECT_EQ(list[0]->priority(), 750);
    EXPECT_EQ(list[6]->firstAnchor().attribute(), UXLayoutAttribute::Height);
    EXPECT_EQ(list[6]->secondAnchor()->attribute(), UXLayoutAttribute::Width);
    EXPECT_EQ(list[16]->relation(), UXLayoutRelation::GreaterThanOrEqual);
    EXPECT_EQ(list[16]->constant(), 40);
    EXPECT_EQ(list[19]->constant(), 15);
    EXPECT_EQ(list[23]->firstAnchor().attribute(), UXLayoutAttribute::FirstBaseline);
    EXPECT_EQ(list[26]->secondAnchor()->attribute(), UXLayoutAttribute::LastBaseline);
    EXPECT_EQ(list[26]->constant(), 33);
    for (const auto& c : list) EXPECT_TRUE(c->isActive());
}

TEST_F(CompassPageTests, TheDialSitsAsFarBelowTheTopAsAboveTheReadoutWithRoomBelowTheLines)
{
    // The room below the lines is the same as the other two where the screen leaves enough, never under 40.
    struct Case {
        GRSize screen;
        bool elevation;
        bool lines;  // place and position shown
        // True where all three gaps come out equal. Otherwise the one below is held at 40 and the
        // two others share what is left.
        bool roomy;
    } cases[] = {{{375, 667}, true, true, false}, {{375, 667}, false, true, true}, {{375, 667}, true, false, true},
                 {{375, 812}, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.height << (c.elevation ? " with elevation" : "")
                                        << (c.lines ? " with lines" : ""));
        // The screen and the elevation answer go in before launch(), as the page is built for
        // them.
        UXScreenTesting::configureMainScreen(c.screen, 2);
        KQDeviceTesting::setAnswer(KQDeviceAnswerSupportsElevation, KQValue(c.elevation));
        launch();
        auto window = UXApplication::sharedApplication()->keyWindow();
        ASSERT_TRUE(window);
        auto& page = compassPage();
        holdUpright(123);
        UXFeedbackTesting::fireFrames(1);
        ASSERT_FALSE(page.degreesLabel()->isHidden());
        // Texts are put in directly, without a location, because only the height of the lines
        // counts. Without elevation there is no altitude label and the loop passes over it.
        if (c.lines)
            for (const std::shared_ptr<UXLabel>& line :
                 {page.placeLabel(), std::static_pointer_cast<UXLabel>(page.coordinatesLabel()), page.altitudeLabel()})
                if (line) {
                    line->setText(std::string("London"));
                    line->setHidden(false);
                }
        page.view()->setNeedsLayout();
        UXTestDriver::layout(*window);
        auto root = page.view();
        auto dial = page.compassView()->superview(), labels = page.degreesLabel()->superview();
        ASSERT_TRUE(dial && labels);
        const UXEdgeInsets safe = root->safeAreaInsets();
        // The dial and the readout have different superviews, so both go into the root's
        // coordinates before they are compared.
        const GRRect d = dial->convertRectToView(dial->bounds(), root.get());
        const GRRect l = labels->convertRectToView(labels->bounds(), root.get());
        // The gaps leave out the safe area. On a 375 x 667 screen the 375 point dial leaves 292
        // points for the insets, the labels and these three gaps.
        const double above = d.minY() - safe.top, between = l.minY() - d.maxY(), below = root->bounds().height() - safe.bottom - l.maxY();
        EXPECT_DOUBLE_EQ(d.height(), root->bounds().width());
        EXPECT_GT(above, 0);
        EXPECT_NEAR(above, between, 1e-9);
        if (c.roomy) {
            EXPECT_NEAR(below, above, 1e-9);
            EXPECT_GT(below, 40);
        } else {
            EXPECT_NEAR(below, 40, 1e-9);
            EXPECT_LT(above, 40);
        }
        // The container ends where its stack ends; slack at its bottom would falsify the gap
        // measured below.
        EXPECT_NEAR(l.height(), page.labelStackView()->frame().maxY(), 1e-9);
        // Lets go of this case's app before the next one launches on another screen.
        delegate_.reset();
        runUntilIdle();
    }
}

TEST_F(CompassPageTests, TheInternalDiagnosticLineAndCalibrationGesture)
{
    // Both defaults and the internal install are in place before launch(), and the diagnostic
    // label is there once the page is up.
    setDefault("ConsoleEnabled", KQValue(true));
    setDefault("CalibrationGestureEnabled", KQValue(true));
    KQDeviceTesting::setInternalInstall(true);
    KQLocationTesting::setHeadingAvailable(false);
    launch();
    auto& page = compassPage();
    ASSERT_TRUE(page.consoleLabel());
    page.updateConsole();
    EXPECT_EQ(text(page.consoleLabel()), "No Heading : No Location");
    KQMotionTesting::setDeviceMotion(KQDeviceMotion::initWithValues(
        nullptr, {0, -1, 0}, {{1, -2.5, 30.126}, KQMagneticFieldCalibrationAccuracy::Medium}));
    KQLocationTesting::deliverLocation(1, 2);
    // Gives the delivered location its age, shown as 3s. The field is cut to two decimals by
    // rounding, 30.126 to 30.13.
    advance(3);
    page.updateConsole();
    EXPECT_EQ(text(page.consoleLabel()), "2, (1.00, -2.50, 30.13)µT : ± 5.00m 3s");

    // Touches are given in window coordinates, so the dial's middle is converted out of its own
    // view.
    GRRect dial = page.compassView()->convertRectToView(page.compassView()->bounds(), nullptr);
    UXTestDriver::touchDown({dial.midX(), dial.midY()});
    // Held for 0.6 s, so that the touch counts as a long press and not as a tap.
    advance(0.6);
    UXTestDriver::touchUp({dial.midX(), dial.midY()});
    EXPECT_EQ(KQCompassDialTesting::calibrationAlertCount(), 1);
}
