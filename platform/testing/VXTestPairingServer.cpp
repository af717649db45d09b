/*
 * Serves the registry's pairing interface to clients and records the migrations and unpairings
 * they ask for. Accepted connections all export this one server, so its records cover all its
 * clients. The mutex guards the records, the script and the connection list, and is released
 * before replies, handlers or connection calls run.
 */
#include "platform/testing/VXTestPairingServer.h"

#include "platform/kits/registry/VXPairingProxy.h"

KQ_REGISTER_CLASS(VXTestPairingServer)

std::shared_ptr<VXTestPairingServer> VXTestPairingServer::init() {
    return std::shared_ptr<VXTestPairingServer>(new VXTestPairingServer());
}

// Invalidating here works because invalidate does not use shared_from_this, which would throw
// during destruction.
VXTestPairingServer::~VXTestPairingServer() { invalidate(); }

void VXTestPairingServer::startListening() {
    auto listener = KQQIPCListener::initWithServiceName(VXRegistryServiceName);
    listener->setDelegate(std::static_pointer_cast<VXTestPairingServer>(shared_from_this()));
    {
        // Delegate and listener_ are both set before resume: the first connection then finds its
        // delegate, and invalidate can find the listener.
        std::lock_guard lock(mutex_);
        listener_ = listener;
    }
    listener->resume();
}

void VXTestPairingServer::invalidate() {
    std::shared_ptr<KQQIPCListener> listener;
    std::vector<std::weak_ptr<KQQIPCConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock and invalidated outside it, so a callback that comes back into
        // the server cannot deadlock. A second call finds a null listener, which makes the
        // destructor's call harmless after an explicit one.
        listener = std::move(listener_);
        connections = std::move(connections_);
    }
    // The listener ends first, so that no new clients come in while the existing connections are
    // being closed.
    if (listener) listener->invalidate();
    for (auto& weak : connections)
        if (auto c = weak.lock()) c->invalidate();
}

bool VXTestPairingServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                            const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(VXQIPCPairingInterface::serverExportedInterface());
    connection->setRemoteObjectInterface(VXQIPCPairingInterface::clientRemoteObjectInterface());
    connection->setExportedObject(std::static_pointer_cast<VXQIPCPairingDelegate>(
        std::static_pointer_cast<VXTestPairingServer>(shared_from_this())));
    {
        std::lock_guard lock(mutex_);
        // Held weakly, so this list does not keep a connection alive after its other owners let
        // go.
        connections_.push_back(connection);
    }
    // Resumed last, once the interfaces and the exported object that incoming calls need are in
    // place.
    connection->resume();
    return true;
}

void VXTestPairingServer::setMigrationError(KQErrorRef error) {
    std::lock_guard lock(mutex_);
    migrationError_ = std::move(error);
}

std::vector<KQUUID> VXTestPairingServer::beganMigrations() const {
    std::lock_guard lock(mutex_);
    return migrations_;
}

std::vector<VXTestPairingServer::Unpair> VXTestPairingServer::unpairs() const {
    std::lock_guard lock(mutex_);
    return unpairs_;
}

// While a handler is set it replaces the scripted migration error; setting an empty function
// brings the error back into use.
void VXTestPairingServer::setMigrationHandler(std::function<void(const KQUUID&, ErrorReply)> handler) {
    std::lock_guard lock(mutex_);
    migrationHandler_ = std::move(handler);
}

void VXTestPairingServer::qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) {
    KQErrorRef error;
    std::function<void(const KQUUID&, ErrorReply)> handler;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer, so a client that has its reply can already be found in
        // beganMigrations.
        migrations_.push_back(pairingID);
        error = migrationError_;
        handler = migrationHandler_;
    }
    // The handler takes over the duty to reply and may keep the callback for later. Without one,
    // the scripted error is sent at once, null if none was set.
    if (handler) return handler(pairingID, std::move(reply));
    reply(error);
}

void VXTestPairingServer::qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                             ErrorReply reply) {
    {
        std::lock_guard lock(mutex_);
        unpairs_.push_back({pairingID, std::move(options)});
    }
    // Unpairing always gets a null error; the scripted migration error does not apply to it.
    reply(nullptr);
}
