#pragma once

// The alarm store: the user's alarms of the watch alarm app, kept in a
// property list under the root (GQAlarmStorePath): {"alarms": [{"alarmID",
// "hour", "minute", "enabled" (default true), "sleep" (default false),
// "thisDevice" (default true), "snoozedUntil" (a date, optional)}]}.
//
// A manager answers the next alarms from a date as a future and posts
// GQAlarmManagerAlarmsChanged when the store changes (also when another
// process writes it) and GQAlarmManagerStateReset when the store goes away,
// on the default centre with itself as the object, on the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/dispatch/QIFuture.h"

inline constexpr const char GQAlarmStorePath[] = "/var/owner/Library/Alarms/Alarms.plist";
inline constexpr const char GQAlarmManagerAlarmsChanged[] = "GQAlarmManagerAlarmsChanged";
inline constexpr const char GQAlarmManagerStateReset[] = "GQAlarmManagerStateReset";

inline constexpr const char GQAlarmErrorDomain[] = "GQAlarmErrorDomain";
inline constexpr int64_t GQAlarmErrorUnreadableStore = 1;

class GQAlarm : public KQObject {
    KQ_CLASS(GQAlarm, KQObject)

public:
    // An enabled alarm of this device at that wall time, next ringing from now.
    static std::shared_ptr<GQAlarm> alarmWithHourMinute(int64_t hour, int64_t minute);
    // One store entry; none when it has no identifier or an hour or minute out of range.
    static std::shared_ptr<GQAlarm> alarmWithDictionary(const KQDictionary& entry);

    // The next ring at or after `date`: the snooze end while snoozed, else the
    // alarm's wall time today or, once passed, tomorrow.
    KQDate nextFireDateFromDate(const KQDate& date) const;
    // As answered by the manager: from the date it was asked for; else from now.
    KQDate nextFireDate() const { return fireDate_ ? *fireDate_ : nextFireDateFromDate(KQDate::now()); }
    bool isSnoozed() const { return snoozed_; }
    const std::string& alarmIDString() const { return alarmID_; }
    bool isActiveAndEnabledForThisDevice() const { return enabled_ && thisDevice_; }
    bool isSleepAlarm() const { return sleep_; }
    int64_t hour() const { return hour_; }
    int64_t minute() const { return minute_; }

    KQDictionary dictionaryRepresentation() const;

protected:
    GQAlarm() = default;

private:
    friend class GQAlarmManager;
    std::string alarmID_;
    int64_t hour_ = 0, minute_ = 0;
    bool enabled_ = true, sleep_ = false, thisDevice_ = true, snoozed_ = false;
    std::optional<KQDate> snoozedUntil_, fireDate_;
};

using GQAlarmRef = std::shared_ptr<const GQAlarm>;
using GQAlarmList = std::vector<GQAlarmRef>;

class GQAlarmManager : public KQObject {
    KQ_CLASS(GQAlarmManager, KQObject)

public:
    static std::shared_ptr<GQAlarmManager> init();
    ~GQAlarmManager() override;

    // Up to `maxCount` alarms ringing at or after `date`, soonest first (the
    // store's order among equal times); the sleep alarm only when asked for.
    // An unreadable store finishes the future with an error; a missing one
    // with no alarm.
    QIFuture<GQAlarmList>::Ref nextAlarmsForDate(const KQDate& date, size_t maxCount, bool includeSleepAlarm);

    // Replaces the store (atomically); the managers see it as a change.
    static bool saveAlarms(const GQAlarmList& alarms, KQErrorRef* error = nullptr);

    // Compares the store with what was last seen and posts the change; the
    // manager's timer calls it every quarter second.
    void checkForChanges();

protected:
    GQAlarmManager() = default;

private:
    std::string signature_;
    KQTimerSourceRef timer_;
};
