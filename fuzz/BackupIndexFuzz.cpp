// The backup daemon's index file: a keyed archive of a dictionary of UUIDs
// to backup records. Whatever decodes archives again and decodes the same.

#include "fuzz/KQFuzzTarget.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/testing/KQHostileInputs.h"

namespace {

// Both decodes use this one set, so the second accepts just what the first did. It is a static
// local, built on the first call and shared by later inputs.
const KQClassSet& indexClasses() {
    static const KQClassSet classes{KQValueClasses::dictionary(), KQValueClasses::uuid(), JXBackup::kqClass()};
    return classes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KQValue index = KQKeyedUnarchiver::unarchivedObjectOfClasses(indexClasses(), KQData(data, data + size));
    if (index.isNil()) return 0;
    // Values that are not backups are passed over, and keys are printed whatever their kind. The
    // text is thrown away: the point is that describing a decoded record gets through.
    for (const auto& [key, value] : index.dictionaryValue())
        if (auto backup = value.objectAs<JXBackup>()) (void)KQFormat("%@ %@", key, backup->description());
    auto again = KQKeyedArchiver::archivedDataWithRootObject(index);
    // An index the archiver declines to write ends the run quietly. Once there is an archive, it
    // must decode to something other than nil under the same classes.
    if (again) KQ_FUZZ_CHECK(!KQKeyedUnarchiver::unarchivedObjectOfClasses(indexClasses(), *again).isNil());
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    auto backup = JXBackup::init();
    backup->uuid = KQUUID::random();
    backup->name = "Watch";
    backup->sizeInBytes = 1234;
    backup->productName = "Brisel";
    backup->systemVersion = "4.0";
    backup->deviceColor = "1";
    backup->bottomEnclosureMaterial = int64_t(7);
    backup->topEnclosureMaterial = 3;
    backup->diagnosticsOptInEnabled = true;
    const KQValue samples[] = {
        KQValue(KQDictionary{{KQValue(*backup->uuid), KQValue(backup)}}),
        KQValue(KQDictionary{}),
        KQValue(KQDictionary{{"not a UUID", KQValue(backup)}}),
    };
    std::vector<KQData> seeds;
    for (const KQValue& v : samples)
        if (auto d = KQKeyedArchiver::archivedDataWithRootObject(v)) seeds.push_back(*d);
    // This one does not come from the archiver: it nests arrays, a class that indexClasses() does
    // not list.
    seeds.push_back(kq::hostile::nestedBinaryArrays(600, 2));
    return seeds;
}
