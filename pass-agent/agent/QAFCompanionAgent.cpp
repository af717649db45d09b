/*
 * Links the phone's pass library and payment databases with a paired watch, starting in two
 * stages. The first sets up event streams, message handling and the sync coordinator; the second
 * waits until protected data can be read, then opens databases, services and client listeners.
 * Work that comes too early waits in two lists, one for the unlock and one for the unlock and
 * paired sync together, both drained on the main queue. Once running, the agent hands client
 * requests and library changes on to its helper objects. Callbacks that may outlive the agent hold
 * it weakly.
 */
#include "pass-agent/agent/QAFCompanionAgent.h"

#include <limits>
#include <mutex>

#include "pass-agent/stores/QAFCompanionCatalogManager.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQLockState.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QAFWorkQueue.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

namespace {

// Used as both start and interval of a timer, so that it exists from the beginning but has no time
// at which to fire.
constexpr double kForever = std::numeric_limits<double>::infinity();

// The separator depends on whether the output is still empty, not on the position, so leading
// empty items leave no comma: {"", "a"} gives "a" and {"a", "b"} gives "a, b".
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

}  // namespace

// With no paired device the answer is true, so the newer behaviour is the default. Otherwise the
// first device in the registry's list decides for all of them.
bool QAFCompanionAgent::pairedDeviceIsMarrel() {
    auto devices = VXPairedDeviceRegistry::sharedInstance()->getAllDevices();
    if (devices.empty()) return true;
    return VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(devices.front()), 0x20000);
}

// Picks the library hash to compare with: 2 when the check above holds, which includes having no
// device at all, and 1 for an older one. libraryHash() passes it to the database.
int64_t QAFCompanionAgent::versionForCompleteHash() { return pairedDeviceIsMarrel() ? 2 : 1; }

// Construction takes two steps because runInit() calls self(), and shared_from_this() works only
// once a shared_ptr owns the object. Called from the constructor it would throw.
std::shared_ptr<QAFCompanionAgent> QAFCompanionAgent::init() {
    auto agent = std::shared_ptr<QAFCompanionAgent>(new QAFCompanionAgent());
    agent->runInit();
    return agent;
}

// shared_from_this() gives a pointer to the base type that carries it, hence the cast. It can't be
// used in the destructor, when no owner is left.
std::shared_ptr<QAFCompanionAgent> QAFCompanionAgent::self() {
    return std::static_pointer_cast<QAFCompanionAgent>(shared_from_this());
}

// The notification centre, the timer and the unlock registration would otherwise go on calling
// their blocks. Those blocks hold weak pointers and would do nothing, but the registrations
// themselves would stay behind.
QAFCompanionAgent::~QAFCompanionAgent() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (stopDroppingQLXMessagesTimer_) stopDroppingQLXMessagesTimer_->cancel();
    stopDroppingQLXMessagesTimer_.reset();
    // -1 stands for no registration; the unlock callback sets it back to that after cancelling its
    // own token.
    if (unlockToken_ >= 0) KQKelpra::cancel(unlockToken_);
}

void QAFCompanionAgent::runInit() {
    QAFNotice(QAFLogGeneral(), "initializing QAFCompanionAgent and waiting for pairing store path/pairing ID");
    VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID(
        [](const std::optional<std::string>& path, const std::optional<KQUUID>& pairingID) {
            QAFNotice(QAFLogGeneral(), "Have pairing store path (%@) and pairing ID (%@)", path.value_or("(null)"),
                      pairingID ? pairingID->UUIDString() : std::string("(null)"));
        });
    // The stream handlers are installed before the wait for the unlock, so events that arrive
    // while the device is locked are received and can be queued. Both functions assert the main
    // queue, so runInit() has to be called there.
    _registerDistributedNotificationHandler();
    _registerKelpraNotificationHandler();
    _migrateLoggingDefaults();
    workQueue_ = QAFWorkQueue::initWithName(QAFCompanionAgentWorkQueueName);
    workQueue_->setTakeOutTransactions(true);
    passMessages_ = std::make_unique<QAFPassMessages>(self());
    syncRoad_.attach(self());
    twinSyncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(QAFCompanionAgentTwinSyncServiceName);
    twinSyncCoordinator_->setDelegate(self());
    // Takes the coordinator's present restriction as the starting value, so that a later change is
    // compared with the real state and not with an assumed one.
    wasLimitPush_ = twinSyncCoordinator_->syncRestriction() == XTYSyncRestriction::LimitPush;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // If protected data is already available, the full initialisation may run inside this call.
    // The work queue, the message object, the sync road and the coordinator therefore have to be
    // set up above this line.
    _performAfterFirstDeviceUnlock([weak] {
        if (auto agent = weak.lock()) agent->_doFullInitialization();
    });
    stopDroppingQLXMessagesTimer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Wall, kForever, kForever, 0);
    stopDroppingQLXMessagesTimer_->setEventHandler([weak] {
        if (auto agent = weak.lock()) agent->_stopDroppingQLXMessages();
    });
    stopDroppingQLXMessagesTimer_->resume();
    // Posted whether or not the full initialisation has run. The notification at the end of
    // _doFullInitialization() is the one that says the databases and listeners are ready.
    KQKelpra::post(QKCompanionAgentServiceListenerResumedNotification);
}

// ---- deferred work

bool QAFCompanionAgent::twinSyncAllowed() const {
    // Before runInit() has created the coordinator the answer is no, so work is put off instead of
    // run without a sync state to go by.
    if (!twinSyncCoordinator_) return false;
    // The restriction stands for the whole paired sync, the agent's own session included; work that
    // waits for it would hold that session until its time-out, so the session itself allows it.
    return twinSyncCoordinator_->syncRestriction() == XTYSyncRestriction::None ||
           twinSyncCoordinator_->activeSyncSession() != nullptr;
}

// Runs the block on the main thread, at once if protected data is available and otherwise from
// _doPostUnlockTwinSyncAllowedWork(). A block whose agent has gone by then is dropped.
void QAFCompanionAgent::_performAfterFirstDeviceUnlock(Block block) {
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // The lambda is mutable because the block is moved out of it into the waiting list.
    QAFGuaranteeMainThread([weak, block = std::move(block)]() mutable {
        auto agent = weak.lock();
        if (!agent) return;
        const bool available = QAFProtectedDataAvailable();
        QAFNotice(QAFLogGeneral(), "Protected data available: %d", int64_t(available));
        if (available) {
            QAFNotice(QAFLogGeneral(), "performing work immediately");
            block();
            return;
        }
        QAFNotice(QAFLogGeneral(), "deferring work until device unlocked");
        // The callback comes on the main queue, where this code runs too, so it can't slip in
        // between the registration and the push and miss the block.
        agent->_registerForFirstDeviceUnlockNotifications();
        agent->performAfterDatabaseUnlocks_.push_back(std::move(block));
    });
}

// Like the method above but with a second condition, and therefore a second list: on an unlocked
// device with paired sync restricted, unlock-only work goes ahead while these blocks wait. Both
// conditions are read when the block is handed in and again when the lists are drained.
void QAFCompanionAgent::_performAfterFirstDeviceUnlockAndTwinSyncAllowed(Block block) {
    std::weak_ptr<QAFCompanionAgent> weak = self();
    QAFGuaranteeMainThread([weak, block = std::move(block)]() mutable {
        auto agent = weak.lock();
        if (!agent) return;
        const bool available = QAFProtectedDataAvailable();
        const bool allowed = agent->twinSyncAllowed();
        QAFNotice(QAFLogGeneral(), "Protected data available: %d paired sync allowed: %d", int64_t(available),
                  int64_t(allowed));
        if (available && allowed) {
            QAFNotice(QAFLogGeneral(), "performing work immediately");
            block();
            return;
        }
        QAFNotice(QAFLogGeneral(), "deferring work until device unlocked and paired sync allowed");
        agent->_registerForFirstDeviceUnlockNotifications();
        agent->performAfterDatabaseUnlocksAndTwinSyncAllowed_.push_back(std::move(block));
    });
}

// Drains the two lists as far as the present state allows. The unlock-only list goes first because
// it holds the full initialisation, which creates the databases and services that blocks in the
// second list use. With the device still locked neither list is touched.
void QAFCompanionAgent::_doPostUnlockTwinSyncAllowedWork() {
    std::weak_ptr<QAFCompanionAgent> weak = self();
    QAFGuaranteeMainThread([weak] {
        auto agent = weak.lock();
        if (!agent) return;
        if (agent->performAfterDatabaseUnlocks_.empty() && agent->performAfterDatabaseUnlocksAndTwinSyncAllowed_.empty()) {
            QAFNotice(QAFLogGeneral(), "Lock or paired sync status changed, but no work to perform");
            return;
        }
        const bool available = QAFProtectedDataAvailable();
        if (available) {
            QAFNotice(QAFLogGeneral(), "Lock status changed, and we have work to perform");
            // The list is moved out before it is run because a block may add to the lists: the
            // full initialisation queues work of its own, and appending to the vector being walked
            // would invalidate the loop. clear() brings the moved-from member back to a known
            // empty state.
            auto blocks = std::move(agent->performAfterDatabaseUnlocks_);
            agent->performAfterDatabaseUnlocks_.clear();
            for (auto& block : blocks) block();
        } else {
            QAFNotice(QAFLogGeneral(),
                      "Lock or paired sync status changed, but work still deferred (protected data available = %d)",
                      int64_t(available));
        }
        // Read after the unlock-only blocks: the full initialisation may have changed nothing here, but the
        // restriction is the coordinator's current one.
        const bool allowed = agent->twinSyncAllowed();
        // The unlocked state read above is used again, so both lists are judged by the same
        // reading. If paired sync is still restricted, this list stays whole and in order for the
        // next call.
        if (available && allowed) {
            QAFNotice(QAFLogGeneral(), "Lock or paired sync status changed, and we have work to perform");
            auto blocks = std::move(agent->performAfterDatabaseUnlocksAndTwinSyncAllowed_);
            agent->performAfterDatabaseUnlocksAndTwinSyncAllowed_.clear();
            for (auto& block : blocks) block();
        } else {
            QAFNotice(QAFLogGeneral(),
                      "Lock or paired sync status changed, but work still deferred (protected data available = %d, "
                      "paired sync allowed = %d)",
                      int64_t(available), int64_t(allowed));
        }
    });
}

// The flag lets any number of deferred blocks share one registration. It is set before registering
// and is not reset when the token is cancelled.
void QAFCompanionAgent::_registerForFirstDeviceUnlockNotifications() {
    if (registeredForUnlock_) return;
    registeredForUnlock_ = true;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // The token is kept so that the destructor can cancel it, and the callback holds the agent
    // weakly because it may arrive after the agent is gone.
    unlockToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, KQQueue::main(), [weak](int token) {
        auto agent = weak.lock();
        if (!agent) return;
        // The waiting work is run before the registration is given up, and the lock state is then
        // read again to decide whether to keep listening.
        agent->_handleFirstDeviceUnlock();
        // A change while still locked keeps the registration, so the deferred work never waits on
        // an unrelated callback.
        if (QAFProtectedDataAvailable()) {
            // The stored token is reset along with the cancel, so the destructor does not cancel
            // it a second time.
            KQKelpra::cancel(token);
            agent->unlockToken_ = -1;
        }
    });
}

void QAFCompanionAgent::_handleFirstDeviceUnlock() {
    QAFNotice(QAFLogGeneral(), "Handling first unlock notification");
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    _doPostUnlockTwinSyncAllowedWork();
}

// The second stage of the start, run on the main thread once protected data can be read. The order
// follows the dependencies: the payment pass database comes first because the demo copier, the
// remote admin agent and the first observer need it, and the client listeners are resumed after
// the objects that requests are handed to, apart from the bulletin scheduler.
void QAFCompanionAgent::_doFullInitialization() {
    QAFNotice(QAFLogGeneral(), "Performing initialization after first unlock");
    _logDebugInformation();
    bulletinManager_ = QAWBulletinManager::archive();
    companionPaymentPassDatabase_ = QAWCompanionPaymentPassDatabase::init();
    QAFNotice(QAFLogGeneral(), "Companion payment pass database initialized");
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // Limited to this database object, while the two observers after it pass nullptr and listen to
    // any sender. The returned tokens are kept for the destructor.
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        QAWCompanionPaymentPassDatabaseChangedNotification, companionPaymentPassDatabase_.get(), KQQueue::main(),
        [weak](const KQNotification& notification) {
            if (auto agent = weak.lock()) agent->syncRoad_.handleCompanionPaymentPassDatabaseChanged(notification);
        }));
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto agent = weak.lock()) agent->_runFullSyncAwaitingWatch();
        }));
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        QAFTrovikDatabaseChangedNotificationName, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto agent = weak.lock()) agent->syncRoad_.handleTandemlinkDatabaseChanged();
        }));
    demoModePassCopier_ = QAWDemoModePassCopier::initWithCompanionPaymentPassDatabase(companionPaymentPassDatabase_);
    KQFileManager::defaultManager()->createDirectoryAtPath(QAFHomeDirectoryPath(), true, {});
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(QEJGlobalDomain, "QKEnableQuarrowSettings", true);
    prefs->synchronize(QEJGlobalDomain);
    // Runs at once when paired sync is allowed, otherwise later from the second waiting list. That
    // is why the block looks the device up when it runs and copes with there being none.
    _performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak] {
        auto agent = weak.lock();
        if (!agent) return;
        if (auto device = QAFPairedOrPairingDevice())
            device->addPropertyObserverForPropertyChanges(agent, {VXDevicePropertySystemBuildVersion});
        agent->_createSyncServiceIfNecessary();
    });
    relevancyService_ = QLXService::initWithService(QAFRelevancyServiceName);
    relevancyService_->setProtobufActionForIncomingRequestsOfType(
        [weak](const QLXProtobufRef&) {
            if (auto agent = weak.lock()) agent->relevantPasses_.handleRelevantPassesNeededRequest();
        },
        QAFRelevancyPassesNeededType);
    // The agent becomes the service's delegate after the handler for incoming requests is in
    // place, and its calls are asked for on the main queue.
    relevancyService_->addDelegateQueue(self(), KQQueue::main());
    remoteAdminConnectionServiceAgent_ =
        QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(companionPaymentPassDatabase_);
    remoteAdminConnectionServiceAgent_->setDelegate(std::weak_ptr<QAFRemoteAdminConnectionServiceAgentDelegate>(self()));
    // The block uses the remote admin agent without a null check, so it has to be queued after
    // that agent is created: with paired sync allowed it runs inside this call.
    _performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak] {
        auto agent = weak.lock();
        if (agent && agent->remoteAdminConnectionServiceAgent_->webServiceNeedsConfiguration())
            agent->remoteAdminConnectionServiceAgent_->configurePaymentServiceWithCompletion(nullptr);
    });
    companionPeerPaymentStatusObserver_ =
        QAWCompanionPeerPaymentStatusObserver::initWithRemoteAdminConnectionServiceAgent(remoteAdminConnectionServiceAgent_);
    // Has to be set before libraryHash() is asked below, which without a database answers "no
    // hash" and would force a full sync at each start.
    trovikDatabase_ = QAFTrovikDatabase::sharedDatabase();
    companionCatalogManager_ = QAFCompanionCatalogManager::init();
    outstandingDeletionStore_ = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
    // A missing hash is taken as an empty library and leads to a full sync without a resync
    // identifier; with a hash the ordinary sync is enough.
    if (!libraryHash()) {
        QAFNotice(QAFLogGeneral(), "No passes in library; doing full sync");
        syncRoad_.doFullSyncWithResyncID(std::nullopt);
    } else {
        syncRoad_.doSync();
    }
    // The callback uses the bulletin scheduler, which is created further down. It relies on the
    // main queue delivering it after this function, which occupies that queue, has finished.
    if (KQKelpra::registerDispatch(QAFSetupCompleteNotification, KQQueue::main(), [weak](int) {
            auto agent = weak.lock();
            if (!agent) return;
            QAFNotice(QAFLogGeneral(), "Setup is complete; triggering full sync");
            agent->syncRoad_.doFullSyncWithResyncID(std::nullopt);
            agent->bulletinScheduler_->noteWatchSetupCompleted();
        }) == KQKelpra::kInvalidToken)
        QAFError(QAFLogGeneral(), "Could not register for setup complete notification!");
    qejManager_ = QEJManager::init();
    qejDomainAccessor_ = QEJDomainAccessor::initWithDomain(QAFDefaultsDomain);
    qipcListener_ = KQQIPCListener::initWithServiceName(_QAFCompanionServerConnServiceName);
    // The delegate is set before the listener is resumed, so there is someone to answer the first
    // connection. The library listener below follows the same order.
    qipcListener_->setDelegate(self());
    qipcListener_->resume();
    libraryListener_ = KQQIPCListener::initWithServiceName(QKCompanionWatchPassLibraryConnServiceName);
    libraryListener_->setDelegate(self());
    libraryListener_->resume();
    syncRoad_.handleCompanionPaymentPassDatabaseChangedBroadcastUnconditionally(false);
    syncRoad_.doSync();
    KQKelpra::registerDispatch(QAFOfferDisplayedTestNotification, KQQueue::main(), [weak](int) {
        auto agent = weak.lock();
        if (!agent) return;
        for (const auto& uniqueID : agent->companionPaymentPassDatabase_->uniqueIDs())
            agent->bulletinScheduler_->noteOfferDisplayedForCompanionPaymentPassWithUniqueID(uniqueID);
    });
    // Created after the listeners are resumed, so a client request can come in before it exists;
    // noteOfferDisplayedForCompanionPaymentPassWithUniqueID() checks for that.
    bulletinScheduler_ = QAWCardSetupReminderNotificationScheduler::init(self());
    // Set as the last step before the announcement, so whoever sees the flag or the notification
    // finds everything above in place.
    initialized_ = true;
    KQKelpra::post(QAWCompanionAgentStartedKelpraNotificationName);
}

// ---- event streams

void QAFCompanionAgent::_registerDistributedNotificationHandler() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    std::weak_ptr<QAFCompanionAgent> weak = self();
    KQLaunchEvents::setHandler(QAFDistributedNotificationStream, KQQueue::main(), [weak](KQValue event) {
        if (auto agent = weak.lock()) agent->handleDistributedNotificationEvent(event);
    });
}

void QAFCompanionAgent::_registerKelpraNotificationHandler() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    std::weak_ptr<QAFCompanionAgent> weak = self();
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [weak](KQValue event) {
        if (auto agent = weak.lock()) agent->handleKelpraEvent(event);
    });
}

// Turns the raw event into a notification and hands it on once the device is unlocked and paired
// sync is allowed. The event is unpacked and logged on arrival, so the log shows it even if its
// handling is put off.
void QAFCompanionAgent::handleDistributedNotificationEvent(const KQValue& event) {
    const KQDictionary entries = event.dictionaryValue();
    KQNotification notification;
    notification.name = entries.get("Name").stringValue();
    notification.userInfo = entries.get("UserInfo").dictionaryValue();
    const std::string object = entries.get("Object").stringValue();
    QAFNotice(QAFLogGeneral(),
              "Received QIPC events stream handler callback for distributed notification name %{public}@, object %{public}@, "
              "userInfo %@",
              notification.name, object, KQValue(notification.userInfo));
    // The poster travels with the user information: a notification object here is a live object, not a name.
    notification.userInfo.set(QAFDistributedNotificationObjectKey, object);
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // The notification is captured by value because the block may run long after the event has
    // gone.
    _performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak, notification] {
        if (auto agent = weak.lock()) agent->dispatchDistributedNotification(notification);
    });
}

void QAFCompanionAgent::dispatchDistributedNotification(const KQNotification& notification) {
    const std::string& name = notification.name;
    // The five library and settings notifications share one route, and the handler receives the
    // whole notification so that it can tell them apart by name.
    if (name == QKPassLibraryDidAddPassNotification || name == QKPassLibraryDidRemovePassNotification ||
        name == QKPassLibraryDidUpdatePassNotification || name == QKPassLibraryCatalogDidChangeNotification ||
        name == QKPassSettingsDidChangeNotification) {
        syncRoad_.handleCompanionPassLibraryChanged(notification);
    } else if (name == QKPassLibraryRelevantPassesDidChangeNotification) {
        relevantPasses_.handleRelevantPassesDidChange(notification);
    } else if (name == QKBulletinWillSendToWatchNotification) {
        relevantPasses_.handlePinrelayWillSendBulletinToTrovikWithSectionID(notification.userInfo.get("sectionID").stringValue());
    } else if (name == QKPassDaemonSharedPeerPaymentWebServiceDidChangeNotification) {
        // The observer comes into being during the full initialisation, so it is checked before
        // use and the change is passed over without it.
        if (companionPeerPaymentStatusObserver_)
            companionPeerPaymentStatusObserver_->handleCompanionPeerPaymentWebServiceContextChanged();
    } else {
        QAFError(QAFLogGeneral(), "QIPC stream callback is unhandled!  This is an error.");
    }
}

// Unlike the distributed notifications, these events are handled on arrival without waiting for
// the unlock or paired sync, so the handlers can't count on the full initialisation having run. A
// name not listed is ignored without a log line.
void QAFCompanionAgent::handleKelpraEvent(const KQValue& event) {
    const std::string name = event.dictionaryValue().get(KQLaunchEventNameKey).stringValue();
    if (name == QKQuarrowPreferencesChangedNotification) _handleQuarrowPreferencesChanged();
    else if (name == QKGlobalPreferencesChangedNotification) _handleLedgraGlobalPreferencesChanged();
    else if (name == QKLoggingPreferencesChangedNotification) _handleSystemLoggingPreferencesChanged();
    else if (name == QKPaymentOptionsDefaultsChangedNotification) _handlePaymentOptionsDefaultsChanged();
}

// ---- the phone's pass library

QKPassLibrary& QAFCompanionAgent::passLibrary() { return QKPassLibrary::sharedInstance(); }

// Gives the same shared instance as passLibrary(), so callers get no separate object or lifetime
// from it.
QKPassLibrary& QAFCompanionAgent::temporarilyRetainedPassLibrary() { return passLibrary(); }

// No value can mean either that the database is not open yet or that it has no hash for this
// version. The full initialisation reads it as an empty library, so it has to be asked after the
// database is set.
std::optional<KQData> QAFCompanionAgent::libraryHash() {
    if (!trovikDatabase_) return std::nullopt;
    return trovikDatabase_->libraryHashForBriselMajorVersion(versionForCompleteHash());
}

// Hands the completion the new catalog if the manager says the watch needs it and null if not, so
// null means "nothing to send" and not an error. Before the full initialisation there is no
// manager, and the answer is null too.
void QAFCompanionAgent::fetchCatalogIfChanged(std::function<void(std::shared_ptr<QKCatalog>)> completion) {
    // Copied into the callback so that the manager stays alive until the library answers, even if
    // the agent is gone by then.
    auto manager = companionCatalogManager_;
    passLibrary().getPassesAndCatalog(false, [manager, completion](std::vector<std::shared_ptr<QKPass>>,
                                                                    std::shared_ptr<QKCatalog> catalog) {
        QAFNotice(QAFLogGeneral(), "Do we need update for new catalog? %@",
                  catalog ? catalog->description() : std::string("(null)"));
        std::shared_ptr<QKCatalog> answer;
        if (manager && manager->needsUpdateForNewCatalog(catalog)) {
            QAFNotice(QAFLogGeneral(), "Catalog update required, sending over the wire...");
            answer = catalog;
        } else {
            QAFNotice(QAFLogGeneral(), "Catalog update not required");
        }
        // The completion is sent to the main queue in both cases, so the caller need not care
        // where the library calls back.
        KQQueue::main()->async([completion, answer] { completion(answer); });
    });
}

void QAFCompanionAgent::_logDebugInformation() {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto active = registry->getActivePairedDevice();
    std::string current = "(null)";
    if (active)
        if (auto id = active->pairingID()) current = id->UUIDString();
    QAFNotice(QAFLogGeneral(), "Current pairing ID: %@", current);
    // Other installs stop here, so the secure element identifiers collected below reach the log on
    // internal ones alone.
    if (!KQDeviceAnswers::isInternalInstall()) return;
    std::map<std::string, std::vector<std::string>> seids;
    for (const auto& device : registry->getAllDevices()) {
        auto id = device->pairingID();
        if (!id) continue;
        // The lookup creates the entry even if the device reports no identifier, so such a device
        // still appears among the others with an empty list.
        std::vector<std::string>& list = seids[id->UUIDString()];
        if (auto seid = device->valueForProperty(VXDevicePropertySEID); seid.isString()) list.push_back(seid.stringValue());
        for (const auto& extra : device->valueForProperty(VXDevicePropertyAdditionalSEIDs).arrayValue())
            if (extra.isString()) list.push_back(extra.stringValue());
    }
    // Looking up the current pairing adds an empty entry if there was none, for instance under
    // "(null)" with no active device. The erase below removes it again, so it isn't listed among
    // the others.
    const std::vector<std::string> mine = seids[current];
    if (mine.size() < 2) QAFNotice(QAFLogGeneral(), "Current SEID: %@", mine.empty() ? std::string("(null)") : mine[0]);
    else QAFNotice(QAFLogGeneral(), "Current SEIDs: %@", joined(mine));
    seids.erase(current);
    if (!seids.empty()) {
        KQDictionary others;
        for (const auto& [id, list] : seids) {
            KQArray values;
            for (const auto& seid : list) values.add(seid);
            others.set(id, values);
        }
        QAFNotice(QAFLogGeneral(), "Other pairing IDs and SEIDs: %@", KQValue(others));
    }
    // The phone's own secure elements (a device answer of ours).
    std::vector<std::string> companion;
    // Entries that are not strings are skipped, so the count that selects the wording below covers
    // usable identifiers only.
    for (const auto& seid : KQDeviceAnswers::copyAnswer("SecureElementIdentifiers").arrayValue())
        if (seid.isString()) companion.push_back(seid.stringValue());
    if (companion.empty()) QAFNotice(QAFLogGeneral(), "No companion SEIDs");
    else if (companion.size() == 1) QAFNotice(QAFLogGeneral(), "Companion SEID: %@", companion[0]);
    else QAFNotice(QAFLogGeneral(), "Companion SEIDs: %@", joined(companion));
}

// ---- connections and paired sync

bool QAFCompanionAgent::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                          const std::shared_ptr<KQQIPCConnection>& connection) {
    // The null check matters because the members are null until the full initialisation: without
    // it a null listener would equal a listener not yet created. A listener that is neither of the
    // two has its connection refused.
    if (listener && listener == qipcListener_) return clientService_->shouldAcceptNewConnection(connection);
    if (listener && listener == libraryListener_) return clientService_->shouldAcceptNewPassLibraryConnection(connection);
    return false;
}

// ---- what the client service asks of the agent

QLXServiceRef QAFCompanionAgent::_serviceForTrovik() const {
    // A standalone watch is reached only through its sync engine's service.
    const bool standalone = QAFIsPairedDeviceStandalone();
    // Asked from client connections' queues while the main queue may change the services.
    std::lock_guard lock(trovikServicesMutex_);
    // For a standalone watch there is no falling back to the general service: without a sync
    // service the answer is null, which callers have to expect. The lock covers the reading of the
    // members, and the standalone check is made before it is taken.
    if (standalone) return passSyncService_ ? passSyncService_->passSyncService() : nullptr;
    return generalService_;
}

// Connected means that the paired or pairing device is found among the service's own devices and
// is reported as connected there. No service or no match counts as not connected.
bool QAFCompanionAgent::_isTrovikConnected() {
    auto service = _serviceForTrovik();
    if (!service) return false;
    auto device = deviceForVXDeviceFromQLXDevices(*VXPairedDeviceRegistry::sharedInstance(), QAFPairedOrPairingDevice(),
                                                  service->devices());
    return device && device->isConnected();
}

// The remote admin agent is used unchecked here and in the forwarding methods below. It exists
// once the full initialisation has run, and the client listeners are resumed after it is created.
void QAFCompanionAgent::handleDeletionForPaymentPassWithUniqueID(const std::string& uniqueID,
                                                                 std::function<void(bool, KQErrorRef)> completion) {
    remoteAdminConnectionServiceAgent_->handleDeletionForPaymentPassWithUniqueIDCompletion(
        uniqueID, [completion = std::move(completion)](bool success) {
            // The remote admin agent reports only success or failure, so the error passed on is
            // null even for a failure; callers have to go by the flag.
            if (completion) completion(success, nullptr);
        });
}

void QAFCompanionAgent::deprovisionPass(const std::shared_ptr<QKPaymentPass>& pass) {
    if (pass) remoteAdminConnectionServiceAgent_->deprovisionPass(pass);
}

void QAFCompanionAgent::handleDeletePaymentTransactionWithIdentifier(const std::string& transactionIdentifier,
                                                                     const std::string& uniqueID) {
    remoteAdminConnectionServiceAgent_->handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier(transactionIdentifier,
                                                                                                        uniqueID);
}

void QAFCompanionAgent::handlePendingUnpairingWithCompletion(std::function<void()> completion) {
    remoteAdminConnectionServiceAgent_->handlePendingUnpairingWithCompletion(std::move(completion));
}

void QAFCompanionAgent::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    remoteAdminConnectionServiceAgent_->handlePendingNimbrelSignoutWithCompletion(std::move(completion));
}

void QAFCompanionAgent::handlePreferredAIDForPassWithUniqueID(const std::string& applicationIdentifier,
                                                              const std::string& uniqueID,
                                                              std::function<void(bool, std::optional<std::string>)> completion) {
    remoteAdminConnectionServiceAgent_->handlePreferredAIDForPassWithUniqueIDCompletion(
        applicationIdentifier, uniqueID, [completion = std::move(completion), applicationIdentifier](bool success) {
            // The identifier goes back to the caller only on success. It is captured by value
            // because the answer may come after the caller's string is gone.
            if (completion) completion(success, success ? std::optional<std::string>(applicationIdentifier) : std::nullopt);
        });
}

void QAFCompanionAgent::noteOfferDisplayedForCompanionPaymentPassWithUniqueID(const std::string& uniqueID) {
    // The scheduler is the main queue's.
    std::weak_ptr<QAFCompanionAgent> weak = self();
    KQQueue::main()->async([weak, uniqueID] {
        // The scheduler is null until the end of the full initialisation, and a note that comes
        // before that is dropped.
        if (auto agent = weak.lock(); agent && agent->bulletinScheduler_)
            agent->bulletinScheduler_->noteOfferDisplayedForCompanionPaymentPassWithUniqueID(uniqueID);
    });
}

void QAFCompanionAgent::initiateConsistencyCheckWithCompletion(std::function<void()> completion) {
    remoteAdminConnectionServiceAgent_->initiateConsistencyCheckWithCompletion(std::move(completion));
}

void QAFCompanionAgent::redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) {
    remoteAdminConnectionServiceAgent_->redownloadAllPaymentPassesWithCompletion(std::move(completion));
}

void QAFCompanionAgent::markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion) {
    remoteAdminConnectionServiceAgent_->markAllAppletsForDeletionWithCompletion(std::move(completion));
}

void QAFCompanionAgent::retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID) {
    remoteAdminConnectionServiceAgent_->retrieveTransactionsForPassWithUniqueID(uniqueID);
}

// Sends an empty message whose type alone carries the meaning, and returns the error known when
// the send call returns. Null means that no failure had been reported by then, not that the watch
// has received the message.
KQErrorRef QAFCompanionAgent::_sendLostModeExitAuthorisation() {
    auto service = _serviceForTrovik();
    auto message = QLXProtobuf::initWithProtobufData({}, QAFLostModeExitAuthorisationType, false);
    const KQDictionary options = QAFPassMessages::generalServiceOptions();
    // A failure reported after the reply only reaches the log.
    struct Recorded {
        std::mutex mutex;
        KQErrorRef error;
    };
    // Shared between this function and the error handler because the handler may run after the
    // function has returned, when a local variable would be gone. The mutex covers a handler that
    // runs on another thread while the result is being read.
    auto recorded = std::make_shared<Recorded>();
    QAFProtoSendWithOptions(service, message, 200, KQValue(), false,
                            [recorded, message](KQErrorRef error) {
                                QAFError(QAFLogGeneral(), "QLX failed to send protobuf %@", message->description());
                                std::lock_guard lock(recorded->mutex);
                                recorded->error = error;
                            },
                            options);
    std::lock_guard lock(recorded->mutex);
    return recorded->error;
}

void QAFCompanionAgent::handleSettingsChangedForPassWithUniqueID(uint64_t settings, const std::string& uniqueID) {
    // Without a sync service the change is dropped. The settings are narrowed to 32 bits, so flags
    // above the low 32 don't reach the service.
    if (passSyncService_) passSyncService_->handleSettingsChangedForPassWithUniqueID(static_cast<uint32_t>(settings), uniqueID);
}

void QAFCompanionAgent::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                        const std::shared_ptr<XTYServiceSyncSession>& session) {
    (void)coordinator;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // The sync road is worked from the main queue, so the coordinator's callback is moved there.
    // The session is captured by shared pointer and so stays alive until the block has run, while
    // the agent is held weakly.
    KQQueue::main()->async([weak, session] {
        if (auto agent = weak.lock()) agent->syncRoad_.beginSyncSession(session);
    });
}

// Nothing has to be cleared when a session ends, since twinSyncAllowed() asks the coordinator for
// its active session each time and keeps no copy.
void QAFCompanionAgent::syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                                const std::shared_ptr<XTYServiceSyncSession>& session) {
    (void)coordinator, (void)session;
}

void QAFCompanionAgent::syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) {
    (void)coordinator;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    // The new restriction is not passed along. twinSyncAllowed() reads it from the coordinator
    // when asked, so several quick changes end with the latest value and not with one captured
    // earlier.
    KQQueue::main()->async([weak] {
        if (auto agent = weak.lock()) agent->syncRoad_.syncRestrictionChanged();
    });
}
