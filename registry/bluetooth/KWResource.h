#pragma once

// The pattern every shared Bluetooth role of the engine stands on: a resource
// manager owns one platform object while at least one of the light resources
// it hands out is alive, and tells each resource's owner when the role's
// availability changes. Users hold resources, never the platform objects.
//
// Everything runs on the manager's serial queue. Owners are told of a change
// later on that queue, never inside the call that made it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"

enum class KWResourceAvailability : uint64_t {
    ResourceIsBecomingAvailable = 0,
    ResourceIsAvailable = 1,
    ResourceWillNotBecomeAvailable = 2,
};

class KWResource;
class KWResourceManager;

// The engine's two log handles ("kwlife": creation and release of the
// engine's objects; "kwlibrary": the engine's own work).
KQLogHandle VXLogKWLife();
KQLogHandle VXLogKWLibrary();

// The user of a resource. An owner that also adopts a platform delegate
// interface (central, peripheral, pipe or pairing-agent delegate) hears the
// platform callbacks its resource relays.
class KWResourceOwnerDelegate {
public:
    virtual ~KWResourceOwnerDelegate() = default;
    // Read `availability()` and `error()` of the resource here.
    virtual void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) {}
};

class KWResource : public KQObject {
    KQ_CLASS(KWResource, KQObject)

public:
    ~KWResource() override;

    KWResourceAvailability availability() const { return availability_; }
    const KQErrorRef& error() const { return error_; }
    bool invalidated() const { return invalidated_; }
    std::weak_ptr<KWResourceOwnerDelegate> ownerDelegate() const { return owner_; }
    void setOwnerDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) { owner_ = std::move(owner); }
    const std::shared_ptr<KWResourceManager>& resourceManager() const { return manager_; }

    // The manager forgets the resource at once; it is never called again.
    void invalidate();

    // Driven by the manager only. Equal values change nothing; a change is
    // told to the owner asynchronously on the manager's queue.
    void setAvailabilityWithError(KWResourceAvailability availability, const KQErrorRef& error);

protected:
    KWResource(std::shared_ptr<KWResourceManager> manager, std::weak_ptr<KWResourceOwnerDelegate> owner);

    // The owner as one of the platform delegate interfaces, when it adopts it.
    template <class P>
    std::shared_ptr<P> ownerAs() const {
        return std::dynamic_pointer_cast<P>(owner_.lock());
    }

private:
    friend class KWResourceManager;

    std::shared_ptr<KWResourceManager> manager_;
    std::weak_ptr<KWResourceOwnerDelegate> owner_;
    KWResourceAvailability availability_ = KWResourceAvailability::ResourceIsBecomingAvailable;
    KQErrorRef error_;
    bool invalidated_ = false;
    uint64_t trackingId_ = 0;  // 0 until its manager tracks it
};

class KWResourceManager : public KQObject {
    KQ_CLASS(KWResourceManager, KQObject)

public:
    static std::shared_ptr<KWResourceManager> initWithQueue(KQQueueRef queue);
    ~KWResourceManager() override;

    static std::optional<std::string> stringForResourceAvailability(uint64_t availability);
    static std::optional<std::string> stringForResourceAvailability(KWResourceAvailability availability) {
        return stringForResourceAvailability(static_cast<uint64_t>(availability));
    }

    // A new resource of this manager's kind; the caller owns it.
    std::shared_ptr<KWResource> newResourceWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    // Adds a resource to the list (once: a resource already listed is logged
    // and refused) and pushes the manager's availability to it.
    void trackResource(const std::shared_ptr<KWResource>& resource);
    // Takes the resource with this tracking identity out of the list, now or
    // as a step on the queue.
    void removeResource(uint64_t trackingId, bool async);
    // Live resources: a freed or invalidated one stops counting at once.
    int64_t referenceCounter() const { return live_.load(); }

    // Equal values change nothing; otherwise every live resource is told.
    void setAvailabilityWithError(KWResourceAvailability availability, const KQErrorRef& error);
    // A snapshot of the live, non-invalidated resources in creation order, so
    // the block may create, invalidate or drop resources.
    void enumerateResourcesWithBlock(const std::function<void(const std::shared_ptr<KWResource>&)>& block) const;

    // Invalidates every current resource; the manager stays usable.
    void invalidate();

    bool needsResource() const { return needsResource_; }
    bool invalidated() const { return invalidated_; }
    KWResourceAvailability availability() const { return availability_; }
    const KQErrorRef& error() const { return error_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    explicit KWResourceManager(KQQueueRef queue);

    // Makes one resource of this manager's kind.
    virtual std::shared_ptr<KWResource> makeResource(std::weak_ptr<KWResourceOwnerDelegate> owner);
    // The class name of the resources, for logs.
    virtual std::string resourceClassName() const;
    // Run when the first resource comes and after the last one went; a
    // subclass calls the base first, then makes or drops its platform object.
    virtual void createResource();
    virtual void destroyResource();
    virtual void resourceWasAdded(const std::shared_ptr<KWResource>&) {}
    virtual void resourceWasRemoved() {}

    // A resource of type R bound to this manager.
    template <class R>
    std::shared_ptr<KWResource> make(std::weak_ptr<KWResourceOwnerDelegate> owner) {
        return std::shared_ptr<R>(
            new R(std::static_pointer_cast<KWResourceManager>(shared_from_this()), std::move(owner)));
    }

    // enumerateResourcesWithBlock for a manager whose resources are all R.
    template <class R, class F>
    void eachResourceAs(F&& call) const {
        enumerateResourcesWithBlock([&](const std::shared_ptr<KWResource>& r) { call(static_cast<R&>(*r)); });
    }

private:
    void setNeedsResource(bool needed);
    void updateNeedsResource();
    void updateResourceAvailability();
    void resourceStoppedCounting() { live_.fetch_sub(1); }

    friend class KWResource;

    KQQueueRef queue_;
    std::shared_ptr<KWResourceManager> me_;
    // By tracking identity, which grows with creation: list order is creation
    // order, and taking one out costs the same however many live.
    std::map<uint64_t, std::weak_ptr<KWResource>> resources_;
    uint64_t nextTrackingId_ = 1;
    // Resources may be freed on any thread.
    std::atomic<int64_t> live_{0};
    bool needsResource_ = false;
    bool invalidated_ = false;
    KWResourceAvailability availability_ = KWResourceAvailability::ResourceIsBecomingAvailable;
    KQErrorRef error_;
};

// A manager whose resources are all R: it makes and names them, hands them
// out typed and enumerates them as R.
template <class R>
class KWResourceManagerOf : public KWResourceManager {
protected:
    using KWResourceManager::KWResourceManager;

    std::shared_ptr<R> newTypedResource(std::weak_ptr<KWResourceOwnerDelegate> owner) {
        return std::static_pointer_cast<R>(newResourceWithDelegate(std::move(owner)));
    }
    template <class F>
    void eachResource(F&& call) const {
        eachResourceAs<R>(std::forward<F>(call));
    }
    std::shared_ptr<KWResource> makeResource(std::weak_ptr<KWResourceOwnerDelegate> owner) override {
        return make<R>(std::move(owner));
    }
    std::string resourceClassName() const override { return R::kqClass()->name(); }
};

class KWNullResource : public KWResource {
    KQ_CLASS(KWNullResource, KWResource)

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;
};

// Its resources are available as soon as they exist.
class KWNullResourceManager : public KWResourceManagerOf<KWNullResource> {
    KQ_CLASS(KWNullResourceManager, KWResourceManager)

public:
    static std::shared_ptr<KWNullResourceManager> initWithQueue(KQQueueRef queue);

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
};

// For logs: an owner need not be a system object; one that is not prints its type.
template <class T>
std::string KWClassNameOf(const T& object) {
    if (auto* system = dynamic_cast<const KQObject*>(&object)) return system->className();
    return typeid(object).name();
}

// Both errors absent, the same object or equal.
bool KWErrorsEqual(const KQErrorRef& a, const KQErrorRef& b);
