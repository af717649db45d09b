/*
 * Feeds scripted fixes, headings, errors and authorization changes to the live location managers,
 * which filter them and pass them on to their delegates. One process-wide state, guarded by a
 * mutex, holds the authorization, the scripted answers and a weak list of managers. Deliveries
 * work on a snapshot of that list with the mutex released, because a delegate may call straight
 * back into functions that lock it. Geocoding bypasses the managers: it takes the next scripted
 * answer and completes on a global queue.
 */
#include "platform/location/KQLocation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// The mutex guards every field here and is not recursive, so a function holding it must not call
// another that locks it.
struct LocationState {
    std::mutex mutex;
    KQAuthorizationStatus status = KQAuthorizationStatus::NotDetermined;
    // Without a value the question is left unanswered and no authorization change is queued.
    std::optional<KQAuthorizationStatus> requestAnswer = KQAuthorizationStatus::AuthorizedWhenInUse;
    int requests = 0;
    // One question on screen at a time.
    bool prompting = false;
    bool headingAvailable = true;
    // Weak, so being listed does not keep a manager alive.
    std::vector<std::weak_ptr<KQLocationManager>> managers;
    std::deque<KQLocationTesting::GeocodeAnswer> answers;
    std::vector<std::shared_ptr<KQLocation>> geocodeRequests;
};

LocationState& state()
{
    // Allocated once and never deleted, so it stays usable during static destruction; the reset
    // hook is registered with it, also just once.
    static LocationState* s = [] {
        auto* made = new LocationState();
        kq::detail::addTestResetHook([] { KQLocationTesting::reset(); });
        return made;
    }();
    return *s;
}

// Prunes dead entries and returns owning pointers. Callers can then loop without the mutex, and a
// manager whose last outside owner lets go during a callback lives until the loop is done.
std::vector<std::shared_ptr<KQLocationManager>> liveManagers()
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::shared_ptr<KQLocationManager>> out;
    std::erase_if(s.managers, [](const auto& weak) { return weak.expired(); });
    // A manager can still expire between the pruning and this loop, so each lock() is checked.
    for (const auto& weak : s.managers)
        if (auto manager = weak.lock()) out.push_back(manager);
    return out;
}

bool authorised(KQAuthorizationStatus status)
{
    return status == KQAuthorizationStatus::AuthorizedAlways || status == KQAuthorizationStatus::AuthorizedWhenInUse;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

std::shared_ptr<KQLocation> KQLocation::initWithCoordinate(KQLocationCoordinate2D coordinate, double altitude,
                                                           double horizontalAccuracy, double verticalAccuracy,
                                                           KQDate timestamp)
{
    // The constructor is protected, which std::make_shared could not reach.
    auto made = std::shared_ptr<KQLocation>(new KQLocation());
    made->coordinate_ = coordinate;
    made->altitude_ = altitude;
    made->horizontalAccuracy_ = horizontalAccuracy;
    made->verticalAccuracy_ = verticalAccuracy;
    made->timestamp_ = timestamp;
    return made;
}

// Haversine formula. Two points on one meridian a degree of latitude apart give dLat 0.01745 and a
// of about 0.0000762, hence roughly 111195 m. The longitude difference needs no wrapping at the
// 180 degree line: from 179.5 to -179.5 it is -359, and the squared sine of half of that equals
// the one for 1 degree.
double KQLocation::distanceFromLocation(const KQLocation& other) const
{
    double lat1 = radians(coordinate_.latitude), lat2 = radians(other.coordinate_.latitude);
    double dLat = lat2 - lat1, dLon = radians(other.coordinate_.longitude - coordinate_.longitude);
    double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push a slightly above 1 for nearly opposite points, where asin would return
    // NaN.
    return 2 * 6371000.0 * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0)));
}

std::string KQLocation::description() const
{
    // Speed and course are fixed text, since a KQLocation stores neither.
    return KQFormat("<%+.8f,%+.8f> +/- %.2fm (speed -1.00 mps / course -1.00)", coordinate_.latitude,
                    coordinate_.longitude, horizontalAccuracy_);
}

std::shared_ptr<KQHeading> KQHeading::initWithHeadings(double magneticHeading, double trueHeading,
                                                       double headingAccuracy, KQDate timestamp)
{
    auto made = std::shared_ptr<KQHeading>(new KQHeading());
    made->magneticHeading_ = magneticHeading;
    made->trueHeading_ = trueHeading;
    made->headingAccuracy_ = headingAccuracy;
    made->timestamp_ = timestamp;
    return made;
}

std::string KQHeading::description() const
{
    return KQFormat("magneticHeading %.1f trueHeading %.1f accuracy %.1f", magneticHeading_, trueHeading_,
                    headingAccuracy_);
}

std::shared_ptr<KQPlacemark> KQPlacemark::initWithParts(Parts parts)
{
    auto made = std::shared_ptr<KQPlacemark>(new KQPlacemark());
    made->parts_ = std::move(parts);
    return made;
}

std::shared_ptr<KQLocationManager> KQLocationManager::init()
{
    auto made = std::shared_ptr<KQLocationManager>(new KQLocationManager());
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    // Deliveries reach a manager only through this list.
    s.managers.push_back(made);
    return made;
}

KQLocationManager::~KQLocationManager() = default;

KQAuthorizationStatus KQLocationManager::authorizationStatus()
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    return s.status;
}

bool KQLocationManager::locationServicesEnabled()
{
    bool exists = false;
    const KQValue on = KQPreferences::sharedInstance()->valueForKey(KQLocationPreferencesDomain, KQLocationServicesEnabledKey, &exists);
    // The exists flag tells a missing key from a stored false; only a stored value can turn
    // services off.
    return !exists || on.boolValue();
}

void KQLocationManager::setLocationServicesEnabled(bool enabled)
{
    KQPreferences::sharedInstance()->setValueForKey(KQLocationPreferencesDomain, KQLocationServicesEnabledKey, KQValue(enabled));
}

bool KQLocationManager::headingAvailable()
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    return s.headingAvailable;
}

void KQLocationManager::setDelegate(const std::shared_ptr<KQLocationManagerDelegate>& delegate)
{
    delegate_ = delegate;
    if (!delegate) return;
    // The queued turn holds the manager weakly, so it does not prolong its life. Status and
    // delegate are both read when the turn runs, not now. shared_from_this() needs the manager to
    // be owned by a shared_ptr, which init() ensures.
    std::weak_ptr<KQLocationManager> weak = std::static_pointer_cast<KQLocationManager>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->_deliverAuthorization(authorizationStatus());
    });
}

void KQLocationManager::requestWhenInUseAuthorization()
{
    // Runs before the checks and outside the lock, so the observer hears of calls that raise no
    // question too, whereas requests below counts only questions raised.
    if (requestObserver_) requestObserver_();
    std::optional<KQAuthorizationStatus> answer;
    {
        LocationState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.status != KQAuthorizationStatus::NotDetermined || s.prompting) return;
        ++s.requests;
        s.prompting = true;
        // Copied now, so a later change of the scripted answer does not affect the question
        // already asked.
        answer = s.requestAnswer;
    }
    if (answer)
        KQQueue::main()->async([status = *answer] {
            {
                LocationState& s = state();
                std::lock_guard lock(s.mutex);
                // Cleared before the status is announced, so that a delegate reacting to it does
                // not find the old question still on screen. The lock must end first, as
                // setAuthorizationStatus takes it again. An answer of NotDetermined announces
                // nothing and leaves the manager free to ask again.
                s.prompting = false;
            }
            KQLocationTesting::setAuthorizationStatus(status);
        });
}

// These four only open or close the gate that the delivery methods test. What arrives while it is
// closed is dropped, not kept for later.
void KQLocationManager::startUpdatingLocation() { updatingLocation_ = true; }
void KQLocationManager::stopUpdatingLocation() { updatingLocation_ = false; }
void KQLocationManager::startUpdatingHeading() { updatingHeading_ = true; }
void KQLocationManager::stopUpdatingHeading() { updatingHeading_ = false; }

void KQLocationManager::_deliverLocation(const std::shared_ptr<KQLocation>& location)
{
    if (!updatingLocation_ || !authorised(authorizationStatus()) || !locationServicesEnabled()) return;
    // The previous fix is saved and the new one stored before the call, so location() already
    // returns the new fix inside the callback. The old one is null the first time. A fix refused
    // above leaves location_ as it was.
    auto old = location_;
    location_ = location;
    if (auto delegate = delegate_.lock()) delegate->locationManagerDidUpdateToLocationFromLocation(*this, location, old);
}

void KQLocationManager::_deliverHeading(const std::shared_ptr<KQHeading>& heading)
{
    // Headings need no authorization and do not depend on the location services switch.
    if (!updatingHeading_ || !headingAvailable()) return;
    heading_ = heading;
    if (auto delegate = delegate_.lock()) delegate->locationManagerDidUpdateHeading(*this, heading);
}

void KQLocationManager::_deliverError(const KQErrorRef& error)
{
    // Only the updating flag counts here, so an unauthorised manager can still be told of a
    // failure. The last fix is kept.
    if (!updatingLocation_) return;
    if (auto delegate = delegate_.lock()) delegate->locationManagerDidFailWithError(*this, error);
}

void KQLocationManager::_deliverAuthorization(KQAuthorizationStatus status)
{
    if (auto delegate = delegate_.lock()) delegate->locationManagerDidChangeAuthorizationStatus(*this, status);
}

bool KQLocationManager::_askHeadingCalibration()
{
    auto delegate = delegate_.lock();
    // Without a live delegate the answer is no.
    return delegate && delegate->locationManagerShouldDisplayHeadingCalibration(*this);
}

std::shared_ptr<KQGeocoder> KQGeocoder::init() { return std::shared_ptr<KQGeocoder>(new KQGeocoder()); }

void KQGeocoder::reverseGeocodeLocationCompletionHandler(const std::shared_ptr<KQLocation>& location,
                                                         Completion completion)
{
    KQLocationTesting::GeocodeAnswer answer;
    {
        LocationState& s = state();
        std::lock_guard lock(s.mutex);
        // Recorded whether or not the lookup will succeed.
        s.geocodeRequests.push_back(location);
        // Answers are used up in the order they were added, one per request. Once none is left,
        // requests fail with GeocodeFoundNoResult.
        if (!s.answers.empty()) {
            answer = std::move(s.answers.front());
            s.answers.pop_front();
        } else {
            answer.error = KQError::make(KQLocationErrorDomain, static_cast<int64_t>(KQLocationError::GeocodeFoundNoResult));
        }
    }
    std::vector<std::shared_ptr<KQPlacemark>> placemarks;
    // An error wins: placemarks scripted beside it are not passed on.
    if (!answer.error)
        for (auto& parts : answer.placemarks) placemarks.push_back(KQPlacemark::initWithParts(parts));
    // The geocoder's own queue, never the main one: callers hop back themselves.
    KQQueue::global()->after(answer.delay, [completion = std::move(completion), placemarks = std::move(placemarks),
                                            error = answer.error] { completion(placemarks, error); });
}

namespace KQLocationTesting {

void setAuthorizationStatus(KQAuthorizationStatus status)
{
    {
        LocationState& s = state();
        std::lock_guard lock(s.mutex);
        // Setting the same status again tells no one; delegates hear only of changes.
        if (s.status == status) return;
        s.status = status;
    }
    // Outside the block above because liveManagers() locks the same mutex.
    for (const auto& manager : liveManagers()) manager->_deliverAuthorization(status);
}

void setAuthorizationRequestAnswer(std::optional<KQAuthorizationStatus> answer)
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    s.requestAnswer = answer;
}

int authorizationRequestCount()
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    return s.requests;
}

// Stored in the preferences, not in LocationState, so reset() does not touch it.
void setLocationServicesEnabled(bool enabled) { KQLocationManager::setLocationServicesEnabled(enabled); }

void setHeadingAvailable(bool available)
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    s.headingAvailable = available;
}

void deliverLocation(double latitude, double longitude, double altitude, double horizontalAccuracy,
                     double verticalAccuracy)
{
    deliverLocation(KQLocation::initWithCoordinate({latitude, longitude}, altitude, horizontalAccuracy,
                                                   verticalAccuracy, KQDate::now()));
}

// Each manager gets the fix by one path only: a pending one-shot request takes it as its answer,
// otherwise it goes through the updating and authorization checks. All managers share the one
// KQLocation object.
void deliverLocation(const std::shared_ptr<KQLocation>& location)
{
    for (const auto& manager : liveManagers()) {
        if (manager->isRequestingLocation()) manager->_answerLocationRequest(location, nullptr);
        else manager->_deliverLocation(location);
    }
}

void deliverHeading(double magneticHeading, double trueHeading, double accuracy)
{
    auto heading = KQHeading::initWithHeadings(magneticHeading, trueHeading, accuracy, KQDate::now());
    for (const auto& manager : liveManagers()) manager->_deliverHeading(heading);
}

void deliverError(const KQErrorRef& error)
{
    for (const auto& manager : liveManagers()) {
        // The same split as for fixes, with a null location marking the failure.
        if (manager->isRequestingLocation()) manager->_answerLocationRequest(nullptr, error);
        else manager->_deliverError(error);
    }
}

// Asks every live manager, without stopping at the first yes, and returns how many agreed.
int askHeadingCalibration()
{
    int yes = 0;
    for (const auto& manager : liveManagers()) yes += manager->_askHeadingCalibration() ? 1 : 0;
    return yes;
}

void addGeocodeAnswer(GeocodeAnswer answer)
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    s.answers.push_back(std::move(answer));
}

std::vector<std::shared_ptr<KQLocation>> geocodeRequests()
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    return s.geocodeRequests;
}

void reset()
{
    LocationState& s = state();
    std::lock_guard lock(s.mutex);
    s.status = KQAuthorizationStatus::NotDetermined;
    s.requestAnswer = KQAuthorizationStatus::AuthorizedWhenInUse;
    s.requests = 0;
    s.prompting = false;
    s.headingAvailable = true;
    // Managers made before a reset get no further deliveries, even if still alive; a new one has
    // to be made.
    s.managers.clear();
    s.answers.clear();
    s.geocodeRequests.clear();
}

}  // namespace KQLocationTesting
