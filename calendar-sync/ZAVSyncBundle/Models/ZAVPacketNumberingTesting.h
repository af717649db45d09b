#pragma once

// Test face of the packet numbering. Test targets only. The test
// environment's reset hooks put both counters back to kNoPacketYet and
// restore the random source.

#include <cstdint>
#include <functional>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumbering.h"

class ZAVPacketNumberingTesting {
public:
    static void reset();
    // Draws the first packet number; nullptr restores the system's source.
    static void setRandomSource(std::function<uint32_t()> source);
    static uint32_t sendCounter();
    static uint32_t receiveCounter();
    static void setSendCounter(uint32_t value);
    static void setReceiveCounter(uint32_t value);
};
