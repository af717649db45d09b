#pragma once

// The pairing agent. Every central or peripheral manager gives out its own
// agent object (`sharedPairingAgent`), with one delegate and callbacks on
// that manager's queue; behind them all stands the process's one agent: its
// paired peers, out-of-band settings and local out-of-band data. Every agent
// object's delegate hears every peer's pairing events.
//
// Passkeys and out-of-band keys never reach a log or the journal in the
// clear; only their presence and length do.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bluetooth/RVDefines.h"
#include "platform/bluetooth/RVPeer.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class RVManager;
class RVPairingAgent;

class RVPairingAgentDelegate {
public:
    virtual ~RVPairingAgentDelegate() = default;
    virtual void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                              const std::shared_ptr<RVPeer>&, RVPairingType,
                                                              std::optional<uint32_t> /*passkey*/) {}
    virtual void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                                    const std::shared_ptr<RVPeer>&) {}
    virtual void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                               const std::shared_ptr<RVPeer>&, const KQErrorRef&) {}
    virtual void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&) {}
};

class RVPairingAgent : public KQObject {
    KQ_CLASS(RVPairingAgent, KQObject)

public:
    std::weak_ptr<RVPairingAgentDelegate> delegate() const;
    void setDelegate(std::weak_ptr<RVPairingAgentDelegate> delegate);

    void pairPeer(const std::shared_ptr<RVPeer>& peer);
    void setOOBPairingEnabledForPeer(bool enabled, const std::shared_ptr<RVPeer>& peer);
    bool isOOBPairingEnabledForPeer(const std::shared_ptr<RVPeer>& peer) const;
    // `data` holds RVPairingDataPasskeyKey (number) or RVPairingDataOOBTKKey (data).
    void respondToPairingRequestTypeAcceptData(const std::shared_ptr<RVPeer>& peer, RVPairingType type, bool accept,
                                               const KQDictionary& data);
    // RVLocalOOBDataLength bytes (confirmation value, then random value),
    // made once per power-on of the radio; the same for every peer.
    KQData localOOBDataForPeer(const std::shared_ptr<RVPeer>& peer);

    std::vector<std::shared_ptr<RVPeer>> retrievePairedPeers();
    bool isPeerPaired(const std::shared_ptr<RVPeer>& peer) const;
    void unpairPeer(const std::shared_ptr<RVPeer>& peer);
    void tagPeer(const std::shared_ptr<RVPeer>& peer, const std::string& tag);

protected:
    explicit RVPairingAgent(std::weak_ptr<RVManager> manager) : manager_(std::move(manager)) {}

    friend class RVManager;
    friend struct kq::detail::RVRadio;
    std::weak_ptr<RVManager> manager_;
    std::weak_ptr<RVPairingAgentDelegate> delegate_;  // guarded by the radio lock
};
