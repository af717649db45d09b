#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/log/KQLog.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVSyncWindow)

namespace {

constexpr double kDay = 24 * 3600;

const KQLogHandle& windowLog()
{
    static const KQLogHandle log = KQLogCreate("com.orvane.datebooksync", "syncWindow");
    return log;
}


}  // namespace

std::shared_ptr<ZAVSyncWindow> ZAVSyncWindow::initForFullSyncTinyStore(bool fullSync, std::shared_ptr<ZAVTinyStore> tinyStore)
{
    std::shared_ptr<ZAVSyncWindow> window(new ZAVSyncWindow());
    window->tinyStore_ = std::move(tinyStore);
    // Without a watch build the comparison sees "", which orders first: the narrow spans.
    const std::string build = ZWTargetDeviceSystemBuildVersion().value_or("");
    if (KQString::compareNumeric(build, ZAVSyncWindowWideSpansWatchBuild) < 0) {
        window->fwdDaysToSync_ = 14;
        window->revDaysToSync_ = 1;
        window->dontSyncDays_ = 2;
    } else {
        window->fwdDaysToSync_ = 730;
        window->revDaysToSync_ = 42;
        window->dontSyncDays_ = 30;
    }
    if (fullSync)
        window->_setWindowToNow();
    else
        window->_loadLastSyncWindow();
    KQLogInfo(windowLog(), "Window: start: %{public}@ end: %{public}@, isFullSync: %d", KQValue(window->startDate()),
              KQValue(window->endDate()), static_cast<int>(fullSync));
    return window;
}

double ZAVSyncWindow::_getWindowStart() { return tinyStore_ ? tinyStore_->getDoubleValueForKeyDefault(ZAVSyncWindowStartKey, 0) : 0; }
double ZAVSyncWindow::_getWindowEnd() { return tinyStore_ ? tinyStore_->getDoubleValueForKeyDefault(ZAVSyncWindowEndKey, 0) : 0; }
double ZAVSyncWindow::_getTestWindowStart()
{
    return tinyStore_ ? tinyStore_->getDoubleValueForKeyDefault(ZAVSyncWindowTestStartKey, 0) : 0;
}
double ZAVSyncWindow::_getTestWindowEnd()
{
    return tinyStore_ ? tinyStore_->getDoubleValueForKeyDefault(ZAVSyncWindowTestEndKey, 0) : 0;
}

void ZAVSyncWindow::_setWindowToNow()
{
    const double testStart = _getTestWindowStart();
    if (testStart != 0) {
        spanStart_ = testStart;
        spanEnd_ = _getTestWindowEnd();
    } else {
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        spanStart_ = now - revDaysToSync_ * kDay;
        spanEnd_ = now + fwdDaysToSync_ * kDay;
        if (tinyStore_) {
            tinyStore_->setDoubleValueForKey(spanStart_, ZAVSyncWindowStartKey);
            tinyStore_->setDoubleValueForKey(spanEnd_, ZAVSyncWindowEndKey);
        }
    }
    _computeDerived();
}

void ZAVSyncWindow::_loadLastSyncWindow()
{
    const double testStart = _getTestWindowStart();
    if (testStart != 0) {
        spanStart_ = testStart;
        spanEnd_ = _getTestWindowEnd();
        _computeDerived();
        return;
    }
    const double start = _getWindowStart();
    const double end = _getWindowEnd();
    if (start == 0 || end == 0) {
        KQLogError(windowLog(), "Asked for incremental sync window when there was no/incomplete previous sync window data");
        _setWindowToNow();
        return;
    }
    spanStart_ = start;
    spanEnd_ = end;
    _computeDerived();
}

double ZAVSyncWindow::_spanNowTime() const { return spanStart_ + revDaysToSync_ * kDay; }

void ZAVSyncWindow::_computeDerived()
{
    KQUnfairLockGuard guard(lock_);
    startDate_ = KQDate(spanStart_);
    endDate_ = KQDate(spanEnd_);
    taskCutoff_ = _spanNowTime() - ZAVSyncWindowTaskCutoffInterval;
    taskCutoffDate_ = KQDate(taskCutoff_);
    timeZone_ = KQTimeZone::defaultTimeZone();
}

bool ZAVSyncWindow::eventInWindowInStore(const std::shared_ptr<KQCalendarItem>& item, const std::shared_ptr<KQCalendarStore>& store)
{
    KQUnfairLockGuard guard(lock_);
    return _eventInWindowInStore(item, store);
}

bool ZAVSyncWindow::_eventInWindowInStore(const std::shared_ptr<KQCalendarItem>& item,
                                          const std::shared_ptr<KQCalendarStore>& store)
{
    if (auto event = kq::as<KQCalendarEvent>(item)) {
        const auto start = event->startDate();
        const auto end = event->endDate() ? event->endDate() : start;
        if (start && *start < endDate_ && *end > startDate_)
            return true;
        if (store
            && store->occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
                event, startDate_, endDate_, false, timeZone_ ? timeZone_->name() : std::string()))
            return true;
        KQLogInfo(windowLog(), "Rejected event: %{public}@ %{public}@", JYWObfuscateText(event->uniqueIdentifier()),
                  JYWObfuscateText(dbs_debugDesc(*event)));
        return false;
    }
    if (auto reminder = kq::as<KQCalendarReminder>(item)) {
        if (auto completed = reminder->completionDate(); completed && *completed < taskCutoffDate_) {
            KQLogInfo(windowLog(), "Rejected reminder: %{public}@ %{public}@",
                      JYWObfuscateText(reminder->uniqueIdentifier()),
                      JYWObfuscateText(dbs_debugDesc(*reminder)));
            return false;
        }
        return true;
    }
    KQLogInfo(windowLog(), "Accepting unknown entity: %{public}@", KQValue(item ? item->description() : std::string("(null)")));
    return true;
}

bool ZAVSyncWindow::eventInFutureInStore(const std::shared_ptr<KQCalendarItem>& item, const std::shared_ptr<KQCalendarStore>& store)
{
    const KQDate now = KQDate::now();
    if (auto event = kq::as<KQCalendarEvent>(item)) {
        if (auto end = event->endDate() ? event->endDate() : event->startDate(); end && *end > now)
            return true;
        std::string zone;
        {
            KQUnfairLockGuard guard(lock_);
            zone = timeZone_ ? timeZone_->name() : std::string();
        }
        if (store
            && store->occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
                event, now, KQDate::distantFuture(), false, zone))
            return true;
        KQLogInfo(windowLog(), "event not in future: %{public}@ \"%@\"",
                  JYWObfuscateText(event->uniqueIdentifier()), JYWObfuscateText(event->title()));
        return false;
    }
    if (auto reminder = kq::as<KQCalendarReminder>(item)) {
        KQDate cutoff;
        {
            KQUnfairLockGuard guard(lock_);
            cutoff = taskCutoffDate_;
        }
        if (auto completed = reminder->completionDate(); completed && *completed < cutoff) {
            KQLogInfo(windowLog(), "reminder not in future: %{public}@",
                      JYWObfuscateText(reminder->uniqueIdentifier()));
            return false;
        }
    }
    return true;
}

bool ZAVSyncWindow::shouldSyncBasedOnTime(double time)
{
    KQUnfairLockGuard guard(lock_);
    const double now = _spanNowTime();
    return time < now || time > now + dontSyncDays_ * kDay;
}

KQDate ZAVSyncWindow::startDate() const { KQUnfairLockGuard guard(lock_); return startDate_; }
void ZAVSyncWindow::setStartDate(const KQDate& date) { KQUnfairLockGuard guard(lock_); startDate_ = date; }
KQDate ZAVSyncWindow::endDate() const { KQUnfairLockGuard guard(lock_); return endDate_; }
void ZAVSyncWindow::setEndDate(const KQDate& date) { KQUnfairLockGuard guard(lock_); endDate_ = date; }
double ZAVSyncWindow::spanStart() const { KQUnfairLockGuard guard(lock_); return spanStart_; }
void ZAVSyncWindow::setSpanStart(double value) { KQUnfairLockGuard guard(lock_); spanStart_ = value; }
double ZAVSyncWindow::spanEnd() const { KQUnfairLockGuard guard(lock_); return spanEnd_; }
void ZAVSyncWindow::setSpanEnd(double value) { KQUnfairLockGuard guard(lock_); spanEnd_ = value; }
double ZAVSyncWindow::taskCutoff() const { KQUnfairLockGuard guard(lock_); return taskCutoff_; }
void ZAVSyncWindow::setTaskCutoff(double value) { KQUnfairLockGuard guard(lock_); taskCutoff_ = value; }
std::shared_ptr<KQTimeZone> ZAVSyncWindow::timeZone() const { KQUnfairLockGuard guard(lock_); return timeZone_; }
void ZAVSyncWindow::setTimeZone(std::shared_ptr<KQTimeZone> zone) { KQUnfairLockGuard guard(lock_); timeZone_ = std::move(zone); }
KQDate ZAVSyncWindow::taskCutoffDate() const { KQUnfairLockGuard guard(lock_); return taskCutoffDate_; }
void ZAVSyncWindow::setTaskCutoffDate(const KQDate& date) { KQUnfairLockGuard guard(lock_); taskCutoffDate_ = date; }
