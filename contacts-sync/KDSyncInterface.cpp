/*
 * Runs the phone's side of contact syncing with the watch. Start-up waits for the first unlock,
 * resumes the sync service and loads the saved state; after that, launch events, notifications,
 * pairing and the sync coordinator are turned into requests for a full or a delta sync. The
 * service answers with session callbacks, which configure a session and later judge its result.
 * The service's callbacks and the requests run on queue_, which unlockQueue_ suspends during
 * multi-saves. The saved failure count ties it together: raised when a sending session starts and
 * cleared when one ends well, it makes unfinished work lead to a full sync.
 */
#include "contacts-sync/KDSyncInterface.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <random>

#include "contacts-sync/ZNTDatabaseFileManager.h"
#include "contacts-sync/ZNTLog.h"
#include "contacts-sync/ZNTOWDInterface.h"
#include "contacts-sync/ZNTRetrySchedule.h"
#include "platform/dispatch/KQClock.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/dispatch/KQSignalSource.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/companionsync/ZWDefines.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(KDSyncInterface)

namespace {

constexpr const char kVersionBanner[] = "== Started CardfileSync-1.0";
constexpr const char kStartSessionName[] = "-[KDSyncInterface service:startSession:error:]";
constexpr const char kSessionEndedName[] = "-[KDSyncInterface service:sessionEnded:error:]";

KQ_LOG_HANDLE(tlLog, ZNTCardfileSyncDomain, "tl")
KQ_LOG_HANDLE(performanceLog, ZNTCardfileSyncDomain, "performance")

std::mutex& sharedLock() {
    static std::mutex m;
    return m;
}
// Read and written under sharedLock(). The slot owns the core, so replacing or clearing it can run
// the destructor with that lock held; the destructor must therefore not ask for sharedInstance().
std::shared_ptr<KDSyncInterface>& sharedSlot() {
    static std::shared_ptr<KDSyncInterface> slot;
    return slot;
}

// Uptime readings, used here for differences: start-up time and session rates.
double now() { return KQClock::now(KQClockKind::Uptime); }

// "15R…" orders before "16"; a missing version does not.
bool pre16(const std::string& version) { return !version.empty() && version.substr(0, 2) < std::string("16"); }

// The retry's view of the core, which it may outlive.
ZNTRetrySchedule::FailureCount failureCountOf(std::weak_ptr<KDSyncInterface> weak) {
    return [weak] {
        auto self = weak.lock();
        // A core that is gone reports no failures.
        return self ? self->failureCount() : 0;
    };
}
ZNTRetrySchedule::RequestFullSync fullSyncOf(std::weak_ptr<KDSyncInterface> weak) {
    return [weak](const std::string& reason) {
        if (auto self = weak.lock()) self->requestFullSync(reason);
    };
}

}  // namespace

namespace kq::detail {
void resetSharedSyncInterface() {
    std::lock_guard lock(sharedLock());
    sharedSlot().reset();
}
}  // namespace kq::detail

std::shared_ptr<KDSyncInterface> KDSyncInterface::sharedInstance() {
    {
        std::lock_guard lock(sharedLock());
        if (sharedSlot()) return sharedSlot();
    }
    // Called with the lock released, because setUp() takes the same mutex to publish the new
    // object and would otherwise deadlock.
    return init();
}

std::shared_ptr<KDSyncInterface> KDSyncInterface::init() {
    std::shared_ptr<KDSyncInterface> self(new KDSyncInterface());
    // Set-up is a separate step since it hands out references to the object, which a shared
    // pointer must own by then.
    self->setUp();
    return self;
}

// Handlers registered with outside services are taken back here. The callbacks hold only weak
// references, so one already on its way finds no core and returns.
KDSyncInterface::~KDSyncInterface() {
    for (auto& token : observerTokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
    for (int token : kelpraTokens_) KQKelpra::cancel(token);
    if (syncTimer_) syncTimer_->cancel();
    if (unlockTimer_) unlockTimer_->cancel();
    if (xtySyncCoordinator_) xtySyncCoordinator_->invalidate();
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, nullptr, nullptr);
    KQLaunchEvents::setHandler(KDDeviceLinkLaunchStream, nullptr, nullptr);
}

void KDSyncInterface::_setupLogging() { (void)ZNTPhoneLog(), (void)tlLog(), (void)performanceLog(); }

// The order matters. The queues exist before the service is given one as its delegate queue, the
// unlock wait comes before the service and the state file are opened, and the state is loaded
// before the retry check-in and the start-up check, which read the failure count from it.
void KDSyncInterface::setUp() {
    _setupLogging();
    {
        // Code that init runs and that asks for the shared instance gets this one.
        std::lock_guard lock(sharedLock());
        sharedSlot() = selfRef();
    }
    xtySyncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(KDSyncCoordinatorClientName);
    xtySyncCoordinator_->setDelegate(std::weak_ptr<XTYSyncCoordinatorDelegate>(selfRef()));
    queue_ = KQQueue::serial(KDSyncQueueLabel);
    unlockQueue_ = KQQueue::serial(KDUnlockQueueLabel);
    KQLogDefault(ZNTPhoneLog(), kVersionBanner);
    const auto pairing = ZNTDatabaseFileManager::pairingID();
    KQLogDefault(ZNTPhoneLog(), "Pairing ID: %{public}@", pairing ? KQValue(*pairing) : KQValue());
    KQLogDefault(ZNTPhoneLog(), "Class C block");
    _blockUntilUnlock();
    _initSyncStore();
    if (syncService_) {
        serverState_ = JYWServerState::initWithPath(ZNTDatabaseFileManager::syncStateDBPathFor(KDServerStateFileName));
        // The default rates stand in until a session has stored an estimate.
        deltaRateEstimate_ = serverState_->getDoubleValueForKeyDefault(KDDeltaRateKey, KDDefaultRate);
        fullRateEstimate_ = serverState_->getDoubleValueForKeyDefault(KDFullRateKey, KDDefaultRate);
        std::weak_ptr<KDSyncInterface> weak = selfRef();
        // Both multi-save notifications arrive on the main queue and not on queue_. The first one
        // leads to queue_ being suspended, so the second could not get through there.
        kelpraTokens_.push_back(KQKelpra::registerDispatch(PCSyncClientBeginningMultiSaveNotification, KQQueue::main(),
                                                           [weak](int) {
                                                               if (auto self = weak.lock()) self->multiSaveBegan();
                                                           }));
        kelpraTokens_.push_back(KQKelpra::registerDispatch(PCSyncClientFinishedMultiSaveNotification, KQQueue::main(),
                                                           [weak](int) {
                                                               if (auto self = weak.lock()) self->multiSaveFinished();
                                                           }));
        // Delivered on queue_, the same serial queue as the service's callbacks, so watchUpdated()
        // does not overlap with a session starting or ending.
        observerTokens_.push_back(KQNotificationCenter::defaultCenter().addObserver<KDSyncInterface>(
            weak, ZWDeviceOSInfoDidChangeNotification, nullptr, queue_,
            [](KDSyncInterface& self, const KQNotification&) { self.watchUpdated(); }));
        ZNTRetrySchedule::checkIn(failureCountOf(weak), fullSyncOf(weak));
        // Asked for again at each start that still finds the old file.
        if (oldDatabaseExists()) {
            KQLogDefault(ZNTPhoneLog(), "Old database file found. Triggering full sync.");
            requestFullSync("Old database found");
        }
    }
    registerForCardfileKelpraNotifications();
    statusReporter_ = ZNTStatusReporter::initWithSyncInterface(std::weak_ptr<ZNTSyncingState>(selfRef()));
    KQLogDefault(ZNTPhoneLog(), "KDSyncInterface, init completed");
    _checkServerStateOnStartup();
}

// The mode is only logged. The call returns when the main run loop stops.
void KDSyncInterface::runInMode(uint32_t mode) {
    KQLogDefault(ZNTPhoneLog(), "KDSyncInterface runInMode: %d", static_cast<int>(mode));
    KQRunLoop::main().run();
    KQLogDefault(ZNTPhoneLog(), "KDSyncInterface, goodbye.");
}

void KDSyncInterface::installSignalHandlers() {
    KQDaemonRuntime::setTerminationHandler([] {
        KQLogDefault(ZNTPhoneLog(), "SignalHandler, SIGTERM/SIGQUIT");
        KQDaemonRuntime::exitNow(0);
    });
    // The sources are static so that they outlive this function, and a second call creates no new
    // ones. Their handlers run on the main queue as ordinary code, so they may log, which a raw
    // signal handler must not do.
    static KQSignalSourceRef quit = KQSignalSource::create(SIGQUIT, KQQueue::main(), [] {
        KQLogDefault(ZNTPhoneLog(), "SignalHandler, SIGTERM/SIGQUIT");
        KQDaemonRuntime::exitNow(0);
    });
    static KQSignalSourceRef dump = KQSignalSource::create(SIGUSR1, KQQueue::main(), [] {
        KQLogError(KQLogDefaultHandle(), "Manually triggered state dump");
    });
    quit->resume();
    dump->resume();
}

void KDSyncInterface::startServing() {
    installSignalHandlers();
    // Without the link the daemon still starts; the failure is logged and set-up goes on.
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({KDSyncServiceName}))
        KQLogError(ZNTPhoneLog(), "No watch simulator: the watch cannot be reached");
    // The process's core lives for the rest of the process; the runtime then
    // runs the main run loop, as runInMode: would.
    (void)sharedInstance();
    KQLogDefault(ZNTPhoneLog(), "KDSyncInterface runInMode: %d", 1);
}

// Holds the calling thread until the device has been unlocked once since boot. It returns at once
// when there is no passcode, when that unlock has already happened, or when the notification
// cannot be registered.
void KDSyncInterface::_blockUntilUnlock() {
    KQLogDefault(ZNTPhoneLog(), "Entered.");
    auto unlocked = KQSemaphore::create(0);
    // Registered before the lock state is read. The other way round, an unlock falling between the
    // two steps would be missed and the wait would not end. The callback uses a global queue
    // because this thread is about to block.
    const int token = KQKelpra::registerDispatch(KQFirstUnlockNotification, KQQueue::global(),
                                                 [unlocked](int) { unlocked->signal(); });
    // With no registration nothing would signal the semaphore, so the wait is skipped.
    if (token == KQKelpra::kInvalidToken) {
        KQLogError(ZNTPhoneLog(), "Could not register notification. Continuing anyway.");
    } else {
        // This may signal in addition to the notification. The extra count does no harm, since the
        // semaphore is used for a single wait.
        if (KQLockState::deviceLockState() == KQLockState::kNoPasscode || KQLockState::unlockedSinceBoot() == 1)
            unlocked->signal();
        unlocked->wait();
        KQKelpra::cancel(token);
    }
    KQLogDefault(ZNTPhoneLog(), "Protected data available.");
}

void KDSyncInterface::_initSyncStore() {
    const double start = now();
    auto service = ZWService::initWithServicePriorityAsMasterStoreOptions(KDSyncServiceName, 0, true,
                                                                         {{ZWServiceOptionDiskBufferProtectionClass, int64_t{3}}});
    // Set before resume(), so that a session starting straight away already finds its delegate and
    // queue.
    service->setDelegateQueue(std::weak_ptr<ZWServiceDelegate>(selfRef()), queue_);
    KQErrorRef error;
    // Kept also when it cannot resume (no paired watch, as while the watch restarts): it resumes once a
    // watch is paired, and what was asked meanwhile waits in it. Unresumed at the first launch event,
    // the process still ends.
    syncService_ = service;
    if (!service->resume(&error))
        KQLogError(ZNTPhoneLog(), "Error resuming sync service, will exit: %{public}@", error);
    KQLogDefault(ZNTPhoneLog(), "TL Startup time: %f", now() - start);
    // An unknown build is kept as an empty string, which pre16() does not count as an old system.
    watchBuildVersion_ = service->targetDeviceSystemBuildVersion().value_or("");
}

void KDSyncInterface::registerForCardfileKelpraNotifications() {
    std::weak_ptr<KDSyncInterface> weak = selfRef();
    // Launch events are handled on queue_, so those arriving during a multi-save wait until it is
    // resumed.
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, queue_, [weak](KQValue event) {
        if (auto self = weak.lock())
            self->handleLaunchEventNamed(event.dictionaryValue().objectForKey(KQLaunchEventNameKey).stringValue());
    });
    // The device-link wake-up comes on the launch host's device-link stream.
    KQLaunchEvents::setHandler(KDDeviceLinkLaunchStream, queue_, [weak](KQValue) {
        if (auto self = weak.lock()) self->handleLaunchEventNamed(KDQLXLaunchEvent);
    });
}

// Checks first that the service is running, then maps the event name to an action. Contact changes
// start the delayed delta sync, set-up completion and the force event ask for a full one, and the
// other known names are only logged. An unknown name does nothing.
void KDSyncInterface::handleLaunchEventNamed(const std::string& name) {
    if (!syncService_ || !syncService_->isResumed()) {
        // Nothing signals this new semaphore, so the wait is a plain delay before the process
        // ends. It also holds up queue_ for that time.
        KQSemaphore::create(0)->wait(KDFailedStartExitDelay);
        KQLogError(ZNTPhoneLog(), "TL did not startup correctly. Exiting.");
        KQDaemonRuntime::exitNow(-1);
    }
    // The contact framework's favourites-changed name is the same as the second row's, which wins.
    if (name == KDDataBaseChangedEvent || name == KDFavoritesChangedEvent) {
        KQLogDefault(ZNTPhoneLog(), "received %{public}@", name);
        // Changes go through the timer and not straight to the service, so a burst of edits ends
        // in one sync.
        sharedInstance()->startSyncTimer();
    } else if (name == KDQLXLaunchEvent) {
        KQLogDefault(ZNTPhoneLog(), "received com.orvane.cardfilesync.qlxlaunchnotification");
    } else if (name == KDSetupCompleteEvent) {
        KQLogDefault(ZNTPhoneLog(), "received com.orvane.cardfilesync.setupcomplete");
        requestFullSync("Received QIPC message: com.orvane.cardfilesync.setupcomplete");
    } else if (name == KDForceFullSyncEvent) {
        KQLogDefault(ZNTPhoneLog(), "received com.orvane.cardfilesync.fullsync");
        requestFullSync("received QIPC message: com.orvane.cardfilesync.fullsync");
    } else if (name == KDMigrationDidFinishEvent) {
        KQLogDefault(ZNTPhoneLog(), "Received data migrator did finish");
    }
}

// MARK: - Requests and timers

void KDSyncInterface::requestFullSync(const std::string& reason) {
    auto transaction = KQOSTransaction::create("requestFullSync");
    std::weak_ptr<KDSyncInterface> weak = selfRef();
    // The block owns the transaction, which therefore lasts until the request has been passed on,
    // even if queue_ is suspended in between. The core is held weakly, and the request is dropped
    // if it has gone.
    queue_->async([weak, reason, transaction] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(ZNTPhoneLog(), "Requesting full sync because: %{public}@", reason);
        if (self->syncService_) self->syncService_->setNeedsResetSync();
    });
}

// Delays a delta sync until changes have stopped for KDSyncTimerDelay. Each call replaces the
// running timer: with a delay of D, changes at 0 s and 1 s that both fall within D lead to one
// sync at about 1 + D. Under a restriction the request is dropped and not kept for later.
void KDSyncInterface::startSyncTimer() {
    if (xtySyncCoordinator_->syncRestriction() != XTYSyncRestriction::None) {
        KQLogDefault(ZNTPhoneLog(), "Disregarding sync request. Under sync restriction");
        return;
    }
    std::weak_ptr<KDSyncInterface> weak = selfRef();
    // The timer is touched on queue_, so cancelling and replacing it cannot run at the same time
    // as its handler.
    queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->syncTimer_) self->syncTimer_->cancel();
        self->syncTimer_ = KQTimerSource::create(self->queue_, KQClockKind::Uptime, KDSyncTimerDelay, 0, KDSyncTimerLeeway);
        // The core owns the timer and the timer owns this handler, so a strong reference here
        // would form a cycle and keep the core alive.
        self->syncTimer_->setEventHandler([weak] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(ZNTPhoneLog(), "KDSyncInterface, syncTimer fired");
            if (self->syncTimer_) self->syncTimer_->cancel();
            self->syncTimer_.reset();
            if (self->syncService_) self->syncService_->setHasChangesAvailable();
        });
        self->syncTimer_->resume();
    });
}

void KDSyncInterface::multiSaveBegan() {
    KQLogDefault(ZNTPhoneLog(), "Received kKDSyncClientBeginningMultiSave");
    auto transaction = KQOSTransaction::create("multiSave");
    std::weak_ptr<KDSyncInterface> weak = selfRef();
    // Runs on unlockQueue_, which stays live while queue_ is suspended. The flag and the unlock
    // timer are used there, so they need no lock.
    unlockQueue_->async([weak, transaction] {
        auto self = weak.lock();
        if (!self) return;
        // Suspensions are counted, and the timer resumes once. A second begin must therefore not
        // suspend again; it only restarts the timer below.
        if (!self->externalChangesGoingOn_) {
            self->externalChangesGoingOn_ = true;
            self->queue_->suspend();
            KQLogDefault(ZNTPhoneLog(), "CHANGES SUSPENDED");
        }
        // If the finish notification does not arrive, this longer-stop timer still lets queue_ go
        // on.
        self->startUnlockTimer(KDMultiSaveSafetyResume);
    });
}

void KDSyncInterface::multiSaveFinished() {
    KQLogDefault(ZNTPhoneLog(), "Received kKDSyncClientFinishedMultiSave");
    auto transaction = KQOSTransaction::create("multiSave");
    std::weak_ptr<KDSyncInterface> weak = selfRef();
    unlockQueue_->async([weak, transaction] {
        // The finish does not resume queue_ itself. It replaces the safety timer with the
        // KDMultiSaveResume one, so another begin before that fires keeps the queue suspended. A
        // finish without a begin starts a timer that finds the flag clear and changes nothing.
        if (auto self = weak.lock()) self->startUnlockTimer(KDMultiSaveResume);
    });
}

void KDSyncInterface::startUnlockTimer(double seconds) {
    std::weak_ptr<KDSyncInterface> weak = selfRef();
    unlockQueue_->async([weak, seconds] {
        auto self = weak.lock();
        if (!self) return;
        // One unlock timer exists at a time, so the latest begin or finish decides when queue_
        // resumes.
        if (self->unlockTimer_) self->unlockTimer_->cancel();
        self->unlockTimer_ = KQTimerSource::create(self->unlockQueue_, KQClockKind::Uptime, seconds, 0, 0);
        self->unlockTimer_->setEventHandler([weak] {
            auto self = weak.lock();
            if (!self) return;
            if (self->unlockTimer_) self->unlockTimer_->cancel();
            self->unlockTimer_.reset();
            // The flag pairs this resume with exactly one suspend; resuming a queue that was not
            // suspended would break the balance.
            if (self->externalChangesGoingOn_) {
                self->externalChangesGoingOn_ = false;
                self->queue_->resume();
                KQLogDefault(ZNTPhoneLog(), "CHANGES RESUMED");
            }
        });
        self->unlockTimer_->resume();
    });
}

ZNTSyncControllerRef KDSyncInterface::syncController() {
    // Created on first use and then shared by later sessions, so its sync state carries over from
    // one to the next.
    std::lock_guard lock(controllerLock_);
    if (!syncController_) syncController_ = ZNTSyncController::init();
    return syncController_;
}

bool KDSyncInterface::oldDatabaseExists() const {
    const auto path = ZNTDatabaseFileManager::syncStateDBPathFor(KDOldStateFileName);
    // Without a path there is no old file to look for, and the answer is false.
    return path && KQFileManager::defaultManager()->fileExistsAtPath(KQRoot::resolve(*path));
}

// MARK: - Server state

int64_t KDSyncInterface::failureCount() const {
    // stateLock_ guards the state object, which has no lock of its own, together with both rate
    // estimates. Without a state the count reads 0.
    std::lock_guard lock(stateLock_);
    return serverState_ ? serverState_->getIntegerValueForKeyDefault(KDFailureCountKey, 0) : 0;
}

int64_t KDSyncInterface::sessionEdition() const {
    std::lock_guard lock(stateLock_);
    return serverState_ ? serverState_->getIntegerValueForKeyDefault(KDSessionEditionKey, 0) : 0;
}

double KDSyncInterface::deltaRateEstimate() const {
    std::lock_guard lock(stateLock_);
    return deltaRateEstimate_;
}

double KDSyncInterface::fullRateEstimate() const {
    std::lock_guard lock(stateLock_);
    return fullRateEstimate_;
}

void KDSyncInterface::setStateInteger(const std::string& key, int64_t value) {
    std::lock_guard lock(stateLock_);
    // The setter writes the file before it returns, so the value survives if the process ends
    // right afterwards.
    if (serverState_) serverState_->setIntegerValueForKey(value, key);
}

// Caller holds the state lock.
void KDSyncInterface::storeRates() {
    // Without a state the estimates live in memory only.
    if (!serverState_) return;
    serverState_->setDoubleValueForKey(fullRateEstimate_, KDFullRateKey);
    serverState_->setDoubleValueForKey(deltaRateEstimate_, KDDeltaRateKey);
}

// Finds out whether a full sync is still owed. A fresh state has count 0 and edition 0: the count
// becomes 1 and a full sync is requested. If the process stops before that succeeds, the next
// start sees a count of 1 and takes the first branch, without raising it again. A successful
// sending session sets the count to 0 and the edition to 1, and later starts ask for nothing here.
void KDSyncInterface::_checkServerStateOnStartup() {
    if (!serverState_) return;
    if (failureCount() >= 1) {
        requestFullSync("Scheduled retry after failed sync and process restart");
    } else if (sessionEdition() < 1) {
        setStateInteger(KDFailureCountKey, failureCount() + 1);
        requestFullSync("Scheduled full sync because edition < CURRENT_EDITION");
    }
}

double KDSyncInterface::_nextDelay(int64_t failures) const { return ZNTRetrySchedule::nextDelay(failures); }

void KDSyncInterface::_scheduleRetrySync() {
    ZNTRetrySchedule::scheduleRetrySync(failureCountOf(selfRef()), fullSyncOf(selfRef()));
}

// Lets an internal device fail a share of its otherwise good sending sessions. Without a numeric
// preference it answers false.
bool KDSyncInterface::_shouldFakeFailure() const {
    if (!JYWLog::isInternalDevice()) return false;
    const KQValue p = KQPreferences::sharedInstance()->valueForKey(ZNTCardfileSyncDomain, KDProbabilityOfSyncFailureKey);
    if (!p.isNumber()) return false;
    // One generator serves all callers and changes with each draw, hence its own lock.
    static std::mt19937 generator{std::random_device{}()};
    static std::mutex generatorLock;
    std::lock_guard lock(generatorLock);
    // Dividing a 32-bit draw by 2^32 gives a value from 0 up to but not including 1. A preference
    // of 0 therefore never fails, 1 always does, and 0.25 does so about one time in four.
    const double draw = static_cast<double>(static_cast<uint32_t>(generator())) / 4294967296.0;
    return draw < p.doubleValue();
}

// MARK: - Watch system changes, pairing, the coordinator

void KDSyncInterface::watchUpdated() {
    const std::string next = syncService_ ? syncService_->targetDeviceSystemBuildVersion().value_or("") : "";
    const std::string old = watchBuildVersion_;
    KQLogDefault(ZNTPhoneLog(), "watchUpdated: %{public}@ => %{public}@", old, next);
    // Only the first two characters count: "15R" gives "15", which orders before "16", while "16A"
    // does not.
    const bool newPre16 = pre16(next), oldPre16 = pre16(old);
    KQLogDefault(ZNTPhoneLog(), "watchUpdated: newPre16: %d, oldPre16: %d", newPre16 ? 1 : 0, oldPre16 ? 1 : 0);
    watchBuildVersion_ = next;
    // Only the step up from an old system counts as a crossing. Other changes ask for a full sync
    // just when an earlier failure is still open.
    if (oldPre16 && !newPre16) {
        if (auto running = syncService_ ? syncService_->currentSession() : nullptr; running && running->supportsCancel()) {
            KQLogDebug(ZNTPhoneLog(), "watchUpdated: Need a full sync. Canceling in progress session.");
            running->cancel();
        }
        // Raised before the request, so the full sync is still owed if the process ends first, and
        // delta sessions are refused until then.
        setStateInteger(KDFailureCountKey, failureCount() + 1);
        requestFullSync("watchUpdated: We need a full sync as watch crossed the 15-16 boundary.");
    } else if (failureCount() >= 1) {
        requestFullSync("watchUpdated: Triggering a full sync due to watch upgrade and positive failure count");
    } else {
        KQLogDefault(ZNTPhoneLog(), "watchUpdated: Benign watch update, no action taken.");
    }
}

void KDSyncInterface::serviceDidPairDevice(const ZWServiceRef& service) {
    KQErrorRef error;
    // A service that could not resume at start-up for want of a paired watch gets going here. An
    // error is only logged, as it may be harmless.
    if (service && !service->resume(&error))
        KQLogError(ZNTPhoneLog(), "Resuming ZWService on device-paired returned (possibly benign) error: %{public}@", error);
}

void KDSyncInterface::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                      const std::shared_ptr<XTYServiceSyncSession>& session) {
    KQLogDefault(ZNTPhoneLog(), "%{public}s:%d %s --mark--", __FILE__, __LINE__, "-[KDSyncInterface syncCoordinator:beginSyncSession:]");
    {
        std::lock_guard lock(coordinatorSessionLock_);
        // Kept for the next sending session, whose progress reporter is built from it. The lock
        // covers the exchange with the session callbacks.
        xtySyncSession_ = session;
    }
    KQTracePoint(KDCoordinatorBeganTrace, 0, 0, 0, 0);
    if (!session) return;
    switch (session->syncSessionType()) {
    case XTYSyncSessionType::Initial:
        // Not completed here, unlike the reunion below; the coordinator session stays stored for
        // the sending session to report to.
        requestFullSync("Paired sync coordinator commanded it.");
        break;
    case XTYSyncSessionType::Reunion:
        KQLogDefault(ZNTPhoneLog(), "Paired sync coordinator wants a delta sync.");
        if (syncService_) syncService_->setHasChangesAvailable();
        // Reported complete at once, without waiting for the delta sync just asked for.
        session->syncDidComplete();
        break;
    default:
        break;
    }
}

// MARK: - Sessions

bool KDSyncInterface::serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session, KQErrorRef*) {
    // Configures a new session and decides whether to accept it. Returning false refuses it, and
    // that happens before the failure count, the controller, the progress reporter or the syncing
    // flag is changed, so a refused session leaves no trace in them.
    KQLogDefault(ZNTPhoneLog(), "%{public}s %{public}@ #%{public}@ #%{public}@", kStartSessionName, session->identifier(),
                 session->isSending() ? "sending" : "receiving", session->isResetSync() ? "reset" : "delta");
    auto delegate = ZNTPendrowSession::initWithSyncController(syncController());
    delegate->setStart(now());
    if (sessionSetUp_) sessionSetUp_(delegate);
    session->setMaxConcurrentMessages(4);
    // This value is used again when a session times out, to derive the lowered rate estimate.
    session->setFullSessionTimeout(10800);
    session->setPerMessageTimeout(1500);
    session->setSerializer(ZNTSerializer::initWithOptions({}));
    session->setCanRestart(false);
    session->setCanRollback(false);
    if (session->isSending()) {
        const int64_t failures = failureCount();
        // A delta that ended well would clear the failure count and with it the full sync still
        // owed. Until that full sync has succeeded, only reset sessions may send.
        if (failures > 0 && !session->isResetSync()) {
            KQLogDefault(ZNTPhoneLog(), "Delta sync request dropped as we are in failure state.");
            return false;
        }
        if (session->isResetSync()) session->setPriority(0);
        // Counts the session as failed before it has begun. From 0 it goes to 1 here and back to 0
        // at a good end; if the process dies in between, the 1 stays on disk and the next start
        // asks for a full sync.
        setStateInteger(KDFailureCountKey, failures + 1);
        // Must come before anything is sent, so that a full sync does not continue from an earlier
        // session's position.
        if (session->isResetSync()) syncController()->resetSyncState();
        // A session that displaced another sender takes over its paused reporter, so the
        // coordinator sees one run of progress and not a second one from the start. The slot is
        // emptied so that the next session builds its own.
        if (preemptedSessionProgressReporter_) {
            KQLogDefault(ZNTPhoneLog(), "Using preempted session");
            delegate->setProgressReporter(preemptedSessionProgressReporter_);
            preemptedSessionProgressReporter_->resume();
            preemptedSessionProgressReporter_.reset();
        } else {
            std::lock_guard lock(coordinatorSessionLock_);
            delegate->setProgressReporter(ZNTProgressTestifier::initWithSession(xtySyncSession_));
        }
        KQLogDefault(ZNTPhoneLog(), "Session timeout: %f", session->fullSessionTimeout());
        // The sender offers a list of encodings, and the receiver answers below with a single
        // string under the same key.
        session->setSessionMetadata({{ZNTSessionMetadataEncodingKey, KQArray{"fast"}}});
    } else {
        const KQValue offered = session->sessionMetadata().objectForKey(ZNTSessionMetadataEncodingKey);
        auto offers = [&](const char* encoding) {
            if (!offered.isArray()) return false;
            for (const auto& v : offered.arrayValue())
                if (v.isString() && v.stringValue() == encoding) return true;
            return false;
        };
        // The fallback when the sender offers no list or none of the known names. The order of the
        // tests is the order of preference: {"pbuf", "fast"} gives "fast", {"pbuf"} gives "pbuf",
        // and no metadata gives "vCard".
        std::string chosen = "vCard";
        if (offers("fast")) {
            chosen = "fast";
            KQLogDefault(ZNTPhoneLog(), "Selecting fast encoding");
        } else if (offers("pbuf")) {
            chosen = "pbuf";
            KQLogDefault(ZNTPhoneLog(), "Selecting protobuf encoding");
        } else {
            KQLogDefault(ZNTPhoneLog(), "Selecting vCard encoding");
        }
        session->setSessionMetadata({{ZNTSessionMetadataEncodingKey, chosen}});
    }
    // The core keeps its own reference to the delegate until the session has ended.
    syncSession_ = delegate;
    session->setDelegate(delegate);
    KQLogDefault(ZNTPhoneLog(), "Session protcol version: %d", static_cast<int>(session->protocolVersion()));
    // Set only once the session is accepted; the end callback clears it.
    isCurrentlySyncing_ = true;
    KQTracePoint(KDSessionAcceptedTrace, 0, 0, 0, 0);
    return true;
}

ZWSessionRef KDSyncInterface::serviceWillPreferSessionOverSession(const ZWServiceRef&, const ZWSessionRef& preferred,
                                                                  const ZWSessionRef& other) {
    KQLogDefault(ZNTPhoneLog(), "%{public}s:%d %s --mark--", __FILE__, __LINE__,
                 "-[KDSyncInterface service:willPreferSession:overSession:]");
    // The service's preference is always followed; this only rescues the progress of a sender that
    // is being displaced. Receiving sessions are given no reporter, so they are passed over.
    if (other && other->isSending()) {
        if (auto displaced = std::dynamic_pointer_cast<ZNTSyncSession>(other->delegate())) {
            preemptedSessionProgressReporter_ = displaced->progressReporter();
            // Paused until the next accepted sending session picks it up and resumes it.
            if (preemptedSessionProgressReporter_) preemptedSessionProgressReporter_->pause();
        }
    }
    return preferred;
}

// Judges a finished session. Only sending sessions change the failure count, the rates or the
// retry schedule; a receiving one has its error logged and is then taken down like the others.
void KDSyncInterface::serviceSessionEndedError(const ZWServiceRef&, const ZWSessionRef& session, const KQErrorRef& passed) {
    KQLogDefault(ZNTPhoneLog(), "%{public}s %{public}@ #%{public}@ #%{public}@", kSessionEndedName, session->identifier(),
                 session->isSending() ? "sending" : "receiving", session->isResetSync() ? "reset" : "delta");
    KQTracePoint(KDSessionEndedTrace, 0, 0, 0, 0);
    isCurrentlySyncing_ = false;
    auto delegate = std::dynamic_pointer_cast<ZNTSyncSession>(session->delegate());
    // An error the delegate captured itself takes precedence over the one passed in by the
    // service.
    KQErrorRef error = delegate && delegate->capturedError() ? delegate->capturedError() : passed;
    if (error) KQLogError(ZNTPhoneLog(), "sync error: %{public}@", error);
    const bool reset = session->isResetSync();
    const uint64_t count = delegate ? delegate->count() : 0;
    // The fake failure is drawn only when there is no real error. It then has no error object, so
    // its code is 0.
    if (session->isSending() && (error || _shouldFakeFailure())) {
        if (error)
            KQLogError(tlLog(), "There was a sync error %{public}@.", error);
        else
            KQLogError(tlLog(), "There was a sync error %{public}@.", "(FAKE)");
        const int64_t code = error ? error->code() : 0;
        if (code == KDSessionTimedOutCode) {
            {
                std::lock_guard lock(stateLock_);
                // A timeout replaces the estimate with half the rate reached, where a success only
                // nudges it. With a timeout of 10800 and a count of 5400 the session managed 0.5,
                // and the estimate becomes 5400 / 21600 = 0.25.
                const double rate = static_cast<double>(count) / (2 * session->fullSessionTimeout());
                (reset ? fullRateEstimate_ : deltaRateEstimate_) = rate;
                storeRates();
            }
            // Called after the block has released stateLock_, since the schedule is handed
            // failureCount(), which takes that lock itself.
            _scheduleRetrySync();
        } else if (code == ZNTSessionCollisionCode) {
            if (reset) {
                KQLogDefault(ZNTPhoneLog(), "Requesting reset sync due to collision");
                if (syncService_) syncService_->setNeedsResetSync();
            } else {
                KQLogDefault(ZNTPhoneLog(), "Requesting delta sync due to collision");
                if (syncService_) syncService_->setHasChangesAvailable();
            }
        } else {
            _scheduleRetrySync();
        }
    } else if (session->isSending()) {
        if (count > 0) {
            const double elapsed = delegate ? now() - delegate->start() : 0;
            if (elapsed > 0) {
                const double rate = static_cast<double>(count) / elapsed;
                KQLogDefault(performanceLog(), "Session rate: %f", rate);
                double full = 0;
                {
                    std::lock_guard lock(stateLock_);
                    double& estimate = reset ? fullRateEstimate_ : deltaRateEstimate_;
                    // A running average in which the new rate weighs one third. An estimate of 3
                    // and a measured rate of 6 give (6 + 2 * 3) / 3 = 4, so one unusual session
                    // does not swing it far.
                    estimate = (rate + 2 * estimate) / 3;
                    storeRates();
                    // Copied under the lock, so that the report below can be sent without holding
                    // it.
                    full = fullRateEstimate_;
                    KQLogDefault(performanceLog(), "Full sync rate: %f, Delta: %f", fullRateEstimate_, deltaRateEstimate_);
                }
                if (reset) ZNTOWDInterface::reportFullSyncSuccessCountRate(true, count, full);
            } else {
                // No time passed: a rate would be infinite and spoil the estimates and the metric.
                KQLogDefault(performanceLog(), "Session took no measurable time, not updating rate estimates.");
            }
        } else {
            KQLogDefault(ZNTPhoneLog(), "Count was zero, not updating rate estimates.");
        }
        // Reached with a count of zero too: having nothing to send is a success. As deltas are
        // refused while the count is above zero, an open failure is cleared by a full sync.
        setStateInteger(KDFailureCountKey, 0);
        setStateInteger(KDSessionEditionKey, 1);
    }
    // The local pointer keeps the delegate alive past this point, as its reporter is still needed
    // below.
    session->setDelegate(nullptr);
    syncSession_.reset();
    {
        // Only the coordinator session this one reported to ends with it: a
        // begin from a restarted coordinator, come while it ran, is the next one's.
        std::lock_guard lock(coordinatorSessionLock_);
        auto reporter = delegate ? delegate->progressReporter() : nullptr;
        // Without a reporter, as for a receiving session, the stored coordinator session is left
        // alone.
        if (reporter && reporter->session() == xtySyncSession_) xtySyncSession_.reset();
    }
    KQLogDefault(ZNTPhoneLog(), "Done.");
}
