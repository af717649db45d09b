/*
 * Brings the registry daemon up and serves its clients. Start-up is a chain on the registry daemon
 * queue: stepA to stepE each do their part and hand on to the next, while clients are already
 * served registry reads. Pairing calls get through once stepE opens the listener, and a client's
 * discovery waits further, until the launch has loaded a state machine. Clients that pair, push,
 * discover or advertise are kept in four reference-counted sets, and losing the last pairing
 * client can start a recovery. Work queued here holds the daemon weakly, so a pending block does
 * not keep it alive.
 */
#include "registry/daemon/VXPairingDaemon.h"

#include <filesystem>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistry.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/bulletins/ZMNearbyWatchBulletinProvider.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXLaunchNotificationController.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/OWDVeskaRegistryRequestReport.h"
#include "registry/store/VXDataFileHelpers.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPowerAssertion.h"
#include "registry/store/VXRegistryProxy.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/store/VXSyncPowerAssertion.h"
#include "registry/store/VXVexlinPairingReport.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }

constexpr const char kBulletinServiceName[] = "com.orvane.veskaregistry-qws-alert";

std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }

// Holds what `setSharedNeighbours` leaves for the first `sharedInstance` call. The mutex guards
// the pointer, since the two calls may come from different threads.
struct SharedNeighbours {
    std::mutex mutex;
    std::shared_ptr<VXPairingDaemonNeighbours> neighbours;
};
SharedNeighbours& sharedNeighbours() {
    // A function-local static is built on first use, so it is ready however early another static
    // initialiser calls in, and C++ lets just one thread construct it.
    static SharedNeighbours shared;
    return shared;
}

// Changes the flag that the disconnect handler reads before it treats a pairing client as dead.
// Without a loaded machine, or a machine without a state, nothing changes, and the callers still
// answer their client.
void setPairingClientMonitoringDisabled(const std::shared_ptr<VXStateMachine>& machine, bool disabled) {
    if (!machine || !machine->state()) return;
    machine->state()->setIsPairingClientProcessMonitoringDisabled(disabled);
    // Archived at once so that the saved machine carries the new flag; a change left in memory
    // would be lost when the machine is next loaded from its archive.
    VXDataFileHelpers::archiveStateMachine(std::nullopt, machine);
}
}  // namespace

// Operations of later work log their name.
#define VX_STUB(name) KQLogDefault(log(), "%{public}s: not available yet", name)

// ---- construction and the start-up chain

std::shared_ptr<VXPairingDaemon> VXPairingDaemon::sharedInstance() {
    // The factory runs for the first call. Neighbours set after that do not reach the controller
    // that already exists.
    return KQShared<VXPairingDaemon>::get([] {
        std::shared_ptr<VXPairingDaemonNeighbours> neighbours;
        {
            // The lock covers just the copy of the pointer. The controller is built after its
            // release, so code that runs during construction can call `setSharedNeighbours`
            // without blocking on this mutex.
            std::lock_guard lock(sharedNeighbours().mutex);
            neighbours = sharedNeighbours().neighbours;
        }
        if (!neighbours) neighbours = std::make_shared<VXProcessNeighbours>();
        return initWithNeighbours(std::move(neighbours));
    });
}

void VXPairingDaemon::setSharedNeighbours(std::shared_ptr<VXPairingDaemonNeighbours> neighbours) {
    std::lock_guard lock(sharedNeighbours().mutex);
    sharedNeighbours().neighbours = std::move(neighbours);
}

// The neighbours must not be null, as they are used before the controller exists. The chain is
// started here and not in the constructor because `weakSelf` and `self()` need an owning
// shared_ptr, which an object still under construction does not have.
std::shared_ptr<VXPairingDaemon> VXPairingDaemon::initWithNeighbours(
    std::shared_ptr<VXPairingDaemonNeighbours> neighbours) {
    KQLogDefault(log(), "[VXRegistryDaemon init]");
    neighbours->registerPairingStates();
    // The constructor is protected, so make_shared cannot reach it and a plain new is used. The
    // move empties `neighbours`: anything that needs it has to come before this line.
    auto daemon = std::shared_ptr<VXPairingDaemon>(new VXPairingDaemon(std::move(neighbours)));
    daemon->startChain();
    return daemon;
}

VXPairingDaemon::VXPairingDaemon(std::shared_ptr<VXPairingDaemonNeighbours> neighbours)
    : neighbours_(std::move(neighbours)),
      lastCallerQueue_(KQQueue::serial("com.orvane.veskaregistryd.lastcallerqueue")) {}

// Undoes what would still call into the controller from outside. shared_from_this cannot give a
// pointer once the destructor runs, so nothing called from here may rely on `self()`.
VXPairingDaemon::~VXPairingDaemon() {
    // The registrations outlive a controller otherwise; a later one in the same process would pile up more.
    unregisterRegalithChanged();
    cancelSendCompatibilityState();
    // The token is -1 while no lock-status registration exists, so a controller that never
    // observed the lock has nothing to cancel.
    if (lockStatusToken_ != -1) KQKelpra::cancel(lockStatusToken_);
    lockStatusToken_ = -1;
    if (auto server = qipcServer()) server->invalidate();
}

const KQClass* VXPairingDaemon::proxyClass() const { return VXRegistryProxy::kqClass(); }

// The state directory holds the watches' records and keys: the owner's only.
// New files are owner-only through the process's umask; files left by an
// older install or another tool are tightened here, never followed through a link.
void VXPairingDaemon::_secureStateDirectory() {
    namespace fs = std::filesystem;
    const fs::path directory = VXDataFilePaths::pathToVeskaRegistryStateDirectory();
    std::error_code error;
    // The result is not tested here because the type test below covers it: for a directory that
    // could not be made, symlink_status reports not_found and the method returns.
    fs::create_directories(directory, error);
    // symlink_status looks at the path itself. A symbolic link to a directory therefore counts as
    // a link and is turned away here, before `permissions`, which follows links, could change the
    // mode of its target.
    if (fs::symlink_status(directory, error).type() != fs::file_type::directory) {
        KQLogError(log(), "registry state directory %{public}@ is not a directory", directory.string());
        return;
    }
    // `replace` sets the mode to exactly 0700, whatever bits were there before.
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::replace, error);
    // Goes one level deep. When the directory cannot be opened, the iterator equals the end
    // iterator and the body does not run.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        // Subdirectories, links and sockets keep their mode. A regular file ends at 0600, so one
        // found at 0644 loses the read bits of group and others.
        if (entry.symlink_status(error).type() != fs::file_type::regular) continue;
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    }
}

// Runs on the caller's thread as far as the dispatch, so the directory has its permissions and the
// server listens before `initWithNeighbours` returns. The rest of the chain follows on the daemon
// queue.
void VXPairingDaemon::startChain() {
    _secureStateDirectory();
    // Registry reads need no start-up: clients are served at once, and their
    // pairing calls wait on the pairing queue until the listener starts.
    VXPairingProxy::setPairingInterfaces(VXQIPCPairingInterface::serverExportedInterface(),
                                         VXQIPCPairingInterface::clientRemoteObjectInterface());
    // From this call on a client can connect, so the pairing interfaces have to be set before it.
    startListeningWithTarget(kq::weakSelf(this));
    VXLocalPropertyMonitor::setHistorySource(kq::weakAs<VXRegistryServer>(this));
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->stepA();
    });
}

// Reads the registry once, ahead of the components, to set up the pairing compatibility version.
// The block captures a bare `this`, which relies on the read having finished when the call
// returns.
void VXPairingDaemon::stepA() {
    step("A.readRegistry");
    grabRegistryWithReadBlock([this](const Collection& collection, const SecureStore&) {
        pairingCompatibilityVersionInitWithCollection(collection);
    });
    // Queued and not called directly, so work already waiting on the daemon queue gets its turn
    // between two steps.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->stepB();
    });
}

// Creates the components in an order that later steps lean on. The facade in `kw_` exists before
// the recovery check that writes to it, and both gates are closed before stepE opens the listener.
// The chain goes on from the completion of the store clean-up, not from the end of this method.
void VXPairingDaemon::stepB() {
    const KQQueueRef queue = daemonQueue()->queue();
    step("B.timebase");
    step("B.1.election");
    // From here on `statusCode()` gives the elected code instead of Invalid, and changes of the
    // outcome arrive in `statusCodeManagerElectionOutcomeChanged`.
    election_ = neighbours_->createStatusCodeElection(queue, kq::weakSelf(this));
    step("B.2.activityGroup");
    VXPowerAssertionActivity::addActivityGroup({"migrationRetryWrapper"});
    step("B.3.tethra");
    kw_ = neighbours_->createTethra(KWFactory::sharedFactoryWithQueue(queue));
    // `createTethra` may return nothing, so `kw_` is tested here and again in the recovery
    // callback below.
    if (kw_) kw_->setDelegate(std::static_pointer_cast<VXStateMachineDelegate>(self()));
    step("B.4.alerts");
    neighbours_->createRepeatingAlertEngine(queue);
    step("B.5.initTransaction");
    transactionForInit_ = VXOSTransaction::transactionWithName("init");
    step("B.6.migrateFromPreQuickSwitch");
    VXDataFileHelpers::migrateFromPreQuickSwitch();
    step("B.7.connectivityPublisher");
    connectivityPublisher_ = VXConnectivityPublisher::init();
    step("B.8.bulletin");
    if (auto bulletinQueue = VXQueue::nearbyWatchBulletinQueue()) {
        // Takes two hops: the connection and the provider are built on the bulletin queue and then
        // stored from the daemon queue, which owns the fields. Both fields are null in between,
        // and stay so when there is no bulletin queue.
        bulletinQueue->dispatchAsync([weak = kq::weakSelf(this)] {
            auto connection =
                ZMDataProviderConnection::initWithServiceNameOnQueue(kBulletinServiceName, daemonQueue()->queue());
            auto provider = ZMNearbyWatchBulletinProvider::initWithDelegate({});
            provider->applyConnection(connection);
            daemonQueue()->dispatchAsync([weak, connection, provider] {
                if (auto self = weak.lock()) {
                    self->dataProviderConnection_ = connection;
                    self->provider_ = provider;
                }
            });
        });
    }
    step("B.9.gates");
    // The flag records that this controller holds the queue suspended. It keeps the suspension
    // from being taken twice, which a single resume would not undo.
    if (!delayPairingRequestQueueSuspended_) {
        delayPairingRequestQueueSuspended_ = true;
        VXQueue::delayPairingRequestQueue()->suspend();
    }
    // Blocks put on this queue collect until it is resumed after the first unlock.
    VXQueue::firstUnlockQueue()->suspend();
    step("B.10.rootCommander");
    neighbours_->createRootCommander();
    // The answer comes on the daemon queue, possibly after later steps have run, so both the
    // daemon and `kw_` are looked up again. In an automated run the value is left as it is.
    neighbours_->rootCommanderCheckIfFlaggedForRecovery(queue, [weak = kq::weakSelf(this)](bool flagged, KQErrorRef) {
        auto self = weak.lock();
        if (self && self->kw_ && !_VXIsAutomated()) self->kw_->setPostFailsafeObliteration(flagged);
    });
    step("B.11.unarchiveDeviceHistory");
    unarchiveDeviceHistory();
    step("B.12.syncPowerAssertion");
    VXSyncPowerAssertion::sharedInstanceWithRegistryWithQueue(self(), daemonQueue());
    step("B.13.trackerRegistry");
    neighbours_->switchTrackerSetRegistry(kq::weakSelf(this));
    step("B.14.terms");
    terms_ = VXTermsAcknowledgementRegistryService::sharedInstance();
    terms_->setDelegate(kq::weakAs<VXTermsAcknowledgementRegistryServiceDelegate>(this));
    terms_->resume();
    step("B.15.cleanup");
    // The chain hangs on this completion: stepC starts when the root commander has answered, with
    // or without an error.
    cleanupPairingStoreWithCompletion([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->stepC();
    });
}

// Prepares what the listener's clients will need: the history blocks, empty dictionaries and the
// mirror of the registry. The two blocks it queues run in the order they are queued, so the app
// sweep is decided before the mirror is filled.
void VXPairingDaemon::stepC() {
    step("C.1.scanUpdateMode");
    _scanHistoryForUpdateModeDevices();
    step("C.2.appSweep");
    bool paired = false;
    // `paired` is captured by reference and used right below, which depends on the read block
    // having run before the call returns.
    grabHistoryWithReadBlock([&](const auto& history, const auto&) { paired = history->deviceCollection()->paired(); });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), paired] {
        // The sweep gets the opposite of `paired`: with a paired watch in the collection the
        // argument is false.
        if (auto self = weak.lock()) self->setWatchRelatedAppSweepAllowed(!paired);
    });
    step("C.3.trackerObserver");
    neighbours_->switchTrackerAddObserver(kq::weakSelf(this), daemonQueue()->queue());
    step("C.4.historyBlocks");
    setUpHistoryCompletionBlocks();
    step("C.5.dictionaries");
    allocateDictionaries();
    step("C.6.readRegistry");
    Collection collection;
    grabRegistryWithReadBlock([&](const Collection& c, const SecureStore&) { collection = c; });
    // Captures its own copy of `collection`, as the local is gone by the time the block runs.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), collection] {
        auto self = weak.lock();
        if (!self) return;
        self->step("D.mirror");
        // The mirror is filled before stepE, so pairing clients let in by the listener do not meet
        // an empty one.
        self->updateMirrorWithCollection(collection);
        self->stepE();
    });
}

// Starts Bluetooth and opens the listener. Even if Bluetooth calls its block at once, the launch
// is only queued and waits for this method to return, so the listener and its client sets exist
// before `onLaunchContinueUntilIdle` runs.
void VXPairingDaemon::stepE() {
    step("E.bluetooth");
    initBluetoothWithBlock([weak = kq::weakSelf(this)] {
        daemonQueue()->dispatchAsync([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->step("E.launch");
            self->onLaunchContinueUntilIdle();
        });
    });
    step("E.listener");
    qipcStartListener();
}

// Tells the root commander which pairing stores to keep. The completion runs on the daemon queue
// once it has answered; an error does not stop it, because the start-up chain waits on it.
void VXPairingDaemon::cleanupPairingStoreWithCompletion(std::function<void()> completion) {
    std::vector<KQUUID> keep;
    uint64_t index = 0;
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        const auto& collection = history->deviceCollection();
        for (const KQUUID& pairingID : collection->allPairingIDs()) {
            auto device = collection->objectForKeyedSubscript(pairingID);
            // One of the three marks is enough. Of three records, one paired, one archived and one
            // with no mark, the first two are kept and the third is left off the list.
            if (device && (device->isActive() || device->isPaired() || device->isArchived())) keep.push_back(pairingID);
        }
        // Read in the same block as the list, so the index and the kept IDs describe one state of
        // the history.
        index = history->nextIndex();
    });
    neighbours_->rootCommanderCleanupPairedStores(std::move(keep), index, daemonQueue()->queue(),
                                                  [completion = std::move(completion)](KQErrorRef) {
                                                      if (completion) completion();
                                                  });
}

// Runs in stepC, ahead of the Bluetooth start. A later call would drop the peers and waiting
// blocks gathered since then, and the dropped blocks would not be called.
void VXPairingDaemon::allocateDictionaries() {
    bluetoothInitBlocks_.clear();
    pairingIDToBluetoothPeer_.clear();
    // Created if missing and otherwise kept with its names, unlike the three containers that are
    // emptied.
    if (!bluetoothDiscoveryEventDedupe_) bluetoothDiscoveryEventDedupe_.emplace();
    unpairDevicesCompletionBlocks_.clear();
}

void VXPairingDaemon::_saveVXState() {
    KQLogDefault(log(), "-[VXPairingDaemon _saveVXState]: trace");
    if (activeMachine_) VXDataFileHelpers::archiveStateMachine(std::nullopt, activeMachine_);
}

VXPairedDeviceRegistryStatusCode VXPairingDaemon::statusCode() const {
    return election_ ? election_->statusCode() : VXPairedDeviceRegistryStatusCodeInvalid;
}

bool VXPairingDaemon::isPairing() { return activeMachine_ ? activeMachine_->isBusy() : false; }

bool VXPairingDaemon::pairing() {
    return activeMachine_ && activeMachine_->state() && activeMachine_->state()->isPairing();
}

// Sets the delegate along with the machine, so a machine put in place by other means would not
// report back here. Null is allowed and leaves the controller without a machine.
void VXPairingDaemon::setActiveMachine(std::shared_ptr<VXStateMachine> machine) {
    activeMachine_ = std::move(machine);
    if (activeMachine_) activeMachine_->setDelegate(std::static_pointer_cast<VXStateMachineDelegate>(self()));
}

// The base class notifies first; then the launch notifications follow the collection. With no
// devices they are switched off, and from the first device on they are on.
void VXPairingDaemon::_notifyClients() {
    VXRegistryServer::_notifyClients();
    bool hasDevices = false;
    grabHistoryWithReadBlock(
        [&](const auto& history, const auto&) { hasDevices = history->deviceCollection()->count() > 0; });
    if (!launchNotifications_) launchNotifications_ = VXLaunchNotificationController::init();
    launchNotifications_->setNotificationsEnabled(hasDevices);
}

// Clients hear of each outcome, and then the code picks the path. Ready queues the repair of the
// switch and an idle settle; any other code, Invalid included, makes the daemon hold the notIdle
// transaction, one for however many such outcomes follow each other.
void VXPairingDaemon::statusCodeManagerElectionOutcomeChanged(const std::shared_ptr<KWVeskaRegistryStatusCodeElection>&,
                                                              VXPairedDeviceRegistryStatusCode statusCode) {
    notifyStateChangedWithCompletion(nullptr);
    if (statusCode == VXPairedDeviceRegistryStatusCodeReady) {
        daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
            auto self = weak.lock();
            if (!self) return;
            // Settling sits in the continuation of the repair and so begins after it. The inner
            // block takes `weak` and not `self`, so a repair that takes long does not keep the
            // daemon alive.
            self->repairTheSwitchOnLaunch([weak] {
                if (auto self = weak.lock()) self->onIdleSettleState();
            });
        });
        return;
    }
    // Busy: the daemon stays alive until an idle settle lets it go.
    if (!notIdleTransaction_) notIdleTransaction_ = VXOSTransaction::transactionWithName("notIdle");
}

// ---- termination and the last caller

void VXPairingDaemon::sigTerm() {
    // Queued behind the work already on the daemon queue, since the alerts and the dialog are
    // driven from there.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        auto self = weak.lock();
        if (!self) return;
        self->dismissRunZizaziDialog();
        self->neighbours_->repeatingAlertEngineSigTerm();
    });
}

std::shared_ptr<VXPairingProxy> VXPairingDaemon::lastCaller() {
    std::shared_ptr<VXPairingProxy> caller;
    // Reading and clearing happen as one step on the serial queue, so two operations cannot both
    // take the same caller; the second one gets null.
    lastCallerQueue_->sync([&] { caller = std::exchange(lastCaller_, nullptr); });
    return caller;
}

void VXPairingDaemon::setLastCaller(const std::shared_ptr<VXPairingProxy>& caller) {
    lastCallerQueue_->sync([&] { lastCaller_ = caller; });
}

// ---- the listener and its clients

KQQueueRef VXPairingDaemon::pairingQueue() { return VXQueue::qipcPairingQueue()->queue(); }

// Makes the four client sets, then lets the pairing calls in. Pairing, discovery and advertising
// use the delayed pairing request queue, which stepB suspended, while pushing uses the daemon
// queue and does not wait for that release.
void VXPairingDaemon::qipcStartListener() {
    auto make = [](VXSimpleReferenceCounter::Block allocate, VXSimpleReferenceCounter::Block free,
                   const std::shared_ptr<VXQueue>& queue) {
        return VXSimpleReferenceCounter::initWithAllocateBlockFreeBlockQueueAsync(std::move(allocate), std::move(free),
                                                                                  queue->queue(), true);
    };
    auto weak = kq::weakSelf(this);
    // Has no blocks of its own: the loss of the last pairing client is handled by the clean-up
    // block that `qipcServerProxyDidDisconnect` passes.
    pairingClients_ = make(nullptr, nullptr, VXQueue::delayPairingRequestQueue());
    pushingClients_ = make(
        [weak] {
            if (auto self = weak.lock()) self->startPushing();
        },
        [weak] {
            if (auto self = weak.lock()) self->stopPushing();
        },
        daemonQueue());
    // Needs no block for the first holder, because `qipcBeginDiscoveryWithBlock` starts the scan
    // itself. The set is there to end the scan when its holders are gone.
    discoveringClients_ = make(
        nullptr,
        [weak] {
            if (auto self = weak.lock()) self->forceEndDiscovery();
        },
        VXQueue::delayPairingRequestQueue());
    advertisingClients_ = make(
        nullptr,
        [weak] {
            if (auto self = weak.lock()) self->forceEndAdvertising();
        },
        VXQueue::delayPairingRequestQueue());
    // A client is watched for suspension exactly while it holds something.
    auto monitoring = [weak](const std::shared_ptr<KQObject>& holder) {
        auto self = weak.lock();
        auto proxy = std::dynamic_pointer_cast<VXQIPCProxy>(holder);
        if (!self || !proxy) return;
        // Asks all four sets and not just the one that changed. A client that both pushes and
        // discovers stays monitored when it stops pushing, because the discovery set still
        // contains it.
        const bool monitor =
            self->pairingClients_->containsObject(holder) || self->pushingClients_->containsObject(holder) ||
            self->discoveringClients_->containsObject(holder) || self->advertisingClients_->containsObject(holder);
        KQLogDefault(log(), "%s pairing client %@", monitor ? "MONITORING" : "NOT MONITORING", proxy->appPath());
        proxy->setMonitorClientForSuspension(monitor);
    };
    // The blocks are installed before the pairing queue is resumed, so the first client added is
    // already monitored.
    for (const auto& set : {pairingClients_, pushingClients_, discoveringClients_, advertisingClients_}) {
        set->setDidAddBlock(monitoring);
        set->setDidRemoveBlock(monitoring);
    }
    // Has to come after the sets are made: a pairing call let through earlier would find them null
    // and its hook would leave no trace.
    VXQueue::qipcPairingQueue()->resume();
    // Posted last, so a client that reacts to it finds the sets made and the pairing queue
    // running.
    KQKelpra::post(VXRestartedKelpraNotification);
}

// A suspended client gives up pushing and discovery but stays in the pairing and advertising sets,
// so suspension alone does not count as the loss of a pairing client.
void VXPairingDaemon::qipcServerProxyDidSuspend(const std::shared_ptr<VXQIPCServer>&,
                                                const std::shared_ptr<VXQIPCProxy>& proxy) {
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), proxy] {
        if (auto self = weak.lock()) self->_releasePushingAndDiscovering(proxy);
    });
}

// A suspended or vanished client stops holding pushing and discovery. Its discovery still held for the
// launch is dropped: replayed, it would add a holder and start a scan that nobody is left to end.
bool VXPairingDaemon::_releasePushingAndDiscovering(const std::shared_ptr<VXQIPCProxy>& proxy) {
    // False means that the listener has not made the sets yet, and then there is nothing to take
    // the client out of.
    if (!pushingClients_) return false;
    pushingClients_->removeObject(proxy);
    discoveringClients_->removeObject(proxy);
    // The null test matters because a held request may have no client: comparing with a null proxy
    // would match and drop those requests too.
    if (proxy) std::erase_if(heldUntilLaunch_, [&](const HeldUntilLaunch& held) { return held.client == proxy; });
    return true;
}

// A vanished client leaves all four sets. The pairing set is handled with a clean-up block, since
// losing its last holder may mean that the pairing in progress has nobody left to finish it.
void VXPairingDaemon::qipcServerProxyDidDisconnect(const std::shared_ptr<VXQIPCServer>&,
                                                   const std::shared_ptr<VXQIPCProxy>& proxy) {
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), proxy] {
        auto self = weak.lock();
        if (!self || !self->_releasePushingAndDiscovering(proxy)) return;
        self->pairingClients_->removeObjectWithCleanupBlock(proxy, [weak](bool wasLast) {
            auto daemon = weak.lock();
            // While another pairing client still holds the set, the pairing goes on.
            if (!wasLast || !daemon) return;
            // The block runs on the pairing set's queue, which targets the daemon queue.
            auto machine = daemon->activeMachine_;
            if (machine && machine->state() && machine->state()->isPairingClientProcessMonitoringDisabled()) {
                KQLogDefault(
                    log(), "QIPC interruption on connection to pairing client, app monitoring disabled, doing nothing");
                return;
            }
            KQLogDefault(log(), "QIPC interruption on connection to pairing client, unpairing");
            daemon->handleDeadPairingClient();
        });
        self->advertisingClients_->removeObject(proxy);
    });
}

// Decides what becomes of a pairing whose client is gone. A machine that is paired or unpaired has
// nothing in progress and is left alone, as is a missing one.
void VXPairingDaemon::handleDeadPairingClient() {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (!state || state->isPaired() || state->isUnpaired()) return;
    // A machine that may start or restart pairing goes straight to recovery, without an error
    // being recorded for it.
    if (state->isOkayToStartOrRestartPairing()) {
        startRecovery();
        return;
    }
    KQLogError(log(), "pairing client missing, aborting pairing");
    // A recovery manager without steps has nothing to undo, so no error is set and no recovery is
    // started.
    if (!activeRecoveryManager_ || !activeRecoveryManager_->containsSteps()) return;
    // An error already recorded is kept, so the first cause is not overwritten by the loss of the
    // client.
    if (!state->pairingError()) state->setPairingError(vxGetPairingError(8));
    startRecovery();
}

// A client's discovery begun while the daemon starts waits for the launch, in the order the client asked:
// the launch's first state machine starts with no Bluetooth work and would end that scan for good.
void VXPairingDaemon::_onceLaunchLoadedStateMachine(const char* request, std::shared_ptr<VXQIPCProxy> client,
                                                    std::function<void()> work) {
    // After the launch the work runs at once in the caller's context; before it, the work joins
    // the end of the list, which keeps the order of the requests.
    if (launchLoadedStateMachine_) return work();
    KQLogDefault(log(), "%{public}s held until the state machine is loaded", request);
    heldUntilLaunch_.push_back({std::move(client), std::move(work)});
}

// Notes the client for the operation that follows and adds it as a holder. While the launch is
// pending, this block and the operation's own block are held in that order, so the holder is there
// before the scan begins.
void VXPairingDaemon::proxyWillBeginDiscovering(const Proxy& proxy) {
    discoveryCaller_ = proxy;
    _onceLaunchLoadedStateMachine("discovery begin", proxy, [weak = kq::weakSelf(this), proxy] {
        auto self = weak.lock();
        if (self && self->discoveringClients_) self->discoveringClients_->addObject(proxy);
    });
}
void VXPairingDaemon::proxyWillEndDiscovering(const Proxy& proxy) {
    discoveryCaller_ = proxy;
    // Ending is held like beginning. A client that begins and ends during the launch leaves four
    // entries: add holder, begin, remove holder, end. Running the end at once would let the held
    // begin start a scan afterwards.
    _onceLaunchLoadedStateMachine("discovery end", proxy, [weak = kq::weakSelf(this), proxy] {
        auto self = weak.lock();
        if (self && self->discoveringClients_) self->discoveringClients_->removeObject(proxy);
    });
}
// Not held for the launch, unlike discovery: the holder is added directly, and a call that comes
// before the sets exist has no effect.
void VXPairingDaemon::proxyWillBeginAdvertising(const Proxy& proxy) {
    if (advertisingClients_) advertisingClients_->addObject(proxy);
}
void VXPairingDaemon::proxyWillEndAdvertising(const Proxy& proxy) {
    if (advertisingClients_) advertisingClients_->removeObject(proxy);
}
bool VXPairingDaemon::proxyIsSecureDataAvailable(const Proxy&) { return secureProperties() != nullptr; }

// ---- registry operations, handed to the server

void VXPairingDaemon::qipcGetDeviceCollectionWithBlock(
    std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>,
                       uint64_t)>
        reply) {
    // The qualified name picks the server's implementation. Without it the call would come back to
    // this override and recurse; the forwards below do the same.
    VXRegistryServer::qipcGetDeviceCollectionWithBlock(std::move(reply));
}
void VXPairingDaemon::qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
    uint64_t token, bool wantSecureProperties,
    std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply) {
    VXRegistryServer::qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(token, wantSecureProperties,
                                                                             std::move(reply));
}
void VXPairingDaemon::qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs,
                                                        std::function<void(std::optional<KQDictionary>)> reply) {
    VXRegistryServer::qipcRetrieveSecurePropertiesBlock(std::move(propertyIDs), std::move(reply));
}
void VXPairingDaemon::qipcGetChangeHistoryWithBlock(
    std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) {
    VXRegistryServer::qipcGetChangeHistoryWithBlock(std::move(reply));
}
void VXPairingDaemon::qipcSwitchIndex(std::function<void(uint32_t)> reply) {
    VXRegistryServer::qipcSwitchIndex(std::move(reply));
}
void VXPairingDaemon::qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) {
    VXRegistryServer::qipcClientInfo(std::move(reply));
}
void VXPairingDaemon::qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff,
                                                             KQDictionary secureProperties,
                                                             std::function<void(KQErrorRef)> reply) {
    VXRegistryServer::qipcApplyDiffWithSecurePropertiesBlock(std::move(diff), std::move(secureProperties),
                                                             std::move(reply));
}
// ---- the simple operations

void VXPairingDaemon::qipcBeginDiscoveryWithBlock(Done reply) {
    // Takes the client and leaves null, so a later operation that no hook announced is not tied to
    // this client.
    auto caller = std::exchange(discoveryCaller_, nullptr);
    _onceLaunchLoadedStateMachine("discovery begin", std::move(caller), [weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->beginDiscoveryWithDeviceIDToDiscover(true, std::nullopt);
    });
    // Answered once the request is accepted. If it is held for the launch, the scan begins some
    // time after this reply.
    if (reply) reply();
}

void VXPairingDaemon::qipcEndDiscoveryWithBlock(Done reply) {
    auto caller = std::exchange(discoveryCaller_, nullptr);
    _onceLaunchLoadedStateMachine("discovery end", std::move(caller), [weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->forceEndDiscovery();
    });
    if (reply) reply();
}

void VXPairingDaemon::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType,
                                                                                         double duration,
                                                                                         uint32_t errorCode,
                                                                                         Done reply) {
    // The report is submitted inside the read block, with the device as the collection gives it.
    // With no active device it is logged instead, and the client is answered either way.
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (auto device = collection->activeDevice()) {
            KQLogDefault(log(), "Submitting server request report requestType=%{public}@ duration=%1.3f errorCode=%d",
                         requestType, duration, errorCode);
            OWDVeskaRegistryRequestReport::submitWithDeviceRequestTypeDurationAndResponseCode(device, requestType,
                                                                                              duration, errorCode);
        } else {
            KQLogError(log(),
                       "No active device, not submitting server request report requestType=%{public}@ duration=%1.3f "
                       "errorCode=%d",
                       requestType, duration, errorCode);
        }
    });
    if (reply) reply();
}

void VXPairingDaemon::qipcSubmitVexlinPairingReport(Done reply) {
    KQLogDefault(log(), "A client asked for the pairing-activity report");
    std::optional<KQUUID> active;
    // The block just copies the ID out, so the report is made after the registry read has ended.
    grabRegistryWithReadBlock(
        [&](const Collection& collection, const SecureStore&) { active = collection->activeDeviceID(); });
    if (active)
        VXVexlinPairingReporter::init()->submitPairingReportWithRegistryDeviceID(self(), active);
    else
        KQLogDefault(log(), "No active device present, no pairing-activity report");
    if (reply) reply();
}

void VXPairingDaemon::qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) {
    KQLogDefault(log(), "Setup entered %{public}@ phase", phase);
    // Changes the state in memory; unlike the monitoring flag, the name is not archived here.
    if (activeMachine_ && activeMachine_->state()) activeMachine_->state()->setScreenName(phase);
    if (reply) reply();
}

// While this is in force, the loss of the last pairing client is logged and otherwise ignored,
// until `qipcResumePairingClientCrashMonitoring` clears the flag.
void VXPairingDaemon::qipcSuspendPairingClientCrashMonitoring(Done reply) {
    setPairingClientMonitoringDisabled(activeMachine_, true);
    if (reply) reply();
}

void VXPairingDaemon::qipcResumePairingClientCrashMonitoring(Done reply) {
    setPairingClientMonitoringDisabled(activeMachine_, false);
    if (reply) reply();
}

void VXPairingDaemon::qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) {
    // The client's reply is handed on as it is, so the answer and the error are the root
    // commander's own and come on the daemon queue.
    neighbours_->rootCommanderCheckIfFlaggedForRecovery(daemonQueue()->queue(), std::move(reply));
}

void VXPairingDaemon::qipcClearRecoveryFlagWithCompletion(ErrorReply reply) {
    neighbours_->rootCommanderClearRecoveryFlag(daemonQueue()->queue(), std::move(reply));
}

void VXPairingDaemon::qipcRetriggerUnpairInfoDialogWithBlock(Done reply) {
    // Reasons 0, 4 and 5 show nothing. With reason 1 the dialog comes up as variant 3.
    if (lastUnpairReason_ != 0 && lastUnpairReason_ != 4 && lastUnpairReason_ != 5) {
        displayRunZizaziDialogVariant(3);
        // For a paired phone the reason goes back to 0, so repeating the request shows nothing
        // more. Without a paired watch the reason stays, and the next request brings the dialog up
        // again.
        if (mirrorOfIsPaired_) updateLastUnpairReason(0);
    }
    if (reply) reply();
}

// Simulators are not supported: this operation and the next two answer pairing error 5 and change
// nothing.
void VXPairingDaemon::qipcPairWithSimulatorWithCompletion(std::string, ErrorReply reply) {
    if (reply) reply(vxGetPairingError(5));
}
void VXPairingDaemon::qipcUnpairWithSimulatorWithCompletion(std::string, ErrorReply reply) {
    if (reply) reply(vxGetPairingError(5));
}
void VXPairingDaemon::qipcSwitchToSimulatorWithCompletion(std::string, ErrorReply reply) {
    if (reply) reply(vxGetPairingError(5));
}

void VXPairingDaemon::qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) {
    KQLogDefault(log(), "qipcFakeTwinSyncIsCompleteWithCompletion");
    if (reply) reply(KQError::make("", 0));
}

// No effect on the phone; answered at once so the caller never waits.
void VXPairingDaemon::qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) {
    if (reply) reply(nullptr);
}

// ---- client operations

void VXPairingDaemon::qipcStartWatchSetupPushWithBlock(Done reply) {
    auto caller = lastCaller();
    // A client that is already pairing is not added as a pushing holder. `pairingClients_` needs
    // no test of its own, since the listener makes it before `pushingClients_`.
    if (caller && pushingClients_ && !pairingClients_->containsObject(caller)) pushingClients_->addObject(caller);
    if (reply) reply();
}
void VXPairingDaemon::qipcStopWatchSetupPushWithBlock(Done reply) {
    // Taking the caller empties it, so the hook must run before each operation; without a caller
    // the request is answered but no holder is removed.
    auto caller = lastCaller();
    if (caller && pushingClients_) pushingClients_->removeObject(caller);
    if (reply) reply();
}

void VXPairingDaemon::qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(
    std::optional<KQUUID> pairingID, std::function<void(KQErrorRef, std::optional<std::string>)> reply) {
    // The requestor is the client noted by the hook just before. If none is noted, or it has been
    // taken already, the process ID passed on is 0.
    auto caller = lastCaller();
    qipcSwitchActiveDeviceWithDeviceIDRequestorPIDWithAssertionHandler(
        pairingID, caller ? caller->processIdentifier() : 0, std::move(reply));
}

// ---- terms service look-ups

void VXPairingDaemon::termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(
    const KQUUID& pairingID, std::function<void(std::shared_ptr<VXMutableDevice>, KQDictionary)> block) {
    // Answers on the daemon queue with a copy of the device and its secure properties. An unknown
    // pairing ID still gets an answer, with a null device and an empty dictionary; if the daemon
    // is gone the block is not called.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingID, block = std::move(block)] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<VXMutableDevice> copy;
        KQDictionary secure;
        self->grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore& store) {
            auto device = collection->objectForKeyedSubscript(pairingID);
            if (!device) return;
            // A mutable copy, so the receiver can keep or change it after the read has ended
            // without touching the registry's device.
            copy = device->mutableCopy();
            VXDeviceDiffs diffs;
            // A diff from nothing to the device lists its properties as added. Wrapped as a
            // collection diff with this one watch, it tells `getReferencedSecureProperties` which
            // secure values to fetch.
            diffs[pairingID] = VXDeviceDiffType::initWithDiff(
                VXDeviceDiff::initWithDiffs(VXMutableDevice::diffFrom(nullptr, device.get())),
                VXDiffChangeType::Add);
            // The secure store can be missing, and then the device is delivered with an empty
            // dictionary.
            if (store)
                secure = VXRegistry::getReferencedSecureProperties(store.get(),
                                                                   *VXDeviceCollectionDiff::initWithDiffs(diffs));
        });
        // Called after the read block has returned, so the receiver does not run inside the
        // registry read.
        if (block) block(copy, secure);
    });
}

std::shared_ptr<VXTermsEventRelay> VXPairingDaemon::termsAcknowledgementServiceGetRemoteObject() {
    return qlxServiceClassC_;
}

// ---- state-machine delegate

void VXPairingDaemon::processEvent(const std::string& event) {
    // Queued, so an event raised while the machine is handling another is processed after that
    // one. The machine is looked up when the block runs, so the event goes to the one active at
    // that time.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), event] {
        auto self = weak.lock();
        if (self && self->activeMachine_) self->activeMachine_->processEvent(event);
    });
}

void VXPairingDaemon::clearStateMachineTimeouts() {
    if (activeMachine_) activeMachine_->clearTimeouts();
}

std::string VXPairingDaemon::_pathToVeskaRegistryStateDirectory() {
    return VXDataFilePaths::_pathToVeskaRegistryStateDirectory();
}

bool VXPairingDaemon::isInternalInstall() { return VXIsInternalInstall(); }

// ---- stubs of later work

bool VXPairingDaemon::isDeviceUnlocked() { return isDeviceUnlocked_ || KQLockState::unlockedSinceBoot() != 0; }

// The rest of the state machine's protocol; each belongs to later work.

