/*
 * Declares a single object that is server, delegate and owner of the state its roles share. Calls
 * reach it as registry operations, which go on to the server base, as pairing operations, many of
 * them announced by a `proxyWill...` hook that notes the client, and as callbacks of the
 * components that start-up creates. They meet in shared fields such as the active state machine,
 * the client sets and the election. Many of these are null until their start-up step has run, so
 * code that uses them tests them first. The constructor does not start the chain; the two
 * factories do.
 */
#pragma once

// The registry daemon's controller: one per process, on the platform's
// registry server. It starts its components in a fixed order on the registry
// daemon queue (the start-up chain), serves the registry service and its
// pairing clients, the terms service's look-ups and the pairing state
// machine. Controller state belongs to the registry daemon queue; `lastCaller`
// has a queue of its own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "registry/bluetooth/KWResource.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/devicelink/VXRemoteObjectClassA.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/daemon/VXPairingDaemonNeighbours.h"
#include "registry/statemachine/VXStateMachineDelegate.h"
#include "registry/statemachine/VXSwitchProgressTracker.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXKeychainSyncStatusManager.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXTwinSyncAdvisor.h"
#include "registry/workflows/KWPhoneMigrator.h"
#include "registry/store/VXTermsAcknowledgementRegistryService.h"
#include "registry/workflows/KWSagaServices.h"

// Declarations are enough for these types, since the class holds them through shared_ptr, which
// can be a member while its type is incomplete.
class KWVeskaRegistryStatusCodeVote;
class VXConnectivityPublisher;
class VXLaunchNotificationController;
class VXTethraFacade;
class VXTwinSyncAdvisor;
class ZMDataProviderConnection;
class ZMNearbyWatchBulletinProvider;
class VXLocalPropertyMonitor;
class VXMutableDevice;
class VXOSTransaction;
class VXSimpleReferenceCounter;
class VXStateMachine;
class VXQueue;
class VXRecoveryManager;
class KQPersistentTimer;
class KWWatchPusher;
class KWMigrationKeyPusher;
class KWScalablePipeManager;
class KWScalablePipeManagerManager;
class KQProgress;
class VXKeychainSyncStatusManager;
class VXPowerAssertionActivity;
class XJHealthStore;
class KQUserNotification;
class VXWatchPairingExtendedMetadata;

// The server is the base that holds the registry; the other bases are the roles in which
// components call back. An instance has to be owned by a shared_ptr, because `self()` and the weak
// captures rest on shared_from_this. Some operation names exist both in the server and in
// `VXQIPCRegistryDelegate`, which is why their overrides forward with a qualified call.
class VXPairingDaemon : public VXRegistryServer,
                        public VXQIPCRegistryDelegate,
                        public VXQIPCPairingDelegate,
                        public VXPairingServicesDelegate,
                        public VXStateMachineDelegate,
                        public VXTermsAcknowledgementRegistryServiceDelegate,
                        public KWVeskaRegistryStatusCodeElectionDelegate,
                        public VXLocalPropertyMonitorObserver,
                        public VXRemoteObjectDelegate,
                        public VXRemoteObjectClassADelegate,
                        public VXRemoteObjectClassCDelegate,
                        public VXRemoteObjectClassDDelegate,
                        public VXRemoteObjectCloudDelegate,
                        public RVCentralManagerDelegate,
                        public VXCreateUnpairTriggerFile,
                        public KWSetServiceDisconnection,
                        public VXSwitchProgressTrackerObserving,
                        public VXTwinSyncAdvisorObserverProtocol,
                        public VXActiveDeviceAssertionManagerObserver,
                        public VXRecoveryManagerDelegate,
                        public KWUpdateLastUnpairReason,
                        public KWResourceOwnerDelegate,
                        public VXKeychainSyncStatusManagerObserver {
    KQ_CLASS(VXPairingDaemon, VXRegistryServer)

public:
    // The process's controller, made on the first call with the neighbours
    // set by `setSharedNeighbours` (placeholders when none).
    static std::shared_ptr<VXPairingDaemon> sharedInstance();
    // Must come before the first `sharedInstance` call; later ones are stored but do not change
    // the controller that exists.
    static void setSharedNeighbours(std::shared_ptr<VXPairingDaemonNeighbours> neighbours);
    // A controller of its own (tests); its start-up chain is scheduled at once.
    static std::shared_ptr<VXPairingDaemon> initWithNeighbours(std::shared_ptr<VXPairingDaemonNeighbours> neighbours);
    // Cancels the outside registrations and invalidates the server, if there is one. No clients
    // may depend on the controller's callbacks after this.
    ~VXPairingDaemon() override;

    const KQClass* proxyClass() const override;

    // Termination signal: dismisses the dialog and the alerts; the process lives on.
    void sigTerm();

    // Taken once: reading it clears it. Safe from any thread.
    std::shared_ptr<VXPairingProxy> lastCaller();
    // Replaces a caller that nobody took, so an operation sees the latest hook's client. The
    // client is held strongly until it is taken or replaced.
    void setLastCaller(const std::shared_ptr<VXPairingProxy>& caller);

    // Keeps the stores of watches that are active, paired or archived, and leaves the others to
    // the root commander. Start-up goes on in `completion`, so it must be called whatever the
    // outcome.
    void cleanupPairingStoreWithCompletion(std::function<void()> completion);
    // Archives the active state machine as it stands now; without one there is nothing to write.
    void _saveVXState();
    void unarchiveDeviceHistory() {}
    // Empties the Bluetooth bookkeeping and the waiting unpair completions. It belongs before
    // Bluetooth starts, because whatever was collected by then is dropped uncalled.
    void allocateDictionaries();
    // Asks the machine whether it is busy, which is not the same question as `pairing()`. False
    // without a machine.
    bool isPairing();
    // Asks the machine's state whether it is in a pairing. False when either the machine or its
    // state is missing.
    bool pairing();

    // Every change of the elected status code.
    void statusCodeManagerElectionOutcomeChanged(const std::shared_ptr<KWVeskaRegistryStatusCodeElection>& election,
                                                 VXPairedDeviceRegistryStatusCode statusCode) override;

    // Registry service listener and clients.
    void qipcStartListener();
    // Called when the last pairing client has disconnected while crash monitoring is on. It leaves
    // a paired or unpaired machine alone and otherwise may record an error and start recovery.
    void handleDeadPairingClient();
    // Removes the client from all four sets, and treats the loss of the last pairing client as a
    // possible dead pairing.
    void qipcServerProxyDidDisconnect(const std::shared_ptr<VXQIPCServer>& server,
                                      const std::shared_ptr<VXQIPCProxy>& proxy) override;
    // Milder than a disconnection: the client loses pushing and discovery, but its pairing and
    // advertising go on.
    void qipcServerProxyDidSuspend(const std::shared_ptr<VXQIPCServer>& server,
                                   const std::shared_ptr<VXQIPCProxy>& proxy) override;

    // VXPairingServicesDelegate
    KQQueueRef pairingQueue() override;
    // These hooks store the client for the operation that follows, which takes it with
    // `lastCaller()`. As there is one slot, the hook and its operation have to come in turn, with
    // no other client's hook between them.
    void proxyWillBeginPairing(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyWillBeginUnpairing(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyWillAbortPairing(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyWillBeginPushing(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyWillEndPushing(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyWillTakeSwitchAssertion(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyRequestsSuspensionOfCrashMonitoring(const Proxy& proxy) override { setLastCaller(proxy); }
    void proxyRequestsResumptionOfCrashMonitoring(const Proxy& proxy) override { setLastCaller(proxy); }
    // Discovery has its own way of noting the client and does not use `lastCaller`, because its
    // requests may have to wait for the launch and be dropped again with the client.
    void proxyWillBeginDiscovering(const Proxy& proxy) override;
    void proxyWillEndDiscovering(const Proxy& proxy) override;
    // Adds the client to the advertising set directly, without waiting for the launch. It has no
    // effect before the listener has made the sets.
    void proxyWillBeginAdvertising(const Proxy& proxy) override;
    void proxyWillEndAdvertising(const Proxy& proxy) override;
    // The answer does not depend on the client: it is true as soon as the secure store can be
    // reached.
    bool proxyIsSecureDataAvailable(const Proxy& proxy) override;

    // VXQIPCRegistryDelegate: handed to the registry server unchanged.
    void qipcGetDeviceCollectionWithBlock(std::function<void(std::shared_ptr<VXMutableDeviceCollection>,
                                                             std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
                                              reply) override;
    void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t token, bool wantSecureProperties,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply)
        override;
    void qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs,
                                           std::function<void(std::optional<KQDictionary>)> reply) override;
    void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) override;
    void qipcSwitchIndex(std::function<void(uint32_t)> reply) override;
    void qipcDeviceIDAtSwitchIndexWithBlock(
        uint32_t index, std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) override;
    void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) override;
    void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff,
                                                KQDictionary secureProperties,
                                                std::function<void(KQErrorRef)> reply) override;
    void qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                       std::function<void()> reply) override;

    // VXQIPCPairingDelegate
    VX_QIPC_PAIRING_OPERATIONS(VX_QIPC_PAIRING_OVERRIDE)

    // The switch request on behalf of a client process.
    void qipcSwitchActiveDeviceWithDeviceIDRequestorPIDWithAssertionHandler(
        std::optional<KQUUID> pairingID, int32_t requestorPID,
        std::function<void(KQErrorRef, std::optional<std::string>)> reply);
    // Why an automatic switch is refused now, or none.
    static std::optional<std::string> magicSwitchRefusalInCollection(const Collection& collection);
    // Switch progress: the connectivity publisher, and the ping and notices when the new watch is up.
    void switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>& tracker,
                                                             VXSwitchProgress progress,
                                                             const KQUUID& switchID) override;
    // The watch whose next arrival is not announced (set by the unpair flow).
    const std::optional<KQUUID>& unpairSwitchbackWatchBecameActiveAlertSkipDeviceID() const {
        return unpairSwitchbackWatchBecameActiveAlertSkipDeviceID_;
    }
    void setUnpairSwitchbackWatchBecameActiveAlertSkipDeviceID(std::optional<KQUUID> pairingID) {
        unpairSwitchbackWatchBecameActiveAlertSkipDeviceID_ = std::move(pairingID);
    }

    // VXTermsAcknowledgementRegistryServiceDelegate
    void termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(
        const KQUUID& pairingID, std::function<void(std::shared_ptr<VXMutableDevice>, KQDictionary)> block) override;
    // Gives the class C device-link service, which is null until that service has been set up.
    std::shared_ptr<VXTermsEventRelay> termsAcknowledgementServiceGetRemoteObject() override;

    // VXStateMachineDelegate
    void forceEndAdvertising() override;
    void forceEndDiscovery() override;
    void enableDaemons() override;
    void setIsPairedWithPairingIDWithCompletion(bool paired, const KQUUID& pairingID, Completion completion) override;
    void notifyStateChangedWithCompletion(Completion completion) override;
    void QLXLocalPairingSetupCompletedWithBlock(std::function<void(bool)> block) override;
    // Clears the active machine's timeouts, and does nothing without a machine.
    void clearStateMachineTimeouts() override;
    void displayRunZizaziDialog() override;
    void requestTrovikTransitionToCompatibilityState(uint16_t compatibilityState) override;
    std::shared_ptr<VXRecoveryRequesting> sharedRecoveryManager() override;
    void startRecovery() override;
    // The path comes from `VXDataFilePaths`, the same helper class that names the directory
    // start-up secures.
    std::string _pathToVeskaRegistryStateDirectory() override;
    int64_t maxPairingCompatibilityVersion() override;
    void clearPairingTransaction() override;
    // True once this controller has seen the unlock, or when the platform reports an unlock since
    // boot. The second test covers a daemon started after the phone was unlocked, which missed the
    // event.
    bool isDeviceUnlocked() override;
    void clearRedisplayRunZizaziAlertTimer() override;
    void pushVersion4CompatibilityMessageIfNeeded() override;
    // Returns before the event is processed: it is queued on the daemon queue and goes to the
    // machine that is active when its turn comes.
    void processEvent(const std::string& event) override;
    void cleanUpDevicesWithCompletion(bool activeDevicesMayGo, Completion completion) override;
    void cancelCompanionBluetoothPairingRequest(const KQUUID& pairingID) override;
    void sendQIPCDeviceNeedsPasscodeMessagePasscode(const KQUUID& pairingID, const std::string& passcode) override;
    void refreshPropertyCache() override;
    // Hands on to the overload that takes an optional ID. The explicit optional is needed: a plain
    // `pairingID` would match this overload better and the call would recurse.
    void deleteLocalPairingStoreWithCompletion(const KQUUID& pairingID, Completion completion) override {
        deleteLocalPairingStoreWithCompletion(std::optional<KQUUID>(pairingID), std::move(completion));
    }
    void sendQIPCOOBKeyChanged(const std::vector<uint8_t>& oobKey) override;
    void sendQIPCBTPairRequestMessageWithCompletion(const KQUUID& pairingID, Completion completion) override;
    void updateLastUnpairReason(uint64_t reason) override;
    void setRedisplayRunZizaziDialogTimer() override;
    bool isInternalInstall() override;
    void createDeviceFromPairingRequestWithBlock(const std::string& advertisedName,
                                                 std::function<void(std::optional<KQUUID>)> block) override;
    void connectQLXDuringPairing() override;
    void deleteUnexpectedQLXPairedDevices() override;
    void updateVXMutableDeviceFromKWDeviceWithVXUUIDWithBlock(
        const std::shared_ptr<KWDevice>& device, const std::optional<KQUUID>& pairingID,
        std::function<void(std::optional<KQUUID>)> block) override;
    void setPairingIDForBluetoothID(const KQUUID& pairingID, const KQUUID& bluetoothID) override;
    void getPairedPairingIDForBluetoothIDCompletion(const KQUUID& bluetoothID,
                                                    std::function<void(std::optional<KQUUID>)> completion) override;
    void unpairVXDeviceWithDeviceID(const KQUUID& pairingID) override;
    // Sets the watch's active flag in one registry write, then cleans up stray records.
    void activateDeviceWithCompletion(const KQUUID& pairingID, Completion completion) override;
    void createLocalPairingStoreAndNotifyPairingBeginningWithBlock(const KQUUID& pairingID, bool notify,
                                                                   std::function<void(bool)> block) override;

    // The elected registry status code (Invalid before the election exists).
    VXPairedDeviceRegistryStatusCode statusCode() const;
    // Null until stepB has made it; unlike `statusCode()`, callers have to test the result.
    const std::shared_ptr<KWVeskaRegistryStatusCodeElection>& election() const { return election_; }
    // May be null even after start-up, as the neighbours can decline to make the facade.
    const std::shared_ptr<VXTethraFacade>& kw() const { return kw_; }
    // The same test as `proxyIsSecureDataAvailable`, for callers that have no client at hand.
    bool isSecureDataAvailable() { return secureProperties() != nullptr; }

    // The reply of the wait for the watch's extended pairing metadata (success, metadata or none), on the
    // daemon queue.
    using MetadataCompletion = MetadataReply;
    // The watch pushers the metadata wait asks: `startPushing` makes them; a test sets its own here.
    void setWatchPushers(std::shared_ptr<KWWatchPusher> current, std::shared_ptr<KWWatchPusher> last) {
        // Sets the pointers and nothing else: no push is started or stopped here, and no holder is
        // added to the pushing set.
        watchPusher_ = std::move(current);
        lastWatchPusher_ = std::move(last);
    }

    // Pairing requests: the shared pre-checks and the end of the pairing transaction.
    static constexpr const char* kBluetoothDebugDomain = "com.orvane.rvstack.debug";
    static constexpr const char* kBluetoothDaemonProcessName = "rvstackd";
    void abortPairingUserRequested();
    void getCanPairAnotherDeviceWithCompletion(std::function<void(bool)> completion);
    // Whether a further watch may be paired, for the active device's chip ID.
    static bool canPairAnotherDeviceInCollection(const Collection& collection, uint64_t chipID);
    void decideWhetherToReportPairingAttempt(const std::string& appPath);
    void checkAndDisableStandAloneMode();
    void clearMagicSwitchAdvertisingIdentifierSeedIfNeeded();
    // Null while no pairing transaction is held.
    const std::shared_ptr<VXOSTransaction>& pairingTransaction() const { return pairingTransaction_; }
    // Goes with the pairing transaction: the vote is what keeps the elected status from being
    // Ready during a pairing.
    const std::shared_ptr<KWVeskaRegistryStatusCodeVote>& pairingStatusCodeVote() const { return pairingStatusCodeVote_; }

    // Launch until idle and the idle settle.
    void onIdleSettleState();
    // The part of the settle that needs to know whether a sync is running.
    void onIdleSettleStateAfterDeterminingIfWeAreSyncing();
    // The end of a discovery that stopped a settle pass lets the delayed pairing requests go.
    void _releasePairingRequestsHeldByDiscovery();
    // Watches seen on the radio since Bluetooth came up: no strays, a pairing request may name one next.
    std::set<KQUUID> _watchesOnRadio() const;
    // Lets the delayed pairing requests go ahead of a complete pass, once launched and Ready.
    bool _releaseDelayedPairingRequests(const char* why);
    // Counts a client's pairing request until the returned block first runs (at its answer).
    std::function<void()> _pairingRequestStarting();
    // Called when the advisor's status may have changed. An empty status is a value of its own,
    // meaning that it is not known.
    void twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>& advisor,
                                                   std::optional<uint64_t> syncStatus) override;
    void activeDeviceAssertionManagerChangedState() override;
    bool shouldStallBecauseSyncStatusIsUnknown();
    bool shouldBlockVXBecauseSyncIsInProgress();
    // The two predicates' rules on their inputs (sync status none: unknown).
    static bool shouldStallForSyncInputs(bool activePaired, std::optional<uint64_t> syncStatus, bool timedOut);
    // Differs from the stall rule in having `advising` as a further input.
    static bool shouldBlockForSyncInputs(bool activePaired, std::optional<uint64_t> syncStatus, bool advising,
                                         bool timedOut);
    // Delivers the watch to use as active, or none when there is nothing to choose.
    void getEnsureActiveDeviceWithCompletion(std::function<void(std::optional<KQUUID>)> completion);
    // The launch's one path: roll a migration back, enable the machine, or unwind a pairing.
    void _launchTakePath();
    // The choice of the watch to make active, on a collection.
    static std::optional<KQUUID> ensureActiveDeviceInCollection(const Collection& collection);
    // 300 seconds is five minutes.
    static constexpr double kConnectivityTimeoutSeconds = 300;
    // Identifies the persistent timer. Changing the text would cut the tie to a timer already
    // registered under the old name.
    static constexpr const char* kConnectivityTimerIdentifier = "com.orvane.veskaregistry.connectivitytimer";
    static constexpr double kStartMigrationDelaySeconds = 10;
    // Belongs to the same numbering as the other pairing error codes, so a new code must not reuse
    // 11.
    static constexpr int64_t kInterruptedPairingError = 11;
    static constexpr const char* kInitialSyncAssertionProcessName = "VeskaRegistry.initialsync";
    void startQLXConnectivityTimeout();
    void resetQLXConnectivityTimeout();
    void qlxConnectivityTimeout();
    // False at the start of each process; the flag itself is not stored.
    bool qlxConnectivityTimedOut() const { return qlxConnectivityTimedOut_; }
    // Null while no connectivity timeout is set up.
    const std::shared_ptr<KQPersistentTimer>& qlxConnectivityTimer() const { return qlxConnectivityTimer_; }
    // Holds the identifier of the assertion and not the assertion itself. Empty means that none is
    // held for the first sync after pairing.
    const std::optional<std::string>& pairingInitialSyncSwitchAssertion() const {
        return pairingInitialSyncSwitchAssertion_;
    }
    const std::optional<std::string>& unpairAssertion() const { return unpairAssertion_; }
    // Just records the identifier. Replacing one does not release the assertion behind it, so the
    // old one has to be released first.
    void setUnpairAssertion(std::optional<std::string> identifier) { unpairAssertion_ = std::move(identifier); }
    // Replaces the stored vote; passing null lets go of this controller's reference to it.
    void setRecoveryStatusCodeVote(std::shared_ptr<KWVeskaRegistryStatusCodeVote> vote) {
        recoveryStatusCodeVote_ = std::move(vote);
    }
    const std::shared_ptr<KWVeskaRegistryStatusCodeVote>& recoveryStatusCodeVote() const {
        return recoveryStatusCodeVote_;
    }

    // First unlock, launch events and state normalisation.
    static constexpr const char* kLockStatusNotification = "com.orvane.mobile.cofferd.lock_status";
    static constexpr const char* kSetupDoneEvent = "com.orvane.mauvelpathmate.setupdone";
    static constexpr double kLastUnpairAlertDelaySeconds = 30;
    // The longest that normalising waits, in seconds.
    static constexpr double kNormalizeWaitSeconds = 10;
    void _armFirstUnlock();
    void _lockStatusChanged();
    void startFirstUnlockQueueIfNotAlreadyUnlocked();
    // Runs `block` once the secure properties can be read, after a pending legacy secure migration.
    void addSecurePropertiesObserverWithReadBlock(ReadBlock block);
    // Gives the value held in memory.
    bool lastUnpairAlertDismissed() const { return lastUnpairAlertDismissed_; }
    void setLastUnpairAlertDismissed(bool dismissed);
    // The token is -1 whenever no registration exists, both before the first one and after it has
    // been cancelled.
    bool isObservingLockStatus() const { return lockStatusToken_ != -1; }
    int lockStatusToken() const { return lockStatusToken_; }
    const KQObserverToken& regalithObserver() const { return regalithObserver_; }
    void deviceUnlocked();
    // Pairs with `unregisterRegalithChanged`, which the destructor also calls, so a registration
    // does not outlast the controller.
    void registerRegalithChanged(std::function<void()> handler);
    void unregisterRegalithChanged();
    bool regalithWatchDisabled();
    void ackQIPCEvents();
    void initializeStateMachineWithBlock(Completion completion);
    void checkAndUpdateLastUnpairReason();
    void initLocalProperties();
    // The local property monitor, made on first use.
    std::shared_ptr<VXLocalPropertyMonitor> localPropertyMonitor();
    void enableStateMachineWithBlock(Completion completion);
    void normalizeDaemonStateWithBlock(Completion completion);
    void normalizeDaemonState();
    void keychainSyncStatusDidChange(bool enabled) override;

    // State publication.
    static constexpr const char* kActiveDeviceChipIDNotification = "com.orvane.veskaregistry.activedevicechipid";
    // The token it returns is what the update and read functions below take.
    int32_t getNotifyTokenWithName(const std::string& name);
    // `alwaysPost` posts even when the value is unchanged.
    void updateNotifyTokenWithValueWithNotificationNameAlwaysPost(int32_t token, uint64_t value,
                                                                  const std::string& name, bool alwaysPost);
    // The form without `alwaysPost`, for callers that leave the decision to the default behaviour.
    void updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value, const std::string& name);
    uint64_t readNotifyToken(int32_t token);
    // The stored value belongs to `chipIDQueue_`, not to the daemon queue. An empty value stands
    // for no known chip ID, which is different from a chip ID of 0.
    void setChipIDOfActiveDevice(std::optional<uint64_t> chipID);
    // Goes with the setter above; the caller gets a copy and holds no reference to the guarded
    // field.
    std::optional<uint64_t> chipIDOfActiveDevice();
    void broadcastActiveDeviceChipIDFrom(const KQValue& chipID, const std::string& reason);
    // Null when no device is active, so the result has to be tested.
    std::shared_ptr<VXMutableDevice> mirrorOfActiveDevice();
    uint16_t compatibilityState();

    // Property exchange with the watch.
    void localMonitorPropertiesDidChangeThisIsAllOfThem(const std::shared_ptr<VXLocalPropertyMonitor>& monitor,
                                                        const KQDictionary& properties, bool all) override;
    void qlxSendPropertiesThisIsAllOfThem(const KQDictionary& properties, bool all);
    void updateDeviceIDWithPropertiesWithCompletion(const KQUUID& pairingID, const KQDictionary& properties,
                                                    Completion completion);
    // The registry device of a device-link sender; none: the active device.
    std::shared_ptr<const VXDevice> _deviceFromQLXBTUUID(const std::optional<KQUUID>& bluetoothID);
    // The rule without the registry read, for callers that already have a collection. It shares
    // the result type of the member above, where null means that no device was found.
    static std::shared_ptr<const VXDevice> _deviceFromQLXBTUUIDInCollection(const Collection& collection,
                                                                            const std::optional<KQUUID>& bluetoothID);
    const std::shared_ptr<VXOSTransaction>& receivedPropertiesTransaction() const {
        return receivedPropertiesTransaction_;
    }

    // Device-link readiness and purge.
    void initQLXAsyncWithBlock(Completion completion);
    void connectQLXIfNeeded();
    void setServiceDisconnectionWithBool(bool disconnected) override;
    // Static and judged from the list of devices alone, so it can be checked without a device-link
    // connection.
    static bool _isQLXPairedAndConsistentWithQLXDevices(const std::vector<VXImmutableQLXDeviceRef>& devices);
    void _isQLXReady();
    void _updateQLXIsReadyWithClassCDeviceAndClassDDevice(const VXImmutableQLXDeviceRef& classC,
                                                          const VXImmutableQLXDeviceRef& classD);
    // Blocks the caller until the purge has ended, or at most kPurgeWaitSeconds.
    void purgeQLXPairedDevicesExceptFor(const std::vector<KQUUID>& keep);
    static constexpr double kPurgeWaitSeconds = 30;
    // Answers through the block and not by a return value, so the caller must not assume an answer
    // when the call returns.
    void getIsVersionMismatchedWithBlock(std::function<void(bool)> block);
    // Another name for `refreshPropertyCache`. That method is virtual, so an override of it is
    // used here too.
    void pollProperties() { refreshPropertyCache(); }
    void _updatePairedDevicePropertiesFromQLXDeviceCompletion(const VXImmutableQLXDeviceRef& device,
                                                              Completion completion);
    // This service and the three after it are null until the device link has been initialised.
    const std::shared_ptr<VXRemoteObjectCloud>& qlxServiceCloud() const { return qlxServiceCloud_; }
    const std::shared_ptr<VXRemoteObjectClassA>& qlxServiceClassA() const { return qlxServiceClassA_; }
    const std::shared_ptr<VXRemoteObjectClassC>& qlxServiceClassC() const { return qlxServiceClassC_; }
    const std::shared_ptr<VXRemoteObjectClassD>& qlxService() const { return qlxService_; }
    bool initRemoteProperties() const { return initRemoteProperties_; }
    // Stores the flag and starts nothing.
    void setInitRemoteProperties(bool value) { initRemoteProperties_ = value; }

    // The device-link service objects' calls (daemon queue).
    void remoteObjectQLXServiceAvailableWithQLXDevice(const VXRemoteObjectRef& object,
                                                      const VXImmutableQLXDeviceRef& device) override;
    void remoteObjectQLXServiceUnavailable(const VXRemoteObjectRef& object) override;
    void remoteObjectIsConnected(const VXRemoteObjectRef& object, bool connected) override;
    void remoteObjectDevicesChanged(const VXRemoteObjectRef& object) override;
    // An empty result leaves the traffic classes as they are, and is different from a set of
    // classes with nothing in it.
    std::optional<VXRemoteObjectTrafficClassesRef> remoteObjectNeedsTrafficClassesWithQLXDevice(
        const VXRemoteObjectRef& object, const VXImmutableQLXDeviceRef& device) override;
    void remoteObjectReceivedPropertyChanges(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                             const KQDictionary& properties, bool isAllProperties,
                                             const std::optional<KQUUID>& fromQLXBTUUID) override;
    void remoteObjectReceivedPropertyRequest(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                             const VXRemoteObjectMessageRef& requestIdentifier,
                                             const std::optional<KQUUID>& fromQLXBTUUID) override;
    void remoteObjectReceivedAddTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                           const std::shared_ptr<VXTermsEvent>& event,
                                           const std::optional<KQUUID>& fromQLXBTUUID,
                                           std::function<void(const KQErrorRef&)> response) override;
    void remoteObjectReceivedCheckTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                             const std::shared_ptr<VXTermsEvent>& event,
                                             const std::optional<KQUUID>& fromQLXBTUUID,
                                             std::function<void(bool, const KQErrorRef&)> response) override;
    void remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>& service,
                                           const std::optional<std::string>& advertisedName, bool shouldObliterate,
                                           bool shouldBrick, bool shouldPreserveESim,
                                           std::optional<int32_t> pairingFailureCode,
                                           const std::optional<std::string>& abortReason,
                                           const VXRemoteObjectMessageRef& requestIdentifier,
                                           const std::optional<KQUUID>& fromQLXBTUUID) override;
    void remoteObjectReceivedWatchMigrationCompletion(uint64_t status) override;
    void remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>& service,
                                                              bool shouldCancel,
                                                              std::function<void(int32_t)> response) override;
    void remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>& service,
                                                            const std::optional<std::string>& advertisedName) override;
    void QLXSetTrafficMode();
    // The form that does not block: the result comes to `completion` on the queue given. Use it on
    // a queue that has to stay responsive, where the blocking form could wait up to 30 seconds.
    void purgeQLXPairedDevicesExceptForWithQueueAndCompletion(const std::vector<KQUUID>& keep, KQQueueRef queue,
                                                              std::function<void(bool)> completion);

    // Compatibility state.
    static constexpr double kCompatibilityStateFoldSeconds = 2.0;
    // Empty for a state that has no text, so the result must be tested before it is logged or
    // stored.
    static std::optional<std::string> getCompatibilityStateString(uint16_t compatibilityState);
    // Sends the pairing state's own compatibility state.
    void requestTrovikTransitionToCompatibilityState();
    // The destructor calls this as well, so it must work without a pending send and must not need
    // `self()`.
    void cancelSendCompatibilityState();
    void _resendCompatibilityState();
    void _enterCompatibilityStateWithDeviceID(uint16_t compatibilityState, const KQUUID& pairingID);
    bool version4CompatibilityWorkaround();
    int64_t version4CompatibilityWorkaroundVersion();
    void abortPairingDevicesNotCompatible();
    // Null while no send is scheduled.
    const std::shared_ptr<KQPersistentTimer>& trovikSetCompatibilityStateTimer() const {
        return trovikSetCompatibilityStateTimer_;
    }
    // Stores the manager and does no more. `setActiveMachine`, by contrast, also makes the
    // controller the machine's delegate.
    void setActiveRecoveryManager(std::shared_ptr<VXRecoveryManager> manager) {
        activeRecoveryManager_ = std::move(manager);
    }
    uint16_t combinedCompatibilityStateWithVersionCompatibilityState(uint16_t versionCompatibilityState);
    // The lower end of the range whose upper end is `maxPairingCompatibilityVersion`.
    int64_t minPairingCompatibilityVersion() override;
    // The traffic classes of a compatibility state, and the state a device-link device's versions give.
    static VXRemoteObjectTrafficClassesRef trafficClassesWithCompatibilityState(uint16_t compatibilityState);
    uint16_t compatibilityStateWithQLXDeviceShouldForce(const VXImmutableQLXDeviceRef& device, bool force);
    void scheduleSendCompatibilityState();
    bool shouldVersion4CompatibilityBeEnabled();
    void logIfVersionsAreOverridden();
    void updateLegacyPairingCompatibilityVersion();

    // Device records during pairing.
    void createDeviceFromBluetoothDiscoveryWithAdvertisementDataWithBluetoothPeerWithRSSIWithBlock(
        const KQDictionary& advertisementData, const std::shared_ptr<KQObject>& peer, int64_t rssi,
        std::function<void(std::optional<KQUUID>)> block);
    // The RSSI is rewritten only when the stored one is over 2 s old (or in the future) and off by more than 10.
    static bool shouldRewriteRSSI(const KQValue& storedRSSI, const KQValue& storedUpdate, int64_t rssi,
                                  const KQDate& now);
    // Reads the registry itself, while the form with a collection works on the one it is given. No
    // result means that there is nothing to write.
    std::optional<VXDeviceDiffs> _diffsForSetIsActiveWithPairingID(bool active, const std::optional<KQUUID>& pairingID);
    std::optional<VXDeviceDiffs> _diffsForSetIsActiveWithPairingIDInCollection(bool active,
                                                                                const std::optional<KQUUID>& pairingID,
                                                                                const Collection& collection);
    std::shared_ptr<VXDeviceCollectionDiff> _getSetIsActiveDiffWithIsActiveWithPairingID(
        bool active, const std::optional<KQUUID>& pairingID);
    std::optional<KQUUID> _bluetoothIDFromPairingID(const std::optional<KQUUID>& pairingID);
    std::optional<KQUUID> _bluetoothIDOfActiveStateMachineDevice();
    uint32_t pairingAttemptCounter() const { return pairingAttemptCounter_; }
    // Sets the counter outright, so a caller that wants to add one has to read it first.
    void setPairingAttemptCounter(uint32_t counter) { pairingAttemptCounter_ = counter; }
    // Gives a string in any case, unlike `makeLocalPairingStorePairingID`, whose empty result says
    // that no store could be made.
    std::string getLocalPairingStorePairingID(const KQUUID& pairingID);
    std::optional<std::string> makeLocalPairingStorePairingID(const KQUUID& pairingID);
    void updateIsPairedTallyDKey();
    // The active device's Bluetooth identifier, under the read lock.
    std::optional<KQUUID> _bluetoothIDOfActiveDevice();

    // Bluetooth state.
    static bool isBluetoothConnected(int64_t state) { return state != 0; }
    // Exactly 5, the value that Core Bluetooth's manager state uses for powered on.
    static bool isBluetoothPoweredOn(int64_t state) { return state == 5; }
    void updateFromBTState();
    // Works on the state given, so that a caller or a test can supply one; the form without an
    // argument has to find the state itself.
    void updateFromBTState(int64_t state);
    static constexpr const char* kPairingServiceUUID = "9AA4730F-B25C-4CC3-B821-C931559FC196";
    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>& central,
                                                                  const std::shared_ptr<RVPeripheral>& peripheral,
                                                                  const KQDictionary& advertisementData,
                                                                  int64_t rssi) override;
    bool bluetoothIsScanning() const { return bluetoothIsScanning_; }
    const std::shared_ptr<RVCentralManager>& central() const { return central_; }
    const std::shared_ptr<VXOSTransaction>& discoveryTransaction() const { return discoveryTransaction_; }
    // Bluetooth bookkeeping of discovery (tests read and fill them on the daemon queue).
    std::map<KQUUID, std::shared_ptr<KQObject>>& pairingIDToBluetoothPeer() { return pairingIDToBluetoothPeer_; }
    // Hands out the field itself, so writes change the live set. It is empty until
    // `allocateDictionaries` has created the set, and that has to be tested before use.
    std::optional<std::set<std::string>>& bluetoothDiscoveryEventDedupe() { return bluetoothDiscoveryEventDedupe_; }

    // Active-watch switching and the slots.
    void _switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(const std::optional<KQUUID>& pairingID,
                                                                         bool force, int64_t switchType,
                                                                         ErrorReply completion);
    // Runs when the elected status becomes Ready, and the idle settle hangs on `continuation`. A
    // path that did not call it would leave the daemon unsettled.
    void repairTheSwitchOnLaunch(Completion continuation);
    // A completion waits for the result of the switch under way (none: ignored).
    void _addSwitchCompletionBlock(ErrorReply completion);
    void _initiateDeviceSwitchShouldForceWithBlock(bool force, ErrorReply completion);
    void _initiateDeviceSwitchShouldForceRestartQlxRestartWithBlock(bool force, bool restart, bool qlxRestart,
                                                                    ErrorReply completion);
    void _endDeviceSwitchWithDeviceIDShouldForceWithErrorJustLoadStateMachine(const std::optional<KQUUID>& target,
                                                                              bool force, KQErrorRef error,
                                                                              bool justLoad);
    // The starting value of `qlxSwitchRetryCounter_`.
    static constexpr int32_t kQLXSwitchRetries = 3;
    // An upper limit in seconds: the switch goes on when the sync has not finished by then.
    static constexpr double kLastChanceSyncTimeoutSeconds = 10;
    static constexpr const char* kSwitchRelayProcessName = "swrelayd";
    // Goes with `kSwitchFailureCode`: callers can tell a failed switch by the domain and the code
    // together.
    static constexpr const char* kSwitchFailureDomain = "com.orvane.VeskaRegistry";
    static constexpr int64_t kSwitchFailureCode = 12345;
    // The switch types are told apart by value, with 1, 4 and 7 here and 5 for the unpair further
    // down, so a new type needs a number of its own.
    static constexpr int64_t kSwitchTypeRequest = 1;
    static constexpr int64_t kSwitchTypeAssertion = 4;
    static constexpr int64_t kSwitchTypeRepair = 7;
    // The result of a switch whose slot part failed.
    static KQErrorRef switchingFailureError();
    // True while a switch is under way.
    bool isSwitchingDevices() const { return isSwitchingDevices_; }
    // Empty can mean a switch to no watch as well as no switch at all, so read it together with
    // `isSwitchingDevices()`.
    const std::optional<KQUUID>& switchTargetDevice() const { return switchTargetDevice_; }
    bool salvexLastChanceSyncInProgress() const { return salvexLastChanceSyncInProgress_; }
    const std::shared_ptr<VXOSTransaction>& switchingTransaction() const { return switchingTransaction_; }
    const std::shared_ptr<KWVeskaRegistryStatusCodeVote>& switchingStatusCodeVote() const {
        return switchingStatusCodeVote_;
    }
    bool alreadyRepairedTheSwitch() const { return alreadyRepairedTheSwitch_; }
    // The number of suspensions not yet matched by a resume; 0 means that completions can run.
    int switchCompletionQueueSuspensions() const { return switchCompletionQueueSuspensions_; }
    // The completion learns whether the slot part of the switch succeeded.
    void switchStateMachineWithCompletion(const std::optional<KQUUID>& pairingID, std::function<void(bool)> completion);
    // Empty when the active slot holds no watch.
    std::optional<KQUUID> _getActiveSlotPairingID();
    bool shouldSaveActiveSlot();
    bool okayToSwitchActiveSlot();
    bool saveActiveSlotToPairedSlot();
    void deleteSlotWithPairingIDWithCompletion(const std::optional<KQUUID>& pairingID, Completion completion);
    void clearActiveSlotWithCompletion(std::function<void(bool)> completion);
    // Replaces the machine and the manager together, since a recovery manager working against
    // another watch's machine would undo the wrong pairing.
    void _switchToStateMachineAndRecoveryManagerWithBlock(std::shared_ptr<VXStateMachine> machine,
                                                          std::shared_ptr<VXRecoveryManager> manager,
                                                          Completion completion);
    // The completion learns whether a state machine was loaded.
    void movePairedSlotToActiveSlotWithPairingIDWithCompletion(const std::optional<KQUUID>& pairingID,
                                                               std::function<void(bool)> completion);
    void nukeCompletion(const KQUUID& pairingID, Completion completion);
    // Static, so the answer is for the process and not for one controller.
    static bool storeMode();
    // Null while no manager is loaded; `handleDeadPairingClient` then starts no recovery for a
    // pairing that cannot be restarted.
    const std::shared_ptr<VXRecoveryManager>& activeRecoveryManager() const { return activeRecoveryManager_; }

    // Registry change handling.
    void _deleteSharingPathWithPairingID(const KQUUID& pairingID);
    void _handleHistoryChange(const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const Collection& collection);
    void startMigration();
    // 1101: the registry cannot take a migration now.
    static KQErrorRef migrationBusyError();
    // Null unless a migration holds one.
    const std::shared_ptr<VXPowerAssertionActivity>& migrationActivity() const { return migrationActivity_; }
    const std::shared_ptr<KWVeskaRegistryStatusCodeVote>& migrationVote() const { return migrationVote_; }
    const std::optional<std::string>& migrationAssertion() const { return migrationAssertion_; }
    const std::shared_ptr<VXKeychainSyncStatusManager>& keychainSyncStatusManager() const {
        return keychainSyncStatusManager_;
    }
    const std::shared_ptr<KWMigrationKeyPusher>& migrationKeyPusher() const { return migrationKeyPusher_; }
    // Starts at 0, which stands for no pushing in use.
    int64_t pushingReferenceCounter() const { return pushingReferenceCounter_; }
    const std::shared_ptr<KWScalablePipeManager>& pusherPipe() const { return pusherPipe_; }
    const std::shared_ptr<VXOSTransaction>& watchPusherTransaction() const { return watchPusherTransaction_; }
    // May be null, as may `lastWatchPusher`; a pusher exists once pushing has started or a test
    // has set one.
    const std::shared_ptr<KWWatchPusher>& watchPusher() const { return watchPusher_; }
    const std::shared_ptr<KWWatchPusher>& lastWatchPusher() const { return lastWatchPusher_; }
    bool hasClassAFile() const { return hasClassAFile_; }
    // Set from outside too, so that the check can be asked for again by passing false.
    void setCompletedCheckForMigratableDevices(bool completed) { completedCheckForMigratableDevices_ = completed; }

    // Unpairing, recovery and remote unpair.
    void unpairDeviceIDsBecauseLaterWithCompletion(const std::vector<KQUUID>& pairingIDs, uint64_t reason,
                                                   bool later, ErrorReply completion);
    void unpairEverythingBecauseWithBlock(uint64_t reason, ErrorReply block);
    static std::string unpairReasonString(uint64_t reason);
    // A client's unpair options; a value counts only when it is a number.
    struct UnpairOptions {
        // The defaults matter for options the client leaves out: an empty dictionary asks for
        // obliteration, with neither bricking nor a preserved eSIM.
        bool obliterate = true;
        bool brick = false;
        bool preserveESim = false;
    };
    static UnpairOptions unpairOptionsFromDictionary(const KQDictionary& options);
    // The client unpair request once the launch has loaded the state machine.
    void _handleUnpairRequest(const KQUUID& pairingID, const UnpairOptions& chosen, const VXQIPCPairingDelegate::ErrorReply& reply);
    // The active manager for none or the active watch; otherwise loaded (or made) from the watch's database.
    std::shared_ptr<VXRecoveryManager> _getRecoveryManagerForDeviceIDForReasons(const std::optional<KQUUID>& pairingID,
                                                                             const std::string& reasons);
    void lightenUnpair(const std::shared_ptr<VXRecoveryManager>& manager);
    void modifyManagerForStoreUnpair(const std::shared_ptr<VXRecoveryManager>& manager);
    bool nothingNeedsToBeUnpaired() const { return nothingNeedsToBeUnpaired_; }
    void getNeedToUnpairADeviceWithCompletion(std::function<void(bool)> completion);
    // The driver: YES means busy (an unpair runs or began at once); the completion then waits for a later free run.
    bool unpairIfNeededWithBlock(std::function<void()> completion);
    static constexpr const char* kUnpairAssertionProcessName = "VeskaRegistry.unpair";
    static constexpr int64_t kSwitchTypeUnpair = 5;
    // Counts the completions still waiting. `allocateDictionaries` sets it back to 0 without
    // calling them.
    size_t unpairDevicesCompletionBlockCount() const { return unpairDevicesCompletionBlocks_.size(); }
    // The recovery manager's calls (daemon queue).
    void recoveryManagerActiveStateDidChange(const std::shared_ptr<VXRecoveryManager>& manager, bool active) override;
    void recoveryManagerDidBeginRecovery(const std::shared_ptr<VXRecoveryManager>& manager) override;
    void recoveryManagerDidEndRecovery(const std::shared_ptr<VXRecoveryManager>& manager) override;
    bool isPairedWhenUnpairing() const { return isPairedWhenUnpairing_; }
    // The pipe resource of watch pushing tells nothing the daemon acts on.
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override {}
    void sendUnpairMessageUnpairingFromPairedState(const KQUUID& pairingID, bool fromPairedState);

    // User alerts and dialogs.
    void presentWatchWasUpdatedAlertIfNeededForNewBuildVersionOldBuildVersion(const std::string& newBuild,
                                                                             const std::string& oldBuild);
    void showLastUnpairAlert();
    void _redisplayRunZizaziDialog(bool force);
    // A text of the registry bundle's "Localizable" table in the user's language; empty without the bundle.
    static std::string localizedString(const std::string& key);
    // The user's answer to the dialog (main queue).
    void runZizaziNotificationCallbackWithNotificationWithResponseFlags(
        const std::shared_ptr<KQUserNotification>& notification, uint32_t responseFlags);
    const std::shared_ptr<KQPersistentTimer>& redisplayRunZizaziAlertTimer() const {
        return redisplayRunZizaziAlertTimer_;
    }
    // Main queue.
    const std::shared_ptr<KQUserNotification>& runZizaziDialog() const { return runZizaziDialog_; }
    // Belongs with the dialog above and has the same queue.
    bool runZizaziDialogRunsZizazi() const { return runZizaziDialogRunsZizazi_; }
    const std::shared_ptr<VXOSTransaction>& runZizaziDialogTransaction() const { return runZizaziDialogTransaction_; }

    // Restore from backup and stale devices.
    static constexpr double kStaleArchivedSeconds = 691200;
    void archiveWatchesIfRestoredFromBackup(Completion completion);
    void flagForUnpairStaleArchivedDevicesAndUnpairedDevices();
    void cleanUpDevicesWithDeviceToDeleteWithCompletion(bool activeDevicesMayGo,
                                                        const std::optional<KQUUID>& deviceToDelete,
                                                        Completion completion);
    void deleteLocalPairingStoreWithCompletion(const std::optional<KQUUID>& pairingID, Completion completion);
    bool completedCheckForMigratableDevices() const { return completedCheckForMigratableDevices_; }

    // Unpair trigger file.
    static constexpr const char* kCompanionAppBundleIdentifier = "com.orvane.Zizazi";
    static constexpr const char* kFitnessAppBundleIdentifier = "com.orvane.Rorovuz";
    KQData unpairTriggerFileContents();
    // Static: these contents do not depend on the state of a controller, unlike
    // `unpairTriggerFileContents`.
    static KQData legacyUnpairTriggerFileContents();
    void createUnpairTriggerFile(bool create) override;
    // Asks in the negative: true means that there is no trigger file.
    bool unpairTriggerFileDoesNotExist() override;

    // What the start-up chain calls.
    bool pairingCompatibilityVersionInitWithCollection(const Collection& collection);
    void _scanHistoryForUpdateModeDevices();
    void _scanCollectionForUpdateModeDevices(const Collection& collection);
    // Start-up passes false while a watch is paired and true when none is.
    void setWatchRelatedAppSweepAllowed(bool allowed);
    void setUpHistoryCompletionBlocks();
    // Refreshes the copies kept in the `mirrorOf...` fields, which can then be read without a
    // registry read. Start-up fills them before it opens the listener.
    void updateMirrorWithCollection(const Collection& collection);
    // `block` goes on with the launch once Bluetooth is up. Start-up queues its own work from the
    // block, so it may be called on any queue.
    void initBluetoothWithBlock(std::function<void()> block);
    void onLaunchContinueUntilIdle();
    void dismissRunZizaziDialog();
    // The variant picks the form of the dialog; a client's request to show it again uses 3.
    void displayRunZizaziDialogVariant(int variant);
    // Start-up and clients ask for any watch by passing true and no ID; a given ID names the watch
    // looked for.
    void beginDiscoveryWithDeviceIDToDiscover(bool anyWatch, const std::optional<KQUUID>& pairingID);
    // Run for the pushing set, not by clients directly. `stopPushing` is its counterpart when the
    // holders are gone.
    void startPushing();
    void stopPushing();

    // What the tests read (on the registry daemon queue, or once it is idle).
    const std::vector<std::string>& startupTrace() const { return startupTrace_; }
    const std::shared_ptr<VXStateMachine>& activeMachine() const { return activeMachine_; }
    // Makes the controller the machine's delegate as well, so it needs a controller owned by a
    // shared_ptr. Null takes the machine away.
    void setActiveMachine(std::shared_ptr<VXStateMachine> machine);
    uint64_t lastUnpairReason() const { return lastUnpairReason_; }
    // Changes the field alone, while `updateLastUnpairReason` is the path for a real change of the
    // reason.
    void setLastUnpairReason(uint64_t reason) { lastUnpairReason_ = reason; }
    bool mirrorOfIsPaired() const { return mirrorOfIsPaired_; }
    std::optional<KQUUID> mirrorOfActiveDeviceID() const { return mirrorOfActiveDeviceID_; }
    const std::map<KQUUID, KQUUID>& bluetoothIDToPairingID() const { return bluetoothIDToPairingID_; }
    // The four sets are null until the listener has started.
    const std::shared_ptr<VXSimpleReferenceCounter>& pairingClients() const { return pairingClients_; }
    const std::shared_ptr<VXSimpleReferenceCounter>& pushingClients() const { return pushingClients_; }
    const std::shared_ptr<VXSimpleReferenceCounter>& discoveringClients() const { return discoveringClients_; }
    const std::shared_ptr<VXSimpleReferenceCounter>& advertisingClients() const { return advertisingClients_; }
    // Null until the bulletin queue's work has come back to the daemon queue, which may be well
    // after stepB has ended.
    const std::shared_ptr<ZMNearbyWatchBulletinProvider>& provider() const { return provider_; }
    const std::shared_ptr<VXConnectivityPublisher>& connectivityPublisher() const { return connectivityPublisher_; }
    const std::shared_ptr<ZMDataProviderConnection>& dataProviderConnection() const { return dataProviderConnection_; }
    const std::shared_ptr<VXOSTransaction>& transactionForInit() const { return transactionForInit_; }
    const std::shared_ptr<VXOSTransaction>& notIdleTransaction() const { return notIdleTransaction_; }
    bool isStateMachineEnabled() const { return isStateMachineEnabled_; }

protected:
    // Protected, so that controllers come from the factories: they start the chain after
    // construction, when the object already has its owning shared_ptr.
    explicit VXPairingDaemon(std::shared_ptr<VXPairingDaemonNeighbours> neighbours);
    // After the registry server's own: the launch events follow whether any watch is known.
    void _notifyClients() override;

private:
    void startChain();
    void _secureStateDirectory();
    // Returns false while the client sets do not exist, which tells the disconnect handler to stop
    // there.
    bool _releasePushingAndDiscovering(const std::shared_ptr<VXQIPCProxy>& proxy);
    // Has no lock, so it has to be called on the daemon queue.
    void step(const std::string& name) { startupTrace_.push_back(name); }
    // Runs `work` on the daemon queue once the registry writes asked for so far are stored.
    void _afterRegistryWrites(std::function<void()> work);
    void _launchBecomeReady();
    void _idleSettleFinalStep(bool switched);
    void _setUpMigration();
    bool _hasActivePairedDevice();
    void _archiveRestoredWatchesForAnotherPhone(const KQDate& now);
    void _keepRestoredWatchesForTheSamePhone();
    void _handOutRestoreUnpairs(std::vector<KQUUID> notMigratable, std::vector<KQUUID> archived);
    // For work too slow for the daemon queue; `then` goes on when `work` has ended.
    void _offDaemonQueue(std::function<void()> work, std::function<void()> then);
    void _runMigration(const KQUUID& pairingID, const std::shared_ptr<KQProgress>& progress, ErrorReply reply);
    void _endMigration(const KQErrorRef& error, const ErrorReply& reply);
    bool _needsUnpair(const std::shared_ptr<VXRecoveryManager>& manager, bool pairedOrArchived);
    void _unpairOneWatch(const KQUUID& pairingID);
    // Votes "unpairing" for the recovery unless its vote is already cast.
    void _castRecoveryVote();
    // Carries one companion pairing request through its stages. It is passed on by shared_ptr, so
    // it outlives the client call that made it while the checks wait.
    struct CompanionRequest {
        std::string advertisedName;
        KQData oobKey;
        std::optional<KQUUID> deviceID;  // the passcode road
        KQDictionary options;
        // A bare pointer, so it must refer to text that lives as long as the request, such as a
        // string literal.
        const char* logPrefix = "";
        std::string described;
        ErrorReply reply;         // refusals
        ErrorReply successReply;  // none: `reply`
    };
    void _companionPairWithRequest(const std::shared_ptr<VXPairingProxy>& endpoint, CompanionRequest request);
    // The stages run from `_companionPairWithRequest` through this one to `_companionPairChecked`,
    // with the same request object handed along.
    void _companionPairStarting(const std::shared_ptr<VXPairingProxy>& endpoint,
                                const std::shared_ptr<CompanionRequest>& request);
    void _companionPairChecked(const std::shared_ptr<VXPairingProxy>& endpoint,
                               const std::shared_ptr<CompanionRequest>& request);
    // Removes the endpoint, then answers the error (and aborts the pairing under way when asked).
    void _refusePairing(const std::shared_ptr<VXPairingProxy>& endpoint, ErrorReply reply, int64_t code,
                        bool abortAfter = false);
    void _beginPairingTransaction();
    void _advertiseAndPair(const std::shared_ptr<VXPairingProxy>& endpoint, const std::string& advertisedName,
                           int64_t pairingMode, ErrorReply reply);
    void _waitForMetadataWithFreshPush(const std::string& advertisedName, MetadataCompletion completion);
    void _waitForMetadata(const std::string& advertisedName, const std::shared_ptr<KWWatchPusher>& pusher,
                          bool freshPush, MetadataCompletion completion);
    void _abortPairingForClient(const std::string& appPath, const std::string& reason);
    void _abortPairingWithError(const char* name, int64_t code);
    void _addRSSIIfDue(VXDevicePropertyDiffs& diffs, const std::shared_ptr<const VXDevice>& stored, int64_t rssi,
                       const std::string& name, const KQUUID& pairingID);
    void _afterStoringPaired(const KQUUID& pairingID, uint32_t switchIndex, size_t deviceCount, Completion completion);
    void stepA();
    void stepB();
    void stepC();
    void stepE();
    // Needs an owning shared_ptr, so it works neither in the constructor nor in the destructor. It
    // gives a strong pointer: keep it out of stored blocks, which would otherwise hold the
    // controller alive, and capture `weakSelf` there.
    std::shared_ptr<VXPairingDaemon> self() { return std::static_pointer_cast<VXPairingDaemon>(shared_from_this()); }

    // Set by the constructor and used without a null test, so it must be given. Replacing the
    // neighbours is how a test puts its own components in place.
    std::shared_ptr<VXPairingDaemonNeighbours> neighbours_;
    std::vector<std::string> startupTrace_;

    // Taken in stepB, so that the process is not let go while the launch is still going on.
    std::shared_ptr<VXOSTransaction> transactionForInit_;
    // Held from the first outcome that is not Ready. It is taken once, however many busy outcomes
    // follow.
    std::shared_ptr<VXOSTransaction> notIdleTransaction_;
    std::shared_ptr<VXOSTransaction> discoveryTransaction_;
    // Null before stepB, which `statusCode()` reports as Invalid.
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election_;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> readyStatusCodeVote_;
    // Tested before each use in the start-up steps, because the neighbours may give none.
    std::shared_ptr<VXTethraFacade> kw_;
    bool isStateMachineEnabled_ = false;
    // Client unpair and discovery requests that came before the launch loaded the state machine (run once it has).
    // A discovery request keeps its client, so that the client's suspension or disconnection drops it.
    struct HeldUntilLaunch {
        // Compared with the client that suspends or disconnects. Null for a request tied to no
        // client, and such an entry is kept.
        std::shared_ptr<VXQIPCProxy> client;
        // Captures the controller weakly and looks up the sets when it runs, since it may have
        // waited for the whole launch.
        std::function<void()> work;
    };
    // While false, `_onceLaunchLoadedStateMachine` holds requests; once true, they run at once.
    // The held ones have to run in their order, or an end could overtake its begin.
    bool launchLoadedStateMachine_ = false;
    // In order of arrival. One discovery request adds two entries, the holder and then the
    // operation.
    std::vector<HeldUntilLaunch> heldUntilLaunch_;
    // The client whose discovery hook just ran: its operation follows in the same call.
    std::shared_ptr<VXQIPCProxy> discoveryCaller_;
    void _onceLaunchLoadedStateMachine(const char* request, std::shared_ptr<VXQIPCProxy> client,
                                       std::function<void()> work);
    // Once set it answers `isDeviceUnlocked()` without asking the platform.
    bool isDeviceUnlocked_ = false;
    bool firstUnlockEnqueued_ = false;
    bool mightNeedToKickOffTwinSyncAfterLaunch_ = false;
    bool regalithCheckedAtFirstUnlock_ = false;
    // Made on the first client notification; the registry queue's.
    std::shared_ptr<VXLaunchNotificationController> launchNotifications_;
    // True while this controller keeps the delayed pairing requests suspended. It has to change
    // together with the queue, or a suspend or resume would go unmatched.
    bool delayPairingRequestQueueSuspended_ = false;
    // A settle pass stopped for a running discovery while the delayed pairing requests were held.
    bool pairingRequestsWaitForDiscovery_ = false;
    // Client pairing requests not yet answered (begun or refused).
    std::atomic<int> pairingRequestsStarting_{0};
    // Made in stepB, before the listener lets pairing clients in.
    std::shared_ptr<VXConnectivityPublisher> connectivityPublisher_;
    // The shared terms service. The controller is its delegate and answers its look-ups for
    // devices.
    std::shared_ptr<VXTermsAcknowledgementRegistryService> terms_;
    // Null until the launch has loaded a machine. Change it through `setActiveMachine`, so that
    // the delegate is set too.
    std::shared_ptr<VXStateMachine> activeMachine_;
    std::shared_ptr<ZMNearbyWatchBulletinProvider> provider_;
    // Stored in the same block as `provider_`, so on the daemon queue either both are set or
    // neither is.
    std::shared_ptr<ZMDataProviderConnection> dataProviderConnection_;

    // A copy from the registry, as fresh as the last `updateMirrorWithCollection`. It decides
    // whether showing the unpair dialog again also clears the reason.
    bool mirrorOfIsPaired_ = false;
    std::optional<KQUUID> mirrorOfActiveDeviceID_;
    std::shared_ptr<VXMutableDevice> mirrorOfActiveDevice_;
    // Maps the Bluetooth identifier to the pairing ID. `pairingIDToBluetoothPeer_` goes the other
    // way, from the pairing ID to the peer object.
    std::map<KQUUID, KQUUID> bluetoothIDToPairingID_;
    // Starts at -1, so that 0 is not taken for a missing token.
    int32_t activeDeviceChipIDNotifyToken_ = -1;
    // Guards the chip ID alone, apart from the daemon queue.
    KQQueueRef chipIDQueue_;
    std::optional<uint64_t> chipIDOfActiveDevice_;  // chipIDQueue_'s
    std::shared_ptr<VXLocalPropertyMonitor> localProperties_;
    std::shared_ptr<VXRemoteObjectCloud> qlxServiceCloud_;
    std::shared_ptr<VXRemoteObjectClassA> qlxServiceClassA_;
    std::shared_ptr<VXRemoteObjectClassC> qlxServiceClassC_;
    std::shared_ptr<VXRemoteObjectClassD> qlxService_;
    bool initRemoteProperties_ = false;
    // -1 means no registration. The destructor cancels any other value, so it must go back to -1
    // whenever the registration is cancelled elsewhere.
    int lockStatusToken_ = -1;
    bool lastUnpairAlertDismissed_ = false;
    // Kept so that the observer can be removed; losing it would leave the registration behind.
    KQObserverToken regalithObserver_;
    bool hasClassAFile_ = false;
    bool completedCheckForMigratableDevices_ = false;
    uint64_t historyObserverToken_ = 0;
    std::shared_ptr<KQPersistentTimer> trovikSetCompatibilityStateTimer_;
    // Its steps decide whether the loss of the pairing client starts a recovery.
    std::shared_ptr<VXRecoveryManager> activeRecoveryManager_;
    // The device-link domain's remote overrides, read once; none when neither is set.
    bool remoteVersionOverridesRead_ = false;
    // An empty value may simply mean that no override is set, so the flag above is needed to tell
    // that from not having looked yet.
    std::optional<std::pair<int64_t, int64_t>> remoteVersionOverrides_;
    std::shared_ptr<RVCentralManager> central_;
    bool bluetoothIsScanning_ = false;
    void _startScan();
    std::shared_ptr<VXOSTransaction> receivedPropertiesTransaction_;
    // Counts the property updates in progress that share `receivedPropertiesTransaction_`, so that
    // the first to finish does not end it for the others.
    int64_t receivedPropertiesTransactionRefCounter_ = 0;
    // `counted` says whether this update takes part in the count of the shared transaction.
    void _updateDeviceIDWithProperties(const KQUUID& pairingID, const KQDictionary& properties, bool counted,
                                       Completion completion);
    // The traffic classes of the class D service's default device.
    VXRemoteObjectTrafficClassesRef _trafficClassesForQLXDevice(const VXImmutableQLXDeviceRef& device);

    // When its last holder disconnects, the pairing may be treated as abandoned, unless crash
    // monitoring is suspended.
    std::shared_ptr<VXSimpleReferenceCounter> pairingClients_;
    // Its first holder starts pushing and the end of the last one stops it.
    std::shared_ptr<VXSimpleReferenceCounter> pushingClients_;
    // Lets discovery go on for as long as a client holds it, and ends the scan afterwards.
    std::shared_ptr<VXSimpleReferenceCounter> discoveringClients_;
    // Ends advertising when its holders are gone. A suspended client stays in it, a disconnected
    // one does not.
    std::shared_ptr<VXSimpleReferenceCounter> advertisingClients_;

    // Serial, and made in the constructor, so the caller can be stored before the chain has run.
    KQQueueRef lastCallerQueue_;
    // Touched just on `lastCallerQueue_`. Null once an operation has taken it.
    std::shared_ptr<VXPairingProxy> lastCaller_;

    // Emptied by `allocateDictionaries` before Bluetooth starts.
    std::vector<std::function<void()>> bluetoothInitBlocks_;
    KQUnfairLock bluetoothInitBlockLock_;
    std::map<KQUUID, std::shared_ptr<KQObject>> pairingIDToBluetoothPeer_;
    std::optional<std::set<std::string>> bluetoothDiscoveryEventDedupe_;  // advertised names
    // Waiting for a later run of the driver in which no unpair is busy.
    std::vector<std::function<void()>> unpairDevicesCompletionBlocks_;

    // 0 stands for nothing to tell the user. 0, 4 and 5 keep a client from bringing the dialog up
    // again.
    uint64_t lastUnpairReason_ = 0;

    std::optional<std::string> unpairAssertion_;        // taken and released on the main queue
    std::optional<std::string> pairingInitialSyncSwitchAssertion_;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> recoveryStatusCodeVote_;
    bool qlxConnectivityTimedOut_ = false;
    // Persistent, so the five-minute limit is not tied to a timer of the process alone.
    std::shared_ptr<KQPersistentTimer> qlxConnectivityTimer_;
    bool phoneMigratorMade_ = false;
    std::shared_ptr<VXOSTransaction> pairingTransaction_;
    // Kept for as long as it should count; it is let go with the pairing transaction.
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> pairingStatusCodeVote_;
    std::shared_ptr<KWWatchPusher> watchPusher_;
    std::shared_ptr<KWWatchPusher> lastWatchPusher_;
    bool standAloneChecked_ = false;
    // Migration and watch pushing.
    std::shared_ptr<VXPowerAssertionActivity> migrationActivity_;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> migrationVote_;
    std::optional<std::string> migrationAssertion_;  // main queue
    std::shared_ptr<VXKeychainSyncStatusManager> keychainSyncStatusManager_;
    std::shared_ptr<KWMigrationKeyPusher> migrationKeyPusher_;
    // Balanced between `startPushing` and `stopPushing`.
    int64_t pushingReferenceCounter_ = 0;
    std::shared_ptr<KWScalablePipeManagerManager> pusherPipeManager_;
    std::shared_ptr<KWScalablePipeManager> pusherPipe_;
    // Held while there is pushing to do, so that the process is not let go in the middle of it.
    std::shared_ptr<VXOSTransaction> watchPusherTransaction_;
    // Recovery.
    bool isPairedWhenUnpairing_ = false;
    // Picked by the driver, until its recovery reports active or ends.
    std::optional<KQUUID> unpairInFlight_;
    uint32_t pairingAttemptCounter_ = 0;
    KQTimerSourceRef isPairedTallyTimer_;

    // Active-watch switching (daemon queue).
    void _runLastChanceSyncForDeviceID(const KQUUID& leaving, bool force, ErrorReply completion);
    void _runSwitchTowardsDeviceID(const std::optional<KQUUID>& target, bool force);
    void _finishDeviceSwitch(const std::optional<KQUUID>& target, bool force, KQErrorRef result, bool justLoad);
    // Counted by `switchCompletionQueueSuspensions_` and undone by `_resumeSwitchCompletionQueue`;
    // each call needs its match, or waiting completions are never answered.
    void _suspendSwitchCompletionQueue();
    void _resumeSwitchCompletionQueue();
    bool isSwitchingDevices_ = false;
    std::optional<KQUUID> switchTargetDevice_;
    // The result given to the completions that waited for the switch; null means success.
    KQErrorRef switchCompletionBlockError_;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> switchingStatusCodeVote_;
    std::shared_ptr<VXOSTransaction> switchingTransaction_;
    // Starts at 3, the value of `kQLXSwitchRetries`.
    int32_t qlxSwitchRetryCounter_ = kQLXSwitchRetries;
    bool salvexLastChanceSyncInProgress_ = false;
    // Requests that arrived during the last-chance sync: answered with the switch that follows it.
    std::vector<ErrorReply> lastChanceSyncWaiters_;
    std::shared_ptr<XJHealthStore> healthStore_;
    bool alreadyRepairedTheSwitch_ = false;
    // Starts at 0 with the queue running.
    int switchCompletionQueueSuspensions_ = 0;

    void _watchBecameActiveForSwitchID(const KQUUID& switchID);
    // An empty Bluetooth ID means that there is no watch to address.
    void _pingActiveWatch(const std::optional<KQUUID>& bluetoothID, int32_t type, int64_t priority,
                          VXRemoteObjectClassD::PingResponseBlock answered);
    std::optional<KQUUID> unpairSwitchbackWatchBecameActiveAlertSkipDeviceID_;
    bool nothingNeedsToBeUnpaired_ = false;

    // User alerts: the dialog's state is the main queue's.
    void _takeDownRunZizaziDialog();
    // Null while no dialog is on screen. The transaction below goes with it and should be let go
    // when the dialog is taken down.
    std::shared_ptr<KQUserNotification> runZizaziDialog_;
    bool runZizaziDialogRunsZizazi_ = false;
    std::shared_ptr<VXOSTransaction> runZizaziDialogTransaction_;
    // Null while no repeat of the dialog is due.
    std::shared_ptr<KQPersistentTimer> redisplayRunZizaziAlertTimer_;
    // The first write of each in this controller always happens.
    bool reasonWrittenOnce_ = false;
    bool dismissedWrittenOnce_ = false;
};
