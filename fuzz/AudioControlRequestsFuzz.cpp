// The watch's audio-control requests (property lists), answered from the
// phone's audio session: a request is answered with the volume or the routes,
// or not at all; the volume answered is one the session can hold; and the
// answer, written again as the phone writes it, reads back the same.

#include <cmath>

#include "fuzz/KQFuzzPropertyLists.h"
#include "platform/kits/watchmedia/JAKServers.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAudioSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (KQLogSetStderrEnabled(false), true);  // a line per refused change
    (void)quiet;
    auto request = kqFuzzMessage(KQData(data, data + size));
    if (!request) return 0;
    const KQValue answer = JAKDaemonServer::answerRequest(*request);
    if (answer.isNil()) return 0;
    KQ_FUZZ_CHECK(answer.isDictionary());
    const KQDictionary reply = answer.dictionaryValue();
    const std::string kind = reply.get("kind").stringValue();
    KQ_FUZZ_CHECK(kind == "volume" || kind == "routes");
    if (kind == "volume") {
        const double volume = reply.get("volume").doubleValue();
        KQ_FUZZ_CHECK(volume >= 0 && volume <= 1);
    }
    kqFuzzCheckWritesBack(reply);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // What the watch asks, and changes the session refuses.
    return kqFuzzMessageSeeds({
        KQDictionary{{"kind", "getVolume"}},
        KQDictionary{{"kind", "setVolume"}, {"volume", 0.25}},
        KQDictionary{{"kind", "setVolume"}, {"volume", 1e300}},
        KQDictionary{{"kind", "setVolume"}, {"volume", -1e-300}},
        KQDictionary{{"kind", "setVolume"}, {"volume", std::nan("")}},
        KQDictionary{{"kind", "setVolume"}, {"volume", "loud"}},
        KQDictionary{{"kind", "getRoutes"}},
        KQDictionary{{"kind", "pickRoute"}, {"portType", MDAudioSessionPortBuiltInSpeaker}},
        KQDictionary{{"kind", "pickRoute"}, {"portType", "NoSuchPort"}},
        KQDictionary{{"kind", "play"}},
    });
}
