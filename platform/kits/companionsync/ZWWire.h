#pragma once
// The companion-sync session protocol on a device-link service. Each message
// is one protobuf whose device-link type is its kind; every kind shares one
// field layout (see docs/architecture.md, "Companion-sync kit").

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

namespace kq::companionsync {

enum class WireKind : uint16_t {
    Start = 1,   // the sender of Start names the session, its direction and its metadata
    Accept = 2,  // with the receiver's metadata
    Refuse = 3,  // with an error code
    Change = 4,
    Ack = 5,     // one change taken (accepted) or refused; sequence 0 takes none: it asks whether the peer
                 // still holds the session, and one that does not ends it (1006)
    End = 6,     // with an error code, 0 for success
    Data = 7,    // out-of-band bytes outside any session (field 11); field 1 names the message
};

// Limits on what a peer may send, checked before anything is kept.
inline constexpr size_t kMaxIdentifierLength = 1024;
inline constexpr size_t kMaxMetadataLength = 64 * 1024;
inline constexpr size_t kMaxPayloadLength = 4 * 1024 * 1024;
inline constexpr uint32_t kMaxConcurrentMessages = 64;

struct WireMessage {
    WireKind kind = WireKind::Start;
    std::string sessionID;          // 1
    bool initiatorSends = false;    // 2: Start only
    bool reset = false;             // 3
    uint32_t protocolVersion = 0;   // 4
    uint32_t maxConcurrent = 0;     // 5
    KQDictionary metadata;          // 6: a binary property list
    uint64_t sequence = 0;          // 7: Change and Ack
    int32_t changeType = 0;         // 8
    std::string objectIdentifier;   // 9
    std::string sequencer;          // 10
    KQData payload;                 // 11
    bool accepted = false;          // 12: Ack
    int64_t errorCode = 0;          // 13: Refuse and End
    bool masterStore = false;       // 14: Start
    int64_t priority = 0;           // 15: Start
};

KQData encode(const WireMessage& message);
// None for a message that breaks a limit, repeats no known kind or cannot be
// read; `why` then says what was wrong.
std::optional<WireMessage> decode(uint16_t kind, const KQData& bytes, std::string* why = nullptr);

}  // namespace kq::companionsync
