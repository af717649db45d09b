#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "platform/proto/WPDataReader.h"
#include "registry/devicelink/wire/tests/WireSamples.h"

using namespace wiretest;

namespace {

// Decodes from a buffer of exactly the input's size, so the sanitizer sees
// any read past the end; the reader must also never move beyond its length.
void decodeOnce(const WireSample& sample, const Bytes& input) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
    std::copy(input.begin(), input.end(), exact.get());
    WPDataReader reader(exact.get(), input.size());
    auto record = sample.makeEmpty();
    const bool ok = record->readFrom(reader);
    ASSERT_LE(reader.position(), input.size());
    // Whatever was read is a valid record: it encodes, and its encoding is stable.
    const KQData once = record->data();
    auto again = sample.makeEmpty();
    ASSERT_TRUE(again->readFromData(once));
    ASSERT_EQ(again->data(), once);
    (void)record->dictionaryRepresentation();
    (void)record->hash();
    if (ok) {
        auto decoded = sample.makeEmpty();
        ASSERT_TRUE(decoded->readFromData(KQData(input)));
    }
}

Bytes mutate(Bytes bytes, std::mt19937& rng) {
    std::uniform_int_distribution<int> op(0, 4);
    std::uniform_int_distribution<int> byte(0, 255);
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        const size_t at = bytes.empty() ? 0 : rng() % bytes.size();
        switch (op(rng)) {
        case 0:
            if (!bytes.empty()) bytes[at] = static_cast<uint8_t>(byte(rng));
            break;
        case 1:
            if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 2:
            bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(byte(rng)));
            break;
        case 3:
            bytes.resize(at);
            break;
        default:
            if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<long>(at));
            break;
        }
    }
    return bytes;
}

}  // namespace

TEST(VXWireFuzz, EveryDecoderSurvivesDamagedAndRandomInput) {
    const auto samples = wireSamples();
    std::mt19937 rng(20261221);
    std::vector<Bytes> seeds;
    for (const auto& s : samples) seeds.push_back(bytesOf(*s.makeFull()));

    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        for (const auto& seed : seeds) {
            // Every prefix of every valid encoding, under every decoder.
            for (size_t cut = 0; cut <= seed.size(); ++cut) {
                decodeOnce(sample, Bytes(seed.begin(), seed.begin() + static_cast<long>(cut)));
                if (HasFatalFailure()) return;
            }
            for (int i = 0; i < 40; ++i) {
                decodeOnce(sample, mutate(seed, rng));
                if (HasFatalFailure()) return;
            }
        }
        for (int i = 0; i < 300; ++i) {
            Bytes noise(rng() % 48);
            for (auto& b : noise) b = static_cast<uint8_t>(rng());
            decodeOnce(sample, noise);
            if (HasFatalFailure()) return;
        }
    }
}
