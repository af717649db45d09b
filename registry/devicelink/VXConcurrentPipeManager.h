#pragma once

// The device-link side of simultaneous pairing: the platform's local pairing
// must know the watch, by its Bluetooth peripheral UUID, before device-link
// traffic to it can flow. The manager asks for that once, when its first
// pipe comes, and reports the outcome through its pipes' availability: 1
// once added, 2 with the platform's error once refused. Both outcomes are
// final for the manager's life; one manager serves exactly one watch.

#include <memory>
#include <optional>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "registry/bluetooth/KWResource.h"

class VXConcurrentPipeManager;

class VXConcurrentPipe : public KWResource {
    KQ_CLASS(VXConcurrentPipe, KWResource)

public:
    // The manager's watch.
    std::optional<KQUUID> uuid() const;

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;
};

class VXConcurrentPipeManager : public KWResourceManagerOf<VXConcurrentPipe> {
    KQ_CLASS(VXConcurrentPipeManager, KWResourceManager)

public:
    // `queue` is the engine queue: pipes are asked for and released there,
    // and the platform's answer arrives there.
    static std::shared_ptr<VXConcurrentPipeManager> initWithQueue(KQQueueRef queue);

    // None for a watch other than the one of the first request; that leaves
    // the watch and the key as they were.
    std::shared_ptr<VXConcurrentPipe> newQLXPairingToUUIDOobKeyWithDelegate(
        const KQUUID& uuid, std::optional<KQData> oobKey, std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::optional<KQUUID>& uuid() const { return uuid_; }
    // Kept for readers; the manager itself never uses it.
    const std::optional<KQData>& oobKey() const { return oobKey_; }
    bool qlxIsPaired() const { return qlxIsPaired_; }
    const KQErrorRef& qlxPairingFailureError() const { return qlxPairingFailureError_; }

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;

private:
    bool qlxIsPaired_ = false;
    KQErrorRef qlxPairingFailureError_;
    std::optional<KQUUID> uuid_;
    std::optional<KQData> oobKey_;
    // A pipe that comes while the platform is still answering waits for that answer.
    bool asking_ = false;
};
