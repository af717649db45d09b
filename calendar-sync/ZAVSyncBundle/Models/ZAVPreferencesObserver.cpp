/*
 * Moves calendar preferences between the two sides when a notification arrives.
 * handleKelpraNotificationOfName() first picks the side, then maps the name to an action: the
 * watch reads a rebroadcast value and stores it in calendarPreferences_, while the phone either
 * writes and pushes a rebroadcast value or mirrors a set of keys. init() has to fill the manager,
 * the mirror table and the preferences first, since the handlers use them without a check.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPreferencesObserver.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"

KQ_REGISTER_CLASS(ZAVPreferencesObserver)

std::shared_ptr<ZAVPreferencesObserver> ZAVPreferencesObserver::init() {
    auto observer = std::shared_ptr<ZAVPreferencesObserver>(new ZAVPreferencesObserver());
    observer->manager_ = QEJManager::init();
    observer->accessor_ = QEJDomainAccessor::initWithDomain(ZAVCalendarAppPreferencesDomain);
    // Maps a notification name to the keys it covers; one name can cover several, as the time zone
    // entry does with four.
    observer->directMirror_ = {
        {"LastDeselectedCalendarSyncHashes", KQSet{"LastDeselectedCalendarSyncHashes"}},
        {"kCalTimeZonePrefChangedDistributedNotification",
         KQSet{"ViewedTimeZoneAutomatic", "ViewedTimeZone", "ViewedTimeZoneChosen", "TimeZoneCityArray"}},
        {"overlayCalendarID", KQSet{"overlayCalendarID"}},
    };
    observer->calendarPreferences_ = KQCalendarPreferences::sharedPreferences();
    return observer;
}

bool ZAVPreferencesObserver::handleKelpraNotificationOfName(const std::string& name) {
    if (ZAVIsWatchSide()) {
        if (name == ZAVShowDeclinedRebroadcastNotification) {
            applyRebroadcastShowDeclinedEvents();
            return true;
        }
        if (name == ZAVInviteeDeclinesRebroadcastNotification) {
            applyRebroadcastAlertInviteeDeclines();
            return true;
        }
        // Stops here, so a phone-side name or a mirror entry is not acted on by the watch.
        return false;
    }
    if (name == KQCalendarShowDeclinedEventsChangedNotification) {
        rebroadcastShowDeclinedChangeNotification();
        return true;
    }
    if (name == KQCalendarAlertInviteeDeclinesChangedNotification) {
        rebroadcastAlertInviteeDeclinesChangeNotification();
        return true;
    }
    auto entry = directMirror_.find(name);
    if (entry == directMirror_.end()) return false;
    manager_->synchronizeUserDefaultsDomainKeys(ZAVCalendarAppPreferencesDomain, entry->second);
    return true;
}

void ZAVPreferencesObserver::rebroadcastAllObservedNotifications() {
    rebroadcastShowDeclinedChangeNotification();
    rebroadcastAlertInviteeDeclinesChangeNotification();
}

void ZAVPreferencesObserver::rebroadcastShowDeclinedChangeNotification() {
    _broadcastBoolForKey(calendarPreferences_->showDeclinedEvents(), ZAVShowDeclinedEventsRebroadcastKey);
}

void ZAVPreferencesObserver::rebroadcastAlertInviteeDeclinesChangeNotification() {
    _broadcastBoolForKey(calendarPreferences_->alertInviteeDeclines(), ZAVInviteeDeclineAlertsRebroadcastKey);
}

void ZAVPreferencesObserver::_broadcastBoolForKey(bool value, const std::string& key) {
    // When there is a copy, the value is set and synchronized in it before the manager is asked to
    // send the key.
    if (auto copy = accessor()) {
        copy->setBoolForKey(value, key);
        copy->synchronize();
    }
    manager_->synchronizeVeskaDomainKeys(ZAVCalendarAppPreferencesDomain, KQSet{key});
}

const std::shared_ptr<QEJDomainAccessor>& ZAVPreferencesObserver::accessor() {
    // No active watch when the observer was made: look again, so a value is not dropped.
    if (!accessor_) accessor_ = QEJDomainAccessor::initWithDomain(ZAVCalendarAppPreferencesDomain);
    return accessor_;
}

bool ZAVPreferencesObserver::rebroadcastValue(const std::string& key) {
    auto copy = accessor();
    if (!copy) return false;
    // Synchronize first, so that the read below does not rely on values loaded earlier.
    copy->synchronize();
    bool valid = false;
    const bool value = copy->boolForKeyKeyExistsAndHasValidFormat(key, &valid);
    // A missing key or a value of another format gives false, the same as a stored false.
    return valid && value;
}

bool ZAVPreferencesObserver::showDeclinedEvents() { return rebroadcastValue(ZAVShowDeclinedEventsRebroadcastKey); }

bool ZAVPreferencesObserver::alertInviteeDeclines() { return rebroadcastValue(ZAVInviteeDeclineAlertsRebroadcastKey); }

void ZAVPreferencesObserver::applyRebroadcastShowDeclinedEvents() {
    // With no accessor or no valid value this stores false; it does not leave the old preference
    // in place.
    calendarPreferences_->setShowDeclinedEvents(showDeclinedEvents());
}

void ZAVPreferencesObserver::applyRebroadcastAlertInviteeDeclines() {
    calendarPreferences_->setAlertInviteeDeclines(alertInviteeDeclines());
}
