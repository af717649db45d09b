#pragma once

// What the four registry device-link services share: decoding a message into
// its record (undecodable messages are dropped with a log line), the sender
// check and the once-only reporting of a send's two outcomes.

#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/log/KQLog.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/devicelink/VXRemoteObject.h"

inline constexpr const char kVXRemoteObjectNoResponseErrorDomain[] = "com.orvane.veskaregistry.remoteobject";

// The record of `message`, or none (logged) when the bytes do not decode.
template <class Record>
std::shared_ptr<Record> VXDecodeRecord(const VXRemoteObjectMessageRef& message, const std::string& serviceName) {
    std::shared_ptr<Record> record;
    if (message && message->protobuf()) record = Record::initWithData(message->protobuf()->data());
    if (!record) {
        KQLogError(vx_daemon_log(), "(%@): dropping a message that does not decode as %@", serviceName,
                   Record::kqClass()->name());
    }
    return record;
}

// Seconds since the reference date, now.
double VXRemoteObjectNow();
// Whether `sender` is one of the devices of `object`'s service.
bool VXRemoteObjectIsServiceDevice(VXRemoteObject& object, const std::optional<KQUUID>& sender);

// Serves one caller callback from a send's two reports: a failed send wins
// and the base object's later "no response" is not passed on.
struct VXRemoteObjectOnce {
    bool sendFailed = false;
};

// The migration requests' response path: (none, the peer's error code) for
// a response, (an error of `domain`, code 1, "QLX response failure") for none.
template <class Response>
VXRemoteObject::ResponseCallback VXMigrationResponseCallback(std::shared_ptr<VXRemoteObjectOnce> once, std::string domain,
                                                             std::string serviceName,
                                                             std::function<void(const KQErrorRef&, int32_t)> response) {
    return [once, domain = std::move(domain), serviceName = std::move(serviceName),
            response = std::move(response)](const VXRemoteObjectMessageRef& answer) {
        if (once->sendFailed || !response) return;
        if (answer) {
            // An answer that does not decode carries no error code.
            auto record = VXDecodeRecord<Response>(answer, serviceName);
            response(nullptr, record ? record->errorCode() : 0);
            return;
        }
        response(KQError::make(domain, 1, {{KQLocalizedDescriptionKey, "QLX response failure"}}), 0);
    };
}
