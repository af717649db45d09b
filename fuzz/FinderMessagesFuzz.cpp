// The device finder's four records from the watch: the first byte picks the
// record, the rest is its encoding. Whatever is read encodes, and that
// encoding is stable.

#include <functional>

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/proximity/JEQSeekwell.h"

namespace {

// Reads the input into one of four records, writes it out, and requires the written bytes to read
// back and write identically. records() pairs a maker of empty records, used for decoding, with a
// maker of filled ones, used for seeds. The position in that table is the choice byte, so a first
// byte of 6 picks 6 % 4 = 2, and seeds follow the same order.
struct Record {
    std::function<std::shared_ptr<WPCodable>()> makeEmpty;
    std::function<std::shared_ptr<WPCodable>()> makeFull;
};

const std::vector<Record>& records() {
    static const std::vector<Record> all = {
        {[] { return JEQProtoPlaySoundRequest::init(); },
         [] {
             auto r = JEQProtoPlaySoundRequest::init();
             r->setTimeStamp(1798416000.25);
             return r;
         }},
        {[] { return JEQProtoPlaySoundAndFlashLEDRequest::init(); },
         [] {
             auto r = JEQProtoPlaySoundAndFlashLEDRequest::init();
             r->setTimeStamp(-1);
             return r;
         }},
        {[] { return JEQProtoDidPlaySoundResponse::init(); },
         [] {
             auto r = JEQProtoDidPlaySoundResponse::init();
             r->setDidPlay(true);
             return r;
         }},
        {[] { return JEQProtoDidPlaySoundAndFlashLEDResponse::init(); },
         [] {
             auto r = JEQProtoDidPlaySoundAndFlashLEDResponse::init();
             r->setDidPlay(false);
             return r;
         }},
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& record = records()[data[0] % records().size()];
    WPDataReader reader(data + 1, size - 1);
    // Each decode starts from a fresh record, so no field can carry over from an earlier read.
    auto read = record.makeEmpty();
    const bool ok = read->readFrom(reader);
    // A failed read is held to the bound too: the reader may not pass the size - 1 bytes it was
    // given.
    KQ_FUZZ_CHECK(reader.position() <= size - 1);
    (void)read->dictionaryRepresentation();
    // This runs even when ok is false, so whatever fields a broken input left behind must still
    // encode to readable bytes.
    const KQData once = read->data();
    auto again = record.makeEmpty();
    KQ_FUZZ_CHECK(again->readFromData(once));
    KQ_FUZZ_CHECK(again->data() == once);
    // Input that the reader accepted must also be accepted through readFromData.
    if (ok) KQ_FUZZ_CHECK(record.makeEmpty()->readFromData(KQData(data + 1, data + size)));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    std::vector<KQData> seeds;
    for (size_t i = 0; i < records().size(); ++i) {
        KQData seed{uint8_t(i)};
        const KQData full = records()[i].makeFull()->data();
        seed.insert(seed.end(), full.begin(), full.end());
        seeds.push_back(std::move(seed));
    }
    // A double under a varint tag; a bool of a large varint.
    seeds.push_back({0, 0x08, 0x01});
    // The tag 0x08 is field 1 as a varint, and the five bytes after it carry 0xffffffff, far
    // beyond the 0 or 1 of a bool.
    seeds.push_back({2, 0x08, 0xff, 0xff, 0xff, 0xff, 0x0f});
    return seeds;
}
