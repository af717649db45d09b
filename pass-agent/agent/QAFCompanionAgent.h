/*
 * Brings device-link messages, sync sessions, local connections, watch property changes and launch
 * events together in one object, which reaches the pass databases and the watch from there.
 * Helpers such as the client service and the relevant-pass sender hold no state of the agent's;
 * they call back through the host interfaces the class implements. The constructor is protected,
 * so outside code gets its instance from init(), and most stores and services are empty pointers
 * until start-up fills them. State has no lock except the general service and the pass sync
 * service, which other queues may read under trovikServicesMutex_.
 */
#pragma once

// The payment-pass agent's central object: it makes and holds every store,
// listener and device-link service of the agent and is their delegate. All
// of its state is read and changed on the main queue; longer work runs on
// one serial work queue. Work that needs protected data waits for the first
// unlock, work that also needs paired sync waits until the coordinator lifts
// its restriction; both wait in ordered lists.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pass-agent/agent/QAFCompanionAgentComponents.h"
#include "pass-agent/agent/QAFCompanionPassSyncRoad.h"
#include "pass-agent/services/QAFCompanionClientService.h"
#include "pass-agent/services/QAWCompanionPassSyncService.h"
#include "pass-agent/sync/QAFPassMessages.h"
#include "pass-agent/sync/QAFRelevantPasses.h"
#include "pass-agent/sync/QAWDemoModePassCopier.h"
#include "platform/core/KQObject.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/notify/KQNotificationCenter.h"

// Forward declarations are enough here because std::shared_ptr may point to an incomplete type.
// Code that creates one of these objects or calls into it needs the full header.
class QAFTrovikDatabase;
class QAFWorkQueue;
class QAFCompanionCatalogManager;
class QAWCompanionPaymentPassDatabase;
class QAWOutstandingPassDeletionStore;
class QEJManager;
class QEJDomainAccessor;
class QKCatalog;
class QKPassLibrary;

// Label of the serial work queue. Despite its ending, this is not the main queue on which the
// agent's state is kept.
inline constexpr const char* QAFCompanionAgentWorkQueueName = "QAFCompanionAgent-main";
inline constexpr const char* QAFCompanionAgentTwinSyncServiceName = "com.orvane.twinsync.ledgra";
// These names are plain character pointers, so == between two of them compares addresses. Compare
// through std::string when a name arrives from elsewhere.
inline constexpr const char* QAFGeneralServiceName = "com.orvane.private.meltra.ledgra.general";
inline constexpr const char* QAFRelevancyServiceName = "com.orvane.private.meltra.ledgra.relevancy";
inline constexpr const char* QAFRemoteAdminServiceName = "com.orvane.private.meltra.ledgra.remoteadmin";
inline constexpr const char* QAFDistributedNotificationStream = "com.orvane.fanoutd.matching";
// The poster's name in a distributed notification's user information as the agent hands it on.
inline constexpr const char* QAFDistributedNotificationObjectKey = "QAFDistributedNotificationObject";
inline constexpr const char* QAFSetupCompleteNotification = "com.orvane.veskaledgra.setupcomplete";
inline constexpr const char* QAFOfferDisplayedTestNotification = "com.orvane.veskaledgra.test.offerdisplayed";
inline constexpr const char* QAWCompanionAgentStartedKelpraNotificationName = "com.orvane.QAFCompanionAgent.started";
// How long the drop window stays open after the last error 32 of the general service.
inline constexpr double QAFDropWindowSeconds = 300;
// Only this code of the general service counts for the window above. With errors at 0 s and 200 s
// the window closes at 500 s, not at 300 s, since the 300 seconds run from the last one.
inline constexpr int64_t QAFDropWindowErrorCode = 32;
// General-service message asking the watch to authorise leaving lost mode.
inline constexpr uint16_t QAFLostModeExitAuthorisationType = 11;
// Relevancy message the watch sends when it needs relevant passes.
inline constexpr uint16_t QAFRelevancyPassesNeededType = 3;

// Cannot be copied, since it holds a std::mutex and a std::unique_ptr. Helpers that receive *this
// therefore refer to this very object and are usable only while it lives.
class QAFCompanionAgent : public KQObject,
                          public QLXServiceDelegate,
                          public XTYSyncCoordinatorDelegate,
                          public KQQIPCListenerDelegate,
                          public VXDevicePropertyObserver,
                          public QAFPassMessagesHost,
                          public QAWCardSetupReminderNotificationSchedulerDelegate,
                          public QAFRemoteAdminConnectionServiceAgentDelegate,
                          public QAFCompanionClientServiceHost,
                          public QAFRelevantPassesHost,
                          public QAWCompanionPassSyncServiceDelegate,
                          public QAWCompanionPassSyncServiceDataSource {
    KQ_CLASS(QAFCompanionAgent, KQObject)

public:
    using Block = std::function<void()>;

    // Runs the start-up on the main thread.
    static std::shared_ptr<QAFCompanionAgent> init();
    ~QAFCompanionAgent() override;
    // Does nothing: the start-up belongs to init(), so calling this, twice or not at all, changes
    // no state.
    void start() {}

    // The two launch-event streams (the handlers registered by init).
    void handleDistributedNotificationEvent(const KQValue& event);
    void handleKelpraEvent(const KQValue& event);

    // Deferred work.
    void _performAfterFirstDeviceUnlock(Block block);
    // Needs both conditions: after the first unlock, a block still waits while the coordinator
    // restricts sync, and a lifted restriction does not help before the unlock. A block that
    // captures the agent's shared pointer keeps the agent alive for as long as it waits.
    void _performAfterFirstDeviceUnlockAndTwinSyncAllowed(Block block);
    void _doPostUnlockTwinSyncAllowedWork();
    void _handleFirstDeviceUnlock();
    void _doFullInitialization();

    // Device links.
    void _createSyncServiceIfNecessary();
    // The window is a flag plus a timer. Another error 32 while it is open has to push the end
    // back, because the 300 seconds count from the last error and not from the first.
    void _openDropWindow();
    // Closing the window calls for a full sync, to make up for what was dropped meanwhile. With no
    // watch to sync to, that debt is kept in fullSyncAwaitsWatch_.
    void _stopDroppingQLXMessages();
    // Counterpart of a window that closed without a watch: the full sync owed since then runs once
    // a watch is active.
    void _runFullSyncAwaitingWatch();
    void resyncNeededRequest(const QLXProtobufRef& envelope);

    // Preference mirroring.
    void _migrateLoggingDefaults();
    void _handleSystemLoggingPreferencesChanged();
    void _handleQuarrowPreferencesChanged();
    void _handleLedgraGlobalPreferencesChanged();
    void _handlePaymentOptionsDefaultsChanged();

    void _logDebugInformation();
    // The phone's pass library: the process's one, so it outlives every
    // asynchronous answer (the temporarily retained form is the same object).
    QKPassLibrary& passLibrary();
    QKPassLibrary& temporarilyRetainedPassLibrary();
    // An empty optional means that there is no hash at all, which differs from a hash whose data
    // is empty; test has_value() before using it.
    std::optional<KQData> libraryHash();
    // 2 when the registry's first watch runs watch software 2.0 or later, or none is listed; else 1.
    static int64_t versionForCompleteHash();
    static bool pairedDeviceIsMarrel();
    // The result comes through the completion and not as a return value, so whatever the
    // completion captures must stay valid until it is called.
    void fetchCatalogIfChanged(std::function<void(std::shared_ptr<QKCatalog>)> completion);

    // State.
    bool shouldDropQLXMessages() const { return shouldDropQLXMessages_; }
    bool wasLimitPush() const { return wasLimitPush_; }
    bool isInitialized() const { return initialized_; }
    QLXServiceRef relevancyService() const { return relevancyService_; }
    // Hands out a reference to the member without taking trovikServicesMutex_, so call it on the
    // main queue. Copy the shared pointer to keep the service beyond a point where the member may
    // be set again.
    const std::shared_ptr<QAWCompanionPassSyncService>& passSyncService() const { return passSyncService_; }
    const std::shared_ptr<QAFWorkQueue>& workQueue() const { return workQueue_; }
    const KQTimerSourceRef& stopDroppingQLXMessagesTimer() const { return stopDroppingQLXMessagesTimer_; }
    const std::shared_ptr<QAFRemoteAdminConnectionServiceAgent>& remoteAdminConnectionServiceAgent() const {
        return remoteAdminConnectionServiceAgent_;
    }
    // Shares its name with the client-service host's override below. A const agent gets this
    // reference to the member; a non-const agent gets the override, which returns an owning copy.
    // The same split holds for trovikDatabase() and qejManager().
    const std::shared_ptr<QAWCompanionPaymentPassDatabase>& companionPaymentPassDatabase() const {
        return companionPaymentPassDatabase_;
    }
    const std::shared_ptr<QAFTrovikDatabase>& trovikDatabase() const { return trovikDatabase_; }
    const std::shared_ptr<QEJManager>& qejManager() const { return qejManager_; }
    const std::shared_ptr<KQQIPCListener>& qipcListener() const { return qipcListener_; }
    const std::shared_ptr<KQQIPCListener>& libraryListener() const { return libraryListener_; }
    const std::shared_ptr<XTYSyncCoordinator>& twinSyncCoordinator() const { return twinSyncCoordinator_; }
    // Counts the blocks that wait for the unlock alone. Those that also need paired sync sit in
    // the other list and are counted by the next method: one block waiting in each list gives 1
    // and 1, not 2.
    size_t deferredUnlockCount() const { return performAfterDatabaseUnlocks_.size(); }
    size_t deferredUnlockAndTwinSyncCount() const { return performAfterDatabaseUnlocksAndTwinSyncAllowed_.size(); }
    // Passing std::nullopt forgets the identifier. Zero is a value like any other here and does
    // not mean unknown.
    void setLastKnownResyncID(std::optional<uint32_t> id) { lastKnownResyncID_ = id; }
    // Dereferences a pointer that is empty after construction, so it may be called only once
    // start-up has created the message handler.
    QAFPassMessages& passMessages() { return *passMessages_; }
    QAFCompanionPassSyncRoad& syncRoad() { return syncRoad_; }

    // QAFPassMessagesHost
    void performAfterFirstDeviceUnlockAndTwinSyncAllowed(std::function<void()> block) override {
        // Puts the handler's work through the same deferral as the agent's own, so both share one
        // list and one order. The block is moved because its captures may be large and it is not
        // used here again.
        _performAfterFirstDeviceUnlockAndTwinSyncAllowed(std::move(block));
    }
    // Returns a copy of the reference but takes no lock, so this is for callers on the main queue.
    // Work on another queue has to read the member under trovikServicesMutex_.
    QLXServiceRef generalService() override { return generalService_; }
    std::optional<uint32_t> lastKnownResyncID() override { return lastKnownResyncID_; }

    // QLXServiceDelegate
    void serviceActiveAccountsChanged(const QLXServiceRef& service, const std::vector<QLXAccountRef>& accounts) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    // One delegate serves several services, so the service argument has to be looked at before the
    // message type: 11 has its meaning on the general service and 3 on the relevancy service.
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service,
                                                              const QLXAccountRef& account,
                                                              const QLXProtobufRef& protobuf, const std::string& fromID,
                                                              const QLXMessageContextRef& context) override;
    // Reports the outcome of an earlier send, matched by its identifier. The service matters here
    // too, since error 32 concerns the drop window only when it comes from the general service.
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;

    // XTYSyncCoordinatorDelegate
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                 const std::shared_ptr<XTYServiceSyncSession>& session) override;
    // Signals a change in either direction, so the current restriction has to be read again.
    // Lifting it can release the second waiting list only if the first unlock has already
    // happened.
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override;

    // KQQIPCListenerDelegate
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // VXDevicePropertyObserver
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;

    // QAWCardSetupReminderNotificationSchedulerDelegate (QAFCompanionAgentReminders.cpp)
    bool hasWatchPaymentPassWithUniqueID(const std::string& uniqueID) override;
    bool hasWatchPaymentPassRequiringVerificationWithUniqueID(const std::string& uniqueID) override;
    bool hasCompanionPaymentPassWithUniqueID(const std::string& uniqueID) override;
    bool hasAnyWatchPaymentPasses() override;
    void postAddReminderNotificationForPassWithUniqueID(const std::string& uniqueID) override;
    void postVerifyReminderNotificationForPassWithUniqueID(const std::string& uniqueID) override;
    void removeReminderNotificationForPassWithUniqueID(const std::string& uniqueID) override;
    // Remote administration's payment events of the watch's cards: transactions at once, transit
    // states and balances after the first unlock and paired-sync permission, on the work queue.
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(const std::string& uniqueID,
                                                              const KQDictionary& transaction) override;
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(const std::string& uniqueID,
                                                                           const std::string& transactionIdentifier) override;
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(const std::string& uniqueID,
                                                                        const KQDictionary& state) override;
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(const std::string& uniqueID, const KQArray& balances) override;
    // Remote administration's payment set-up request (the application's name, when given).
    void didReceivePaymentSetupRequestForApplicationName(const std::optional<std::string>& applicationName);
    // From remote administration: an empty name is no name.
    void didReceivePaymentSetupRequestForApplicationName(const std::string& applicationName) override;
    // The watch asks for the phone's peer-payment registration state.
    void didReceiveCheckCompanionPeerPaymentState() override;
    const std::shared_ptr<QAWCompanionPeerPaymentStatusObserver>& companionPeerPaymentStatusObserver() const {
        return companionPeerPaymentStatusObserver_;
    }
    // The standalone watch's sync engine asks for a pass's settings (0 for a pass the watch database lacks).
    int64_t companionPassSyncServiceSettingsForPassWithUniqueID(const std::string& uniqueID);
    // QAWCompanionPassSyncServiceDataSource, QAWCompanionPassSyncServiceDelegate
    int64_t companionPassSyncServiceSettingsForPassWithUniqueID(QAWCompanionPassSyncService&,
                                                              const std::string& uniqueID) override {
        // The service argument is ignored, as the agent holds a single sync service. The answer 0
        // does not tell a missing pass from one whose settings have no bit set.
        return companionPassSyncServiceSettingsForPassWithUniqueID(uniqueID);
    }
    // Carries settings that come in from the sync service, whereas
    // handleSettingsChangedForPassWithUniqueID takes changes from the client service. Note the
    // order of the arguments: settings first, then the pass.
    void companionPassSyncServiceReceivedUpdatedSettingsForPassWithUniqueID(QAWCompanionPassSyncService& service,
                                                                          int64_t settings,
                                                                          const std::string& uniqueID) override;
    // The watch asked the user to accept the payment terms: the terms bulletin.
    void handleTrovikTermsAndConditionsAcceptanceRequest(const QLXProtobufRef& envelope);
    const std::shared_ptr<QAWBulletinManager>& bulletinManager() const { return bulletinManager_; }
    const std::shared_ptr<QAWCardSetupReminderNotificationScheduler>& bulletinScheduler() const {
        return bulletinScheduler_;
    }

    // QAFCompanionClientServiceHost
    std::shared_ptr<QAWCompanionPaymentPassDatabase> companionPaymentPassDatabase() override {
        return companionPaymentPassDatabase_;
    }
    // Returns an owning copy, so a client request can keep the database for as long as it runs,
    // whatever happens to the member.
    std::shared_ptr<QAFTrovikDatabase> trovikDatabase() override { return trovikDatabase_; }
    std::shared_ptr<QEJDomainAccessor> qejDomainAccessor() override { return qejDomainAccessor_; }
    std::shared_ptr<QEJManager> qejManager() override { return qejManager_; }
    bool _isTrovikConnected() override;
    void handleDeletionForPaymentPassWithUniqueID(const std::string& uniqueID,
                                                  std::function<void(bool, KQErrorRef)> completion) override;
    void deprovisionPass(const std::shared_ptr<QKPaymentPass>& pass) override;
    void handleDeletePaymentTransactionWithIdentifier(const std::string& transactionIdentifier,
                                                      const std::string& uniqueID) override;
    void handlePendingUnpairingWithCompletion(std::function<void()> completion) override;
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) override;
    // Takes the settings unsigned, while the sync service's methods use int64_t. Both are 64 bits
    // wide, so a bit mask keeps its bits in conversion, but comparing values of the two types
    // directly mixes signs.
    void handleSettingsChangedForPassWithUniqueID(uint64_t settings, const std::string& uniqueID) override;
    void handlePreferredAIDForPassWithUniqueID(const std::string& applicationIdentifier, const std::string& uniqueID,
                                               std::function<void(bool, std::optional<std::string>)> completion) override;
    void noteOfferDisplayedForCompanionPaymentPassWithUniqueID(const std::string& uniqueID) override;
    // Has no completion, unlike most of its neighbours: the returned error can tell only what is
    // known when the call ends, not what the watch does with the message later.
    KQErrorRef _sendLostModeExitAuthorisation() override;
    void initiateConsistencyCheckWithCompletion(std::function<void()> completion) override;
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) override;
    void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion) override;
    void retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID) override;
    std::shared_ptr<QKPaymentWebService> paymentWebService() override;
    void handleUpdatedSharedPaymentWebServiceContext(const KQDictionary& context) override;
    KQDictionary sharedPaymentWebServiceContext() override;
    const std::shared_ptr<QAFCompanionClientService>& clientService() const { return clientService_; }

    // QAFRelevantPassesHost
    bool relevantPassesHaveCandidates() override { return syncRoad_.hasCandidateRelevantPasses(); }
    void relevantPassesCheckForCandidates() override;
    QKPassLibrary& relevantPassesLibrary() override { return temporarilyRetainedPassLibrary(); }
    void relevantPassesSendMessage(uint16_t type, const KQData& data, const KQDictionary& options) override;
    QAFRelevantPasses& relevantPasses() { return relevantPasses_; }

protected:
    // Does no start-up work. No shared pointer owns the object while it is being constructed, so
    // anything that needs self() has to wait for runInit().
    QAFCompanionAgent() = default;

private:
    // Gives the sync road the agent's private members, including the services and their mutex. The
    // locking rule for those two services therefore binds its code as well.
    friend class QAFCompanionPassSyncRoad;
    void runInit();
    // Gives an owning pointer for blocks that outlast the current call. Capturing a bare this
    // instead would not keep the agent alive until the block runs.
    std::shared_ptr<QAFCompanionAgent> self();
    void _registerDistributedNotificationHandler();
    void _registerKelpraNotificationHandler();
    void _registerForFirstDeviceUnlockNotifications();
    void dispatchDistributedNotification(const KQNotification& notification);
    bool twinSyncAllowed() const;
    // The general service, or the sync engine's for a standalone watch.
    QLXServiceRef _serviceForTrovik() const;

    bool shouldDropQLXMessages_ = false;
    // A drop window closed with no watch: its full sync runs when one becomes active.
    bool fullSyncAwaitsWatch_ = false;
    bool wasLimitPush_ = false;
    bool initialized_ = false;
    bool registeredForUnlock_ = false;
    // Starts at -1 and not at 0, so that a token of 0 can be told from the initial state.
    int unlockToken_ = -1;
    // Held while the main queue sets generalService_ or passSyncService_, and
    // while another queue reads them.
    mutable std::mutex trovikServicesMutex_;
    // The mutex above is mutable so that const methods can lock it too. It covers this pointer and
    // passSyncService_ only; the members around them rely on the main queue.
    QLXServiceRef generalService_;
    QLXServiceRef relevancyService_;
    std::optional<uint32_t> lastKnownResyncID_;
    KQTimerSourceRef stopDroppingQLXMessagesTimer_;
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> remoteAdminConnectionServiceAgent_;
    std::shared_ptr<QAFTrovikDatabase> trovikDatabase_;
    std::shared_ptr<QAWCompanionPaymentPassDatabase> companionPaymentPassDatabase_;
    std::shared_ptr<QAFCompanionCatalogManager> companionCatalogManager_;
    std::shared_ptr<QAWBulletinManager> bulletinManager_;
    std::shared_ptr<QAWCardSetupReminderNotificationScheduler> bulletinScheduler_;
    std::shared_ptr<QAWCompanionPeerPaymentStatusObserver> companionPeerPaymentStatusObserver_;
    std::shared_ptr<XTYSyncCoordinator> twinSyncCoordinator_;
    // Both listeners share one delegate method, which has to compare its listener argument with
    // these two members to know which kind of client is connecting.
    std::shared_ptr<KQQIPCListener> qipcListener_;
    std::shared_ptr<KQQIPCListener> libraryListener_;
    std::shared_ptr<QEJManager> qejManager_;
    std::shared_ptr<QEJDomainAccessor> qejDomainAccessor_;
    // Blocks are kept in the order they were added. A block may defer more work while it runs, and
    // appending to a vector can invalidate its iterators, so a loop directly over this member
    // would not survive that.
    std::vector<Block> performAfterDatabaseUnlocksAndTwinSyncAllowed_;
    std::vector<Block> performAfterDatabaseUnlocks_;
    std::shared_ptr<QAWOutstandingPassDeletionStore> outstandingDeletionStore_;
    std::shared_ptr<QAFWorkQueue> workQueue_;
    std::shared_ptr<QAWCompanionPassSyncService> passSyncService_;
    std::shared_ptr<QAWDemoModePassCopier> demoModePassCopier_;
    std::vector<KQObserverToken> observers_;
    // Empty until start-up assigns it; passMessages() relies on that having happened.
    std::unique_ptr<QAFPassMessages> passMessages_;
    // Declared before relevantPasses_ on purpose of order: members are destroyed in reverse, so
    // the road is still there while relevantPasses_, which reaches it through the agent, is torn
    // down.
    QAFCompanionPassSyncRoad syncRoad_;
    // Receives the agent while the agent is still being constructed, so its constructor may store
    // the reference but must not call the host methods yet.
    QAFRelevantPasses relevantPasses_{*this};
    // Exists from construction on, before any database or service does, so the host getters can
    // return empty pointers at first. The service is shared and refers back to the agent without
    // owning it: another holder must not use it once the agent is gone.
    std::shared_ptr<QAFCompanionClientService> clientService_ = std::make_shared<QAFCompanionClientService>(*this);
};
