#pragma once

// The watch calendar's preferences: its synced domain on the active watch
// (named CalendarAppIdentifier), the calendars the watch shows, and the
// calendar app's own defaults. Both calendar bundles carry this module.
//
// "CustomDeselectedCalendarHashes" holds the whole calendar choice: absent,
// the watch mirrors the phone's choice; present (also empty), every event
// calendar shows unless its sync hash is listed.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/KQValue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/calendar/CalendarModel.h"

// The phone calendar app's bundle identifier (ours): the synced domain, the
// pane's application and the bulletin section of the plug-in.
inline constexpr const char CalendarAppIdentifier[] = "com.orvane.VeskaCalendar";
// The calendar app's defaults domain, and its own bundle identifier.
inline constexpr const char VeskaCalendarAppDefaultsDomain[] = "com.orvane.VeskaCalendar";

inline constexpr const char VeskaCalendarLastViewTypeKey[] = "LastViewType";
inline constexpr const char VeskaCalendarLastViewedDateKey[] = "LastViewedDate";
inline constexpr const char VeskaCalendarLastSuspendTimeKey[] = "LastSuspendTime";
inline constexpr const char VeskaCalendarCustomDeselectedCalendarHashesKey[] = "CustomDeselectedCalendarHashes";

class VeskaCalendarPreferences : public CalendarPreferences {
    KQ_CLASS(VeskaCalendarPreferences, CalendarPreferences)

public:
    // Observes the registry's unpair and became-active notifications (on the main queue).
    static std::shared_ptr<VeskaCalendarPreferences> init();
    ~VeskaCalendarPreferences() override;

    // -1 when absent.
    int64_t lastViewMode();
    void setLastViewMode(int64_t mode);
    KQValue lastViewedDate();
    void setLastViewedDate(const KQValue& date);
    KQValue lastSuspendTime();
    void setLastSuspendTime(const KQValue& time);

    std::optional<KQArray> customDeselectedCalendarHashes();
    // Writes (none removes), synchronizes and pushes that one key.
    void setCustomDeselectedCalendarHashes(const std::optional<KQArray>& hashes);

    void _handleDidUnpair();
    void _handlePairedDeviceChanged();
    // Nil between an unpair and the next active watch.
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor() const { return domainAccessor_; }
    const std::shared_ptr<QEJManager>& syncManager() const { return syncManager_; }

    static std::shared_ptr<VeskaCalendarPreferences> sharedPreferences();
    // The event calendars the watch shows.
    static KQCalendarSet currentSelectedCalendarsForEventStore(const std::shared_ptr<KQCalendarStore>& eventStore);
    static KQCalendarSet _selectedCalendarsFromAllCalendarsDeselectedCalendarHashes(
        const std::vector<std::shared_ptr<KQCalendar>>& all, const KQArray& deselectedHashes);
    // The identifiers of the first calendar with each hash, in the hashes' order.
    static KQArray _calendarIDsForHashesInCalendars(const KQArray& hashes,
                                                    const std::vector<std::shared_ptr<KQCalendar>>& calendars);
    // The standard defaults inside the calendar app's own process, else its suite.
    static std::shared_ptr<KQUserDefaults> appDefaults();

protected:
    VeskaCalendarPreferences() = default;

private:
    KQValue read(const char* key);
    void write(const char* key, const KQValue& value);

    std::shared_ptr<QEJManager> syncManager_;
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    KQObserverToken unpairObserver_;
    KQObserverToken activeObserver_;
};
