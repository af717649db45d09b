// Property lists, binary and XML: whatever decodes renders, encodes, and
// reads back.

#include <limits>

#include "fuzz/KQFuzzTarget.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQHostileInputs.h"

// The value decoded first feeds both formats, so an input that arrived as XML is also written as
// binary, and the reverse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KQErrorRef error;
    KQValue value = KQPlist::valueFromData(KQData(data, data + size), &error);
    // Fails in both directions: nil without an error, and a value with one. The error therefore
    // has to start out null on each call.
    KQ_FUZZ_CHECK(value.isNil() == (error != nullptr));
    if (value.isNil()) return 0;
    (void)KQFormat("%@", value);
    for (KQPlistFormat format : {KQPlistFormat::Binary, KQPlistFormat::XML}) {
        auto again = KQPlist::dataFromValue(value, format);
        // Moves on instead of returning, so a value that one format refuses is still tried in the
        // other.
        if (!again) continue;  // e.g. a string with a NUL is read but never written
        // What we wrote we read back (values are not compared: NaN is never equal to itself).
        KQ_FUZZ_CHECK(!KQPlist::valueFromData(*again).isNil());
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // The integers reach both ends: 2^64-1, which is above the int64_t maximum of 2^63-1, and the
    // int64_t minimum.
    const KQValue samples[] = {
        KQValue(KQDictionary{{"op", "frame"},
                             {"rid", int64_t(7)},
                             {"list", KQArray{1, -2, 2.5, "x", true, KQData{1, 2, 3}, KQDate(5.25)}},
                             {"big", KQValue(std::numeric_limits<uint64_t>::max())},
                             {"nested", KQDictionary{{"a", KQArray{KQArray{}, KQDictionary{}}}}},
                             {"unicode", "d\xc3\xa9j\xc3\xa0 \xe2\x9c\x93"}}),
        KQValue(KQArray{int64_t(-1), std::numeric_limits<int64_t>::min(), 1e-300, KQDate(-1e9)}),
        KQValue("a lone string"),
    };
    std::vector<KQData> seeds;
    // Three samples in two formats give six seeds. The write is dereferenced unchecked, so a new
    // sample must be writable in both formats.
    for (const KQValue& v : samples)
        for (KQPlistFormat format : {KQPlistFormat::Binary, KQPlistFormat::XML})
            seeds.push_back(*KQPlist::dataFromValue(v, format));
    seeds.push_back(kq::hostile::dateBinaryPlist(1e300));
    // Lies below the int64_t range. Subtracting only 1 would round back to -2^63, since doubles
    // just beyond it are 2048 apart.
    seeds.push_back(kq::hostile::dateBinaryPlist(-0x1p63 - 1e12));
    // A reader that follows references without noticing the cycle would never finish this one.
    seeds.push_back(kq::hostile::selfContainingArray());
    seeds.push_back(kq::hostile::sharedArrays(40));
    seeds.push_back(kq::hostile::nestedBinaryArrays(600, 2));
    seeds.push_back(kq::hostile::nestedXmlArrays(600));
    seeds.push_back(kq::hostile::nestedBinaryArrays(100000));
    seeds.push_back(kq::hostile::nestedXmlArrays(100000));
    return seeds;
}
