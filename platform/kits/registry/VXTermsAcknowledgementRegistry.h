#pragma once

// The terms-acknowledgement service: its operation interface (shared by the
// daemon's endpoint and the client), its errors, and the client.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQError.h"
#include "platform/core/KQException.h"
#include "platform/core/KQUUID.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/registry/VXTermsEvent.h"

inline constexpr const char VXTermsAcknowledgementRegistryServiceName[] =
    "com.orvane.veskaregistry.termsacknowledgementregistry";
// Clients need it; the service refuses every other connection.
inline constexpr const char VXTermsAcknowledgementRegistryEntitlement[] =
    "com.orvane.veskaregistry.termsacknowledgementregistry";
inline constexpr const char VXTermsAcknowledgementRegistryErrorDomain[] =
    "com.orvane.veskaregistry.termsacknowledgementregistry";

// Codes of VXTermsAcknowledgementRegistryErrorDomain.
enum class VXTermsAcknowledgementRegistryError : int64_t {
    RequestFailed = 1,      // the request itself could not be carried out
    ServiceUnavailable = 4, // the daemon cannot serve the request yet
    WrongDevice = 6,        // the terms were not shown on this phone
    NoActiveWatch = 8,      // no active watch with a Bluetooth identity for the pairing ID
    WatchNotConnected = 9,  // the device link to the watch is down
};

// The protocol (in the platform, of the same name as the client class).
class VXTermsAcknowledgementRegistryProtocol {
public:
    virtual ~VXTermsAcknowledgementRegistryProtocol() = default;
    virtual void addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                              std::function<void(KQErrorRef)> completion) = 0;
    virtual void checkForAcknowledgementForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                                  std::function<void(bool, KQErrorRef)> completion) = 0;
};

class VXTermsAcknowledgementRegistryRemote : public KQQIPCRemoteProxy<VXTermsAcknowledgementRegistryProtocol> {
public:
    void addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                      std::function<void(KQErrorRef)> completion) override;
    void checkForAcknowledgementForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                          std::function<void(bool, KQErrorRef)> completion) override;
};

class VXTermsAcknowledgementRegistry : public KQObject {
    KQ_CLASS(VXTermsAcknowledgementRegistry, KQObject)

public:
    static std::shared_ptr<VXTermsAcknowledgementRegistry> init();
    ~VXTermsAcknowledgementRegistry() override;

    // Both sides use this one table.
    static std::shared_ptr<KQQIPCInterface> interface();
    static KQErrorRef errorWithEnum(VXTermsAcknowledgementRegistryError code);
    // A request that raised, as its client sees it.
    static KQErrorRef errorWithException(const std::exception& exception);

    // Completions run on the connection's queue; a failed connection
    // answers with its error (and NO for the check).
    void addForDeviceIDWithCompletion(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& pairingID,
                                      std::function<void(KQErrorRef)> completion);
    void checkForAcknowledgementForDeviceIDWithCompletion(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& pairingID,
                                                          std::function<void(bool, KQErrorRef)> completion);

protected:
    VXTermsAcknowledgementRegistry() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
};
