#pragma once

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "registry/statemachine/VXState.h"
#include "registry/statemachine/VXStateMachineDelegate.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/statemachine/VXStateTimer.h"
#include "registry/store/VXDataFileObjects.h"
#include "registry/workflows/KWSagaServices.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The pairing state machine of the active watch. Runs on the registry daemon
// queue; only its pairing context is archived.
class VXStateMachine : public KQObject,
                       public KQSecureCoding,
                       public VXMigratableStateMachine,
                       public KWSagaPuppetStateMachine {
    KQ_CLASS(VXStateMachine, KQObject)

public:
    using GlobalTimers = std::map<std::string, std::shared_ptr<VXStateTimer>>;
    using StateTable = std::map<std::string, VXStateRef>;
    // Makes the kinds of the state table, in registration order.
    using StateKindProvider = std::function<std::vector<VXStateRef>()>;

    // Registers the kinds the state table is built from. Call before the
    // first machine is made: the table is built once and never changes.
    static void setStateKindProvider(StateKindProvider provider);
    static void _initStateClassLUT();
    static const StateTable& stateTable();

    static std::shared_ptr<VXStateMachine> init();
    // nullptr when no context decodes.
    static std::shared_ptr<VXStateMachine> initWithCoder(KQCoder& coder);
    static std::shared_ptr<VXStateMachine> initWithStateMachineState(std::shared_ptr<VXStateMachineState> state);
    void encodeWithCoder(KQCoder& coder) const override;
    // A machine of the single-watch layout learns its watch.
    void setStateDeviceID(const KQUUID& pairingID) override {
        if (state_) state_->setDeviceID(pairingID);
    }

    bool isBusy() const;
    bool isAlmostPaired() const;

    std::shared_ptr<VXStateMachineDelegate> delegate() const { return state_->delegate(); }
    void setDelegate(const std::shared_ptr<VXStateMachineDelegate>& delegate) { state_->setDelegate(delegate); }

    void resume();
    void invalidate();
    void setPuppetStateWithDelegate(const std::string& stateName,
                                    const std::shared_ptr<VXStateMachinePuppetDelegate>& puppetDelegate) override;
    void exitPuppetModeWithEvent(const std::string& event) override;
    void processEvent(const std::string& event);

    void _timerHelperSetGlobalTimer(const VXStateRef& kind, bool setGlobalTimer);
    void clearTimeouts();
    void suspendTimeout(const std::optional<std::string>& name);
    void resumeTimeout(const std::optional<std::string>& name);
    void clearTimeout(const std::optional<std::string>& name);
    void createTimeoutWithDuration(const std::string& name, double duration);
    void restartTimeout(const std::string& name);
    void logTimeoutWithReason(const std::optional<std::string>& name, const std::string& reason);

    void _switchStateEvent(const std::string& stateName, const std::string& event);
    void _recoverState(const std::string& stateName);

    std::string description() const override;

    const std::shared_ptr<VXStateMachineState>& state() const { return state_; }
    bool invalidated() const { return invalidated_; }
    void setInvalidated(bool invalidated) { invalidated_ = invalidated; }
    std::shared_ptr<VXStateMachinePuppetDelegate> puppetDelegate() const override { return puppetDelegate_.lock(); }
    std::optional<std::string> currentStateName() const override {
        return state_ ? state_->currentStateName() : std::nullopt;
    }
    void setPuppetDelegate(const std::shared_ptr<VXStateMachinePuppetDelegate>& p) { puppetDelegate_ = p; }
    const std::shared_ptr<VXStateTimer>& timer() const { return timer_; }
    void setTimer(std::shared_ptr<VXStateTimer> timer) { timer_ = std::move(timer); }
    const GlobalTimers& globalTimers() const { return globalTimers_; }
    void setGlobalTimers(GlobalTimers timers) { globalTimers_ = std::move(timers); }
    const VXStateRef& currentState() const { return currentState_; }
    void setCurrentState(VXStateRef kind) { currentState_ = std::move(kind); }
    void setIsBusy(bool busy) { isBusyFlag_ = busy; }
    void setIsAlmostPaired(bool almostPaired) { isAlmostPairedFlag_ = almostPaired; }

protected:
    VXStateMachine() = default;

private:
    void _processEvent(const std::string& event, bool countBadPIN);
    void _notifyStateChanged();
    void _requestRecoveryAndInvalidate(const std::string& missingName);
    std::shared_ptr<VXStateTimer> _makeGlobalTimer(const std::string& name, double duration);
    std::shared_ptr<VXStateTimer> _timerNamed(const std::optional<std::string>& name) const;

    bool invalidated_ = false;
    // Stored only; the queries compute their answers.
    bool isBusyFlag_ = false;
    bool isAlmostPairedFlag_ = false;
    std::shared_ptr<VXStateMachineState> state_;
    std::weak_ptr<VXStateMachinePuppetDelegate> puppetDelegate_;
    std::shared_ptr<VXStateTimer> timer_;
    GlobalTimers globalTimers_;
    VXStateRef currentState_;
};
