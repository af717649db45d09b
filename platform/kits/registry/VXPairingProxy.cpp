#include "platform/kits/registry/VXPairingProxy.h"

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(VXPairingProxy)

namespace {
struct PairingInterfaces {
    std::mutex mutex;
    std::shared_ptr<KQQIPCInterface> exported;
    std::shared_ptr<KQQIPCInterface> clientRemote;
    // The last join made, by its parts.
    std::shared_ptr<KQQIPCInterface> joinedAccess;
    std::shared_ptr<KQQIPCInterface> joinedPairing;
    std::shared_ptr<KQQIPCInterface> joined;
};

PairingInterfaces& interfaces() {
    static PairingInterfaces shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.exported.reset();
            shared.clientRemote.reset();
            shared.joinedAccess.reset();
            shared.joinedPairing.reset();
            shared.joined.reset();
        });
        return true;
    }();
    (void)hooked;
    return shared;
}
}  // namespace

std::shared_ptr<VXPairingProxy> VXPairingProxy::init() { return std::shared_ptr<VXPairingProxy>(new VXPairingProxy()); }

std::shared_ptr<KQQIPCInterface> VXPairingProxy::serverExportedInterface() const {
    auto access = registryAccessInterface();
    auto& shared = interfaces();
    std::lock_guard lock(shared.mutex);
    if (!access || !shared.exported) return access ? access : shared.exported;
    if (shared.joined && shared.joinedAccess == access && shared.joinedPairing == shared.exported) return shared.joined;
    shared.joined = KQQIPCInterface::interfaceByJoining(access->protocolName() + "+" + shared.exported->protocolName(),
                                                        {access, shared.exported});
    shared.joinedAccess = access;
    shared.joinedPairing = shared.exported;
    return shared.joined;
}

std::shared_ptr<KQQIPCInterface> VXPairingProxy::clientRemoteObjectInterface() const {
    std::lock_guard lock(interfaces().mutex);
    return interfaces().clientRemote;
}

void VXPairingProxy::setPairingInterfaces(std::shared_ptr<KQQIPCInterface> exported,
                                          std::shared_ptr<KQQIPCInterface> clientRemote) {
    std::lock_guard lock(interfaces().mutex);
    interfaces().exported = std::move(exported);
    interfaces().clientRemote = std::move(clientRemote);
}
