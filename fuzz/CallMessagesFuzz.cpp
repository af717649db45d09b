// The watch's call messages to the phone (property lists), carried out by the
// watch-phone kit on the in-process call centre: a message is answered with
// its outcome or not at all, a placed call and a refusal never come together,
// and the outcome, written again as the phone writes it, reads back the same.
// Every input starts from an empty call centre.

#include "fuzz/KQFuzzPropertyLists.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/kits/watchphone/QOFCallReplication.h"
#include "platform/log/KQLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        kqFuzzUsePrivateRoot();
        KQLogSetStderrEnabled(false);  // a line per message
        // The call centre's notices go to the main queue: a pump runs them, a reset drops them.
        KQDispatchTesting::installDeterministicScheduler();
        return true;
    }();
    (void)ready;
    auto message = kqFuzzMessage(KQData(data, data + size));
    if (!message) return 0;
    const KQValue answer = QOFCallReplication::handleWatchMessage(*message);
    KQDispatchTesting::runUntilIdle();
    KQDispatchTesting::reset();
    kq::detail::resetSharedInstancesForTesting();
    kq::detail::runTestResetHooks();
    if (answer.isNil()) return 0;
    KQ_FUZZ_CHECK(answer.isDictionary());
    const KQDictionary outcome = answer.dictionaryValue();
    const std::string kind = outcome.get("kind").stringValue();
    KQ_FUZZ_CHECK(kind == "dialed" || kind == "answered");
    KQ_FUZZ_CHECK(!(outcome.contains("identifier") && outcome.contains("error")));
    if (kind == "answered") KQ_FUZZ_CHECK(outcome.get("answered").boolValue() == outcome.contains("identifier"));
    kqFuzzCheckWritesBack(outcome);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // What the watch side sends, and numbers no phone can dial.
    return kqFuzzMessageSeeds({
        KQDictionary{{"kind", "dial"}, {"destination", "+1 (650) 555-0100"}},
        KQDictionary{{"kind", "dial"}, {"destination", "6505550100,,1234#"}},
        KQDictionary{{"kind", "dial"}, {"destination", std::string(5000, '5')}},
        KQDictionary{{"kind", "dial"}, {"destination", "650-555-0100; rm"}},
        KQDictionary{{"kind", "dial"}, {"destination", 6505550100}},
        KQDictionary{{"kind", "answer"}},
        KQDictionary{{"kind", "answer"}, {"identifier", "7B2D3C3F-4C8B-4D58-8E1F-9F0C7A1B2C3D"}},
        KQDictionary{{"kind", "calls"}, {"calls", KQArray{}}},
    });
}
