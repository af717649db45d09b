/*
 * Encodes a value as a binary property list and sends it as a data message to one destination at
 * default priority, with no options.
 */
#include "platform/devicelink/QLXPropertyList.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/plist/KQPlist.h"

bool QLXSendPropertyList(const QLXServiceRef& service, const KQValue& plist, const std::string& destination, KQErrorRef* error) {
    auto data = KQPlist::dataFromValue(plist, KQPlistFormat::Binary);
    if (!data) {
        if (error) *error = KQError::make(QLXErrorDomain, QLXErrorEncodingFailed, {{KQLocalizedDescriptionKey, "The property list cannot be encoded"}});
        return false;
    }
    // The message's identifier is dropped on return, so callers cannot cancel this send by
    // identifier.
    std::string identifier;
    return service->sendDataToDestinationsPriorityOptionsIdentifierError(*data, KQSet{destination}, QLXPriorityDefault, {},
                                                                        &identifier, error);
}
