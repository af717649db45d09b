#include "registry/statemachine/VXStateMachine.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachineNames.h"
#include "registry/store/VXWattbook.h"

#include <atomic>
#include <mutex>
#include <typeinfo>

KQ_REGISTER_SECURE_CODING(VXStateMachine)

namespace kq::detail {
namespace {

constexpr const char* kStateMachineStateKey = "stateMachineState";

struct StateTableSlot {
    std::mutex mutex;
    VXStateMachine::StateKindProvider provider;
    std::optional<VXStateMachine::StateTable> table;
};

StateTableSlot& stateTableSlot() {
    static StateTableSlot* slot = [] {
        auto* made = new StateTableSlot();
        // Each test registers its own kinds.
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->provider = nullptr;
            made->table.reset();
        });
        return made;
    }();
    return *slot;
}

// How many events are being processed, process-wide; more than one is recursion.
std::atomic<int>& eventDepth() {
    static std::atomic<int>* depth = [] {
        auto* made = new std::atomic<int>(0);
        addTestResetHook([made] { made->store(0); });
        return made;
    }();
    return *depth;
}

struct DepthGuard {
    DepthGuard() { ++eventDepth(); }
    ~DepthGuard() { --eventDepth(); }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

KQValue nameValue(const std::optional<std::string>& name) { return name ? KQValue(*name) : KQValue(); }

KQDictionary tableDescription(const VXStateMachine::StateTable& table) {
    KQDictionary description;
    for (const auto& [name, kind] : table) description.set(name, kind->className());
    return description;
}

std::string puppetClassName(const std::shared_ptr<VXStateMachinePuppetDelegate>& puppet) {
    if (!puppet) return "(null)";
    if (auto* object = dynamic_cast<const KQObject*>(puppet.get())) return object->className();
    const auto& object = *puppet;
    return typeid(object).name();
}

}  // namespace
}  // namespace kq::detail

void VXStateMachine::setStateKindProvider(StateKindProvider provider) {
    auto& slot = kq::detail::stateTableSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    KQ_ASSERT_MSG(!slot.table, "the state table is already built");
    slot.provider = std::move(provider);
}

void VXStateMachine::_initStateClassLUT() {
    auto& slot = kq::detail::stateTableSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.table) return;
    StateTable table;
    if (slot.provider) {
        for (const VXStateRef& kind : slot.provider()) table.emplace(kind->stateName(), kind);
    }
    slot.table = std::move(table);
}

const VXStateMachine::StateTable& VXStateMachine::stateTable() {
    _initStateClassLUT();
    auto& slot = kq::detail::stateTableSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return *slot.table;
}

namespace {
VXStateRef kindNamed(const std::string& name) {
    const auto& table = VXStateMachine::stateTable();
    auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}
}  // namespace

std::shared_ptr<VXStateMachine> VXStateMachine::init() {
    std::shared_ptr<VXStateMachine> machine(new VXStateMachine());
    _initStateClassLUT();
    machine->state_ = VXStateMachineState::init();
    return machine;
}

std::shared_ptr<VXStateMachine> VXStateMachine::initWithCoder(KQCoder& coder) {
    auto state = coder.decodeObjectOfClassForKey<VXStateMachineState>(kq::detail::kStateMachineStateKey);
    return initWithStateMachineState(std::move(state));
}

std::shared_ptr<VXStateMachine> VXStateMachine::initWithStateMachineState(std::shared_ptr<VXStateMachineState> state) {
    if (!state) return nullptr;
    auto machine = init();
    machine->state_ = std::move(state);
    return machine;
}

void VXStateMachine::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(state_), kq::detail::kStateMachineStateKey);
}

bool VXStateMachine::isBusy() const { return invalidated_ || state_->isBusy(); }

bool VXStateMachine::isAlmostPaired() const {
    if (invalidated_) return false;
    const auto& name = state_->currentStateName();
    return name && (*name == VXStateNameEnablingDaemons || *name == VXStateNameFinalizePairing);
}

void VXStateMachine::_notifyStateChanged() {
    if (auto delegate = state_->delegate()) delegate->notifyStateChangedWithCompletion(nullptr);
}

void VXStateMachine::_requestRecoveryAndInvalidate(const std::string& missingName) {
    KQLogError(vx_daemon_log(), "Missing state %@ in state table %{public}@", missingName,
               kq::detail::tableDescription(stateTable()));
    if (auto delegate = state_->delegate()) {
        if (auto manager = delegate->sharedRecoveryManager()) manager->setRecoveryRequested(true);
    }
    invalidate();
}

void VXStateMachine::resume() {
    if (invalidated_ || !state_->startupEventQueue()) return;
    const std::vector<std::string> queued = *state_->startupEventQueue();
    state_->setStartupEventQueue(std::nullopt);
    KQLogDefault(vx_daemon_log(), "State machine started up: Processing queued events into state %@.",
                 kq::detail::nameValue(state_->currentStateName()));

    if (auto restored = state_->currentStateName()) {
        _recoverState(*restored);
        processEvent(VXStateMachineEventRestarted);
    } else {
        _switchStateEvent(VXStateNameUnpaired, VXStateMachineEventFreshStart);
    }
    // Counted when they arrived; not again on replay.
    for (const std::string& event : queued) _processEvent(event, false);

    std::weak_ptr<VXStateMachine> weakSelf = std::static_pointer_cast<VXStateMachine>(shared_from_this());
    VXQueue::registryDaemonQueue()->dispatchAsync([weakSelf] {
        if (auto self = weakSelf.lock()) self->_notifyStateChanged();
    });
    KQLogDefault(vx_daemon_log(), "State machine started up: Queued events processed, now at state %@.",
                 kq::detail::nameValue(state_->currentStateName()));
}

void VXStateMachine::invalidate() {
    if (invalidated_) return;
    KQLogDefault(vx_daemon_log(), "Invalidating the state machine");
    invalidated_ = true;
    // Restored later, the machine resumes into recovery.
    state_->setCurrentStateName(std::string(VXStateNameTriggerRecoveryManager));
    state_->setDelegate(nullptr);
    clearTimeouts();
}

void VXStateMachine::setPuppetStateWithDelegate(const std::string& stateName,
                                                const std::shared_ptr<VXStateMachinePuppetDelegate>& puppetDelegate) {
    KQLogDefault(vx_daemon_log(), "Setting puppet state to %@ with delegate %{public}@", stateName,
                 kq::detail::puppetClassName(puppetDelegate));
    puppetDelegate_ = puppetDelegate;
    if (state_->currentStateName() == stateName) return;
    state_->setCurrentStateName(stateName);
    currentState_ = kindNamed(stateName);
    _notifyStateChanged();
}

void VXStateMachine::exitPuppetModeWithEvent(const std::string& event) {
    KQLogDefault(vx_daemon_log(), "Exiting puppet state %@ with event %@",
                 kq::detail::nameValue(state_->currentStateName()), event);
    puppetDelegate_.reset();
    if (auto delegate = state_->delegate()) delegate->processEvent(event);
}

void VXStateMachine::processEvent(const std::string& event) { _processEvent(event, true); }

void VXStateMachine::_processEvent(const std::string& event, bool countBadPIN) {
    if (invalidated_) return;
    if (auto puppet = puppetDelegate_.lock()) {
        KQLogDefault(vx_daemon_log(), "Routing event %@ to puppet delegate", event);
        puppet->stateMachineDidReceiveEvent(std::static_pointer_cast<VXStateMachine>(shared_from_this()), event);
        return;
    }
    if (countBadPIN && event == VXStateMachineEventBluetoothPairBadPINFailure) {
        state_->pairingReport()->incrementIncorrectPINcount();
    }
    if (state_->startupEventQueue()) {
        KQLogDefault(vx_daemon_log(), "State machine starting up: Enqueuing event %@", event);
        auto queue = *state_->startupEventQueue();
        queue.push_back(event);
        state_->setStartupEventQueue(std::move(queue));
        return;
    }
    const KQValue currentName = kq::detail::nameValue(state_->currentStateName());
    if (kq::detail::eventDepth().load() >= 1) {
        // Every producer goes through the delegate's asynchronous processEvent.
        KQFatal(KQFormat("FATAL ERROR: recursing, event %@, current state %@", event, currentName));
    }
    kq::detail::DepthGuard depth;

    const VXStateTransitionTable* table = currentState_ ? currentState_->eventStateTransitionTable() : nullptr;
    if (!table) {
        KQFatal(KQFormat("FATAL ERROR: Event %@ received, but no event state transition table for state %@", event,
                         currentName));
    }
    auto found = table->find(event);
    if (found == table->end()) {
        KQLogDefault(vx_daemon_log(), "Ignoring unmatched event %@ (in state %{public}@)", event,
                     currentState_->stateName());
        return;
    }
    _switchStateEvent(found->second, event);
}

void VXStateMachine::_switchStateEvent(const std::string& stateName, const std::string& event) {
    if (invalidated_ || puppetDelegate_.lock()) return;
    KQLogDefault(vx_daemon_log(), "Switching from state %@ to state %@ because of event %@",
                 kq::detail::nameValue(state_->currentStateName()), stateName, event);
    VXStateRef leaving = currentState_;
    std::string target = stateName;
    // Each pass leaves one state and enters the next; an entry action that names a
    // further state continues the chain with the same event.
    for (;;) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        if (leaving) leaving->exitEvent(state_, event);

        VXStateRef entering = kindNamed(target);
        if (!entering) {
            _requestRecoveryAndInvalidate(target);
            return;
        }
        VXWattbook::logStateWithEvent(target, event);
        // The context still names the old state, so a crash in entry restarts there.
        _notifyStateChanged();
        std::optional<std::string> next = entering->entryEvent(state_, event);
        if (invalidated_) return;
        _timerHelperSetGlobalTimer(entering, true);

        if (!next) {
            currentState_ = entering;
            state_->setCurrentStateName(entering->stateName());
            _notifyStateChanged();
            if (auto delegate = state_->delegate()) {
                delegate->requestTrovikTransitionToCompatibilityState(state_->compatibilityState());
            }
            _timerHelperSetGlobalTimer(entering, false);
            return;
        }
        KQLogDefault(vx_daemon_log(), "state entry() returned state %@. Proceeding with stale event %@.", *next,
                     event);
        leaving = entering;
        target = *next;
    }
}

void VXStateMachine::_recoverState(const std::string& stateName) {
    if (invalidated_ || puppetDelegate_.lock()) return;
    VXStateRef kind = kindNamed(stateName);
    if (!kind) {
        _requestRecoveryAndInvalidate(stateName);
        return;
    }
    currentState_ = kind;
    state_->setCurrentStateName(stateName);
    VXWattbook::logStateWithEvent(stateName, VXStateMachineEventRestarted);
    _notifyStateChanged();
    // No timer survives a restart: both start again in full.
    _timerHelperSetGlobalTimer(kind, false);
    _timerHelperSetGlobalTimer(kind, true);
}

void VXStateMachine::_timerHelperSetGlobalTimer(const VXStateRef& kind, bool setGlobalTimer) {
    if (invalidated_ || !kind) return;
    const std::optional<std::string> globalName = kind->globalTimeoutEvent();
    const double local = globalName ? kind->inAdditionToAGlobalTimeoutHeresALocalTimeout() : kind->timeout();

    if (timer_) timer_->invalidate();
    timer_.reset();
    if (local > 0) {
        timer_ = VXStateTimer::initWithDurationWithNameWithQueue(local, kind->stateName(),
                                                                  VXQueue::registryDaemonQueue());
        std::weak_ptr<VXStateMachine> weakSelf = std::static_pointer_cast<VXStateMachine>(shared_from_this());
        timer_->setBlock([weakSelf] {
            if (auto self = weakSelf.lock()) self->processEvent(VXStateMachineEventTimeout);
        });
        timer_->resume();
    }

    if (globalName && setGlobalTimer) {
        // Only a running timer is left alone; a suspended one is resumed below.
        auto existing = _timerNamed(*globalName);
        if (existing && existing->isRunning()) {
            KQLogDefault(vx_daemon_log(), "NOT restarting %1.0f second global timeout %@ on state %@", kind->timeout(),
                         *globalName, kind->stateName());
        } else {
            createTimeoutWithDuration(*globalName, kind->timeout());
        }
    }
    for (const auto& [name, timer] : globalTimers_) KQLogDefault(vx_daemon_log(), "%@", timer->description());
}

void VXStateMachine::clearTimeouts() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    for (const auto& [name, timer] : globalTimers_) timer->invalidate();
    globalTimers_.clear();
}

std::shared_ptr<VXStateTimer> VXStateMachine::_timerNamed(const std::optional<std::string>& name) const {
    if (!name) return timer_;
    auto found = globalTimers_.find(*name);
    return found == globalTimers_.end() ? nullptr : found->second;
}

void VXStateMachine::suspendTimeout(const std::optional<std::string>& name) {
    if (auto timer = _timerNamed(name)) timer->suspend();
}

void VXStateMachine::resumeTimeout(const std::optional<std::string>& name) {
    if (auto timer = _timerNamed(name)) timer->resume();
}

void VXStateMachine::clearTimeout(const std::optional<std::string>& name) {
    auto timer = _timerNamed(name);
    if (!timer) return;
    timer->invalidate();
    if (name) {
        globalTimers_.erase(*name);
    } else {
        timer_.reset();
    }
}

std::shared_ptr<VXStateTimer> VXStateMachine::_makeGlobalTimer(const std::string& name, double duration) {
    auto timer = VXStateTimer::initWithDurationWithNameWithQueue(duration, name, VXQueue::registryDaemonQueue());
    std::weak_ptr<VXStateMachine> weakSelf = std::static_pointer_cast<VXStateMachine>(shared_from_this());
    timer->setBlock([weakSelf, name] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Removed first, so the state this event leads to can start it afresh.
        self->globalTimers_.erase(name);
        self->processEvent(name);
    });
    return timer;
}

void VXStateMachine::createTimeoutWithDuration(const std::string& name, double duration) {
    if (auto existing = _timerNamed(name)) {
        existing->resume();
        return;
    }
    auto timer = _makeGlobalTimer(name, duration);
    globalTimers_[name] = timer;
    timer->resume();
}

void VXStateMachine::restartTimeout(const std::string& name) {
    auto existing = _timerNamed(name);
    if (!existing || !existing->isRunning() || existing->fired()) return;
    const double effective = existing->duration();
    clearTimeout(name);
    auto timer = _makeGlobalTimer(name, effective);
    // Already stretched once if the preference is on; do not double it again.
    timer->setDuration(effective);
    timer->setRemaining(effective);
    globalTimers_[name] = timer;
    timer->resume();
}

void VXStateMachine::logTimeoutWithReason(const std::optional<std::string>& name, const std::string& reason) {
    auto timer = _timerNamed(name);
    KQLogDefault(vx_daemon_log(), "%{public}@ %{public}@", reason,
                 timer ? KQValue(timer->description()) : KQValue());
}

std::string VXStateMachine::description() const { return state_->description(); }
