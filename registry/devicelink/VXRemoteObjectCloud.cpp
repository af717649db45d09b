/*
 * Sends migration requests to other devices and passes a peer's migrated-away notice to the
 * service delegate. Registration ties the two message types to their directions: answers come back
 * under type 0, requests come in under type 1. A send reports through two callbacks, one for the
 * sending and one for the answer, which share a flag.
 */
#include "registry/devicelink/VXRemoteObjectCloud.h"

#include "registry/devicelink/VXRemoteObjectServiceSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {
constexpr uint16_t kMigrationType = 0, kMigratedAwayType = 1;
}

void VXRemoteObjectCloud::registerProtobufHandlers() {
    setConnectedProtobufActionForIncomingResponsesOfType(std::nullopt, kMigrationType);
    setConnectedProtobufActionForIncomingRequestsOfType(
        VXSelector::make("qlxHandleMigratedAwayRequest:", &VXRemoteObjectCloud::qlxHandleMigratedAwayRequest),
        kMigratedAwayType);
}

void VXRemoteObjectCloud::sendMigrationRequestToDestinations(const std::set<std::string>& destinations,
                                                             bool shouldCancel, SentBlock sent, ResponseBlock response) {
    auto request = VXPBMigrationRequest::init();
    request->setShouldCancel(shouldCancel);
    // Both callbacks hold this object, so it lives as long as either of them. After a failed send
    // the response callback returns early, and the caller hears of the failure through `sent`
    // alone.
    auto once = std::make_shared<VXRemoteObjectOnce>();
    sendCloudRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToDestinationsDidSendAndResponse(
        *request, kMigrationType, 3600, 3600, std::string("Cloud migration request"), std::string("migrationRequest"),
        kVXRemoteObjectDefaultPriority, destinations,
        [once, sent](const KQErrorRef& error) {
            KQLogDefault(vx_daemon_log(), "Cloud migration sent");
            if (error) once->sendFailed = true;
            if (sent) sent(error);
        },
        VXMigrationResponseCallback<VXPBMigrationResponse>(once, kErrorDomain, serviceName(), response));
}

void VXRemoteObjectCloud::qlxHandleMigratedAwayRequest(const VXRemoteObjectMessageRef& message) {
    auto request = VXDecodeRecord<VXPBMigratedAwayRequest>(message, serviceName());
    if (!request) return;
    auto weakDelegate = serviceDelegate_;
    auto service = std::static_pointer_cast<VXRemoteObjectCloud>(shared_from_this());
    // The block owns the service but not the delegate: if the delegate is gone when the client
    // queue gets here, the notice is dropped.
    clientQueue()->async([weakDelegate, service, request] {
        if (auto delegate = weakDelegate.lock())
            delegate->remoteObjectReceivedMigratedAwayWithAdvertisedName(service, request->advertisedName());
    });
}
