#include "daemons/iconferryd/ZUKDaemon.h"

#include "daemons/iconferryd/ZUKFullSync.h"
#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/icons/ZUKResourceCache.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/launch/KQStoragePurge.h"

KQ_REGISTER_CLASS(ZUKDaemon)
KQ_REGISTER_CLASS(VeskaIconFerryVeskaAgent)

namespace {

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

std::optional<std::string> activePairingStorePath() {
    return VXPairedDeviceRegistry::sharedInstance()->pairingStorePath();
}

KQDictionary sendOptions(double timeout) {
    KQDictionary options;
    if (timeout > 0) options.set(QLXSendMessageOptionTimeoutKey, timeout);
    return options;
}

}  // namespace

std::shared_ptr<VeskaIconFerryVeskaAgent> VeskaIconFerryVeskaAgent::initWithConnection(
    const std::shared_ptr<KQQIPCConnection>& connection) {
    auto agent = std::shared_ptr<VeskaIconFerryVeskaAgent>(new VeskaIconFerryVeskaAgent());
    agent->connection_ = connection;
    return agent;
}

KQErrorRef ZUKDaemon::errorWithDescription(const std::string& description) {
    return KQError::make(ZUKErrorDomain, 1, {{"localizedDescription", description}});
}

std::shared_ptr<ZUKDaemon> ZUKDaemon::sharedInstance() {
    return KQShared<ZUKDaemon>::get([] {
        auto daemon = std::shared_ptr<ZUKDaemon>(new ZUKDaemon());
        daemon->init();
        return daemon;
    });
}

void ZUKDaemon::init() {
    requestDictionary_ = _ZUKResourceRequestDictionary::init();
    initQLX();
    qipcListener_ = KQQIPCListener::initWithServiceName(VeskaIconServiceName);
    qipcListener_->setDelegate(std::static_pointer_cast<ZUKDaemon>(shared_from_this()));
    qipcListener_->resume();
    // The callback holds the daemon strongly, as the daemon lives for the process.
    auto self = std::static_pointer_cast<ZUKDaemon>(shared_from_this());
    KQStoragePurge::registerService(
        ZUKStoragePurgeServiceName,
        KQDictionary{{"STORAGE_PURGE_OPERATIONS", KQArray{"STORAGE_PURGE_PURGE_OPERATION"}},
                     {"STORAGE_PURGE_REQUIRED_ENTITLEMENTS", KQArray{"PURGE_ENTITLEMENT"}}},
        [self](const KQDictionary& request) { return self->storagePurgeReplyForRequest(request); });
    operationQueue_ = KQOperationQueue::init();
    operationQueue_->setMaxConcurrentOperationCount(5);
}

ZUKDaemon::~ZUKDaemon() {
    if (qipcListener_) {
        qipcListener_->invalidate();
        qipcListener_->setDelegate({});
    }
    for (const auto& agent : qipcClients_)
        if (auto connection = agent->connection()) connection->invalidate();
    if (qlxService_) qlxService_->removeDelegate(this);
}

void ZUKDaemon::initQLX() {
    qlxService_ = QLXService::initWithService(ZUKDeviceLinkServiceName);
    std::weak_ptr<ZUKDaemon> weak = std::static_pointer_cast<ZUKDaemon>(shared_from_this());
    auto route = [weak](void (ZUKDaemon::*handler)(const QLXProtobufRef&)) {
        return [weak, handler](const QLXProtobufRef& protobuf) {
            if (auto self = weak.lock()) (self.get()->*handler)(protobuf);
        };
    };
    qlxService_->setProtobufActionForIncomingRequestsOfType(route(&ZUKDaemon::handleResourceRequest),
                                                           ZUKResourceMessageType);
    qlxService_->setProtobufActionForIncomingResponsesOfType(route(&ZUKDaemon::handleResourceResponse),
                                                            ZUKResourceMessageType);
    qlxService_->setProtobufActionForIncomingRequestsOfType(route(&ZUKDaemon::handleFullSyncRequest),
                                                           ZUKFullSyncMessageType);
    qlxService_->setProtobufActionForIncomingResponsesOfType(route(&ZUKDaemon::handleFullSyncResponse),
                                                            ZUKFullSyncMessageType);
    qlxService_->addDelegateQueue(std::static_pointer_cast<ZUKDaemon>(shared_from_this()), KQQueue::main());
    // The stream that launches the daemon on demand; its events need nothing more.
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [](KQValue) {});
}

std::vector<std::shared_ptr<VeskaIconFerryVeskaAgent>> ZUKDaemon::qipcClients() const {
    KQUnfairLockGuard guard(clientsLock_);
    return qipcClients_;
}

bool ZUKDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                  const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!connection->peerIdentity().hasBooleanEntitlement(ZUKClientEntitlement)) {
        KQCallerLogError(zuk_daemon_log(), "No entitlement %{public}@", std::string(ZUKClientEntitlement));
        return false;
    }
    connection->setExportedInterface(VeskaIconFerryQLXQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<VeskaIconFerryQLXQIPC>(
        std::static_pointer_cast<ZUKDaemon>(shared_from_this())));
    connection->resume();
    KQUnfairLockGuard guard(clientsLock_);
    std::erase_if(qipcClients_, [](const auto& agent) { return !agent->connection(); });
    qipcClients_.push_back(VeskaIconFerryVeskaAgent::initWithConnection(connection));
    return true;
}

// MARK: - Sending

std::optional<std::string> ZUKDaemon::sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
    const WPCodable& message, uint16_t type, int64_t priority, bool expectsResponse, RequestHandler requestHandler,
    ErrorHandler errorHandler, double timeout) {
    KQDictionary options = sendOptions(timeout);
    options.set(QLXSendMessageOptionExpectsPeerResponseKey, expectsResponse);
    const KQData bytes = message.data();
    std::string identifier;
    KQErrorRef error;
    const bool sent = qlxService_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
        QLXProtobuf::initWithProtobufData(bytes, type, false), KQSet{QLXDefaultPairedDevice}, priority, options,
        &identifier, &error);
    if (sent) {
        if (requestHandler) {
            KQLogDefault(zuk_daemon_log(), "QLX Request Sent: %{public}ld bytes, identifier %{public}@",
                         int64_t(bytes.size()), identifier);
            requestHandler(identifier, nullptr);
        }
        return identifier;
    }
    KQLogError(zuk_daemon_log(), "############ QLX Request Failed to Send: %{public}ld bytes, identifier %{public}@",
               int64_t(bytes.size()), identifier);
    if (!error) error = errorWithDescription("send was not successful");
    const std::optional<std::string> none = identifier.empty() ? std::nullopt : std::optional(identifier);
    if (requestHandler) requestHandler(none, error);
    if (errorHandler) errorHandler(error);
    return std::nullopt;
}

std::optional<std::string> ZUKDaemon::sendProtobufResponseTypePriorityQlxRequestCompletionHandlerWithTimeout(
    const WPCodable& message, uint16_t type, int64_t priority, const QLXProtobufRef& qlxRequest,
    ResponseCompletion completion, double timeout) {
    const std::string answering =
        qlxRequest && qlxRequest->context() ? qlxRequest->context()->outgoingResponseIdentifier() : std::string();
    KQDictionary options = sendOptions(timeout);
    options.set(QLXSendMessageOptionPeerResponseIdentifierKey, answering);
    const KQData bytes = message.data();
    std::string identifier;
    KQErrorRef error;
    const bool sent = qlxService_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
        QLXProtobuf::initWithProtobufData(bytes, type, true), KQSet{QLXDefaultPairedDevice}, priority, options,
        &identifier, &error);
    if (sent)
        KQLogDefault(zuk_daemon_log(), "QLX Response Sent: %{public}ld bytes, identifier %{public}@ (for %{public}@)",
                     int64_t(bytes.size()), identifier, answering);
    else
        KQLogError(zuk_daemon_log(),
                   "############ QLX Response Failed to Send: %{public}ld bytes, identifier %{public}@ (for %{public}@)",
                   int64_t(bytes.size()), identifier, answering);
    if (completion) {
        if (!sent && !error) error = errorWithDescription("send was not successful");
        completion(sent, sent ? nullptr : error);
    }
    if (identifier.empty()) return std::nullopt;
    return identifier;
}

// MARK: - Send results

void ZUKDaemon::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                const std::string& identifier, bool success,
                                                                const KQErrorRef& error) {
    if (!error && success) {
        KQLogDefault(zuk_daemon_log(), "############ QLX didSendWithSuccess identifier=%{public}@ Success!", identifier);
        return;
    }
    KQLogError(zuk_daemon_log(), "############ QLX didSendWithSuccess identifier=%{public}@ error=%{public}@",
               identifier, describe(error));
    const KQErrorRef failure = error ? error : errorWithDescription("send was not successful");
    if (handleFullSyncResponseForIdentifierResponseError(identifier, nullptr, failure)) return;
    std::shared_ptr<ZUKResourceRequest> request;
    {
        KQUnfairLockGuard guard(routingLock_);
        request = requestDictionary_->objectForKey(identifier);
    }
    if (request) request->handleResponse(nullptr);
}

// MARK: - Storage purge

KQDictionary ZUKDaemon::storagePurgeReplyForRequest(const KQDictionary& request) {
    const KQValue urgency = request.get("STORAGE_PURGE_OPERATIONS")
                                .dictionaryValue()
                                .get("STORAGE_PURGE_PURGE_OPERATION")
                                .dictionaryValue()
                                .get("STORAGE_PURGE_URGENCY");
    if (urgency.isNumber() && urgency.integerValue() == 3) purgeCache();
    return {};
}

void ZUKDaemon::purgeCache() {
    if (auto path = activePairingStorePath()) ZUKResourceCache::sharedInstance()->invalidatePairedDevice(*path);
}

// MARK: - Single icons

void ZUKDaemon::qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                       std::function<void(KQValue, KQErrorRef)> reply) {
    auto answer = [reply](const std::optional<KQData>& data) {
        if (reply) reply(data ? KQValue(*data) : KQValue(), nullptr);
    };
    auto storePath = activePairingStorePath();
    if (!storePath) {
        KQLogError(zuk_daemon_log(), "no paired device store path, cannot retrieve icon for %@", bundleID);
        return answer(std::nullopt);
    }
    auto cache = ZUKResourceCache::sharedInstance();
    if (auto cached = cache->iconForIconVariantInBundleIDWithPairedDeviceStorePath(variant, bundleID, *storePath)) {
        KQLogInfo(zuk_daemon_log(), "Icon for %@ found in local cache", bundleID);
        return answer(cached);
    }
    auto device = qlxService_->defaultPairedDevice();
    if (!device || !device->isNearby()) {
        KQLogDefault(zuk_daemon_log(), "not connected to paired device, will not request icon for %@", bundleID);
        return answer(std::nullopt);
    }
    auto request = ZUKResourceRequest::init();
    request->setBundleID(bundleID);
    request->setType(uint16_t(ZUKResourceTypeIcon));
    request->setVariant(int32_t(variant));
    auto identifierCell = std::make_shared<std::optional<std::string>>();
    std::weak_ptr<ZUKDaemon> weak = std::static_pointer_cast<ZUKDaemon>(shared_from_this());
    request->setCompletionBlock([weak, identifierCell, answer, bundleID, variant,
                                 storePath = *storePath](const std::optional<KQData>& result) {
        auto self = weak.lock();
        if (*identifierCell) {
            if (!result)
                KQLogError(zuk_daemon_log(), "############ Resource request failed with QLX ID %{public}@ for %@, removing",
                           **identifierCell, bundleID);
            if (self) self->requestDictionary_->removeObjectForKey(**identifierCell);
        }
        answer(result);
        if (result)
            ZUKResourceCache::sharedInstance()->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(
                *result, variant, bundleID, storePath);
    });
    KQLogDefault(zuk_daemon_log(), "Requesting icon for %@ from remote device with timeout %@", bundleID, timeout);
    std::optional<std::string> identifier;
    {
        KQUnfairLockGuard guard(routingLock_);
        identifier = request->sendWithTransportWithTimeout(this, timeout);
        *identifierCell = identifier;
        if (identifier) requestDictionary_->setObjectForKey(request, *identifier);
    }
    if (!identifier) KQLogError(zuk_daemon_log(), "############  QLX request failed for %@, no identifier", bundleID);
}

void ZUKDaemon::handleResourceResponse(const QLXProtobufRef& protobuf) {
    const std::string identifier = protobuf->context() ? protobuf->context()->incomingResponseIdentifier() : "";
    std::shared_ptr<ZUKResourceRequest> request;
    {
        KQUnfairLockGuard guard(routingLock_);
        request = requestDictionary_->objectForKey(identifier);
    }
    if (!request) {
        KQLogError(zuk_daemon_log(), "############ Resource request for QLX ID %{public}@ not found", identifier);
        return;
    }
    request->handleResponse(ZUKPBResourceResponse::initWithData(protobuf->data()));
}

void ZUKDaemon::handleResourceRequest(const QLXProtobufRef& protobuf) {
    auto transaction = KQOSTransaction::create(KQFormat("com.orvane.veskaiconferry.%@", "request_response"));
    std::weak_ptr<ZUKDaemon> weak = std::static_pointer_cast<ZUKDaemon>(shared_from_this());
    operationQueue_->addOperationWithBlock([weak, protobuf, transaction]() mutable {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(zuk_daemon_log(), "Handling resource request");
        auto request = ZUKPBResourceRequest::initWithData(protobuf->data());
        auto response = ZUKPBResourceResponse::init();
        if (request && request->type() == ZUKResourceTypeIcon) {
            const std::string bundleID = request->bundleID().value_or("");
            auto record = ZUKIsValidBundleID(bundleID)
                              ? KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleID)
                              : std::nullopt;
            if (!ZUKIsValidBundleID(bundleID))
                KQLogError(zuk_daemon_log(), "invalid bundle ID %{public}@ in resource request", bundleID);
            response->setResource(VeskaIconFerry::iconDataForBundleIDVariantProxy(
                bundleID, request->hasIconVariant() ? request->iconVariant() : 0, record));
        }
        if (response->hasResource())
            KQLogDefault(zuk_daemon_log(), "Responding to remote request: found");
        else
            KQLogError(zuk_daemon_log(), "Responding to remote request: not found");
        self->sendProtobufResponseTypePriorityQlxRequestCompletionHandlerWithTimeout(
            *response, ZUKResourceMessageType, ZUKMessagePriority, protobuf,
            [transaction](bool success, KQErrorRef error) mutable {
                if (!success)
                    KQLogError(zuk_daemon_log(), "QLX error %{public}@ sending resource response", describe(error));
                transaction.reset();
            },
            ZUKResourceResponseTimeout);
    });
}

// MARK: - Full sync

void ZUKDaemon::withFullSyncLock(const std::function<void()>& block) {
    KQUnfairLockGuard guard(fullSyncLock_);
    block();
}

std::optional<std::string> ZUKDaemon::fullSyncIdentifier() {
    std::optional<std::string> identifier;
    withFullSyncLock([&] { identifier = fullSyncIdentifier_; });
    return identifier;
}

void ZUKDaemon::sendFullSyncRequestRequestHandlerResponseHandler(const std::shared_ptr<ZUKPBFullSyncRequest>& request,
                                                                 RequestHandler requestHandler,
                                                                 FullSyncResponseHandler responseHandler) {
    auto identifierCell = std::make_shared<std::optional<std::string>>();
    auto errorHandler = [identifierCell, responseHandler](KQErrorRef error) {
        KQLogInfo(zuk_daemon_log(), "fullSyncIdentifier = %@, error = %@", identifierCell->value_or("(null)"),
                  describe(error));
        if (responseHandler)
            responseHandler(std::nullopt, nullptr, error ? error : errorWithDescription("request was not successful"));
    };
    FullSyncResponseHandler replaced;
    std::optional<std::string> replacedIdentifier;
    {
        KQUnfairLockGuard routing(routingLock_);
        *identifierCell = sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
            *request, ZUKFullSyncMessageType, ZUKMessagePriority, true, std::move(requestHandler), errorHandler,
            ZUKFullSyncTimeout);
        if (*identifierCell) {
            withFullSyncLock([&] {
                KQLogInfo(zuk_daemon_log(), "fullSyncIdentifier = %@", **identifierCell);
                replaced = std::move(fullSyncResponseHandler_);
                replacedIdentifier = fullSyncIdentifier_;
                fullSyncResponseHandler_ = responseHandler;
                fullSyncIdentifier_ = *identifierCell;
            });
        }
    }
    // The replaced sync would otherwise never hear again.
    if (replaced)
        replaced(replacedIdentifier, nullptr,
                 ZUKFullSyncError::errorWithCodeDescription(ZUKFullSyncErrorOperationCancelled, "operation cancelled"));
}

void ZUKDaemon::handleFullSyncResponse(const QLXProtobufRef& protobuf) {
    // Caching asks the registry, so it runs off the main queue, in arrival order.
    static const KQQueueRef responses = KQQueue::serial("com.orvane.veskaiconferry.fullsync.responses");
    std::weak_ptr<ZUKDaemon> weak = std::static_pointer_cast<ZUKDaemon>(shared_from_this());
    responses->async([weak, protobuf] {
        if (auto self = weak.lock()) self->cacheFullSyncResponse(protobuf);
    });
}

void ZUKDaemon::cacheFullSyncResponse(const QLXProtobufRef& protobuf) {
    KQLogDefault(zuk_daemon_log(), "received full sync response");
    auto response = ZUKPBFullSyncResponse::initWithData(protobuf->data());
    if (!response) {
        KQLogError(zuk_daemon_log(), "full sync response could not be read");
        response = ZUKPBFullSyncResponse::init();
    }
    KQLogDefault(zuk_daemon_log(), "full sync returned %{public}@ icons (with variants)", uint64_t(response->iconsCount()));
    auto storePath = activePairingStorePath();
    auto cache = ZUKResourceCache::sharedInstance();
    for (size_t i = 0; i < response->iconsCount(); ++i) {
        const auto& icon = response->iconsAtIndex(i);
        const std::string bundleID = icon->bundleID().value_or("");
        const KQData data = icon->data().value_or(KQData());
        KQLogDefault(zuk_daemon_log(), "icon at index %@ is %@ (%@) length %@", uint64_t(i), bundleID,
                     int64_t(icon->iconVariant()), uint64_t(data.size()));
        if (storePath)
            cache->setIconForIconVariantInBundleIDWithPairedDeviceStorePath(data, icon->iconVariant(), bundleID,
                                                                            *storePath);
    }
    std::optional<std::string> pending;
    {
        KQUnfairLockGuard routing(routingLock_);
        pending = fullSyncIdentifier();
    }
    handleFullSyncResponseForIdentifierResponseError(pending, response, nullptr);
}

bool ZUKDaemon::handleFullSyncResponseForIdentifierResponseError(const std::optional<std::string>& identifier,
                                                                 const std::shared_ptr<ZUKPBFullSyncResponse>& response,
                                                                 KQErrorRef error) {
    KQLogInfo(zuk_daemon_log(), "identifier = %@, fullSyncIdentifier = %@, error =%@", identifier.value_or("(null)"),
              fullSyncIdentifier().value_or("(null)"), describe(error));
    FullSyncResponseHandler handler;
    bool matched = false;
    {
        KQUnfairLockGuard routing(routingLock_);
        withFullSyncLock([&] {
            if (fullSyncIdentifier_ && identifier && *fullSyncIdentifier_ == *identifier) {
                fullSyncIdentifier_.reset();
                handler = std::move(fullSyncResponseHandler_);
                fullSyncResponseHandler_ = nullptr;
                matched = true;
            } else {
                KQLogError(zuk_daemon_log(),
                           "Asked to handle full sync with mismatched identifer %{public}@ expected %{public}@",
                           identifier.value_or("(null)"), fullSyncIdentifier_.value_or("(null)"));
            }
        });
    }
    KQLogInfo(zuk_daemon_log(), "identifier = %@, fullSyncIdentifier = %@, handler = %@, error = %@",
              identifier.value_or("(null)"), fullSyncIdentifier().value_or("(null)"), handler ? "set" : "(null)",
              describe(error));
    if (matched && handler) handler(identifier, response, error);
    return matched;
}

void ZUKDaemon::handleFullSyncRequest(const QLXProtobufRef& protobuf) {
    auto transaction = KQOSTransaction::create(KQFormat("com.orvane.veskaiconferry.%@", "sync_response"));
    KQLogDefault(zuk_daemon_log(), "received full sync request");
    auto operation = ZUKFullSyncResponseOperation::initWithProtobufCompletionHandler(
        protobuf, [transaction](bool success, KQErrorRef error) mutable {
            if (!success) KQLogError(zuk_daemon_log(), "Full sync request failed %{public}@", describe(error));
            transaction.reset();
        });
    if (operation) operationQueue_->addOperation(operation);
}

void ZUKDaemon::sendFullSyncResponseForProtobufCompletionHandler(const std::shared_ptr<ZUKPBFullSyncResponse>& response,
                                                                 const QLXProtobufRef& protobuf,
                                                                 ResponseCompletion completion) {
    KQLogDefault(zuk_daemon_log(), "sending full sync response with %{public}@ icons", uint64_t(response->iconsCount()));
    sendProtobufResponseTypePriorityQlxRequestCompletionHandlerWithTimeout(*response, ZUKFullSyncMessageType,
                                                                          ZUKMessagePriority, protobuf,
                                                                          std::move(completion), ZUKFullSyncTimeout);
}
