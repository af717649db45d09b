#pragma once

// Scalable-pipe endpoints shared by name: one manager, one platform
// scalable-pipe manager and one endpoint registration per name while any
// user holds a KWScalablePipeManager for it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/bluetooth/RVScalablePipeManager.h"
#include "registry/bluetooth/KWResource.h"

class KWScalablePipeManagerManager;

inline constexpr const char* KWScalablePipeManagerErrorDomain = "com.orvane.tethra.pelwave.scalablepipemanager";

// Owners that adopt RVScalablePipeManagerDelegate hear the platform callbacks.
class KWScalablePipeManager : public KWResource, public RVScalablePipeManagerDelegate {
    KQ_CLASS(KWScalablePipeManager, KWResource)

public:
    std::shared_ptr<KWScalablePipeManagerManager> managerManager() const;
    std::shared_ptr<RVScalablePipeManager> manager() const;
    bool isConnected() const { return connected_; }
    void setIsConnected(bool connected) { connected_ = connected; }

    void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>&) override;
    void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                           const std::shared_ptr<RVScalablePipe>&) override;
    void scalablePipeManagerDidUnregisterEndpoint(const std::shared_ptr<RVScalablePipeManager>&,
                                                  const std::string& endpoint) override;
    void scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                   const std::shared_ptr<RVScalablePipe>&, const KQErrorRef&) override;
    void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                     const std::string& endpoint, const KQErrorRef&) override;

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;

private:
    std::shared_ptr<RVScalablePipeManagerDelegate> loggedOwner(const char* operation) const;

    bool connected_ = false;
};

class KWScalablePipeManagerManager : public KWResourceManagerOf<KWScalablePipeManager>,
                                     public RVScalablePipeManagerDelegate {
    KQ_CLASS(KWScalablePipeManagerManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWScalablePipeManagerManager> initWithNameTypePriority(std::string name, int64_t type,
                                                                                  int64_t priority);

    std::shared_ptr<KWScalablePipeManager> newManagerWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::string& name() const { return name_; }
    int64_t type() const { return type_; }
    int64_t priority() const { return priority_; }
    bool didRequestEndpoint() const { return didRequestEndpoint_; }
    bool endpointIsRegistered() const { return endpointIsRegistered_; }
    const std::shared_ptr<RVScalablePipeManager>& manager() const { return manager_; }
    bool isConnected() const { return connected_; }
    // Every live resource follows.
    void setIsConnected(bool connected);

    void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>&) override;
    void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                           const std::shared_ptr<RVScalablePipe>&) override;
    void scalablePipeManagerDidUnregisterEndpoint(const std::shared_ptr<RVScalablePipeManager>&,
                                                  const std::string& endpoint) override;
    void scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                   const std::shared_ptr<RVScalablePipe>&, const KQErrorRef&) override;
    void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                     const std::string& endpoint, const KQErrorRef&) override;

protected:
    KWScalablePipeManagerManager(KQQueueRef queue, std::string name, int64_t type, int64_t priority);
    void createResource() override;
    void destroyResource() override;
    void resourceWasAdded(const std::shared_ptr<KWResource>& resource) override;

private:
    void update();

    std::string name_;
    int64_t type_;
    int64_t priority_;
    bool didRequestEndpoint_ = false;
    bool endpointIsRegistered_ = false;
    bool connected_ = false;
    std::shared_ptr<RVScalablePipeManager> manager_;
};

// One manager per endpoint name while it has users; the map does not keep
// managers alive.
class KWScalablePipeManagerManagerFactory : public KQObject {
    KQ_CLASS(KWScalablePipeManagerManagerFactory, KQObject)

public:
    static std::shared_ptr<KWScalablePipeManagerManagerFactory> sharedPipeManagerManagerFactory();
    static std::shared_ptr<KWScalablePipeManagerManagerFactory> init();

    // The live manager of the name (its first type and priority stay), else a new one.
    std::shared_ptr<KWScalablePipeManagerManager> pipeManagerManagerWithNameTypePriority(const std::string& name,
                                                                                         int64_t type,
                                                                                         int64_t priority);

protected:
    KWScalablePipeManagerManagerFactory() = default;

private:
    std::map<std::string, std::weak_ptr<KWScalablePipeManagerManager>> pipeManagers_;
};
