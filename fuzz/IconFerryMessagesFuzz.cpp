// The icon daemon's five wire records: the first byte picks the record, the
// rest is its encoding. Whatever is read encodes (icons only with both their
// required fields, as the daemon never writes others), and that encoding is stable.

#include <functional>

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"
#include "fuzz/KQFuzzTarget.h"

namespace {

// Runs one of five records through reading, writing, reading and writing again, and traps if the
// two encodings differ. The first byte modulo five indexes records(), so 7 picks entry 2, the full
// sync request; the seeds number themselves by the same table. Between reading and writing,
// writable() sets aside records with incomplete icons, which end the run early without a finding.
struct Record {
    std::function<std::shared_ptr<WPCodable>()> makeEmpty;
    std::function<std::shared_ptr<WPCodable>()> makeFull;
};

// Sets both fields that writable() asks for, so seeds built from it go on to the encoding checks.
std::shared_ptr<ZUKPBIcon> fullIcon(int32_t variant) {
    auto icon = ZUKPBIcon::init();
    icon->setBundleID(std::string("com.orvane.watch.Workout"));
    icon->setIconVariant(variant);
    icon->setData(KQData{0x4b, 0x51, 0x42, 0x4d, 1, 2, 3});
    return icon;
}

const std::vector<Record>& records() {
    static const std::vector<Record> all = {
        {[] { return ZUKPBResourceRequest::init(); },
         [] {
             auto r = ZUKPBResourceRequest::init();
             r->setBundleID(std::string("com.orvane.phone.Notes"));
             r->setType(1);
             r->setProperties(KQData{9, 8});
             r->setScreenScale(2.0f);
             r->setIconVariant(48);
             return r;
         }},
        {[] { return ZUKPBResourceResponse::init(); },
         [] {
             auto r = ZUKPBResourceResponse::init();
             r->setResource(KQData{1, 2, 3});
             return r;
         }},
        {[] { return ZUKPBFullSyncRequest::init(); },
         [] {
             auto r = ZUKPBFullSyncRequest::init();
             // Two values make the seed exercise the repeated field with more than one element.
             r->addIconVariants(47);
             r->addIconVariants(48);
             return r;
         }},
        {[] { return ZUKPBFullSyncResponse::init(); },
         [] {
             auto r = ZUKPBFullSyncResponse::init();
             r->addIcons(fullIcon(47));
             r->addIcons(fullIcon(48));
             return r;
         }},
        {[] { return ZUKPBIcon::init(); }, [] { return fullIcon(47); }},
    };
    return all;
}

// A single incomplete icon makes the whole response unwritable, while a response with no icons
// passes. The other record types have no such condition and always pass.
bool writable(const WPCodable& record) {
    if (auto icon = dynamic_cast<const ZUKPBIcon*>(&record)) return icon->hasBundleID() && icon->hasData();
    if (auto response = dynamic_cast<const ZUKPBFullSyncResponse*>(&record))
        for (const auto& icon : response->icons())
            if (!icon->hasBundleID() || !icon->hasData()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& record = records()[data[0] % records().size()];
    WPDataReader reader(data + 1, size - 1);
    auto read = record.makeEmpty();
    const bool ok = read->readFrom(reader);
    // The bound holds for failed reads as well, since the reader was given size - 1 bytes after
    // the choice byte.
    KQ_FUZZ_CHECK(reader.position() <= size - 1);
    (void)read->dictionaryRepresentation();
    (void)read->hash();
    // The dictionary and hash calls come before this return, so they also run on icons that lack a
    // required field.
    if (!writable(*read)) return 0;
    const KQData once = read->data();
    auto again = record.makeEmpty();
    KQ_FUZZ_CHECK(again->readFromData(once));
    // The comparison is with the first re-encoding, not with the input, because an input may spell
    // the same record differently.
    KQ_FUZZ_CHECK(again->data() == once);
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
    // screenScale read as four bytes under a varint tag; a packed variant run.
    seeds.push_back({0, 0x20, 0x00, 0x00, 0x00, 0x40, 0x10, 0x01});
    // The tag 0x0a is field 1 with a length; the length 2 covers two one-byte varints, so the run
    // holds the variants 2 and 15.
    seeds.push_back({2, 0x0a, 0x02, 0x02, 0x0f});
    return seeds;
}
