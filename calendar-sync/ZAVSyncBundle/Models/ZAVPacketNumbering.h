#pragma once

#include <cstdint>
#include <string_view>

class ZAVPBProtoBuffMessage;

// Process-wide numbering of calendar envelopes, so gaps in what arrives show
// in the log. The first number sent after start carries bit 31, which tells
// the peer to resynchronise; after that numbers count up in the low 31 bits.
// One lock guards both counters; nothing is stored across restarts.
class ZAVPacketNumbering {
public:
    // Counter value while nothing has been sent (or received) since start.
    static constexpr uint32_t kNoPacketYet = 0x80000000u;

    // The number for the next outgoing envelope of an object of `className`.
    static uint32_t takeNextPacketNumber(std::string_view className);
    // Compares an incoming envelope's number with the expected one and logs a
    // gap; it only reports, the object is delivered whatever it finds.
    static void checkReceivedPacketNumber(const ZAVPBProtoBuffMessage& envelope, std::string_view className);
};
