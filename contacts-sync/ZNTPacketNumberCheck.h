#pragma once

// The receiver's check of the contacts envelopes' sequence numbers
// (ZNTPBSyncObject.proto).

#include <cstdint>
#include <optional>

// False when the number was out of sequence (logged).
class ZNTPacketNumberCheck {
public:
    bool receive(int32_t sequenceNumber);

private:
    std::optional<uint32_t> last_;
};
