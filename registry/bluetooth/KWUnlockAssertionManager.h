#pragma once

// Unlock assertions: resources that tell their owners whether the phone is
// unlocked right now. While at least one exists the manager holds one
// platform lock assertion, so keys readable only while unlocked stay readable
// for a while after the screen locks.

#include <memory>

#include "platform/device/KQLockState.h"
#include "registry/bluetooth/KWResource.h"

inline constexpr const char* KWUnlockAssertionErrorDomain = "com.orvane.veskaregistry.kw.KWUnlockAssertion";

class KWUnlockAssertion : public KWResource {
    KQ_CLASS(KWUnlockAssertion, KWResource)

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;
};

class KWUnlockAssertionManager : public KWResourceManagerOf<KWUnlockAssertion> {
    KQ_CLASS(KWUnlockAssertionManager, KWResourceManager)

public:
    static constexpr double kAssertionTimeoutSeconds = 600;

    static std::shared_ptr<KWUnlockAssertionManager> initWithQueue(KQQueueRef queue);

    std::shared_ptr<KWUnlockAssertion> newUnlockAssertionWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
        return newTypedResource(std::move(owner));
    }

    // The decision step: reads the lock state, takes or releases the lock assertion.
    void update();

    int notifyToken() const { return notifyToken_; }
    bool holdsAssertion() const { return assertion_ != nullptr; }
    bool noPasscode() const { return noPasscode_; }

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
    void destroyResource() override;

private:
    void releaseAssertion();

    int notifyToken_ = -1;
    std::unique_ptr<KQLockAssertion> assertion_;
    bool noPasscode_ = false;
    KQErrorRef assertionError_;
};
