#pragma once

// The carrier telephony client: the SIM subscriptions in use, each one's
// home-country list and SMS ready state, and the carrier's callbacks to a
// delegate (subscription changes, voicemail database reset, voicemail info,
// data connections, SMS ready, carrier bundle), all on the client's queue.
// Every answer is scripted through QTCarrierTelephonyTesting; a failure is
// reported through the error out-value. A headless run's subscriptions come
// from the telephony seed's "subscriptions" under the state root.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

// Names of the carrier's notifications: the first two are system-wide, the
// other three come through the telephony centre.
inline constexpr const char kQTNewCarrierChangeNotification[] = "kQTNewCarrierChangeNotification";
inline constexpr const char kQTNewOperatorChangeNotification[] = "kQTNewOperatorChangeNotification";
inline constexpr const char kQTSettingRequestSuccessNotification[] = "kQTSettingRequestSuccessNotification";
inline constexpr const char kQTSettingPhoneNumberChangedNotification[] = "kQTSettingPhoneNumberChangedNotification";
inline constexpr const char kQTVoiceCarrierBundleChangedNotification[] = "kQTVoiceCarrierBundleChangedNotification";
// User-info key of a setting request's type, and the SMS service-centre address type.
inline constexpr const char kQTSettingType[] = "kQTSettingType";
inline constexpr const char kQTSettingTypeServiceCenterAddress[] = "kQTSettingTypeServiceCenterAddress";

inline constexpr const char kQTCarrierTelephonyErrorDomain[] = "com.kq.telephony.carrier";

// One subscription (one SIM line).
class QTQIPCServiceSubscriptionContext : public KQObject {
    KQ_CLASS(QTQIPCServiceSubscriptionContext, KQObject)

public:
    // `slot` tells two contexts apart (1 and 2 on a dual-SIM phone).
    static std::shared_ptr<QTQIPCServiceSubscriptionContext> initWithSlot(int slot, std::optional<std::string> phoneNumber,
                                                                         std::optional<std::string> labelID,
                                                                         bool userDefaultVoice);
    int slot() const { return slot_; }
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    const std::optional<std::string>& labelID() const { return labelID_; }
    // A number: 1 when this is the user's default voice line.
    KQValue userDefaultVoice() const { return KQValue(userDefaultVoice_ ? 1 : 0); }
    // The slot and the label only: phone numbers stay out of logs.
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;

protected:
    QTQIPCServiceSubscriptionContext() = default;

private:
    int slot_ = 0;
    std::optional<std::string> phoneNumber_;
    std::optional<std::string> labelID_;
    bool userDefaultVoice_ = false;
};
using QTQIPCServiceSubscriptionContextRef = std::shared_ptr<QTQIPCServiceSubscriptionContext>;

struct QTSubscriptionInfo {
    std::vector<QTQIPCServiceSubscriptionContextRef> subscriptionsInUse;
};

class QTCarrierTelephonyClientDelegate {
public:
    virtual ~QTCarrierTelephonyClientDelegate() = default;
    virtual void subscriptionInfoDidChange() {}
    virtual void voicemailDatabaseReset(const QTQIPCServiceSubscriptionContextRef&) {}
    virtual void voicemailInfoAvailableNotificationVoicemailInfo(const QTQIPCServiceSubscriptionContextRef&,
                                                                 const KQDictionary&) {}
    virtual void connectionAvailabilityAvailableConnections(const QTQIPCServiceSubscriptionContextRef&, const KQArray&) {}
    virtual void smsReadyStateChangedInfo(const QTQIPCServiceSubscriptionContextRef&, bool) {}
    virtual void carrierBundleChange(const QTQIPCServiceSubscriptionContextRef&) {}
};

class QTCarrierTelephonyClient : public KQObject {
    KQ_CLASS(QTCarrierTelephonyClient, KQObject)

public:
    // Delegate callbacks run asynchronously on `queue`.
    static std::shared_ptr<QTCarrierTelephonyClient> initWithQueue(KQQueueRef queue);
    ~QTCarrierTelephonyClient() override;
    const KQQueueRef& queue() const { return queue_; }
    void setDelegate(std::weak_ptr<QTCarrierTelephonyClientDelegate> delegate);
    std::shared_ptr<QTCarrierTelephonyClientDelegate> delegate() const;

    std::optional<QTSubscriptionInfo> getSubscriptionInfoWithError(KQErrorRef* error) const;
    std::optional<std::vector<std::string>> getMobileSubscriberHomeCountryListError(
        const QTQIPCServiceSubscriptionContextRef& context, KQErrorRef* error) const;
    // A boolean number; none with the error on failure.
    std::optional<KQValue> getSmsReadyStateError(const QTQIPCServiceSubscriptionContextRef& context,
                                                 KQErrorRef* error) const;

protected:
    QTCarrierTelephonyClient() = default;

private:
    friend struct QTCarrierTelephonyTesting;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    std::weak_ptr<QTCarrierTelephonyClientDelegate> delegate_;
};
using QTCarrierTelephonyClientRef = std::shared_ptr<QTCarrierTelephonyClient>;

// Test face (test targets only): the scripted carrier, shared by every client.
struct QTCarrierTelephonyTesting {
    static void setSubscriptions(std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions);
    // The next subscription-info query fails with this error.
    static void failNextSubscriptionInfo(KQErrorRef error);
    // Per slot; none makes the query fail.
    static void setHomeCountryList(int slot, std::optional<std::vector<std::string>> countries);
    static void setSmsReadyState(int slot, std::optional<bool> ready);
    // Each tells the delegate of every live client, on its queue.
    static void postSubscriptionInfoDidChange();
    static void postVoicemailDatabaseReset(const QTQIPCServiceSubscriptionContextRef& context);
    static void postVoicemailInfo(const QTQIPCServiceSubscriptionContextRef& context, const KQDictionary& info);
    static void postConnectionAvailability(const QTQIPCServiceSubscriptionContextRef& context, const KQArray& connections);
    static void postSmsReadyStateChanged(const QTQIPCServiceSubscriptionContextRef& context, bool ready);
    static void postCarrierBundleChange(const QTQIPCServiceSubscriptionContextRef& context);
    static void reset();
};
