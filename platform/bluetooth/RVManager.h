#pragma once

// What the central, peripheral and scalable-pipe managers share: a role on
// the one simulated radio, the queue their callbacks arrive on, the state
// they last reported and the peer objects they handed out.

#include <map>
#include <memory>

#include "platform/bluetooth/RVDefines.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class RVPeer;
class RVPairingAgent;

namespace kq::detail {
struct RVRadio;
enum class RVRole : uint8_t { Central, Peripheral, Pipe };
}  // namespace kq::detail

class RVManager : public KQObject {
    KQ_CLASS(RVManager, KQObject)

public:
    ~RVManager() override;

    // The state last reported to the delegate; Unknown until the first report,
    // which follows creation asynchronously.
    RVManagerState state() const;
    const KQQueueRef& queue() const { return queue_; }
    // The creation options, kept as given.
    const KQDictionary& options() const { return options_; }

    // The process's pairing agent as this manager's callers see it: the agent
    // object is this manager's own (one delegate each), its pairings are the
    // process's. Scalable-pipe managers have none.
    std::shared_ptr<RVPairingAgent> sharedPairingAgent();

protected:
    RVManager(kq::detail::RVRole role, KQQueueRef queue, KQDictionary options);
    // Joins the radio; called by the factories once the object is owned.
    void attach();

    friend struct kq::detail::RVRadio;
    kq::detail::RVRole role_;
    KQQueueRef queue_;
    KQDictionary options_;
    // Guarded by the radio lock.
    RVManagerState reported_ = RVManagerState::Unknown;
    std::map<KQUUID, std::shared_ptr<RVPeer>> peers_;
    std::shared_ptr<RVPairingAgent> agent_;
};
