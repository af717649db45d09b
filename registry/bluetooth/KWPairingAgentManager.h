#pragma once

// The engine's hold on the platform's shared pairing agent. While any
// KWPairingAgent lives, the manager keeps a central or peripheral role
// resource, takes the agent once that role is available, and passes every
// agent callback to every live KWPairingAgent, whose owner hears it when it
// adopts RVPairingAgentDelegate.

#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/RVPairingAgent.h"
#include "registry/bluetooth/KWCentralManager.h"
#include "registry/bluetooth/KWPeripheralManager.h"
#include "registry/bluetooth/KWResource.h"

class KWPairingAgentManager;

class KWPairingAgent : public KWResource, public RVPairingAgentDelegate {
    KQ_CLASS(KWPairingAgent, KWResource)

public:
    std::shared_ptr<KWPairingAgentManager> manager() const;
    // The platform agent while the manager is available, else none.
    std::shared_ptr<RVPairingAgent> agent() const;

    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) override;
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                            const std::shared_ptr<RVPeer>&) override;
    void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                       const std::shared_ptr<RVPeer>&, const KQErrorRef&) override;
    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                      const std::shared_ptr<RVPeer>&, RVPairingType,
                                                      std::optional<uint32_t> passkey) override;

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;
};

class KWPairingAgentManager : public KWResourceManagerOf<KWPairingAgent>,
                              public RVPairingAgentDelegate,
                              public RVCentralManagerDelegate,
                              public RVPeripheralManagerDelegate,
                              public KWResourceOwnerDelegate {
    KQ_CLASS(KWPairingAgentManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWPairingAgentManager> init();
    static std::shared_ptr<KWPairingAgentManager> initWithQueue(KQQueueRef queue);

    // `fromCentral` picks the role the agent is reached through; only the
    // call that makes the first resource decides it.
    std::shared_ptr<KWPairingAgent> newAgentWithDelegateFromCentral(std::weak_ptr<KWResourceOwnerDelegate> owner,
                                                                    bool fromCentral);
    // Role resources of the shared factory.
    std::shared_ptr<KWCentralManager> newCentralManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    std::shared_ptr<KWPeripheralManager> newPeripheralManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::shared_ptr<RVPairingAgent>& agent() const { return agent_; }
    bool fromCentral() const { return fromCentral_; }
    const std::shared_ptr<KWCentralManager>& centralManagerForAgent() const { return central_; }
    const std::shared_ptr<KWPeripheralManager>& peripheralManagerForAgent() const { return peripheral_; }

    static std::optional<std::string> stringFromPWManagerState(int64_t state);

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override;

    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) override;
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                            const std::shared_ptr<RVPeer>&) override;
    void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                       const std::shared_ptr<RVPeer>&, const KQErrorRef&) override;
    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                      const std::shared_ptr<RVPeer>&, RVPairingType,
                                                      std::optional<uint32_t> passkey) override;

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
    void destroyResource() override;

private:
    void update();
    void dropAgent();

    std::shared_ptr<KWPeripheralManager> peripheral_;
    std::shared_ptr<KWCentralManager> central_;
    bool fromCentral_ = false;
    std::shared_ptr<RVPairingAgent> agent_;
};
