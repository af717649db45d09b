/*
 * Each class here is one state: a static table mapping events to next states, plus hooks that act
 * on entering and leaving. The classes add no fields; what an attempt learns is kept in the
 * context, and side effects go through the context's delegate, which can be absent. An entry hook
 * that returns a name sends the machine on to that state, while nullopt leaves it waiting for an
 * event. On the way to paired, hooks hand the recovery manager steps for undoing the attempt, and
 * several exit hooks turn a failure event into its pairing error.
 */
#include "registry/statemachine/VXPairingStates.h"

#include "platform/core/KQDate.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoverySteps.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineNames.h"
#include "registry/statemachine/VXStateMachineState.h"

#include <initializer_list>
#include <utility>

namespace {

using Context = std::shared_ptr<VXStateMachineState>;
using ErrorMap = std::map<std::string, int64_t>;

constexpr const char* TRM = VXStateNameTriggerRecoveryManager;

// Flattens rows of events sharing one target into single entries: a row {{A, B}, X} yields A to X
// and B to X. A row can be a named list such as kConfigureFailures, whose storage is static, as an
// initializer_list only points at its elements.
VXStateTransitionTable tableOf(std::initializer_list<std::pair<std::initializer_list<const char*>, const char*>> rows) {
    VXStateTransitionTable table;
    for (const auto& [events, next] : rows) {
        for (const char* event : events) table.emplace(event, next);
    }
    return table;
}

// The first failure of an attempt is its pairing error; later ones never replace it.
void recordExitError(const Context& context, const ErrorMap& map, const std::string& event) {
    // An event outside the map records nothing, so normal progress leaves no error. For example,
    // QIPCAbortPairing while configuring maps to 19 and sets vxGetPairingError(19), whereas
    // QIPCActivationComplete is not found and returns at once.
    auto found = map.find(event);
    if (found == map.end() || context->isPairingErrorSet()) return;
    context->setPairingError(vxGetPairingError(found->second));
}

// A step that cannot be made (a backup with no watch yet) is left out.
void addStep(const Context& context, const std::shared_ptr<VXRecoveryStep>& step) {
    // Without a delegate or a recovery manager the step is dropped without a word. The manager in
    // turn ignores a step equal to one it lists, so entering a state twice adds nothing, and
    // ignores all additions once recovery has been requested.
    auto delegate = context->delegate();
    if (!step || !delegate) return;
    if (auto manager = delegate->sharedRecoveryManager()) manager->addRecoveryStep(step);
}

const ErrorMap& configureErrors() {
    static const ErrorMap map{
        {VXStateMachineEventLostQIPCConnectionToClient, 8},
        {VXStateMachineEventPairingClientSuspended, 26},
        {VXStateMachineEventRestarted, 11},
        {VXStateMachineEventQLXUnpairRequest, 15},
        {VXStateMachineEventQIPCActivationFailed, 17},
        {VXStateMachineEventQIPCCompanionOOBPairRequest, 16},
        {VXStateMachineEventQIPCTrovikOOBPairRequest, 16},
        {VXStateMachineEventQIPCUnpairRequest, 16},
        {VXStateMachineEventQIPCAbortPairing, 19},
        {VXStateMachineEventInitialPropertiesSendFailure, 22},
        {VXStateMachineEventRemotePairingModeRequestFailedToSend, 24},
        {VXStateMachineEventDiskFull, 27},
    };
    return map;
}

// A restart has no row in the compatibility wait's table, so the copy drops it. The eleven keys
// left are the events of kConfigureFailures, which that table sends to recovery; an event added to
// one belongs in the other, or it would reach recovery without an error.
const ErrorMap& compatibilityUpdateErrors() {
    static const ErrorMap map = [] {
        ErrorMap m = configureErrors();
        m.erase(VXStateMachineEventRestarted);
        return m;
    }();
    return map;
}

// The failures that end configuration, and the compatibility wait, in recovery.
constexpr std::initializer_list<const char*> kConfigureFailures = {
    VXStateMachineEventQIPCActivationFailed,         VXStateMachineEventLostQIPCConnectionToClient,
    VXStateMachineEventPairingClientSuspended,       VXStateMachineEventQIPCCompanionOOBPairRequest,
    VXStateMachineEventQIPCTrovikOOBPairRequest,     VXStateMachineEventQIPCUnpairRequest,
    VXStateMachineEventQLXUnpairRequest,             VXStateMachineEventQIPCAbortPairing,
    VXStateMachineEventDiskFull,                     VXStateMachineEventInitialPropertiesSendFailure,
    VXStateMachineEventRemotePairingModeRequestFailedToSend,
};

// Tables are immutable and shared: the engine reads them through a pointer.
#define VX_TABLE(...)                                                              \
    const VXStateTransitionTable* eventStateTransitionTable() const override {   \
        static const VXStateTransitionTable table = tableOf(__VA_ARGS__);          \
        return &table;                                                             \
    }

// The constructor is private, so make() uses new: std::make_shared could not reach it. The macro
// ends in a public section, which makes the table and hooks written after it public.
#define VX_KIND(Kind, Name)                                                   \
    KQ_CLASS(Kind, VXState)                                                   \
                                                                              \
public:                                                                       \
    static VXStateRef make() { return std::shared_ptr<Kind>(new Kind()); }   \
    std::string stateName() const override { return Name; }                  \
                                                                              \
private:                                                                      \
    Kind() = default;                                                         \
                                                                              \
public:

class VXStateUnpaired : public VXState {
    VX_KIND(VXStateUnpaired, VXStateNameUnpaired)
    VX_TABLE({{{VXStateMachineEventQIPCCompanionOOBPairRequest}, VXStateNameBluetoothDiscovering},
              {{VXStateMachineEventQIPCTrovikOOBPairRequest}, VXStateNameBluetoothAdvertising},
              {{VXStateMachineEventQIPCCompanionPasscodePairRequest}, VXStateNameBluetoothDiscovering},
              {{VXStateMachineEventQIPCTrovikPasscodePairRequest}, VXStateNameBluetoothAdvertising}})

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        context->setLastCompatibilityDialogDisplayDate(std::nullopt);
        auto delegate = context->delegate();
        if (delegate) delegate->clearStateMachineTimeouts();
        context->setDeviceID(std::nullopt);
        context->setAdvertisedName(std::nullopt);
        context->setOperationOOBKey(std::nullopt);
        // Advertising and discovery are ended only with Bluetooth on; with it off, entry still
        // clears the context and the time-outs but leaves these two calls out.
        if (delegate && context->isBluetoothOn()) {
            delegate->forceEndAdvertising();
            delegate->forceEndDiscovery();
        }
        return std::nullopt;
    }
    void exitEvent(const Context& context, const std::string& event) const override {
        // Only the companion passcode request takes over the device ID it named. The other three
        // requests start with none, so an ID left from before cannot be taken for the new watch's.
        if (event == VXStateMachineEventQIPCCompanionPasscodePairRequest) {
            context->setDeviceID(context->qipcPairRequestDeviceID());
        } else {
            context->setDeviceID(std::nullopt);
        }
        auto delegate = context->delegate();
        if (!delegate) return;
        // Listed before the steps of later states. Since recovery queues its operations from the
        // newest step back, this one's operation is queued behind theirs.
        addStep(context,
                VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(delegate->_pathToVeskaRegistryStateDirectory()));
    }
};

// A restart maps back to this same state, whose entry is what starts recovery. The table has no
// row leading anywhere else, so leaving recovery is not decided here.
class VXStateTriggerRecoveryManager : public VXState {
    VX_KIND(VXStateTriggerRecoveryManager, VXStateNameTriggerRecoveryManager)
    VX_TABLE({{{VXStateMachineEventRestarted}, TRM}})

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        KQLogDefault(vx_daemon_log(), "starting enhanced recovery");
        if (auto delegate = context->delegate()) delegate->startRecovery();
        return std::nullopt;
    }
};

// Paired and its compatibility counterpart test the same mismatch flag with opposite sense, each
// sending the machine to the other. For a given flag just one of the two lets the machine rest, so
// they cannot bounce it back and forth.
class VXStatePaired : public VXState {
    VX_KIND(VXStatePaired, VXStateNamePaired)
    VX_TABLE({{{VXStateMachineEventQIPCUnpairRequest, VXStateMachineEventQLXUnpairRequest}, TRM},
              {{VXStateMachineEventPairingVersionMismatch}, VXStateNamePairedCompatibilityUpdateState}})

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        if (auto delegate = context->delegate()) delegate->clearPairingTransaction();
        context->setLastCompatibilityDialogDisplayDate(std::nullopt);
        if (context->isPairingVersionMismatched()) return std::string(VXStateNamePairedCompatibilityUpdateState);
        return std::nullopt;
    }
};

// Three events map back to this state. Of these only RedisplayRunZizaziDialog also passes the
// dialog test in entry, so Bluetooth going off or a configure request shows nothing.
class VXStatePairedCompatibilityUpdateState : public VXState {
    VX_KIND(VXStatePairedCompatibilityUpdateState, VXStateNamePairedCompatibilityUpdateState)
    VX_TABLE({{{VXStateMachineEventQIPCUnpairRequest, VXStateMachineEventQLXUnpairRequest}, TRM},
              {{VXStateMachineEventBluetoothOff, VXStateMachineEventRedisplayRunZizaziDialog,
                VXStateMachineEventQIPCPairingModeRequestConfigure},
               VXStateNamePairedCompatibilityUpdateState},
              {{VXStateMachineEventPairingVersionMatched}, VXStateNamePaired}})

    std::optional<std::string> entryEvent(const Context& context, const std::string& event) const override {
        auto delegate = context->delegate();
        if (delegate && (event == VXStateMachineEventRedisplayRunZizaziDialog ||
                         event == VXStateMachineEventPairingVersionMismatch)) {
            // The date marks the dialog as shown: with a date the redisplay timer is only cleared,
            // without one and with the device unlocked the date is set and the dialog appears. On
            // a locked device neither happens and the timer is left alone, so a later
            // RedisplayRunZizaziDialog can still show it.
            if (context->lastCompatibilityDialogDisplayDate()) {
                delegate->clearRedisplayRunZizaziAlertTimer();
            } else if (delegate->isDeviceUnlocked()) {
                context->setLastCompatibilityDialogDisplayDate(KQDate::now());
                KQLogDefault(vx_daemon_log(), "Run zizazi alert hasn't been displayed. Showing run zizazi alert.");
                delegate->displayRunZizaziDialog();
                delegate->clearRedisplayRunZizaziAlertTimer();
            }
        }
        if (!context->isPairingVersionMismatched()) return std::string(VXStateNamePaired);
        return std::nullopt;
    }
};

// Unlike VXStateConfigureState it adds no recovery step, and its success leads straight to paired,
// without enabling daemons or finalising.
class VXStatePairedConfigureState : public VXState {
    VX_KIND(VXStatePairedConfigureState, VXStateNamePairedConfigureState)
    VX_TABLE({{{VXStateMachineEventQIPCActivationComplete, VXStateMachineEventQIPCPairingModeRequestNormal},
               VXStateNamePaired},
              {{VXStateMachineEventQIPCActivationFailed, VXStateMachineEventQIPCUnpairRequest,
                VXStateMachineEventQLXUnpairRequest, VXStateMachineEventRemotePairingModeRequestFailedToSend},
               TRM}})

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        context->setLastCompatibilityDialogDisplayDate(std::nullopt);
        return std::nullopt;
    }
    void exitEvent(const Context& context, const std::string& event) const override {
        // Not a pairing state: the context keeps none of these.
        static const ErrorMap map{
            {VXStateMachineEventQLXUnpairRequest, 15},
            {VXStateMachineEventQIPCActivationFailed, 17},
            {VXStateMachineEventQIPCUnpairRequest, 16},
            {VXStateMachineEventRemotePairingModeRequestFailedToSend, 24},
        };
        recordExitError(context, map, event);
    }
};

// The puppet states of the Bluetooth pairing facade share one table.
#define VX_BLUETOOTH_TABLE                                                                   \
    VX_TABLE({{{VXStateMachineEventTethraJumpToCheckState}, VXStateNameCompatibilityCheckState}, \
              {{VXStateMachineEventRestarted}, TRM}})

class VXStateBluetoothAdvertising : public VXState {
    VX_KIND(VXStateBluetoothAdvertising, VXStateNameBluetoothAdvertising)
    VX_BLUETOOTH_TABLE
    void exitEvent(const Context&, const std::string&) const override {}
};

class VXStateBluetoothDiscovering : public VXState {
    VX_KIND(VXStateBluetoothDiscovering, VXStateNameBluetoothDiscovering)
    VX_BLUETOOTH_TABLE
    void exitEvent(const Context&, const std::string&) const override {}
};

// Same table as advertising and discovering, but a restart on the way out is recorded, as error
// 11.
class VXStateCompleteBTQLXPairing : public VXState {
    VX_KIND(VXStateCompleteBTQLXPairing, VXStateNameCompleteBTQLXPairing)
    VX_BLUETOOTH_TABLE
    void exitEvent(const Context& context, const std::string& event) const override {
        static const ErrorMap map{{VXStateMachineEventRestarted, 11}};
        recordExitError(context, map, event);
    }
};

class VXStateMigrationCheckState : public VXState {
    VX_KIND(VXStateMigrationCheckState, VXStateNameMigrationCheckState)
    VX_TABLE({{{VXStateMachineEventRestarted}, TRM},
              {{VXStateMachineEventMigrationJumpToCompatibilityUpdateState}, VXStateNamePairedCompatibilityUpdateState}})
};

// Transient: its entry always names the next state, so it has no table.
class VXStateCompatibilityCheckState : public VXState {
    VX_KIND(VXStateCompatibilityCheckState, VXStateNameCompatibilityCheckState)

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        if (!context->isPairingVersionMismatched()) return std::string(VXStateNameConfigure);
        auto delegate = context->delegate();
        // Worked through with a maximum of 5: a mismatched remote version of 6 is above it, which
        // ends the attempt in recovery with error 25, while 4 or 5 goes to the compatibility wait.
        // Without a delegate the maximum is 0, so any positive remote version counts as too new.
        const int64_t maximum = delegate ? delegate->maxPairingCompatibilityVersion() : 0;
        if (context->remotePairingVersion() > maximum) {
            // Set here because no event stands for this failure and the exit map is keyed by
            // event.
            context->setPairingError(vxGetPairingError(25));  // companionVersionTooOldForTrovik
            return std::string(TRM);
        }
        return std::string(VXStateNameCompatibilityUpdateState);
    }
    void exitEvent(const Context& context, const std::string& event) const override {
        recordExitError(context, configureErrors(), event);
    }
};

class VXStateCompatibilityUpdateState : public VXState {
    VX_KIND(VXStateCompatibilityUpdateState, VXStateNameCompatibilityUpdateState)
    VX_TABLE({{kConfigureFailures, TRM},
              {{VXStateMachineEventQIPCPairingModeRequestConfigure}, VXStateNameCompatibilityCheckState}})
    void exitEvent(const Context& context, const std::string& event) const override {
        recordExitError(context, compatibilityUpdateErrors(), event);
    }
};

class VXStateConfigureState : public VXState {
    VX_KIND(VXStateConfigureState, VXStateNameConfigure)
    VX_TABLE({{{VXStateMachineEventRestarted}, TRM},
              {{VXStateMachineEventQIPCActivationComplete, VXStateMachineEventQIPCPairingModeRequestNormal},
               VXStateNameEnablingDaemons},
              {kConfigureFailures, TRM}})

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        // Listed on entry, ahead of any activation event, so a failure halfway through already
        // finds the step in the database.
        addStep(context, VXRecoveryStepDeleteAccounts::init());
        return std::nullopt;
    }
    void exitEvent(const Context& context, const std::string& event) const override {
        recordExitError(context, configureErrors(), event);
    }
};

// All three outcomes of enabling, failure and time-out included, lead on to finalising; only a
// restart, an abort or a full disk ends in recovery.
class VXStateEnablingDaemons : public VXState {
    VX_KIND(VXStateEnablingDaemons, VXStateNameEnablingDaemons)
    VX_TABLE({{{VXStateMachineEventTimeout, VXStateMachineEventDaemonEnableFailed, VXStateMachineEventDaemonsEnabled},
               VXStateNameFinalizePairing},
              {{VXStateMachineEventRestarted, VXStateMachineEventQIPCAbortPairing, VXStateMachineEventDiskFull}, TRM}})
    // Pairing goes on when the daemons take longer to enable.
    double timeout() const override { return 10.0; }

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        auto delegate = context->delegate();
        if (!delegate) return std::nullopt;
        std::weak_ptr<VXStateMachineDelegate> weak = delegate;
        VXQueue::registryDaemonQueue()->dispatchAsync([weak] {
            if (auto d = weak.lock()) d->pushVersion4CompatibilityMessageIfNeeded();
        });
        // Needs the device ID; without one there is no backup step, but the daemons step is still
        // added. Backup is listed first of the two, so recovery queues the disabling ahead of it.
        addStep(context, VXRecoveryStepBackup::initWithPairedVXDeviceID(context->deviceID()));
        delegate->enableDaemons();
        addStep(context, VXRecoveryStepDisableDaemons::init());
        return std::nullopt;
    }
    void exitEvent(const Context& context, const std::string& event) const override {
        static const ErrorMap map{
            {VXStateMachineEventRestarted, 11},
            {VXStateMachineEventQIPCAbortPairing, 19},
            {VXStateMachineEventDiskFull, 27},
        };
        // The time-out and DaemonEnableFailed are not in the map: pairing continues after them,
        // and an error set now would stand as the attempt's first and shut out a real one later.
        recordExitError(context, map, event);
    }
};

class VXStateFinalizePairing : public VXState {
    VX_KIND(VXStateFinalizePairing, VXStateNameFinalizePairing)
    VX_TABLE({{{VXStateMachineEventQlxLocalPairingSetupCompleted}, VXStateNamePaired},
              {{VXStateMachineEventQlxLocalPairingAPIFailure, VXStateMachineEventRestarted,
                VXStateMachineEventQIPCAbortPairing, VXStateMachineEventDiskFull},
               TRM}})

    std::optional<std::string> entryEvent(const Context& context, const std::string&) const override {
        // Both steps are listed before the local setup starts, so a setup that fails or is cut
        // short leaves them in the database.
        addStep(context, VXRecoveryStepNimbrelDeletePaymentCards::init());
        addStep(context, VXRecoveryStepTriggerHealthSync::init());
        auto delegate = context->delegate();
        if (!delegate) return std::nullopt;
        std::weak_ptr<VXStateMachineDelegate> weakDelegate = delegate;
        std::weak_ptr<VXStateMachineState> weakContext = context;
        // Weak pointers, because the answer can come after the delegate or the context is gone. A
        // lost delegate ends the matter silently; with a lost context, or one without a device ID,
        // a default KQUUID is passed on.
        delegate->QLXLocalPairingSetupCompletedWithBlock([weakDelegate, weakContext](bool succeeded) {
            // The answer comes on another queue; the context lives on the daemon's.
            VXQueue::registryDaemonQueue()->dispatchAsync([weakDelegate, weakContext, succeeded] {
                auto daemon = weakDelegate.lock();
                if (!daemon) return;
                if (!succeeded) {
                    daemon->processEvent(VXStateMachineEventQlxLocalPairingAPIFailure);
                    return;
                }
                auto ctx = weakContext.lock();
                const KQUUID pairingID = ctx && ctx->deviceID() ? *ctx->deviceID() : KQUUID();
                // Order matters: the OOB key goes before the event is processed, and the event is
                // sent only from the completion, so paired is not entered before the pairing has
                // been set.
                daemon->setIsPairedWithPairingIDWithCompletion(true, pairingID, [weakDelegate, weakContext] {
                    if (auto c = weakContext.lock()) c->setOperationOOBKey(std::nullopt);
                    if (auto d = weakDelegate.lock()) {
                        d->processEvent(VXStateMachineEventQlxLocalPairingSetupCompleted);
                        d->clearPairingTransaction();
                    }
                });
            });
        });
        return std::nullopt;
    }
};

#undef VX_BLUETOOTH_TABLE
#undef VX_KIND
#undef VX_TABLE

}  // namespace

// Each call builds fresh instances. A new state class has to be added here as well, or a table
// could name a state the machine has no kind for.
std::vector<VXStateRef> VXPairingStateKinds() {
    return {
        VXStateUnpaired::make(),
        VXStateTriggerRecoveryManager::make(),
        VXStatePaired::make(),
        VXStatePairedCompatibilityUpdateState::make(),
        VXStatePairedConfigureState::make(),
        VXStateBluetoothAdvertising::make(),
        VXStateBluetoothDiscovering::make(),
        VXStateCompleteBTQLXPairing::make(),
        VXStateMigrationCheckState::make(),
        VXStateCompatibilityCheckState::make(),
        VXStateCompatibilityUpdateState::make(),
        VXStateConfigureState::make(),
        VXStateEnablingDaemons::make(),
        VXStateFinalizePairing::make(),
    };
}

void VXRegisterPairingStates() { VXStateMachine::setStateKindProvider(&VXPairingStateKinds); }
