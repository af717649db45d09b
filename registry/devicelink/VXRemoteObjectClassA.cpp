#include "registry/devicelink/VXRemoteObjectClassA.h"

#include "registry/devicelink/VXRemoteObjectServiceSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {
constexpr uint16_t kMigrationSetKeyType = 0;
}

void VXRemoteObjectClassA::registerProtobufHandlers() {
    setConnectedProtobufActionForIncomingResponsesOfType(std::nullopt, kMigrationSetKeyType);
}

void VXRemoteObjectClassA::sendMigrationSetKeyRequestToBTUUID(const KQUUID& uuid, const KQData& key, int32_t revision,
                                                              ResponseBlock response) {
    auto request = VXPBMigrationSetKeyRequest::init();
    request->setKey(key);
    request->setRevision(revision);
    auto once = std::make_shared<VXRemoteObjectOnce>();
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *request, kMigrationSetKeyType, 30, 30, std::string("Cloud migration set key request"),
        std::string("migrationSetKey"), kVXRemoteObjectDefaultPriority, uuid,
        [once, response](const KQErrorRef& error) {
            if (!error) return;
            once->sendFailed = true;
            if (response) response(error, 0);
        },
        VXMigrationResponseCallback<VXPBMigrationSetKeyResponse>(once, kErrorDomain, serviceName(), response));
}
