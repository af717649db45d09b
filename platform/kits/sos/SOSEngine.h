#pragma once

// The emergency-SOS framework as a host process uses it: the engine that
// serves the SOS connection service (its clients ask whether location
// updates go to the emergency contacts), its names, and the messaging
// service's listener registration the engine sends its messages through.
// The emergency work itself (calls, messages, location) is not simulated:
// the test face starts and stops the sending of location updates, and the
// engine posts the change in process as the framework does.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"

extern const char* const SOSConnService;                                // "com.orvane.sos.connection"
extern const char* const SOSClientEntitlement;                          // "com.orvane.sos.client"
extern const char* const SOSSendingLocationUpdateChangedNotification;  // in process
extern const char* const SOSSendingLocationUpdateValueKey;             // bool
// System-wide: the engine's service is up (its state is 1 while it is).
extern const char* const SOSConnectionRequestNotification;  // "com.orvane.sos.connectionrequest"

// The messaging service's capabilities of a listener.
enum SOSMessagingCapability : uint32_t {
    SOSMessagingCapabilityManageStatus = 1u << 0,
    SOSMessagingCapabilityNotifications = 1u << 1,
    SOSMessagingCapabilityChats = 1u << 2,
    SOSMessagingCapabilityFileTransfers = 1u << 3,
    SOSMessagingCapabilityIDQueries = 1u << 4,
    SOSMessagingCapabilityOnDemandChatRegistry = 1u << 5,
};

// What the engine's clients may ask.
class SOSEngineService {
public:
    virtual ~SOSEngineService() = default;
    virtual void sendingLocationUpdatesWithReply(std::function<void(bool sending)> reply) = 0;
};
std::shared_ptr<KQQIPCInterface> SOSEngineServiceQIPCInterface();

class SOSEngine : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(SOSEngine, KQObject)

public:
    static std::shared_ptr<SOSEngine> sharedInstance();

    void start();
    bool isStarted() const;
    bool isSendingLocationUpdates() const;
    // Entitled clients only.
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    size_t connectionCount() const;

    // The engine begins or ends sending location updates; posts the change.
    void setSendingLocationUpdates(bool sending);

protected:
    SOSEngine() = default;

private:
    mutable std::mutex mutex_;
    bool started_ = false;
    bool sending_ = false;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections_;
};

// The messaging service's daemon controller: named listeners of a process
// with their capabilities, and the connection to the messaging service
// (there is none to make here: a connect succeeds at once).
class SOSMessagingDaemonController {
public:
    static SOSMessagingDaemonController& sharedController();

    bool hasListenerID(const std::string& listenerID) const;
    void addListenerIDCapabilities(const std::string& listenerID, uint32_t capabilities);
    // Blocks until the controller is connected; true when it is.
    bool blockUntilConnected();
    bool isConnected() const;
    void setBlocksConnectionAtResume(bool blocks);
    bool blocksConnectionAtResume() const;

    struct Listener {
        std::string identifier;
        uint32_t capabilities;
    };
    std::vector<Listener> listeners() const;
    // Test face: forget every listener and the connection.
    void reset();

private:
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
    bool connected_ = false;
    bool blocksAtResume_ = false;
};
