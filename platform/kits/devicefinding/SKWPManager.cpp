/*
 * Plays the device-finding service from a script. The manager's methods record their call, then
 * answer with the values the SKWPTesting functions have set: enabling returns its error at once,
 * the other three answer through a completion on a serial queue. Both sides share one Script
 * behind one mutex, and a test calls reset to return it to its defaults.
 */
#include "platform/kits/devicefinding/SKWPManager.h"

#include <mutex>

#include "platform/dispatch/KQQueue.h"

namespace {

struct Script {
    std::mutex mutex;
    int64_t state = SKWPStateEnabled;
    KQErrorRef stateError;
    KQErrorRef enableError;
    bool supported = false;
    KQErrorRef supportedError;
    KQErrorRef markError;
    bool never = false;
    std::vector<std::string> calls;
    std::string lastToken;
};

Script& script() {
    static Script s;
    return s;
}

// Serial, and filled while the script's lock is held, so answers arrive in the same order as the
// calls were recorded.
KQQueueRef answerQueue() {
    static KQQueueRef queue = KQQueue::serial("com.kq.devicefinding.answers");
    return queue;
}

class SKWPManager : public KQObject, public SKWPManagerProtocol {
    KQ_CLASS(SKWPManager, KQObject)

public:
    void skwpStateWithCompletion(std::function<void(int64_t, KQErrorRef)> completion) override {
        auto& s = script();
        std::lock_guard lock(s.mutex);
        s.calls.push_back("state");
        // The call is recorded before this check, so a query left without an answer still shows in
        // calls().
        if (s.never || !completion) return;
        // State and error are copied now, under the lock: a setState made before the answer runs
        // does not alter it, and the completion may call SKWPTesting freely.
        answerQueue()->async([completion, state = s.state, error = s.stateError] { completion(state, error); });
    }
    // Answers through its return value and does not look at never, so it returns even while the
    // queries are silenced.
    KQErrorRef enableSKWPInContext(int64_t context) override {
        auto& s = script();
        std::lock_guard lock(s.mutex);
        s.calls.push_back("enable " + std::to_string(context));
        return s.enableError;
    }
    void markAsMissingSupportedForPairedDeviceWithDUIDWithCompletion(const std::string& duid,
                                                                     std::function<void(bool, KQErrorRef)> completion) override {
        auto& s = script();
        std::lock_guard lock(s.mutex);
        s.calls.push_back("supported " + duid);
        if (s.never || !completion) return;
        answerQueue()->async([completion, supported = s.supported, error = s.supportedError] { completion(supported, error); });
    }
    void markPairedDeviceWithDUIDAsMissingUsingTokenWithCompletion(const std::string& duid, const std::string& token,
                                                                 std::function<void(KQErrorRef)> completion) override {
        auto& s = script();
        std::lock_guard lock(s.mutex);
        s.calls.push_back("markAsMissing " + duid);
        // Each marking overwrites the token, so only the latest is kept, while calls() goes on
        // listing every DUID.
        s.lastToken = token;
        // Does not look at never either: marking answers even while the state and support queries
        // stay silent.
        if (!completion) return;
        answerQueue()->async([completion, error = s.markError] { completion(error); });
    }
};

}  // namespace

KQ_REGISTER_CLASS(SKWPManager)

namespace SKWPTesting {

void setState(int64_t state, KQErrorRef error) {
    std::lock_guard lock(script().mutex);
    // State and error change under the same lock, so a query does not pair a new state with an old
    // error.
    script().state = state;
    script().stateError = std::move(error);
}
void setEnableError(KQErrorRef error) {
    std::lock_guard lock(script().mutex);
    script().enableError = std::move(error);
}
void setMarkAsMissingSupported(bool supported, KQErrorRef error) {
    std::lock_guard lock(script().mutex);
    script().supported = supported;
    script().supportedError = std::move(error);
}
void setMarkAsMissingError(KQErrorRef error) {
    std::lock_guard lock(script().mutex);
    script().markError = std::move(error);
}
void setAnswersNever(bool never) {
    std::lock_guard lock(script().mutex);
    script().never = never;
}
std::vector<std::string> calls() {
    std::lock_guard lock(script().mutex);
    return script().calls;
}
std::string lastToken() {
    std::lock_guard lock(script().mutex);
    return script().lastToken;
}
// Everything goes back under one lock, so a concurrent call does not see a half-reset script.
// Answers already queued hold their own copies and are still delivered with the old values.
void reset() {
    auto& s = script();
    std::lock_guard lock(s.mutex);
    s.state = SKWPStateEnabled;
    s.stateError = nullptr;
    s.enableError = nullptr;
    s.supported = false;
    s.supportedError = nullptr;
    s.markError = nullptr;
    s.never = false;
    s.calls.clear();
    s.lastToken.clear();
}

}  // namespace SKWPTesting
