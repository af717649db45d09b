#include "registry/store/VXSyncPowerAssertion.h"

#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXPowerAssertion.h"

#include "platform/core/KQShared.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

namespace kq::detail {
namespace {
constexpr const char* kConnectedActivity = "qlxConnected";
constexpr const char* kSyncActiveActivity = "syncActive";
constexpr const char* kFirstUnlockedActivity = "firstUnlocked";

struct RegistryFacts {
    bool paired = false;
    bool activePaired = false;
    bool activeArchived = false;
    std::optional<KQUUID> activeID;
};

RegistryFacts readRegistryFacts(const std::shared_ptr<VXRegistryServer>& registry) {
    RegistryFacts facts;
    if (!registry) return facts;
    registry->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                            const VXRegistryServer::SecureStore&) {
        if (!collection) return;
        facts.paired = collection->paired();
        facts.activeID = collection->activeDeviceID();
        if (auto active = collection->activeDevice()) {
            facts.activePaired = active->isPaired();
            facts.activeArchived = active->isArchived();
        }
    });
    return facts;
}
} // namespace
} // namespace kq::detail

VXSyncPowerAssertion::VXSyncPowerAssertion(const std::shared_ptr<VXRegistryServer>& registry,
                                           std::shared_ptr<VXQueue> queue, SyncStateRequester syncStateRequester)
    : queue_(std::move(queue)), registry_(registry), syncStateRequester_(std::move(syncStateRequester)) {}

std::shared_ptr<VXSyncPowerAssertion> VXSyncPowerAssertion::sharedInstanceWithRegistryWithQueue(
    const std::shared_ptr<VXRegistryServer>& registry, const std::shared_ptr<VXQueue>& queue,
    SyncStateRequester syncStateRequester) {
    return KQShared<VXSyncPowerAssertion>::get([&] {
        std::shared_ptr<VXSyncPowerAssertion> made(new VXSyncPowerAssertion(registry, queue, syncStateRequester));
        made->start();
        return made;
    });
}

std::shared_ptr<VXSyncPowerAssertion> VXSyncPowerAssertion::sharedInstanceIfCreated() {
    return KQShared<VXSyncPowerAssertion>::peek();
}

VXSyncPowerAssertion::~VXSyncPowerAssertion() {
    if (syncObserver_) syncObserver_->invalidate();
    if (syncSessionObserver_) syncSessionObserver_->invalidate();
    if (lockStatusToken_ != -1) KQKelpra::cancel(lockStatusToken_);
    if (diffObserverToken_ != 0) {
        if (auto registry = registry_.lock()) registry->removeDiffObserver(diffObserverToken_);
    }
}

void VXSyncPowerAssertion::start() {
    VXPowerAssertionActivity::addActivityGroup({kq::detail::kConnectedActivity, kq::detail::kSyncActiveActivity,
                                                kq::detail::kFirstUnlockedActivity});
    std::weak_ptr<VXSyncPowerAssertion> weakSelf = kq::weakSelf(this);

    if (!syncStateRequester_) {
        syncObserver_ = XTYInitialSyncStateObserver::initWithDelegate(kq::weakAs<XTYInitialSyncStateObserverDelegate>(this));
        std::weak_ptr<XTYInitialSyncStateObserver> weakObserver = syncObserver_;
        syncStateRequester_ = [weakObserver](const KQUUID& pairingIdentifier, SyncStateReply reply) {
            if (auto observer = weakObserver.lock()) {
                observer->requestSyncStateForPairingIdentifierCompletion(
                    pairingIdentifier, [reply](bool complete, KQErrorRef error) { reply(complete, error); });
            }
        };
    }

    // The coordinator's progress service needs the progress-observer entitlement; the observer
    // checks in again each time the coordinator launches (it is off until a watch pairs).
    syncSessionObserver_ = XTYSyncSessionObserver::init();
    syncSessionObserver_->setDelegate(kq::weakAs<XTYSyncSessionObserverDelegate>(this));
    syncSessionObserver_->startObservingSyncSessionsWithCompletion(nullptr);

    lockStatusToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, queue_->queue(), [weakSelf](int) {
        auto self = weakSelf.lock();
        if (!self || KQLockState::unlockedSinceBoot() != 1) return;
        if (self->lockStatusToken_ != -1) {
            KQKelpra::cancel(self->lockStatusToken_);
            self->lockStatusToken_ = -1;
        }
        self->firstUnlockCheck();
    });

    if (auto registry = registry_.lock()) {
        diffObserverToken_ = registry->addDiffObserverWithWriteBlock(
            nullptr, [weakSelf](const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                const VXRegistryServer::Collection&, const VXRegistryServer::SecureStore&, uint64_t) {
                if (!diff || !weakSelf.lock()) return;
                auto recheck = [weakSelf](const KQUUID&, VXDiffChangeType, const KQValue& newValue) {
                    if (newValue.isNil()) return;
                    if (auto self = weakSelf.lock()) {
                        self->queue_->dispatchAsync([self] { self->checkIfSyncCompleteWithCompletion(nullptr); });
                    }
                };
                VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyIsPaired, recheck);
                VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyIsActive, recheck);
            });
    }

    auto self = std::static_pointer_cast<VXSyncPowerAssertion>(shared_from_this());
    queue_->dispatchAsync([self] {
        self->firstUnlockCheck();
        // A sync counts as active until proven otherwise.
        self->_holdSyncPowerAssertionActivityIfSyncIsActive(true);
        self->checkIfSyncCompleteWithCompletion(nullptr);
    });
}

void VXSyncPowerAssertion::firstUnlockCheck() {
    KQ_ASSERT_ON_QUEUE(queue_->queue());
    if (KQLockState::unlockedSinceBoot() == 1 && !firstUnlockedAssertion_) {
        // Held for the life of the process.
        firstUnlockedAssertion_ = VXPowerAssertionActivity::activityWithName(kq::detail::kFirstUnlockedActivity);
    }
}

void VXSyncPowerAssertion::setIsConnected(bool connected) {
    KQ_ASSERT_ON_QUEUE(queue_->queue());
    if (connected) {
        if (!connectedAssertion_) connectedAssertion_ = VXPowerAssertionActivity::activityWithName(kq::detail::kConnectedActivity);
    } else {
        connectedAssertion_ = nullptr;
    }
}

void VXSyncPowerAssertion::holdSyncPowerAssertionActivityIfSyncIsActive(bool active) {
    auto self = std::static_pointer_cast<VXSyncPowerAssertion>(shared_from_this());
    queue_->dispatchAsync([self, active] { self->_holdSyncPowerAssertionActivityIfSyncIsActive(active); });
}

void VXSyncPowerAssertion::_holdSyncPowerAssertionActivityIfSyncIsActive(bool active) {
    KQ_ASSERT_ON_QUEUE(queue_->queue());
    if (active) {
        if (!syncActiveAssertion_) syncActiveAssertion_ = VXPowerAssertionActivity::activityWithName(kq::detail::kSyncActiveActivity);
    } else {
        syncActiveAssertion_ = nullptr;
    }
}

void VXSyncPowerAssertion::checkIfSyncCompleteWithCompletion(std::function<void()> completion) {
    auto self = std::static_pointer_cast<VXSyncPowerAssertion>(shared_from_this());
    auto facts = kq::detail::readRegistryFacts(registry_.lock());
    queue_->dispatchAsync([self, facts, completion = std::move(completion)] {
        auto finish = [completion] {
            if (completion) completion();
        };
        if (!facts.paired) {
            self->_holdSyncPowerAssertionActivityIfSyncIsActive(false);
            finish();
            return;
        }
        if (!facts.activePaired || facts.activeArchived) {
            if (facts.activeID) self->_holdSyncPowerAssertionActivityIfSyncIsActive(false);
            finish();
            return;
        }
        self->syncStateRequester_(*facts.activeID, [self, finish](bool syncComplete, const KQErrorRef& error) {
            self->queue_->dispatchAsync([self, finish, syncComplete, error] {
                if (!error) self->_holdSyncPowerAssertionActivityIfSyncIsActive(!syncComplete);
                finish();
            });
        });
    });
}

void VXSyncPowerAssertion::initialSyncStateObserverClientCanRetryFailedRequests() {
    checkIfSyncCompleteWithCompletion(nullptr);
}

void VXSyncPowerAssertion::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const KQUUID& pairingIdentifier) {
    endSyncIfActive(pairingIdentifier);
}

void VXSyncPowerAssertion::initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
    const KQUUID& pairingIdentifier) {
    endSyncIfActive(pairingIdentifier);
}

void VXSyncPowerAssertion::endSyncIfActive(const KQUUID& pairingIdentifier) {
    const auto facts = kq::detail::readRegistryFacts(registry_.lock());
    if (facts.activeID && *facts.activeID == pairingIdentifier) holdSyncPowerAssertionActivityIfSyncIsActive(false);
}

void VXSyncPowerAssertion::initialSyncStateObserverClientCanRetryFailedRequests(
    const std::shared_ptr<XTYInitialSyncStateObserver>&) {
    initialSyncStateObserverClientCanRetryFailedRequests();
}

void VXSyncPowerAssertion::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    endSyncIfActive(pairingIdentifier);
}

void VXSyncPowerAssertion::initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    endSyncIfActive(pairingIdentifier);
}

void VXSyncPowerAssertion::progressObserverDidFinishActivityWithError(const std::string& activityLabel,
                                                                      const KQErrorRef&) {
    VXPowerAssertionActivity::renameAssertionWithSuffix(activityLabel);
}

void VXSyncPowerAssertion::syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                               const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    if (!update) return;
    update->enumerateNewlyCompletedActivitiesWithBlock([this](const XTYSyncSessionActivityRef& activity) {
        progressObserverDidFinishActivityWithError(activity->label(), activity->error());
    });
}

bool VXSyncPowerAssertion::readFlag(const std::function<bool()>& read) const {
    bool value = false;
    queue_->dispatchSync([&] { value = read(); });
    return value;
}

bool VXSyncPowerAssertion::holdsConnectedActivity() const {
    return readFlag([this] { return connectedAssertion_ != nullptr; });
}

bool VXSyncPowerAssertion::holdsSyncActiveActivity() const {
    return readFlag([this] { return syncActiveAssertion_ != nullptr; });
}

bool VXSyncPowerAssertion::holdsFirstUnlockedActivity() const {
    return readFlag([this] { return firstUnlockedAssertion_ != nullptr; });
}
