#include "twinsync/core/XTDSyncInitiator.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "twinsync/core/XTDResumeContext.h"
#include "twinsync/core/XTDSyncStateManager.h"

KQ_REGISTER_CLASS(XTDSyncInitiator)
KQ_REGISTER_CLASS(XTDSyncRestrictionNotifier)

namespace {

const KQLogHandle& log() { return XTYDaemonLogFacility(); }

std::shared_ptr<VXPairedDeviceRegistry> registry() { return VXPairedDeviceRegistry::sharedInstance(); }

std::optional<int64_t> integerPreference(const char* domain, const char* key) {
    bool exists = false;
    KQValue v = KQPreferences::sharedInstance()->valueForKey(domain, key, &exists);
    if (!exists || v.isNil()) return std::nullopt;
    if (v.isString()) return std::strtoll(v.stringValue().c_str(), nullptr, 10);
    return v.integerValue();
}

int64_t integerOf(const KQValue& v) {
    if (v.isString()) return std::strtoll(v.stringValue().c_str(), nullptr, 10);
    return v.isNumber() ? v.integerValue() : 0;
}

}  // namespace

XTDSyncInitiator::XTDSyncInitiator()
    : queue_(KQQueue::serial("com.orvane.twinsyncd.syncinitiator", KQQueueAttributes::autoreleasing())) {}

XTDSyncInitiator::~XTDSyncInitiator() {
    if (syncAdviceNotifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(syncAdviceNotifyToken_);
}

std::shared_ptr<XTDSyncInitiator> XTDSyncInitiator::sharedSyncInitiator() {
    return KQShared<XTDSyncInitiator>::get([] { return init(); });
}

std::shared_ptr<XTDSyncInitiator> XTDSyncInitiator::init() {
    KQLogDefault(log(), "Initializing XTDSyncInitiator");
    auto initiator = std::shared_ptr<XTDSyncInitiator>(new XTDSyncInitiator());
    initiator->queue_->suspend();
    initiator->resumeContext_ = XTDResumeContext::contextWithURL(XTDResumeContext::defaultURL());
    XTDScheduler::sharedScheduler()->addSchedulerObserver(initiator);
    initiator->setState(XTDSyncInitiatorStateUnknown);
    std::weak_ptr<XTDSyncInitiator> weak = initiator;
    initiator->syncAdviceNotifyToken_ = initiator->registerNotifyTokenWithNameWithQueueWithBlock(
        VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification, initiator->queue_, [weak] {
            if (auto self = weak.lock()) self->_startSyncIfNeeded();
        });
    initiator->startSyncIfNeeded();
    return initiator;
}

void XTDSyncInitiator::setDelegate(std::weak_ptr<XTDSyncInitiatorDelegate> delegate) {
    uint64_t current = 0;
    queue_->sync([&] {
        std::lock_guard lock(delegateMutex_);
        delegate_ = delegate;
        hasDelegate_ = true;
        current = state_.load();
    });
    if (delegate.lock())
        KQQueue::main()->async([delegate, current] {
            if (auto d = delegate.lock()) d->syncInitiatorStateChangedTo(current);
        });
}

void XTDSyncInitiator::setState(uint64_t state) {
    state_ = state;
    KQLogDefault(log(), "%s: Sync initiator state changed to %d", "-[XTDSyncInitiator setState:]", int(state));
    std::weak_ptr<XTDSyncInitiatorDelegate> delegate;
    {
        std::lock_guard lock(delegateMutex_);
        if (!hasDelegate_) return;
        delegate = delegate_;
    }
    KQQueue::main()->async([delegate, state] {
        if (auto d = delegate.lock()) d->syncInitiatorStateChangedTo(state);
    });
}

void XTDSyncInitiator::resume() { queue_->resume(); }

void XTDSyncInitiator::setShouldRelaunchHandler(std::function<void(bool)> handler) {
    shouldRelaunch_ = std::move(handler);
}

void XTDSyncInitiator::setShouldRelaunch(bool value) {
    if (shouldRelaunch_) shouldRelaunch_(value);
}

void XTDSyncInitiator::startSyncIfNeeded() {
    auto s = self();
    queue_->async([s] { s->_startSyncIfNeeded(); });
}

int XTDSyncInitiator::registerNotifyTokenWithNameWithQueueWithBlock(const std::string& name, KQQueueRef queue,
                                                                     std::function<void()> block) {
    int token = KQKelpra::kInvalidToken;
    if (block) token = KQKelpra::registerDispatch(name, std::move(queue), [block](int) { block(); });
    else token = KQKelpra::registerCheck(name);
    if (token == KQKelpra::kInvalidToken)
        KQLogError(log(), "%s: Failed to register block and get notify token for %{public}@",
                   "-[XTDSyncInitiator registerNotifyTokenWithName:withQueue:withBlock:]", name);
    return token;
}

uint64_t XTDSyncInitiator::readNotifyToken(int token) {
    if (token == KQKelpra::kInvalidToken) return 0;
    uint64_t state = 0;
    if (KQKelpra::getState(token, &state) != KQKelpraStatus::OK) return 0;
    return state;
}

bool XTDSyncInitiator::isSyncAdvised() { return readNotifyToken(syncAdviceNotifyToken_) != 0; }

bool XTDSyncInitiator::canSync() {
    if (isSyncAdvised()) return true;
    KQLogDefault(log(),
                 "Can't sync because sync is not advised. The registry advises syncing once a watch is active, "
                 "connected and compatible.");
    return false;
}

bool XTDSyncInitiator::supportsMigration(const std::shared_ptr<const VXDevice>& device) {
    return device && device->supportsCapability(XTDMigrationCapability);
}

bool XTDSyncInitiator::_hasLastKnownDeviceChanged() {
    const int64_t current = registry()->switchIndex();
    if (auto last = integerPreference(XTYTwinSyncDomainName, XTDLastSwitchIndexKey)) {
        if (*last == current) return false;
        KQLogDefault(log(), "Last known switch index has changed. Was %lld, but VeskaRegistry is currently at %lld",
                     *last, current);
        return true;
    }
    if (auto last = integerPreference(XTDLegacyDomainName, XTDLastSwitchIndexKey)) {
        if (*last == current) return false;
        KQLogDefault(log(),
                     "Legacy flow: Last known switch index has changed. Was %lld, but VeskaRegistry is currently at %lld",
                     *last, current);
        return true;
    }
    bool exists = false;
    KQValue lastPairing = KQPreferences::sharedInstance()->valueForKey(XTDLegacyDomainName, XTDLastPairingIDKey, &exists);
    if (!exists) return false;
    auto last = KQUUID::initWithUUIDString(lastPairing.stringValue());
    auto now = registry()->pairingID();
    if (!last || !now || *last == *now) return false;
    KQLogDefault(log(),
                 "Older legacy flow: Last known pairing ID has changed. Was %{public}@, but VeskaRegistry is currently "
                 "paired to %{public}@",
                 last->UUIDString(), now->UUIDString());
    return true;
}

bool XTDSyncInitiator::_hasWatchMigrationCounterChanged() {
    auto r = registry();
    auto pairingID = r->pairingID();
    auto device = pairingID ? r->deviceForPairingID(*pairingID) : nullptr;
    const int64_t current = device ? integerOf(device->valueForProperty(VXDevicePropertyMigrationCount)) : 0;
    KQDictionary counts = KQPreferences::sharedInstance()
                              ->valueForKey(XTYTwinSyncDomainName, XTYPairingIDMigrationCountDictionaryKey)
                              .dictionaryValue();
    KQLogDefault(log(), "_hasWatchMigrationCounterChanged: Reading pairingIDMigrationCountDictionary- Value is %@",
                 KQValue(counts));
    const int64_t stored = pairingID ? integerOf(counts.get(pairingID->UUIDString())) : 0;
    if (stored == current) {
        KQLogDefault(log(), "Watch migration counter matches stored value. Not triggering migration sync.");
        return false;
    }
    KQLogDefault(log(),
                 "Last watch migration counter changed. Was %ld, but VeskaRegistry is currently at %ld. Triggering "
                 "migration sync.",
                 stored, current);
    return true;
}

bool XTDSyncInitiator::needsSync() {
    auto device = registry()->getActivePairedDevice();
    std::optional<KQUUID> pairingID = device ? device->pairingID() : std::nullopt;
    const bool initialDone = XTDSyncStateManager::sharedSyncStateManager()->isInitialSyncCompleteForPairingID(pairingID);
    KQLogDefault(log(), "Checking needsSync for device with pairingID: %{public}@",
                 pairingID ? pairingID->UUIDString() : std::string("(null)"));
    if (XTDScheduler::sharedScheduler()->syncSession()) {
        KQLogDefault(log(), "Don't need to trigger a new sync because a syncSession is actively in progress");
        return false;
    }
    if (initialDone && _hasLastKnownDeviceChanged()) {
        KQLogDefault(log(), "needs Reunion sync because last known device has changed");
        resumeContext_->reset();
        return true;
    }
    if (supportsMigration(device)) {
        KQLogDefault(log(), "device supports migration checking if needs migration sync");
        if (initialDone && _hasWatchMigrationCounterChanged()) {
            KQLogDefault(log(), "needs Migration sync because watch QLX device has changed");
            resumeContext_->reset();
            return true;
        }
    } else {
        KQLogDefault(log(), "device does not support migration NOT checking if needs migration sync");
    }
    if (const auto& stored = resumeContext_->syncSession()) {
        // The session that just completed stays in the context until every observer heard of its end,
        // which may come after the end was announced: it was not interrupted.
        if (XTDScheduler::sharedScheduler()->hasCompletedSyncSession(stored->sessionIdentifier())) {
            KQLogDefault(log(), "Don't need to trigger a new sync because the stored session %{public}@ just completed",
                         stored->sessionIdentifier().UUIDString());
            return false;
        }
        KQLogDefault(log(), "needs sync because sync was in progress and then was interrupted");
        return true;
    }
    if (initialDone) {
        KQLogDefault(log(), "Device %{public}@ has already completed initial sync",
                     pairingID ? pairingID->UUIDString() : std::string("(null)"));
        return false;
    }
    KQLogDefault(log(), "needs sync because initial sync has not started yet");
    return true;
}

void XTDSyncInitiator::_startSyncIfNeeded() {
    KQ_ASSERT_ON_QUEUE(queue_);
    auto scheduler = XTDScheduler::sharedScheduler();
    auto stateManager = XTDSyncStateManager::sharedSyncStateManager();
    setShouldRelaunch(true);
    if (!needsSync()) {
        if (scheduler->syncSession()) {
            setState(XTDSyncInitiatorStateSyncing);
            return;
        }
        const bool complete = stateManager->isSyncCompleteForPairingID(registry()->pairingID());
        setState(complete ? XTDSyncInitiatorStateSyncComplete : XTDSyncInitiatorStateNoSyncNeeded);
        setShouldRelaunch(false);
        return;
    }
    setState(XTDSyncInitiatorStateSyncing);
    if (!canSync()) {
        KQLogDefault(log(), "XTDSyncInitiator - startSyncIfNeeded - needs sync - can't sync.");
        setShouldRelaunch(false);
        return;
    }
    KQLogDefault(log(), "XTDSyncInitiator needs sync & can sync.");
    XTYSyncSessionRef session = resumeContext_->syncSession();
    if (session && session->syncSessionState() == XTYSyncSessionState::Complete) {
        resumeContext_->reset();
        session = nullptr;
    }
    if (session) {
        scheduler->scheduleSyncSession(session);
        return;
    }
    XTYSyncSessionType type = XTYSyncSessionType::Initial;
    if (stateManager->isInitialSyncCompleteForPairingID(registry()->pairingID()))
        type = _hasWatchMigrationCounterChanged() ? XTYSyncSessionType::Migration : XTYSyncSessionType::Reunion;
    session = defaultSyncSessionForType(type);
    KQLogDefault(log(), "Starting a sync session of type %{public}@", KQStringfromXTYSyncSessionType(type));
    scheduler->scheduleSyncSession(session);
    // Nothing takes part in this type: no session will clear the syncing
    // state, so leave it here or the daemon could never exit.
    if (!session) setShouldRelaunch(false);
}

XTYSyncSession::Activities XTDSyncInitiator::syncSessionActivitiesForActivityInfos(
    const std::vector<XTDActivityInfoRef>& infos) {
    XTYSyncSession::Activities activities;
    for (const auto& info : infos) activities.push_back(XTYSyncSessionActivity::initWithActivityInfo(info));
    return activities;
}

std::vector<XTDActivityInfoRef> XTDSyncInitiator::activityInfosScreenedBySyncSessionType(
    const std::vector<XTDActivityInfoRef>& infos, XTYSyncSessionType type) {
    std::vector<XTDActivityInfoRef> kept;
    for (const auto& info : infos) {
        const auto& types = info->sessionTypes();
        bool takesPart = false;
        if (!types) {
            takesPart = type != XTYSyncSessionType::Reunion;
        } else {
            for (const auto& t : *types) {
                uint64_t listed = t.unsignedValue();
                if (listed == uint64_t(type) ||
                    (type == XTYSyncSessionType::Migration && listed == uint64_t(XTYSyncSessionType::Initial)))
                    takesPart = true;
            }
        }
        if (takesPart) kept.push_back(info);
    }
    return kept;
}

std::vector<XTDActivityInfoRef> XTDSyncInitiator::sortedActivityInfos(const std::vector<XTDActivityInfoRef>& infos) {
    KQArray ordering = XTYGetPreferredActivityOrdering();
    auto key = [&](const XTDActivityInfoRef& info) {
        for (size_t i = 0; i < ordering.count(); ++i)
            if (ordering[i].stringValue() == info->label()) return int64_t(i);
        return std::numeric_limits<int64_t>::max();
    };
    std::vector<XTDActivityInfoRef> sorted = infos;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return sorted;
}

XTYSyncSessionRef XTDSyncInitiator::sessionFor(const std::vector<XTDActivityInfoRef>& infos, XTYSyncSessionType type) {
    if (infos.empty()) return nullptr;
    auto device = registry()->getActivePairedDevice();
    std::optional<KQUUID> pairingID = device ? device->pairingID() : std::nullopt;
    return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        pairingID.value_or(KQUUID()), registry()->switchIndex(), KQUUID::random(), type,
        type == XTYSyncSessionType::Migration, syncSessionActivitiesForActivityInfos(infos),
        XTYSyncSessionState::NotStarted);
}

XTYSyncSessionRef XTDSyncInitiator::defaultSyncSessionForType(XTYSyncSessionType type) {
    auto infos = XTDActivityInfosInDirectory(XTYGetClientListDirectory());
    return sessionFor(sortedActivityInfos(activityInfosScreenedBySyncSessionType(infos, type)), type);
}

void XTDSyncInitiator::startExternalSyncWithOptions(const std::shared_ptr<XTYSyncOptions>& options) {
    if (!options) return;
    auto infos = XTDActivityInfosInDirectory(XTYGetClientListDirectory());
    std::vector<XTDActivityInfoRef> chosen;
    if (!options->jobs().empty()) {
        for (const auto& info : infos)
            if (options->jobs().contains(KQValue(info->label()))) chosen.push_back(info);
    } else {
        chosen = sortedActivityInfos(infos);
    }
    XTDScheduler::sharedScheduler()->scheduleSyncSession(sessionFor(chosen, options->syncSessionType()));
}

void XTDSyncInitiator::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                     const XTYSyncSessionRef& session) {
    auto s = self();
    queue_->async([s, session] {
        s->setState(XTDSyncInitiatorStateSyncing);
        auto prefs = KQPreferences::sharedInstance();
        prefs->setValueForKey(XTYTwinSyncDomainName, XTDLastSwitchIndexKey, int64_t(session->switchIndex()));
        prefs->synchronize(XTYTwinSyncDomainName);
        s->_queue_saveResumeContextWithSyncSession(session);
    });
}

void XTDSyncInitiator::schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>&,
                                                               const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    const auto& updated = update->updatedSession();
    if (!updated) return;
    const bool changed = !update->newlyRunningActivities().empty() || !update->newlyCompletedActivities().empty() ||
                         !update->originalSession() ||
                         update->originalSession()->syncSessionState() != updated->syncSessionState();
    auto s = self();
    if (changed) queue_->async([s, updated] { s->_queue_saveResumeContextWithSyncSession(updated); });
    if (updated->syncSessionState() == XTYSyncSessionState::Complete)
        queue_->async([s, updated] { s->syncCompletedPairingIdentifier_ = updated->pairingIdentifier(); });
}

void XTDSyncInitiator::schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>&,
                                                             const XTYSyncSessionRef& session,
                                                             std::function<void()> block) {
    auto s = self();
    queue_->async([s, session, block = std::move(block)] {
        s->setState(XTDSyncInitiatorStateSyncComplete);
        s->resumeContext_->reset();
        if (session && s->syncCompletedPairingIdentifier_ == session->pairingIdentifier()) {
            s->syncCompletedPairingIdentifier_.reset();
            XTDSyncStateManager::sharedSyncStateManager()->setSyncCompleteForPairingIDWithBlock(session->pairingIdentifier(),
                                                                                               block);
        } else {
            block();
        }
    });
}

void XTDSyncInitiator::_queue_saveResumeContextWithSyncSession(const XTYSyncSessionRef& session) {
    resumeContext_->setSyncSession(session);
    KQErrorRef error;
    if (!resumeContext_->save(&error))
        KQLogError(log(), "Could not save resume context after starting sync session: %{public}@",
                   vx_safeDescription(error));
}

// ---- restriction notifier

std::shared_ptr<XTDSyncRestrictionNotifier> XTDSyncRestrictionNotifier::init() {
    return initWithScheduler(XTDScheduler::sharedScheduler());
}

std::shared_ptr<XTDSyncRestrictionNotifier> XTDSyncRestrictionNotifier::initWithScheduler(
    const std::shared_ptr<XTDScheduler>& scheduler) {
    auto notifier = std::shared_ptr<XTDSyncRestrictionNotifier>(new XTDSyncRestrictionNotifier());
    notifier->scheduler_ = scheduler;
    if (scheduler) scheduler->addSchedulerObserver(notifier);
    return notifier;
}

XTDSyncRestrictionNotifier::~XTDSyncRestrictionNotifier() {
    if (lastSyncSwitchIDNotifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(lastSyncSwitchIDNotifyToken_);
}

void XTDSyncRestrictionNotifier::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                               const XTYSyncSessionRef&) {
    publish(kSyncingValue);
}

void XTDSyncRestrictionNotifier::schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>&,
                                                                       const XTYSyncSessionRef&,
                                                                       std::function<void()> block) {
    setSyncComplete();
    block();
}

void XTDSyncRestrictionNotifier::setSyncComplete() { publish(uint64_t(VXPairedDeviceRegistry::sharedInstance()->switchIndex())); }

void XTDSyncRestrictionNotifier::publish(uint64_t value) {
    std::lock_guard lock(mutex_);
    if (lastSyncSwitchIDNotifyToken_ == KQKelpra::kInvalidToken)
        lastSyncSwitchIDNotifyToken_ = notifyTokenWithName(XTYLastSyncSwitchIDNotification);
    setNotifyTokenWithValueWithNotificationName(lastSyncSwitchIDNotifyToken_, value, XTYLastSyncSwitchIDNotification);
}

int XTDSyncRestrictionNotifier::notifyTokenWithName(const std::string& name) {
    int token = KQKelpra::registerCheck(name);
    if (token == KQKelpra::kInvalidToken)
        KQLogError(log(), "%s: Failed to get notify token for %{public}@", "-[XTDSyncRestrictionNotifier notifyTokenWithName:]",
                   name);
    return token;
}

void XTDSyncRestrictionNotifier::setNotifyTokenWithValueWithNotificationName(int token, uint64_t value,
                                                                             const std::string& name) {
    if (token == KQKelpra::kInvalidToken) {
        KQLogError(log(), "Can't update token %{public}@, == INVALID_NOTIFY_TOKEN", name);
        return;
    }
    KQLogDefault(log(), "Updating token %{public}@ with value %lld", name, int64_t(value));
    KQKelpra::setState(token, value);
    KQKelpra::post(name);
}
