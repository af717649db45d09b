// The pairing side of the registry client: the requests setup sends, the
// daemon's passkey requests, and what the client notices of pairings in the
// registry's changes (Bluetooth requests, observed properties).

#include <algorithm>
#include <map>

#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXPairingFailureNotification.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(VXDeviceDiscoveryController)

namespace {

// The client's exported object: the daemon's calls, posted on the main queue.
class VXPairingClientSink : public KQObject, public VXQIPCPairingClientDelegate {
    KQ_CLASS(VXPairingClientSink, KQObject)

public:
    // The sink holds the registry weakly because the registry owns the sink through pairingSink_;
    // a strong reference back would keep both alive for good.
    static std::shared_ptr<VXPairingClientSink> initWithRegistry(std::weak_ptr<VXPairedDeviceRegistry> registry) {
        auto sink = std::shared_ptr<VXPairingClientSink>(new VXPairingClientSink());
        sink->registry_ = std::move(registry);
        return sink;
    }
    // The notice carries the pairing ID in every case but the device only when the registry finds
    // one for that ID, so a listener must cope with the device key being absent. The string
    // argument is dropped.
    void qipcDeviceIDNeedsPasscode(KQUUID pairingID, std::string) override {
        // Copied out of the member so that the block doesn't touch the sink, which may be gone by
        // the time the main queue runs it.
        auto weak = registry_;
        KQQueue::main()->async([weak, pairingID] {
            // Locked only when the block runs: a registry released in the meantime means no
            // notice, and otherwise this reference keeps it alive while its raw pointer is passed
            // on.
            auto registry = weak.lock();
            if (!registry) return;
            KQDictionary info{{VXPairedDeviceRegistryPairingIDKey, pairingID}};
            if (auto device = registry->deviceForPairingID(pairingID))
                info.set(VXPairedDeviceRegistryDevice, KQValue(std::shared_ptr<const KQObject>(device)));
            KQNotificationCenter::defaultCenter().postNotificationName(VXPairedDeviceRegistryDeviceNeedsPasscode,
                                                                       registry.get(), info);
        });
    }
    // Takes the same weak route to the main queue, but looks up no device: the key is the whole
    // user info.
    void qipcHasNewOOBKey(KQData oobKey) override {
        auto weak = registry_;
        KQQueue::main()->async([weak, oobKey] {
            if (auto registry = weak.lock())
                KQNotificationCenter::defaultCenter().postNotificationName(
                    VXPairedDeviceRegistryHasNewOOBKeyNotification, registry.get(),
                    KQDictionary{{VXPairedDeviceRegistryOOBKeyKey, oobKey}});
        });
    }

protected:
    VXPairingClientSink() = default;

private:
    std::weak_ptr<VXPairedDeviceRegistry> registry_;
};

KQ_REGISTER_CLASS(VXPairingClientSink)

// Runs the answer on the main queue.
template <class... A>
std::function<void(A...)> onMain(std::function<void(A...)> answer) {
    // The result is a callable function even when the answer is empty; the call is then dropped
    // inside. Callers can therefore hand it on without checking whether their own caller wanted an
    // answer.
    return [answer = std::move(answer)](A... values) {
        if (!answer) return;
        // Answer and values are copied into the block since it runs after this call has returned;
        // copying the answer rather than moving it also lets the wrapper be called again.
        KQQueue::main()->async([answer, values...] { answer(values...); });
    };
}

// Code 5 is "internalError" in the table of names; it is what a caller gets when its device has no
// pairing ID to send.
KQErrorRef noDeviceError() { return vxGetPairingError(5); }

}  // namespace

// Returns the live connection or builds a new one after an invalidation. The lock is held from the
// check to the store, so two threads that arrive together end up sharing one connection.
std::shared_ptr<KQQIPCConnection> VXPairedDeviceRegistry::pairingConnection() {
    std::lock_guard lock(mutex_);
    if (pairingConnection_ && !pairingConnection_->isInvalidated()) return pairingConnection_;
    // The sink is made once and reused by later connections. It needs a registry that is already
    // owned by a shared_ptr, as shared_from_this() requires.
    if (!pairingSink_)
        pairingSink_ =
            VXPairingClientSink::initWithRegistry(std::static_pointer_cast<VXPairedDeviceRegistry>(shared_from_this()));
    auto c = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
    // Both interfaces and the exported object are set before resume(), so the connection isn't
    // started without them.
    c->setRemoteObjectInterface(VXQIPCPairingInterface::serverExportedInterface());
    c->setExportedInterface(VXQIPCPairingInterface::clientRemoteObjectInterface());
    // The field can't name the sink's type, which is local to the unnamed namespace above, hence
    // the cast back.
    c->setExportedObject(std::static_pointer_cast<VXPairingClientSink>(pairingSink_));
    c->resume();
    pairingConnection_ = c;
    return c;
}

template <class Call>
void VXPairedDeviceRegistry::sendPairing(Call call, std::function<void(KQErrorRef)> failed) {
    // The error handler goes through onMain, so a lost connection is reported on the main queue
    // like an ordinary answer. An answer that was already wrapped by the caller just makes a
    // second hop, which changes its timing but not its thread.
    auto proxy = pairingConnection()->remoteObjectProxyWithErrorHandler<VXQIPCPairingDelegate>(
        [failed = onMain(std::move(failed))](KQErrorRef error) {
            if (failed) failed(error);
        });
    // The request is made before sendPairing returns. That is why the callers' lambdas may capture
    // their arguments by reference, while whatever the daemon calls later, such as the answer, has
    // to be copied into the reply.
    if (proxy) call(*proxy);
}

void VXPairedDeviceRegistry::waitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
    const std::string& advertisedName, MetadataCompletion completion) {
    // Wrapped once and copied into both the reply and the error handler, since either of them may
    // be the one to finish the request.
    auto answer = onMain(std::move(completion));
    sendPairing(
        [&](VXQIPCPairingDelegate& daemon) {
            daemon.qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
                advertisedName, [answer](bool success, std::shared_ptr<VXWatchPairingExtendedMetadata> metadata) {
                    // The completion takes no success flag, so a failure is folded into a null
                    // pointer, whatever metadata came with it. A connection error below ends the
                    // same way, and the caller can't tell the two apart.
                    if (answer) answer(success ? metadata : nullptr);
                });
        },
        [answer](KQErrorRef) {
            if (answer) answer(nullptr);
        });
}

void VXPairedDeviceRegistry::companionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
    const std::string& advertisedName, const KQData& oobKey, const KQDictionary& options, OperationHasBegun begun) {
    // One answer serves as the daemon's reply and as the connection's error handler, so the caller
    // learns of a refusal and of a broken connection through the same error argument.
    auto answer = onMain(std::move(begun));
    sendPairing(
        [&](VXQIPCPairingDelegate& daemon) {
            daemon.qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
                advertisedName, oobKey, options, answer);
        },
        answer);
}

void VXPairedDeviceRegistry::trovikOOBAdvertiseAndPairWithNameOperationHasBegun(const std::string& advertisedName,
                                                                                OperationHasBegun begun) {
    auto answer = onMain(std::move(begun));
    sendPairing([&](VXQIPCPairingDelegate& daemon) { daemon.qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(advertisedName, answer); },
                answer);
}

void VXPairedDeviceRegistry::companionPasscodePairWithDeviceWithOptionsOperationHasBegun(const DeviceRef& device,
                                                                                       const KQDictionary& options,
                                                                                       OperationHasBegun begun) {
    // The device is turned into its pairing ID by sendForDevice, which also answers when there is
    // none; the lambda only picks the daemon's method. The options can be captured by reference
    // because it runs before this method returns.
    sendForDevice(device, std::move(begun), [&](VXQIPCPairingDelegate& daemon, const KQUUID& id, const OperationHasBegun& answer) {
        daemon.qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(id, options, answer);
    });
}

void VXPairedDeviceRegistry::unpairWithDeviceWithOptionsOperationHasBegun(const DeviceRef& device,
                                                                        const KQDictionary& options,
                                                                        OperationHasBegun begun) {
    // The options go through untouched; on the daemon's side VXPairingProxy looks into them to
    // decide which entitlements the client needs.
    sendForDevice(device, std::move(begun), [&](VXQIPCPairingDelegate& daemon, const KQUUID& id, const OperationHasBegun& answer) {
        daemon.qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(id, options, answer);
    });
}

void VXPairedDeviceRegistry::setActivePairedDeviceOperationHasCompleted(const DeviceRef& device,
                                                                       OperationHasBegun completed) {
    sendForDevice(device, std::move(completed),
                  [&](VXQIPCPairingDelegate& daemon, const KQUUID& id, const OperationHasBegun& answer) {
                      // The flag is isMagicSwitch; a switch asked for through this method is
                      // marked as not being one.
                      daemon.qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(id, false, answer);
                  });
}

void VXPairedDeviceRegistry::retriggerUnpairInfoDialog() {
    // The reply block is empty and no error handler is given, so the caller gets no word of the
    // outcome. The other requests below that pass an empty block work alike.
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcRetriggerUnpairInfoDialogWithBlock([] {}); });
}

void VXPairedDeviceRegistry::setMigrationConsentedForDevice(const DeviceRef& device, bool consented) {
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID) return;
    // Unlike the rest of the requests here, this one goes over the registry's own connection,
    // through VXQIPCRegistryDelegate and not the pairing interface. The flag comes before the ID
    // in the daemon's method.
    if (auto proxy = connection()->remoteObjectProxy<VXQIPCRegistryDelegate>())
        proxy->qipcSetMigrationConsentedForDeviceIDWithBlock(consented, *pairingID, [] {});
}

void VXPairedDeviceRegistry::sendForDevice(
    const DeviceRef& device, OperationHasBegun begun,
    const std::function<void(VXQIPCPairingDelegate&, const KQUUID&, const OperationHasBegun&)>& call) {
    // Wrapped before the device is checked, so that the early error also arrives later on the main
    // queue and never from inside the caller's own call.
    auto answer = onMain(std::move(begun));
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID) {
        // No message is sent in this case; a null device and a device without a pairing ID get the
        // same error.
        if (answer) answer(noDeviceError());
        return;
    }
    // The ID is a local captured by reference, which holds because sendPairing makes the call
    // before it returns.
    sendPairing([&](VXQIPCPairingDelegate& daemon) { call(daemon, *pairingID, answer); }, answer);
}

void VXPairedDeviceRegistry::notifyPasscodeForDevice(const std::string& passcode, const DeviceRef& device) {
    // There is no callback to report to, so a passkey for a device without a pairing ID is dropped
    // without a word.
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID) return;
    sendPairing([&](VXQIPCPairingDelegate& daemon) { daemon.qipcNotifyPasscodeWithDeviceID(passcode, *pairingID); });
}

void VXPairedDeviceRegistry::enterCompatibilityStateForDevice(int64_t state, const DeviceRef& device) {
    // Same rule as for the passkey: without a pairing ID nothing is sent and the caller isn't
    // told.
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID) return;
    sendPairing([&](VXQIPCPairingDelegate& daemon) { daemon.qipcEnterCompatibilityStateWithDeviceID(state, *pairingID); });
}

void VXPairedDeviceRegistry::notifyPairingShouldContinue() {
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcPairingShouldContinue(); });
}

void VXPairedDeviceRegistry::abortPairingWithReason(const std::string& reason) {
    sendPairing([&](VXQIPCPairingDelegate& daemon) { daemon.qipcAbortPairingReasonWithBlock(reason, [] {}); });
}

void VXPairedDeviceRegistry::startWatchSetupPush() {
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcStartWatchSetupPushWithBlock([] {}); });
}

void VXPairedDeviceRegistry::stopWatchSetupPush() {
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcStopWatchSetupPushWithBlock([] {}); });
}

void VXPairedDeviceRegistry::beginDiscovery() {
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcBeginDiscoveryWithBlock([] {}); });
}

void VXPairedDeviceRegistry::endDiscovery() {
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcEndDiscoveryWithBlock([] {}); });
}

void VXPairedDeviceRegistry::pairingClientDidEnterPhase(const std::string& phase) {
    sendPairing([&](VXQIPCPairingDelegate& daemon) { daemon.qipcPairingClientDidEnterPhaseWithBlock(phase, [] {}); });
}

void VXPairedDeviceRegistry::resumePairingClientCrashMonitoring() {
    sendPairing([](VXQIPCPairingDelegate& daemon) { daemon.qipcResumePairingClientCrashMonitoring([] {}); });
}

namespace {
// The pairing errors each registry client has seen, by watch (touched on its devices queue only).
std::map<const VXPairedDeviceRegistry*, std::map<KQUUID, int64_t>>& pairingErrorsSeen() {
    // Allocated once and never deleted, so the map stays usable while other static objects are
    // being destroyed at exit.
    static auto* seen = new std::map<const VXPairedDeviceRegistry*, std::map<KQUUID, int64_t>>();
    return *seen;
}

}  // namespace

// Compares the collection with what the last look remembered and posts two kinds of notice: new
// pairing errors on watches that aren't paired, and watches that have become Bluetooth paired.
// Each part builds a fresh list, compares it with the old one and then replaces it. A null
// collection leaves the memory as it was, so the next real one is compared with the last real one.
void VXPairedDeviceRegistry::_queue_comparePairing(const std::shared_ptr<const VXDeviceCollection>& collection) {
    if (!collection) return;
    // A watch not paired whose record gained a pairing error (or another one) failed to pair.
    std::map<KQUUID, int64_t> errors;
    std::vector<std::pair<DeviceRef, int64_t>> failures;
    // The reference stays valid while the map gains entries for other registries, as std::map
    // doesn't move its nodes. A registry seen for the first time gets an empty map here.
    auto& seenErrors = pairingErrorsSeen()[this];
    for (const auto& id : collection->allPairingIDs()) {
        auto device = collection->objectForKeyedSubscript(id);
        // A paired watch is left out of the new map altogether, so if it is unpaired later with
        // the same error still recorded, that error counts as new.
        if (!device || device->isPaired()) continue;
        const int64_t code = VXPairingErrorCode(device->valueForProperty(VXDevicePropertyLastPairingError));
        if (code == 0) continue;
        errors[id] = code;
        // Only a change counts. With code 28 remembered, 28 again adds nothing, while 32 is a
        // failure. If a look in between finds no error, the entry is gone and the next 28 is
        // reported again.
        if (auto known = seenErrors.find(id); known == seenErrors.end() || known->second != code)
            failures.emplace_back(device, code);
    }
    // Replaced only after the loop, which still needs the old codes to compare with, and before
    // the first-look test, so that even a silent first look is remembered.
    seenErrors = std::move(errors);
    if (!seenOnce_) failures.clear();  // the first look only learns what there is
    std::vector<std::pair<std::string, KQDictionary>> notifications;
    for (const auto& [device, code] : failures)
        notifications.emplace_back(
            VXPairedDeviceRegistryDeviceDidFailToPairNotification,
            KQDictionary{{VXPairedDeviceRegistryPairingIDKey, *device->pairingID()},
                         {VXPairedDeviceRegistryDevice, KQValue(std::shared_ptr<const KQObject>(device))},
                         {VXPairedDeviceRegistryErrorKey,
                          KQValue(std::shared_ptr<const KQObject>(KQError::make(VXPairingErrorDomain, code, {})))}});
    std::vector<DeviceRef> requests;
    std::vector<KQUUID> bluetoothPaired;
    for (const auto& id : collection->allPairingIDs()) {
        auto device = collection->objectForKeyedSubscript(id);
        // This part doesn't ask whether the watch is paired in the registry; the Bluetooth
        // property alone decides.
        if (!device || !device->valueForProperty(VXDevicePropertyPairingStatusBluetoothPaired).boolValue()) continue;
        bluetoothPaired.push_back(id);
        // A watch whose property was off in one look is missing from the remembered list, so it
        // raises a new request when the property comes back.
        if (std::find(bluetoothPairedSeen_.begin(), bluetoothPairedSeen_.end(), id) == bluetoothPairedSeen_.end())
            requests.push_back(device);
    }
    const bool first = !seenOnce_;
    bluetoothPairedSeen_ = std::move(bluetoothPaired);
    if (first) requests.clear();  // the first look only learns what there is
    for (const auto& device : requests)
        notifications.emplace_back(VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification,
                                   KQDictionary{{VXPairedDeviceRegistryDevice, KQValue(std::shared_ptr<const KQObject>(device))}});
    // Sent as one batch in which the failures stand before the Bluetooth requests.
    postOnMainQueue(std::move(notifications));
}

// ---- discovery

std::shared_ptr<VXDeviceDiscoveryController> VXDeviceDiscoveryController::init() {
    return std::shared_ptr<VXDeviceDiscoveryController>(new VXDeviceDiscoveryController());
}

// Dropping the controller ends a discovery it still has running, so that the daemon isn't left
// scanning for an owner that is gone.
VXDeviceDiscoveryController::~VXDeviceDiscoveryController() { end(); }

void VXDeviceDiscoveryController::begin() {
    // The flag keeps requests in pairs: a second begin() sends nothing, and a single end() is then
    // enough to stop.
    if (discovering_) return;
    discovering_ = true;
    VXPairedDeviceRegistry::sharedInstance()->beginDiscovery();
}

void VXDeviceDiscoveryController::end() {
    // An end() without a running discovery sends nothing, which also makes the destructor harmless
    // after an explicit end().
    if (!discovering_) return;
    discovering_ = false;
    VXPairedDeviceRegistry::sharedInstance()->endDiscovery();
}

// Keeps no list of its own: each call filters the registry's current devices, so two calls may
// give different results.
std::vector<VXPairedDeviceRegistry::DeviceRef> VXDeviceDiscoveryController::discoveredDevices() const {
    return VXPairedDeviceRegistry::sharedInstance()->getAllDevicesWithArchivedDevicesMatching([](const auto& device) {
        // A candidate is neither paired nor archived and has an advertised name; a record without
        // a name couldn't be shown or picked by name.
        return device && !device->isPaired() && !device->isArchived() &&
               !device->valueForProperty(VXDevicePropertyAdvertisedName).stringValue().empty();
    });
}

// An exact comparison in which the first match wins if two watches advertise the same name. An
// empty name finds nothing, as discoveredDevices() leaves unnamed records out.
VXPairedDeviceRegistry::DeviceRef VXDeviceDiscoveryController::deviceWithAdvertisedName(
    const std::string& advertisedName) const {
    for (auto& device : discoveredDevices())
        if (device->valueForProperty(VXDevicePropertyAdvertisedName).stringValue() == advertisedName) return device;
    return nullptr;
}
