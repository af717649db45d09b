#pragma once

// The pairing endpoint: one per client connection of the registry service.
// It answers the registry service's name; the operation interface and the
// client's remote interface are set by the daemon that serves pairing
// (`setPairingInterfaces`) before its server resumes.
//
// The same service also gives registry access. An endpoint class that serves
// both names the registry-access interface (`registryAccessInterface`); its
// connections then export one interface joining the two, so one connection
// reaches both roles. The endpoint adopts both protocols: the registry
// operations with their access rules, the pairing operations as the daemon
// defines them.

#include <memory>
#include <mutex>

#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXQIPCProxy.h"

inline constexpr const char VXRegistryServiceName[] = "com.orvane.veska.veskaregistry.paireddeviceregistry";

// Forwards each pairing operation to the target (the daemon, which adopts
// VXQIPCPairingDelegate) on the target's pairing queue, after the hook of
// VXPairingServicesDelegate that announces it. Access rules, from the peer
// identity only: pair, unpair, abort, switch, migration and pushing need
// "…pairunpairobliterate", unpairing with brick also "…unpairwithbrick",
// test hooks "…internal" on an internal install; a refusal answers pairing
// error 5.
class VXPairingProxy : public VXQIPCProxy, public VXQIPCPairingDelegate {
    KQ_CLASS(VXPairingProxy, VXQIPCProxy)

public:
    static std::shared_ptr<VXPairingProxy> init();

    std::string connServiceName() const override { return VXRegistryServiceName; }
    // The pairing interface joined with the registry-access one, or whichever
    // of the two exists.
    std::shared_ptr<KQQIPCInterface> serverExportedInterface() const override;
    virtual std::shared_ptr<KQQIPCInterface> registryAccessInterface() const { return nullptr; }
    std::shared_ptr<KQQIPCInterface> clientRemoteObjectInterface() const override;

    // The client's exported object (of the client remote interface's protocol).
    template <class P>
    std::shared_ptr<P> remoteObjectProxy() const {
        return connection() ? connection()->remoteObjectProxy<P>() : nullptr;
    }

    static void setPairingInterfaces(std::shared_ptr<KQQIPCInterface> exported,
                                     std::shared_ptr<KQQIPCInterface> clientRemote);

    VX_QIPC_PAIRING_OPERATIONS(VX_QIPC_PAIRING_OVERRIDE)

protected:
    VXPairingProxy() = default;

    // A reply callback that hands the client's reply to the connection.
    template <class... R>
    std::function<void(R...)> throughConnection(std::function<void(R...)> reply) const {
        auto self = std::static_pointer_cast<const VXPairingProxy>(shared_from_this());
        return [self, reply = std::move(reply)](R... values) {
            self->runCompletionBlock([reply, values...] { reply(values...); });
        };
    }

private:
    using Hook = void (VXPairingServicesDelegate::*)(const std::shared_ptr<VXPairingProxy>&);
    void forward(const char* operation, Hook hook, bool allowed, std::function<void()> refuse,
                 std::function<void(VXQIPCPairingDelegate&)> call);
    bool _allowsTestHooks() const;
    bool _allowsUnpairWithOptions(const KQDictionary& options) const;
};
