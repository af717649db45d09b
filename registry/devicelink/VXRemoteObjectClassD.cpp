#include "registry/devicelink/VXRemoteObjectClassD.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/security/KQCrypto.h"
#include "registry/devicelink/VXRemoteObjectServiceSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {
constexpr uint16_t kWillUnpairType = 1, kPairingModeType = 3, kPingType = 5, kMigrationCompletionType = 6;
}

double VXRemoteObjectNow() { return KQDate::now().timeIntervalSinceReferenceDate(); }

bool VXRemoteObjectIsServiceDevice(VXRemoteObject& object, const std::optional<KQUUID>& sender) {
    if (!sender) return false;
    auto service = object.service();
    if (!service) return false;
    for (const auto& device : service->devices())
        if (device->kquuid() == *sender) return true;
    return false;
}

void VXRemoteObjectClassD::registerProtobufHandlers() {
    setAlwaysProtobufActionForIncomingRequestsOfType(VXSelector::make("qlxHandleWillUnpair:", &VXRemoteObjectClassD::qlxHandleWillUnpair),
                                                     kWillUnpairType);
    setAlwaysProtobufActionForIncomingResponsesOfType(std::nullopt, kPingType);
    setAlwaysProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandlePingRequest:", &VXRemoteObjectClassD::qlxHandlePingRequest), kPingType);
    setConnectedProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandleWatchMigrationCompletionRequest:",
                         &VXRemoteObjectClassD::qlxHandleWatchMigrationCompletionRequest),
        kMigrationCompletionType);
}

void VXRemoteObjectClassD::sendPairingModeRequestToQLXBTUUIDWithSentBlock(uint16_t pairingMode, const KQUUID& uuid,
                                                                          SentBlock sent) {
    auto request = VXPBPairingModeRequest::init();
    request->setPairingMode(pairingMode);
    auto watch = _rawDefaultPairedDevice();
    request->setWatchPairingProtocolVersion(watch ? static_cast<int32_t>(watch->maxCompatibilityVersion()) : 0);
    auto delegate = serviceDelegate_.lock();
    request->setPhonePairingProtocolVersionMax(delegate ? static_cast<int32_t>(delegate->maxPairingCompatibilityVersion()) : 0);
    request->setPhonePairingProtocolVersionMin(delegate ? static_cast<int32_t>(delegate->minPairingCompatibilityVersion()) : 0);
    const std::string description = KQFormat("Set Compatibility State %ld (P=%d W=%d)", int64_t(pairingMode),
                                             VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion(),
                                             watch ? int64_t(watch->pairingProtocolVersion()) : 0);
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *request, kPairingModeType, std::nullopt, std::nullopt, description, std::string("compatibilityState"),
        kVXRemoteObjectDefaultPriority, uuid,
        [sent](const KQErrorRef& error) {
            if (sent) sent(error == nullptr);
        },
        nullptr);
}

void VXRemoteObjectClassD::qlxHandleWillUnpair(const VXRemoteObjectMessageRef& message) {
    auto request = VXDecodeRecord<VXPBDeviceWillUnpairRequest>(message, serviceName());
    if (!request) return;
    // The request can obliterate or brick: only a device of this service may ask.
    if (!VXRemoteObjectIsServiceDevice(*this, message->qlxBTUUID())) {
        KQLogError(vx_daemon_log(), "(%@): dropping a will-unpair request from an unknown sender", serviceName());
        return;
    }
    std::optional<int32_t> failureCode;
    if (request->hasPairingFailureCode()) failureCode = request->pairingFailureCode();
    auto weakDelegate = serviceDelegate_;
    auto service = self();
    clientQueue()->async([weakDelegate, service, request, failureCode, message] {
        if (auto delegate = weakDelegate.lock()) {
            delegate->remoteObjectReceivedUnpairRequest(service, request->advertisedName(), request->shouldObliterate(),
                                                        request->shouldBrick(), request->shouldPreserveESim(),
                                                        failureCode, request->abortReason(), message,
                                                        message->qlxBTUUID());
        }
    });
}

void VXRemoteObjectClassD::sendPingRequestType(int32_t type, int64_t priority, uint64_t messageSize, double timeout,
                                               const KQUUID& uuid, PingResponseBlock response) {
    auto request = VXPBPingRequest::init();
    request->setResponseQLXPriority(static_cast<int32_t>(priority));
    request->setTimeout(timeout);
    request->setPingType(type);
    const size_t length = request->data().size();
    if (length < messageSize) request->setPayload(KQCrypto::randomBytes(static_cast<size_t>(messageSize - length)));
    const double sentAt = VXRemoteObjectNow();
    const std::string serviceName = this->serviceName();
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *request, kPingType, timeout, timeout, std::string("Ping request"), std::nullopt, priority, uuid, nullptr,
        [response, sentAt, serviceName](const VXRemoteObjectMessageRef& answer) {
            if (!response) return;
            std::shared_ptr<VXPBPingResponse> record;
            if (answer) record = VXDecodeRecord<VXPBPingResponse>(answer, serviceName);
            if (!record) {
                response(false, 0, 0);
                return;
            }
            response(true, record->responseDate() - sentAt, VXRemoteObjectNow() - record->responseDate());
        });
}

void VXRemoteObjectClassD::qlxHandlePingRequest(const VXRemoteObjectMessageRef& message) {
    auto request = VXDecodeRecord<VXPBPingRequest>(message, serviceName());
    if (!request) return;
    auto response = VXPBPingResponse::init();
    response->setResponseDate(VXRemoteObjectNow());
    // The padding is bounded by the request's own length, so a peer cannot ask for more than it sent.
    const size_t requestLength = message->protobuf()->data().size();
    const size_t responseLength = response->data().size();
    if (responseLength < requestLength) response->setPayload(KQCrypto::randomBytes(requestLength - responseLength));
    // What the peer asks for is clamped to what the link accepts.
    double timeout = request->timeout();
    if (!std::isfinite(timeout) || timeout <= 0 || timeout > QLXMaxMessageTimeout) timeout = QLXMaxMessageTimeout;
    const int64_t priority =
        std::clamp<int64_t>(request->responseQLXPriority(), QLXPrioritySync, QLXPriorityUrgent);
    sendResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
        *response, kPingType, message, timeout, std::string("Ping response"), std::nullopt, priority, nullptr);
    auto weakDelegate = serviceDelegate_;
    const int32_t pingType = request->pingType();
    clientQueue()->async([weakDelegate, pingType] {
        if (auto delegate = weakDelegate.lock()) delegate->receivedPingRequestOfType(pingType);
    });
}

void VXRemoteObjectClassD::qlxHandleWatchMigrationCompletionRequest(const VXRemoteObjectMessageRef& message) {
    auto request = VXDecodeRecord<VXPBWatchMigrationCompletionRequest>(message, serviceName());
    if (!request) return;
    KQLogDefault(vx_daemon_log(), "received watch migration completion request status: %d", request->status());
    auto weakDelegate = serviceDelegate_;
    const uint64_t status = static_cast<uint32_t>(request->status());
    clientQueue()->async([weakDelegate, status] {
        if (auto delegate = weakDelegate.lock()) delegate->remoteObjectReceivedWatchMigrationCompletion(status);
    });
}

void VXRemoteObjectClassD::sendMigrationCompletionWithStatusToQLXBTUUIDWithResponseBlock(uint64_t status,
                                                                                         const KQUUID& uuid,
                                                                                         SentBlock response) {
    auto request = VXPBWatchMigrationCompletionRequest::init();
    request->setStatus(static_cast<int32_t>(status));
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *request, kMigrationCompletionType, 60, 60, std::string("Watch migration completion request"), std::nullopt,
        kVXRemoteObjectDefaultPriority, uuid,
        [response](const KQErrorRef& error) {
            if (response) response(error == nullptr);
        },
        nullptr);
}
