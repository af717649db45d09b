#pragma once

// The daemon's hub: one carrier voicemail service per SIM subscription in
// use, keyed by the subscription's phone-number UUID, with the per-account
// service and greeting-controller maps, the default service, record moves
// routed to the mailbox that received them, and the reactions to telephony
// callbacks, telephony-centre events and system-wide notifications. All state
// lives on one serial queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/voicemail/VMTranscriptionService.h"
#include "platform/kits/voicemail/VVService.h"
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"
#include "voicemail/Daemon/VMVoicemailGreetingController.h"

inline constexpr const char kVMCarrierServicesControllerQueueLabel[] = "com.orvane.vmaild.VMCarrierServicesController";
inline constexpr const char kVMTelephonyCenterEventStream[] = "com.orvane.QTTelephonyCenter";
inline constexpr const char kVMVoicemailCallEndedNotification[] = "com.orvane.lineweave.dialhubagent.voicemailcallended";
inline constexpr const char kVMInternationalRoamingChangedNotification[] =
    "com.orvane.radiowarden.InternationalRoamingEDGE.changed";
inline constexpr const char kVMVoicemailSubscribedNotification[] = "com.orvane.voicemail.subscribed";
inline constexpr const char kVMRetranscribeAllVoicemailsNotification[] =
    "kVMVoicemailTranscriptionTaskTranscribeAllVoicemails";

class VMCarrierServicesController : public KQObject, public QTCarrierTelephonyClientDelegate {
    KQ_CLASS(VMCarrierServicesController, KQObject)

public:
    using ServiceEntry = std::pair<KQUUID, VVServiceRef>;

    static std::shared_ptr<VMCarrierServicesController> initWithTranscriptionService(
        VMTranscriptionServiceRef transcriptionService);
    static std::shared_ptr<VMCarrierServicesController> initWithStateRequestControllerTranscriptionServiceTelephonyClientQueue(
        VMCarrierStateRequestControllerRef stateRequestController, VMTranscriptionServiceRef transcriptionService,
        QTCarrierTelephonyClientRef telephonyClient, KQQueueRef queue);
    ~VMCarrierServicesController() override;

    // Notification intake.
    void executeHandlerForNotificationWithNameUserInfo(const std::string& name, const KQDictionary& userInfo);
    void handleNotificationWithNameUserInfo(const std::string& name, const KQDictionary& userInfo);
    // Event-stream events (the launch events' dictionaries, type-checked).
    void handleMatchingEvent(const KQValue& event);
    void handleTelephonyCenterEvent(const KQValue& event);

    void queryAndInitVoicemailServices();
    void synchronize();

    VVServiceRef defaultService();
    bool isSubscribed();
    bool isOnline();
    bool isSyncInProgress();
    VVServiceRef serviceForServiceDestinationID(const std::string& destinationID);

    void moveRecordsWithIdentifiersToTrash(std::vector<uint64_t> identifiers);
    void moveRecordsWithIdentifiersToInbox(std::vector<uint64_t> identifiers);
    // Destination ID to identifiers, in the order of the services.
    using DestinationLists = std::vector<std::pair<std::string, std::vector<uint64_t>>>;
    void applyFlagsToRecordIdentifiersServiceIDToRecordIdentifiers(int32_t flags, const std::vector<uint64_t>& identifiers,
                                                                   DestinationLists& lists);
    void retrieveDataForRecord(VMStoreRecord record);
    void reportTranscriptionProblemForRecord(VMStoreRecord record);
    void reportTranscriptionRatedAccurateForRecord(bool accurate, VMStoreRecord record);

    // Telephony client delegate (on queue).
    void subscriptionInfoDidChange() override;
    void voicemailDatabaseReset(const QTQIPCServiceSubscriptionContextRef& context) override;
    void voicemailInfoAvailableNotificationVoicemailInfo(const QTQIPCServiceSubscriptionContextRef& context,
                                                         const KQDictionary& info) override;
    void connectionAvailabilityAvailableConnections(const QTQIPCServiceSubscriptionContextRef& context,
                                                    const KQArray& connections) override;
    void smsReadyStateChangedInfo(const QTQIPCServiceSubscriptionContextRef& context, bool ready) override;
    void carrierBundleChange(const QTQIPCServiceSubscriptionContextRef& context) override;

    // Account and greeting routing.
    int64_t minimumPasscodeLengthForAccountUUID(const KQUUID& account);
    int64_t maximumPasscodeLengthForAccountUUID(const KQUUID& account);
    void setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                             VVService::PasscodeCompletion completion);
    void greetingForAccountUUIDCompletion(const KQUUID& account,
                                          VMVoicemailGreetingController::RetrieveGreetingReply completion);
    void setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting, const KQUUID& account,
                                             VMVoicemailGreetingController::SetVoicemailReply completion);

    void performSynchronousBlock(const std::function<void()>& block);

    const KQQueueRef& queue() const { return queue_; }
    const QTCarrierTelephonyClientRef& telephonyClient() const { return telephonyClient_; }
    const VMCarrierStateRequestControllerRef& stateRequestController() const { return stateRequestController_; }
    const VMTranscriptionServiceRef& transcriptionService() const { return transcriptionService_; }
    // Copies, read on the queue.
    std::vector<ServiceEntry> uuidToServices();
    std::map<KQUUID, VVServiceRef> accountUUIDToService();
    std::map<KQUUID, VMVoicemailGreetingControllerRef> accountUUIDToGreetingController();

protected:
    VMCarrierServicesController() = default;

private:
    void start();
    void registerForNotificationsOnMain();
    VVServiceRef _queue_defaultService() const;
    VVServiceRef _queue_serviceForContext(const QTQIPCServiceSubscriptionContextRef& context) const;
    VVServiceRef _queue_serviceForDestinationID(const std::string& destinationID) const;
    void moveRecords(std::vector<uint64_t> identifiers, int32_t flags);
    // Read on the queue; a missing service is logged.
    VVServiceRef serviceForAccount(const KQUUID& account);
    VMVoicemailGreetingControllerRef greetingControllerForAccount(const KQUUID& account);
    void assertOnQueue() const;

    KQQueueRef queue_;
    QTCarrierTelephonyClientRef telephonyClient_;
    VMCarrierStateRequestControllerRef stateRequestController_;
    VMTranscriptionServiceRef transcriptionService_;
    // Insertion order: the default service must be the same on every run.
    std::vector<ServiceEntry> uuidToServices_;
    std::map<KQUUID, VVServiceRef> accountUUIDToService_;
    std::map<KQUUID, VMVoicemailGreetingControllerRef> accountUUIDToGreetingController_;
    std::vector<int> kelpraTokens_;
};
using VMCarrierServicesControllerRef = std::shared_ptr<VMCarrierServicesController>;
