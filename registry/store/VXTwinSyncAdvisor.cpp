#include "registry/store/VXTwinSyncAdvisor.h"

#include <utility>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/notify/KQKelpra.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPreferences.h"

namespace {
constexpr const char* kQueueLabel = "com.orvane.veskaregistry.twinsyncadvisor";
constexpr const char* kKeepAliveName = "SyncAdvisor.KeepAlive";
constexpr uint16_t kCompatibilityStateNormal = 4;


KQValue identifierText(const std::optional<KQUUID>& id) { return id ? KQValue(id->UUIDString()) : KQValue(); }
}  // namespace

// ---- observer wrapper

std::shared_ptr<VXTwinSyncAdvisorObserver> VXTwinSyncAdvisorObserver::initWithObserverQueue(
    const std::shared_ptr<VXTwinSyncAdvisorObserverProtocol>& observer, KQQueueRef queue) {
    auto wrapper = std::shared_ptr<VXTwinSyncAdvisorObserver>(new VXTwinSyncAdvisorObserver());
    wrapper->observer_ = observer;
    wrapper->queue_ = queue ? std::move(queue) : KQQueue::main();
    wrapper->responds_ = observer && observer->respondsToSyncStatusMayHaveChanged();
    return wrapper;
}

void VXTwinSyncAdvisorObserver::notifySyncStatusMayHaveChanged(const std::shared_ptr<VXTwinSyncAdvisor>& advisor,
                                                               std::optional<uint64_t> status) const {
    if (!responds_) return;
    std::weak_ptr<VXTwinSyncAdvisorObserverProtocol> weak = observer_;
    queue_->async([weak, advisor, status] {
        if (auto observer = weak.lock()) observer->twinSyncAdvisorSyncStatusMayHaveChangedTo(advisor, status);
    });
}

// ---- advisor

struct VXTwinSyncAdvisor::QueryResult {
    KQUUID pairingID;
    std::atomic<int> finished{0};
    // Each written by its own completion before it counts.
    bool syncComplete = false, initialComplete = false, nonMigrationComplete = false;
    bool syncError = false, initialError = false, nonMigrationError = false;
};

std::shared_ptr<VXTwinSyncAdvisor> VXTwinSyncAdvisor::sharedInstance() {
    return KQShared<VXTwinSyncAdvisor>::get([] {
        auto advisor = std::shared_ptr<VXTwinSyncAdvisor>(new VXTwinSyncAdvisor());
        advisor->syncStateObserver_ = XTYInitialSyncStateObserver::initWithDelegate(
            kq::weakAs<XTYInitialSyncStateObserverDelegate>(advisor.get()));
        std::weak_ptr<VXTwinSyncAdvisor> weak = advisor;
        advisor->queue_->async([weak] {
            if (auto self = weak.lock()) self->set_isSyncStatusKnown(false);
        });
        return advisor;
    });
}

VXTwinSyncAdvisor::VXTwinSyncAdvisor() {
    auto preferences = VXPreferences::initWithDomain("com.orvane.VeskaRegistry");
    KQValue testMode = preferences->objectForKeyedSubscript("blockSyncTestMode");
    if (!testMode.isNil()) {
        blockSyncTestMode_ = testMode.isNumber() && testMode.boolValue();
        const KQClass* cls = KQValueClasses::classOfValue(testMode);
        KQLogDefault(vx_daemon_log(), "Blocking TwinSync start? Test mode default set to %d (%{public}@) == %@",
                     static_cast<int>(blockSyncTestMode_), cls ? cls->name() : std::string("?"), KQString::yesNo(blockSyncTestMode_));
    }
    queue_ = KQQueue::serial(kQueueLabel, KQQueueAttributes::autoreleasing());
    syncAdviceNotifyToken_ = KQKelpra::registerCheck(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
    if (syncAdviceNotifyToken_ < 0) {
        syncAdviceNotifyToken_ = -1;
        KQLogError(vx_daemon_log(), "TwinSyncAdvisor: Failed to get notify token for %@",
                   std::string(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification));
    }
    updateNotifyTokenWithValueWithNotificationName(syncAdviceNotifyToken_, 0, nullptr);
}

VXTwinSyncAdvisor::~VXTwinSyncAdvisor() {
    if (syncStateObserver_) syncStateObserver_->invalidate();
    if (syncAdviceNotifyToken_ != -1) KQKelpra::cancel(syncAdviceNotifyToken_);
}

std::shared_ptr<VXTwinSyncAdvisor> VXTwinSyncAdvisor::self() {
    return std::static_pointer_cast<VXTwinSyncAdvisor>(shared_from_this());
}

std::optional<bool> VXTwinSyncAdvisor::advisingFor(const VXTwinSyncAdvisorDecisionInputs& in) {
    if (!in.isSyncStatusKnown) return std::nullopt;
    return in.isConnected && in.isFirstUnlockComplete && !in.isSyncCompleteForActiveDevice && in.hasActiveDevice &&
           in.compatibilityState == kCompatibilityStateNormal;
}

std::string VXTwinSyncAdvisor::syncStatusDescription(std::optional<uint64_t> status) {
    if (!status) return "???";
    auto need = [&](uint64_t bit) { return (*status & bit) ? "NEEDED" : "COMPLETE"; };
    return KQFormat("Blocking:%s Reunion:%s Initial:%s %s", need(VXTwinSyncStatusInitialSyncNeeded),
                    need(VXTwinSyncStatusSyncNeeded), need(VXTwinSyncStatusInitialNonMigrationSyncNeeded),
                    *status == 0 ? "NO " : "");
}

// ---- public operations

std::optional<uint64_t> VXTwinSyncAdvisor::syncStatus() {
    std::optional<uint64_t> status;
    queue_->sync([&] { status = _syncStatus(); });
    return status;
}

std::optional<bool> VXTwinSyncAdvisor::advising() {
    std::optional<bool> advise;
    queue_->sync([&] { advise = _advising(); });
    return advise;
}

std::optional<KQUUID> VXTwinSyncAdvisor::activeDeviceID() {
    std::optional<KQUUID> id;
    queue_->sync([&] { id = activeDeviceID_; });
    return id;
}

void VXTwinSyncAdvisor::setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived) {
    auto me = self();
    queue_->async([me, pairingID, isArchived] { me->_setActiveDeviceIDIsArchived(pairingID, isArchived); });
}

uint16_t VXTwinSyncAdvisor::compatibilityState() {
    uint16_t state = 0;
    queue_->sync([&] { state = compatibilityState_; });
    return state;
}

void VXTwinSyncAdvisor::setCompatibilityState(uint16_t state) {
    queue_->sync([&] { _setCompatibilityState(state); });
}

bool VXTwinSyncAdvisor::isConnected() {
    bool value = false;
    queue_->sync([&] { value = isConnected_; });
    return value;
}

void VXTwinSyncAdvisor::setIsConnected(bool connected) {
    auto me = self();
    queue_->async([me, connected] { me->_setIsConnected(connected); });
}

bool VXTwinSyncAdvisor::isFirstUnlockComplete() {
    bool value = false;
    queue_->sync([&] { value = isFirstUnlockComplete_; });
    return value;
}

void VXTwinSyncAdvisor::setIsFirstUnlockComplete(bool complete) {
    auto me = self();
    queue_->async([me, complete] { me->_setIsFirstUnlockComplete(complete); });
}

void VXTwinSyncAdvisor::refreshTwinSyncStatus() {
    auto me = self();
    queue_->async([me] { me->_refreshTwinSyncStatus(); });
}

void VXTwinSyncAdvisor::forceRefreshTwinSyncStatus() {
    auto me = self();
    queue_->async([me] { me->_querySyncStateForActiveDevice(); });
}

void VXTwinSyncAdvisor::adviseSyncIfNeeded() { _adviseTwinSyncToSync(shouldAdviseSync_.load()); }

void VXTwinSyncAdvisor::addObserverWithQueue(const std::shared_ptr<VXTwinSyncAdvisorObserverProtocol>& observer,
                                             KQQueueRef queue) {
    if (!observer) return;
    auto me = self();
    auto wrapper = VXTwinSyncAdvisorObserver::initWithObserverQueue(observer, std::move(queue));
    std::weak_ptr<VXTwinSyncAdvisorObserverProtocol> weak = observer;
    queue_->async([me, weak, wrapper] {
        me->removeObserverLocked(weak);
        me->syncObservers_.emplace_back(weak, wrapper);
    });
}

void VXTwinSyncAdvisor::removeObserver(const std::shared_ptr<VXTwinSyncAdvisorObserverProtocol>& observer) {
    if (!observer) return;
    auto me = self();
    std::weak_ptr<VXTwinSyncAdvisorObserverProtocol> weak = observer;
    queue_->async([me, weak] { me->removeObserverLocked(weak); });
}

void VXTwinSyncAdvisor::removeObserverLocked(const std::weak_ptr<VXTwinSyncAdvisorObserverProtocol>& observer) {
    std::erase_if(syncObservers_, [&](const auto& entry) {
        return entry.first.expired() ||
               (!entry.first.owner_before(observer) && !observer.owner_before(entry.first));
    });
}

// ---- signals of the initial-sync-state observer

void VXTwinSyncAdvisor::initialSyncStateObserverClientCanRetryFailedRequests(const std::shared_ptr<XTYInitialSyncStateObserver>&) {
    auto me = self();
    queue_->async([me] { me->forceRefreshTwinSyncStatus(); });
}

void VXTwinSyncAdvisor::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    _statusSignalForPairingIdentifier(pairingIdentifier);
}

void VXTwinSyncAdvisor::initialSyncStateObserverSyncDidResetForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    _statusSignalForPairingIdentifier(pairingIdentifier);
}

void VXTwinSyncAdvisor::initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    _statusSignalForPairingIdentifier(pairingIdentifier);
}

void VXTwinSyncAdvisor::_statusSignalForPairingIdentifier(const KQUUID& pairingIdentifier) {
    auto me = self();
    queue_->async([me, pairingIdentifier] {
        if (me->activeDeviceID_ != pairingIdentifier) return;
        // Straight to unknown: the query that follows brings the transitions.
        me->isSyncStatusKnown_ = false;
        me->_refreshTwinSyncStatus();
    });
}

// ---- queue side

std::optional<bool> VXTwinSyncAdvisor::_advising() const {
    return advisingFor({isSyncStatusKnown_, isConnected_, isFirstUnlockComplete_, isSyncCompleteForActiveDevice_,
                        activeDeviceID_.has_value(), compatibilityState_});
}

std::optional<uint64_t> VXTwinSyncAdvisor::_syncStatus() const {
    if (!isSyncStatusKnown_ || !activeDeviceID_) return std::nullopt;
    uint64_t status = 0;
    if (!isInitialSyncCompleteForActiveDevice_) status |= VXTwinSyncStatusInitialSyncNeeded;
    if (!isSyncCompleteForActiveDevice_) status |= VXTwinSyncStatusSyncNeeded;
    if (!isInitialNonMigrationSyncCompleteForActiveDevice_) status |= VXTwinSyncStatusInitialNonMigrationSyncNeeded;
    return status;
}

void VXTwinSyncAdvisor::_refreshTwinSyncStatus() {
    if (!isSyncStatusKnown_) _querySyncStateForActiveDevice();
}

void VXTwinSyncAdvisor::_setIsConnected(bool connected) {
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: isConnected=%@", KQString::yesNo(connected));
    isConnected_ = connected;
    _adviseSyncIfNeeded();
}

void VXTwinSyncAdvisor::_setIsFirstUnlockComplete(bool complete) {
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: isFirstUnlockComplete=%@", KQString::yesNo(complete));
    isFirstUnlockComplete_ = complete;
    _adviseSyncIfNeeded();
}

void VXTwinSyncAdvisor::_setCompatibilityState(uint16_t state) {
    if (state == compatibilityState_) return;
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: compatibilityState=%ld", static_cast<long>(state));
    compatibilityState_ = state;
    _adviseSyncIfNeeded();
}

void VXTwinSyncAdvisor::_setActiveDeviceIDIsArchived(std::optional<KQUUID> pairingID, bool isArchived) {
    auto logChange = [&] {
        KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: _setActiveDeviceID: activeDeviceID=%{public}@ isArchived=%{public}@",
                     identifierText(pairingID), KQString::yesNo(isArchived));
    };
    if (!pairingID || isArchived) {
        // Identifiers compare by value: a new copy of the same ID is no change.
        if (pairingID != activeDeviceID_ || !isSyncStatusKnown_ || isArchived != activeDeviceIsArchived_) {
            logChange();
            activeDeviceID_ = pairingID;
            activeDeviceIsArchived_ = isArchived;
            set_isSyncStatusKnown(true);
            set_isSyncCompleteForActiveDevice(true);
            _createOrDeleteSyncAdvisorKeepAliveFile();
        }
        return;
    }
    if (pairingID != activeDeviceID_ || activeDeviceIsArchived_) {
        logChange();
        activeDeviceID_ = pairingID;
        activeDeviceIsArchived_ = false;
        set_isSyncStatusKnown(false);
        _createOrDeleteSyncAdvisorKeepAliveFile();
        _querySyncStateForActiveDevice();
    }
}

void VXTwinSyncAdvisor::_adviseSyncIfNeeded() {
    std::optional<bool> advise = _advising();
    if (!advise) {
        set_shouldAdviseSync(false);
        _querySyncStateForActiveDevice();
        return;
    }
    set_shouldAdviseSync(*advise);
}

void VXTwinSyncAdvisor::set_shouldAdviseSync(bool advise) {
    KQLogDefault(vx_daemon_log(),
                 "TwinSyncAdvisor: shouldAdviseSync=%@ isSyncStatusKnown=%@ isFirstUnlockComplete=%@ compatibilityState=%ld "
                 "activeDeviceID=%{public}@ isConnected=%@",
                 KQString::yesNo(advise), KQString::yesNo(isSyncStatusKnown_), KQString::yesNo(isFirstUnlockComplete_), static_cast<long>(compatibilityState_),
                 identifierText(activeDeviceID_), KQString::yesNo(isConnected_));
    if (advise == shouldAdviseSync_.load()) return;
    shouldAdviseSync_.store(advise);
    adviseSyncIfNeeded();
}

void VXTwinSyncAdvisor::set_isSyncStatusKnown(bool known) {
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: isSyncStatusKnown=%@", KQString::yesNo(known));
    if (known == isSyncStatusKnown_) return;
    isSyncStatusKnown_ = known;
    if (!known) isSyncCompleteForActiveDevice_ = false;
    _createOrDeleteSyncAdvisorKeepAliveFile();
    _adviseSyncIfNeeded();
}

void VXTwinSyncAdvisor::set_isSyncCompleteForActiveDevice(bool complete) {
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: isSyncCompleteForActiveDevice=%@", KQString::yesNo(complete));
    isSyncCompleteForActiveDevice_ = complete;
    set_isSyncStatusKnown(true);
    _adviseSyncIfNeeded();
    _createOrDeleteSyncAdvisorKeepAliveFile();
}

void VXTwinSyncAdvisor::_querySyncStateForActiveDevice() {
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: _querySyncStateForActiveDevice");
    if (!activeDeviceID_ || activeDeviceIsArchived_) {
        isInitialSyncCompleteForActiveDevice_ = true;
        isInitialNonMigrationSyncCompleteForActiveDevice_ = true;
        set_isSyncCompleteForActiveDevice(true);
        set_isSyncStatusKnown(true);
        queryInFlight_.reset();
        queryAskedInFlight_ = false;
        return;
    }
    if (queryInFlight_) {
        queryAskedInFlight_ = true;
        return;
    }
    queryInFlight_ = activeDeviceID_;
    queryAskedInFlight_ = false;
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: calling requestSyncStateForPairingIdentifier on %p",
                 static_cast<const void*>(syncStateObserver_.get()));

    auto result = std::make_shared<QueryResult>();
    result->pairingID = *activeDeviceID_;
    std::weak_ptr<VXTwinSyncAdvisor> weak = self();
    // The third completion to finish, whichever it is, evaluates.
    auto finish = [weak, result] {
        if (result->finished.fetch_add(1) != 2) return;
        if (auto me = weak.lock()) me->queue_->async([me, result] { me->_evaluateQuery(result); });
    };
    auto record = [finish](bool& value, bool& failed, const char* which) {
        return [finish, &value, &failed, which](bool complete, KQErrorRef error) {
            value = complete;
            failed = error != nullptr;
            if (error) {
                KQLogError(vx_daemon_log(), std::string("TwinSyncAdvisor: Error querying device sync state (") + which +
                                                ") %{public}@",
                           error->description());
            }
            finish();
        };
    };
    syncStateObserver_->requestSyncStateForPairingIdentifierCompletion(
        result->pairingID, record(result->syncComplete, result->syncError, "reunion"));
    syncStateObserver_->requestInitialSyncStateForPairingIdentifierCompletion(
        result->pairingID, record(result->initialComplete, result->initialError, "initial"));
    syncStateObserver_->requestInitialNonMigrationSyncStateForPairingIdentifierCompletion(
        result->pairingID, record(result->nonMigrationComplete, result->nonMigrationError, "non-migration"));
}

void VXTwinSyncAdvisor::_evaluateQuery(const std::shared_ptr<QueryResult>& result) {
    if (result->syncError || result->initialError || result->nonMigrationError) {
        queryInFlight_.reset();
        const bool askedAgain = std::exchange(queryAskedInFlight_, false);
        if (isSyncStatusKnown_) {
            set_isSyncStatusKnown(false);
            return;
        }
        // A coordinator signal already marked the status unknown without its
        // transition; 0 must still be published. A new query waits for a
        // refresh or a retry signal, unless one came while this query was out:
        // a coordinator that relaunched mid-query sends its retry signal then,
        // and nothing else would ask again, leaving the status unknown for good.
        isSyncCompleteForActiveDevice_ = false;
        _createOrDeleteSyncAdvisorKeepAliveFile();
        set_shouldAdviseSync(false);
        if (askedAgain) _querySyncStateForActiveDevice();
        return;
    }
    if (queryInFlight_ != activeDeviceID_) {
        // The watch changed while the query ran: ask again for the new one.
        queryInFlight_.reset();
        _querySyncStateForActiveDevice();
        return;
    }
    queryInFlight_.reset();
    isInitialSyncCompleteForActiveDevice_ = result->initialComplete;
    isInitialNonMigrationSyncCompleteForActiveDevice_ = result->nonMigrationComplete;
    set_isSyncCompleteForActiveDevice(result->syncComplete);
    set_isSyncStatusKnown(true);
}

void VXTwinSyncAdvisor::_createOrDeleteSyncAdvisorKeepAliveFile() {
    const bool wanted = activeDeviceID_ && (!isSyncStatusKnown_ || !isSyncCompleteForActiveDevice_ ||
                                            !isInitialSyncCompleteForActiveDevice_ ||
                                            !isInitialNonMigrationSyncCompleteForActiveDevice_);
    if (wanted) {
        if (!keepAlive_) keepAlive_ = VXOSTransaction::transactionWithName(kKeepAliveName);
        _notify_syncStatusMayHaveChanged(_syncStatus());
    } else {
        _notify_syncStatusMayHaveChanged(_syncStatus());
        keepAlive_.reset();
    }
}

void VXTwinSyncAdvisor::_notify_syncStatusMayHaveChanged(std::optional<uint64_t> status) {
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: Notifying observers: %{public}@syncs are needed", syncStatusDescription(status));
    auto observers = syncObservers_;
    auto me = self();
    for (const auto& [observer, wrapper] : observers) {
        if (!observer.expired()) wrapper->notifySyncStatusMayHaveChanged(me, status);
    }
}

void VXTwinSyncAdvisor::_adviseTwinSyncToSync(bool advise) {
    if (blockSyncTestMode_) {
        KQLogDefault(vx_daemon_log(),
                     "Not updating twinsync sync advisor notification TwinSync because test mode default is set");
        return;
    }
    updateNotifyTokenWithValueWithNotificationName(syncAdviceNotifyToken_, advise ? 1 : 0,
                                                   advise ? VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification : nullptr);
}

void VXTwinSyncAdvisor::updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value, const char* name) {
    if (token == -1) {
        KQLogError(vx_daemon_log(), "Can't update token %@, == INVALID_NOTIFY_TOKEN", KQValue(int64_t{token}));
        return;
    }
    KQLogDefault(vx_daemon_log(), "TwinSyncAdvisor: Updating token %@ with value %lld", KQValue(int64_t{token}),
                 static_cast<long long>(value));
    KQKelpra::setState(token, value);
    if (name) KQKelpra::post(name);
}
