/*
 * Runs both ends of a full icon sync. On the asking side, start() moves to a private serial queue,
 * main() hands the request to ZUKDaemon with two callbacks, and the operation stays executing
 * until the response callback leads to requestCompleteError(). On the answering side, main()
 * parses the request, picks the eligible apps, renders each variant and gives the result back to
 * the daemon. The asking operation keeps its flags and error under one lock and its variants and
 * handlers under another, and calls handlers with neither held. Variants must be set before the
 * start, because main() reads them once.
 */
#include "daemons/iconferryd/ZUKFullSync.h"

#include <algorithm>

#include "daemons/iconferryd/ZUKDaemon.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/launch/KQApplicationWorkspace.h"

KQ_REGISTER_CLASS(ZUKFullSyncRequestOperation)
KQ_REGISTER_CLASS(ZUKFullSyncResponseOperation)

namespace {
// Accepts a null error, so log calls can pass one without checking.
std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }
}  // namespace

KQErrorRef ZUKFullSyncError::errorWithCodeDescription(uint64_t code, const std::string& description) {
    return KQError::make(ZUKFullSyncErrorDomain, int64_t(code), {{"localizedDescription", description}});
}

// MARK: - Asking the watch

std::shared_ptr<ZUKFullSyncRequestOperation> ZUKFullSyncRequestOperation::init() {
    return std::shared_ptr<ZUKFullSyncRequestOperation>(new ZUKFullSyncRequestOperation());
}

// The block runs with requestLock_ held. The setters take the same lock, so a block must not call
// them, nor run a handler that might.
void ZUKFullSyncRequestOperation::withLock(const std::function<void()>& block) {
    KQUnfairLockGuard guard(requestLock_);
    block();
}

void ZUKFullSyncRequestOperation::setIconVariants(std::vector<int32_t> variants) {
    withLock([&] { iconVariants_ = std::move(variants); });
}

void ZUKFullSyncRequestOperation::setRequestSentHandler(Handler handler) {
    withLock([&] { requestSentHandler_ = std::move(handler); });
}

// Set this before the operation ends: requestCompleteError() takes the handler out at that point
// and calls it once.
void ZUKFullSyncRequestOperation::setCompletionHandler(Handler handler) {
    withLock([&] { completionHandler_ = std::move(handler); });
}

// Uses stateLock_ rather than requestLock_, so the state can be queried from inside a withLock()
// block.
bool ZUKFullSyncRequestOperation::isExecuting() const {
    KQUnfairLockGuard guard(stateLock_);
    return requestExecuting_;
}

bool ZUKFullSyncRequestOperation::isFinished() const {
    KQUnfairLockGuard guard(stateLock_);
    return requestFinished_;
}

// Null until requestCompleteError() has recorded an outcome, and null again after a success.
KQErrorRef ZUKFullSyncRequestOperation::error() const {
    KQUnfairLockGuard guard(stateLock_);
    return error_;
}

void ZUKFullSyncRequestOperation::start() {
    if (isCancelled()) {
        {
            KQUnfairLockGuard guard(stateLock_);
            requestFinished_ = true;
        }
        // The lock is released before the notification, since an observer that reads isFinished()
        // in response would take it again.
        didChangeValueForKey("isFinished");
        // Still runs the completion handler, so a caller hears about a cancelled sync too. With
        // finished already true and executing never set, the call posts no further state changes.
        requestCompleteError(std::nullopt, ZUKFullSyncError::errorWithCodeDescription(
                                               ZUKFullSyncErrorOperationCancelled, "operation cancelled"));
        return;
    }
    // The operation's own thread: a serial queue of its own, so the send never runs on the queue that started it.
    thread_ = KQQueue::serial("com.orvane.veskaiconferry.fullsync.request");
    auto self = std::static_pointer_cast<ZUKFullSyncRequestOperation>(shared_from_this());
    {
        KQUnfairLockGuard guard(stateLock_);
        // Set before main() is queued, so that a completion coming back at once finds it true and
        // reports the end of execution.
        requestExecuting_ = true;
    }
    didChangeValueForKey("isExecuting");
    // The strong capture keeps the operation alive until main() returns; after that its owner has
    // to hold it.
    thread_->async([self] { self->main(); });
}

// Returning from here does not finish the operation. It only sends the request; the response
// callback ends it later.
void ZUKFullSyncRequestOperation::main() {
    auto request = ZUKPBFullSyncRequest::init();
    withLock([&] {
        for (int32_t variant : iconVariants_) request->addIconVariants(variant);
    });
    // The daemon can hold these callbacks for as long as the watch takes to answer. With weak
    // references, an operation released in the meantime is not kept alive, and a late answer is
    // merely logged.
    std::weak_ptr<ZUKFullSyncRequestOperation> weak =
        std::static_pointer_cast<ZUKFullSyncRequestOperation>(shared_from_this());
    ZUKDaemon::sharedInstance()->sendFullSyncRequestRequestHandlerResponseHandler(
        request,
        [weak](const std::optional<std::string>& identifier, KQErrorRef error) {
            KQLogInfo(zuk_daemon_log(), "requestHandler called with %@ %@", identifier.value_or("(null)"),
                      describe(error));
            if (auto self = weak.lock()) self->requestSentError(identifier, error);
        },
        [weak](const std::optional<std::string>& identifier, const std::shared_ptr<ZUKPBFullSyncResponse>& response,
               KQErrorRef error) {
            // Locked once and kept, so the operation cannot disappear between the log line and the
            // calls below.
            auto self = weak.lock();
            KQLogInfo(zuk_daemon_log(), "responseHandler (strongSelf = %@) called with %@ %@",
                      self ? self->description() : "(null)", identifier.value_or("(null)"), describe(error));
            if (!self) return;
            if (error)
                self->requestCompleteError(identifier, error);
            else
                self->handleFullSyncResponseResponse(identifier, response);
        });
}

// Reports the outcome of the send alone. The operation stays executing either way, and its end
// comes through the response callback.
void ZUKFullSyncRequestOperation::requestSentError(const std::optional<std::string>& identifier, KQErrorRef error) {
    if (error)
        KQLogError(zuk_daemon_log(), "full sync request %{public}@ failed to send with error %{public}@",
                   identifier.value_or("(null)"), describe(error));
    else
        KQLogDefault(zuk_daemon_log(), "full sync request %{public}@ sent successfully", identifier.value_or("(null)"));
    Handler handler;
    withLock([&] {
        // Taken out under the lock but called after it, so the handler may use the setters. The
        // explicit reset matters because a moved-from std::function is left in an unspecified
        // state; it also limits each handler to one call.
        handler = std::move(requestSentHandler_);
        requestSentHandler_ = nullptr;
    });
    if (handler) handler(error);
}

// A null response is logged as 0 icons. The icons themselves are only counted here, not stored.
void ZUKFullSyncRequestOperation::handleFullSyncResponseResponse(
    const std::optional<std::string>& identifier, const std::shared_ptr<ZUKPBFullSyncResponse>& response) {
    KQLogDefault(zuk_daemon_log(), "received full sync response for %{public}@ includes %{public}@ icons",
                 identifier.value_or("(null)"), uint64_t(response ? response->iconsCount() : 0));
    requestCompleteError(identifier, nullptr);
}

// The common end for success, failure and cancellation. The order is error first, then handler,
// then flags: the handler can already read error(), and observers of a started operation learn
// that it finished only after the handler has returned.
void ZUKFullSyncRequestOperation::requestCompleteError(const std::optional<std::string>& identifier, KQErrorRef error) {
    if (error)
        KQLogError(zuk_daemon_log(), "cannot complete full sync request %{public}@  -- error %{public}@",
                   identifier.value_or("(null)"), describe(error));
    else
        KQLogDefault(zuk_daemon_log(), "full sync request %{public}@ complete", identifier.value_or("(null)"));
    {
        KQUnfairLockGuard guard(stateLock_);
        error_ = error;
    }
    Handler handler, unsent;
    withLock([&] {
        handler = std::move(completionHandler_);
        completionHandler_ = nullptr;
        // An ended sync sends nothing more; what the handler holds goes now.
        unsent = std::move(requestSentHandler_);
        requestSentHandler_ = nullptr;
    });
    if (handler) handler(error);
    // Destroyed outside the lock, because releasing what the handler captured can run arbitrary
    // destructors.
    unsent = nullptr;
    bool wasFinished, wasExecuting;
    {
        KQUnfairLockGuard guard(stateLock_);
        // The old values decide what is announced. A started operation has executing true and
        // finished false, so both keys are posted; a second call finds false and true and posts
        // neither.
        wasFinished = requestFinished_;
        wasExecuting = requestExecuting_;
        requestExecuting_ = false;
        requestFinished_ = true;
    }
    if (wasExecuting) didChangeValueForKey("isExecuting");
    if (!wasFinished) didChangeValueForKey("isFinished");
}

// MARK: - Answering the watch

std::shared_ptr<ZUKFullSyncResponseOperation> ZUKFullSyncResponseOperation::initWithProtobufCompletionHandler(
    QLXProtobufRef protobuf, Completion completion) {
    // main() dereferences the protobuf without checking it, so an operation is never created
    // without one.
    if (!protobuf) return nullptr;
    auto operation = std::shared_ptr<ZUKFullSyncResponseOperation>(new ZUKFullSyncResponseOperation());
    operation->protobuf_ = std::move(protobuf);
    operation->completionHandler_ = std::move(completion);
    return operation;
}

std::vector<std::string> ZUKFullSyncResponseOperation::localFirstPartyBundleIDs() {
    std::vector<std::string> bundleIDs;
    KQApplicationWorkspace::defaultWorkspace()->enumerateApplicationsOfType(
        KQApplicationEnumerationType::System, [&](const KQApplicationRecord& record) {
            KQLogInfo(zuk_daemon_log(), "Found application %@", record.applicationIdentifier);
            const KQValue tags = record.objectForInfoDictionaryKey("PNAppTags");
            KQLogInfo(zuk_daemon_log(), "info %@", tags);
            bool hidden = false, shownInDock = false;
            if (tags.isArray())
                for (const auto& tag : tags.arrayValue()) {
                    hidden = hidden || tag.stringValue() == "hidden";
                    shownInDock = shownInDock || tag.stringValue() == "showInDockSettings";
                }
            // Tags of "hidden" alone drop the app, while "hidden" with "showInDockSettings" keeps
            // it. An app whose tags are missing or not an array leaves both flags false and is
            // listed.
            if (!hidden || shownInDock) bundleIDs.push_back(record.applicationIdentifier);
            return true;
        });
    KQArray listed;
    for (const auto& id : bundleIDs) listed.add(id);
    KQLogDefault(zuk_daemon_log(), "localFirstPartyBundleIDs = %@ %@", uint64_t(bundleIDs.size()), KQValue(listed));
    return bundleIDs;
}

// Icons come out grouped by app, in the request's variant order: 3 apps and 2 variants give at
// most 6. A variant listed twice is rendered and sent twice.
std::shared_ptr<ZUKPBFullSyncResponse> ZUKFullSyncResponseOperation::responseForRequest(
    const ZUKPBFullSyncRequest& request) {
    const auto bundleIDs = localFirstPartyBundleIDs();
    KQLogDefault(zuk_daemon_log(), "received request for full sync for %@ first party bundles %@ icon variants",
                 uint64_t(bundleIDs.size()), uint64_t(request.iconVariantsCount()));
    auto response = ZUKPBFullSyncResponse::init();
    auto workspace = KQApplicationWorkspace::defaultWorkspace();
    for (const auto& bundleID : bundleIDs) {
        KQLogDefault(zuk_daemon_log(), "---- retrieving icons for %@", bundleID);
        // Looked up once per app and shared by all of its variants.
        auto record = workspace->applicationRecordWithBundleIdentifier(bundleID);
        for (size_t i = 0; i < request.iconVariantsCount(); ++i) {
            const int32_t variant = request.iconVariantsAtIndex(i);
            auto icon = ZUKPBIcon::init();
            icon->setBundleID(bundleID);
            icon->setIconVariant(variant);
            icon->setData(VeskaIconFerry::iconDataForBundleIDVariantProxy(bundleID, variant, record));
            // An icon without data is logged and left out, so the response can hold fewer icons
            // than were asked for, and one failure does not stop the rest.
            if (icon->hasData()) {
                KQLogDefault(zuk_daemon_log(), "retrieved variant[%@]=%@ for %@, data.length = %@", uint64_t(i),
                             int64_t(variant), bundleID, uint64_t(icon->data()->size()));
                response->addIcons(icon);
            } else {
                KQLogError(zuk_daemon_log(), "Could NOT retrieve variant[%@]=%@ for %@", uint64_t(i), int64_t(variant),
                           bundleID);
            }
        }
    }
    return response;
}

void ZUKFullSyncResponseOperation::main() {
    auto request = ZUKPBFullSyncRequest::initWithData(protobuf_->data());
    if (!request) {
        KQLogError(zuk_daemon_log(), "full sync request could not be read");
        // An unreadable request is replaced by an empty one. With zero variants the render loop
        // adds nothing, and the watch still gets an answer, one without icons.
        request = ZUKPBFullSyncRequest::init();
    }
    auto response = responseForRequest(*request);
    KQLogDefault(zuk_daemon_log(), "icons retrieved, sending response");
    // The original protobuf goes along so the answer can be matched to its request. The completion
    // handler is passed on to the daemon and not called here.
    ZUKDaemon::sharedInstance()->sendFullSyncResponseForProtobufCompletionHandler(response, protobuf_,
                                                                                 completionHandler_);
}
