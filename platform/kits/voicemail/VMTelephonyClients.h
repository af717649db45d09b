#pragma once

// The voicemail framework's views of the carrier: the carrier bundle (what
// the carrier allows for greetings and whether it offers visual voicemail)
// and the subscriptions in use, both on a queue of the caller's.

#include <map>
#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"

class VMTelephonyCarrierBundleClient : public KQObject {
    KQ_CLASS(VMTelephonyCarrierBundleClient, KQObject)

public:
    static std::shared_ptr<VMTelephonyCarrierBundleClient> initWithQueue(KQQueueRef queue);
    bool isGreetingChangeSupportedForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;
    // Seconds.
    double maximumGreetingDurationForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;
    bool isVoicemailSupportedForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;

    // Test face, per subscription slot (unscripted: no greeting change, 0 s, supported).
    struct Bundle {
        bool greetingChangeSupported = false;
        double maximumGreetingDuration = 0;
        bool voicemailSupported = true;
    };
    static void setBundleForSlot(int slot, Bundle bundle);

protected:
    VMTelephonyCarrierBundleClient() = default;

private:
    KQQueueRef queue_;
};

class VMTelephonySubscriptionClient : public KQObject {
    KQ_CLASS(VMTelephonySubscriptionClient, KQObject)

public:
    static std::shared_ptr<VMTelephonySubscriptionClient> initWithQueue(KQQueueRef queue);
    // The subscriptions in use; empty when the carrier cannot say.
    std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions() const;

protected:
    VMTelephonySubscriptionClient() = default;

private:
    QTCarrierTelephonyClientRef client_;
};
