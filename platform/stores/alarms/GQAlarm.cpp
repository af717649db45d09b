/*
 * Keeps alarms in a property list and watches that file by polling. saveAlarms writes alarms out
 * as dictionaries; nextAlarmsForDate reads them back, dates each one from the asked date, then
 * sorts and cuts the list. The manager caches no alarms, so each query reads the file again, and
 * its only memory of the store is the last signature seen. A timer on the main queue compares that
 * signature with the file's, so a save in this process is noticed the same way as a write by
 * another one.
 */
#include "platform/stores/alarms/GQAlarm.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(GQAlarm)
KQ_REGISTER_CLASS(GQAlarmManager)

namespace {

std::string storePath() { return KQRoot::resolve(GQAlarmStorePath); }

// Only year, month and day are taken from the given date, so its own time of day never leaks into
// the result. Empty when the calendar can make no date of the components.
std::optional<KQDate> wallTimeOnDayOf(const KQGregorianCalendar& calendar, const KQDate& day, int64_t hour,
                                      int64_t minute) {
    auto components = calendar.componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, day);
    components.hour = hour;
    components.minute = minute;
    components.second = 0;
    return calendar.dateFromComponents(components);
}

// What changes when the file is replaced or edited in place.
std::string fileSignature() {
    struct stat st {};
    // An empty signature stands for a file that cannot be examined. A real one always holds
    // separators, so the two cannot be confused, and checkForChanges relies on that.
    if (::stat(storePath().c_str(), &st) != 0) return {};
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

std::shared_ptr<GQAlarm> GQAlarm::alarmWithHourMinute(int64_t hour, int64_t minute) {
    auto alarm = std::shared_ptr<GQAlarm>(new GQAlarm());
    // Out-of-range input is clamped, not refused: 25 and 70 become 23:59 with the identifier
    // "alarm-23-59". The identifier comes from the time alone, so two alarms made here for the
    // same time share it.
    alarm->hour_ = std::clamp<int64_t>(hour, 0, 23);
    alarm->minute_ = std::clamp<int64_t>(minute, 0, 59);
    alarm->alarmID_ = "alarm-" + std::to_string(alarm->hour_) + "-" + std::to_string(alarm->minute_);
    return alarm;
}

std::shared_ptr<GQAlarm> GQAlarm::alarmWithDictionary(const KQDictionary& entry) {
    const KQValue id = entry.get("alarmID"), hour = entry.get("hour"), minute = entry.get("minute");
    if (!id.isString() || id.stringValue().empty() || !hour.isInteger() || !minute.isInteger()) return nullptr;
    // Unlike alarmWithHourMinute, stored values are not clamped: an entry with hour 24 is refused
    // whole.
    if (hour.integerValue() < 0 || hour.integerValue() > 23 || minute.integerValue() < 0 || minute.integerValue() > 59)
        return nullptr;
    auto alarm = std::shared_ptr<GQAlarm>(new GQAlarm());
    alarm->alarmID_ = id.stringValue();
    alarm->hour_ = hour.integerValue();
    alarm->minute_ = minute.integerValue();
    auto flag = [&](const char* key, bool otherwise) {
        const KQValue value = entry.get(key);
        // A value of another type counts as absent and takes the default.
        return value.isBool() ? value.boolValue() : otherwise;
    };
    alarm->enabled_ = flag("enabled", true);
    alarm->sleep_ = flag("sleep", false);
    alarm->thisDevice_ = flag("thisDevice", true);
    if (entry.get("snoozedUntil").isDate()) alarm->snoozedUntil_ = entry.get("snoozedUntil").dateValue();
    return alarm;
}

KQDate GQAlarm::nextFireDateFromDate(const KQDate& date) const {
    // A snooze ending exactly at the date still counts. One that ended earlier is ignored but not
    // cleared, so it is still written out by dictionaryRepresentation.
    if (snoozedUntil_ && *snoozedUntil_ >= date) return *snoozedUntil_;
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto today = wallTimeOnDayOf(*calendar, date, hour_, minute_);
    // For a 07:00 alarm, asking at 06:30 or at 07:00:00 gives today 07:00; asking at 07:00:01
    // falls through to tomorrow.
    if (today && *today >= date) return *today;
    // Stepping by a calendar day and setting the wall time again keeps 07:00 at 07:00 when the
    // clocks change overnight, where adding 86400 seconds would shift it by the change. The fixed
    // interval below serves only when the calendar gives no date.
    auto tomorrow = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, date);
    auto next = tomorrow ? wallTimeOnDayOf(*calendar, *tomorrow, hour_, minute_) : std::nullopt;
    return next ? *next : date.dateByAddingTimeInterval(86400);
}

KQDictionary GQAlarm::dictionaryRepresentation() const {
    KQDictionary entry{{"alarmID", alarmID_}, {"hour", hour_},        {"minute", minute_},
                       {"enabled", enabled_}, {"sleep", sleep_},      {"thisDevice", thisDevice_}};
    // The fire date and the snoozed flag are left out of the entry, since nextAlarmsForDate works
    // them out anew for each query.
    if (snoozedUntil_) entry.set("snoozedUntil", *snoozedUntil_);
    return entry;
}

std::shared_ptr<GQAlarmManager> GQAlarmManager::init() {
    auto manager = std::shared_ptr<GQAlarmManager>(new GQAlarmManager());
    // Taken before the timer starts, so a store that already exists is not announced as a change
    // on the first tick.
    manager->signature_ = fileSignature();
    manager->timer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, 0.25, 0.25, 0.05);
    // The manager owns the timer and the timer its handler, so a strong reference here would form
    // a cycle and the destructor that cancels the timer would never run.
    std::weak_ptr<GQAlarmManager> weak = manager;
    manager->timer_->setEventHandler([weak] {
        if (auto strong = weak.lock()) strong->checkForChanges();
    });
    manager->timer_->resume();
    return manager;
}

GQAlarmManager::~GQAlarmManager() {
    if (timer_) timer_->cancel();
}

void GQAlarmManager::checkForChanges() {
    std::string now = fileSignature();
    // A store that stays missing compares equal as empty to empty, so the reset is posted once and
    // not on every tick.
    if (now == signature_) return;
    const bool reset = now.empty();
    // Stored before posting, so an observer that calls checkForChanges again does not post the
    // same change twice.
    signature_ = std::move(now);
    KQNotificationCenter::defaultCenter().postNotificationName(
        reset ? GQAlarmManagerStateReset : GQAlarmManagerAlarmsChanged, this);
}

QIFuture<GQAlarmList>::Ref GQAlarmManager::nextAlarmsForDate(const KQDate& date, size_t maxCount,
                                                              bool includeSleepAlarm) {
    KQErrorRef error;
    const KQValue stored = KQPlist::read(storePath(), &error);
    // Only a missing file means "no alarms". Any other failed read, or a list without an "alarms"
    // array, ends in the error below, while a single malformed entry is just skipped.
    if (stored.isNil() && error && error->code() == KQFileNoSuchFileError) return QIFuture<GQAlarmList>::futureWithResult({});
    if (!stored.isDictionary() || !stored.dictionaryValue().get("alarms").isArray())
        return QIFuture<GQAlarmList>::futureWithError(KQError::make(GQAlarmErrorDomain, GQAlarmErrorUnreadableStore,
                                                                    {{"path", storePath()}}));
    std::vector<std::shared_ptr<GQAlarm>> alarms;
    for (const auto& value : stored.dictionaryValue().get("alarms").arrayValue()) {
        if (!value.isDictionary()) continue;
        auto alarm = GQAlarm::alarmWithDictionary(value.dictionaryValue());
        if (!alarm || (alarm->sleep_ && !includeSleepAlarm)) continue;
        // The alarm was made afresh for this query, so setting its date affects no other caller.
        // From here on its nextFireDate answers relative to the asked date instead of now.
        alarm->fireDate_ = alarm->nextFireDateFromDate(date);
        alarm->snoozed_ = alarm->snoozedUntil_ && *alarm->snoozedUntil_ >= date;
        alarms.push_back(std::move(alarm));
    }
    // Sorting must come before the cut, or the soonest alarms could be dropped. Disabled alarms
    // are not filtered out and count toward maxCount; isActiveAndEnabledForThisDevice tells them
    // apart.
    std::stable_sort(alarms.begin(), alarms.end(), [](const auto& a, const auto& b) { return *a->fireDate_ < *b->fireDate_; });
    if (alarms.size() > maxCount) alarms.resize(maxCount);
    return QIFuture<GQAlarmList>::futureWithResult(GQAlarmList(alarms.begin(), alarms.end()));
}

bool GQAlarmManager::saveAlarms(const GQAlarmList& alarms, KQErrorRef* error) {
    KQArray entries;
    // Every element must be non-null, as each is dereferenced without a check.
    for (const auto& alarm : alarms) entries.add(alarm->dictionaryRepresentation());
    const std::string path = storePath();
    // The folder, the path up to its last slash, is created first so that the first save has
    // somewhere to write. The answer returned is that of the write alone.
    KQFileManager::defaultManager()->createDirectoryAtPath(path.substr(0, path.rfind('/')), true, {}, error);
    return KQPlist::write(KQDictionary{{"alarms", entries}}, path, KQPlistFormat::XML, std::nullopt, error);
}
