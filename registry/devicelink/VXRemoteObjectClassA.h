#pragma once

// The class-A device-link service: it only carries the migration key to the
// watch. Always connected, so the key goes out while the watch is locked.

#include <cstdint>
#include <functional>
#include <memory>

#include "registry/devicelink/VXRemoteObject.h"

class VXRemoteObjectClassADelegate {
public:
    virtual ~VXRemoteObjectClassADelegate() = default;
};

class VXRemoteObjectClassA : public VXRemoteObject {
    KQ_CLASS(VXRemoteObjectClassA, VXRemoteObject)

public:
    // (error or none, the peer's error code)
    using ResponseBlock = std::function<void(const KQErrorRef& error, int32_t errorCode)>;
    static constexpr const char* kServiceName = "com.orvane.private.meltra.bluetoothregistryclassa";
    static constexpr const char* kErrorDomain = "com.orvane.veskaregistry.VXRemoteObjectClassA";

    static std::shared_ptr<VXRemoteObjectClassA> initWithDelegateAndQueue(std::weak_ptr<VXRemoteObjectDelegate> delegate,
                                                                          KQQueueRef queue) {
        return VXRemoteObject::make<VXRemoteObjectClassA>(kServiceName, true, std::move(queue), std::move(delegate));
    }

    void registerProtobufHandlers() override;
    void sendMigrationSetKeyRequestToBTUUID(const KQUUID& uuid, const KQData& key, int32_t revision,
                                            ResponseBlock response);

protected:
    friend class VXRemoteObject;
    VXRemoteObjectClassA(const std::string& name, bool alwaysConnected, KQQueueRef queue,
                         std::weak_ptr<VXRemoteObjectDelegate> delegate)
        : VXRemoteObject(name, alwaysConnected, std::move(queue), std::move(delegate)) {}
};
