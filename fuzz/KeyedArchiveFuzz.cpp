// Keyed archives of property-list classes: whatever decodes renders and
// archives again.

#include "fuzz/KQFuzzTarget.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"
#include "platform/testing/KQHostileInputs.h"

// Decodes the input as a secure keyed archive limited to property-list classes, formats the value,
// and traps if an archive of it no longer decodes. There is no choice byte, so the whole input is
// the archive. The seeds mix archives of ordinary values with hand-made property lists.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KQErrorRef error;
    KQValue value =
        KQKeyedUnarchiver::unarchivedObjectOfClasses(KQValueClasses::propertyListClasses(), KQData(data, data + size), &error);
    // Nil covers rejected input, so it ends the run without a finding.
    if (value.isNil()) return 0;
    (void)KQFormat("%@", value);
    auto again = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(value, true);
    // The archiver may refuse a decoded value; only bytes it did produce must decode again, and
    // only to something not nil.
    if (again) {
        KQValue back = KQKeyedUnarchiver::unarchivedObjectOfClasses(KQValueClasses::propertyListClasses(), *again);
        KQ_FUZZ_CHECK(!back.isNil());
    }
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    const KQValue samples[] = {
        KQValue(KQDictionary{{"name", "watch"},
                             {"when", KQDate(123.5)},
                             {"ids", KQArray{KQUUID::random(), KQValue::null(), 3, 4.5, false}},
                             {"bytes", KQData{0, 1, 2}},
                             {"set", KQSet{"a", "b"}}}),
        KQValue(KQArray{KQArray{KQArray{}}, KQDictionary{{"k", KQDate(1e300)}}}),
        KQValue("plain"),
    };
    std::vector<KQData> seeds;
    for (const KQValue& v : samples)
        if (auto d = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(v, true)) seeds.push_back(*d);
    // These two go in as raw property lists, without passing through the archiver.
    seeds.push_back(kq::hostile::nestedBinaryArrays(600, 2));
    seeds.push_back(kq::hostile::dateBinaryPlist(1e300));
    return seeds;
}
