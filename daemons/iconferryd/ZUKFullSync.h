#pragma once

// The full icon sync: the asking side's operation (one request for every
// first-party icon in the listed variants, its icons cached), the answering
// side's operation (render every listed variant of every first-party app and
// send them back) and the errors of "com.orvane.veskaiconferry.fullsync".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"
#include "platform/core/KQError.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"

inline constexpr const char ZUKFullSyncErrorDomain[] = "com.orvane.veskaiconferry.fullsync";
inline constexpr uint64_t ZUKFullSyncErrorOperationCancelled = 1;

class ZUKFullSyncError {
public:
    static KQErrorRef errorWithCodeDescription(uint64_t code, const std::string& description);
};

class ZUKFullSyncRequestOperation : public KQOperation {
    KQ_CLASS(ZUKFullSyncRequestOperation, KQOperation)

public:
    using Handler = std::function<void(KQErrorRef error)>;

    static std::shared_ptr<ZUKFullSyncRequestOperation> init();

    void withLock(const std::function<void()>& block);
    void start() override;
    void main() override;
    bool isAsynchronous() const override { return true; }
    bool isConcurrent() const { return true; }
    bool isExecuting() const override;
    bool isFinished() const override;

    void setIconVariants(std::vector<int32_t> variants);
    void setRequestSentHandler(Handler handler);
    void setCompletionHandler(Handler handler);

    void handleFullSyncResponseResponse(const std::optional<std::string>& identifier,
                                        const std::shared_ptr<ZUKPBFullSyncResponse>& response);
    void requestSentError(const std::optional<std::string>& identifier, KQErrorRef error);
    void requestCompleteError(const std::optional<std::string>& identifier, KQErrorRef error);

    KQErrorRef error() const;

protected:
    ZUKFullSyncRequestOperation() = default;

private:
    mutable KQUnfairLock stateLock_;  // the two flags and the error
    bool requestExecuting_ = false;
    bool requestFinished_ = false;
    KQErrorRef error_;
    KQUnfairLock requestLock_;  // the variants and the two handlers
    std::vector<int32_t> iconVariants_;
    Handler requestSentHandler_;
    Handler completionHandler_;
    KQQueueRef thread_;  // the operation's own serial queue, made at start
};

class ZUKFullSyncResponseOperation : public KQOperation {
    KQ_CLASS(ZUKFullSyncResponseOperation, KQOperation)

public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;

    // Nothing without the received request.
    static std::shared_ptr<ZUKFullSyncResponseOperation> initWithProtobufCompletionHandler(QLXProtobufRef protobuf,
                                                                                         Completion completion);
    // The phone's first-party apps: the system applications in the
    // workspace's order, without those tagged "hidden" unless also tagged
    // "showInDockSettings".
    static std::vector<std::string> localFirstPartyBundleIDs();
    // The answer to a request, every listed variant of every app that renders.
    static std::shared_ptr<ZUKPBFullSyncResponse> responseForRequest(const ZUKPBFullSyncRequest& request);
    void main() override;

    const QLXProtobufRef& protobuf() const { return protobuf_; }

protected:
    ZUKFullSyncResponseOperation() = default;

private:
    QLXProtobufRef protobuf_;
    Completion completionHandler_;
};
