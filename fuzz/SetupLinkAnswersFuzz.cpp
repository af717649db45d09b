// The setup link's messages from the watch (property lists): what reads as
// an answer keeps its name and sequence, a language result only within its
// range, and reads the same when written again.

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/plist/KQPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto answer = QDRZizaziDecodeAnswer(KQData(data, data + size));
    if (!answer) return 0;
    KQ_FUZZ_CHECK(answer->values["Answer"].stringValue() == answer->name);
    if (answer->languageResult) KQ_FUZZ_CHECK(answer->name == "languageResult");
    auto again = KQPlist::dataFromValue(KQValue(answer->values), KQPlistFormat::Binary);
    if (!again) return 0;
    const auto back = QDRZizaziDecodeAnswer(*again);
    KQ_FUZZ_CHECK(back && back->name == answer->name && back->sequence == answer->sequence);
    KQ_FUZZ_CHECK(back->languageResult == answer->languageResult && back->demo == answer->demo);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    const KQDictionary answers[] = {
        {{"Answer", "languageResult"}, {"Sequence", 3}, {"Result", 1033}},
        {{"Answer", "warrantyMarker"}, {"Sequence", 4}, {"Marker", KQData{1, 2}}},
        {{"Answer", "offlineTerms"}, {"Sequence", 5}, {"Terms", "<html/>"}},
        {{"Answer", "watchReady"}, {"Sequence", 0}, {"Demo", true}},
        {{"Answer", "passcodeCreated"}, {"Sequence", 0}},
    };
    std::vector<KQData> seeds;
    for (const auto& answer : answers)
        if (auto bytes = KQPlist::dataFromValue(KQValue(answer), KQPlistFormat::Binary)) seeds.push_back(*bytes);
    return seeds;
}
