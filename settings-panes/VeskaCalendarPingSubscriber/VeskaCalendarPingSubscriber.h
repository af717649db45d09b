#pragma once

// The bulletin forwarding service's calendar plug-in: a watch that makes
// time-to-leave alerts itself does not also get the phone's; every other
// calendar bulletin is forwarded. The active watch and the override
// ("EnableTTLOnWatch" of the calendar app's defaults) are read again for
// every bulletin.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/calendarinterface/KQCalendarChooser.h"
#include "platform/stores/bulletins/DUVPingSubscriber.h"

class VeskaCalendarPingSubscriber : public DUVPingSubscriber {
    KQ_CLASS(VeskaCalendarPingSubscriber, DUVPingSubscriber)

public:
    static std::shared_ptr<VeskaCalendarPingSubscriber> init();
    void pingSubscriberDidLoad() override;
    bool _bulletinIsTTL(const KQBulletin& bulletin);
    std::shared_ptr<KQEventNotificationRepresentation> _notificationRepresentationsForBulletin(const KQBulletin& bulletin);
    static std::string _descriptionForForwardType(uint64_t forwardType);

protected:
    VeskaCalendarPingSubscriber() = default;

private:
    void forward(const std::shared_ptr<KQBulletin>& bulletin, const DUVForwardCompletion& completion);
};

class YDWTravelAlertsManager : public KQObject {
    KQ_CLASS(YDWTravelAlertsManager, KQObject)

public:
    static std::shared_ptr<YDWTravelAlertsManager> sharedManager();
    // An active watch on OS 5.0 or later.
    bool _ttlSupportedOnWatch();
    // The override when the defaults hold one, else _ttlSupportedOnWatch.
    bool _ttlEnabledOnWatch();
    bool ttlRemoteForwardingEnabledForWatch();

protected:
    YDWTravelAlertsManager() = default;
};
