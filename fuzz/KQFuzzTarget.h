#pragma once

// One fuzz target per decoder of bytes from outside. Each target defines the
// libFuzzer entry point and its seeds: what the project's own encoders write,
// and the exact inputs that once broke a decoder. Built with KQ_FUZZ=ON each
// is a libFuzzer binary (KQ_FUZZ_WRITE_SEEDS=<folder> writes the seeds there
// and exits); otherwise each replays its seeds and a fixed number of
// mutations of them as a plain test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<KQData> kqFuzzSeeds();

// A seed of a target whose first byte picks what the rest of the input is.
inline KQData kqFuzzSeedChoosing(uint8_t choice, const KQData& body) {
    KQData seed{choice};
    seed.insert(seed.end(), body.begin(), body.end());
    return seed;
}
inline KQData kqFuzzSeedChoosing(uint8_t choice, const std::string& body) {
    return kqFuzzSeedChoosing(choice, KQData(body.begin(), body.end()));
}

// A broken invariant ends the run the way a sanitizer finding does.
#define KQ_FUZZ_CHECK(condition) \
    do {                         \
        if (!(condition)) __builtin_trap(); \
    } while (0)

// A decoder that writes files (unpacked archives, logs) gets a state root of
// its own for the process, removed when it exits. Call it before anything
// reads the root.
inline void kqFuzzUsePrivateRoot() {
    // Never destroyed: the exit handler reads it after static destructors ran.
    static const std::string* folder = [] {
        char pattern[] = "/tmp/kq-fuzz-XXXXXX";
        if (!::mkdtemp(pattern)) return new std::string();
        ::setenv("KQ_ROOT", pattern, 1);
        std::atexit([] {
            std::error_code ec;
            if (!folder->empty()) std::filesystem::remove_all(*folder, ec);
        });
        return new std::string(pattern);
    }();
}
