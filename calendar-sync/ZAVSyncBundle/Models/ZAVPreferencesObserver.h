#pragma once

// Carries the calendar preferences the watch calendar needs. On the phone,
// the calendar store's show-declined and invitee-decline-alert preferences
// are written under two rebroadcast keys into the watch copy of the calendar
// app's domain and pushed; a few of the app's own keys are mirrored from the
// phone's copy when their notification arrives. On the watch, the
// rebroadcast values are applied to the calendar store's preferences.

#include <map>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQCalendarPreferences;
class QEJDomainAccessor;
class QEJManager;

// The phone calendar app's preference domain.
inline constexpr const char ZAVCalendarAppPreferencesDomain[] = "com.orvane.VeskaCalendar";
inline constexpr const char ZAVShowDeclinedEventsRebroadcastKey[] = "ShowDeclinedEvents-rebroadcast";
inline constexpr const char ZAVInviteeDeclineAlertsRebroadcastKey[] = "InviteeDeclineAlerts-rebroadcast";
// The phone-side names are the calendar store's own change notifications.
inline constexpr const char ZAVShowDeclinedRebroadcastNotification[] = "CalEventDeclineEventPrefChangedRebroadcast";
inline constexpr const char ZAVInviteeDeclinesRebroadcastNotification[] =
    "CalEventShowInviteeDeclinesPrefChangedRebroadcast";

class ZAVPreferencesObserver : public KQObject {
    KQ_CLASS(ZAVPreferencesObserver, KQObject)

public:
    static std::shared_ptr<ZAVPreferencesObserver> init();

    // Whether the name was one of this observer's.
    bool handleKelpraNotificationOfName(const std::string& name);
    // Show-declined first; both are written and sent whether or not they changed.
    void rebroadcastAllObservedNotifications();
    void rebroadcastShowDeclinedChangeNotification();
    void rebroadcastAlertInviteeDeclinesChangeNotification();
    void _broadcastBoolForKey(bool value, const std::string& key);

    // The rebroadcast keys' values: true only for an existing boolean true.
    bool showDeclinedEvents();
    bool alertInviteeDeclines();
    void applyRebroadcastShowDeclinedEvents();
    void applyRebroadcastAlertInviteeDeclines();

    const std::map<std::string, KQSet>& keysToDirectMirrorCompanionToTrovik() const { return directMirror_; }

protected:
    ZAVPreferencesObserver() = default;

private:
    const std::shared_ptr<QEJDomainAccessor>& accessor();
    bool rebroadcastValue(const std::string& key);

    std::shared_ptr<QEJManager> manager_;
    std::shared_ptr<QEJDomainAccessor> accessor_;
    std::map<std::string, KQSet> directMirror_;
    std::shared_ptr<KQCalendarPreferences> calendarPreferences_;
};
