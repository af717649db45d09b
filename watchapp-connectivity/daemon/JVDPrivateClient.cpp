/*
 * Serves one peer connection and turns its injection requests into the same daemon calls that real
 * incoming traffic uses. A call arrives at the export object, is moved to the main queue by the
 * connection delegate method, and ends in the injection method, which branches on a type string.
 * Files and user info reach the daemon as resources on disk, complication data and application
 * contexts as protobufs. The connection is tracked by a generation number, so that the end of an
 * old connection is not mistaken for the end of the current one.
 */
#include "watchapp-connectivity/daemon/JVDPrivateClient.h"

#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/connectivity/JVContentFiles.h"
#include "platform/kits/connectivity/JVSandboxToken.h"
#include "watchapp-connectivity/daemon/JVDContentStore.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }

// Forwards the peer's calls so the connection does not keep the client alive.
class JVDPrivateClientExport : public KQObject, public JVQIPCPrivateManagerDaemonProtocol {
    KQ_CLASS(JVDPrivateClientExport, KQObject)

public:
    explicit JVDPrivateClientExport(std::weak_ptr<JVDPrivateClient> client) : client_(std::move(client)) {}
    void fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(
        std::string s, std::string t, std::optional<KQData> d, std::optional<std::string> r, std::optional<KQData> k,
        std::function<void(KQErrorRef)> c) override {
        if (auto client = client_.lock())
            client->fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(s, t, d, r, k, c);
    }
    void reconnect() override {
        if (auto client = client_.lock()) client->reconnect();
    }

private:
    // Weak because the client owns the connection and the connection holds this object; a strong
    // pointer would close the circle.
    std::weak_ptr<JVDPrivateClient> client_;
};

// Wraps a POSIX code. The ones used below are 13 (permission denied), 5 (input/output error) and
// 22 (invalid argument).
KQErrorRef posixError(int64_t code) { return KQError::make(KQPOSIXErrorDomain, code); }

}  // namespace

std::shared_ptr<JVDPrivateClient> JVDPrivateClient::init() {
    return std::shared_ptr<JVDPrivateClient>(new JVDPrivateClient());
}

// Installing the same connection again does nothing, and passing null just ends the current one.
// Otherwise the old connection is invalidated before the new one is set up.
void JVDPrivateClient::setConnection(std::shared_ptr<KQQIPCConnection> connection) {
    if (connection_ == connection) return;
    if (connection_) connection_->invalidate();
    connection_ = std::move(connection);
    if (!connection_) return;
    auto me = std::static_pointer_cast<JVDPrivateClient>(shared_from_this());
    std::weak_ptr<JVDPrivateClient> weak = me;
    connection_->setDelegate(me);
    connection_->setExportedInterface(JVPrivateQIPCManager::privateDaemonInterface());
    connection_->setExportedObject(std::make_shared<JVDPrivateClientExport>(weak));
    connection_->setRemoteObjectInterface(JVPrivateQIPCManager::privateClientInterface());
    std::weak_ptr<KQQIPCConnection> installed = connection_;
    // An interruption is turned into an invalidation, so both endings reach the delegate by the
    // one handler below. The connection is captured weakly because it stores this handler itself.
    connection_->setInterruptionHandler([installed] {
        KQLogDefault(logger(), "QIPC connection interrupted");
        if (auto c = installed.lock()) c->invalidate();
    });
    // Example: connection A is installed as generation 1 and then replaced by B as generation 2.
    // A's handler still carries 1, fails the comparison on the main queue and leaves B installed.
    const uint64_t generation = ++generation_;
    connection_->setInvalidationHandler([weak, generation] {
        KQLogDefault(logger(), "QIPC connection invalidated");
        KQQueue::main()->async([weak, generation] {
            auto self = weak.lock();
            // A replaced connection's late report changes nothing.
            if (!self || !self->connection_ || self->generation_ != generation) return;
            // Cleared before the delegate is told, so the delegate sees a client without a
            // connection, which by isEqual equals nothing but itself.
            self->connection_.reset();
            if (auto d = self->delegate_.lock()) d->clientQIPCConnectionDidDisconnect(self);
        });
    });
    // Comes last: once resumed, the connection can deliver calls, and the interfaces, exported
    // object and handlers must be in place by then.
    connection_->resume();
}

// Requests and replies alike are queued on the main queue, as the reply flag is ignored. Returning
// true reports that the invocation has been taken over here.
bool JVDPrivateClient::connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>&,
                                                         std::function<void()> invocation, bool) {
    KQQueue::main()->async(std::move(invocation));
    return true;
}

void JVDPrivateClient::reconnect() { KQLogDefault(logger(), "private client reconnected"); }

void JVDPrivateClient::fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(
    std::string subService, std::string type, std::optional<KQData> clientData, std::optional<std::string> resource,
    std::optional<KQData> resourceSandboxToken, std::function<void(KQErrorRef)> completion) {
    auto daemon = WristlaneDaemon::sharedDaemon();
    // A fresh identifier for each injection. It goes into the message context and, for user info
    // and complication data, also names the transfer.
    const std::string identifier = KQUUID::random().UUIDString();
    auto service = daemon->qlxService();
    auto accounts = service->accounts();
    // Takes the first account; with none the pointer is null and the injection goes ahead with
    // that.
    QLXAccountRef account = accounts.empty() ? nullptr : accounts.front();
    auto context = QLXMessageContext::init();
    context->setServiceIdentifier(subService);
    context->setOutgoingResponseIdentifier(identifier);
    context->setFromID(QLXDefaultPairedDevice);
    // Hands the bytes over under the given payload type and then completes without an error,
    // whatever the daemon made of the content.
    auto protobuf = [&](uint16_t payloadType, const KQData& bytes) {
        daemon->serviceAccountIncomingUnhandledProtobufFromIDContext(
            service, account, QLXProtobuf::initWithProtobufData(bytes, payloadType, false), QLXDefaultPairedDevice,
            context);
        completion(nullptr);
    };
    auto files = KQFileManager::defaultManager();
    // What is injected lies in a private folder of the daemon's own, removed afterwards.
    auto privateFolder = [&]() -> std::optional<std::string> {
        return files->createUniqueDirectory(files->temporaryDirectory() + "/jvd.inject.XXXXXX");
    };
    if (type == "file") {
        KQDictionary metadata{{"t", KQValue(uint64_t(1))}};
        if (clientData) metadata.set(KQValue("u"), KQValue(*clientData));
        // The access check is made for the peer's process; with no connection left the process
        // identifier is 0.
        const int32_t pid = connection_ ? connection_->processIdentifier() : 0;
        const int64_t handle = resource ? JVCheckFileAndConsumeSandboxTokenForProcessID(
                                              *resource, resourceSandboxToken.value_or(KQData{}), pid)
                                        : 0;
        // Handles from 1 up count as access. A request without a resource gets 0 and so ends here,
        // before the empty optional is dereferenced below.
        if (handle < 1) {
            completion(posixError(13));
            return;
        }
        // The store moves what it gets: it gets a copy, so the tool's file stays where it is.
        auto folder = privateFolder();
        KQErrorRef error;
        std::string name = KQURL::fileURLWithPath(*resource).lastPathComponent();
        // The name becomes part of a path inside the private folder. A name such as ".." would
        // point outside it, so those cases fall back to "file".
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) name = "file";
        const std::string copy = folder ? *folder + "/" + name : "";
        // Without a folder the copy is not attempted and error stays null, which is why the
        // completion falls back to code 5.
        if (!folder || !files->copyItemAtPath(*resource, copy, &error)) {
            // From the check above onwards each way out has to release the handle, here and after
            // delivery.
            JVSandboxReleaseHandle(handle);
            if (folder) files->removeItemAtPath(*folder);
            completion(error ? error : posixError(5));
            return;
        }
        daemon->serviceAccountIncomingResourceAtURLMetadataFromIDContext(service, account, KQURL::fileURLWithPath(copy),
                                                                         metadata, QLXDefaultPairedDevice, context);
        JVSandboxReleaseHandle(handle);
        // Removed as soon as the daemon call returns, so whatever handles the resource must have
        // moved or read it within that call.
        files->removeItemAtPath(*folder);
        completion(nullptr);
    } else if (type == "userinfo") {
        auto transfer = JVSessionUserInfoTransfer::init();
        KQErrorRef dataError;
        // A data error does not stop the injection: the transfer is still written and delivered,
        // and the error is handed to the completion at the end.
        transfer->updateUserInfoDataError(clientData.value_or(KQData{}), &dataError);
        transfer->transferIdentifier = identifier;
        auto folder = privateFolder();
        const std::string wire = folder ? *folder + "/" + JVUserInfoTransferWireDataFileName : "";
        KQErrorRef error;
        if (!folder || !JVDWriteProtectedFile(transfer->protobufData(), wire, &error)) {
            KQLogError(logger(), "failed to persist wireData with error: %{public}@", error);
            if (folder) files->removeItemAtPath(*folder);
            completion(error ? error : posixError(5));
            return;
        }
        // Uses the same entry as a file, told apart by the metadata: "t" is 2 here and 1 for a
        // file.
        daemon->serviceAccountIncomingResourceAtURLMetadataFromIDContext(
            service, account, KQURL::fileURLWithPath(wire), KQDictionary{{"t", KQValue(uint64_t(2))}},
            QLXDefaultPairedDevice, context);
        files->removeItemAtPath(*folder);
        completion(dataError);
    } else if (type == "complication") {
        protobuf(9, JVUserInfoTransferProtobufData(clientData.value_or(KQData{}), identifier));
    } else if (type == "appcontext") {
        auto message = JVDProtoApplicationContext::init();
        message->setVersion(1);
        message->setClientData(clientData.value_or(KQData{}));
        protobuf(3, message->data());
    } else {
        KQLogError(logger(), "unsupported fake protobuf type: %{public}@", type);
        completion(posixError(22));
    }
}

std::string JVDPrivateClient::description() const {
    return KQFormat("<%@: %p, connection: %@>", className(), this, connection_);
}

// Two clients are equal when their connections are. Without a connection a client equals only
// itself.
bool JVDPrivateClient::isEqual(const KQObject& other) const {
    if (this == &other) return true;
    auto* o = dynamic_cast<const JVDPrivateClient*>(&other);
    return o && connection_ && o->connection_ && connection_->isEqual(*o->connection_);
}

// Follows the connection to agree with isEqual, so it drops to 0 when the connection goes; a
// hashed container would then look for the client in the wrong place.
uint64_t JVDPrivateClient::hash() const { return connection_ ? connection_->hash() : 0; }
