/*
 * Asks the pairing agent to unpair the wanted peers and waits for its confirmations. Agent
 * availability, confirmations and the time-out all lead into update(), which sends the requests
 * once and reports when the list of open peers is empty. The object holds itself through me_ until
 * that report, so its creator need not keep it.
 */
#include "registry/workflows/KWMassUnpairer.h"

#include <algorithm>

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWPairingAgentManager.h"
#include "registry/bluetooth/KWTimer.h"

KWMassUnpairer::KWMassUnpairer(std::weak_ptr<KWMassUnpairerDelegate> delegate, std::optional<std::set<KQUUID>> UUIDs)
    : delegate_(std::move(delegate)), requestedUUIDs_(std::move(UUIDs)) {
    KQLogDefault(VXLogKWLife(), "init %@[%p]", std::string("KWMassUnpairer"), static_cast<const void*>(this));
}

KWMassUnpairer::~KWMassUnpairer() {
    KQLogDefault(VXLogKWLife(), "dealloc %@[%p]", std::string("KWMassUnpairer"), static_cast<const void*>(this));
    KWCancelTimer(currentTimer_);
}

std::shared_ptr<KWMassUnpairer> KWMassUnpairer::initWithDelegate(std::weak_ptr<KWMassUnpairerDelegate> delegate,
                                                                 std::optional<std::set<KQUUID>> UUIDs) {
    std::shared_ptr<KWMassUnpairer> unpairer(new KWMassUnpairer(std::move(delegate), std::move(UUIDs)));
    unpairer->start();
    return unpairer;
}

void KWMassUnpairer::start() {
    agent_ = KWFactory::sharedFactory()->agentManager()->newAgentWithDelegateFromCentral(
        kq::weakAs<KWResourceOwnerDelegate>(this), true);
    // This self-reference is let go at the end of update() once finishedUnpairing_ is set.
    me_ = std::static_pointer_cast<KWMassUnpairer>(shared_from_this());
    setTimerDuration(kTimeout, [KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->timedOut();
    });
    // Queued rather than called, so this first pass does not run inside initWithDelegate().
    KWFactory::queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

void KWMassUnpairer::setTimerDuration(double seconds, std::function<void()> block) {
    KWCancelTimer(currentTimer_);
    if (!block) return;
    currentTimer_ = KWStartTimer(KWFactory::queue(), seconds, 0, 0, [KQ_WEAK_SELF, block = std::move(block)] {
        // The timer is cleared before the block runs, so a block that arms a new one does not lose
        // it here.
        if (auto self = weakSelf.lock()) self->currentTimer_.reset();
        block();
    });
}

void KWMassUnpairer::timedOut() {
    KQLogDefault(VXLogKWLibrary(), "Tethra: Unpair Timeout- giving up");
    auto self = std::static_pointer_cast<KWMassUnpairer>(shared_from_this());
    if (auto delegate = delegate_.lock()) {
        KQLogDefault(VXLogKWLibrary(), "Calling unpairerBluetoothMayHaveFailed: on %@[%p]", KWClassNameOf(*delegate),
                     static_cast<const void*>(delegate.get()));
        delegate->unpairerBluetoothMayHaveFailed(self);
    }
    peersToUnpair_.clear();
    // With the list empty and unpairing_ set, update() skips the asking and goes straight to the
    // report, which names the peers confirmed so far.
    unpairing_ = true;
    update();
}

void KWMassUnpairer::update() {
    if (agent_) {
        auto agent = agent_->agent();
        if (agent_->availability() != KWResourceAvailability::ResourceIsAvailable || !agent) {
            // Without an agent the open list is forgotten and unpairing_ cleared, so the next pass
            // with an agent asks for the paired peers again.
            peersToUnpair_.clear();
            unpairing_ = false;
        } else {
            bool finish = true;
            if (!unpairing_) {
                unpairing_ = true;
                KQLogDefault(VXLogKWLibrary(), "KWMassUnpairer asking the agent for its paired peers");
                for (const auto& peer : agent->retrievePairedPeers())
                    if (!requestedUUIDs_ || requestedUUIDs_->contains(peer->identifier()))
                        peersToUnpair_.push_back(peer);
                // The agent may confirm from inside the call.
                const auto requests = peersToUnpair_;
                for (const auto& peer : requests) {
                    KQLogDefault(VXLogKWLibrary(), "Unpairing %@", peer->identifier().UUIDString());
                    agent->unpairPeer(peer);
                }
                // A nested update() may have found the agent gone and emptied the list; that is no
                // success, so nothing is reported.
                if (!unpairing_) finish = false;
            }
            // agent_ is tested again because a nested pass may have finished already. With one
            // peer confirmed inside unpairPeer(), the inner pass reports and drops the agent, and
            // the outer one stops here.
            if (finish && peersToUnpair_.empty() && agent_) {
                setTimerDuration(0, nullptr);
                KQLogDefault(VXLogKWLibrary(), "All peers unpaired!");
                // Dropped before the delegate is called, so finished() is already true inside the
                // callback.
                agent_.reset();
                if (auto delegate = delegate_.lock()) {
                    KQLogDefault(VXLogKWLibrary(), "Calling unpairerDidFinishUnpairing: on %@[%p]",
                                 KWClassNameOf(*delegate), static_cast<const void*>(delegate.get()));
                    delegate->unpairerDidFinishUnpairingDevices(
                        std::static_pointer_cast<KWMassUnpairer>(shared_from_this()), devicesUnpaired_);
                }
                finishedUnpairing_ = true;
            }
        }
    }
    // This may release the last reference, so no member may be touched after it.
    if (finishedUnpairing_) me_.reset();
}

void KWMassUnpairer::pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&,
                                               const std::shared_ptr<RVPeer>& peer) {
    if (!peer) return;
    KQLogDefault(VXLogKWLibrary(), "Peer did unpair: %@", peer->identifier().UUIDString());
    std::erase_if(peersToUnpair_, [&](const auto& p) { return p->identifier() == peer->identifier(); });
    devicesUnpaired_.insert(peer->identifier());
    update();
}
