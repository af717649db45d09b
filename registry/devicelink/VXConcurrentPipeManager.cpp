#include "registry/devicelink/VXConcurrentPipeManager.h"

#include "platform/devicelink/QLXLocalPairing.h"
#include "registry/devicelink/VXLogHandles.h"

std::optional<KQUUID> VXConcurrentPipe::uuid() const {
    return std::static_pointer_cast<VXConcurrentPipeManager>(resourceManager())->uuid();
}

std::shared_ptr<VXConcurrentPipeManager> VXConcurrentPipeManager::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<VXConcurrentPipeManager>(new VXConcurrentPipeManager(std::move(queue)));
}

std::shared_ptr<VXConcurrentPipe> VXConcurrentPipeManager::newQLXPairingToUUIDOobKeyWithDelegate(
    const KQUUID& uuid, std::optional<KQData> oobKey, std::weak_ptr<KWResourceOwnerDelegate> owner) {
    if (uuid_ && *uuid_ != uuid) {
        KQLogError(VXLogClient(), "VXConcurrentPipeManager: refusing a pipe to %@, this manager serves %@",
                   uuid.UUIDString(), uuid_->UUIDString());
        return nullptr;
    }
    uuid_ = uuid;
    oobKey_ = std::move(oobKey);
    return newTypedResource(std::move(owner));
}

void VXConcurrentPipeManager::createResource() {
    KWResourceManager::createResource();
    if (qlxIsPaired_) {
        setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
        return;
    }
    if (qlxPairingFailureError_) {
        setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable, qlxPairingFailureError_);
        return;
    }
    if (asking_ || !uuid_) return;
    asking_ = true;
    const KQUUID uuid = *uuid_;
    auto self = std::static_pointer_cast<VXConcurrentPipeManager>(shared_from_this());
    QLXLocalPairingAddPairedDevice(
        uuid,
        [self, uuid](KQErrorRef error) {
            self->asking_ = false;
            KQLogDefault(VXLogClient(), "VXConcurrentPipeManager: added paired device %@ error %@", uuid.UUIDString(),
                         error);
            if (error)
                self->qlxPairingFailureError_ = error;
            else
                self->qlxIsPaired_ = true;
            // With no pipe left the outcome waits for the next one.
            if (!self->needsResource()) return;
            if (error)
                self->setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable, error);
            else
                self->setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
        },
        queue());
}
