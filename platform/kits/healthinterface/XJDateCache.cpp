/*
 * Computes the day boundaries in one pass and renews them when the day, the clock or the zone
 * moves. Construction fills them, arms a timer for the coming midnight and subscribes to two
 * notifications. Timer and notifications all lead to _update on the main queue, which recomputes,
 * arms the next timer and then calls the observers.
 */
#include "platform/kits/healthinterface/XJDateCache.h"

#include <algorithm>

#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQSystemTimeNotifications.h"

KQ_REGISTER_CLASS(XJDateCache)

std::shared_ptr<XJDateCache> XJDateCache::init() { return initWithCalendar(nullptr); }

std::shared_ptr<XJDateCache> XJDateCache::initWithCalendar(std::shared_ptr<KQGregorianCalendar> calendar) {
    auto cache = std::shared_ptr<XJDateCache>(new XJDateCache());
    cache->calendarGiven_ = calendar != nullptr;
    cache->calendar_ = std::move(calendar);
    cache->_recompute();
    // Arming reads endOfDay_, so it follows _recompute, and it calls shared_from_this, which needs
    // the cache already owned by a shared_ptr; the constructor could not do this.
    cache->_armMidnightTimer();
    std::weak_ptr<XJDateCache> weak = cache;
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {KQSystemTimeZoneDidChangeNotification, KQSignificantTimeChangeNotification}) {
        // Weak, or the block would keep the cache alive and its destructor, which unsubscribes,
        // would not run.
        auto token = center.addObserverForName(name, nullptr, KQQueue::main(), [weak, name](const KQNotification&) {
            if (auto strong = weak.lock()) strong->_update(name);
        });
        (name == KQSystemTimeZoneDidChangeNotification ? cache->zoneToken_ : cache->timeToken_) = token;
    }
    return cache;
}

XJDateCache::~XJDateCache() {
    KQNotificationCenter::defaultCenter().removeObserver(zoneToken_);
    KQNotificationCenter::defaultCenter().removeObserver(timeToken_);
    if (timer_) timer_->cancel();
}

void XJDateCache::registerObserver(const std::shared_ptr<XJDateCacheObserver>& observer) { observers_.add(observer); }
void XJDateCache::unregisterObserver(const std::shared_ptr<XJDateCacheObserver>& observer) { observers_.remove(observer); }

void XJDateCache::_recompute() {
    // Read again: the zone may be the one that just changed.
    if (!calendarGiven_) calendar_ = KQGregorianCalendar::currentCalendar();
    const KQDate now = KQDate::now();
    today_ = calendar_->startOfDayForDate(now);
    // Works from today_, set just above. With today 15 March 2026, one month back is 15 February
    // and the day after it 16 February; a year gives 16 March 2025. A failed calendar step yields
    // today_.
    auto back = [this](KQCalendarUnit unit, int64_t amount) {
        auto moved = calendar_->dateByAddingUnit(unit, -amount, today_);
        auto next = moved ? calendar_->dateByAddingUnit(KQCalendarUnitDay, 1, *moved) : std::nullopt;
        return next ? calendar_->startOfDayForDate(*next) : today_;
    };
    week_ = calendar_->startOfDayForDate(calendar_->dateByAddingUnit(KQCalendarUnitDay, -6, today_).value_or(today_));
    month_ = back(KQCalendarUnitMonth, 1);
    year_ = back(KQCalendarUnitYear, 1);
    auto tomorrow = calendar_->dateByAddingUnit(KQCalendarUnitDay, 1, today_);
    // A calendar day, because one with a daylight saving change is not 86400 seconds long; the
    // fixed length serves only when the calendar gives no date.
    endOfDay_ = calendar_->startOfDayForDate(tomorrow.value_or(today_.dateByAddingTimeInterval(86400)));
    minuteBefore_ = endOfDay_.dateByAddingTimeInterval(-60);
}

void XJDateCache::_armMidnightTimer() {
    if (timer_) timer_->cancel();
    std::weak_ptr<XJDateCache> weak = std::static_pointer_cast<XJDateCache>(shared_from_this());
    // Midnight may pass between _recompute and here; the clamp then makes the wait zero instead of
    // negative.
    const double wait = std::max(0.0, endOfDay_.timeIntervalSinceNow());
    timer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Wall, wait, 0, 0);
    timer_->setEventHandler([weak] {
        if (auto strong = weak.lock()) strong->_update(XJDateCacheMidnightNotification);
    });
    timer_->resume();
}

void XJDateCache::_update(const std::string& name) {
    _recompute();
    _armMidnightTimer();
    for (const auto& observer : observers_.allObjects()) observer->dateCacheDidUpdateOnNotification(*this, name);
}

bool XJDateCache::isDayOfWeekNumberOnWeekend(int64_t weekday) const {
    const auto days = KQLocale::currentLocale()->weekendDays();
    return std::find(days.begin(), days.end(), weekday) != days.end();
}

// Fixed days, unlike isDayOfWeekNumberOnWeekend: where the locale's weekend is Friday and
// Saturday, a Sunday counts here but not there.
bool XJDateCache::isDateInWeekend(const KQDate& date) const {
    const int64_t weekday = calendar_->component(KQCalendarUnitWeekday, date);
    return weekday == 1 || weekday == 7;
}
