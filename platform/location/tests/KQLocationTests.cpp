/*
 * Drives a location manager and a geocoder with scripted fixes, headings, errors and statuses, and
 * checks what reaches the delegate or the completion handler. The fixture makes a fresh manager
 * and a recording delegate, which a test attaches itself; the test then sets the authorisation,
 * delivers input through KQLocationTesting and reads the recorded vectors. Queued answers show up
 * after runUntilIdle or advance, so where those calls stand is part of what is tested. The last
 * test leaves the delegate out and compares the manager's class-level settings with the shared
 * preference store.
 */
#include "platform/dispatch/KQQueue.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Keeps the callbacks in arrival order, one vector per kind. The shared pointers are stored as
// they come, so a test can check that two callbacks spoke of the very same object and not just of
// equal values.
class RecordingDelegate : public KQLocationManagerDelegate {
public:
    void locationManagerDidUpdateToLocationFromLocation(KQLocationManager&, const std::shared_ptr<KQLocation>& now,
                                                        const std::shared_ptr<KQLocation>& old) override
    {
        fixes.push_back({now, old});
    }
    void locationManagerDidUpdateHeading(KQLocationManager&, const std::shared_ptr<KQHeading>& heading) override
    {
        headings.push_back(heading);
    }
    void locationManagerDidFailWithError(KQLocationManager&, const KQErrorRef& error) override
    {
        errors.push_back(error);
    }
    void locationManagerDidChangeAuthorizationStatus(KQLocationManager&, KQAuthorizationStatus status) override
    {
        statuses.push_back(status);
    }
    // New fix first, old fix second, in the callback's own order.
    std::vector<std::pair<std::shared_ptr<KQLocation>, std::shared_ptr<KQLocation>>> fixes;
    std::vector<std::shared_ptr<KQHeading>> headings;
    std::vector<KQErrorRef> errors;
    std::vector<KQAuthorizationStatus> statuses;
};

}  // namespace

// The delegate is made here but not attached: the moment of setDelegate matters to the status
// test, and the preferences test needs no delegate.
class KQLocationTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        // The environment has to be up before the manager is made, as the base class prepares what
        // the test runs on.
        KQTestEnvironment::SetUp();
        manager = KQLocationManager::init();
        delegate = std::make_shared<RecordingDelegate>();
    }
    std::shared_ptr<KQLocationManager> manager;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(KQLocationTests, TheDelegateHearsTheStatusOnceAfterItIsSetAndOnEveryChange)
{
    manager->setDelegate(delegate);
    // Setting the delegate must not call it from inside setDelegate; the first status waits for
    // the queue to run.
    EXPECT_TRUE(delegate->statuses.empty());
    runUntilIdle();
    manager->requestWhenInUseAuthorization();
    runUntilIdle();
    manager->requestWhenInUseAuthorization();  // decided: no second question
    runUntilIdle();
    // No runUntilIdle follows, so this change has to be reported before the call returns, unlike
    // the first status.
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::Denied);
    // Three entries for two requests and one forced change: the first report, the answer to the
    // first request, and the denial. The second request adds neither a status nor a question,
    // hence the count of 1 below.
    EXPECT_EQ(delegate->statuses, (std::vector<KQAuthorizationStatus>{KQAuthorizationStatus::NotDetermined,
                                                                       KQAuthorizationStatus::AuthorizedWhenInUse,
                                                                       KQAuthorizationStatus::Denied}));
    EXPECT_EQ(KQLocationTesting::authorizationRequestCount(), 1);
}

TEST_F(KQLocationTests, FixesReachOnlyAnUpdatingAuthorisedManagerWithTheOldFix)
{
    manager->setDelegate(delegate);
    manager->startUpdatingLocation();
    // Dropped, not held back: if it were kept until authorisation came, the size check below would
    // find three fixes and not two.
    KQLocationTesting::deliverLocation(1, 2);
    EXPECT_TRUE(delegate->fixes.empty());  // not authorised
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    KQLocationTesting::deliverLocation(1, 2);
    // Fix timestamps follow the test clock, so moving it by 10 seconds makes the difference
    // between the two fixes exactly 10.
    advance(10);
    KQLocationTesting::deliverLocation(1.001, 2);
    ASSERT_EQ(delegate->fixes.size(), 2u);
    // Pointer equality: the old fix handed over is the object delivered before, not a copy of it.
    EXPECT_EQ(delegate->fixes[1].second, delegate->fixes[0].first);
    EXPECT_EQ(delegate->fixes[1].first->timestamp().timeIntervalSinceDate(delegate->fixes[0].first->timestamp()), 10);
    // A thousandth of a degree of latitude on a sphere with a radius of about 6371 km is 6371000 *
    // pi / 180 * 0.001, or about 111.19 metres.
    EXPECT_NEAR(delegate->fixes[1].first->distanceFromLocation(*delegate->fixes[0].first), 111.19, 0.01);
    manager->stopUpdatingLocation();
    KQLocationTesting::deliverLocation(3, 4);
    // Errors obey the same gate as fixes: after stopUpdatingLocation neither vector may grow.
    KQLocationTesting::deliverError(KQError::make(KQLocationErrorDomain, 0));
    EXPECT_EQ(delegate->fixes.size(), 2u);
    EXPECT_TRUE(delegate->errors.empty());
}

TEST_F(KQLocationTests, HeadingsNeedHeadingUpdatesAndAnAvailableHeading)
{
    manager->setDelegate(delegate);
    // Two deliveries have to vanish for different reasons: this one because heading updates are
    // not started, the next because the heading is unavailable although they are. The third passes
    // both conditions.
    KQLocationTesting::deliverHeading(10, 12);
    manager->startUpdatingHeading();
    KQLocationTesting::setHeadingAvailable(false);
    KQLocationTesting::deliverHeading(10, 12);
    EXPECT_TRUE(delegate->headings.empty());
    KQLocationTesting::setHeadingAvailable(true);
    KQLocationTesting::deliverHeading(10, 12);
    ASSERT_EQ(delegate->headings.size(), 1u);
    EXPECT_EQ(manager->heading()->trueHeading(), 12);
    EXPECT_EQ(manager->heading()->description(), "magneticHeading 10.0 trueHeading 12.0 accuracy 5.0");
}

TEST_F(KQLocationTests, GeocoderAnswersArriveOffTheMainQueueAfterTheirDelay)
{
    // One answer for two requests. The first request takes it and waits 2 seconds; the second
    // finds none and fails sooner, so the answers arrive in the reverse of the request order.
    KQLocationTesting::addGeocodeAnswer({{{"Paris", "Ile-de-France", "France", "FR"}}, nullptr, 2});
    auto fix = KQLocation::initWithCoordinate({48.85, 2.35}, 0, 5, 3, KQDate::now());
    std::vector<std::string> answers;
    // Starts true so that just a handler run off the main queue can make the final check pass.
    bool onMain = true;
    auto geocoder = KQGeocoder::init();
    auto record = [&](const std::vector<std::shared_ptr<KQPlacemark>>& placemarks, const KQErrorRef& error) {
        onMain = KQQueue::current() == KQQueue::main();
        // The placemark is read only without an error, as a failed request need not bring one. The
        // lambda writes to locals by reference, so the answers must arrive before the test body
        // ends.
        answers.push_back(error ? "error " + std::to_string(error->code()) : *placemarks.at(0)->locality());
    };
    geocoder->reverseGeocodeLocationCompletionHandler(fix, record);
    geocoder->reverseGeocodeLocationCompletionHandler(fix, record);  // nothing scripted
    advance(1);
    EXPECT_EQ(answers, std::vector<std::string>{"error 8"});
    advance(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"error 8", "Paris"}));
    EXPECT_FALSE(onMain);
    EXPECT_EQ(KQLocationTesting::geocodeRequests().size(), 2u);
}

TEST_F(KQLocationTests, AOneTimeRequestGetsOneFixOrOneFailureThenEnds)
{
    manager->setDelegate(delegate);
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::AuthorizedWhenInUse);
    manager->setDesiredAccuracy(KQLocationAccuracyThreeKilometers);
    EXPECT_EQ(manager->desiredAccuracy(), 3000);
    // Lets the queued status report pass first, so that what follows comes from the request alone.
    runUntilIdle();
    manager->requestLocation();
    EXPECT_TRUE(manager->isRequestingLocation());
    KQLocationTesting::deliverLocation(45.5, -122.6);
    // Arrives after the request was used up by the first fix, and startUpdatingLocation was never
    // called, so nothing may take it.
    KQLocationTesting::deliverLocation(46.0, -122.6);
    ASSERT_EQ(delegate->fixes.size(), 1u) << "the request ends with its fix; the manager is not updating";
    EXPECT_EQ(delegate->fixes[0].first->coordinate().latitude, 45.5);
    EXPECT_FALSE(manager->isRequestingLocation());

    // Scripted answers, in order, on the next main-queue turn.
    KQLocationTesting::addLocationRequestAnswer({nullptr, KQError::make(KQLocationErrorDomain, int64_t(KQLocationError::LocationUnknown))});
    KQLocationTesting::addLocationRequestAnswer({KQLocation::initWithCoordinate({1, 2}, 0, 5, 3, KQDate::now()), nullptr});
    manager->requestLocation();
    // A scripted answer must not arrive inside requestLocation; it waits for the queue to run.
    EXPECT_TRUE(delegate->errors.empty());
    runUntilIdle();
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->code(), 0);
    manager->requestLocation();
    runUntilIdle();
    // One fix delivered by hand and one scripted. The failed request between them added none, yet
    // it counts among the three requests below.
    EXPECT_EQ(delegate->fixes.size(), 2u);
    EXPECT_EQ(KQLocationTesting::locationRequestCount(), 3);
}

TEST_F(KQLocationTests, AFixForAnUnauthorisedRequestFailsAsDenied)
{
    manager->setDelegate(delegate);
    KQLocationTesting::setAuthorizationStatus(KQAuthorizationStatus::Denied);
    runUntilIdle();
    manager->requestLocation();
    // The fix turns into one Denied error for a pending one-time request. In the test of
    // continuous updates, a fix without authorisation is dropped with no error.
    KQLocationTesting::deliverLocation(45.5, -122.6);
    EXPECT_TRUE(delegate->fixes.empty());
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->code(), int64_t(KQLocationError::Denied));
}

// The switch and the bundles' authorisations are set in setup and read by other programs (weather, health, the
// backup daemon): what one process sets, another reads from the shared store.
TEST_F(KQLocationTests, TheSwitchAndBundleAuthorisationsReachAnotherProcess)
{
    EXPECT_TRUE(KQLocationManager::locationServicesEnabled()) << "on until turned off";
    EXPECT_EQ(KQLocationAuthorizationStatusForBundleIdentifier("/b/Faces.bundle"), KQAuthorizationStatus::NotDetermined);
    KQLocationManager::setLocationServicesEnabled(false);
    KQLocationManager::setAuthorizationStatusByTypeForBundle(KQAuthorizationStatus::AuthorizedWhenInUse, "/b/Faces.bundle");
    KQLocationManager::setAuthorizationStatusByTypeForBundle(KQAuthorizationStatus::Denied, "/b/Route.bundle");
    // A second preferences object plays the other process: it shares no memory state with the
    // manager that this test relies on, just the stored values.
    auto other = KQPreferences::init();
    EXPECT_EQ(other->valueForKey(KQLocationPreferencesDomain, KQLocationServicesEnabledKey), KQValue(false));
    // The statuses are stored as plain integers, 4 for AuthorizedWhenInUse and 2 for Denied. Other
    // programs read these numbers, so renumbering the enum would change the meaning of stored
    // settings.
    EXPECT_EQ(other->valueForKey(KQLocationPreferencesDomain, KQLocationBundleAuthorizationsKey),
              KQValue(KQDictionary{{"/b/Faces.bundle", int64_t(4)}, {"/b/Route.bundle", int64_t(2)}}));

    // The other process changes them; this one sees it.
    other->setValueForKey(KQLocationPreferencesDomain, KQLocationServicesEnabledKey, KQValue(true));
    // Writes the whole dictionary anew, so Route.bundle loses its entry and falls back to
    // NotDetermined. Faces.bundle goes from 4 to 2 and reads as Denied, while 9 matches no status
    // and reads as NotDetermined.
    other->setValueForKey(KQLocationPreferencesDomain, KQLocationBundleAuthorizationsKey,
                          KQValue(KQDictionary{{"/b/Faces.bundle", int64_t(2)}, {"/b/Odd.bundle", int64_t(9)}}));
    EXPECT_TRUE(KQLocationManager::locationServicesEnabled());
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle("/b/Faces.bundle"), KQAuthorizationStatus::Denied);
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle("/b/Odd.bundle"), KQAuthorizationStatus::NotDetermined)
        << "a number that is no status";
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle("/b/Route.bundle"), KQAuthorizationStatus::NotDetermined);
}
