#include "platform/launch/AWApplicationWorkspace.h"

#include <mutex>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/launch/KQApplicationLauncher.h"

std::shared_ptr<AWApplicationWorkspace> AWApplicationWorkspace::defaultWorkspace() {
    static auto workspace = std::make_shared<AWApplicationWorkspace>();
    return workspace;
}

bool AWApplicationWorkspace::openURLWithOptions(const std::string& url, const KQDictionary& options, KQErrorRef* error) {
    struct Outcome {
        std::mutex mutex;
        KQErrorRef error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto done = KQSemaphore::create(0);
    KQApplicationLauncher::openURL(url, options, [outcome, done](KQErrorRef failure) {
        {
            std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->error = failure;
        }
        done->signal();
    });
    done->wait();
    std::lock_guard<std::mutex> lock(outcome->mutex);
    if (error) *error = outcome->error;
    return !outcome->error;
}

bool AWApplicationWorkspace::openTrustedURLWithOptions(const std::string& url, const KQDictionary& options,
                                                       KQErrorRef* error) {
    KQDictionary trusted = options;
    trusted.set("TrustedURL", true);
    return openURLWithOptions(url, trusted, error);
}
