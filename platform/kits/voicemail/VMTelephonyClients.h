#pragma once

// The voicemail framework's views of the carrier: the carrier bundle (what
// the carrier allows for greetings and whether it offers visual voicemail)
// and the subscriptions in use, both on a queue of the caller's.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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
    bool isServiceSupportedForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;
    bool isPasswordChangeSupportedForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;

    // Test face, per subscription slot (unscripted: no greeting or password
    // change, 0 s, service supported).
    struct Bundle {
        bool greetingChangeSupported = false;
        double maximumGreetingDuration = 0;
        bool serviceSupported = true;
        bool passwordChangeSupported = false;
    };
    static void setBundleForSlot(int slot, Bundle bundle);

protected:
    VMTelephonyCarrierBundleClient() = default;

private:
    KQQueueRef queue_;
};

class VMTelephonySubscriptionClient;

class VMTelephonySubscriptionClientDelegate {
public:
    virtual ~VMTelephonySubscriptionClientDelegate() = default;
    virtual void subscriptionsChangedForTelephonyClient(const std::shared_ptr<VMTelephonySubscriptionClient>&) {}
};

class VMTelephonySubscriptionClient : public KQObject {
    KQ_CLASS(VMTelephonySubscriptionClient, KQObject)

public:
    static std::shared_ptr<VMTelephonySubscriptionClient> initWithQueue(KQQueueRef queue);
    // The subscriptions in use; empty when the carrier cannot say.
    std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions() const;
    // The line's names as the user set them, and its country (lower case).
    std::string labelForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;
    std::string abbreviatedLabelForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;
    std::string isoCountryCodeForSubscription(const QTQIPCServiceSubscriptionContextRef& subscription) const;
    // Told on `queue` when the subscriptions change.
    void addDelegateQueue(std::weak_ptr<VMTelephonySubscriptionClientDelegate> delegate, KQQueueRef queue);

    // Test face.
    struct Names {
        std::string label, abbreviatedLabel, isoCountryCode;
    };
    static void setNamesForSlot(int slot, Names names);
    // Tells the delegates of every live client.
    static void postSubscriptionsChanged();

protected:
    VMTelephonySubscriptionClient() = default;

private:
    QTCarrierTelephonyClientRef client_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::weak_ptr<VMTelephonySubscriptionClientDelegate>, KQQueueRef>> delegates_;
};
