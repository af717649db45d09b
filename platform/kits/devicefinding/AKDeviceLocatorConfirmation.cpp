/*
 * Plays the password prompt without showing anything: it records what would have been asked and
 * answers with a scripted result. Tests set the answer and read the prompts through the functions
 * at the end, while the utility class, registered under its name, works on the same Script. One
 * mutex guards that shared state.
 */
#include "platform/kits/devicefinding/AKDeviceLocatorConfirmation.h"

#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/accounts/ATAccount.h"

namespace {

struct Script {
    std::mutex mutex;
    bool cancelled = false;
    std::optional<std::string> token = std::string("token");
    std::vector<std::string> prompts;
};

Script& script() {
    static Script s;
    return s;
}

class AKDeviceLocatorConfirmationUtility : public KQObject, public AKDeviceLocatorConfirmationProtocol {
    KQ_CLASS(AKDeviceLocatorConfirmationUtility, KQObject)

public:
    void showConfirmationForAccountMessageButtonTitlePresentingViewControllerCompletion(
        const std::shared_ptr<ATAccount>& account, const std::string& message, const std::string& buttonTitle,
        const std::shared_ptr<UXViewController>&, Completion completion) override {
        auto& s = script();
        std::lock_guard lock(s.mutex);
        // Without an account the name part is empty, giving "|message|title". The prompt is
        // recorded before the completion is looked at, so one without a completion is listed too.
        s.prompts.push_back((account ? account->username() : std::string()) + "|" + message + "|" + buttonTitle);
        if (!completion) return;
        // The answer is copied under the lock, so a later setAnswer does not change it. Queuing
        // the completion, instead of calling it here, lets it use the testing functions without
        // locking the mutex twice.
        KQQueue::main()->async([completion, cancelled = s.cancelled, token = s.token] { completion(cancelled, token); });
    }
};

}  // namespace

KQ_REGISTER_CLASS(AKDeviceLocatorConfirmationUtility)

namespace AKDeviceLocatorConfirmationTesting {

void setAnswer(bool cancelled, std::optional<std::string> token) {
    std::lock_guard lock(script().mutex);
    script().cancelled = cancelled;
    script().token = std::move(token);
}
std::vector<std::string> prompts() {
    std::lock_guard lock(script().mutex);
    return script().prompts;
}
void reset() {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    s.cancelled = false;
    s.token = std::string("token");
    s.prompts.clear();
}

}  // namespace AKDeviceLocatorConfirmationTesting
