/*
 * Declares a process-wide object that joins two transports: QIPC connections from local clients
 * and the QLX link to the other device. A send on the link yields an identifier, and later
 * responses and send results are matched to their request by it. Single-icon requests are tracked
 * through the request dictionary, while a full sync has one identifier slot and one handler slot.
 * Since callbacks may arrive on different queues, the client list, the full-sync slots and the
 * routing each have a lock of their own. The full-sync operations reach this object through
 * sharedInstance().
 */
#pragma once

// iconferryd's central object: the device-link service
// "com.orvane.private.meltra.iconferry" with its message routing, the
// client listener "com.orvane.veska.veskaiconferry", the storage-purge
// registration and the launch event stream; the send helpers, the routing
// of send results, single-icon requests both ways and the full-sync
// exchange with the watch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"
#include "daemons/iconferryd/ZUKResourceRequest.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/icons/VeskaIconFerry.h"

inline constexpr const char ZUKDeviceLinkServiceName[] = "com.orvane.private.meltra.iconferry";
inline constexpr const char ZUKClientEntitlement[] = "com.orvane.veska.veskaiconferry";
inline constexpr const char ZUKStoragePurgeServiceName[] = "com.orvane.mobile.storage_purge_veska_icon_ferry";
inline constexpr const char ZUKErrorDomain[] = "com.orvane.VeskaIconFerry";

// One accepted client connection, held weakly so that gone ones can be pruned.
class VeskaIconFerryVeskaAgent : public KQObject {
    KQ_CLASS(VeskaIconFerryVeskaAgent, KQObject)

public:
    static std::shared_ptr<VeskaIconFerryVeskaAgent> initWithConnection(const std::shared_ptr<KQQIPCConnection>& c);
    // Null once the connection has gone away, so check the result. A non-null result keeps the
    // connection alive for as long as the caller holds it.
    std::shared_ptr<KQQIPCConnection> connection() const { return connection_.lock(); }
    void setConnection(const std::shared_ptr<KQQIPCConnection>& c) { connection_ = c; }

protected:
    VeskaIconFerryVeskaAgent() = default;

private:
    std::weak_ptr<KQQIPCConnection> connection_;
};

// Plays every delegate role itself, so link callbacks, listener callbacks and client calls all
// meet in this one object's state.
class ZUKDaemon : public KQObject,
                  public QLXServiceDelegate,
                  public KQQIPCListenerDelegate,
                  public VeskaIconFerryQLXQIPC,
                  public ZUKResourceRequestProtocol {
    KQ_CLASS(ZUKDaemon, KQObject)

public:
    using FullSyncResponseHandler = std::function<void(const std::optional<std::string>& identifier,
                                                       const std::shared_ptr<ZUKPBFullSyncResponse>& response,
                                                       KQErrorRef error)>;
    using ResponseCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<ZUKDaemon> sharedInstance();
    ~ZUKDaemon() override;

    void purgeCache();
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // The result is optional: a caller must deal with a send that gave no identifier before it
    // records the request as pending.
    std::optional<std::string> sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
        const WPCodable& message, uint16_t type, int64_t priority, bool expectsResponse, RequestHandler requestHandler,
        ErrorHandler errorHandler, double timeout) override;
    // Takes the received protobuf along with the message, so that the answer can be tied to the
    // request it belongs to.
    std::optional<std::string> sendProtobufResponseTypePriorityQlxRequestCompletionHandlerWithTimeout(
        const WPCodable& message, uint16_t type, int64_t priority, const QLXProtobufRef& qlxRequest,
        ResponseCompletion completion, double timeout);

    void withFullSyncLock(const std::function<void()>& block);
    // The first handler reports the outcome of the send, the second the outcome of the sync, with
    // either an error or a response. ZUKFullSyncRequestOperation passes handlers that hold it
    // weakly, so storing them here does not keep the operation alive.
    void sendFullSyncRequestRequestHandlerResponseHandler(const std::shared_ptr<ZUKPBFullSyncRequest>& request,
                                                          RequestHandler requestHandler,
                                                          FullSyncResponseHandler responseHandler);
    void handleResourceRequest(const QLXProtobufRef& protobuf);
    void handleFullSyncRequest(const QLXProtobufRef& protobuf);
    // ZUKFullSyncResponseOperation calls this as its last step, with the protobuf it was created
    // from and its own completion handler.
    void sendFullSyncResponseForProtobufCompletionHandler(const std::shared_ptr<ZUKPBFullSyncResponse>& response,
                                                          const QLXProtobufRef& protobuf, ResponseCompletion completion);
    void handleResourceResponse(const QLXProtobufRef& protobuf);
    void handleFullSyncResponse(const QLXProtobufRef& protobuf);
    // Whether the identifier was the pending full sync's.
    bool handleFullSyncResponseForIdentifierResponseError(const std::optional<std::string>& identifier,
                                                          const std::shared_ptr<ZUKPBFullSyncResponse>& response,
                                                          KQErrorRef error);

    // The identifier is what links this result to a pending request, so it has to be recorded
    // before the result is routed.
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;

    // VeskaIconFerryQLXQIPC, on the client's connection queue.
    void qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                std::function<void(KQValue, KQErrorRef)> reply) override;

    // The storage-purge callback.
    KQDictionary storagePurgeReplyForRequest(const KQDictionary& request);

    // This accessor and the two after it return references to members. Copy the shared_ptr to keep
    // the target independently of the daemon.
    const QLXServiceRef& qlxService() const { return qlxService_; }
    const std::shared_ptr<_ZUKResourceRequestDictionary>& requestDictionary() const { return requestDictionary_; }
    const std::shared_ptr<KQOperationQueue>& operationQueue() const { return operationQueue_; }
    // Returned by value, so a caller walks its own copy while connections come and go. An agent in
    // the copy can still have a null connection().
    std::vector<std::shared_ptr<VeskaIconFerryVeskaAgent>> qipcClients() const;
    // Returned by value, so the result stays usable after the pending sync changes.
    std::optional<std::string> fullSyncIdentifier();

    // The daemon's own "send was not successful" (or other) error of ZUKErrorDomain, code 1.
    static KQErrorRef errorWithDescription(const std::string& description);

protected:
    ZUKDaemon() = default;

private:
    void init();
    void initQLX();
    void cacheFullSyncResponse(const QLXProtobufRef& protobuf);

    QLXServiceRef qlxService_;
    // Mutable so that the const qipcClients() can take it.
    mutable KQUnfairLock clientsLock_;
    // The agents are owned here but their connections are not, so an entry outlives its connection
    // until it is pruned.
    std::vector<std::shared_ptr<VeskaIconFerryVeskaAgent>> qipcClients_;
    std::shared_ptr<KQQIPCListener> qipcListener_;
    std::shared_ptr<_ZUKResourceRequestDictionary> requestDictionary_;
    std::shared_ptr<KQOperationQueue> operationQueue_;
    KQUnfairLock fullSyncLock_;
    // A single slot, as is the identifier below: only one full sync can be pending at a time, and
    // the two have to change together.
    FullSyncResponseHandler fullSyncResponseHandler_;
    std::optional<std::string> fullSyncIdentifier_;
    // Held across a request's send and the recording of its identifier, and
    // by the routing of responses and send results: an answer that comes
    // back at once still finds its pending request.
    KQUnfairLock routingLock_;
};
