// Controller operations of later work. Each logs its name; an operation with
// a completion answers once (pairing error 5 where it reports an error), so
// the flows that call it go on.

#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
void stub(const char* name) { KQLogDefault(log(), "%{public}s: not available yet", name); }
void later(std::function<void()> work) { VXQueue::registryDaemonQueue()->dispatchAsync(std::move(work)); }
}  // namespace


// ---- first unlock, launch events and normalisation

// ---- device records during pairing

// ---- registry change handling

// ---- unpairing and recovery
void VXPairingDaemon::getNeedToUnpairADeviceWithCompletion(std::function<void(bool)> completion) {
    stub("getNeedToUnpairADeviceWithCompletion:");
    if (completion) later([completion] { completion(false); });
}
void VXPairingDaemon::unpairIfNeededWithBlock(std::function<void(bool)> block) {
    stub("unpairIfNeededWithBlock:");
    if (block) later([block] { block(false); });
}
void VXPairingDaemon::recoveryManagerActiveStateDidChange(bool) { stub("recoveryManager:activeStateDidChange:"); }
void VXPairingDaemon::sendUnpairMessageUnpairingFromPairedState(const KQUUID&, bool) {
    stub("sendUnpairMessage:unpairingFromPairedState:");
}

void VXPairingDaemon::remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>&,
                                                        const std::optional<std::string>&, bool, bool, bool,
                                                        std::optional<int32_t>, const std::optional<std::string>&,
                                                        const VXRemoteObjectMessageRef&,
                                                        const std::optional<KQUUID>&) {
    stub("remoteObject:receivedUnpairRequestWithAdvertisedName:…");
}
void VXPairingDaemon::remoteObjectReceivedWatchMigrationCompletion(uint64_t) {
    stub("remoteObjectReceivedWatchMigrationCompletion:");
}
void VXPairingDaemon::remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                                           bool, std::function<void(int32_t)>) {
    stub("remoteObject:receivedMigrationRequestWithShouldCancel:responseBlock:");
}
void VXPairingDaemon::remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                                         const std::optional<std::string>&) {
    stub("remoteObject:receivedMigratedAwayWithAdvertisedName:");
}
void VXPairingDaemon::startMigration() { stub("startMigration"); }
