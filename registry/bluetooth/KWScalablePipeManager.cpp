#include "registry/bluetooth/KWScalablePipeManager.h"

#include "platform/core/KQShared.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWRoleState.h"

// --- KWScalablePipeManager --------------------------------------------------

std::shared_ptr<KWScalablePipeManagerManager> KWScalablePipeManager::managerManager() const {
    return std::static_pointer_cast<KWScalablePipeManagerManager>(resourceManager());
}

std::shared_ptr<RVScalablePipeManager> KWScalablePipeManager::manager() const { return managerManager()->manager(); }

std::shared_ptr<RVScalablePipeManagerDelegate> KWScalablePipeManager::loggedOwner(const char* operation) const {
    auto owner = ownerAs<RVScalablePipeManagerDelegate>();
    if (owner)
        KQLogDefault(VXLogKWLibrary(), "Calling %{public}s on %{public}@[%p]", operation, KWClassNameOf(*owner),
                     static_cast<const void*>(owner.get()));
    return owner;
}

void KWScalablePipeManager::scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>& manager) {
    if (auto owner = loggedOwner("scalablePipeManagerDidUpdateState:"))
        owner->scalablePipeManagerDidUpdateState(manager);
}

void KWScalablePipeManager::scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>& manager,
                                                              const std::shared_ptr<RVScalablePipe>& pipe) {
    if (auto owner = loggedOwner("scalablePipeManager:pipeDidConnect:"))
        owner->scalablePipeManagerPipeDidConnect(manager, pipe);
}

void KWScalablePipeManager::scalablePipeManagerDidUnregisterEndpoint(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::string& endpoint) {
    if (auto owner = loggedOwner("scalablePipeManager:didUnregisterEndpoint:"))
        owner->scalablePipeManagerDidUnregisterEndpoint(manager, endpoint);
}

void KWScalablePipeManager::scalablePipeManagerPipeDidDisconnectError(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::shared_ptr<RVScalablePipe>& pipe,
    const KQErrorRef& error) {
    if (auto owner = loggedOwner("scalablePipeManager:pipeDidDisconnect:error:"))
        owner->scalablePipeManagerPipeDidDisconnectError(manager, pipe, error);
}

void KWScalablePipeManager::scalablePipeManagerDidRegisterEndpointError(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::string& endpoint, const KQErrorRef& error) {
    if (auto owner = loggedOwner("scalablePipeManager:didRegisterEndpoint:error:"))
        owner->scalablePipeManagerDidRegisterEndpointError(manager, endpoint, error);
}

// --- KWScalablePipeManagerManager -------------------------------------------

KWScalablePipeManagerManager::KWScalablePipeManagerManager(KQQueueRef queue, std::string name, int64_t type,
                                                           int64_t priority)
    : KWResourceManagerOf(std::move(queue)), name_(std::move(name)), type_(type), priority_(priority) {}

std::shared_ptr<KWScalablePipeManagerManager> KWScalablePipeManagerManager::initWithNameTypePriority(std::string name,
                                                                                                     int64_t type,
                                                                                                     int64_t priority) {
    return std::shared_ptr<KWScalablePipeManagerManager>(
        new KWScalablePipeManagerManager(KWFactory::queue(), std::move(name), type, priority));
}

std::shared_ptr<KWScalablePipeManager> KWScalablePipeManagerManager::newManagerWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return newTypedResource(std::move(owner));
}

void KWScalablePipeManagerManager::resourceWasAdded(const std::shared_ptr<KWResource>& resource) {
    static_cast<KWScalablePipeManager&>(*resource).setIsConnected(connected_);
}

void KWScalablePipeManagerManager::setIsConnected(bool connected) {
    if (connected == connected_) return;
    connected_ = connected;
    eachResource([&](KWScalablePipeManager& r) { r.setIsConnected(connected); });
}

void KWScalablePipeManagerManager::createResource() {
    KWResourceManager::createResource();
    manager_ = RVScalablePipeManager::initWithDelegateQueue(kq::weakAs<RVScalablePipeManagerDelegate>(this), queue());
    update();
}

void KWScalablePipeManagerManager::destroyResource() {
    KWResourceManager::destroyResource();
    if (didRequestEndpoint_) {
        didRequestEndpoint_ = false;
        endpointIsRegistered_ = false;
        manager_->unregisterEndpoint(name_);
    }
    manager_.reset();
}

void KWScalablePipeManagerManager::update() {
    if (!manager_) return;
    const RVManagerState state = manager_->state();
    if (needsResource()) {
        if (state == RVManagerState::PoweredOn) {
            if (didRequestEndpoint_) return;
            didRequestEndpoint_ = true;
            KQLogDefault(VXLogKWLibrary(),
                         "KWScalablePipeManagerManager: Calling Pelwave registerEndpoint:type:priority: %{public}@",
                         name_);
            manager_->registerEndpointTypePriority(name_, type_, priority_);
            return;
        }
        const auto role = KWRoleAvailabilityForState(state, KWScalablePipeManagerErrorDomain);
        didRequestEndpoint_ = false;
        endpointIsRegistered_ = false;
        setIsConnected(false);
        setAvailabilityWithError(role.availability, role.error);
    } else if (endpointIsRegistered_) {
        endpointIsRegistered_ = false;
        if (state == RVManagerState::PoweredOn) manager_->unregisterEndpoint(name_);
    }
}

void KWScalablePipeManagerManager::scalablePipeManagerDidUpdateState(
    const std::shared_ptr<RVScalablePipeManager>& manager) {
    update();
    eachResource([&](KWScalablePipeManager& r) { r.scalablePipeManagerDidUpdateState(manager); });
}

void KWScalablePipeManagerManager::scalablePipeManagerDidRegisterEndpointError(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::string& endpoint, const KQErrorRef& error) {
    if (endpoint == name_) {
        if (error) {
            KQLogError(VXLogKWLibrary(),
                       "KWScalablePipeManagerManager: registering endpoint %{public}@ failed: %{public}@", name_,
                       error);
            setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable, error);
        } else {
            endpointIsRegistered_ = true;
            setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
        }
    }
    eachResource(
        [&](KWScalablePipeManager& r) { r.scalablePipeManagerDidRegisterEndpointError(manager, endpoint, error); });
}

void KWScalablePipeManagerManager::scalablePipeManagerDidUnregisterEndpoint(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::string& endpoint) {
    if (endpoint == name_) {
        didRequestEndpoint_ = false;
        endpointIsRegistered_ = false;
        setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
        update();
    }
    eachResource([&](KWScalablePipeManager& r) { r.scalablePipeManagerDidUnregisterEndpoint(manager, endpoint); });
}

void KWScalablePipeManagerManager::scalablePipeManagerPipeDidConnect(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::shared_ptr<RVScalablePipe>& pipe) {
    if (manager == manager_ && pipe && pipe->name() == name_) setIsConnected(true);
    eachResource([&](KWScalablePipeManager& r) { r.scalablePipeManagerPipeDidConnect(manager, pipe); });
}

void KWScalablePipeManagerManager::scalablePipeManagerPipeDidDisconnectError(
    const std::shared_ptr<RVScalablePipeManager>& manager, const std::shared_ptr<RVScalablePipe>& pipe,
    const KQErrorRef& error) {
    if (manager == manager_ && pipe && pipe->name() == name_) setIsConnected(false);
    eachResource([&](KWScalablePipeManager& r) { r.scalablePipeManagerPipeDidDisconnectError(manager, pipe, error); });
}

// --- KWScalablePipeManagerManagerFactory ------------------------------------

std::shared_ptr<KWScalablePipeManagerManagerFactory> KWScalablePipeManagerManagerFactory::init() {
    return std::shared_ptr<KWScalablePipeManagerManagerFactory>(new KWScalablePipeManagerManagerFactory());
}

std::shared_ptr<KWScalablePipeManagerManagerFactory>
KWScalablePipeManagerManagerFactory::sharedPipeManagerManagerFactory() {
    return KQShared<KWScalablePipeManagerManagerFactory>::get([] { return init(); });
}

std::shared_ptr<KWScalablePipeManagerManager>
KWScalablePipeManagerManagerFactory::pipeManagerManagerWithNameTypePriority(const std::string& name, int64_t type,
                                                                            int64_t priority) {
    if (auto live = pipeManagers_[name].lock()) {
        KQLogDefault(VXLogKWLibrary(),
                     "KWScalablePipeManagerManagerFactory: Reusing existing KWScalablePipeManagerManager %p to manage "
                     "pipe %{public}@",
                     static_cast<const void*>(live.get()), name);
        return live;
    }
    auto made = KWScalablePipeManagerManager::initWithNameTypePriority(name, type, priority);
    pipeManagers_[name] = made;
    KQLogDefault(
        VXLogKWLibrary(),
        "KWScalablePipeManagerManagerFactory: Created new KWScalablePipeManagerManager %p to manage pipe %{public}@",
        static_cast<const void*>(made.get()), name);
    return made;
}
