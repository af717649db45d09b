#include "swrelay/Daemon/QWZZizaziServer.h"

#include <mutex>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/intl/KQLocale.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQNotificationCenter.h"
#include "swrelay/Daemon/QWZDocumentationFetcher.h"
#include "swrelay/Daemon/QWZInstallationMonitor.h"
#include "swrelay/Daemon/QWZLog.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZDownload.h"
#include "swrelay/Shared/QWZTransaction.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

KQ_REGISTER_CLASS(QWZTaskSerializer)
KQ_REGISTER_CLASS(QWZZizaziServer)

namespace {

std::mutex& exitMutex() {
    static std::mutex m;
    return m;
}
std::function<void(int)>& exitHandler() {
    static std::function<void(int)> handler = [](int status) { KQDaemonRuntime::exitNow(status); };
    return handler;
}

using LocalHandler = void (*)(QWZZizaziServer&, const QWZPeerConnectionRef&, const KQQIPCDictionary&);

struct ClientMessageEntry {
    const char* type;
    bool forward;
    bool replyExpected;
    bool asynchronousReply;
    bool entitlementRequired;
    LocalHandler localHandler;
    LocalHandler installingHandler;
};

KQErrorRef installingError(const char* text) {
    return QWZCreateError(QWZErrorDomain, QWZErrorWatchIsInstalling, nullptr, "%@", std::string(text));
}

void addClientHandler(QWZZizaziServer& server, const QWZPeerConnectionRef& connection, const KQQIPCDictionary& message) {
    server.addClient(connection);
    server.forwardQIPCMessageFromClient(message, connection);
}

void scanWhileInstalling(QWZZizaziServer& server, const QWZPeerConnectionRef&, const KQQIPCDictionary&) {
    server.forwardQLXMessage({{QWZMessageTypeKey, QWZMessageTypeScanResult},
                              {QWZErrorKey, QWZArchivedDataForObject(KQValue(installingError(
                                                "Cannot scan while update is being installed")))}});
}

void downloadWhileInstalling(QWZZizaziServer& server, const QWZPeerConnectionRef&, const KQQIPCDictionary& message) {
    auto descriptor = QWZArchivedObjectFromMessage(message, QWZDescriptorKey, QWZDescriptor::kqClass())
                          .objectAs<QWZDescriptor>();
    auto download = QWZDownload::downloadWithDescriptorAndProgress(descriptor, nullptr);
    server.forwardQLXMessage(
        {{QWZMessageTypeKey, QWZMessageTypeDownloadProgress},
         {QWZDownloadKey, QWZArchivedDataForObject(KQValue(download))},
         {QWZErrorKey,
          QWZArchivedDataForObject(KQValue(installingError("Cannot start download while update is being installed")))}});
}

void installWhileInstalling(QWZZizaziServer& server, const QWZPeerConnectionRef&, const KQQIPCDictionary& message) {
    KQValue descriptor = QWZArchivedObjectFromMessage(message, QWZDescriptorKey, QWZDescriptor::kqClass());
    server.forwardQLXMessage(
        {{QWZMessageTypeKey, QWZMessageTypeInstallResult},
         {QWZDescriptorKey, QWZArchivedDataForObject(descriptor)},
         {QWZErrorKey,
          QWZArchivedDataForObject(KQValue(installingError("Cannot install update while update is being installed")))}});
}

void managerStateWhileInstalling(QWZZizaziServer&, const QWZPeerConnectionRef& connection,
                                 const KQQIPCDictionary& message) {
    auto descriptor = QWZInstallationMonitor::sharedInstallationMonitor()->descriptorBeingInstalled();
    if (!descriptor) {
        KQLogError(QWZLog(), "no descriptor being installed while in short circuit handler?");
        return;
    }
    auto reply = connection->replyTo(message);
    if (!reply) {
        KQLogError(QWZLog(), "failed to create reply to manager state message");
        return;
    }
    reply->setInt64(QWZManagerStateKey, static_cast<int64_t>(QWZManagerState::UpdateInstalled));
    QWZSetArchivedObjectInMessage(*reply, QWZDescriptorKey, KQValue(descriptor));
    connection->send(*reply);
}

void purgeWhileInstalling(QWZZizaziServer&, const QWZPeerConnectionRef& connection, const KQQIPCDictionary& message) {
    auto reply = connection->replyTo(message);
    if (!reply) {
        KQLogError(QWZLog(), "failed to create reply to purge message");
        return;
    }
    QWZSetArchivedObjectInMessage(*reply, QWZErrorKey,
                                  KQValue(installingError("cannot purge update while update is being installed")));
    connection->send(*reply);
}

const std::vector<ClientMessageEntry>& clientMessageTable() {
    static const std::vector<ClientMessageEntry> table = {
        {QWZMessageTypeAddClient, false, false, false, true, addClientHandler, nullptr},
        {QWZMessageTypeScanForUpdates, true, false, false, true, nullptr, scanWhileInstalling},
        {QWZMessageTypeStartDownload, true, false, false, true, nullptr, downloadWhileInstalling},
        {QWZMessageTypeInstallUpdate, true, false, false, true, nullptr, installWhileInstalling},
        {QWZMessageTypeQueryManagerState, true, true, true, true, nullptr, managerStateWhileInstalling},
        {QWZMessageTypeUserDidAcceptTermsAndConditions, true, false, false, true, nullptr, nullptr},
        {QWZMessageTypeUserDidAcceptTermsAndConditionsWithReply, true, true, false, true, nullptr, nullptr},
        {QWZMessageTypePurgeUpdate, true, true, true, true, nullptr, purgeWhileInstalling},
        {QWZMessageTypeSetUserInstallRequestType, true, true, true, true, nullptr, nullptr},
        {QWZMessageTypeGetSupportsInstallTonight, true, true, false, true, nullptr, nullptr},
    };
    return table;
}

}  // namespace

// ---- conversions

KQDictionary QWZDictionaryFromMessage(const KQQIPCDictionary& message) {
    KQDictionary out;
    for (const auto& [key, value] : message.values())
        if (value.isString() || value.isData() || value.isSigned()) out.set(key, value);
    return out;
}

KQQIPCDictionary QWZMessageFromDictionary(const KQDictionary& dictionary, const KQQIPCDictionary* target) {
    KQQIPCDictionary out = target ? *target : KQQIPCDictionary();
    for (const auto& [key, value] : dictionary) {
        if (!key.isString()) continue;
        const std::string& name = key.stringValue();
        if (value.isString() || value.isData())
            out.set(name, value);
        else if (value.isInteger() || value.isDouble())
            out.setInt64(name, value.integerValue());
        else
            out.remove(name);
    }
    return out;
}

void QWZSetArchivedObjectInMessage(KQQIPCDictionary& message, const std::string& key, const KQValue& object) {
    if (key.empty() || object.isNil()) return;
    const KQValue archived = QWZArchivedDataForObject(object);
    if (archived.isData()) message.set(key, archived);
}

KQValue QWZArchivedObjectFromMessage(const KQQIPCDictionary& message, const std::string& key,
                                     const KQClass* expectedClass) {
    return QWZUnarchivedObjectForKey(message.values(), key, expectedClass);
}

std::optional<std::string> QWZResultMessageTypeForRequest(const std::string& type) {
    if (type == QWZMessageTypeScanForUpdates) return QWZMessageTypeScanResult;
    if (type == QWZMessageTypeStartDownload) return QWZMessageTypeDownloadProgress;
    if (type == QWZMessageTypeInstallUpdate) return QWZMessageTypeInstallResult;
    if (type == QWZMessageTypeSetUserInstallRequestType) return QWZMessageTypeSetUserInstallRequestTypeCompletion;
    if (type == QWZMessageTypeUserDidAcceptTermsAndConditions) return QWZMessageTypeUserDidAcceptTermsAndConditionsCompletion;
    return std::nullopt;
}

bool QWZClientIsEntitled(const QWZPeerConnectionRef& connection) {
    if (!connection) return false;
    const KQValue value = connection->valueForEntitlement(QWZClientEntitlement);
    if (value.isBool()) return value.boolValue();
    if (!value.isNil()) {
        KQCallerLogError(QWZLog(), "entitlement has wrong type");
        return false;
    }
    KQCallerLogError(QWZLog(), "client is not entitled");
    return false;
}

// ---- serializer

std::shared_ptr<QWZTaskSerializer> QWZTaskSerializer::initWithQueueLabel(const char* label) {
    auto serializer = std::shared_ptr<QWZTaskSerializer>(new QWZTaskSerializer());
    serializer->queue_ = KQQueue::serial(label ? label : "", KQQueueAttributes::autoreleasing());
    return serializer;
}

void QWZTaskSerializer::enqueueSynchronousTask(const std::function<void()>& task) {
    if (!task) return;
    queue_->sync(task);
}

void QWZTaskSerializer::enqueueAsynchronousTask(const std::function<void(std::function<void()>)>& task) {
    if (!task) return;
    auto transaction = KQOSTransaction::create(queue_->label());
    queue_->sync([&] {
        auto done = KQSemaphore::create(0);
        task([done] { done->signal(); });
        done->wait();
    });
}

// ---- server

std::shared_ptr<QWZZizaziServer> QWZZizaziServer::init() {
    auto server = std::shared_ptr<QWZZizaziServer>(new QWZZizaziServer());
    server->queue_ = KQQueue::serial(QWZServerQueueLabel, KQQueueAttributes::autoreleasing());
    server->localeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QWZZizaziServer>(
        server, KQCurrentLocaleDidChangeNotification, nullptr, nullptr,
        [](QWZZizaziServer& s, const KQNotification&) { s.resetLocale(); });
    return server;
}

QWZZizaziServer::~QWZZizaziServer() {
    if (localeObserver_) KQNotificationCenter::defaultCenter().removeObserver(localeObserver_);
}

void QWZZizaziServer::setExitHandlerForTesting(std::function<void(int)> handler) {
    std::lock_guard lock(exitMutex());
    exitHandler() = handler ? std::move(handler) : [](int status) { KQDaemonRuntime::exitNow(status); };
}

void QWZZizaziServer::resetLocale() {
    KQLogDefault(QWZLog(), "received KQCurrentLocaleDidChangeNotification, exiting");
    std::function<void(int)> handler;
    {
        std::lock_guard lock(exitMutex());
        handler = exitHandler();
    }
    handler(0);
}

void QWZZizaziServer::addClient(const QWZPeerConnectionRef& connection) {
    queue_->sync([&] { clients_.push_back(connection); });
}

void QWZZizaziServer::removeClient(const QWZPeerConnectionRef& connection) {
    queue_->sync([&] { std::erase(clients_, connection); });
}

std::vector<QWZPeerConnectionRef> QWZZizaziServer::clients() {
    std::vector<QWZPeerConnectionRef> copy;
    queue_->sync([&] { copy = clients_; });
    return copy;
}

void QWZZizaziServer::sendClientMessage(const QWZPeerConnectionRef& connection, const KQQIPCDictionary& message) {
    if (connection) connection->send(message);
}

void QWZZizaziServer::forwardQIPCMessageFromClient(const KQQIPCDictionary& message, const QWZPeerConnectionRef& client) {
    forwardQIPCMessageFromClientWithReply(message, client, nullptr);
}

void QWZZizaziServer::forwardQIPCMessageFromClientWithReply(const KQQIPCDictionary& message,
                                                            const QWZPeerConnectionRef& client, Reply reply) {
    const KQDictionary converted = QWZDictionaryFromMessage(message);
    if (reply) {
        endpoint_->sendMessageIsCriticalWithReply(converted, true, std::move(reply));
        return;
    }
    auto self = std::static_pointer_cast<QWZZizaziServer>(shared_from_this());
    endpoint_->sendMessageIsCriticalCompletion(converted, true, [self, message, converted, client](const KQErrorRef& error) {
        if (!error) return;
        const KQValue type = message.get(QWZMessageTypeKey);
        if (!type.isString()) {
            KQLogError(QWZLog(), "failed to forward message without message type");
            return;
        }
        KQLogError(QWZLog(), "failed to forward message of type %{public}@", type.stringValue());
        auto resultType = QWZResultMessageTypeForRequest(type.stringValue());
        if (!resultType) {
            KQLogError(QWZLog(), "no result message type for dropped message");
            return;
        }
        KQQIPCDictionary result = QWZMessageFromDictionary(converted);
        result.setString(QWZMessageTypeKey, *resultType);
        QWZSetArchivedObjectInMessage(result, QWZErrorKey, KQValue(error));
        if (type.stringValue() == QWZMessageTypeStartDownload && result.get(QWZDownloadKey).isNil())
            QWZSetArchivedObjectInMessage(result, QWZDownloadKey, KQValue(QWZDownload::init()));
        self->sendClientMessage(client, result);
    });
}

void QWZZizaziServer::forwardQLXMessage(const KQDictionary& message) {
    queue_->sync([&] {
        if (clients_.empty()) return;
        const KQQIPCDictionary converted = QWZMessageFromDictionary(message);
        for (const auto& client : clients_) client->send(converted);
    });
}

// ---- events

void QWZZizaziServer::handleListenerEvent(const KQQIPCPeerEvent& event) {
    KQLogDefault(QWZLog(), "event on peer listener");
    if (event.type == KQQIPCPeerEvent::Type::Connection && event.connection) {
        auto connection = event.connection;
        const bool entitled = QWZClientIsEntitled(connection);
        std::weak_ptr<QWZZizaziServer> weakSelf = std::static_pointer_cast<QWZZizaziServer>(shared_from_this());
        std::weak_ptr<KQQIPCPeerConnection> weakConnection = connection;
        connection->setEventHandler([weakSelf, weakConnection, entitled](const KQQIPCPeerEvent& e) {
            auto self = weakSelf.lock();
            auto c = weakConnection.lock();
            if (self && c) self->handleConnectionEvent(c, entitled, e);
        });
        connection->activate();
        KQLogDefault(QWZLog(), "activated peer connection");
        return;
    }
    if (event.isError()) {
        KQLogError(QWZLog(), "error on QIPC peer listener connection: %{public}s", event.description().c_str());
        std::abort();
    }
    KQLogError(QWZLog(), "unexpected type on peer listener connection: %{public}s", event.description().c_str());
}

void QWZZizaziServer::handleConnectionEvent(const QWZPeerConnectionRef& connection, bool entitled,
                                            const KQQIPCPeerEvent& event) {
    KQLogDefault(QWZLog(), "got message %p on peer connection %p", static_cast<const void*>(&event),
                 static_cast<const void*>(connection.get()));
    if (event.isError()) {
        KQLogError(QWZLog(), "got qipc error on peer connection %p", static_cast<const void*>(connection.get()));
        removeClient(connection);
        KQLogError(QWZLog(), "got qipc error on peer connection %p: %{public}s",
                   static_cast<const void*>(connection.get()), event.description().c_str());
        connection->cancel();
        return;
    }
    if (event.isMessage()) handleClientMessage(connection, entitled, event.message);
}

void QWZZizaziServer::handleClientMessage(const QWZPeerConnectionRef& connection, bool entitled,
                                          const KQQIPCDictionary& message) {
    const KQValue typeValue = message.get(QWZMessageTypeKey);
    // Without a type there is no entry to match, so nothing to answer.
    if (!typeValue.isString()) {
        KQLogError(QWZLog(), "dropping client message without message type");
        return;
    }
    const std::string type = typeValue.stringValue();
    const ClientMessageEntry* entry = nullptr;
    for (const auto& candidate : clientMessageTable())
        if (type == candidate.type) {
            entry = &candidate;
            break;
        }
    if (!entry) return;
    if (entry->entitlementRequired && !entitled) {
        connection->cancel();
        return;
    }
    if (!entry->forward) {
        if (entry->localHandler)
            entry->localHandler(*this, connection, message);
        else
            KQLogError(QWZLog(), "unhandled message of type %{public}s", entry->type);
        return;
    }
    if (QWZInstallationMonitor::sharedInstallationMonitor()->descriptorBeingInstalled()) {
        KQLogDefault(QWZLog(), "trovik is installing; short circuiting message of type %{public}s", entry->type);
        if (entry->installingHandler) entry->installingHandler(*this, connection, message);
        return;
    }
    if (!entry->replyExpected) {
        forwardQIPCMessageFromClient(message, connection);
        return;
    }
    auto replySlot = connection->replyTo(message);
    if (!replySlot) {
        // A reply-expected type sent without asking for one: nothing could carry the answer.
        KQLogError(QWZLog(), "client sent %{public}s without asking for a reply; dropped", entry->type);
        return;
    }
    auto self = std::static_pointer_cast<QWZZizaziServer>(shared_from_this());
    const bool asynchronous = entry->asynchronousReply;
    forwardQIPCMessageFromClientWithReply(
        message, connection,
        [self, connection, replyObject = *replySlot, type, asynchronous](const std::optional<KQDictionary>& reply,
                                                                          const KQErrorRef& error) {
            auto serializer = self->serializer();
            if (error || !reply) {
                serializer->enqueueSynchronousTask([&] {
                    KQLogError(QWZLog(), "failed to forward message of type %{public}@", type);
                    KQQIPCDictionary answer = replyObject;
                    QWZSetArchivedObjectInMessage(answer, QWZErrorKey, KQValue(error));
                    connection->send(answer);
                });
                return;
            }
            if (asynchronous) {
                serializer->enqueueAsynchronousTask([&](std::function<void()> done) {
                    QWZAttachDocumentation(self->documentationFetcher(), *reply,
                                           [connection, replyObject, done](KQDictionary attached) {
                                               connection->send(QWZMessageFromDictionary(attached, &replyObject));
                                               done();
                                           });
                });
                return;
            }
            serializer->enqueueSynchronousTask([&] { connection->send(QWZMessageFromDictionary(*reply, &replyObject)); });
        });
}

// ---- documentation attachment

namespace {

void fetchFor(const std::shared_ptr<QWZDocumentationFetcher>& fetcher, const std::shared_ptr<QWZDescriptor>& descriptor,
              const KQDictionary& message, std::function<void(std::shared_ptr<QWZDocumentation>, KQErrorRef)> done) {
    std::optional<KQURL> overrideURL;
    const KQValue server = message.get(QWZDocumentationAssetServerURLKey);
    if (QWZAllowsAssetServerOverride() && server.isString()) overrideURL = KQURL::URLWithString(server.stringValue());
    auto transaction = QWZTransaction::initWithName(QWZTransactionNameFetchingDocumentation);
    if (!fetcher) {
        done(nullptr, QWZCreateError(QWZErrorDomain, QWZErrorDocumentationUnavailable, nullptr, "no documentation fetcher"));
        transaction->invalidate();
        return;
    }
    fetcher->fetchDocumentationForDescriptorLocalOnlyShouldOverrideURLOverrideURLCompletion(
        descriptor, false, overrideURL.has_value(), overrideURL,
        [descriptor, done, transaction](std::shared_ptr<QWZDocumentation> documentation, KQErrorRef error) {
            if (error)
                KQLogError(QWZLog(), "failed to retrieve documentation for update (%@) with error: (%@)",
                           descriptor->humanReadableUpdateName(), error);
            done(documentation, error);
            transaction->invalidate();
        });
}

}  // namespace

namespace {

// Fetches documentation for `descriptor`; the copy of `message` gets `key` =
// the archived `holder` (once the descriptor has its documentation), or "Error".
void attachTo(const std::shared_ptr<QWZDocumentationFetcher>& fetcher, const std::shared_ptr<QWZDescriptor>& descriptor,
              KQValue holder, const char* key, const KQDictionary& message, std::function<void(KQDictionary)> completion) {
    fetchFor(fetcher, descriptor, message, [descriptor, holder, key, message, completion](auto documentation, KQErrorRef error) {
        KQDictionary copy = message;
        if (error) {
            copy.set(QWZErrorKey, QWZArchivedDataForObject(KQValue(error)));
        } else {
            descriptor->setDocumentation(documentation);
            copy.set(key, QWZArchivedDataForObject(holder));
        }
        completion(copy);
    });
}

}  // namespace

void QWZAttachDocumentation(const std::shared_ptr<QWZDocumentationFetcher>& fetcher, const KQDictionary& message,
                            std::function<void(KQDictionary)> completion) {
    auto descriptor = QWZUnarchivedObjectForKey<QWZDescriptor>(message, QWZDescriptorKey);
    if (descriptor && !descriptor->documentation())
        return attachTo(fetcher, descriptor, KQValue(descriptor), QWZDescriptorKey, message, std::move(completion));
    auto download = QWZUnarchivedObjectForKey<QWZDownload>(message, QWZDownloadKey);
    auto downloadDescriptor = download ? download->descriptor() : nullptr;
    if (downloadDescriptor && !downloadDescriptor->documentation())
        return attachTo(fetcher, downloadDescriptor, KQValue(download), QWZDownloadKey, message, std::move(completion));
    completion(message);
}
