#pragma once

// Midnights the interface reads again and again, computed once per day in the
// system zone and the current calendar: the start of today, the rolling week,
// month and year (the midnights 6 days, a month less a day and a year less a
// day before today's), the midnight that ends today and the minute before
// it. The cache recomputes at midnight (a wall-clock timer, so virtual in
// tests), on a significant time change and on a change of the system zone,
// and then tells each observer once, on the main queue. Main thread.

#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/notify/KQNotificationCenter.h"

class XJDateCache;

class XJDateCacheObserver {
public:
    virtual ~XJDateCacheObserver() = default;
    // The name of what moved it: XJDateCacheMidnightNotification,
    // KQSignificantTimeChangeNotification or KQSystemTimeZoneDidChangeNotification.
    virtual void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) = 0;
};

inline constexpr const char XJDateCacheMidnightNotification[] = "XJDateCacheMidnightNotification";

class XJDateCache : public KQObject {
    KQ_CLASS(XJDateCache, KQObject)

public:
    // On the current calendar, read again at each change (a new zone included).
    static std::shared_ptr<XJDateCache> init();
    // On the calendar given (its zone and first weekday), kept for the cache's life.
    static std::shared_ptr<XJDateCache> initWithCalendar(std::shared_ptr<KQGregorianCalendar> calendar);
    ~XJDateCache() override;

    // Held weakly; adding twice keeps one.
    void registerObserver(const std::shared_ptr<XJDateCacheObserver>& observer);
    void unregisterObserver(const std::shared_ptr<XJDateCacheObserver>& observer);

    const KQDate& startOfTodayMidnight() const { return today_; }
    const KQDate& startOfRollingWeekMidnight() const { return week_; }
    const KQDate& startOfRollingMonthMidnight() const { return month_; }
    const KQDate& startOfRollingYearMidnight() const { return year_; }
    const KQDate& endOfDayMidnight() const { return endOfDay_; }
    const KQDate& oneMinuteBeforeEndOfDayMidnight() const { return minuteBefore_; }
    bool isDateInToday(const KQDate& date) const { return date >= today_ && date < endOfDay_; }
    // Saturday or Sunday in the system zone.
    bool isDateInWeekend(const KQDate& date) const;
    // Whether a weekday number (1 = Sunday) falls on the current locale's weekend.
    bool isDayOfWeekNumberOnWeekend(int64_t weekday) const;
    const std::shared_ptr<KQGregorianCalendar>& calendar() const { return calendar_; }

protected:
    XJDateCache() = default;

private:
    void _recompute();
    void _update(const std::string& name);
    void _armMidnightTimer();

    std::shared_ptr<KQGregorianCalendar> calendar_;
    bool calendarGiven_ = false;
    KQDate today_, week_, month_, year_, endOfDay_, minuteBefore_;
    KQWeakSet<XJDateCacheObserver> observers_;
    KQTimerSourceRef timer_;
    KQObserverToken zoneToken_, timeToken_;
};
