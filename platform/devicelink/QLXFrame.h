#pragma once
// The one wire form of everything that crosses a device link, in process
// too: so a message never reaches the other side as shared objects, and the
// socket link to the watch simulator carries the same bytes.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

namespace kq::detail {

enum class QLXFrameKind : uint8_t {
    Protobuf = 1,
    Data = 2,
    Resource = 3,
    Ack = 4,  // the receiver took the message named by `identifier`
};

struct QLXFrame {
    QLXFrameKind kind = QLXFrameKind::Data;
    std::string service;
    // An app's traffic on a shared service names the app here ("" when none).
    std::string subService;
    std::string identifier;
    uint16_t type = 0;  // protobuf only
    bool isResponse = false;
    // The sender's message that this one answers.
    std::string peerResponseIdentifier;
    bool expectsPeerResponse = false;
    int64_t priority = 0;
    KQData payload;  // protobuf bytes, raw data or the resource's contents
    std::string resourceName;
    KQDictionary metadata;
};

// Fails (nullopt) only when the metadata holds something that cannot travel
// (objects).
std::optional<KQData> encodeFrame(const QLXFrame& frame);
// nullopt for anything malformed: bad tags, truncated values, an unknown
// kind, a type above 16 bits.
std::optional<QLXFrame> decodeFrame(const KQData& bytes);

}  // namespace kq::detail
