// The protobuf runtime under every registry wire record: the first byte
// picks the record, the rest is its encoding. Whatever is read encodes, and
// that encoding is stable.

#include "fuzz/KQFuzzTarget.h"
#include "platform/proto/WPDataReader.h"
#include "registry/devicelink/wire/tests/WireSamples.h"

namespace {
const std::vector<wiretest::WireSample>& samples() {
    static const auto all = wiretest::wireSamples();
    return all;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& sample = samples()[data[0] % samples().size()];
    WPDataReader reader(data + 1, size - 1);
    auto record = sample.makeEmpty();
    const bool ok = record->readFrom(reader);
    KQ_FUZZ_CHECK(reader.position() <= size - 1);
    const KQData once = record->data();
    auto again = sample.makeEmpty();
    KQ_FUZZ_CHECK(again->readFromData(once));
    KQ_FUZZ_CHECK(again->data() == once);
    (void)record->dictionaryRepresentation();
    (void)record->hash();
    if (ok) KQ_FUZZ_CHECK(sample.makeEmpty()->readFromData(KQData(data + 1, data + size)));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    std::vector<KQData> seeds;
    for (size_t i = 0; i < samples().size(); ++i) {
        KQData seed{uint8_t(i)};
        KQData full = samples()[i].makeFull()->data();
        seed.insert(seed.end(), full.begin(), full.end());
        seeds.push_back(std::move(seed));
    }
    return seeds;
}
