/*
 * Answers offline speech locales from one process-wide scripted state, which the testing functions
 * write and the fetches read under a single mutex. The free function looks the recogniser up by
 * class name, unless the state says it is not installed, and hands the completion on to it. State
 * is copied out under the lock, and completions run after the lock is released.
 */
#include "platform/intl/KQSpeechRecognizer.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(KQSpeechRecognizer)

namespace {
struct SpeechState {
    std::mutex mutex;
    std::optional<std::vector<std::string>> locales = std::vector<std::string>{"en-US"};
    KQErrorRef nextError;
    bool installed = true;
};

// All access goes through here, so the test reset hook is registered before anything can change
// the state.
SpeechState& state() {
    static SpeechState s;
    static bool hooked = [] {
        kq::detail::addTestResetHook([] { KQSpeechRecognizerTesting::reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}
}  // namespace

std::shared_ptr<KQSpeechRecognizer> KQSpeechRecognizer::init() {
    // The constructor is protected, which std::make_shared could not reach.
    return std::shared_ptr<KQSpeechRecognizer>(new KQSpeechRecognizer());
}

void KQSpeechRecognizer::fetchSupportedForcedOfflineLocalesWithCompletion(LocalesCompletion completion) {
    // Returning before the state is read leaves a scripted error in place for the next fetch.
    if (!completion) return;
    std::optional<std::vector<std::string>> locales;
    KQErrorRef error;
    {
        auto& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        error = std::move(s.nextError);
        // A scripted error serves one fetch only; the fetch after it answers the locales again.
        // The failing fetch passes no locales.
        s.nextError = nullptr;
        if (!error) locales = s.locales;
    }
    KQQueue::global(KQQoS::Utility)->async([completion = std::move(completion), locales, error] { completion(locales, error); });
}

void KQSpeechFetchSupportedForcedOfflineLocales(KQSpeechRecognizer::LocalesCompletion completion) {
    bool installed;
    {
        auto& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The lock must end with this block: the fetch below takes the same non-recursive mutex
        // and would deadlock.
        installed = s.installed;
    }
    const KQClass* cls = installed ? KQClass::named(KQSpeechRecognizerClassName) : nullptr;
    auto recognizer = cls ? std::dynamic_pointer_cast<KQSpeechRecognizer>(cls->create()) : nullptr;
    if (!recognizer) {
        // Without a recogniser the completion runs at once on the caller's thread, not on the
        // background queue.
        if (completion) completion(std::nullopt, nullptr);
        return;
    }
    recognizer->fetchSupportedForcedOfflineLocalesWithCompletion(std::move(completion));
}

void KQSpeechRecognizerTesting::setSupportedForcedOfflineLocales(std::optional<std::vector<std::string>> locales) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.locales = std::move(locales);
}

void KQSpeechRecognizerTesting::setNextError(KQErrorRef error) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.nextError = std::move(error);
}

void KQSpeechRecognizerTesting::setInstalled(bool installed) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.installed = installed;
}

void KQSpeechRecognizerTesting::reset() {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // These values repeat the initialisers of SpeechState; the two must stay in step.
    s.locales = std::vector<std::string>{"en-US"};
    s.nextError = nullptr;
    s.installed = true;
}
