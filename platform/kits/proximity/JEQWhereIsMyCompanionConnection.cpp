/*
 * Asks the device finder over a local connection to play the watch's sound and passes the answer
 * to the callers. Each request puts its completion in pending_, then calls the remote side; the
 * answer comes back through Forwarder to playedSound. That answer, a failed call and an
 * invalidated connection all end in answerAll, which empties the list. The mutex guards both the
 * connection and the list.
 */
#include "platform/kits/proximity/JEQWhereIsMyCompanionConnection.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/proximity/JEQSeekwell.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(JEQWhereIsMyCompanionConnection)

namespace {
KQ_LOG_HANDLE(pingLog, "com.orvane.seekwell", "client")

// What the connection exports: the client, held weakly so the two do not keep each other.
class Forwarder : public JEQWhereIsMyCompanionConnectionProtocol {
public:
    explicit Forwarder(std::weak_ptr<JEQWhereIsMyCompanionConnection> client) : client_(std::move(client)) {}
    void applicationIdentifierWithReply(std::function<void(std::string)> reply) override {
        if (auto c = client_.lock()) c->applicationIdentifierWithReply(std::move(reply));
    }
    void playedSound(bool didPlay) override {
        if (auto c = client_.lock()) c->playedSound(didPlay);
    }
    void playedSoundAndLED(bool didPlay) override {
        if (auto c = client_.lock()) c->playedSoundAndLED(didPlay);
    }

private:
    std::weak_ptr<JEQWhereIsMyCompanionConnection> client_;
};
}  // namespace

std::shared_ptr<JEQWhereIsMyCompanionConnection> JEQWhereIsMyCompanionConnection::sharedDeviceConnection() {
    return KQShared<JEQWhereIsMyCompanionConnection>::get(
        [] { return std::shared_ptr<JEQWhereIsMyCompanionConnection>(new JEQWhereIsMyCompanionConnection()); });
}

JEQWhereIsMyCompanionConnection::~JEQWhereIsMyCompanionConnection() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<KQQIPCConnection> JEQWhereIsMyCompanionConnection::connection() {
    std::lock_guard lock(mutex_);
    // Reused until the invalidation handler clears it; the next request then makes a new one.
    if (connection_) return connection_;
    auto made = KQQIPCConnection::initWithServiceName(JEQFindLocalDeviceServerName);
    made->setRemoteObjectInterface(JEQSeekwellControllerQIPCInterface());
    made->setExportedInterface(JEQWhereIsMyCompanionConnectionProtocolQIPCInterface());
    // This object owns the connection, so a strong reference in the handler below would keep both
    // alive.
    std::weak_ptr<JEQWhereIsMyCompanionConnection> weak =
        std::static_pointer_cast<JEQWhereIsMyCompanionConnection>(shared_from_this());
    made->setExportedObject(std::static_pointer_cast<JEQWhereIsMyCompanionConnectionProtocol>(std::make_shared<Forwarder>(weak)));
    made->setInvalidationHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            self->connection_.reset();
        }
        // Called after the lock is released, because answerAll takes the same mutex, which cannot
        // be locked twice.
        self->answerAll(false);
    });
    made->resume();
    connection_ = made;
    return made;
}

void JEQWhereIsMyCompanionConnection::playSoundOnCompanionWithCompletion(std::function<void(bool)> completion) {
    {
        // The completion is stored before the remote call, so a fast answer finds it. A request
        // without one still asks for the sound.
        std::lock_guard lock(mutex_);
        if (completion) pending_.push_back(std::move(completion));
    }
    std::weak_ptr<JEQWhereIsMyCompanionConnection> weak =
        std::static_pointer_cast<JEQWhereIsMyCompanionConnection>(shared_from_this());
    auto proxy = connection()->remoteObjectProxyWithErrorHandler<JEQSeekwellController>([weak](KQErrorRef error) {
        KQLogError(pingLog(), "The device finder cannot be reached: %@", error ? error->description() : std::string("nil"));
        if (auto self = weak.lock()) self->answerAll(false);
    });
    if (proxy) proxy->playSoundRemotely();
}

void JEQWhereIsMyCompanionConnection::applicationIdentifierWithReply(std::function<void(std::string)> reply) {
    auto bundle = KQBundle::mainBundle();
    // Replies with an empty string when there is no main bundle.
    if (reply) reply(bundle ? bundle->bundleIdentifier() : std::string());
}

// An answer names no request, so it settles all that are waiting: with two requests pending, both
// completions get the first answer.
void JEQWhereIsMyCompanionConnection::playedSound(bool didPlay) { answerAll(didPlay); }

void JEQWhereIsMyCompanionConnection::answerAll(bool didPlay) {
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list under the lock means each completion runs once, even if a failed
        // call and an invalidation both report.
        waiting.swap(pending_);
    }
    for (auto& completion : waiting)
        KQQueue::main()->async([completion = std::move(completion), didPlay] { completion(didPlay); });
}
