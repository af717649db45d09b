#pragma once

// The span of events and reminders the phone sends to the watch: around the
// moment a full or nightly sync set it, as wide as the watch's build allows,
// with a cutoff for completed reminders. Full windows are set around now and
// stored in the pairing's tiny store; delta windows reuse the stored one.

#include <memory>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQUnfairLock.h"

class KQCalendarItem;
class KQCalendarStore;
class KQTimeZone;
class ZAVTinyStore;

inline constexpr const char ZAVSyncWindowStartKey[] = "windowStart";
inline constexpr const char ZAVSyncWindowEndKey[] = "windowEnd";
inline constexpr const char ZAVSyncWindowTestStartKey[] = "testWindowStart";
inline constexpr const char ZAVSyncWindowTestEndKey[] = "testWindowEnd";
// Watch builds from this one on get the wide spans.
inline constexpr const char ZAVSyncWindowWideSpansWatchBuild[] = "16A0";
// Reminders completed more than this before the window's "now" are not sent.
inline constexpr double ZAVSyncWindowTaskCutoffInterval = 1209600;

class ZAVSyncWindow : public KQObject {
    KQ_CLASS(ZAVSyncWindow, KQObject)

public:
    static std::shared_ptr<ZAVSyncWindow> initForFullSyncTinyStore(bool fullSync, std::shared_ptr<ZAVTinyStore> tinyStore);

    bool eventInWindowInStore(const std::shared_ptr<KQCalendarItem>& item, const std::shared_ptr<KQCalendarStore>& store);
    bool eventInFutureInStore(const std::shared_ptr<KQCalendarItem>& item, const std::shared_ptr<KQCalendarStore>& store);
    // Whether the clock (seconds since the reference date) moved far enough
    // from the window's "now" to call for a nightly sync.
    bool shouldSyncBasedOnTime(double time);

    KQDate startDate() const;
    void setStartDate(const KQDate& date);
    KQDate endDate() const;
    void setEndDate(const KQDate& date);
    double spanStart() const;
    void setSpanStart(double value);
    double spanEnd() const;
    void setSpanEnd(double value);
    double taskCutoff() const;
    void setTaskCutoff(double value);
    std::shared_ptr<KQTimeZone> timeZone() const;
    void setTimeZone(std::shared_ptr<KQTimeZone> zone);
    KQDate taskCutoffDate() const;
    void setTaskCutoffDate(const KQDate& date);

    double fwdDaysToSync() const { return fwdDaysToSync_; }
    double revDaysToSync() const { return revDaysToSync_; }
    double dontSyncDays() const { return dontSyncDays_; }

protected:
    ZAVSyncWindow() = default;

private:
    void _setWindowToNow();
    void _loadLastSyncWindow();
    void _computeDerived();
    double _spanNowTime() const;
    bool _eventInWindowInStore(const std::shared_ptr<KQCalendarItem>& item, const std::shared_ptr<KQCalendarStore>& store);
    double _getWindowStart();
    double _getWindowEnd();
    double _getTestWindowStart();
    double _getTestWindowEnd();

    mutable KQUnfairLock lock_;
    std::shared_ptr<ZAVTinyStore> tinyStore_;
    double fwdDaysToSync_ = 0;
    double revDaysToSync_ = 0;
    double dontSyncDays_ = 0;
    KQDate startDate_;
    KQDate endDate_;
    double spanStart_ = 0;
    double spanEnd_ = 0;
    double taskCutoff_ = 0;
    std::shared_ptr<KQTimeZone> timeZone_;
    KQDate taskCutoffDate_;
};
