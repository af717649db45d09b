#include "registry/bluetooth/KWResource.h"

namespace {

constexpr const char* kRegistrySubsystem = "com.orvane.VeskaRegistry";

}  // namespace

KQ_LOG_HANDLE(VXLogKWLife, kRegistrySubsystem, "kwlife")

KQ_LOG_HANDLE(VXLogKWLibrary, kRegistrySubsystem, "kwlibrary")

bool KWErrorsEqual(const KQErrorRef& a, const KQErrorRef& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqual(*b);
}

// --- KWResource -------------------------------------------------------------

KWResource::KWResource(std::shared_ptr<KWResourceManager> manager, std::weak_ptr<KWResourceOwnerDelegate> owner)
    : manager_(std::move(manager)), owner_(std::move(owner)) {}

KWResource::~KWResource() {
    if (invalidated_ || !manager_ || trackingId_ == 0) return;
    // We stop counting now; the queued step only recounts, so a successor
    // made before it runs keeps the platform object.
    manager_->resourceStoppedCounting();
    manager_->removeResource(trackingId_, true);
}

void KWResource::invalidate() {
    if (invalidated_) return;
    invalidated_ = true;
    KQLogDefault(VXLogKWLife(), "invalidated %{public}@[%p]", className(), static_cast<const void*>(this));
    if (trackingId_ == 0) return;
    manager_->resourceStoppedCounting();
    manager_->removeResource(trackingId_, false);
}

void KWResource::setAvailabilityWithError(KWResourceAvailability availability, const KQErrorRef& error) {
    if (availability == availability_ && KWErrorsEqual(error, error_)) return;
    availability_ = availability;
    error_ = error;
    manager_->queue()->async([self = kq::weakSelf(this)] {
        auto resource = self.lock();
        if (!resource || resource->invalidated_) return;
        auto owner = resource->owner_.lock();
        if (!owner) return;
        KQLogDefault(
            VXLogKWLibrary(),
            "Resource %{public}@ calling resourceAvailabilityDidChange: with %{public}@[%{public}@] on %{public}@[%p]",
            resource->className(),
            KWResourceManager::stringForResourceAvailability(resource->availability_).value_or("?"), resource->error_,
            KWClassNameOf(*owner), static_cast<const void*>(owner.get()));
        owner->resourceAvailabilityDidChange(resource);
    });
}

// --- KWResourceManager ------------------------------------------------------

KWResourceManager::KWResourceManager(KQQueueRef queue) : queue_(std::move(queue)) {}

KWResourceManager::~KWResourceManager() = default;

std::shared_ptr<KWResourceManager> KWResourceManager::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<KWResourceManager>(new KWResourceManager(std::move(queue)));
}

std::optional<std::string> KWResourceManager::stringForResourceAvailability(uint64_t availability) {
    switch (availability) {
        case 0:
            return "KWResourceAvailabilityResourceIsBecomingAvailable";
        case 1:
            return "KWResourceAvailabilityResourceIsAvailable";
        case 2:
            return "KWResourceAvailabilityResourceWillNotBecomeAvailable";
        default:
            return std::nullopt;
    }
}

std::shared_ptr<KWResource> KWResourceManager::makeResource(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return make<KWResource>(std::move(owner));
}

std::string KWResourceManager::resourceClassName() const { return KWResource::kqClass()->name(); }

std::shared_ptr<KWResource> KWResourceManager::newResourceWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
    auto resource = makeResource(std::move(owner));
    KQLogDefault(VXLogKWLife(), "init %{public}@[%p] manager refcount = %ld", resource->className(),
                 static_cast<const void*>(resource.get()), static_cast<long>(referenceCounter()));
    trackResource(resource);
    resourceWasAdded(resource);
    return resource;
}

void KWResourceManager::trackResource(const std::shared_ptr<KWResource>& resource) {
    if (!resource) return;
    if (resource->trackingId_ != 0) {
        KQLogDefault(VXLogKWLife(), "%{public}@[%p]: Avoiding a duplicate resource pointer (Crazy!)", className(),
                     static_cast<const void*>(this));
    } else if (resource->manager_.get() == this && !resource->invalidated_) {
        resource->trackingId_ = nextTrackingId_++;
        resources_.emplace(resource->trackingId_, resource);
        live_.fetch_add(1);
    }
    updateNeedsResource();
    resource->setAvailabilityWithError(availability_, error_);
}

void KWResourceManager::updateNeedsResource() { setNeedsResource(referenceCounter() != 0); }

void KWResourceManager::setNeedsResource(bool needed) {
    if (needed == needsResource_) return;
    needsResource_ = needed;
    if (needed) {
        me_ = std::static_pointer_cast<KWResourceManager>(shared_from_this());
        createResource();
    } else {
        // Keeps us alive until the clean-up has run.
        auto keep = std::move(me_);
        destroyResource();
    }
}

void KWResourceManager::removeResource(uint64_t trackingId, bool async) {
    auto step = [self = std::static_pointer_cast<KWResourceManager>(shared_from_this()), trackingId] {
        self->resources_.erase(trackingId);
        self->updateNeedsResource();
        self->resourceWasRemoved();
    };
    if (async) {
        queue_->async(std::move(step));
    } else {
        step();
    }
}

void KWResourceManager::setAvailabilityWithError(KWResourceAvailability availability, const KQErrorRef& error) {
    if (availability == availability_ && KWErrorsEqual(error, error_)) return;
    availability_ = availability;
    error_ = error;
    if (error_)
        KQLogError(VXLogKWLibrary(), "************ Resource manager %{public}@ reported an error %{public}@", className(),
                   error_);
    updateResourceAvailability();
}

void KWResourceManager::updateResourceAvailability() {
    enumerateResourcesWithBlock([this](const std::shared_ptr<KWResource>& resource) {
        resource->setAvailabilityWithError(availability_, error_);
    });
}

void KWResourceManager::enumerateResourcesWithBlock(
    const std::function<void(const std::shared_ptr<KWResource>&)>& block) const {
    // Weak, so a resource its owner drops while the block runs is skipped.
    std::vector<std::weak_ptr<KWResource>> snapshot;
    snapshot.reserve(resources_.size());
    for (const auto& [id, entry] : resources_) snapshot.push_back(entry);
    for (const auto& entry : snapshot) {
        auto resource = entry.lock();
        if (resource && !resource->invalidated()) block(resource);
    }
}

void KWResourceManager::invalidate() {
    invalidated_ = true;
    KQLogDefault(VXLogKWLife(), "invalidated %{public}@[%p]", className(), static_cast<const void*>(this));
    enumerateResourcesWithBlock([](const std::shared_ptr<KWResource>& resource) { resource->invalidate(); });
}

void KWResourceManager::createResource() {
    KQLogDefault(VXLogKWLibrary(), "Creating resource for %{public}@", resourceClassName());
}

void KWResourceManager::destroyResource() {
    setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
    KQLogDefault(VXLogKWLibrary(), "Destroying resource for %{public}@", resourceClassName());
}

// --- KWNullResourceManager --------------------------------------------------

std::shared_ptr<KWNullResourceManager> KWNullResourceManager::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<KWNullResourceManager>(new KWNullResourceManager(std::move(queue)));
}

void KWNullResourceManager::createResource() {
    KWResourceManager::createResource();
    setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
}
