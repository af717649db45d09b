#include "registry/bluetooth/KWUnlockAssertionManager.h"

#include "platform/notify/KQKelpra.h"

std::shared_ptr<KWUnlockAssertionManager> KWUnlockAssertionManager::initWithQueue(KQQueueRef queue) {
    std::shared_ptr<KWUnlockAssertionManager> manager(new KWUnlockAssertionManager(queue));
    std::weak_ptr<KWUnlockAssertionManager> weak = manager;
    queue->async([weak] {
        if (auto self = weak.lock()) self->update();
    });
    return manager;
}

void KWUnlockAssertionManager::createResource() {
    KWResourceManager::createResource();
    std::weak_ptr<KWUnlockAssertionManager> weak = std::static_pointer_cast<KWUnlockAssertionManager>(shared_from_this());
    notifyToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, queue(), [weak](int) {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(VXLogKWLibrary(), "Lock status changed");
        self->update();
    });
    if (notifyToken_ == KQKelpra::kInvalidToken) {
        setAvailabilityWithError(
            KWResourceAvailability::ResourceWillNotBecomeAvailable,
            KQError::make(KWUnlockAssertionErrorDomain, 1,
                          {{KQLocalizedDescriptionKey, "Failed to register notify block for kStrongbinLockStatusNotifyToken"}}));
        return;
    }
    update();
}

void KWUnlockAssertionManager::destroyResource() {
    KWResourceManager::destroyResource();
    assertionError_ = nullptr;
    releaseAssertion();
    if (notifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(notifyToken_);
    notifyToken_ = KQKelpra::kInvalidToken;
    update();
}

void KWUnlockAssertionManager::releaseAssertion() {
    if (!assertion_) return;
    KQLogDefault(VXLogKWLibrary(), "Releasing lock assertion");
    assertion_.reset();
}

void KWUnlockAssertionManager::update() {
    if (notifyToken_ == KQKelpra::kInvalidToken) {
        releaseAssertion();
        assertionError_ = nullptr;
        setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
        return;
    }
    int32_t state = KQLockState::deviceLockState({{KQLockStateExtendedOptionKey, true}});
    KQLogDefault(VXLogKWLibrary(), "Lock state %d", state);
    if (!KQLockState::isUnlockedState(state)) {
        releaseAssertion();
        assertionError_ = nullptr;
        setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
        return;
    }
    noPasscode_ = state == KQLockState::kNoPasscode;
    if (!noPasscode_ && !assertion_) {
        KQErrorRef error;
        assertion_ = KQLockAssertion::create(KQLockAssertionKindRemoteProfile, kAssertionTimeoutSeconds, &error);
        assertionError_ = error;
        if (!assertion_) {
            setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable, assertionError_);
            return;
        }
        KQLogDefault(VXLogKWLibrary(), "Took lock assertion");
    }
    setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
}
