#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"

#include "platform/core/KQCache.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/intl/KQDateFormatter.h"
#include "sync-support/JYWLog.h"

namespace {

constexpr const char* kNoDate = "00000000/0000";

struct DateTextCache {
    KQUnfairLock lock;
    KQCache<double, std::string> texts{ZAVDebugDescDateCacheCountLimit};
    std::shared_ptr<KQDateFormatter> formatter;

    static std::shared_ptr<DateTextCache> shared() {
        return KQShared<DateTextCache>::get([] {
            auto cache = std::make_shared<DateTextCache>();
            cache->formatter = KQDateFormatter::init();
            cache->formatter->setDateFormat(ZAVDebugDescDateFormat);
            cache->formatter->setTimeZone(KQTimeZone::systemTimeZone());
            return cache;
        });
    }
};

std::string dateText(const std::optional<KQDate>& date)
{
    if (!date)
        return kNoDate;
    auto cache = DateTextCache::shared();
    KQUnfairLockGuard guard(cache->lock);
    const double key = date->timeIntervalSinceReferenceDate();
    if (auto cached = cache->texts.find(key))
        return *cached;
    auto text = cache->formatter->stringFromDate(*date);
    if (!text || text->empty())
        return kNoDate;
    cache->texts.setObjectForKey(*text, key);
    return *text;
}

}  // namespace

std::string dbs_debugDesc(const KQCalendarItem& item)
{
    std::string title = "(nil)";
    if (auto text = item.title()) {
        title = JYWLog::obfuscate()
            ? KQFormat("[%08lx]", static_cast<unsigned long>(KQString::stringHash(*text) & 0xffffffffu))
            : *text;
    }
    std::optional<KQDate> date;
    if (auto event = kq::as<const KQCalendarEvent>(&item))
        date = event->startDate();
    else if (auto reminder = kq::as<const KQCalendarReminder>(&item))
        date = reminder->dueDate();
    return "\"" + title + "\"." + dateText(date);
}

std::string dbs_garbageUUID() { return "GARBAGE:" + KQUUID::random().UUIDString(); }

std::optional<std::string> ZAVIdentifierForCalendarEntity(const std::shared_ptr<const KQObject>& entity)
{
    if (auto source = kq::as<const KQCalendarSource>(entity))
        return source->sourceIdentifier();
    if (auto calendar = kq::as<const KQCalendar>(entity))
        return calendar->calendarIdentifier();
    if (kq::as<const KQCalendarEvent>(entity) || kq::as<const KQCalendarReminder>(entity))
        return kq::as<const KQCalendarItem>(entity)->uniqueIdentifier();
    return std::nullopt;
}

size_t kq::detail::debugDescCachedDateCount()
{
    auto cache = DateTextCache::shared();
    KQUnfairLockGuard guard(cache->lock);
    return cache->texts.count();
}
