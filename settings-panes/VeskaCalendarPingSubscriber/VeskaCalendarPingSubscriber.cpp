/*
 * Decides for each calendar bulletin whether the watch gets the phone's copy. Loading registers a
 * handler for the calendar section, and the handler passes each bulletin to forward, which
 * combines two answers: whether the bulletin is a time-to-leave alert, and whether the shared
 * manager wants such alerts forwarded. The manager keeps no state of its own and derives its
 * answer from the paired watch and the calendar defaults on every call.
 */
#include "settings-panes/VeskaCalendarPingSubscriber/VeskaCalendarPingSubscriber.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/YDWLogging.h"

KQ_REGISTER_CLASS(VeskaCalendarPingSubscriber)
KQ_REGISTER_CLASS(YDWTravelAlertsManager)

std::shared_ptr<VeskaCalendarPingSubscriber> VeskaCalendarPingSubscriber::init() {
    return std::shared_ptr<VeskaCalendarPingSubscriber>(new VeskaCalendarPingSubscriber());
}

void VeskaCalendarPingSubscriber::pingSubscriberDidLoad() {
    KQLogDefault(ydw_log_alerts_ttl(), "pingSubscriber did load; current ttlRemoteForwardingEnabledForWatch: %d",
                 YDWTravelAlertsManager::sharedManager()->ttlRemoteForwardingEnabledForWatch());
    // The handler holds only a weak reference, so the registration does not keep the subscriber
    // alive.
    std::weak_ptr<VeskaCalendarPingSubscriber> weak = kq::weakSelf(this);
    subscribeToSectionIDWithBulletinAckForwardHandler(
        CalendarAppIdentifier, [weak](const std::shared_ptr<KQBulletin>& bulletin, const DUVForwardCompletion& completion) {
            if (auto self = weak.lock()) self->forward(bulletin, completion);
        });
}

void VeskaCalendarPingSubscriber::forward(const std::shared_ptr<KQBulletin>& bulletin,
                                          const DUVForwardCompletion& completion) {
    // The bulletin's identity only: its title and time are the user's.
    KQLogInfo(ydw_log_alerts_ttl(), "pingSubscriber received bulletin: %{public}@ (section %{public}@)",
              bulletin ? bulletin->bulletinID : std::string("(null)"),
              bulletin ? bulletin->sectionID : std::string("(null)"));
    // Without a completion there is nobody to answer, so neither the defaults nor the watch are
    // consulted.
    if (!completion) return;
    bool remote = YDWTravelAlertsManager::sharedManager()->ttlRemoteForwardingEnabledForWatch();
    bool isTTL = bulletin && _bulletinIsTTL(*bulletin);
    // Suppress needs both conditions. On a 5.0 watch with no override, remote is false, so a
    // time-to-leave bulletin is suppressed and any other is allowed. A null bulletin counts as
    // another kind and is allowed.
    uint64_t forwardType = remote || !isTTL ? DUVForwardTypeAllow : DUVForwardTypeSuppress;
    KQLogDefault(ydw_log_alerts_ttl(), "remoteTTLForwardingEnabled: %d, bulletinIsTTL: %d -> action: %{public}@", remote,
                 isTTL, _descriptionForForwardType(forwardType));
    completion(forwardType);
}

bool VeskaCalendarPingSubscriber::_bulletinIsTTL(const KQBulletin& bulletin) {
    auto representation = _notificationRepresentationsForBulletin(bulletin);
    return representation && representation->type() == static_cast<int64_t>(KQEventNotificationType::TimeToLeave);
}

std::shared_ptr<KQEventNotificationRepresentation> VeskaCalendarPingSubscriber::_notificationRepresentationsForBulletin(
    const KQBulletin& bulletin) {
    KQValue entry = bulletin.context.get(KQEventNotificationRepresentationContextKey);
    // A missing entry also fails this test, so a bulletin without event details gives null and is
    // treated as not time-to-leave.
    if (!entry.isDictionary()) return nullptr;
    return KQEventNotificationRepresentation::initWithDictionary(entry.dictionaryValue());
}

std::string VeskaCalendarPingSubscriber::_descriptionForForwardType(uint64_t forwardType) {
    if (forwardType == DUVForwardTypeSuppress) return "Suppress";
    if (forwardType == DUVForwardTypeAllow) return "Allow";
    // An unknown value keeps its number in the log, for example 7 becomes "Unknown7".
    return "Unknown" + std::to_string(forwardType);
}

std::shared_ptr<YDWTravelAlertsManager> YDWTravelAlertsManager::sharedManager() {
    return KQShared<YDWTravelAlertsManager>::get(
        [] { return std::shared_ptr<YDWTravelAlertsManager>(new YDWTravelAlertsManager()); });
}

bool YDWTravelAlertsManager::_ttlSupportedOnWatch() {
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // No active watch counts as unsupported, so without an override the phone's alerts are
    // forwarded.
    return watch && VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(watch), VXBriselVersionFromString("5.0"));
}

bool YDWTravelAlertsManager::_ttlEnabledOnWatch() {
    bool result = _ttlSupportedOnWatch();
    // The raw object is read because nil must differ from false: nil keeps the version's answer,
    // while a stored false turns the alerts off even on a 5.0 watch.
    KQValue value = VeskaCalendarPreferences::appDefaults()->objectForKey("EnableTTLOnWatch");
    KQLogDebug(ydw_log_alerts_ttl(), "_ttlEnabled enabledNumber: %{public}@", value);
    if (!value.isNil()) result = value.boolValue();
    KQLogInfo(ydw_log_alerts_ttl(), "Asked _ttlEnabled; returning %d", result);
    return result;
}

bool YDWTravelAlertsManager::ttlRemoteForwardingEnabledForWatch() {
    // Exactly one side alerts: a 4.3 watch with no override is not enabled, so forwarding is on.
    bool enabled = !_ttlEnabledOnWatch();
    KQLogDefault(ydw_log_alerts_ttl(), "Asked ttlRemoteForwardingEnabledForWatch; returning %d", enabled);
    return enabled;
}
