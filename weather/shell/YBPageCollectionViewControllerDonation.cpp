// The viewed-city user activity of the page controller: made current when a
// city's page settles, ended before the next, deleted with the city. All the
// work runs in order on one serial utility queue, held back until the view
// has appeared.

#include <charconv>

#include "platform/core/KQAutoreleasePool.h"
#include "weather/shell/YBPageCollectionViewController.h"

namespace {

// Turns a settled city into the current user activity and takes it back later. A donation queues
// two items, one that ends the old activity and one that builds the new one; stopping and deleting
// queue one each. They all pass through placeDonation, which sends work to the queue or parks it
// until executeDonationExecutions hands it over in order. Queued work writes the activity and its
// city while callers read them, so both are reached here under donationMutex_.
std::string decimalText(double value)
{
    // The shortest form of a double that reads back unchanged takes at most 24 characters, so 32
    // always hold it. No terminator is written, hence the string is built from the end pointer.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Made on first use with no lock around the check, so first calls must not overlap.
const KQQueueRef& YBPageCollectionViewController::donatingQueue()
{
    if (!donatingQueue_) {
        KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
        attributes.qos = KQQoS::Utility;
        donatingQueue_ = KQQueue::serial("com.orvane.weather.YBPageCollectionViewContoller.donatingQueue", attributes);
    }
    return donatingQueue_;
}

// Hands out a shared pointer copied under the lock, so the caller's city stays alive even if
// queued work resets the field a moment later.
std::shared_ptr<City> YBPageCollectionViewController::previousActiveCity() const
{
    std::lock_guard lock(donationMutex_);
    return previousActiveCity_;
}

std::shared_ptr<UXUserActivity> YBPageCollectionViewController::donatingActivity() const
{
    std::lock_guard lock(donationMutex_);
    return donatingActivity_;
}

// The waiting array has no lock of its own, so this and executeDonationExecutions must not run at
// the same time.
void YBPageCollectionViewController::placeDonation(std::function<void()> work)
{
    auto item = [work = std::move(work)] {
        KQAutoreleasePool pool;
        work();
    };
    if (hasViewAppeared()) donatingQueue()->async(std::move(item));
    else donationExecutionArray_.push_back(std::move(item));
}

void YBPageCollectionViewController::executeDonationExecutions()
{
    // The array is emptied before anything is sent, so a second call finds nothing and no item
    // runs twice.
    auto held = std::move(donationExecutionArray_);
    donationExecutionArray_.clear();
    for (auto& item : held) donatingQueue()->async(std::move(item));
}

void YBPageCollectionViewController::donateUserActionWithCity(const std::shared_ptr<City>& city)
{
    if (!city || !isViewLoaded() || !view()->window()) return;
    // Compared by location ID, not by pointer: another City object for the same place counts as
    // already donated.
    if (auto previous = previousActiveCity(); previous && previous->locationID() == city->locationID()) return;
    // Waiting items hold the controller weakly, so they don't prolong its life and do nothing once
    // it is gone.
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    placeDonation([weak] {
        if (auto self = weak.lock()) self->endDonation();
    });
    placeDonation([weak, city] {
        if (auto self = weak.lock()) self->donate(city);
    });
}

void YBPageCollectionViewController::endDonation()
{
    UXUserActivityStore::sharedStore().invalidate(donatingActivity());
}

void YBPageCollectionViewController::donate(const std::shared_ptr<City>& city)
{
    std::string name = city->name();
    const bool local = city->isLocalWeatherCity();
    std::string identifier = city->locationID();
    if (!local && name.empty()) return;
    // The local city goes by a fixed marker for both name and identifier, so it may lack a name of
    // its own. Its coordinates are still the city's.
    if (local) name = identifier = kWeatherLocalCityMarker;
    if (name.empty() || identifier.empty()) return;
    auto activity = std::make_shared<UXUserActivity>(
        kWeatherUserActivityType,
        KQDictionary{{KQValue(kWeatherUserActivityCityNameKey), KQValue(name)},
                     {KQValue(kWeatherUserActivityDestinationViewKey), KQValue(kWeatherUserActivityCityDetailValue)},
                     {KQValue(kWeatherUserActivityCityLongitudeKey), KQValue(decimalText(city->longitude()))},
                     {KQValue(kWeatherUserActivityCityLatitudeKey), KQValue(decimalText(city->latitude()))}});
    activity->title = local ? UXDeferredLocalizedString{"Show weather in my current location", {}}
                            : UXDeferredLocalizedString{"Show weather in %@", {city->name()}};
    activity->requiredUserInfoKeys = {kWeatherUserActivityCityNameKey, kWeatherUserActivityDestinationViewKey};
    activity->eligibleForSearch = true;
    activity->eligibleForPrediction = true;
    // deleteDonationOfCity must derive this same identifier, or it will not find the saved
    // activity.
    activity->persistentIdentifier = identifier;
    UXUserActivityStore::sharedStore().becomeCurrent(activity);
    std::lock_guard lock(donationMutex_);
    donatingActivity_ = activity;
    previousActiveCity_ = city;
}

void YBPageCollectionViewController::stopDonateCity(const std::shared_ptr<City>& city)
{
    if (!city) return;
    auto previous = previousActiveCity();
    if (!previous || previous->locationID() != city->locationID()) return;
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    placeDonation([weak] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<UXUserActivity> ended;
        {
            // The activity is taken out under the lock but invalidated after it is released, so
            // the store is never called with the mutex held. Clearing the city lets the same one
            // be donated again.
            std::lock_guard lock(self->donationMutex_);
            ended = std::move(self->donatingActivity_);
            self->donatingActivity_.reset();
            self->previousActiveCity_.reset();
        }
        UXUserActivityStore::sharedStore().invalidate(ended);
    });
}

void YBPageCollectionViewController::deleteDonationOfCity(const std::shared_ptr<City>& city)
{
    // Captures the city and not the controller, so once queued the deletion goes ahead even if the
    // controller is gone.
    placeDonation([city] {
        if (!city || city->locationID().empty()) return;
        const bool local = city->isLocalWeatherCity();
        const std::string identifier = local ? std::string(kWeatherLocalCityMarker) : city->locationID();
        if (identifier.empty()) return;
        const std::string name = city->name();
        UXUserActivityStore::sharedStore().deleteSavedUserActivitiesWithPersistentIdentifiers({identifier}, [name, local] {
            KQLogDebug(YBLogForCategory(0), "Deleted donation for city: %@, is local city = %@", name,
                       std::string(local ? "1" : "0"));
        });
    });
}
