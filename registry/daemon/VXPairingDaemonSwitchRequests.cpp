// The clients' switch requests (plain, automatic and holding an assertion),
// their assertions, the switch history, and what the daemon does as a switch
// reaches the new watch.

#include <filesystem>

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQProcessTable.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/bulletins/ZMNearbyWatchBulletinProvider.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
// Gives an empty ID a printable form, so the log calls need no check of their own.
std::string uuidText(const std::optional<KQUUID>& id) { return id ? id->UUIDString() : std::string("(null)"); }

// magicSwitchRefusalInCollection looks for this capability on the paired watches, and one paired
// watch without it is enough to refuse the switch.
constexpr const char kMagicSwitchCapability[] = "B8365B0F-C979-491B-86E3-EBAE195F1755";
constexpr double kPingTimeoutSeconds = 120;
constexpr double kActiveWatchBulletinSeconds = 30;

// Reduces the executable path to its last part, so "/usr/libexec/exampled" becomes "exampled". A
// pid with no path, or an empty one, gives "(unknown)", so the caller has a name to pass on in
// either case.
std::string processName(int32_t pid) {
    const auto path = KQProcessTable::executablePath(pid);
    if (!path || path->empty()) return "(unknown)";
    return std::filesystem::path(*path).filename().string();
}
}  // namespace

// ---- switch requests

std::optional<std::string> VXPairingDaemon::magicSwitchRefusalInCollection(const Collection& collection) {
    // Returns the reason for refusing, or nullopt when the switch may go ahead. The text ends up
    // in the log, while the client gets error 39 whatever the reason. A null collection is treated
    // like one without an active watch.
    auto active = collection ? collection->activeDevice() : nullptr;
    if (!active) return "No active device";
    // A value that is not a number counts as 0, so a watch without a usable compatibility state is
    // refused rather than let through.
    const KQValue compatibility = active->valueForProperty(VXDevicePropertyCompatibilityState);
    if ((compatibility.isNumber() ? compatibility.integerValue() : 0) != 4)
        return "Active device not in Normal compatibility state";
    if (active->valueForProperty(VXDevicePropertyRemoteUnpairingStarted).boolValue())
        return "Active device has started remote unpairing";
    std::optional<std::string> reason;
    size_t paired = 0;
    collection->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) {
        // The lambda has no way to stop the enumeration, so once a reason is found the remaining
        // calls return at once. Watches that are not paired neither count nor need the capability.
        if (reason || !device->isPaired()) return;
        ++paired;
        if (!device->supportsCapability(kMagicSwitchCapability)) reason = "Not all paired watches have capability";
    });
    // One capable paired watch gives paired = 1 and a refusal, since there is nothing to switch
    // to. Two capable ones leave the reason empty.
    if (paired < 2) reason = "Less then two paired devices";
    return reason;
}

void VXPairingDaemon::qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(
    std::optional<KQUUID> pairingID, bool isMagicSwitch, ErrorReply reply) {
    // A plain request goes straight to the common switch entry. A magic switch must first pass
    // magicSwitchRefusalInCollection, and then takes the same entry with the same switch type and
    // without force.
    if (!isMagicSwitch) {
        _switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(pairingID, false, kSwitchTypeRequest,
                                                                         std::move(reply));
        return;
    }
    std::optional<std::string> reason;
    // The verdict is copied into the daemon queue's block below, so the read block has to finish
    // before this call returns.
    grabHistoryWithReadBlock(
        [&](const auto& history, const auto&) { reason = magicSwitchRefusalInCollection(history->deviceCollection()); });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingID, reason, reply = std::move(reply)] {
        auto self = weak.lock();
        if (!self) return;
        if (!reason) {
            self->_switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(pairingID, false, kSwitchTypeRequest,
                                                                                   reply);
            return;
        }
        KQLogDefault(log(), "Denying MagicSwitch for reason: (%s)", *reason);
        if (reply) reply(vxGetPairingError(39));
    });
}

void VXPairingDaemon::qipcSwitchActiveDeviceWithDeviceIDRequestorPIDWithAssertionHandler(
    std::optional<KQUUID> pairingID, int32_t requestorPID,
    std::function<void(KQErrorRef, std::optional<std::string>)> reply) {
    // The assertion is taken first and the switch follows, so the pin is already in place when the
    // switch entry compares the wanted watch with the asserted one. The caller receives the
    // identifier only on success. If the switch fails, the assertion is given back before the
    // error is reported.
    logIfVersionsAreOverridden();
    std::optional<std::string> identifier;
    // The assertion manager is used on the main queue throughout, by blocking calls where the
    // answer is needed at once. Keep new uses there too.
    KQQueue::main()->sync([&] {
        identifier = VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
            pairingID, requestorPID, processName(requestorPID));
    });
    // No identifier means the manager turned the request down. The pinned watch is fetched just
    // for the log line, and the client gets error 34, the same code the switch entry uses for a
    // request blocked by an assertion.
    if (!identifier) {
        std::optional<KQUUID> pinned;
        KQQueue::main()->sync([&] { pinned = VXActiveDeviceAssertionManager::sharedInstance()->assertedPairingID(); });
        KQLogDefault(log(), "Denying switching assertion request for pairingID: (%@); Existing assertion: (%@)",
                     uuidText(pairingID), uuidText(pinned));
        if (reply) reply(vxGetPairingError(34), std::nullopt);
        return;
    }
    // With the wanted watch already active there is nothing to switch, and holding the assertion
    // is enough. While a switch is running this shortcut is not taken: the request goes through
    // the entry and waits for that switch's result.
    if (!isSwitchingDevices_ && pairingID == mirrorOfActiveDeviceID_) {
        if (reply) reply(nullptr, identifier);
        return;
    }
    _switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
        pairingID, false, kSwitchTypeAssertion, [identifier = *identifier, reply](KQErrorRef error) {
            if (!error) {
                if (reply) reply(nullptr, identifier);
                return;
            }
            // Without this release a failed request would leave its watch pinned, with no client
            // knowing the identifier needed to undo it.
            KQLogDefault(log(), "Switching failed; Cancelling assertion: (%{public}@)", identifier);
            KQQueue::main()->sync(
                [&] { VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(identifier); });
            if (reply) reply(error, std::nullopt);
        });
}

// Any client may give back any assertion.
void VXPairingDaemon::qipcInvalidateSwitchAssertionWithIdentifierBlock(std::string identifier, ErrorReply reply) {
    KQLogDefault(log(), "Invalidating switch assertion: (%{public}@)", identifier);
    // The reply is made inside the blocking call, after the release, so the client has been
    // answered by the time this method returns. It reports no error, even for an identifier that
    // matches nothing.
    KQQueue::main()->sync([&] {
        VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(identifier);
        if (reply) reply(nullptr);
    });
}

void VXPairingDaemon::qipcActiveDeviceAssertions(
    std::function<void(std::optional<KQUUID>, std::optional<KQArray>)> reply) {
    KQQueue::main()->async([reply = std::move(reply)] {
        auto manager = VXActiveDeviceAssertionManager::sharedInstance();
        const auto pinned = manager->assertedPairingID();
        if (!reply) return;
        // No pinned watch is reported as two empty values. With a pin, the second value can still
        // be empty if the manager has no list to give, which differs from an empty array.
        if (!pinned) {
            reply(std::nullopt, std::nullopt);
            return;
        }
        std::optional<KQArray> identifiers;
        if (auto outstanding = manager->activeAssertions()) {
            identifiers.emplace();
            for (const auto& identifier : *outstanding) identifiers->add(KQValue(identifier));
        }
        reply(pinned, identifiers);
    });
}

void VXPairingDaemon::qipcGetLastSwitchIndex(std::function<void(uint64_t, KQErrorRef)> reply) {
    if (reply) reply(0, nullptr);
}

void VXPairingDaemon::qipcDeviceIDAtSwitchIndexWithBlock(
    uint32_t index, std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) {
    // The lookup returns the watch and fills in the date through the pointer. Both are optional,
    // and the reply is called from within the read block.
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        std::optional<KQDate> date;
        const auto pairingID = history->deviceIDAtSwitchIndex(index, &date);
        if (reply) reply(pairingID, date);
    });
}

// ---- switch progress

void VXPairingDaemon::switchProgressTrackerDidChangeProgressToForSwitchID(
    const std::shared_ptr<VXSwitchProgressTracker>&, VXSwitchProgress progress, const KQUUID& switchID) {
    // Three stages of a switch matter here. The start publishes "not connected", the connecting
    // stage publishes what the link reports, and the syncing stage announces the new watch. Other
    // stages change nothing.
    switch (progress) {
        case VXSwitchProgressStartingSwitch:
            if (connectivityPublisher_) connectivityPublisher_->setConnected(false);
            return;
        case VXSwitchProgressConnecting: {
            auto linked = qlxService_ ? qlxService_->defaultPairedDevice() : nullptr;
            // A missing service or a missing linked device counts as not connected.
            if (connectivityPublisher_) connectivityPublisher_->setConnected(linked && linked->isConnected());
            return;
        }
        case VXSwitchProgressSyncing:
            _watchBecameActiveForSwitchID(switchID);
            return;
        default:
            return;
    }
}

void VXPairingDaemon::_watchBecameActiveForSwitchID(const KQUUID& switchID) {
    auto weak = kq::weakSelf(this);
    const std::string switchText = switchID.UUIDString();
    // The skip ID must be checked for a value first, because two empty optionals compare equal:
    // with no skip ID and no target, the alert would otherwise be skipped. The ID works once,
    // being cleared on a match, and stays in place when the target is another watch.
    if (unpairSwitchbackWatchBecameActiveAlertSkipDeviceID_ &&
        switchTargetDevice_ == unpairSwitchbackWatchBecameActiveAlertSkipDeviceID_) {
        unpairSwitchbackWatchBecameActiveAlertSkipDeviceID_.reset();
        KQLogDefault(log(),
                     "%{public}@: Post-unpair switchback, skipping watch-did-become-active alert ping and local "
                     "notification",
                     switchText);
    } else {
        KQLogDefault(log(), "%{public}@: Pinging...", switchText);
        // Read before the hop to the daemon queue, so the ping goes to the watch that was active
        // when this stage was reached, even if the active watch changes meanwhile.
        const auto bluetoothID = _bluetoothIDOfActiveDevice();
        daemonQueue()->dispatchAsync([weak, bluetoothID, switchText] {
            auto self = weak.lock();
            if (!self) return;
            // The notification and the bulletin depend on an answer from the watch. If the ping
            // fails or times out, the failure is logged and users see no "active watch changed"
            // message.
            auto answered = [weak, switchText](bool ok, double outbound, double inbound) {
                if (!ok) {
                    KQLogDefault(log(), "%{public}@: Trovik URGENT ping time: ping failed or timed out", switchText);
                    return;
                }
                KQKelpra::post(VXPairedDeviceRegistryWatchDidBecomeActiveKelpraNotification);
                // The bulletin provider is reached on its own queue, so the daemon and its
                // provider are checked again there; either may be gone by then.
                if (auto bulletins = VXQueue::nearbyWatchBulletinQueue()) {
                    bulletins->dispatchAsync([weak] {
                        auto self = weak.lock();
                        if (self && self->provider_)
                            self->provider_->insertZizaziBulletinWithTitleMessageExpiringAfter(
                                localizedString("ACTIVE_WATCH_CHANGED"), std::nullopt, kActiveWatchBulletinSeconds);
                    });
                }
                KQLogDefault(log(), "%{public}@: Trovik URGENT ping time: (%1.3f/%1.3f)", switchText, outbound, inbound);
            };
            self->_pingActiveWatch(bluetoothID, 1, 300, std::move(answered));
        });
    }
    // Internal installs send a second ping that does nothing but log its times. It is separate
    // from the alert above and also runs when that one was skipped.
    if (!VXIsInternalInstall()) return;
    const auto bluetoothID = _bluetoothIDOfActiveDevice();
    daemonQueue()->dispatchAsync([weak, bluetoothID, switchText] {
        auto self = weak.lock();
        if (!self) return;
        self->_pingActiveWatch(bluetoothID, 0, 200, [switchText](bool ok, double outbound, double inbound) {
            if (ok)
                KQLogDefault(log(), "%{public}@: Trovik DEFAULT ping time: (%1.3f/%1.3f)", switchText, outbound, inbound);
            else
                KQLogDefault(log(), "%{public}@: Trovik DEFAULT ping time: ping failed or timed out", switchText);
        });
    });
}

void VXPairingDaemon::_pingActiveWatch(const std::optional<KQUUID>& bluetoothID, int32_t type, int64_t priority,
                                       VXRemoteObjectClassD::PingResponseBlock answered) {
    // Without a link service or an ID nothing is sent and the failure is answered at once, before
    // this method returns. Callers handle it just like a timeout. The block is called without a
    // check, so it must not be empty.
    if (!qlxService_ || !bluetoothID) {
        answered(false, 0, 0);
        return;
    }
    qlxService_->sendPingRequestType(type, priority, 0, kPingTimeoutSeconds, *bluetoothID, std::move(answered));
}
