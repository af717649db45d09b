/*
 * Serves one question to entitled clients over a connection, whether location updates are being
 * sent, and keeps the listener registrations of the messaging controller. An accepted connection
 * gets an EngineService that reads the engine's flag when asked, and stays in the engine's list
 * until its invalidation handler removes it. Changing the flag also posts an in-process
 * notification that carries the new value. The engine and the controller each guard their fields
 * with their own mutex, which is not recursive, so outside code should not be called while it is
 * held.
 */
#include "platform/kits/sos/SOSEngine.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(SOSEngine)

const char* const SOSConnService = "com.orvane.sos.connection";
const char* const SOSClientEntitlement = "com.orvane.sos.client";
const char* const SOSSendingLocationUpdateChangedNotification = "SOSSendingLocationUpdateChangedNotification";
const char* const SOSSendingLocationUpdateValueKey = "SOSSendingLocationUpdateValue";
const char* const SOSConnectionRequestNotification = "com.orvane.sos.connectionrequest";

namespace {

KQ_LOG_HANDLE(engineLog, "com.orvane.sos", "engine")

class SOSEngineServiceRemote : public KQQIPCRemoteProxy<SOSEngineService> {
public:
    void sendingLocationUpdatesWithReply(std::function<void(bool)> reply) override {
        // This selector text has to match the one registered in SOSEngineServiceQIPCInterface, as
        // it names the operation for the other side.
        call("sendingLocationUpdatesWithReply:", std::move(reply));
    }
};

// Holds the engine weakly: a connection must not keep it.
class EngineService : public SOSEngineService {
public:
    explicit EngineService(std::weak_ptr<SOSEngine> engine) : engine_(std::move(engine)) {}
    void sendingLocationUpdatesWithReply(std::function<void(bool)> reply) override {
        // The locked pointer keeps the engine alive while the reply is worked out. Once the engine
        // is gone the client is told false rather than left without an answer.
        auto engine = engine_.lock();
        if (reply) reply(engine && engine->isSendingLocationUpdates());
    }

private:
    std::weak_ptr<SOSEngine> engine_;
};

}  // namespace

std::shared_ptr<KQQIPCInterface> SOSEngineServiceQIPCInterface() {
    // Built on the first call and shared by later ones, so accepted connections export the same
    // interface object.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<SOSEngineService, SOSEngineServiceRemote>(
        "SOSEngineService",
        {KQQIPCOperation("sendingLocationUpdatesWithReply:", &SOSEngineService::sendingLocationUpdatesWithReply)}));
    return iface;
}

std::shared_ptr<SOSEngine> SOSEngine::sharedInstance() {
    return KQShared<SOSEngine>::get([] { return std::shared_ptr<SOSEngine>(new SOSEngine()); });
}

void SOSEngine::start() {
    std::lock_guard lock(mutex_);
    // A repeated start returns here, so the log line is written once per engine.
    if (started_) return;
    started_ = true;
    KQLogDefault(engineLog(), "SOS engine started");
}

bool SOSEngine::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

bool SOSEngine::isSendingLocationUpdates() const {
    std::lock_guard lock(mutex_);
    return sending_;
}

bool SOSEngine::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                  const std::shared_ptr<KQQIPCConnection>& connection) {
    // Checked before anything is exported or stored, so a refused connection leaves no trace in
    // the engine.
    if (!connection->peerIdentity().hasBooleanEntitlement(SOSClientEntitlement)) {
        KQCallerLogError(engineLog(), "Refused a client without %{public}@", std::string(SOSClientEntitlement));
        return false;
    }
    connection->setExportedInterface(SOSEngineServiceQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<SOSEngineService>(
        std::make_shared<EngineService>(std::static_pointer_cast<SOSEngine>(shared_from_this()))));
    // Both captures are weak. The engine's list owns the connection, and a strong capture in the
    // connection's own handler would keep the pair alive in a cycle.
    std::weak_ptr<KQQIPCConnection> weak = connection;
    std::weak_ptr<SOSEngine> engine = std::static_pointer_cast<SOSEngine>(shared_from_this());
    connection->setInvalidationHandler([weak, engine] {
        auto self = engine.lock();
        // Declared before the lock, so it is released after it. If this is the last reference, the
        // connection is destroyed with the mutex already free.
        auto gone = weak.lock();
        if (!self || !gone) return;
        std::lock_guard lock(self->mutex_);
        self->connections_.erase(std::remove(self->connections_.begin(), self->connections_.end(), gone),
                                 self->connections_.end());
    });
    {
        // Listed before resume, so an invalidation that follows at once finds the entry to erase.
        // The interface, object and handler are likewise in place before messages can flow.
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
    }
    connection->resume();
    KQLogDefault(engineLog(), "Accepted an SOS client");
    return true;
}

size_t SOSEngine::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void SOSEngine::setSendingLocationUpdates(bool sending) {
    {
        // The mutex is released before posting. An observer that runs during the post may call
        // isSendingLocationUpdates, which takes the same mutex and would deadlock. The post
        // happens even when the value did not change.
        std::lock_guard lock(mutex_);
        sending_ = sending;
    }
    KQNotificationCenter::defaultCenter().postNotificationName(SOSSendingLocationUpdateChangedNotification, this,
                                                               {{SOSSendingLocationUpdateValueKey, sending}});
}

SOSMessagingDaemonController& SOSMessagingDaemonController::sharedController() {
    // Never deleted, so the reference handed out and the reset hook's pointer both stay valid. A
    // reset empties this same object instead of replacing it.
    static SOSMessagingDaemonController* controller = [] {
        auto* made = new SOSMessagingDaemonController();
        kq::detail::addTestResetHook([made] { made->reset(); });
        return made;
    }();
    return *controller;
}

bool SOSMessagingDaemonController::hasListenerID(const std::string& listenerID) const {
    std::lock_guard lock(mutex_);
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.identifier == listenerID; });
}

void SOSMessagingDaemonController::addListenerIDCapabilities(const std::string& listenerID, uint32_t capabilities) {
    std::lock_guard lock(mutex_);
    for (auto& listener : listeners_)
        if (listener.identifier == listenerID) {
            // A known identifier has its capabilities replaced, not merged. Adding "a" with 2 and
            // then with 4 leaves one listener holding 4, not 6, and identifiers stay unique in the
            // list.
            listener.capabilities = capabilities;
            return;
        }
    listeners_.push_back({listenerID, capabilities});
}

bool SOSMessagingDaemonController::blockUntilConnected() {
    std::lock_guard lock(mutex_);
    // No waiting takes place: the flag is set and stays set until reset.
    connected_ = true;
    return true;
}

bool SOSMessagingDaemonController::isConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void SOSMessagingDaemonController::setBlocksConnectionAtResume(bool blocks) {
    std::lock_guard lock(mutex_);
    // Stored for blocksConnectionAtResume to report; blockUntilConnected does not consult it.
    blocksAtResume_ = blocks;
}

bool SOSMessagingDaemonController::blocksConnectionAtResume() const {
    std::lock_guard lock(mutex_);
    return blocksAtResume_;
}

std::vector<SOSMessagingDaemonController::Listener> SOSMessagingDaemonController::listeners() const {
    std::lock_guard lock(mutex_);
    return listeners_;
}

void SOSMessagingDaemonController::reset() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
    connected_ = false;
    blocksAtResume_ = false;
}
