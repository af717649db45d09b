#pragma once

// One fuzz target per decoder of bytes from outside. Each target defines the
// libFuzzer entry point and its seeds: what the project's own encoders write,
// and the exact inputs that once broke a decoder. Built with KQ_FUZZ=ON each
// is a libFuzzer binary (KQ_FUZZ_WRITE_SEEDS=<folder> writes the seeds there
// and exits); otherwise each replays its seeds and a fixed number of
// mutations of them as a plain test.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/KQValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<KQData> kqFuzzSeeds();

// A broken invariant ends the run the way a sanitizer finding does.
#define KQ_FUZZ_CHECK(condition) \
    do {                         \
        if (!(condition)) __builtin_trap(); \
    } while (0)
