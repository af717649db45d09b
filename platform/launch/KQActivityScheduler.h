#pragma once

// Background activities: work the launch manager runs when its criteria are
// met (after a delay, on a repeating interval, only on external power...).
// Time counts on the continuous clock, so a delay keeps running through
// device sleep.
//
// Every registration first calls the handler once in state CheckIn, with
// `copyCriteria` showing the criteria in effect (nil for a plain check-in
// with none). When the activity falls due the handler runs in state Run; it
// either finishes before returning (the activity is then done), or sets
// Continue and later Done from any queue, or Defer to be run again later.
// A repeating activity waits for its next interval once done.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQValue.h"

enum class KQActivityState : int64_t {
    CheckIn = 0,
    Wait = 1,
    Run = 2,
    Defer = 3,
    Continue = 4,
    Done = 5,
};

// Criteria keys and values.
extern const char* const KQActivityDelayKey;          // "Delay", seconds (integer)
extern const char* const KQActivityGracePeriodKey;    // "GracePeriod", seconds
extern const char* const KQActivityIntervalKey;       // "Interval", seconds between runs
extern const char* const KQActivityRepeatingKey;      // "Repeating", bool
extern const char* const KQActivityPriorityKey;       // "Priority"
extern const char* const KQActivityPriorityMaintenance;  // "Maintenance"
extern const char* const KQActivityPriorityUtility;      // "Utility"
extern const char* const KQActivityAllowBatteryKey;   // "AllowBattery", bool; absent means allowed

// Passed instead of criteria: take whatever the launch configuration (or an
// earlier registration) declared for the identifier.
struct KQActivityCheckInTag {};
inline constexpr KQActivityCheckInTag KQActivityCheckIn{};

class KQActivity;
using KQActivityRef = std::shared_ptr<KQActivity>;

class KQActivity {
public:
    virtual ~KQActivity() = default;
    virtual const std::string& identifier() const = 0;
    virtual KQActivityState state() const = 0;
    // Allowed: Run -> Continue, Done, Defer; Continue -> Done, Defer. Anything
    // else, or an activity that was unregistered or registered anew, is refused.
    virtual bool setState(KQActivityState state) = 0;
    // A dictionary, or nil when the activity has no criteria.
    virtual KQValue copyCriteria() const = 0;
};

class KQActivityScheduler {
public:
    using Handler = std::function<void(const KQActivityRef& activity)>;

    // Handlers run on the scheduler's own serial queue. Registering an
    // identifier again replaces its criteria and handler; the earlier
    // activity object goes stale.
    static void registerActivity(const std::string& identifier, const KQDictionary& criteria, Handler handler);
    static void registerActivity(const std::string& identifier, KQActivityCheckInTag, Handler handler);
    static void unregister(const std::string& identifier);
};
