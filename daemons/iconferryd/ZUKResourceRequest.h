#pragma once

// One single-icon request to the watch, the transport it is sent through
// and the daemon's map of pending requests by device-link identifier.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/launch/KQPersistentTimer.h"

// How requests reach the watch (the daemon, in its core).
class ZUKResourceRequestProtocol {
public:
    using RequestHandler = std::function<void(const std::optional<std::string>& identifier, KQErrorRef error)>;
    using ErrorHandler = std::function<void(KQErrorRef error)>;
    virtual ~ZUKResourceRequestProtocol() = default;
    // The identifier of the sent message; none when the send failed, after
    // both handlers (request handler first) have been told.
    virtual std::optional<std::string> sendProtobufRequestTypePriorityExpectsResponseRequestHandlerErrorHandlerWithTimeout(
        const WPCodable& message, uint16_t type, int64_t priority, bool expectsResponse, RequestHandler requestHandler,
        ErrorHandler errorHandler, double timeout) = 0;
};

class ZUKResourceRequest : public KQObject {
    KQ_CLASS(ZUKResourceRequest, KQObject)

public:
    using Completion = std::function<void(const std::optional<KQData>& resource)>;

    static std::shared_ptr<ZUKResourceRequest> init() {
        return std::shared_ptr<ZUKResourceRequest>(new ZUKResourceRequest());
    }

    // Sends the request and arms its timer at twice the time-out (twice the
    // link's longest time-out for one of 0 or less). Without an identifier
    // the completion has run with nothing.
    std::optional<std::string> sendWithTransportWithTimeout(ZUKResourceRequestProtocol* transport, double timeout);
    // Ends the request with the response's resource (nothing without one).
    void handleResponse(const std::shared_ptr<ZUKPBResourceResponse>& response);
    void timerAbort(const KQPersistentTimerRef& timer);
    void abort();
    void invalidateTimer();
    // "<bundleID>.<type>.<variant>"
    std::string description() const override;

    uint16_t type() const { return type_; }
    void setType(uint16_t v) { type_ = v; }
    int32_t variant() const { return variant_; }
    void setVariant(int32_t v) { variant_ = v; }
    const std::string& bundleID() const { return bundleID_; }
    void setBundleID(std::string v) { bundleID_ = std::move(v); }
    void setCompletionBlock(Completion v);
    KQPersistentTimerRef persistentTimer() const;
    const std::optional<std::string>& qlxIdentifier() const { return qlxIdentifier_; }
    // The timer's interval for a time-out.
    static double timerIntervalForTimeout(double timeout);

protected:
    ZUKResourceRequest() = default;

private:
    // Runs the completion once; later calls do nothing.
    void complete(const std::optional<KQData>& resource);

    uint16_t type_ = 0;
    int32_t variant_ = 0;
    std::string bundleID_;
    mutable KQUnfairLock lock_;  // the completion and the timer
    Completion completionBlock_;
    KQPersistentTimerRef persistentTimer_;
    std::string timerUserInfo_;
    std::optional<std::string> qlxIdentifier_;
};

// Pending requests by the device-link identifier of their message. Reads and
// writes are synchronous on the map's own queue, so they exclude each other.
class _ZUKResourceRequestDictionary : public KQObject {
    KQ_CLASS(_ZUKResourceRequestDictionary, KQObject)

public:
    static std::shared_ptr<_ZUKResourceRequestDictionary> init();
    std::shared_ptr<ZUKResourceRequest> objectForKey(const std::string& key) const;
    void setObjectForKey(std::shared_ptr<ZUKResourceRequest> request, const std::string& key);
    void removeObjectForKey(const std::string& key);
    size_t count() const;

protected:
    _ZUKResourceRequestDictionary() = default;

private:
    KQQueueRef queue_;
    std::map<std::string, std::shared_ptr<ZUKResourceRequest>> dictionary_;  // on queue_
};
