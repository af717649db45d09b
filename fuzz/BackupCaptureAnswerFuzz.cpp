// The watch's answer to a backup capture (a property list): what the phone
// keeps of it names only domains the preferences take and a PNG picture, and
// written again as the watch writes it, reads back the same.

#include <algorithm>

#include "fuzz/KQFuzzPropertyLists.h"
#include "platform/kits/backup/JXWatchLink.h"
#include "platform/prefs/KQPreferences.h"

namespace {
const KQData kPNG{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto state = JXWatchStateFromMessage(KQPlist::valueFromData(KQData(data, data + size)));
    if (!state) return 0;
    for (const auto& [domain, values] : state->domains) KQ_FUZZ_CHECK(KQPreferences::isValidDomainName(domain));
    if (state->facePicture)
        KQ_FUZZ_CHECK(state->facePicture->size() > 8 && std::equal(kPNG.begin(), kPNG.begin() + 8, state->facePicture->begin()));
    auto bytes = kqFuzzMessageBytes(JXWatchStateMessage(*state));
    if (!bytes) return 0;
    auto back = JXWatchStateFromMessage(KQPlist::valueFromData(*bytes));
    KQ_FUZZ_CHECK(back && *back == *state);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    JXWatchState state;
    state.domains["com.orvane.veskasettings"] = KQDictionary{{"WakeScreen", true}, {"Brightness", 0.5}, {"Name", "Ann"}};
    state.domains["com.orvane.clock"] = KQDictionary{{"Faces", KQArray{"Modular", "Solar"}}, {"Updated", KQDate(7.5e8)}};
    state.facePicture = kPNG;
    JXWatchState bare;
    return kqFuzzMessageSeeds({
        JXWatchStateMessage(state),
        JXWatchStateMessage(bare),
        // What the phone leaves out: a name the preferences refuse, a value that is no
        // dictionary, a picture that is no PNG; and a message that is no state.
        KQDictionary{{"kind", "state"},
                     {"domains", KQDictionary{{"../escape", KQDictionary{{"k", 1}}}, {"com.orvane.ok", "no dictionary"}}},
                     {"facePicture", KQData{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}}},
        KQDictionary{{"kind", "capture"}},
    });
}
