#include "registry/bluetooth/KWPairingAgentManager.h"

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWRoleState.h"

// --- KWPairingAgent ---------------------------------------------------------

std::shared_ptr<KWPairingAgentManager> KWPairingAgent::manager() const {
    return std::static_pointer_cast<KWPairingAgentManager>(resourceManager());
}

std::shared_ptr<RVPairingAgent> KWPairingAgent::agent() const { return manager()->agent(); }

void KWPairingAgent::pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>& agent,
                                               const std::shared_ptr<RVPeer>& peer) {
    auto owner = ownerAs<RVPairingAgentDelegate>();
    if (!owner) return;
    KQLogDefault(VXLogKWLibrary(), "Calling pairingAgent:peerDidUnpair: on %{public}@[%p] with peer %@",
                 KWClassNameOf(*owner), static_cast<const void*>(owner.get()), peer);
    owner->pairingAgentPeerDidUnpair(agent, peer);
}

void KWPairingAgent::pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>& agent,
                                                        const std::shared_ptr<RVPeer>& peer) {
    auto owner = ownerAs<RVPairingAgentDelegate>();
    if (!owner) return;
    KQLogDefault(VXLogKWLibrary(), "Calling pairingAgent:peerDidCompletePairing: on %{public}@[%p] with peer %@",
                 KWClassNameOf(*owner), static_cast<const void*>(owner.get()), peer);
    owner->pairingAgentPeerDidCompletePairing(agent, peer);
}

void KWPairingAgent::pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>& agent,
                                                                   const std::shared_ptr<RVPeer>& peer,
                                                                   const KQErrorRef& error) {
    auto owner = ownerAs<RVPairingAgentDelegate>();
    if (!owner) return;
    KQLogError(
        VXLogKWLibrary(),
        "Calling pairingAgent:peerDidFailToCompletePairing:error: on %{public}@[%p] with peer %@ error %{public}@",
        KWClassNameOf(*owner), static_cast<const void*>(owner.get()), peer, error);
    owner->pairingAgentPeerDidFailToCompletePairingError(agent, peer, error);
}

void KWPairingAgent::pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>& agent,
                                                                  const std::shared_ptr<RVPeer>& peer,
                                                                  RVPairingType type, std::optional<uint32_t> passkey) {
    auto owner = ownerAs<RVPairingAgentDelegate>();
    if (!owner) return;
    // The passkey is a secret: only whether there is one is logged.
    KQLogDefault(VXLogKWLibrary(),
                 "Calling pairingAgent:peerDidRequestPairing:type:passkey: on %{public}@[%p] with peer %@ type %ld "
                 "passkey %{public}@ "
                 "peer class %{public}@",
                 KWClassNameOf(*owner), static_cast<const void*>(owner.get()), peer, static_cast<long>(type),
                 passkey ? "<present>" : "<none>", peer ? peer->className() : std::string("(null)"));
    owner->pairingAgentPeerDidRequestPairingTypePasskey(agent, peer, type, passkey);
}

// --- KWPairingAgentManager --------------------------------------------------

std::shared_ptr<KWPairingAgentManager> KWPairingAgentManager::init() { return initWithQueue(KWFactory::queue()); }

std::shared_ptr<KWPairingAgentManager> KWPairingAgentManager::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<KWPairingAgentManager>(new KWPairingAgentManager(std::move(queue)));
}

std::shared_ptr<KWPairingAgent> KWPairingAgentManager::newAgentWithDelegateFromCentral(
    std::weak_ptr<KWResourceOwnerDelegate> owner, bool fromCentral) {
    fromCentral_ = fromCentral;
    return newTypedResource(std::move(owner));
}

std::shared_ptr<KWCentralManager> KWPairingAgentManager::newCentralManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return KWFactory::sharedFactory()->newCentralManagerWithDelegate(std::move(owner));
}

std::shared_ptr<KWPeripheralManager> KWPairingAgentManager::newPeripheralManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return KWFactory::sharedFactory()->newPeripheralManagerWithDelegate(std::move(owner));
}

std::optional<std::string> KWPairingAgentManager::stringFromPWManagerState(int64_t state) {
    return KWStringForManagerState(state);
}

void KWPairingAgentManager::createResource() {
    KWResourceManager::createResource();
    if (central_ || peripheral_) return;
    auto self = kq::weakAs<KWResourceOwnerDelegate>(this);
    if (fromCentral_) {
        central_ = newCentralManagerWithDelegate(self);
    } else {
        peripheral_ = newPeripheralManagerWithDelegate(self);
    }
}

void KWPairingAgentManager::destroyResource() {
    KWResourceManager::destroyResource();
    dropAgent();
    central_.reset();
    peripheral_.reset();
}

void KWPairingAgentManager::dropAgent() {
    if (!agent_) return;
    KQLogDefault(VXLogKWLibrary(), "Dellocating sharedPairingAgent");
    agent_->setDelegate({});
    agent_.reset();
}

void KWPairingAgentManager::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

void KWPairingAgentManager::update() {
    std::shared_ptr<KWResource> role = peripheral_;
    if (!role) role = central_;
    if (role && role->availability() == KWResourceAvailability::ResourceIsAvailable) {
        if (agent_) return;
        std::shared_ptr<RVManager> platform;
        if (peripheral_) platform = peripheral_->manager();
        if (!platform && central_) platform = central_->manager();
        if (!platform) return;
        KQLogDefault(VXLogKWLibrary(), "Retrieving sharedPairingAgent");
        agent_ = platform->sharedPairingAgent();
        agent_->setDelegate(kq::weakAs<RVPairingAgentDelegate>(this));
        setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
        return;
    }
    if (role && role->availability() == KWResourceAvailability::ResourceWillNotBecomeAvailable) {
        setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable, role->error());
    } else {
        setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
    }
    dropAgent();
}

void KWPairingAgentManager::pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&,
                                                      const std::shared_ptr<RVPeer>& peer) {
    KQLogDefault(VXLogKWLibrary(), "Pelwave pairingAgent:peerDidUnpair:%@ received", peer->identifier());
    eachResource([&](KWPairingAgent& r) { r.pairingAgentPeerDidUnpair(agent_, peer); });
}

void KWPairingAgentManager::pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                                               const std::shared_ptr<RVPeer>& peer) {
    KQLogDefault(VXLogKWLibrary(), "Pelwave pairingAgent:peerDidCompletePairing:%@ received", peer->identifier());
    eachResource([&](KWPairingAgent& r) { r.pairingAgentPeerDidCompletePairing(agent_, peer); });
}

void KWPairingAgentManager::pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                                          const std::shared_ptr<RVPeer>& peer,
                                                                          const KQErrorRef& error) {
    KQLogDefault(VXLogKWLibrary(), "Pelwave pairingAgent:peerDidFailToCompletePairing:%@ received", peer->identifier());
    eachResource([&](KWPairingAgent& r) { r.pairingAgentPeerDidFailToCompletePairingError(agent_, peer, error); });
}

void KWPairingAgentManager::pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                                         const std::shared_ptr<RVPeer>& peer,
                                                                         RVPairingType type,
                                                                         std::optional<uint32_t> passkey) {
    KQLogDefault(VXLogKWLibrary(), "Pelwave pairingAgent:peerDidRequestPairing:%@ received", peer->identifier());
    eachResource(
        [&](KWPairingAgent& r) { r.pairingAgentPeerDidRequestPairingTypePasskey(agent_, peer, type, passkey); });
}
