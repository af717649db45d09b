/*
 * Wraps payloads as protobuf messages, or takes a file by its URL, and hands them to one of two
 * device-link services. The derived class picks the service, the message type and the
 * destinations, then calls the two shared send methods of the base, which report a refused send
 * with a log line and a false result. The derived senders drop that result, so their callers learn
 * of a refusal from the log alone.
 */
#include "daemons/replysyncd/QCQLXService.h"

#include "daemons/replysyncd/QCReplySyncLog.h"
#include "daemons/replysyncd/QCVeskaMessagesProto.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/notify/KQDistributedNotificationCenter.h"

QCQLXService::QCQLXService()
    : classAService_(QLXService::initWithService(QCClassAServiceName)),
      classCService_(QLXService::initWithService(QCClassCServiceName)),
      queue_(KQQueue::serial(KQDistributedNotificationCenter::processName() + " - QLX queue")) {}

std::shared_ptr<QCQLXService> QCQLXService::init() { return std::shared_ptr<QCQLXService>(new QCQLXService()); }

bool QCQLXService::sendProtobufDataTypeServiceFireAndForgetIncludeInactiveDevices(const KQData& data, uint32_t type,
                                                                                 const QLXServiceRef& service,
                                                                                 bool fireAndForget,
                                                                                 bool includeInactiveDevices) {
    if (!service) return false;
    // The cast keeps the low 16 bits: a type of 65539 would go out as 3.
    auto protobuf = QLXProtobuf::initWithProtobufData(data, uint16_t(type), false);
    KQDictionary options;
    if (fireAndForget) options.set(QLXSendMessageOptionFireAndForgetKey, true);
    KQSet destinations;
    if (includeInactiveDevices) {
        for (const auto& device : service->devices()) destinations.add(QLXCopyIDForDevice(device));
    } else {
        destinations.add(QLXDefaultPairedDevice);
    }
    // Each destination gets its own send. With three devices and the second refused, the first
    // send has already been accepted, the third is not tried, and the result is false.
    for (const auto& destination : destinations) {
        std::string identifier;
        KQErrorRef error;
        if (!service->sendProtobufToDestinationsPriorityOptionsIdentifierError(protobuf, KQSet{destination},
                                                                              QCMessagePriority, options,
                                                                              &identifier, &error)) {
            KQLogError(KQLogDefaultHandle(), "sendProtobufData failed - %@",
                       error ? error->localizedDescription() : std::string());
            return false;
        }
    }
    return true;
}

bool QCQLXService::sendFileOnService(const KQURL& url, const QLXServiceRef& service) {
    if (!service) return false;
    std::string identifier;
    KQErrorRef error;
    // The result is the service's acceptance of the send; nothing here follows the delivery.
    const bool accepted = service->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
        url, {}, KQSet{QLXDefaultPairedDevice}, QCMessagePriority, {}, &identifier, &error);
    if (!accepted)
        KQLogError(qc_replsyncd_log(), "sendFile failed - %@", error ? error->localizedDescription() : std::string());
    return accepted;
}

std::shared_ptr<QCCompanionQLXService> QCCompanionQLXService::init() {
    auto service = std::shared_ptr<QCCompanionQLXService>(new QCCompanionQLXService());
    // Registering needs a shared_ptr to this object, and none owns it yet while the constructor
    // runs, so this is done here. Class A gets no delegate.
    service->classCService()->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(service), service->queue());
    return service;
}

void QCCompanionQLXService::sendDeviceSalt(const KQData& salt) {
    auto message = VeskaMessagesProtoSyncDeviceSalt::init();
    message->setDeviceSalt(salt);
    sendProtobufDataTypeServiceFireAndForgetIncludeInactiveDevices(message->data(), QCSyncDeviceSaltMessageType,
                                                                  classAService(), true, false);
}

void QCCompanionQLXService::sendQuipwellData(const KQURL& url) { sendFileOnService(url, classCService()); }

void QCCompanionQLXService::requestDynamicDictionariesRemoval() {
    // No field is set in the message: the type alone carries the request.
    sendProtobufDataTypeServiceFireAndForgetIncludeInactiveDevices(
        VeskaMessagesProtoRemoveDynamicDictionaries::init()->data(), QCRemoveDynamicDictionariesMessageType,
        classCService(), false, true);
}
