#pragma once

// The daemon half of the voicemail framework: the carrier voicemail service
// of one mailbox, the carrier parameters, the state-request controller, the
// data migrator and the metrics reporter. The service stands in for the
// carrier's visual-voicemail server: its state and answers are scripted,
// every call is journalled in order, and its task notices are in-process
// notifications posted with the service as object. A new service starts
// subscribed when its account's carrier parameters say it is provisioned
// (how a headless run's seeded mailbox is subscribed); such a mailbox's carrier
// also takes moves to and from the trash at once, into the store.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"

inline constexpr const char VVServiceTaskEndedNotification[] = "VVServiceTaskEndedNotification";
inline constexpr const char VVServiceTaskCancelledNotification[] = "VVServiceTaskCancelledNotification";
inline constexpr const char kVVServiceTaskTypeKey[] = "VVServiceTaskType";
inline constexpr const char kVVServiceTaskWillBeRetriedKey[] = "VVServiceTaskWillBeRetried";
inline constexpr const char kVVServiceErrorKey[] = "VVServiceError";
// In-process, with the service as object: its state changed.
inline constexpr const char VVServiceSubscriptionStatusChangedNotification[] = "VVServiceSubscriptionStatusChangedNotification";
inline constexpr const char VVServiceOnlineStateChangedNotification[] = "VVServiceOnlineStateChangedNotification";
inline constexpr const char VVServiceNewServiceNotification[] = "VVServiceNewServiceNotification";
inline constexpr const char VVServiceSyncStatusChangedNotification[] = "VVServiceSyncStatusChangedNotification";
inline constexpr const char VVServiceMailboxUsageChangedNotification[] = "VVServiceMailboxUsageChangedNotification";
// The mailbox usage (an unsigned number) in the usage notice.
inline constexpr const char kVVServiceMailboxUsageKey[] = "VVServiceMailboxUsage";
inline constexpr const char kVVErrorDomain[] = "com.kq.voicemail.service";
// The carrier has no greeting stored.
inline constexpr int64_t kVVErrorGreetingMissing = 1033;

// Task types of the service's notices.
inline constexpr uint64_t kVVServiceTaskTypeGreetingFetch = 3;
inline constexpr uint64_t kVVServiceTaskTypeGreetingSave = 6;
inline constexpr uint64_t kVVServiceTaskTypeGreetingTypeSave = 7;

// System-wide: posted after the store was obliterated, so that the daemon
// drops its mailbox state.
inline constexpr const char kVVReloadServiceNotification[] = "com.kq.voicemail.reload-service";
inline constexpr const char VVMessageWaitingFallbackNotification[] = "com.kq.voicemail.message-waiting-fallback";

class VMTranscriptionService;

// In-process: a carrier service read new parameters for an account.
inline constexpr const char VMCarrierIMAPParametersChangedNotification[] = "VMCarrierIMAPParametersChangedNotification";
inline constexpr const char VMCarrierNotificationUserInfoAccountUUID[] = "VMCarrierNotificationUserInfoAccountUUID";
inline constexpr const char VMCarrierNotificationUserInfoIMAPParameters[] = "VMCarrierNotificationUserInfoIMAPParameters";

// The carrier's parameters of an account, in its folder: a property-list
// dictionary the carrier service writes, of at most this size.
inline constexpr const char kVVAccountParametersFileName[] = "com.orvane.voicemail.imap.parameters.plist";
inline constexpr size_t kVVAccountParametersMaximumBytes = 256 * 1024;

// An account's own folder in the store, named by its canonical UUID text.
std::string VMGetUserAccountDirectoryPath(const KQUUID& account);
// The whole of a regular file, opened without following a link in its last
// component, of at most `maximumBytes`; none (with the error) otherwise.
std::optional<KQData> VMReadRegularFile(const std::string& path, size_t maximumBytes, KQErrorRef* error = nullptr);

// The framework's log handle of the voicemail daemon.
KQLogHandle VMLogDaemon();

// Shared by every service: serialises the carrier state requests.
class VMCarrierStateRequestController : public KQObject {
    KQ_CLASS(VMCarrierStateRequestController, KQObject)

public:
    static std::shared_ptr<VMCarrierStateRequestController> init();

protected:
    VMCarrierStateRequestController() = default;
};
using VMCarrierStateRequestControllerRef = std::shared_ptr<VMCarrierStateRequestController>;

// The service's record of what the carrier last told it.
class VVVerifier : public KQObject {
    KQ_CLASS(VVVerifier, KQObject)

public:
    static std::shared_ptr<VVVerifier> init();
    void _checkpointDictionaryChanged();
    int checkpointChanges() const { return checkpointChanges_; }

protected:
    VVVerifier() = default;

private:
    int checkpointChanges_ = 0;
};

class VVService : public KQObject {
    KQ_CLASS(VVService, KQObject)

public:
    using PasscodeCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<VVService> serviceWithIdentifierSubscriptionStateRequestController(
        std::string identifier, QTQIPCServiceSubscriptionContextRef subscription,
        VMCarrierStateRequestControllerRef stateRequestController);

    // State.
    bool isSubscribed() const;
    bool isOnline() const;
    bool isSyncInProgress() const;
    const QTQIPCServiceSubscriptionContextRef& subscription() const { return subscription_; }
    // The mailbox's destination number: the subscription's own number unless scripted.
    std::string serviceDestinationID() const;
    const std::string& serviceIdentifier() const { return identifier_; }
    const std::shared_ptr<VVVerifier>& verifier() const { return verifier_; }
    const VMCarrierStateRequestControllerRef& stateRequestController() const { return stateRequestController_; }
    std::shared_ptr<VMTranscriptionService> transcriptionService() const;

    // Work.
    void setTranscriptionService(std::shared_ptr<VMTranscriptionService> service);
    void setSMSReady(bool ready);
    void synchronize(bool userInitiated);
    void moveRecordsWithIdentifiersToTrash(const std::vector<uint64_t>& identifiers);
    void moveRecordsWithIdentifiersToInbox(const std::vector<uint64_t>& identifiers);
    void retrieveDataForRecord(const VMStoreRecord& record);
    void handleVoicemailInfoUpdate(const KQDictionary& info);
    void _dataAvailabilityChanged();
    void _handleSMSCAvailable();
    void _carrierBundleChanged();
    void _dataRoamingStatusChanged();
    static void _subscriptionStateChanged();
    int32_t minimumPasswordLength() const;
    int32_t maximumPasswordLength() const;
    // The passcode goes to the carrier; it is never journalled.
    void setPasscodeCompletion(const std::string& passcode, PasscodeCompletion completion);

    // Greetings.
    bool greetingFetchExistsProgressiveLoadInProgress(bool progressiveLoad) const;
    void retrieveGreetingForAccountUUID(const KQUUID& account);
    uint64_t mailboxGreetingType() const;
    void setGreetingTypeDataDurationForAccountUUID(uint64_t type, const std::optional<KQData>& data, uint64_t duration,
                                                   const KQUUID& account);

    std::string description() const override;

    // Test face.
    std::vector<std::string> journal() const;
    // Posts the state notices of what changed.
    void setScriptedState(bool subscribed, bool online, bool syncInProgress);
    void postMailboxUsage(uint64_t usage) const;
    void setScriptedDestinationID(std::optional<std::string> destination);
    void setScriptedGreetingFetchInProgress(bool inProgress);
    void setScriptedMailboxGreetingType(uint64_t type);
    void setScriptedPasswordLengths(int32_t minimum, int32_t maximum);
    // The greeting data of the last save, when it carried any.
    std::optional<KQData> lastGreetingData() const;
    void postTaskEnded(uint64_t type, bool willBeRetried, KQErrorRef error = nullptr) const;
    void postTaskCancelled(uint64_t type, bool willBeRetried, KQErrorRef error = nullptr) const;

protected:
    VVService() = default;

private:
    void record(std::string entry);
    void post(const char* name, uint64_t type, bool willBeRetried, KQErrorRef error) const;

    std::string identifier_;
    QTQIPCServiceSubscriptionContextRef subscription_;
    VMCarrierStateRequestControllerRef stateRequestController_;
    std::shared_ptr<VVVerifier> verifier_;
    mutable std::mutex mutex_;  // guards the fields below; never held while calling out
    std::shared_ptr<VMTranscriptionService> transcriptionService_;
    std::vector<std::string> journal_;
    bool subscribed_ = false, online_ = false, syncInProgress_ = false;
    std::optional<std::string> destination_;
    bool greetingFetchInProgress_ = false;
    uint64_t mailboxGreetingType_ = 0;
    int32_t minimumPasswordLength_ = 4, maximumPasswordLength_ = 15;
    std::optional<KQData> lastGreetingData_;
};
using VVServiceRef = std::shared_ptr<VVService>;

struct VVServiceTesting {
    // Every service made since the last reset, in order.
    static std::vector<VVServiceRef> createdServices();
    static int subscriptionStateChanges();
    static void reset();
};

// The carrier's parameters of the voicemail service.
struct VVCarrierParameters {
    static bool ignoresRoamingSwitch();
    static void setIgnoresRoamingSwitch(bool ignores);  // test face
};

// Prepares a mailbox's storage: its folder under the store, named by the
// service identifier (a canonical UUID string, nothing else), and the move of
// older records found by the search hint.
class VVDataMigrator : public KQObject {
    KQ_CLASS(VVDataMigrator, KQObject)

public:
    static std::shared_ptr<VVDataMigrator> initWithServiceIdentifierSearchHintISOCountryCode(
        std::string serviceIdentifier, std::optional<std::string> searchHint, std::optional<std::string> isoCountryCode);
    // False when the identifier is not a canonical UUID string or the folder cannot be made.
    bool createFoldersIfNecessary();
    void performMigrationIfNecessary();
    const std::string& serviceIdentifier() const { return serviceIdentifier_; }
    const std::optional<std::string>& searchHint() const { return searchHint_; }
    const std::optional<std::string>& isoCountryCode() const { return isoCountryCode_; }

    // Test face: each migrator's identifier, hint, country and steps, in order.
    struct Record {
        std::string serviceIdentifier;
        std::optional<std::string> searchHint, isoCountryCode;
        std::vector<std::string> steps;
    };
    static std::vector<Record> journal();

protected:
    VVDataMigrator() = default;

private:
    void step(const std::string& name);
    size_t index_ = 0;
    std::string serviceIdentifier_;
    std::optional<std::string> searchHint_, isoCountryCode_;
};

// Metrics of the voicemail service.
struct VMOWDReporter {
    static void reportCustomGreetingFailedWithReason(int64_t reason);
    static std::vector<int64_t> reportedGreetingFailures();  // test face
};
