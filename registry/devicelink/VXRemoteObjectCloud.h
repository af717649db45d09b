#pragma once

// The cloud device-link service: migration requests between the phones of
// the account and the migrated-away notice. Messages whose sender is not one
// of the service's devices are dropped by the base object.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "registry/devicelink/VXRemoteObjectService.h"

class VXRemoteObjectCloud;

class VXRemoteObjectCloudDelegate {
public:
    virtual ~VXRemoteObjectCloudDelegate() = default;
    virtual void remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>& service,
                                                                      bool shouldCancel,
                                                                      std::function<void(int32_t)> response) = 0;
    virtual void remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>& service,
                                                                    const std::optional<std::string>& advertisedName) = 0;
};

class VXRemoteObjectCloud : public VXRemoteObjectService<VXRemoteObjectCloudDelegate> {
    KQ_CLASS(VXRemoteObjectCloud, VXRemoteObject)

public:
    using SentBlock = std::function<void(const KQErrorRef& error)>;
    // (error or none, the peer's error code)
    using ResponseBlock = std::function<void(const KQErrorRef& error, int32_t errorCode)>;
    static constexpr const char* kServiceName = "com.orvane.private.meltra.bluetoothregistry.cloud";
    static constexpr const char* kErrorDomain = "com.orvane.veskaregistry.VXRemoteObjectCloud";

    template <class D>
    static std::shared_ptr<VXRemoteObjectCloud> initWithDelegateAndQueue(const std::shared_ptr<D>& delegate,
                                                                         KQQueueRef queue) {
        return _makeService<VXRemoteObjectCloud>(kServiceName, true, delegate, std::move(queue));
    }

    bool messagesShouldHaveValidSender() const override { return true; }
    void registerProtobufHandlers() override;
    void sendMigrationRequestToDestinations(const std::set<std::string>& destinations, bool shouldCancel,
                                            SentBlock sent, ResponseBlock response);
    // Incoming migration requests are not taken on the phone.
    void qlxHandleMigrationRequest(const VXRemoteObjectMessageRef& message) { (void)message; }
    void qlxHandleMigratedAwayRequest(const VXRemoteObjectMessageRef& message);
    // The phone never tells others it migrated away: sends nothing.
    void sendMigratedAwayToDestination(const std::string& destination, const std::string& advertisedName,
                                       SentBlock sent) {
        (void)destination, (void)advertisedName, (void)sent;
    }

protected:
    friend class VXRemoteObject;
    VXRemoteObjectCloud(const std::string& name, bool alwaysConnected, KQQueueRef queue,
                        std::weak_ptr<VXRemoteObjectDelegate> delegate)
        : VXRemoteObjectService(name, alwaysConnected, std::move(queue), std::move(delegate)) {}
};
