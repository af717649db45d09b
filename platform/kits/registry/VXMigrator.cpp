#include "platform/kits/registry/VXMigrator.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"

KQ_REGISTER_CLASS(VXMigrator)

namespace {

// A reply that may come from the answer or from the connection's failure, whichever is first.
std::function<void(KQErrorRef)> once(std::function<void(KQErrorRef)> reply) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [done, reply = std::move(reply)](KQErrorRef error) {
        if (done->exchange(true)) return;
        if (reply) reply(std::move(error));
    };
}

// Each call on its own connection, closed by the answer.
void callPairingService(const std::function<void(VXQIPCPairingDelegate&, std::function<void(KQErrorRef)>)>& call,
                        std::function<void(KQErrorRef)> reply) {
    auto connection = VXPairingServiceConnection();
    auto answer = once([connection, reply = std::move(reply)](KQErrorRef error) {
        connection->invalidate();
        if (reply) reply(std::move(error));
    });
    auto proxy = connection->remoteObjectProxyWithErrorHandler<VXQIPCPairingDelegate>(
        [answer](KQErrorRef error) { answer(error ? error : vxGetPairingError(1)); });
    if (!proxy) return answer(vxGetPairingError(1));
    call(*proxy, answer);
}

}  // namespace

std::shared_ptr<KQQIPCConnection> VXPairingServiceConnection() {
    auto c = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
    c->setRemoteObjectInterface(VXQIPCPairingInterface::serverExportedInterface());
    c->resume();
    return c;
}

std::shared_ptr<VXMigrator> VXMigrator::sharedMigrator() {
    return KQShared<VXMigrator>::get([] { return std::shared_ptr<VXMigrator>(new VXMigrator()); });
}

void VXMigrator::beginMigrationWithDeviceWithCompletion(const std::shared_ptr<const VXDevice>& device,
                                                        Completion completion) {
    const auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID) {
        if (completion) completion(vxGetPairingError(3));
        return;
    }
    callPairingService(
        [id = *pairingID](VXQIPCPairingDelegate& daemon, std::function<void(KQErrorRef)> reply) {
            daemon.qipcBeginMigrationWithDeviceIDCompletion(id, std::move(reply));
        },
        std::move(completion));
}

std::vector<std::shared_ptr<const VXDevice>> VXMigrator::migratableDevices() {
    return VXPairedDeviceRegistry::sharedInstance()->getAllDevicesWithArchivedDevicesMatching(
        [](const VXPairedDeviceRegistry::DeviceRef& device) {
            return device && !device->isPaired() && device->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
        });
}
