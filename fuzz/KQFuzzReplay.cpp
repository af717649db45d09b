// The plain-test face of a fuzz target: every seed, every prefix of the
// small ones, then a fixed number of seeded mutations, each from a buffer of
// exactly its size so the sanitizers see any read past the end.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

#include "fuzz/KQFuzzTarget.h"

namespace {

size_t gInputs = 0;

void run(const KQData& input) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), input.size());
    ++gInputs;
}

KQData mutate(KQData bytes, std::mt19937& rng) {
    const int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        const size_t at = bytes.empty() ? 0 : rng() % bytes.size();
        switch (rng() % 6) {
            case 0:
                if (!bytes.empty()) bytes[at] = uint8_t(rng());
                break;
            case 1:
                if (!bytes.empty()) bytes[at] ^= uint8_t(1u << (rng() % 8));
                break;
            case 2: bytes.insert(bytes.begin() + long(at), uint8_t(rng())); break;
            case 3: bytes.resize(at); break;
            case 4:
                if (!bytes.empty()) bytes[at] = uint8_t(rng() % 2 ? 0xff : 0x00);
                break;
            default:
                if (!bytes.empty()) bytes.erase(bytes.begin() + long(at));
                break;
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const long mutations = argc > 1 ? std::atol(argv[1]) : 3000;
    const std::vector<KQData> seeds = kqFuzzSeeds();
    std::vector<const KQData*> small;
    for (const KQData& seed : seeds) {
        run(seed);
        if (seed.size() <= 4096) {
            small.push_back(&seed);
            for (size_t cut = 0; cut < seed.size(); ++cut) run(KQData(seed.begin(), seed.begin() + long(cut)));
        }
    }
    std::mt19937 rng(20261227);
    for (long i = 0; i < mutations && !small.empty(); ++i) run(mutate(*small[rng() % small.size()], rng));
    std::printf("%zu inputs, %zu seeds\n", gInputs, seeds.size());
    return 0;
}
