// A watch app install's messages from the watch (property lists): the first
// byte picks a progress report or the answer. A report the phone takes names
// an app, phase 1 or 2 and a percent within 0 to 100; an answer is installed or
// carries its reason. Either, written again as the watch writes it, reads back
// the same.

#include <cmath>

#include "fuzz/KQFuzzPropertyLists.h"
#include "platform/kits/appconduit/KQAppConduitInstall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const KQData bytes(data + 1, data + size);
    if (data[0] % 2 == 0) {
        auto report = KQAppConduitInstallProgressFromData(bytes);
        if (!report) return 0;
        KQ_FUZZ_CHECK(!report->bundleID.empty() && (report->phase == 1 || report->phase == 2));
        KQ_FUZZ_CHECK(std::isfinite(report->progress) && report->progress >= 0 && report->progress <= 100);
        auto again = kqFuzzMessageBytes(KQAppConduitInstallProgressMessage(*report));
        if (!again) return 0;
        auto back = KQAppConduitInstallProgressFromData(*again);
        KQ_FUZZ_CHECK(back && *back == *report);
        return 0;
    }
    const KQAppConduitInstallAnswer answer = KQAppConduitInstallAnswerFromData(bytes);
    KQ_FUZZ_CHECK(!answer.installed || answer.error.empty());
    auto again = kqFuzzMessageBytes(KQAppConduitInstallAnswerMessage(answer));
    if (!again) return 0;
    KQ_FUZZ_CHECK(KQAppConduitInstallAnswerFromData(*again) == answer);
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    // What the watch side sends for an install that goes through and one that fails halfway.
    const KQDictionary script{{"Failures", KQDictionary{{"com.example.broken", KQDictionary{{"Phase", 2}, {"Progress", 50}}}}}};
    std::vector<KQData> seeds;
    auto add = [&](uint8_t choice, const KQDictionary& message) {
        if (auto body = kqFuzzMessageBytes(message)) seeds.push_back(kqFuzzSeedChoosing(choice, *body));
    };
    for (const char* app : {"com.example.runner", "com.example.broken", ""}) {
        const auto install = KQAppConduitWatchInstallFor(KQDictionary{{KQAppConduitInstallBundleIDKey, app}}, script);
        for (const KQDictionary& report : install.progress) add(0, report);
        add(1, install.answer);
    }
    // Reports the phone does not take as they are: out of range, not a number, another phase.
    for (const KQValue& progress : {KQValue(250.0), KQValue(-3.0), KQValue(std::nan("")), KQValue(1e300), KQValue("50")})
        add(0, KQDictionary{{KQAppConduitInstallBundleIDKey, "com.example.runner"}, {KQAppConduitInstallPhaseKey, 1},
                            {KQAppConduitInstallProgressKey, progress}});
    add(0, KQDictionary{{KQAppConduitInstallBundleIDKey, "com.example.runner"}, {KQAppConduitInstallPhaseKey, 7},
                        {KQAppConduitInstallProgressKey, 10.0}});
    add(1, KQDictionary{{KQAppConduitInstallBundleIDKey, "com.example.runner"}, {KQAppConduitInstallInstalledKey, 1}});
    return seeds;
}
