#pragma once
// What the service tests share: a curator that holds its completions, and
// peer identities with and without a service's entitlement.
#include <functional>
#include <string>
#include <vector>

#include "faces/store/QELDCollectionCoordinator.h"
#include "platform/ipc/KQPeerIdentity.h"

class HoldingCurator : public QELDCollectionCurator {
public:
    bool hold = true;
    std::vector<std::function<void()>> pending;
    void curateCollectionStoreCompletion(const QELDCollectionStoreRef&, std::function<void()> completion) override {
        if (hold) {
            pending.push_back(std::move(completion));
        } else {
            completion();
        }
    }
    void releaseAll() {
        auto all = std::move(pending);
        pending.clear();
        for (auto& completion : all) completion();
    }
};

inline KQPeerIdentity entitledPeer(const std::string& entitlement, uint32_t uid = 0) {
    auto identity = KQPeerIdentity::withBundleIdentifier("com.orvane.Zizazi", {{entitlement, true}});
    identity.uid = uid;
    return identity;
}
