#pragma once

// Scalable pipes: named endpoints that a peer opens as a byte channel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bluetooth/RVManager.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class RVScalablePipeManager;

// One open pipe of a registered endpoint, a byte channel to the peer.
class RVScalablePipe : public KQObject {
    KQ_CLASS(RVScalablePipe, KQObject)

public:
    const std::string& name() const { return name_; }
    int64_t type() const { return type_; }
    const KQUUID& peerIdentifier() const { return peer_; }
    bool isConnected() const;

    // False when the pipe is closed.
    bool writeData(const KQData& data);
    // Bytes from the peer arrive on the manager's queue.
    void setDataHandler(std::function<void(const KQData&)> handler);

protected:
    RVScalablePipe(std::string name, int64_t type, KQUUID peer) : name_(std::move(name)), type_(type), peer_(peer) {}

    friend struct kq::detail::RVRadio;
    std::string name_;
    int64_t type_;
    KQUUID peer_;
    uint64_t id_ = 0;
    std::weak_ptr<RVScalablePipeManager> manager_;
    // Guarded by the radio lock.
    bool connected_ = true;
    std::shared_ptr<std::function<void(const KQData&)>> handler_;
};

class RVScalablePipeManagerDelegate {
public:
    virtual ~RVScalablePipeManagerDelegate() = default;
    virtual void scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>&) {}
    virtual void scalablePipeManagerDidRegisterEndpointError(const std::shared_ptr<RVScalablePipeManager>&,
                                                             const std::string& /*endpoint*/, const KQErrorRef&) {}
    virtual void scalablePipeManagerDidUnregisterEndpoint(const std::shared_ptr<RVScalablePipeManager>&,
                                                          const std::string& /*endpoint*/) {}
    virtual void scalablePipeManagerPipeDidConnect(const std::shared_ptr<RVScalablePipeManager>&,
                                                   const std::shared_ptr<RVScalablePipe>&) {}
    virtual void scalablePipeManagerPipeDidDisconnectError(const std::shared_ptr<RVScalablePipeManager>&,
                                                           const std::shared_ptr<RVScalablePipe>&, const KQErrorRef&) {}
};

class RVScalablePipeManager : public RVManager {
    KQ_CLASS(RVScalablePipeManager, RVManager)

public:
    // A null queue means the main queue.
    static std::shared_ptr<RVScalablePipeManager> initWithDelegateQueue(
        std::weak_ptr<RVScalablePipeManagerDelegate> delegate, KQQueueRef queue);
    ~RVScalablePipeManager() override;

    std::weak_ptr<RVScalablePipeManagerDelegate> delegate() const;

    // One registration per name on the radio; a name another manager holds,
    // or a radio that is not powered on, is answered with an error.
    void registerEndpointTypePriority(const std::string& name, int64_t type, int64_t priority);
    void unregisterEndpoint(const std::string& name);

protected:
    RVScalablePipeManager(KQQueueRef queue);

    friend struct kq::detail::RVRadio;
    std::weak_ptr<RVScalablePipeManagerDelegate> delegate_;  // guarded by the radio lock
};
