#include "registry/store/VXActiveDeviceAssertionManager.h"

#include "registry/store/VXOSTransaction.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

#include <algorithm>
#include <mutex>

namespace kq::detail {
namespace {

// Process-wide parts of the identifiers; a test reset stands for a new process.
struct AssertionIdentifierState {
    std::mutex mutex;
    bool haveBaseStamp = false;
    uint64_t baseStamp = 0;
    uint64_t counter = 0;
};

AssertionIdentifierState& identifierState() {
    static AssertionIdentifierState* state = [] {
        auto* made = new AssertionIdentifierState();
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->haveBaseStamp = false;
            made->baseStamp = 0;
            made->counter = 0;
        });
        return made;
    }();
    return *state;
}

std::string nextAssertionIdentifier(const std::optional<KQUUID>& pairingID, int32_t pid, const std::string& name) {
    auto& st = identifierState();
    uint64_t base, count;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (!st.haveBaseStamp) {
            st.baseStamp = KQClock::machTicks();
            st.haveBaseStamp = true;
        }
        base = st.baseStamp;
        count = st.counter++;
    }
    const std::string pairing = pairingID ? pairingID->UUIDString() : std::string("(null)");
    return KQFormat("%llu-%llu-%@-%ld-%@", base, count, pairing, static_cast<long>(pid), name);
}

} // namespace
} // namespace kq::detail

std::shared_ptr<VXActiveDeviceAssertionManager> VXActiveDeviceAssertionManager::sharedInstance() {
    return KQShared<VXActiveDeviceAssertionManager>::get([] {
        std::shared_ptr<VXActiveDeviceAssertionManager> manager(new VXActiveDeviceAssertionManager());
        manager->start();
        return manager;
    });
}

VXActiveDeviceAssertionManager::~VXActiveDeviceAssertionManager() {
    if (assertionExpiryTimer_) assertionExpiryTimer_->invalidate();
    if (notifyToken_ != -1) KQKelpra::cancel(notifyToken_);
}

void VXActiveDeviceAssertionManager::start() {
    notifyToken_ = KQKelpra::registerCheck(kVXActiveDeviceAssertionTokenName);
    if (notifyToken_ == KQKelpra::kInvalidToken) {
        KQLogError(vx_daemon_log(), "Failed to register short lived token with status: (%u)",
                   static_cast<uint32_t>(KQKelpraStatus::Failed));
    }
    updateTokenValue();
}

std::optional<std::string> VXActiveDeviceAssertionManager::takeAssertionForPairingIDRequestorPIDProcessName(
    const std::optional<KQUUID>& pairingID, int32_t requestorPID, const std::string& processName) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    if (hasActiveAssertion() && pairingID != assertedPairingID_) return std::nullopt;

    const std::string identifier = kq::detail::nextAssertionIdentifier(pairingID, requestorPID, processName);
    KQLogDefault(vx_daemon_log(), "Created switch assertion: (%{public}@)", identifier);
    if (!outstandingAssertions_) outstandingAssertions_.emplace();
    outstandingAssertions_->push_back(identifier);

    if (outstandingAssertions_->size() == 1) {
        assertedPairingID_ = pairingID;
        assertionTransaction_ = VXOSTransaction::transactionWithName(kTransactionName);
        updateTokenValue();
        notifyObserversStateChanged();
    }
    // An observer may have released everything meanwhile; a timer with nothing to end is pointless.
    if (hasActiveAssertion()) restartExpiryTimer();
    return identifier;
}

void VXActiveDeviceAssertionManager::restartExpiryTimer() {
    if (assertionExpiryTimer_) assertionExpiryTimer_->invalidate();
    std::weak_ptr<VXActiveDeviceAssertionManager> weakSelf = kq::weakSelf(this);
    assertionExpiryTimer_ = KQPersistentTimer::initWithTimeInterval(
        kAssertionTimeout, kExpiryTimerServiceIdentifier, [weakSelf](const KQPersistentTimerRef& timer) {
            if (auto self = weakSelf.lock()) self->switchAssertionTimeout(timer);
        });
    assertionExpiryTimer_->setMinimumEarlyFireProportion(1.0);
    assertionExpiryTimer_->scheduleInQueue(KQQueue::main());
}

void VXActiveDeviceAssertionManager::releaseAssertionWithIdentifier(const std::string& identifier) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    if (!hasActiveAssertion()) return;
    KQLogDefault(vx_daemon_log(), "Switch assertion %@ released", identifier);
    auto& set = *outstandingAssertions_;
    set.erase(std::remove(set.begin(), set.end(), identifier), set.end());
    if (!set.empty()) return;

    if (assertionExpiryTimer_) {
        assertionExpiryTimer_->invalidate();
        assertionExpiryTimer_ = nullptr;
    }
    assertedPairingID_.reset();
    outstandingAssertions_.reset();
    // Detached before the observers run: one of them may take a new assertion,
    // which must keep the token it opens.
    auto endingTransaction = std::move(assertionTransaction_);
    assertionTransaction_ = nullptr;
    updateTokenValue();
    notifyObserversStateChanged();
    endingTransaction.reset();
}

void VXActiveDeviceAssertionManager::releaseAllAssertions() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    const auto copy = activeAssertions();
    if (!copy) return;
    for (const auto& identifier : *copy) releaseAssertionWithIdentifier(identifier);
}

void VXActiveDeviceAssertionManager::switchAssertionTimeout(const KQPersistentTimerRef& timer) {
    // A timer replaced by a later take has nothing left to end.
    if (timer && timer != assertionExpiryTimer_) return;
    KQLogDefault(vx_daemon_log(), "Switch assertion timed out!");
    assertionExpiryTimer_ = nullptr;
    releaseAllAssertions();
}

bool VXActiveDeviceAssertionManager::hasActiveAssertion() const {
    return outstandingAssertions_ && !outstandingAssertions_->empty();
}

std::optional<std::vector<std::string>> VXActiveDeviceAssertionManager::activeAssertions() const {
    if (!hasActiveAssertion()) return std::nullopt;
    return outstandingAssertions_;
}

void VXActiveDeviceAssertionManager::addObserver(
    const std::shared_ptr<VXActiveDeviceAssertionManagerObserver>& observer) {
    observers_.add(observer);
}

void VXActiveDeviceAssertionManager::removeObserver(
    const std::shared_ptr<VXActiveDeviceAssertionManagerObserver>& observer) {
    observers_.remove(observer);
}

void VXActiveDeviceAssertionManager::updateTokenValue() {
    const KQKelpraStatus setStatus = KQKelpra::setState(notifyToken_, hasActiveAssertion() ? 1 : 0);
    if (setStatus != KQKelpraStatus::OK) {
        KQLogError(vx_daemon_log(), "Failed to set token state with status: (%u)", static_cast<uint32_t>(setStatus));
        return;
    }
    const KQKelpraStatus postStatus = KQKelpra::post(kVXActiveDeviceAssertionTokenName);
    if (postStatus != KQKelpraStatus::OK) {
        KQLogError(vx_daemon_log(), "Failed to post notification with status: (%u)", static_cast<uint32_t>(postStatus));
    }
}

void VXActiveDeviceAssertionManager::notifyObserversStateChanged() {
    for (const auto& observer : observers_.allObjects()) observer->activeDeviceAssertionManagerChangedState();
}
