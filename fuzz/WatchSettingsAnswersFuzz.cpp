// The watch settings service's answers from the watch (property lists): an
// answer gives its info, an error, or neither, never both; the same answer
// written again reads the same.

#include "fuzz/KQFuzzTarget.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/plist/KQPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KQData bytes(data, data + size);
    const JUSAnswer answer = JUSDecodeAnswer(bytes);
    KQ_FUZZ_CHECK(!(answer.info && answer.error));
    const KQValue value = KQPlist::valueFromData(bytes);
    if (!value.isDictionary()) {
        KQ_FUZZ_CHECK(answer.error && answer.error->code() == JUSErrorBadAnswer);
        return 0;
    }
    auto again = KQPlist::dataFromValue(value, KQPlistFormat::Binary);
    if (!again) return 0;
    const JUSAnswer back = JUSDecodeAnswer(*again);
    KQ_FUZZ_CHECK(back.info.has_value() == answer.info.has_value() && !back.error == !answer.error);
    if (answer.error) KQ_FUZZ_CHECK(back.error->domain() == answer.error->domain() && back.error->code() == answer.error->code());
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // What the watch side answers to each kind of request.
    KQDictionary record;
    const KQDictionary watch{{"SystemSettings",
                              KQDictionary{{"About", KQDictionary{{kJUSAboutSongsKey, 12}}},
                                           {"Accounts", KQArray{KQDictionary{{kJUSAccountUsernameKey, "a@b"}}}},
                                           {"AccountSaves", KQDictionary{{"cloud", "proxied"}}}}}};
    std::vector<KQData> seeds;
    for (const KQDictionary& answer :
         {JUSWatchAnswer(JUSMessageAboutInfo, {}, watch, record), JUSWatchAnswer(JUSMessageAccountsInfo, {}, watch, record),
          JUSWatchAnswer(JUSMessageSaveAccount, {{kJUSAccountTypeKey, "cloud"}}, watch, record),
          JUSWatchAnswer(JUSMessageErase, {}, watch, record), KQDictionary{{"error", "busy"}}})
        if (auto bytes = KQPlist::dataFromValue(KQValue(answer), KQPlistFormat::Binary)) seeds.push_back(*bytes);
    return seeds;
}
