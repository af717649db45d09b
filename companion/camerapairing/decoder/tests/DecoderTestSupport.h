/*
 * Supplies test data from a generator with a fixed seed, so a test's values depend only on the
 * order of its draws; an added draw changes those that follow.
 */
#pragma once

// Deterministic inputs for the decoder's tests.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"

class DecoderTest : public KQTestEnvironment {
protected:
    std::mt19937 rng{20261227u};

    uint8_t Byte() { return static_cast<uint8_t>(rng() & 0xFF); }
    // Both ends can be drawn: Between(-1, 1) takes the remainder by 3 and gives -1, 0 or 1.
    int32_t Between(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
    }
    std::vector<uint8_t> RandomBytes(size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) {
            b = Byte();
        }
        return v;
    }
};
