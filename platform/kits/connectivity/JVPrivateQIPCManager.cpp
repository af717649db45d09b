/*
 * Describes the private service's two directions as interface objects, tying each selector string
 * to a protocol method and each protocol to its proxy class. The proxies send under the same
 * strings, so a renamed selector must change here and in the header together.
 */
#include "platform/kits/connectivity/JVPrivateQIPCManager.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

std::shared_ptr<KQQIPCInterface> JVPrivateQIPCManager::privateDaemonInterface() {
    using P = JVQIPCPrivateManagerDaemonProtocol;
    // The static is initialised once, even if threads race on the first call, and later calls
    // reuse it.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, JVQIPCPrivateManagerDaemonRemote>(
        "JVQIPCPrivateManagerDaemonProtocol",
        {
            KQQIPCOperation("fakeIncomingPayloadOnSubService:ofType:clientData:resource:resourceSandboxToken:completionHandler:",
                            &P::fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler),
            KQQIPCOperation("reconnect", &P::reconnect),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> JVPrivateQIPCManager::privateClientInterface() {
    using P = JVQIPCPrivateManagerClientProtocol;
    // The pings and queries here run from the daemon towards its client, the reverse of the
    // interface above.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, JVQIPCPrivateManagerClientRemote>(
        "JVQIPCPrivateManagerClientProtocol",
        {
            KQQIPCOperation("handlePingForExtensionBundleID:", &P::handlePingForExtensionBundleID),
            KQQIPCOperation("isExtensionPrivileged:completionHandler:", &P::isExtensionPrivilegedCompletionHandler),
            KQQIPCOperation("handleTwinSyncComplicationsStartedWithCompletionHandler:",
                            &P::handleTwinSyncComplicationsStartedWithCompletionHandler),
        }));
    return iface;
}
