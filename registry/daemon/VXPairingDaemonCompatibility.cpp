// The active watch's compatibility state: from the watch's versions and the
// pairing state, its device-link traffic classes, sending it to the watch,
// the watch's mode requests, the version-4 workaround and the override logs.

#include "platform/core/KQDate.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQPersistentTimer.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr uint64_t kNotReported = 0x7FFFFFFFFFFFFFFFull;
constexpr const char* kResendTimerIdentifier = "com.orvane.veskaregistryd.timer.compatibilitystateresend";
// These numbers do not decide compatibility. They are the left-hand side of the override log,
// while the versions in force come from VXPairingCompatibilityVersionInfo.
constexpr int64_t kBuiltInMinimum = 10, kBuiltInMaximum = 11, kBuiltInQuickSwitchMinimum = 6;
}  // namespace

// States 1 to 4 have a traffic class. Any other number, 0 included, gives nullopt, and the caller
// then sets no class.
std::optional<std::string> VXPairingDaemon::getCompatibilityStateString(uint16_t compatibilityState) {
    switch (compatibilityState) {
        case 1: return "com.orvane.qlx.trafficclass.veskaregistry.check";
        case 2: return "com.orvane.qlx.trafficclass.veskaregistry.update";
        case 3: return "com.orvane.qlx.trafficclass.veskaregistry.configure";
        case 4: return "com.orvane.qlx.trafficclass.all";
        default: return std::nullopt;
    }
}

VXRemoteObjectTrafficClassesRef VXPairingDaemon::trafficClassesWithCompatibilityState(uint16_t compatibilityState) {
    auto classes = VXRemoteObjectTrafficClasses::init();
    if (auto name = getCompatibilityStateString(compatibilityState)) classes->setTrafficClasses({*name});
    // State 2 alone drops traffic outside its class. In state 3, for example, the configure class
    // is set but unmatched traffic is not dropped.
    classes->setShouldDropUnmatchingTraffic(compatibilityState == 2);
    return classes;
}

// Judges the versions alone: 0 when there is no device or it reported no version, 2 when its
// version lies outside the phone's range, 4 when it fits. The pairing state is brought in later by
// combinedCompatibilityStateWithVersionCompatibilityState.
uint16_t VXPairingDaemon::compatibilityStateWithQLXDeviceShouldForce(const VXImmutableQLXDeviceRef& device, bool) {
    if (!device) return 0;
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    const uint64_t maximum = device->maxCompatibilityVersion();
    const uint64_t phoneMax = static_cast<uint64_t>(versions->maxPairingCompatibilityVersion());
    // Without a reported maximum the pairing protocol version is judged instead, against a minimum
    // that depends on the watch's chip. An unknown chip counts as 0.
    if (maximum == kNotReported) {
        const uint64_t protocol = device->pairingProtocolVersion();
        if (protocol == kNotReported) return 0;
        const auto chipID = static_cast<int64_t>(chipIDOfActiveDevice().value_or(0));
        const uint64_t phoneMin = static_cast<uint64_t>(versions->minPairingCompatibilityVersionForChipID(chipID));
        return (protocol < phoneMin || protocol > phoneMax) ? 2 : 4;
    }
    const uint64_t phoneMin = static_cast<uint64_t>(versions->minPairingCompatibilityVersion());
    // Both ends belong to the range. With a phone range of 10 to 11, a watch reporting 10 or 11
    // gives 4, while 9 or 12 gives 2.
    return (maximum < phoneMin || maximum > phoneMax) ? 2 : 4;
}

// The lower of the two states wins, so neither side can open more than the other allows. Pairing
// state 4 with version state 2 gives 2, and pairing state 1 with version state 4 gives 1. A
// version state of 0 gives 0.
uint16_t VXPairingDaemon::combinedCompatibilityStateWithVersionCompatibilityState(uint16_t versionCompatibilityState) {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    uint16_t pairing = state ? state->compatibilityState() : 0;
    // A machine without a state, or one whose state is 0, counts as 1, so a known version still
    // leaves the check class open.
    if (pairing == 0) pairing = 1;
    // An active recovery replaces the pairing state with 3, whatever it was. The minimum still
    // applies, so a version state of 2 stays 2.
    if (activeRecoveryManager_ && activeRecoveryManager_->isRecoveryActive()) pairing = 3;
    return std::min(pairing, versionCompatibilityState);
}

// ---- sending the state to the watch

void VXPairingDaemon::requestTrovikTransitionToCompatibilityState() {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    requestTrovikTransitionToCompatibilityState(state ? state->compatibilityState() : 0);
}

// A state that differs from the last one sent goes out at once and cancels a waiting resend. The
// same state asked for again within the fold time is not sent now but left to one timer. After
// that time it is sent directly again. State 0 is never sent.
void VXPairingDaemon::requestTrovikTransitionToCompatibilityState(uint16_t compatibilityState) {
    if (compatibilityState == 0) return;
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (!state) return;
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    const double lastDate = state->lastCompatibilityStateDateSentToTrovik();
    // A last date of 0 means nothing has been sent yet, so the first request is not folded.
    if (lastDate != 0 && now - lastDate <= kCompatibilityStateFoldSeconds &&
        compatibilityState == state->lastCompatibilityStateSentToTrovik()) {
        scheduleSendCompatibilityState();
        return;
    }
    // State and date are recorded together, as the fold test above reads both and the timer's
    // resend reads the state.
    state->setLastCompatibilityStateSentToTrovik(compatibilityState);
    state->setLastCompatibilityStateDateSentToTrovik(now);
    KQLogDefault(log(), "requestTrovikTransitionToCompatibilityState: %d", static_cast<int>(compatibilityState));
    const auto bluetoothID = _bluetoothIDOfActiveDevice();
    if (qlxService_ && bluetoothID) qlxService_->sendPairingModeRequestToQLXBTUUIDWithSentBlock(compatibilityState, *bluetoothID, nullptr);
    // The timer would only repeat the state that was just replaced or renewed, so it is dropped.
    cancelSendCompatibilityState();
}

void VXPairingDaemon::scheduleSendCompatibilityState() {
    // A running timer is kept and not pushed back. Five repeats within the fold time lead to one
    // resend, timed from the first repeat.
    if (trovikSetCompatibilityStateTimer_) return;
    trovikSetCompatibilityStateTimer_ = KQPersistentTimer::initWithTimeInterval(
        kCompatibilityStateFoldSeconds, kResendTimerIdentifier, [weak = kq::weakSelf(this)](const KQPersistentTimerRef&) {
            if (auto self = weak.lock()) self->_resendCompatibilityState();
        });
    trovikSetCompatibilityStateTimer_->setMinimumEarlyFireProportion(1.0);
    trovikSetCompatibilityStateTimer_->scheduleInQueue(daemonQueue()->queue());
}

void VXPairingDaemon::cancelSendCompatibilityState() {
    if (trovikSetCompatibilityStateTimer_) trovikSetCompatibilityStateTimer_->invalidate();
    trovikSetCompatibilityStateTimer_.reset();
}

// Sends the last recorded state again when the timer fires. The state is read inside the
// dispatched block, so a newer one recorded in the meantime is the one that goes out.
void VXPairingDaemon::_resendCompatibilityState() {
    const auto bluetoothID = _bluetoothIDOfActiveDevice();
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), bluetoothID] {
        auto self = weak.lock();
        if (!self) return;
        // Clears the timer even if nothing can be sent below; otherwise
        // scheduleSendCompatibilityState would find it and never set another.
        self->cancelSendCompatibilityState();
        auto state = self->activeMachine_ ? self->activeMachine_->state() : nullptr;
        const uint16_t last = state ? state->lastCompatibilityStateSentToTrovik() : 0;
        if (last == 0 || !bluetoothID || !self->qlxService_) return;
        self->qlxService_->sendPairingModeRequestToQLXBTUUIDWithSentBlock(last, *bluetoothID, nullptr);
    });
}

// ---- the watch's mode requests

void VXPairingDaemon::qipcEnterCompatibilityStateWithDeviceID(int64_t compatibilityState, KQUUID pairingID) {
    // A client's number wider than a state must not wrap into one.
    if (compatibilityState < 0 || compatibilityState > UINT16_MAX) {
        KQLogError(log(), "_enterCompatibilityState ignoring request for compatibility state %lld",
                   static_cast<long long>(compatibilityState));
        return;
    }
    _enterCompatibilityStateWithDeviceID(static_cast<uint16_t>(compatibilityState), pairingID);
}

void VXPairingDaemon::_enterCompatibilityStateWithDeviceID(uint16_t compatibilityState, const KQUUID& pairingID) {
    KQLogDefault(log(), "_enterCompatibilityState: deviceID=%{public}@ withCompatibilityState=%d", pairingID.UUIDString(),
                 static_cast<int>(compatibilityState));
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    // The request counts only for the watch the active machine stands for. One naming another
    // watch is logged and dropped.
    if (!state || state->deviceID() != pairingID) {
        KQLogError(log(), "_enterCompatibilityState with unknown device %{public}@ ignored", pairingID.UUIDString());
        return;
    }
    if (compatibilityState == 4) {
        KQTracePoint(0x2BBA01B8);
        processEvent("QIPCPairingModeRequestNormal");
    } else if (compatibilityState == 3) {
        // Configure needs the version check first, and its answer comes later on the daemon queue.
        // The machine is therefore looked up again inside, as it may have changed or gone by then.
        getIsVersionMismatchedWithBlock([weak = kq::weakSelf(this)](bool mismatched) {
            daemonQueue()->dispatchAsync([weak, mismatched] {
                auto self = weak.lock();
                auto state = self && self->activeMachine_ ? self->activeMachine_->state() : nullptr;
                if (!state) return;
                // A mismatch aborts only while pairing is under way. A watch that is not pairing
                // gets the configure event even when its versions do not match.
                if (mismatched && state->isPairing())
                    self->abortPairingDevicesNotCompatible();
                else
                    self->processEvent("QIPCPairingModeRequestConfigure");
            });
        });
    } else {
        KQLogError(log(), "_enterCompatibilityState ignoring request for compatibility state %d",
                   static_cast<int>(compatibilityState));
    }
}

// ---- the version-4 workaround

bool VXPairingDaemon::shouldVersion4CompatibilityBeEnabled() {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    return state && state->remotePairingVersion() == 4;
}

// On when the remote version is 4 and the watch is almost paired, paired, or allowed to connect
// during pairing.
bool VXPairingDaemon::version4CompatibilityWorkaround() {
    if (!shouldVersion4CompatibilityBeEnabled()) return false;
    // The state needs no null check here, because the test above has already returned false when
    // it is missing.
    auto state = activeMachine_->state();
    return activeMachine_->isAlmostPaired() || state->isPaired() || state->shouldAllowConnectionDuringPairing();
}

int64_t VXPairingDaemon::version4CompatibilityWorkaroundVersion() { return version4CompatibilityWorkaround() ? 0 : 4; }

// Has to run again whenever the remote version or the pairing state changes, because the stored
// version is worked out from both at the moment of the call.
void VXPairingDaemon::updateLegacyPairingCompatibilityVersion() {
    VXPairingCompatibilityVersionInfo::systemVersions()->setPairingCompatibilityVersion(
        version4CompatibilityWorkaroundVersion());
}

// The stored legacy version is brought up to date in any case. The message to the watch goes out
// only while the workaround holds, and later on the daemon queue.
void VXPairingDaemon::pushVersion4CompatibilityMessageIfNeeded() {
    updateLegacyPairingCompatibilityVersion();
    if (!version4CompatibilityWorkaround()) return;
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        auto self = weak.lock();
        if (!self) return;
        self->qlxSendPropertiesThisIsAllOfThem(
            KQDictionary{{VXDevicePropertyPairingCompatibilityVersion, self->maxPairingCompatibilityVersion()}}, false);
    });
}

void VXPairingDaemon::qipcTriggerVersion4Workaround() { pushVersion4CompatibilityMessageIfNeeded(); }

// ---- overrides

void VXPairingDaemon::logIfVersionsAreOverridden() {
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    if (versions->isOverrideActive()) {
        // The chip matters because the two minimums are looked up for it; with no known chip they
        // are looked up for 0.
        const auto chipID = static_cast<int64_t>(chipIDOfActiveDevice().value_or(0));
        KQLogError(log(),
                   "Local compatibility versions have been overridden via defaults at com.orvane.VeskaRegistry. min: "
                   "%lld->%lld  max: %lld->%lld  qsMin: %lld->%lld",
                   static_cast<long long>(kBuiltInMinimum),
                   static_cast<long long>(versions->minPairingCompatibilityVersionForChipID(chipID)),
                   static_cast<long long>(kBuiltInMaximum),
                   static_cast<long long>(versions->maxPairingCompatibilityVersion()),
                   static_cast<long long>(kBuiltInQuickSwitchMinimum),
                   static_cast<long long>(versions->minQuickSwitchPairingCompatibilityVersionForChipID(chipID)));
    }
    // The remote overrides are read once per daemon object, so a preference changed later is not
    // noticed. The local override above is asked for on each call.
    if (!remoteVersionOverridesRead_) {
        remoteVersionOverridesRead_ = true;
        auto prefs = KQPreferences::sharedInstance();
        bool hasMin = false, hasMax = false;
        const KQValue min = prefs->valueForKey("com.orvane.qlx", "pairedMinCompatibilityVersion", &hasMin);
        const KQValue max = prefs->valueForKey("com.orvane.qlx", "pairedMaxCompatibilityVersion", &hasMax);
        // One key is enough to count as an override, and the missing one is logged as 0. With just
        // a minimum of 5 set, the pair is 5 and 0.
        if (hasMin || hasMax)
            remoteVersionOverrides_ = std::make_pair(hasMin ? min.integerValue() : 0, hasMax ? max.integerValue() : 0);
    }
    if (!remoteVersionOverrides_) return;
    KQLogError(log(),
               "Remote compatibility versions have been overridden via defaults at com.orvane.qlx. min: %lld  max: "
               "%lld. Look in logs to find the real remote versions.",
               static_cast<long long>(remoteVersionOverrides_->first),
               static_cast<long long>(remoteVersionOverrides_->second));
}
