// Switching the active watch: the one entry of every switch, the last-chance
// health sync, the device-link switch with its retries, the end of a switch,
// the callers waiting for its result and the repair at launch.

#include "platform/core/KQString.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/statemachine/VXUnixProcessSignaler.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXOSTransaction.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
std::string uuidText(const std::optional<KQUUID>& id) { return id ? id->UUIDString() : std::string("(null)"); }
}  // namespace

// Stands in for the device link's own result when the state machine could not be switched; see the
// end of a switch below.
KQErrorRef VXPairingDaemon::switchingFailureError() {
    return KQError::make(kSwitchFailureDomain, kSwitchFailureCode, {{"englishMessage", "switching failure in VeskaRegistry"}});
}

// ---- the entry

void VXPairingDaemon::_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
    const std::optional<KQUUID>& pairingID, bool force, int64_t switchType, ErrorReply completion) {
    // A request leaves this method in one of several ways: answered at once, turned into a reload
    // of the state machine, refused because of an assertion, parked until a running health sync
    // ends, or started as a switch with or without such a sync. The order of the checks matters,
    // since the target is recorded only after the assertion check has passed.
    KQLogDefault(log(), "Switching active device to: %{public}@ forceVXSwitch=%@", uuidText(pairingID), KQString::yesNo(force));
    std::optional<KQUUID> active;
    bool archived = false;
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        const auto& collection = history->deviceCollection();
        active = collection->activeDeviceID();
        // No watch, or a watch the collection does not know, leaves archived false, so such a
        // request goes on to the normal path.
        if (!pairingID) return;
        if (auto device = collection->objectForKeyedSubscript(*pairingID)) archived = device->isArchived();
    });

    // The test for a value keeps a request for no watch from matching an empty active ID, as two
    // empty optionals are equal. During a switch this branch is not taken, because the registry's
    // active watch may not be where the switch ends. An archived target also comes here, without
    // the device link being asked to switch.
    if (!isSwitchingDevices_ && ((pairingID && pairingID == active) || archived)) {
        KQLogDefault(log(), "%{public}@ Switch request ignored because desired device already selected",
                     uuidText(pairingID));
        auto state = activeMachine_ ? activeMachine_->state() : nullptr;
        // The state machine is already loaded for this watch, so the caller gets success straight
        // away. Otherwise the machine is reloaded, although the active watch stays the same.
        if (state && activeRecoveryManager_ && state->deviceID() && state->deviceID() == pairingID) {
            if (completion) completion(nullptr);
            return;
        }
        KQLogDefault(log(), "%{public}@ Switch request- reloading state machine", uuidText(pairingID));
        // The flag and the suspension belong together: _finishDeviceSwitch resumes the queue only
        // if the flag was set. Suspending before the caller is added makes it wait for the
        // reload's result rather than be answered at once.
        isSwitchingDevices_ = true;
        _suspendSwitchCompletionQueue();
        switchTargetDevice_ = pairingID;
        _addSwitchCompletionBlock(std::move(completion));
        _endDeviceSwitchWithDeviceIDShouldForceWithErrorJustLoadStateMachine(pairingID, force, nullptr, true);
        return;
    }

    bool asserted = false;
    std::optional<KQUUID> pinned;
    KQQueue::main()->sync([&] {
        auto manager = VXActiveDeviceAssertionManager::sharedInstance();
        asserted = manager->hasActiveAssertion();
        pinned = manager->assertedPairingID();
    });
    // A pin on watch A lets requests for A through. A request for B gets error 34, unless it is
    // forced, in which case all assertions are released and the switch goes on.
    if (asserted && pairingID != pinned) {
        if (!force) {
            KQLogDefault(log(), "%{public}@ Switch blocked due to assertion", uuidText(pairingID));
            if (completion) completion(vxGetPairingError(34));
            return;
        }
        KQLogDefault(log(), "Switch forced- assertions blown away!");
        KQQueue::main()->sync([] { VXActiveDeviceAssertionManager::sharedInstance()->releaseAllAssertions(); });
    }

    // A repeated request for the target of the running switch is not reported to the tracker
    // again, and neither is a request for no watch. The old target is still needed as an argument
    // here, so this comes before the assignment below.
    if (!(isSwitchingDevices_ && switchTargetDevice_ == pairingID) && pairingID)
        neighbours_->switchTrackerReceivedUserSwitchRequest(*pairingID, switchTargetDevice_,
                                                            static_cast<uint32_t>(switchType));
    // A running switch compares its own target with this field when it nears its end. If A is
    // under way and B is asked for now, the B request joins the queue of waiting callers, and the
    // mismatch later restarts the run towards B.
    switchTargetDevice_ = pairingID;

    // A forced switch does not wait for the health sync, even if one is already running.
    if (force) {
        _initiateDeviceSwitchShouldForceWithBlock(true, std::move(completion));
        return;
    }
    if (salvexLastChanceSyncInProgress_) {
        // The sync's end starts the switch towards the newest target; this caller waits for its result.
        if (completion) lastChanceSyncWaiters_.push_back(std::move(completion));
        return;
    }
    if (!switchTargetDevice_) {
        KQLogDefault(log(), "%{public}@ Skipping Salvex last chance sync, nil switch target device", uuidText(active));
        _initiateDeviceSwitchShouldForceWithBlock(false, std::move(completion));
        return;
    }
    if (!healthStore_) healthStore_ = XJHealthStore::init();
    auto linked = qlxService_ ? qlxService_->defaultPairedDevice() : nullptr;
    std::optional<KQUUID> linkedPairingID;
    if (linked) {
        // The link knows its device by Bluetooth ID and the registry by pairing ID, so the map is
        // needed to compare the two. An unknown ID leaves linkedPairingID empty.
        auto found = bluetoothIDToPairingID_.find(linked->kquuid());
        if (found != bluetoothIDToPairingID_.end()) linkedPairingID = found->second;
    }
    // The sync needs the watch being left, so it is tried only when the active watch is the one on
    // the link and is connected. Otherwise the switch starts without delay.
    if (active && active == linkedPairingID && linked->isConnected()) {
        _runLastChanceSyncForDeviceID(*active, force, std::move(completion));
        return;
    }
    KQLogDefault(log(), "%{public}@ Skipping Salvex last chance sync, no connectivity", uuidText(active));
    _initiateDeviceSwitchShouldForceWithBlock(false, std::move(completion));
}

void VXPairingDaemon::_runLastChanceSyncForDeviceID(const KQUUID& leaving, bool force, ErrorReply completion) {
    // Set before the sync starts, so that later unforced requests join the waiting list instead of
    // starting a second sync. isSwitchingDevices_ is not set by this step; the switch proper
    // begins when the sync ends.
    salvexLastChanceSyncInProgress_ = true;
    KQLogDefault(log(), "%{public}@ Kicking off Salvex last chance sync on switch-away", leaving.UUIDString());
    healthStore_->waitForLastChanceSyncWithDevicePairingIDTimeoutCompletion(
        leaving, kLastChanceSyncTimeoutSeconds,
        [weak = kq::weakSelf(this), force, completion = std::move(completion)](bool, KQErrorRef error) {
            // The daemon's switch state is handled on the daemon queue, so the completion hops
            // there first. Whether the sync succeeded does not matter: its error is logged and the
            // switch goes on, as a failed sync must not keep the user on the old watch.
            daemonQueue()->dispatchAsync([weak, force, completion, error] {
                auto self = weak.lock();
                if (!self) return;
                self->salvexLastChanceSyncInProgress_ = false;
                KQLogDefault(log(), "Salvex last chance sync handler completed (%{public}@), resuming switch to %{public}@",
                             vx_safeDescription(error), uuidText(self->switchTargetDevice_));
                // The request that started the sync first, then those that joined it, in order.
                std::vector<ErrorReply> waiting;
                if (completion) waiting.push_back(completion);
                // The exchange empties the list while taking it over, so a joined caller is
                // answered once and a later sync starts with an empty list.
                for (auto& joined : std::exchange(self->lastChanceSyncWaiters_, {})) waiting.push_back(std::move(joined));
                ErrorReply all;
                // Without waiting callers the combined reply stays empty, and the functions it is
                // passed to check for that. Only non-empty replies enter the list, so the loop can
                // call them unchecked.
                if (!waiting.empty())
                    all = [waiting](KQErrorRef result) {
                        for (const auto& reply : waiting) reply(result);
                    };
                // Unpairing may have begun while the sync ran. The switch is then dropped, and the
                // first caller and the joined ones all get error 21.
                if (self->activeRecoveryManager_ && self->activeRecoveryManager_->isRecoveryActive()) {
                    KQLogDefault(log(), "Salvex last chance sync completed, but we're unpairing now. Ignoring previous "
                                        "switch request.");
                    if (all) all(vxGetPairingError(21));
                    return;
                }
                self->_initiateDeviceSwitchShouldForceWithBlock(force, std::move(all));
            });
        });
}

// ---- starting, joining and restarting

void VXPairingDaemon::_initiateDeviceSwitchShouldForceWithBlock(bool force, ErrorReply completion) {
    // The form for new requests: neither a restart nor a link retry, so it joins a running switch
    // if there is one.
    _initiateDeviceSwitchShouldForceRestartQlxRestartWithBlock(force, false, false, std::move(completion));
}

void VXPairingDaemon::_initiateDeviceSwitchShouldForceRestartQlxRestartWithBlock(bool force, bool restart,
                                                                                bool qlxRestart,
                                                                                ErrorReply completion) {
    KQLogDefault(log(), "switchTargetDevice=%{public}@ restart=%@", uuidText(switchTargetDevice_), KQString::yesNo(restart));
    // A new request during a switch does not start a second run. Its caller waits in the suspended
    // queue, and a changed target is picked up at the end of the current run. A restart comes from
    // the running switch itself and must get past this check.
    if (isSwitchingDevices_ && !restart) {
        _addSwitchCompletionBlock(std::move(completion));
        return;
    }
    auto weak = kq::weakSelf(this);
    // Used at once by a restart, or after the state change has been published for a new switch. It
    // is mutable so that the completion can be moved out, which makes it good for one call.
    auto run = [weak, force, qlxRestart, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->_addSwitchCompletionBlock(std::move(completion));
        daemonQueue()->dispatchAsync([weak, force, qlxRestart] {
            auto self = weak.lock();
            if (!self) return;
            // A retry after a link failure keeps the remaining count, or it could go on retrying
            // for ever. A new switch, or a restart towards another target, gets the full number
            // again.
            if (!qlxRestart) self->qlxSwitchRetryCounter_ = kQLXSwitchRetries;
            // Read after the hop to the daemon queue, so the run takes the newest target. From
            // here on the run carries this copy and compares it with the field later.
            const auto target = self->switchTargetDevice_;
            if (!target) {
                self->_runSwitchTowardsDeviceID(target, force);
                return;
            }
            // This is called with false before the run and with true at the end when there is a
            // target. The run waits for the answer but goes on whatever error it brings.
            self->neighbours_->rootCommanderEnableVeskaDaemons(false, daemonQueue()->queue(),
                                                               [weak, target, force](KQErrorRef) {
                                                                   if (auto self = weak.lock())
                                                                       self->_runSwitchTowardsDeviceID(target, force);
                                                               });
        });
    };
    // A restart still holds the vote, the transaction and the suspension of the original start.
    // Taking them again would leave the queue suspended once more than the single resume at the
    // end undoes.
    if (restart) {
        run();
        return;
    }
    // From here the switch counts as running. The vote and the transaction are kept in members
    // because they must outlast many asynchronous steps; the last steps of _finishDeviceSwitch let
    // them go.
    isSwitchingDevices_ = true;
    switchingStatusCodeVote_ = election_ ? election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeSwitching)
                                         : nullptr;
    switchingTransaction_ = VXOSTransaction::transactionWithName("switching");
    // Suspended before the publication, so a request joining meanwhile also waits for the result.
    _suspendSwitchCompletionQueue();
    notifyStateChangedWithCompletion(std::move(run));
}

// ---- the run towards the target

void VXPairingDaemon::_runSwitchTowardsDeviceID(const std::optional<KQUUID>& target, bool force) {
    // Looks up the target's Bluetooth ID and asks the device link to switch to it. The values are
    // copied out of the read block, and the work itself is queued afterwards rather than done
    // inside the read.
    bool found = false;
    KQValue bluetoothID;
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        if (!target) return;
        auto device = history->deviceCollection()->objectForKeyedSubscript(*target);
        if (!device) return;
        found = true;
        bluetoothID = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
        broadcastActiveDeviceChipIDFrom(device->valueForProperty(VXDevicePropertyChipID), "Preparing to switch watches");
    });
    auto weak = kq::weakSelf(this);
    // A target can disappear from the registry between the request and this point. The link is
    // then left alone and the switch ends with error 5.
    if (!found) {
        daemonQueue()->dispatchAsync([weak, target, force] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(log(), "Desired switch-to device %{public}@ was deleted", uuidText(target));
            self->_endDeviceSwitchWithDeviceIDShouldForceWithErrorJustLoadStateMachine(target, force,
                                                                                      vxGetPairingError(5), true);
        });
        return;
    }
    daemonQueue()->dispatchAsync([weak, target, force, bluetoothID] {
        auto self = weak.lock();
        if (!self) return;
        // Without a Bluetooth ID the link has nothing to switch to. The state machine and the
        // registry still move to the target, and the callers get no error from this step.
        if (!bluetoothID.isUUID()) {
            KQLogDefault(log(), "Desired switch-to device %{public}@ doesn't have a bluetooth ID, can't switch QLX",
                         uuidText(target));
            self->_endDeviceSwitchWithDeviceIDShouldForceWithErrorJustLoadStateMachine(target, force, nullptr, true);
            return;
        }
        const KQUUID identifier = bluetoothID.uuidValue();
        KQLogDefault(log(), "for switch to %{public}@ - Calling QLXLocalPairingSwitchActivePairedDevice(%{public}@)",
                     uuidText(target), identifier.UUIDString());
        // The tracker is told before the call and again in the completion, so the two reports
        // enclose the link's work.
        self->neighbours_->switchTrackerCalledQLXSwitch(*target);
        QLXLocalPairingSwitchActivePairedDevice(
            identifier,
            [weak, target, force, identifier](KQErrorRef error) {
                auto self = weak.lock();
                if (!self) return;
                self->neighbours_->switchTrackerReceivedQLXSwitchCompletion();
                KQLogDefault(log(),
                             "for switch to %{public}@ - QLXLocalPairingSwitchActivePairedDevice(%{public}@) completion "
                             "block %{public}@",
                             uuidText(target), identifier.UUIDString(), vx_safeDescription(error));
                // The counter allows kQLXSwitchRetries further attempts after the first. With a
                // value of 3, the link would be tried four times, and the fourth error would be
                // passed on to the end of the switch.
                if (error && self->qlxSwitchRetryCounter_ != 0) {
                    --self->qlxSwitchRetryCounter_;
                    KQLogDefault(log(), "restarting switch to %{public}@ (failure %{public}@ detected during QLX switch)",
                                 uuidText(target), vx_safeDescription(error));
                    daemonQueue()->dispatchAsync([weak, force] {
                        // No completion is handed over, because the callers are still waiting in
                        // the suspended queue and will get the result of the last attempt.
                        if (auto self = weak.lock())
                            self->_initiateDeviceSwitchShouldForceRestartQlxRestartWithBlock(force, true, true, nullptr);
                    });
                    return;
                }
                // Reached on success or once the retries are used up. A link error does not stop
                // the state machine and the registry from moving to the target; it is reported to
                // the callers at the end.
                self->_endDeviceSwitchWithDeviceIDShouldForceWithErrorJustLoadStateMachine(target, force, error, false);
            },
            daemonQueue()->queue());
    });
}

// ---- the end of a switch

void VXPairingDaemon::_endDeviceSwitchWithDeviceIDShouldForceWithErrorJustLoadStateMachine(
    const std::optional<KQUUID>& target, bool force, KQErrorRef error, bool justLoad) {
    KQLogDefault(log(), "_endDeviceSwitchWithDeviceID: deviceID=%{public}@", uuidText(target));
    auto weak = kq::weakSelf(this);
    // Switches the state machine, then asks for the daemons and finishes. It is kept as a block
    // because a full switch must first get a registry write out of the way, while a plain reload
    // runs it directly.
    auto switchSlots = [weak, target, force, error, justLoad] {
        auto self = weak.lock();
        if (!self) return;
        self->switchStateMachineWithCompletion(target, [weak, target, force, error, justLoad](bool switched) {
            auto self = weak.lock();
            if (!self) return;
            // A newer request may have changed the target while the machine was switching. The run
            // starts over towards it without answering anybody, so the callers of both requests
            // hear the result of the final target.
            if (self->switchTargetDevice_ != target) {
                KQLogDefault(log(), "restarting switch switchTargetDevice=%{public}@",
                             uuidText(self->switchTargetDevice_));
                daemonQueue()->dispatchAsync([weak, force] {
                    if (auto self = weak.lock())
                        self->_initiateDeviceSwitchShouldForceRestartQlxRestartWithBlock(force, true, false, nullptr);
                });
                return;
            }
            // A failed machine switch outweighs the link's result; a successful one passes on the
            // link's error, or null.
            const KQErrorRef result = switched ? error : switchingFailureError();
            self->neighbours_->rootCommanderEnableVeskaDaemons(
                target.has_value(), daemonQueue()->queue(), [weak, target, force, result, justLoad](KQErrorRef) {
                    if (auto self = weak.lock()) self->_finishDeviceSwitch(target, force, result, justLoad);
                });
        });
    };
    if (justLoad) {
        switchSlots();
        return;
    }
    // The active mark is taken away before the machine changes, and _finishDeviceSwitch sets it
    // for the new watch. The write is asynchronous, so the next step goes through
    // _afterRegistryWrites instead of simply following this call.
    grabRegistryWithWriteBlockAsync([weak](const Collection& collection, const SecureStore&) {
        auto self = weak.lock();
        if (!self) return std::shared_ptr<VXDeviceCollectionDiff>();
        auto diffs = self->_diffsForSetIsActiveWithPairingIDInCollection(false, std::nullopt, collection);
        return diffs ? VXDeviceCollectionDiff::initWithDiffs(std::move(*diffs)) : nullptr;
    });
    _afterRegistryWrites(std::move(switchSlots));
}

// The daemons have answered: the device link's messages, the registry's active
// watch, the service objects, the machine and then the waiting callers.
void VXPairingDaemon::_finishDeviceSwitch(const std::optional<KQUUID>& target, bool force, KQErrorRef result,
                                          bool justLoad) {
    if (target && qlxService_) qlxService_->redeliverMessages();
    // Checked a second time, since the target may have changed again while the daemons were
    // answering. isSwitchingDevices_ is still set at this point, so the restart carries on the
    // same switch.
    if (switchTargetDevice_ != target) {
        KQLogDefault(log(), "restarting switch switchTargetDevice=%{public}@", uuidText(switchTargetDevice_));
        _initiateDeviceSwitchShouldForceRestartQlxRestartWithBlock(force, true, false, nullptr);
        return;
    }
    // A reload did not move the device link, so the relay process is left running in that case.
    if (!justLoad) VXUnixProcessSignaler::killProcessNamed(kSwitchRelayProcessName);
    // New requests no longer join this switch from here on, although the vote, the transaction and
    // the queue's suspension are held until the steps below are done. The old value is kept so
    // that the queue is resumed only by an end that belongs to a started switch.
    const bool wasSwitching = std::exchange(isSwitchingDevices_, false);
    grabRegistryWithWriteBlockAsync([weak = kq::weakSelf(this), target](const Collection& collection,
                                                                       const SecureStore&) {
        auto self = weak.lock();
        if (!self) return std::shared_ptr<VXDeviceCollectionDiff>();
        auto diffs = self->_diffsForSetIsActiveWithPairingIDInCollection(true, target, collection);
        return diffs ? VXDeviceCollectionDiff::initWithDiffs(std::move(*diffs)) : nullptr;
    });
    // The services, the state machine and the callers' answers come after the write, so that the
    // registry already names the new active watch when they act on it.
    _afterRegistryWrites([weak = kq::weakSelf(this), target, result, wasSwitching] {
        auto self = weak.lock();
        if (!self) return;
        // Without a target the three link services are marked disconnected. The cloud service
        // stays in use either way.
        const bool disconnected = !target.has_value();
        for (const VXRemoteObjectRef& service : std::vector<VXRemoteObjectRef>{
                 self->qlxServiceClassA_, self->qlxServiceClassC_, self->qlxService_})
            if (service) service->setDisconnected(disconnected);
        if (self->qlxServiceCloud_) self->qlxServiceCloud_->setDisconnected(false);
        // If the link was already on the target, there may be no change for it to report. The
        // tracker is therefore told here, and told of the connection too if there is one.
        if (auto linked = self->qlxService_ ? self->qlxService_->defaultPairedDevice() : nullptr) {
            auto found = self->bluetoothIDToPairingID_.find(linked->kquuid());
            if (found != self->bluetoothIDToPairingID_.end() && found->second == self->switchTargetDevice_) {
                KQLogDefault(log(), "QLX Early Connection (may have been a null switch");
                self->neighbours_->switchTrackerReceivedQLXDevicesChanged(found->second);
                if (linked->isConnected()) self->neighbours_->switchTrackerReceivedQLXConnected(found->second);
            }
        }
        // The order counts: the machine is enabled first, then the switching status is withdrawn,
        // then the change is published, and the callers are answered last. A caller that asks for
        // the state in its reply should find the switch over.
        self->enableStateMachineWithBlock([weak, result, wasSwitching] {
            auto self = weak.lock();
            if (!self) return;
            if (auto vote = std::exchange(self->switchingStatusCodeVote_, nullptr)) vote->invalidate();
            self->notifyStateChangedWithCompletion([weak, result, wasSwitching] {
                auto self = weak.lock();
                if (!self) return;
                // Stored before the queue is resumed, because the waiting blocks read this field
                // when they run.
                self->switchCompletionBlockError_ = result;
                // Clears the result again. The block is queued behind the callers already waiting
                // and makes the same two hops as they do, so they read the error before it is
                // reset, and a caller added after a failed switch does not inherit it.
                VXQueue::switchCompletionBlockQueue()->dispatchAsync([weak] {
                    daemonQueue()->dispatchAsync([weak] {
                        if (auto self = weak.lock()) self->switchCompletionBlockError_ = nullptr;
                    });
                });
                // Opens the queue to the waiting callers and gives up the transaction, as the last
                // act of the switch.
                if (wasSwitching) {
                    self->_resumeSwitchCompletionQueue();
                    self->switchingTransaction_.reset();
                }
            });
        });
    });
}

// ---- the waiting callers

void VXPairingDaemon::_addSwitchCompletionBlock(ErrorReply completion) {
    // Uses the queue as a gate: while it is suspended the block cannot start, so the caller waits
    // for the switch to end. The block then hops to the daemon queue, where the result is read at
    // that moment rather than when the caller was added. If the daemon is gone, the caller gets no
    // error.
    if (!completion) return;
    VXQueue::switchCompletionBlockQueue()->dispatchAsync([weak = kq::weakSelf(this), completion] {
        daemonQueue()->dispatchAsync([weak, completion] {
            auto self = weak.lock();
            completion(self ? self->switchCompletionBlockError_ : nullptr);
        });
    });
}

void VXPairingDaemon::_suspendSwitchCompletionQueue() {
    // Counts the suspensions made here, so that _resumeSwitchCompletionQueue can tell whether one
    // is left to undo. Suspend the queue through this method only, or the count and the queue
    // drift apart.
    ++switchCompletionQueueSuspensions_;
    VXQueue::switchCompletionBlockQueue()->suspend();
}

void VXPairingDaemon::_resumeSwitchCompletionQueue() {
    if (switchCompletionQueueSuspensions_ == 0) return;  // never resume more than was suspended
    --switchCompletionQueueSuspensions_;
    VXQueue::switchCompletionBlockQueue()->resume();
}

// ---- the repair at launch

void VXPairingDaemon::repairTheSwitchOnLaunch(Completion continuation) {
    // Ends a switch that was cut short, where the device link is on one watch and the registry has
    // another as active. The continuation is run whether or not there was anything to repair, and
    // on these early exits through the daemon queue rather than directly.
    auto later = [continuation] {
        if (continuation) daemonQueue()->dispatchAsync(continuation);
    };
    if (statusCode() != VXPairedDeviceRegistryStatusCodeReady || alreadyRepairedTheSwitch_) {
        later();
        return;
    }
    // Set only after the status check has passed, so a call made too early does not use up the one
    // attempt.
    alreadyRepairedTheSwitch_ = true;
    std::optional<KQUUID> mismatched;
    const auto linked = qlxService_ ? qlxService_->defaultPairedDevice() : nullptr;
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        const auto& collection = history->deviceCollection();
        size_t paired = 0;
        collection->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) {
            if (device->isPaired()) ++paired;
        });
        // With fewer than two paired watches there is nothing to switch between, and without a
        // linked device there is nothing to compare with.
        if (paired < 2 || !linked) return;
        collection->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            if (mismatched) return;
            const KQValue stored = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
            // If the link is on watch B while the registry has A as active, B matches the linked
            // ID without being active and becomes the target. The link's choice wins, and the
            // first match is kept.
            if (stored.isUUID() && stored.uuidValue() == linked->kquuid() && !device->isActive()) mismatched = id;
        });
    });
    if (!mismatched) {
        later();
        return;
    }
    KQLogError(log(), "SWITCH MISMATCH resuming switch to %@", mismatched->UUIDString());
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), target = *mismatched, continuation] {
        auto self = weak.lock();
        if (!self) return;
        // Forced, so the repair neither waits for a health sync nor stops at an assertion;
        // assertions on another watch are released. The continuation runs after a failure as well,
        // so a failed repair does not hold up the launch.
        self->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
            target, true, kSwitchTypeRepair, [continuation](KQErrorRef error) {
                KQLogError(log(), "SWITCH MISMATCH switch done with error %@", vx_safeDescription(error));
                if (continuation) continuation();
            });
    });
}
