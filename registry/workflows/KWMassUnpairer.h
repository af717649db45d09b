#pragma once

// Removes the Bluetooth pairing with a set of peers, or with every paired
// peer, through the shared pairing agent and reports which peers the agent
// confirmed. It starts on creation, keeps itself alive until it reported
// once, and stops waiting for confirmations after two seconds.

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWResource.h"

class KWMassUnpairer;
class KWPairingAgent;

class KWMassUnpairerDelegate {
public:
    virtual ~KWMassUnpairerDelegate() = default;
    virtual void unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>&,
                                                   const std::set<KQUUID>& unpaired) = 0;
    // The time-out ran out before every peer confirmed.
    virtual void unpairerBluetoothMayHaveFailed(const std::shared_ptr<KWMassUnpairer>&) {}
};

class KWMassUnpairer : public KQObject, public RVPairingAgentDelegate, public KWResourceOwnerDelegate {
    KQ_CLASS(KWMassUnpairer, KQObject)

public:
    static constexpr double kTimeout = 2;

    // On the engine queue. No UUIDs: every paired peer.
    static std::shared_ptr<KWMassUnpairer> initWithDelegate(std::weak_ptr<KWMassUnpairerDelegate> delegate,
                                                            std::optional<std::set<KQUUID>> UUIDs);
    ~KWMassUnpairer() override;

    void update();
    // True once the agent resource was dropped.
    bool finished() const { return !agent_; }
    const std::optional<std::set<KQUUID>>& requestedUUIDs() const { return requestedUUIDs_; }
    // Arms the one-shot timer, or only cancels it without a block.
    void setTimerDuration(double seconds, std::function<void()> block);

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }
    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>& peer) override;

protected:
    KWMassUnpairer(std::weak_ptr<KWMassUnpairerDelegate> delegate, std::optional<std::set<KQUUID>> UUIDs);

private:
    void start();
    void timedOut();

    std::shared_ptr<KWPairingAgent> agent_;
    std::set<KQUUID> devicesUnpaired_;
    std::vector<std::shared_ptr<RVPeer>> peersToUnpair_;
    bool unpairing_ = false;
    bool finishedUnpairing_ = false;
    std::weak_ptr<KWMassUnpairerDelegate> delegate_;
    KQTimerSourceRef currentTimer_;
    std::shared_ptr<KWMassUnpairer> me_;
    const std::optional<std::set<KQUUID>> requestedUUIDs_;
};
