/*
 * Builds a census of a time span either by counting the local calendars or by copying the numbers
 * out of a received message. Both ways start from the same bare span object with zero counts. To
 * check a received census, a second one is counted over its exact dates and the two are compared
 * by span and master count. Whether the census is used at all depends on the watch build, the kind
 * of device and a preference.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVValidationWrapper)

namespace {

struct DescriptionFormatter {
    KQUnfairLock lock;
    std::shared_ptr<KQDateFormatter> formatter;
};

std::string describe(const KQDate& date)
{
    // One formatter is made on first use and shared by later calls, with its lock stored beside it
    // so that only one thread formats at a time. The time zone is the one read when the formatter
    // was made. Output stops at the minute: 14:07:45 on 5 March 2024 gives 20240305/1407.
    auto shared = KQShared<DescriptionFormatter>::get([] {
        auto made = std::make_shared<DescriptionFormatter>();
        made->formatter = KQDateFormatter::init();
        made->formatter->setDateFormat("yyyyMMdd/HHmm");
        made->formatter->setTimeZone(KQTimeZone::systemTimeZone());
        return made;
    });
    KQUnfairLockGuard guard(shared->lock);
    return shared->formatter->stringFromDate(date).value_or("");
}

}  // namespace

std::shared_ptr<ZAVValidationWrapper> ZAVValidationWrapper::withSpan(const KQDate& start, const KQDate& end)
{
    std::shared_ptr<ZAVValidationWrapper> census(new ZAVValidationWrapper());
    census->start_ = start;
    census->end_ = end;
    return census;
}

std::shared_ptr<ZAVValidationWrapper> ZAVValidationWrapper::validationWrapperForRightNow()
{
    const KQDate now = KQDate::now();
    // The span is in seconds: 1209600 / 86400 = 14 days from now.
    auto census = withSpan(now, KQDate(now.timeIntervalSinceReferenceDate() + ZAVValidationSpan));
    census->_countEvents();
    return census;
}

// Takes only the dates from the other census, never its counts. Using a fresh "now" instead would
// shift the span, and the two could then not compare equal.
std::shared_ptr<ZAVValidationWrapper> ZAVValidationWrapper::validationWrapperForSameSpan(const ZAVValidationWrapper& other)
{
    auto census = withSpan(other.start_, other.end_);
    census->_countEvents();
    return census;
}

std::shared_ptr<ZAVValidationWrapper> ZAVValidationWrapper::validationWrapperForPb(const ZAVPBValidationWrapper& message)
{
    // The counts are the sender's, so nothing is counted here; a call to _countEvents would
    // overwrite them and the alert flag with local values.
    auto census = withSpan(KQDate(message.startDate()), KQDate(message.endDate()));
    census->masterCount_ = static_cast<int64_t>(message.masterCount());
    census->occurrenceCount_ = static_cast<int64_t>(message.occurrenceCount());
    census->showAlert_ = message.showAlert();
    return census;
}

bool ZAVValidationWrapper::validationEnabled()
{
    // Only the first three characters count, so 17A577 is compared as 17A and passes, while 15U70
    // becomes 15U and fails. An unknown build becomes an empty string, which sorts below the
    // minimum and turns the census off.
    const std::string build = ZWTargetDeviceSystemBuildVersion().value_or("").substr(0, 3);
    if (KQString::compareNumeric(build, ZAVValidationMinimumWatchBuild) < 0 || !JYWLog::isInternalDevice())
        return false;
    bool exists = false;
    KQValue enabled = KQPreferences::sharedInstance()->valueForKey(ZAVCalendarSyncDebugDomain, ZAVValidationEnabledKey, &exists);
    // A preference that was never set means enabled; only a stored false value turns it off.
    return !exists || enabled.boolValue();
}

void ZAVValidationWrapper::_countEvents()
{
    // Reset first because the loops below add to the counts, so a repeated call does not double
    // them. If no store can be opened, both stay zero.
    masterCount_ = 0;
    occurrenceCount_ = 0;
    // A connection for this count alone; two span queries per synced calendar,
    // no event read.
    if (auto store = KQCalendarStore::init()) {
        for (auto& source : store->sources()) {
            if (!ZAVShouldSyncSource(source))
                continue;
            for (auto& calendar : source->calendarsForEntityType(KQCalendarItemKind::Event)) {
                if (!ZAVShouldSyncCalendar(store, calendar))
                    continue;
                // A series counts once here and once per occurrence below: a daily event across
                // the fourteen days adds 1 to the masters and about 14 to the occurrences.
                masterCount_ += static_cast<int64_t>(store->masterEventIDsWithOccurrencesInCalendar(calendar, start_, end_).size());
                occurrenceCount_ += static_cast<int64_t>(store->occurrencesInCalendar(calendar, start_, end_).size());
            }
        }
    }
    showAlert_ = KQPreferences::sharedInstance()->boolForKey(ZAVCalendarSyncDebugDomain, ZAVValidationAlertEnabledKey);
}

bool ZAVValidationWrapper::isEqual(const KQObject& other) const
{
    // An object of another class casts to null and compares unequal.
    auto* census = dynamic_cast<const ZAVValidationWrapper*>(&other);
    return census && census->start_ == start_ && census->end_ == end_ && census->masterCount_ == masterCount_;
}

uint64_t ZAVValidationWrapper::hash() const
{
    // Must stay in step with isEqual: a field added here but not there would give equal censuses
    // different hashes and break lookups in hashed collections.
    const KQArray key{KQValue(start_), KQValue(end_), KQValue(masterCount_)};
    return KQValue(key).hash();
}

std::string ZAVValidationWrapper::description() const
{
    return KQFormat("<%@:%p start:%@ end:%@ masterCount:%d occurrenceCount:%d>", className(),
                    static_cast<const void*>(this), describe(start_), describe(end_), masterCount_, occurrenceCount_);
}
