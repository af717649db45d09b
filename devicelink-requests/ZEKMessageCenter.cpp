/*
 * Sends requests, responses and files to the default paired device and routes what comes back to
 * handlers registered per message id. A send whose outcome matters leaves a context in an on-disk
 * store, keyed by the identifier the link returned. Send reports, delivery reports, incoming
 * responses and the expiry timer find that context again and remove it once the message has ended.
 * Handlers are registered first, then resume opens the service and starts the timer. After that
 * the store, the file completions, the connected device and the timer date are worked on one
 * serial queue, where the link's callbacks also arrive.
 */
#include "devicelink-requests/ZEKMessageCenter.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQOSTransaction.h"

namespace {

constexpr ZEKFlavour kFlavour = ZEKFlavour::Photos;

// The destination shared by requests, responses and files; fromDefaultPairedDevice holds incoming
// traffic to the same device.
KQSet defaultPairedDevice() { return KQSet{KQValue(QLXDefaultPairedDevice)}; }

std::string text(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

// Reads environment_ directly, so it works only inside member functions of the center.
#define ZEK_TRACE(name) KQLogDebug(environment_.log, "%s (%s:%d)", name, __FILE__, __LINE__)

// Builds the center without opening the link. The service is created in resume, and the timer made
// here has no due time and is not running until then.
std::shared_ptr<ZEKMessageCenter> ZEKMessageCenter::initWithQLXServiceIdentifierLaunchOnDemandNotification(
    const std::string& serviceIdentifier, const std::string& launchNotification, ZEKMessageCenterEnvironment environment) {
    auto center = std::shared_ptr<ZEKMessageCenter>(new ZEKMessageCenter());
    center->serviceIdentifier_ = serviceIdentifier;
    center->launchNotification_ = launchNotification;
    // The parameter is moved from here, so the lines below must read the environment through the
    // center.
    center->environment_ = std::move(environment);
    center->queue_ = KQQueue::serial(KQFormat("ZEKQ.%@", serviceIdentifier));
    auto files = KQFileManager::defaultManager();
    // The store's file lives in this directory, so it has to exist before the store is given its
    // path.
    files->createDirectoryAtPath(center->environment_.storeDirectory, false, {});
    center->store_ = ZEKPersistentDictionary::initWithPathObjectClass(
        center->environment_.storeDirectory + "/" + KQFormat("zek.%@.db", serviceIdentifier),
        ZEKMessagePersistentContext::kqClass(),
        {center->environment_.log, center->environment_.beforeFatalStoreError});
    // Incoming files are linked into a folder of our own (0700), never one others can write.
    center->incomingDirectory_ =
        files->createUniqueDirectory(files->temporaryDirectory() + "/zek.incoming.XXXXXX").value_or(files->temporaryDirectory());
    center->expireTimer_ = KQTimerSource::create(center->queue_, KQClockKind::Uptime, 0, 0, 0.01);
    std::weak_ptr<ZEKMessageCenter> weak = center;
    // The center owns the timer, so the handler captures it weakly; a strong capture would form a
    // cycle and the destructor would never run.
    center->expireTimer_->setEventHandler([weak] {
        if (auto c = weak.lock()) {
            // Cleared before the pass: _updateExpireTimerWithDate would otherwise find the date
            // that has just fired earlier than the next one and return without arming the timer.
            c->nextExpireTimerFireDate_.reset();
            c->_expireMessages();
        }
    });
    return center;
}

// Blocks still waiting on the queue hold the center weakly, so after this they find nothing and
// return.
ZEKMessageCenter::~ZEKMessageCenter() {
    if (expireTimer_) expireTimer_->cancel();
    if (service_) service_->removeDelegate(this);
}

std::string ZEKMessageCenter::description() const {
    return KQFormat("<%@:%p identifier:%@>", className(), static_cast<const void*>(this), serviceIdentifier_);
}

// Registering an id again replaces its handler. The maps have no lock and are read on the queue,
// so registration belongs before resume, whose first expiry pass may already need the error
// handlers. Registration also steers sending: a response handler makes a request expect a reply,
// and either a response or an error handler makes its context worth storing.
void ZEKMessageCenter::addRequestHandlerForMessageID(RequestHandler handler, uint16_t id) { requestHandlers_[id] = std::move(handler); }
void ZEKMessageCenter::addErrorHandlerForMessageID(ErrorHandler handler, uint16_t id) { errorHandlers_[id] = std::move(handler); }
void ZEKMessageCenter::addResponseHandlerForMessageID(ResponseHandler handler, uint16_t id) { responseHandlers_[id] = std::move(handler); }
void ZEKMessageCenter::addIncomingFileHandlerForMessageID(FileHandler handler, uint16_t id) { fileHandlers_[id] = std::move(handler); }

// The mapping is consulted when a response arrives: its response class decodes the body. An id
// without a mapping still gets its response, with the raw data alone.
void ZEKMessageCenter::mapPBRequestToResponseMessageID(const KQClass* request, const KQClass* response, uint16_t id) {
    pbMapping_[id] = ZEKPBMapping::initWithRequestClassResponseClass(request, response);
}

std::shared_ptr<ZEKPBMapping> ZEKMessageCenter::_pbMappingForMessageID(uint16_t id) const {
    auto it = pbMapping_.find(id);
    return it == pbMapping_.end() ? nullptr : it->second;
}

void ZEKMessageCenter::resume() {
    service_ = QLXService::initWithService(serviceIdentifier_);
    // Link callbacks are delivered on the same queue as the sends, which is what lets the two
    // share the store and the completion map without a lock.
    service_->addDelegateQueue(kq::weakAs<QLXServiceDelegate>(this), queue_);
    if (!launchNotification_.empty()) KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [](KQValue) {});
    // The first pass reports what expired while no center ran.
    expireTimer_->setTimer(0, 0, 0.01);
    expireTimer_->resume();
    auto self = weak();
    // The connected device is queue state, so the first check is queued instead of being made on
    // the caller's thread. If the device is already connected, this is where the delegate first
    // hears of it.
    queue_->async([self] {
        if (auto center = self.lock()) center->_checkConnectedDevice();
    });
}

// Waits for the queue, so sends queued earlier have stored their contexts before the store is
// emptied. For the same reason it is not for code already running on that queue. Error handlers
// are not called for the dropped messages.
void ZEKMessageCenter::dropExtantMessages() {
    auto self = weak();
    queue_->sync([self] {
        auto center = self.lock();
        if (!center) return;
        center->store_->removeAllObjects();
        // Each waiting file completion is told once that its file will not be reported on.
        auto completions = std::move(center->completionHandlers_);
        // A moved-from map has no guaranteed content, so it is emptied explicitly.
        center->completionHandlers_.clear();
        for (const auto& [identifier, completion] : completions)
            if (completion) completion(identifier, ZEKMakeError(ZEKErrorCode::TimedOut));
    });
}

// ---- store helpers

void ZEKMessageCenter::storeContext(const std::shared_ptr<ZEKMessagePersistentContext>& context, KQDate expires) {
    // The identifier is the key because the link's later callbacks carry nothing else that leads
    // back to this message. The timer moves only if this expiry comes before the one already
    // armed.
    store_->setObjectForKeyExpires(context, context->qlxIdentifier, expires);
    _updateExpireTimerWithDate(expires);
}

// Gives null for an unknown identifier; callers take that as a message nobody waits for or one
// that has already ended.
std::shared_ptr<ZEKMessagePersistentContext> ZEKMessageCenter::contextForIdentifier(const std::string& identifier) {
    return kq::as<ZEKMessagePersistentContext>(store_->objectForKey(identifier));
}

// Needs both a path and the unlink flag. Contexts of requests and responses are given neither, so
// the shared outcome code can call this for any kind of message.
void ZEKMessageCenter::unlinkFileOf(const ZEKMessagePersistentContext& context) {
    if (!context.filePath || !context.shouldUnlinkFile) return;
    KQLogDefault(environment_.log, "Unlinking %@", *context.filePath);
    KQFileManager::defaultManager()->removeItemAtPath(*context.filePath);
}

// The first default paired device in the list decides. With no service or no such device the
// answer is false, so incoming traffic is dropped, not accepted by default.
bool ZEKMessageCenter::fromDefaultPairedDevice(const std::string& fromID) const {
    if (!service_) return false;
    for (const auto& device : service_->devices())
        if (device->isDefaultPairedDevice()) return device->destinationIdentifier() == fromID;
    return false;
}

// ---- sending

void ZEKMessageCenter::sendRequest(const std::shared_ptr<ZEKOutgoingRequest>& request) {
    // The block captures the transaction, which therefore lasts until the queued send has been
    // handed to the link and its context stored.
    auto transaction = KQOSTransaction::create("com.orvane.zek.send-request");
    auto self = weak();
    queue_->async([self, request, transaction] {
        auto center = self.lock();
        // Sending needs resume to have made the service. If the block runs without one, it returns
        // and no handler hears of the request.
        if (!center || !center->service_) return;
        const uint16_t id = request->messageID;
        KQData frame = ZEKRequestFrame(id, request->priority, request->data);
        KQDictionary options;
        // Options are set only where the request departs from the link's defaults; a sendTimeout
        // of 0 leaves the timeout out altogether.
        if (request->sendTimeout > 0) options.set(KQValue(QLXSendMessageOptionTimeoutKey), KQValue(request->sendTimeout));
        if (request->doNotCompress) options.set(KQValue(QLXSendMessageOptionCompressPayloadKey), KQValue(false));
        // The key is the message id in decimal, so requests with id 7 share the key "7" and those
        // of other ids do not.
        if (request->queueOnly1)
            options.set(KQValue(QLXSendMessageOptionQueueOneIdentifierKey), KQValue(KQFormat("%hu", id)));
        const bool hasResponseHandler = center->responseHandlers_.count(id) > 0;
        if (hasResponseHandler) options.set(KQValue(QLXSendMessageOptionExpectsPeerResponseKey), KQValue(true));
        std::string identifier;
        KQErrorRef error;
        center->service_->sendDataFromAccountToDestinationsPriorityOptionsIdentifierError(
            frame, nullptr, defaultPairedDevice(), ZEKDeviceLinkPriority(request->priority, kFlavour), options, &identifier,
            &error);
        KQLogDefault(center->environment_.log, "For message: %hu sending data of length: %tu. Got identifier %@, error %@",
                     id, frame.size(), identifier, text(error));
        // The context stands in for the request from here on: it holds what is needed to report
        // the outcome even after a relaunch, when the request object is gone.
        auto context = ZEKMessagePersistentContext::init();
        context->messageID = id;
        context->qlxIdentifier = identifier;
        context->userInfo = request->persistentUserInfo;
        context->date = KQDate::now();
        context->fromRequest = true;
        request->messageCenter = std::static_pointer_cast<ZEKMessageCenterBase>(center);
        request->qlxIdentifier = identifier;
        // The delegate learns the identifier before any error for it is reported, so it can match
        // the two.
        if (!identifier.empty())
            if (auto delegate = center->delegate()) delegate->messageCenterDidResolveQLXIdentifierForRequest(*center, request);
        if (error) {
            center->_handleErrorContext(error, context);
        } else if (!identifier.empty() && (hasResponseHandler || center->errorHandlers_.count(id))) {
            // This life covers the wait for the reply, not the send: with a responseTimeout of 30
            // the context expires 30 seconds from now, and with 0 the default lifetime applies.
            // Without an identifier no later callback could find the context, so none is stored.
            double life = request->responseTimeout > 0 ? request->responseTimeout : ZEKDefaultContextLifetime;
            center->storeContext(context, KQDate::now().dateByAddingTimeInterval(life));
        }
    });
}

void ZEKMessageCenter::_sendResponse(const std::shared_ptr<ZEKOutgoingResponse>& response) {
    // Set on the caller's thread, before the block is queued, so the response counts as sent as
    // soon as this returns.
    response->sent = true;
    // The response refers to its request weakly. Locking it here keeps the request alive until the
    // block has read its id and identifier; if it is already gone, nothing is sent.
    auto request = response->request.lock();
    auto transaction = KQOSTransaction::create("com.orvane.zek.send-response");
    auto self = weak();
    queue_->async([self, response, request, transaction] {
        auto center = self.lock();
        if (!center || !center->service_ || !request) return;
        const uint16_t id = request->messageID;
        KQData frame = ZEKResponseFrame(id, response->data);
        KQDictionary options;
        if (response->sendTimeout > 0) options.set(KQValue(QLXSendMessageOptionTimeoutKey), KQValue(response->sendTimeout));
        // Ties the reply to the request on the peer's side. The identifier is the one the link
        // supplied when the request came in.
        if (!request->qlxIdentifier.empty())
            options.set(KQValue(QLXSendMessageOptionPeerResponseIdentifierKey), KQValue(request->qlxIdentifier));
        if (response->doNotCompress) options.set(KQValue(QLXSendMessageOptionCompressPayloadKey), KQValue(false));
        std::string identifier;
        KQErrorRef error;
        center->service_->sendDataFromAccountToDestinationsPriorityOptionsIdentifierError(
            frame, nullptr, defaultPairedDevice(), ZEKDeviceLinkPriority(response->priority, kFlavour), options,
            &identifier, &error);
        KQLogDefault(center->environment_.log,
                     "For response to: %hu sending data of length: %tu. Got identifier %@, error %@", id, frame.size(),
                     identifier, text(error));
        response->qlxIdentifier = identifier;
        auto context = ZEKMessagePersistentContext::init();
        context->messageID = id;
        context->qlxIdentifier = identifier;
        context->userInfo = response->persistentUserInfo;
        context->date = KQDate::now();
        if (error) {
            // Only a failure is of interest for a response, so the context is stored just when an
            // error handler exists, and its life follows the send timeout. A successful send
            // report removes it.
            center->_handleErrorContext(error, context);
        } else if (!identifier.empty() && center->errorHandlers_.count(id)) {
            double life = response->sendTimeout > 0 ? response->sendTimeout : ZEKDefaultContextLifetime;
            center->storeContext(context, KQDate::now().dateByAddingTimeInterval(life));
        }
    });
}

void ZEKMessageCenter::sendFileCompletionHandler(const std::shared_ptr<ZEKOutgoingFile>& file, FileCompletion completion) {
    auto transaction = KQOSTransaction::create("com.orvane.zek.send-file");
    auto self = weak();
    queue_->async([self, file, completion = std::move(completion), transaction] {
        auto center = self.lock();
        if (!center || !center->service_) return;
        const uint16_t id = file->messageID;
        KQDictionary metadata = file->metadata;
        // A resource has no frame header, so the message id travels in the metadata, where the
        // receiving side reads it back under the same key.
        metadata.set(KQValue(ZEKFileMessageIDKey), KQValue(uint64_t{id}));
        // The acknowledgement matters: a file's context and completion end with the delivery
        // report, not with the send report.
        KQDictionary options{{KQValue(QLXSendMessageOptionTimeoutKey), KQValue(file->timeout)},
                             {KQValue(QLXSendMessageOptionLocalDeliveryKey), KQValue(true)},
                             {KQValue(QLXSendMessageOptionWantsClientAcknowledgementKey), KQValue(true)}};
        std::string identifier;
        KQErrorRef error;
        // A file without a URL never reaches the link. It gets an error made here and takes the
        // same failure path as a refused send, with an empty identifier.
        if (file->URL)
            center->service_->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
                *file->URL, metadata, defaultPairedDevice(), ZEKDeviceLinkPriority(file->priority, kFlavour), options,
                &identifier, &error);
        else
            error = KQError::make(QLXErrorDomain, QLXErrorInvalidArguments);
        KQLogDefault(center->environment_.log, "For resource: %hu. Got identifier %@, error %@", id, identifier, text(error));
        auto context = ZEKMessagePersistentContext::init();
        context->messageID = id;
        context->qlxIdentifier = identifier;
        context->userInfo = file->persistentUserInfo;
        context->date = KQDate::now();
        context->fromFile = true;
        if (file->URL) context->filePath = file->URL->path();
        context->shouldUnlinkFile = file->unlinkWhenSent;
        if (error) {
            // The completion is not in the map yet, so this call cannot reach it; the next line
            // calls it directly, and it is told exactly once. The error handler, if there is one,
            // hears first.
            center->_handleErrorContext(error, context);
            if (completion) completion(identifier, error);
        } else if (!identifier.empty()) {
            // Completions live in memory only. After a relaunch the stored context can still bring
            // a timeout to the error handler, but the completion is gone.
            if (completion) center->completionHandlers_[identifier] = completion;
            center->storeContext(context, KQDate::now().dateByAddingTimeInterval(file->timeout));
        } else if (completion) {
            // Neither an identifier nor an error: the caller still hears of it.
            completion(identifier, ZEKMakeError(ZEKErrorCode::SendFailedWithoutError));
        }
    });
}

// ---- outcomes

void ZEKMessageCenter::_handleErrorContext(const KQErrorRef& error,
                                           const std::shared_ptr<ZEKMessagePersistentContext>& context) {
    // Shared end of every failure: a refused send, a failed send report or an expiry. The file is
    // unlinked and the stored context removed before anyone is told, so a later report for the
    // same identifier finds nothing and the failure is not reported twice.
    unlinkFileOf(*context);
    KQErrorRef reported = ZEKErrorWithContext(error, context);
    if (!context->qlxIdentifier.empty()) {
        store_->removeObjectForKey(context->qlxIdentifier);
        auto it = completionHandlers_.find(context->qlxIdentifier);
        if (it != completionHandlers_.end()) {
            // Taken out of the map before it is called, so it runs at most once.
            auto completion = std::move(it->second);
            completionHandlers_.erase(it);
            if (completion) completion(context->qlxIdentifier, reported);
        }
    }
    auto handler = errorHandlers_.find(context->messageID);
    // The error handler is called only while the delegate is alive; the file completion above does
    // not depend on it.
    if (handler != errorHandlers_.end() && delegate()) handler->second(reported);
}

void ZEKMessageCenter::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                       const std::string& identifier, bool success,
                                                                       const KQErrorRef& error) {
    // Requests and responses with no interested handler were never stored, so their send reports
    // end here.
    auto context = contextForIdentifier(identifier);
    if (!context) return;
    if (!success) {
        // A failure that carries no error is given one, so handlers receive a reason in every
        // case.
        _handleErrorContext(error ? error : ZEKMakeError(ZEKErrorCode::SendFailedWithoutError), context);
        return;
    }
    if (context->fromFile) return;  // ends with its delivery report
    if (context->fromRequest && responseHandlers_.count(context->messageID)) return;  // waits for the response
    // What remains is a message with nothing more to wait for: a response, or a request whose id
    // has only an error handler. Its context would otherwise expire and be reported as timed out
    // although it was sent.
    store_->removeObjectForKey(identifier);
}

void ZEKMessageCenter::serviceAccountIdentifierHasBeenDeliveredWithContext(const QLXServiceRef&, const QLXAccountRef&,
                                                                           const std::string& identifier,
                                                                           const QLXMessageContextRef&) {
    KQLogDefault(environment_.log, "QLX ID: %@", identifier);
    auto context = contextForIdentifier(identifier);
    // Only files ask for a delivery report; our link reports every acknowledged message.
    if (!context || !context->fromFile) return;
    // The context goes before the completion is called, so neither the expiry pass nor a late send
    // report can turn a delivered file into a failure.
    unlinkFileOf(*context);
    store_->removeObjectForKey(identifier);
    auto it = completionHandlers_.find(identifier);
    if (it != completionHandlers_.end()) {
        auto completion = std::move(it->second);
        completionHandlers_.erase(it);
        if (completion) completion(identifier, nullptr);
    }
}

void ZEKMessageCenter::serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef&,
                                                               const KQData& data, const std::string& fromID,
                                                               const QLXMessageContextRef& context) {
    if (service != service_ || !context) return;
    // The sender is checked before the data is parsed, for responses and requests alike.
    if (!fromDefaultPairedDevice(fromID)) {
        KQLogError(environment_.log, "Dropped data from %@: not the default paired device", fromID);
        return;
    }
    const KQLogHandle& log = environment_.log;
    // An incoming response identifier names the request being answered and marks the data as a
    // response; without one it is read as a new request.
    if (!context->incomingResponseIdentifier().empty()) {
        auto frame = ZEKParseResponseFrame(data);
        if (!frame) return;
        const std::string& identifier = context->incomingResponseIdentifier();
        auto stored = contextForIdentifier(identifier);
        if (!stored) {
            KQLogError(log, "Could not find context for message: %hu identifier %@", frame->messageID, identifier);
            return;
        }
        // Removed before the handler runs, so the request can no longer time out, and a second
        // response to it ends in the missing context branch above.
        store_->removeObjectForKey(identifier);
        KQLogDefault(log, "Received incoming response for message: %hu of size %tu", frame->messageID, frame->body.size());
        // The handler is looked up by the id stored at sending, not by the one in the frame; the
        // peer's id serves only the log lines.
        auto handler = responseHandlers_.find(stored->messageID);
        if (handler == responseHandlers_.end()) {
            KQLogDefault(log, "No registered response handler for message: %hu", frame->messageID);
            return;
        }
        auto response = ZEKIncomingResponse::init();
        response->messageID = stored->messageID;
        response->data = frame->body;
        if (auto mapping = _pbMappingForMessageID(stored->messageID))
            response->pbResponse = ZEKDecodeMessage(mapping->responseClass(), frame->body);
        response->qlxIdentifier = identifier;
        // These fields come from the stored context, so a response can be matched to its request
        // even if that was sent before a relaunch.
        response->requestQLXIdentifier = stored->qlxIdentifier;
        response->requestSent = stored->date;
        response->requestPersistentUserInfo = stored->userInfo;
        response->context = context;
        if (delegate()) handler->second(response);
        return;
    }
    auto frame = ZEKParseRequestFrame(data);
    if (!frame) return;
    auto request = ZEKIncomingRequest::init();
    request->messageCenter = std::static_pointer_cast<ZEKMessageCenterBase>(ZEKMessageCenterBase::shared_from_this());
    request->messageID = frame->messageID;
    // This is the identifier _sendResponse later passes back as the peer response identifier.
    request->qlxIdentifier = context->outgoingResponseIdentifier();
    request->priority = frame->priority;
    request->expectsResponse = context->expectsPeerResponse();
    request->data = frame->body;
    request->configureResponse();
    request->context = context;
    auto handler = requestHandlers_.find(frame->messageID);
    auto owner = delegate();
    // A registered handler takes the request, and without a living delegate it is logged but not
    // handed over. With no handler the delegate is offered it. If the delegate declines or is
    // gone, the request is marked as expecting no response.
    if (handler != requestHandlers_.end()) {
        KQLogDefault(log, "Received incoming message %hu of size %tu", frame->messageID, frame->body.size());
        if (owner) handler->second(request);
    } else if (owner && owner->messageCenterDidReceiveUnknownRequest(*this, request)) {
        KQLogError(log, "Received unknown incoming message %hu of size %tu", frame->messageID, frame->body.size());
    } else {
        request->expectsResponse = false;
        KQLogError(log, "Received unhandle-able incoming message %hu of size %tu", frame->messageID, frame->body.size());
    }
}

void ZEKMessageCenter::serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                                const QLXAccountRef&, const KQURL& url,
                                                                                const KQDictionary& metadata,
                                                                                const std::string& fromID,
                                                                                const QLXMessageContextRef& context) {
    if (service != service_) return;
    if (!fromDefaultPairedDevice(fromID)) {
        KQLogError(environment_.log, "Dropped resource from %@: not the default paired device", fromID);
        return;
    }
    // Only the low 16 bits count, matching the width of a message id: 65541 becomes 5.
    auto id = static_cast<uint16_t>(metadata.get(KQValue(ZEKFileMessageIDKey)).integerValue() & 0xffff);
    auto file = ZEKIncomingFile::initWithQLXURL(url, incomingDirectory_);
    file->messageID = id;
    file->metadata = metadata;
    file->context = context;
    auto handler = fileHandlers_.find(id);
    if (handler != fileHandlers_.end()) {
        KQLogDefault(environment_.log, "Received incoming resourceURL %hu %@", id, url.absoluteString());
        if (delegate()) handler->second(file);
    } else {
        KQLogError(environment_.log, "Received unknown incoming resourceURL %hu %@", id, url.absoluteString());
    }
}

// ---- expiry

void ZEKMessageCenter::_updateExpireTimerWithDate(KQDate date) {
    // The armed date only ever moves earlier. If the timer is due in 60 seconds, a message
    // expiring in 300 changes nothing, because the pass at 60 arms the next date itself; one
    // expiring in 10 re-arms it.
    if (nextExpireTimerFireDate_ && nextExpireTimerFireDate_->timeIntervalSinceReferenceDate() <= date.timeIntervalSinceReferenceDate())
        return;
    // A date already past gives a delay of 0, so the pass runs as soon as the queue is free.
    double delay = std::max(0.0, date.timeIntervalSinceReferenceDate() - KQDate::now().timeIntervalSinceReferenceDate());
    expireTimer_->setTimer(delay, 0, 1.0);
    nextExpireTimerFireDate_ = date;
}

void ZEKMessageCenter::_expireMessages() {
    ZEK_TRACE("-[ZEKMessageCenter _expireMessages]");
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    // Expired contexts are collected first and handled after the walk, because _handleErrorContext
    // removes entries from the store being enumerated.
    std::vector<std::shared_ptr<ZEKMessagePersistentContext>> expired;
    std::optional<KQDate> next;
    store_->enumerateObjectsSortedByExpirationDate(
        [&](const std::string&, const std::shared_ptr<KQObject>& object, KQDate expires, bool& stop) {
            // Due now counts as expired: re-arming a zero timer for it would spin while the clock stands.
            if (expires.timeIntervalSinceReferenceDate() <= now) {
                if (auto context = kq::as<ZEKMessagePersistentContext>(object)) expired.push_back(context);
                return;
            }
            // The walk goes by expiry date, so the first entry not yet due is the next to fire and
            // the rest can wait. With now at 100 and expiries at 90, 100 and 130, two are reported
            // and the timer is set for 130.
            next = expires;
            stop = true;
        });
    // If the timer ran before the earliest date, nothing is expired and this simply arms it again,
    // so an early firing does no harm.
    if (next) _updateExpireTimerWithDate(*next);
    for (const auto& context : expired) {
        KQLogDefault(environment_.log, "Expire: %@", context->description());
        _handleErrorContext(ZEKMakeError(ZEKErrorCode::TimedOut), context);
    }
}

// ---- connected device

void ZEKMessageCenter::serviceDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    ZEK_TRACE("-[ZEKMessageCenter service:devicesChanged:]");
    // The list passed in is ignored; both device callbacks read the service's own list again, so
    // there is one path to the connected state.
    _checkConnectedDevice();
}

void ZEKMessageCenter::serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    ZEK_TRACE("-[ZEKMessageCenter service:connectedDevicesChanged:]");
    _checkConnectedDevice();
}

void ZEKMessageCenter::_checkConnectedDevice() {
    ZEK_TRACE("-[ZEKMessageCenter _checkConnectedDevice]");
    if (!service_) return;
    // The first default paired device decides. If the list has none, the connected device stays as
    // it was and the delegate hears nothing.
    for (const auto& device : service_->devices()) {
        if (!device->isDefaultPairedDevice()) continue;
        _setConnectedDevice(device->isConnected() ? device : nullptr);
        return;
    }
}

void ZEKMessageCenter::_setConnectedDevice(const QLXDeviceRef& device) {
    ZEK_TRACE("-[ZEKMessageCenter _setConnectedDevice:]");
    // Device objects are snapshots here: the same device is the same destination.
    auto identity = [](const QLXDeviceRef& d) { return d ? d->destinationIdentifier() : std::string(); };
    // A null device has an empty identity, so the second comparison is needed to tell it from a
    // device whose identifier is empty. A fresh snapshot of the same connected device returns
    // here, as does a start with no device connected.
    if (identity(device) == identity(connectedDevice_) && static_cast<bool>(device) == static_cast<bool>(connectedDevice_))
        return;
    KQLogDefault(environment_.log, "Connected device changed to: %@", device ? device->description() : std::string("(null)"));
    // Stored before the delegate is called, so code running from that call already sees the new
    // state.
    connectedDevice_ = device;
    if (auto owner = delegate()) owner->messageCenterDidChangeConnectedState(*this, device != nullptr);
}
