#include "devicelink-requests/ZEKCameraMessageCenter.h"

#include "devicelink-requests/ZEKDevices.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQOSTransaction.h"

KQ_REGISTER_CLASS(ZEKRequestHandler)
KQ_REGISTER_CLASS(ZEKUnpairedResponse)

namespace {

constexpr ZEKFlavour kFlavour = ZEKFlavour::Camera;

KQSet defaultPairedDevice() { return KQSet{KQValue(QLXDefaultPairedDevice)}; }

double monotonicNow() { return KQClock::now(KQClockKind::Uptime); }

}  // namespace

#define ZEK_TRACE(name) KQLogDebug(log_, "%s (%s:%d)", name, __FILE__, __LINE__)

std::shared_ptr<ZEKRequestHandler> ZEKRequestHandler::initWithTargetAction(std::weak_ptr<KQObject> target,
                                                                           KQSelector action) {
    auto handler = std::shared_ptr<ZEKRequestHandler>(new ZEKRequestHandler());
    handler->target = std::move(target);
    handler->action = std::move(action);
    return handler;
}

std::shared_ptr<ZEKUnpairedResponse> ZEKUnpairedResponse::init() {
    return std::shared_ptr<ZEKUnpairedResponse>(new ZEKUnpairedResponse());
}

std::shared_ptr<WPCodable> ZEKUnpairedResponse::pbResponse() {
    if (pbResponse_) return pbResponse_;
    auto center = messageCenter.lock();
    auto mapping = center ? center->_pbMappingForMessageID(messageID) : nullptr;
    if (!mapping) ZEK_MISUSE("Can't access -pbResponse without a mapping for messageID: %hu", messageID);
    pbResponse_ = ZEKDecodeMessage(mapping->responseClass(), data);
    return pbResponse_;
}

std::shared_ptr<ZEKCameraMessageCenter> ZEKCameraMessageCenter::initWithQLXServiceIdentifier(
    const std::string& serviceIdentifier, KQLogHandle log) {
    auto center = std::shared_ptr<ZEKCameraMessageCenter>(new ZEKCameraMessageCenter());
    center->serviceIdentifier_ = serviceIdentifier;
    center->log_ = std::move(log);
    center->queue_ = KQQueue::serial(KQFormat("ZEKQ.%@", serviceIdentifier));
    return center;
}

ZEKCameraMessageCenter::~ZEKCameraMessageCenter() {
    if (service_) service_->removeDelegate(this);
    for (auto& [identifier, request] : pendingRequests_) request->invalidateReplyTimer();
}

std::string ZEKCameraMessageCenter::description() const {
    return KQFormat("<%@:%p identifier:%@>", className(), static_cast<const void*>(this), serviceIdentifier_);
}

void ZEKCameraMessageCenter::refuseAfterResume(const char* operation) const {
    if (service_) ZEK_MISUSE("Cannot use %@ after using -resume", std::string(operation));
}

void ZEKCameraMessageCenter::refuseBeforeResume(const char* operation) const {
    if (!service_) ZEK_MISUSE("Cannot use %@ after until -resume is used", std::string(operation));
}

template <class F>
void ZEKCameraMessageCenter::guarded(F&& body) const {
    try {
        body();
    } catch (const KQException& misuse) {
        if (misuse.name() != ZEKMisuseException) throw;
        KQLogFault(log_, "%@: %@", std::string(ZEKMisuseException), misuse.reason());
    }
}

void ZEKCameraMessageCenter::addTargetActionForMessageID(const std::shared_ptr<KQObject>& target,
                                                         const KQSelector& action, uint16_t messageID) {
    refuseAfterResume("-[ZEKMessageCenter addTarget:action:forMessageID:]");
    if (!KQSelectors::respondsToSelector(target.get(), action))
        ZEK_MISUSE("Target must respond to selector %@", action.name());
    requestHandlers_[messageID] = ZEKRequestHandler::initWithTargetAction(target, action);
}

void ZEKCameraMessageCenter::mapPBRequestToResponseMessageID(const KQClass* request, const KQClass* response,
                                                             uint16_t messageID) {
    pbMapping_[messageID] = ZEKPBMapping::initWithRequestClassResponseClass(request, response);
}

std::shared_ptr<ZEKPBMapping> ZEKCameraMessageCenter::_pbMappingForMessageID(uint16_t messageID) const {
    auto it = pbMapping_.find(messageID);
    return it == pbMapping_.end() ? nullptr : it->second;
}

void ZEKCameraMessageCenter::resume() {
    refuseAfterResume("-[ZEKMessageCenter resume]");
    service_ = QLXService::initWithService(serviceIdentifier_);
    service_->addDelegateQueue(kq::weakAs<QLXServiceDelegate>(this), queue_);
    auto self = weak();
    queue_->async([self] {
        auto center = self.lock();
        if (!center) return;
        center->_checkConnectedDevice();
        // The delegate hears the state once at start: true through the change, false here.
        if (!center->connectedDevice_) center->_notifyDidChangeConnectedState();
    });
}

double ZEKCameraMessageCenter::timeSinceLastDataReceived() const { return monotonicNow() - lastDataReceived_.load(); }

bool ZEKCameraMessageCenter::fromDefaultPairedDevice(const std::string& fromID) const {
    return ZEKIsFromDefaultPairedDevice(service_, fromID);
}

// ---- sending

void ZEKCameraMessageCenter::sendRequest(const std::shared_ptr<ZEKOutgoingRequest>& request) {
    refuseBeforeResume("-[ZEKMessageCenter sendRequest:]");
    // A send still queued counts too: otherwise two quick calls would both go out.
    if (!request->qlxIdentifier.empty() || request->sendQueued)
        ZEK_MISUSE("You cannot call sendRequest twice for the same request object");
    request->sendQueued = true;
    // Known at once, so an invalidate before the queued send still reaches the center.
    request->messageCenter = std::static_pointer_cast<ZEKMessageCenterBase>(ZEKMessageCenterBase::shared_from_this());
    auto transaction = KQOSTransaction::create("com.orvane.zek.send-request");
    auto self = weak();
    queue_->async([self, request, transaction] {
        auto center = self.lock();
        if (!center) return;
        KQData frame = ZEKRequestFrame(request->messageID, request->priority, request->data);
        KQDictionary options;
        if (request->sendTimeout > 0) {
            options.set(KQValue(QLXSendMessageOptionTimeoutKey), KQValue(request->sendTimeout));
            options.set(KQValue(QLXSendMessageOptionEnforceRemoteTimeoutsKey), KQValue(true));
        }
        if (request->responseHandler) options.set(KQValue(QLXSendMessageOptionExpectsPeerResponseKey), KQValue(true));
        if (request->doNotCompress) options.set(KQValue(QLXSendMessageOptionCompressPayloadKey), KQValue(false));
        if (request->fireAndForget) options.set(KQValue(QLXSendMessageOptionFireAndForgetKey), KQValue(true));
        if (request->queueOnly1)
            options.set(KQValue(QLXSendMessageOptionQueueOneIdentifierKey), KQValue(KQFormat("%hu", request->messageID)));
        std::string identifier;
        KQErrorRef error;
        auto accounts = center->service_->accounts();
        center->service_->sendDataFromAccountToDestinationsPriorityOptionsIdentifierError(
            frame, accounts.empty() ? nullptr : accounts.front(), defaultPairedDevice(),
            ZEKDeviceLinkPriority(request->priority, kFlavour), options, &identifier, &error);
        request->qlxIdentifier = identifier;
        request->sendQueued = false;
        KQLogDefault(center->log_, "Sent request ID %hu of size %tu. QLX Identifier %@", request->messageID, frame.size(),
                     identifier);
        if (request->invalidated) return;
        if (!identifier.empty()) {
            center->pendingRequests_[identifier] = request;
            if (auto delegate = center->delegate())
                center->guarded([&] { delegate->messageCenterDidResolveQLXIdentifierForRequest(*center, request); });
        }
        if (error)
            center->_handleErrorForRequest(error, request);
        else
            request->startReplyTimer();
    });
}

void ZEKCameraMessageCenter::_sendResponse(const std::shared_ptr<ZEKOutgoingResponse>& response) {
    refuseBeforeResume("-[ZEKMessageCenter _sendResponse:]");
    auto request = response->request.lock();
    if (!request || request->qlxIdentifier.empty()) ZEK_MISUSE("Response's request needs an qlxIdentifier");
    if (response->sent) ZEK_MISUSE("You cannot call send twice for the same response object");
    response->sent = true;
    auto transaction = KQOSTransaction::create("com.orvane.zek.send-response");
    auto self = weak();
    queue_->async([self, response, request, transaction] {
        auto center = self.lock();
        if (!center) return;
        KQData frame = ZEKResponseFrame(request->messageID, response->data);
        KQDictionary options;
        if (response->sendTimeout > 0) options.set(KQValue(QLXSendMessageOptionTimeoutKey), KQValue(response->sendTimeout));
        options.set(KQValue(QLXSendMessageOptionPeerResponseIdentifierKey), KQValue(request->qlxIdentifier));
        if (response->doNotCompress) options.set(KQValue(QLXSendMessageOptionCompressPayloadKey), KQValue(false));
        if (response->fireAndForget) options.set(KQValue(QLXSendMessageOptionFireAndForgetKey), KQValue(true));
        std::string identifier;
        KQErrorRef error;
        auto accounts = center->service_->accounts();
        center->service_->sendDataFromAccountToDestinationsPriorityOptionsIdentifierError(
            frame, accounts.empty() ? nullptr : accounts.front(), defaultPairedDevice(),
            ZEKDeviceLinkPriority(response->priority, kFlavour), options, &identifier, &error);
        response->qlxIdentifier = identifier;
        KQLogDefault(center->log_, "Sent response ID %hu of size %tu to %@. QLX Identifier %@", request->messageID,
                     frame.size(), request->qlxIdentifier, identifier);
        if (!identifier.empty()) center->pendingResponses_[identifier] = request;
        if (error) center->_handleErrorForResponse(error, response);
    });
}

void ZEKCameraMessageCenter::_handleErrorForRequest(const KQErrorRef& error, const std::shared_ptr<ZEKOutgoingRequest>& request) {
    request->invalidateReplyTimer();
    if (!request->qlxIdentifier.empty()) pendingRequests_.erase(request->qlxIdentifier);
    if (request->invalidated) return;
    if (auto handler = request->errorHandler) guarded([&] { handler(error); });
}

void ZEKCameraMessageCenter::_handleErrorForResponse(const KQErrorRef& error,
                                                     const std::shared_ptr<ZEKOutgoingResponse>& response) {
    if (!response->qlxIdentifier.empty()) pendingResponses_.erase(response->qlxIdentifier);
    if (auto handler = response->errorHandler) guarded([&] { handler(error); });
}

void ZEKCameraMessageCenter::_invalidateOutgoingRequest(const std::shared_ptr<ZEKOutgoingRequest>& request) {
    auto self = weak();
    queue_->async([self, request] {
        request->invalidateReplyTimer();
        auto center = self.lock();
        if (center && !request->qlxIdentifier.empty()) center->pendingRequests_.erase(request->qlxIdentifier);
    });
}

std::shared_ptr<ZEKOutgoingRequest> ZEKCameraMessageCenter::_findPendingRequestByIdentifier(const std::string& identifier) const {
    auto it = pendingRequests_.find(identifier);
    return it == pendingRequests_.end() ? nullptr : it->second;
}

void ZEKCameraMessageCenter::dropExtantMessages() {
    auto self = weak();
    queue_->async([self] {
        auto center = self.lock();
        if (!center) return;
        for (auto& [identifier, request] : center->pendingRequests_) request->invalidateReplyTimer();
        center->pendingRequests_.clear();
        center->pendingResponses_.clear();
    });
}

// ---- outcomes and incoming data

void ZEKCameraMessageCenter::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                             const std::string& identifier, bool success,
                                                                             const KQErrorRef& error) {
    const KQErrorRef failure = error ? error : ZEKMakeError(ZEKErrorCode::SendFailedWithoutError);
    if (auto request = _findPendingRequestByIdentifier(identifier)) {
        if (!success) {
            _handleErrorForRequest(failure, request);
            return;
        }
        if (auto handler = request->didSendHandler) guarded([&] { handler(); });
        // A request awaiting a response stays until it comes, fails, times out or is invalidated.
        if (!request->responseHandler) pendingRequests_.erase(identifier);
        return;
    }
    auto it = pendingResponses_.find(identifier);
    if (it == pendingResponses_.end()) return;
    auto response = it->second->response;
    if (!success) {
        if (response) {
            _handleErrorForResponse(failure, response);
        } else {
            pendingResponses_.erase(it);
        }
        return;
    }
    pendingResponses_.erase(it);
    if (response && response->didSendHandler) {
        auto handler = response->didSendHandler;
        guarded([&] { handler(); });
    }
}

void ZEKCameraMessageCenter::serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef&,
                                                                     const KQData& data, const std::string& fromID,
                                                                     const QLXMessageContextRef& context) {
    if (service != service_ || !context) return;
    lastDataReceived_.store(monotonicNow());
    if (!fromDefaultPairedDevice(fromID)) {
        KQLogError(log_, "Dropped data from %@: not the default paired device", fromID);
        return;
    }
    if (!context->incomingResponseIdentifier().empty()) {
        auto frame = ZEKParseResponseFrame(data);
        if (!frame) return;
        const std::string& identifier = context->incomingResponseIdentifier();
        auto request = _findPendingRequestByIdentifier(identifier);
        KQLogDefault(log_, "Received incoming response ID %hu of size %tu with incomingResponseIdentifer %@",
                     frame->messageID, data.size(), identifier);
        if (request) {
            auto handler = request->responseHandler;
            pendingRequests_.erase(identifier);
            request->invalidateReplyTimer();
            if (handler) guarded([&] { handler(frame->body); });
            return;
        }
        auto owner = delegate();
        if (!owner) return;
        auto unpaired = ZEKUnpairedResponse::init();
        unpaired->messageCenter = std::static_pointer_cast<ZEKMessageCenterBase>(ZEKMessageCenterBase::shared_from_this());
        unpaired->data = frame->body;
        unpaired->messageID = frame->messageID;
        unpaired->qlxIdentifier = identifier;
        guarded([&] { owner->messageCenterDidReceiveUnpairedResponse(*this, unpaired); });
        return;
    }
    auto frame = ZEKParseRequestFrame(data);
    if (!frame) return;
    auto request = ZEKIncomingRequest::initMustBeAnswered(log_);
    request->messageCenter = std::static_pointer_cast<ZEKMessageCenterBase>(ZEKMessageCenterBase::shared_from_this());
    request->messageID = frame->messageID;
    request->qlxIdentifier = context->outgoingResponseIdentifier();
    request->priority = frame->priority;
    request->expectsResponse = context->expectsPeerResponse();
    request->data = frame->body;
    request->configureResponse();
    KQLogDefault(log_, "Received incoming request ID %hu of size %tu with outgoingResponseIdentifier %@", frame->messageID,
                 data.size(), request->qlxIdentifier);
    auto handler = requestHandlers_.find(frame->messageID);
    if (handler != requestHandlers_.end()) {
        if (auto target = handler->second->target.lock())
            guarded([&] { KQSelectors::perform(target, handler->second->action, KQArray{KQValue(request)}); });
        return;
    }
    auto owner = delegate();
    bool taken = false;
    if (owner) guarded([&] { taken = owner->messageCenterDidReceiveUnknownRequest(*this, request); });
    if (!taken) request->expectsResponse = false;
}

// ---- connected device

void ZEKCameraMessageCenter::serviceDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    ZEK_TRACE("-[ZEKMessageCenter service:devicesChanged:]");
    _checkConnectedDevice();
}

void ZEKCameraMessageCenter::serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    ZEK_TRACE("-[ZEKMessageCenter service:connectedDevicesChanged:]");
    _checkConnectedDevice();
}

void ZEKCameraMessageCenter::_checkConnectedDevice() {
    ZEK_TRACE("-[ZEKMessageCenter _checkConnectedDevice]");
    if (auto device = ZEKDefaultPairedDeviceIfConnected(service_)) _setConnectedDevice(*device);
}

void ZEKCameraMessageCenter::_setConnectedDevice(const QLXDeviceRef& device) {
    ZEK_TRACE("-[ZEKMessageCenter _setConnectedDevice:]");
    if (ZEKIsSameDevice(device, connectedDevice_)) return;
    KQLogDefault(log_, "Connected device changed to: %@", device ? device->description() : std::string("(null)"));
    connectedDevice_ = device;
    _notifyDidChangeConnectedState();
}

void ZEKCameraMessageCenter::_notifyDidChangeConnectedState() {
    ZEK_TRACE("-[ZEKMessageCenter _notifyDidChangeConnectedState]");
    if (auto owner = delegate()) guarded([&] { owner->messageCenterDidChangeConnectedState(*this, connectedDevice_ != nullptr); });
}
