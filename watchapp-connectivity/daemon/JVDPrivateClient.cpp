#include "watchapp-connectivity/daemon/JVDPrivateClient.h"

#include "platform/core/KQFormat.h"

std::shared_ptr<JVDPrivateClient> JVDPrivateClient::init() {
    return std::shared_ptr<JVDPrivateClient>(new JVDPrivateClient());
}

void JVDPrivateClient::setConnection(std::shared_ptr<KQQIPCConnection> connection) {
    if (connection_ == connection) return;
    if (connection_) connection_->invalidate();
    connection_ = std::move(connection);
    if (!connection_) return;
    std::weak_ptr<JVDPrivateClient> weak = std::static_pointer_cast<JVDPrivateClient>(shared_from_this());
    std::weak_ptr<KQQIPCConnection> installed = connection_;
    connection_->setInterruptionHandler([installed] {
        if (auto c = installed.lock()) c->invalidate();
    });
    const uint64_t generation = ++generation_;
    connection_->setInvalidationHandler([weak, generation] {
        KQQueue::main()->async([weak, generation] {
            auto self = weak.lock();
            // A replaced connection's late report changes nothing.
            if (!self || !self->connection_ || self->generation_ != generation) return;
            self->connection_.reset();
            if (auto d = self->delegate_.lock()) d->clientQIPCConnectionDidDisconnect(self);
        });
    });
    connection_->resume();
}

std::string JVDPrivateClient::description() const {
    return KQFormat("<%@: %p, connection: %@>", className(), this,
                    connection_ ? connection_->description() : std::string("(null)"));
}
