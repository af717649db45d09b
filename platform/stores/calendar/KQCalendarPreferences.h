#pragma once

// The calendar store's shared preferences. Each setter writes the preference
// domain "com.kq.calendarstore" and posts its system-wide change notification.

#include <memory>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char* KQCalendarPreferencesDomain = "com.kq.calendarstore";
inline constexpr const char* KQCalendarShowDeclinedEventsChangedNotification = "CalEventDeclineEventPrefChanged";
inline constexpr const char* KQCalendarAlertInviteeDeclinesChangedNotification = "CalEventShowInviteeDeclinesPrefChanged";

class KQCalendarPreferences : public KQObject {
    KQ_CLASS(KQCalendarPreferences, KQObject)

public:
    static std::shared_ptr<KQCalendarPreferences> sharedPreferences();

    // Both false until set.
    bool showDeclinedEvents() const;
    void setShowDeclinedEvents(bool show);
    bool alertInviteeDeclines() const;
    void setAlertInviteeDeclines(bool alert);
    // The sync hashes of the calendars the phone's user hid (strings, in the
    // order stored); none until the user hides one. Setting none removes it.
    std::optional<KQArray> deselectedCalendarSyncHashes() const;
    void setDeselectedCalendarSyncHashes(const std::optional<KQArray>& hashes);

protected:
    KQCalendarPreferences() = default;
};
