/*
 * Keeps the process-wide record of user activities. Making an activity current also saves it and
 * writes a journal line; invalidating one clears the current slot but leaves it saved until it is
 * deleted by identifier. One mutex guards all three members, and the getters return copies taken
 * under it.
 */
#include "platform/ui/UXUserActivity.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(UXPlayVoicemailIntent)

UXUserActivityStore& UXUserActivityStore::sharedStore()
{
    // A test starts with an empty store, as a new process would.
    static UXUserActivityStore store;
    // The hook is added once, however often the store is asked for.
    static std::once_flag once;
    std::call_once(once, [] { kq::detail::addTestResetHook([] { store._reset(); }); });
    return store;
}

void UXUserActivityStore::becomeCurrent(const std::shared_ptr<UXUserActivity>& activity)
{
    if (!activity) return;
    std::lock_guard lock(mutex_);
    current_ = activity;
    // Saving the same object again moves it to the end instead of listing it twice. Objects are
    // compared by pointer, so two activities with equal identifiers are both kept.
    std::erase(saved_, activity);
    saved_.push_back(activity);
    journal_.push_back("current " + activity->activityType + " " + activity->persistentIdentifier);
}

void UXUserActivityStore::invalidate(const std::shared_ptr<UXUserActivity>& activity)
{
    if (!activity) return;
    std::lock_guard lock(mutex_);
    if (current_ == activity) current_.reset();
    // Journaled even if another activity is the current one, which then stays current.
    journal_.push_back("invalidate " + activity->activityType + " " + activity->persistentIdentifier);
}

std::shared_ptr<UXUserActivity> UXUserActivityStore::currentActivity() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

void UXUserActivityStore::deleteSavedUserActivitiesWithPersistentIdentifiers(const std::vector<std::string>& identifiers,
                                                                            std::function<void()> completion)
{
    {
        std::lock_guard lock(mutex_);
        std::erase_if(saved_, [&](const auto& activity) {
            return std::find(identifiers.begin(), identifiers.end(), activity->persistentIdentifier) != identifiers.end();
        });
        std::string line = "delete ";
        for (size_t i = 0; i < identifiers.size(); ++i) line += (i ? "," : "") + identifiers[i];
        journal_.push_back(line);
    }
    // Queued after the lock is released, and also when no saved activity matched.
    if (completion) KQQueue::global(KQQoS::Utility)->async(std::move(completion));
}

std::vector<std::shared_ptr<UXUserActivity>> UXUserActivityStore::savedActivities() const
{
    std::lock_guard lock(mutex_);
    return saved_;
}

std::vector<std::string> UXUserActivityStore::_journal() const
{
    std::lock_guard lock(mutex_);
    return journal_;
}

void UXUserActivityStore::_reset()
{
    std::lock_guard lock(mutex_);
    current_.reset();
    saved_.clear();
    journal_.clear();
}
