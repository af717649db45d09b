#pragma once

// The watch-proximity framework's finder side: the base of the device
// finder with its send helper, the four records of the find-local-device
// device-link service (JEQProtoMessages.proto), the local connection service
// and its entitlement, the ping sound and the "findme" helper program.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devicelink/QLXService.h"
#include "platform/kits/proximity/JEQProtoMessages.h"

inline constexpr const char* JEQSeekwellServiceName = "com.orvane.private.meltra.seekwelllocaldevice";
inline constexpr uint16_t JEQPlaySoundMessageType = 1;
inline constexpr uint16_t JEQPlaySoundAndFlashMessageType = 2;
extern const char* const JEQFindLocalDeviceServerName;       // "com.orvane.seekwell.findlocaldevice"
extern const char* const JEQFindLocalDeviceEntitlementName;  // "com.orvane.seekwell.findlocaldevice.allowed"

// The framework's bundle under the root (its resources: "ping.aiff") and the
// helper program inside it.
std::string JEQSeekwellBundlePath();
std::string JEQFindMeHelperPath();

// What one send of the helper asked for (kept for the test face).
struct JEQSendRecord {
    uint16_t type = 0;
    bool isResponse = false;
    int64_t priority = 0;
    std::string responseIdentifier{};
    bool expectsResponse = false;
    int64_t retryCount = 0;
    double retryInterval = 0;
    std::string identifier{};  // "" when the link refused every try
};

// Base of a device-link service delegate that sends protobufs with retries.
class JEQQLXServiceDelegate : public QLXServiceDelegate {
public:
    // Sends to the default paired device. A refused send is tried again up
    // to `retryCount` times, `retryInterval` seconds apart, on the main
    // queue. True when the first try was accepted.
    bool sendProtoBuf(const QLXProtobufRef& protobuf, const QLXServiceRef& service, int64_t priority,
                      const std::string& responseIdentifier, bool expectsResponse, int64_t retryCount,
                      double retryInterval);
};

class JEQSeekwellTesting {
public:
    static std::vector<JEQSendRecord> sends();
    static void reset();
};
