#include "platform/kits/passes/QAFProtoSend.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/passes/QAFLogging.h"

std::optional<std::string> QAFProtoSendWithOptions(const QLXServiceRef& service, const QLXProtobufRef& envelope,
                                                   int64_t priority, const KQValue&, bool,
                                                   const std::function<void(KQErrorRef)>& errorHandler,
                                                   const KQDictionary& options) {
    std::string identifier;
    KQErrorRef error;
    const bool accepted = service && envelope &&
                          service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                              envelope, KQSet{QLXDefaultPairedDevice}, priority, options, &identifier, &error);
    if (accepted) return identifier;
    if (!error)
        error = KQError::make(QAFErrorDomain, QAFErrorSendRefused,
                              KQDictionary{{KQLocalizedDescriptionKey, "The device link refused the message"}});
    QAFError(QAFLogGeneral(), "Device link refused message of type %u: %@", envelope ? envelope->type() : 0,
             error->description());
    if (errorHandler) errorHandler(error);
    return std::nullopt;
}
