// The seed writer of the libFuzzer builds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/KQFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("KQ_FUZZ_WRITE_SEEDS");
    if (!folder) return 0;
    int n = 0;
    for (const KQData& seed : kqFuzzSeeds()) {
        // Huge reproducers are replayed by the plain test, not mutated here.
        if (seed.size() > (64u << 10)) continue;
        std::string path = std::string(folder) + "/seed-" + std::to_string(++n);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            if (!seed.empty()) std::fwrite(seed.data(), 1, seed.size(), f);
            std::fclose(f);
        }
    }
    std::printf("wrote %d seeds to %s\n", n, folder);
    std::exit(0);
}
