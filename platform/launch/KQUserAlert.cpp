#include "platform/launch/KQUserAlert.h"

#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/log/KQLog.h"

struct KQUserNotification::Waiter {
    KQSemaphoreRef answered = KQSemaphore::create(0);
    std::mutex mutex;
    std::optional<KQUserAlertResponse> answer;
    bool waited = false;
    bool cancelled = false;
    std::function<void(uint32_t)> handler;
};

namespace {

constexpr size_t kJournalLimit = 4096;

struct Pending {
    KQUserAlertRequest request;
    KQUserAlert::Response response;
    std::shared_ptr<KQUserNotification::Waiter> waiter;  // notification alerts
};

struct AlertState {
    std::mutex mutex;
    std::vector<KQUserAlertRequest> shown;
    std::vector<Pending> pending;
    std::function<std::optional<KQUserAlertResponse>(const KQUserAlertRequest&)> responder;
    std::vector<int32_t> creationFailures;
    std::vector<int32_t> waitFailures;
};

AlertState& state() {
    static AlertState* s = [] {
        auto* created = new AlertState();
        kq::detail::addTestResetHook([] { KQUserAlertTesting::reset(); });
        return created;
    }();
    return *s;
}

KQ_LOG_HANDLE(alertLog, "kq", "useralert")

void deliver(Pending answered, KQUserAlertResponse answer) {
    if (answered.waiter) {
        std::function<void(uint32_t)> handler;
        {
            std::lock_guard lock(answered.waiter->mutex);
            if (answered.waiter->cancelled) return;
            answered.waiter->answer = answer;
            handler = std::exchange(answered.waiter->handler, nullptr);
        }
        if (handler) {
            KQQueue::main()->async([handler = std::move(handler), answer] { handler(static_cast<uint32_t>(answer)); });
            return;
        }
        answered.waiter->answered->signal();
        return;
    }
    if (!answered.response) return;
    KQQueue::main()->async([response = std::move(answered.response), answer] { response(answer); });
}

void show(Pending pending) {
    KQLogDefault(alertLog(), "User alert: %{public}@ - %{public}@", pending.request.header, pending.request.message);
    auto& st = state();
    std::function<std::optional<KQUserAlertResponse>(const KQUserAlertRequest&)> responder;
    {
        std::lock_guard lock(st.mutex);
        if (st.shown.size() >= kJournalLimit) st.shown.erase(st.shown.begin());
        st.shown.push_back(pending.request);
        responder = st.responder;
    }
    if (responder) {
        if (auto answer = responder(pending.request)) return deliver(std::move(pending), *answer);
    }
    std::lock_guard lock(st.mutex);
    if (st.pending.size() >= kJournalLimit) st.pending.erase(st.pending.begin());
    st.pending.push_back(std::move(pending));
}

// Under the state lock: the next failure a test scripted, if any.
std::optional<int32_t> takeScriptedFailure(std::vector<int32_t>& failures) {
    if (failures.empty()) return std::nullopt;
    const int32_t failure = failures.front();
    failures.erase(failures.begin());
    return failure;
}

std::string stringEntry(const KQDictionary& dictionary, const char* key) {
    const KQValue value = dictionary.get(key);
    return value.isString() ? value.stringValue() : std::string();
}

}  // namespace

void KQUserAlert::displayAlert(KQUserAlertRequest request, Response response) {
    show({std::move(request), std::move(response), nullptr});
}

std::shared_ptr<KQUserNotification> KQUserNotification::create(double timeout, int32_t level,
                                                                const KQDictionary& dictionary, int32_t* error) {
    auto& st = state();
    {
        std::lock_guard lock(st.mutex);
        if (auto failure = takeScriptedFailure(st.creationFailures)) {
            if (error) *error = *failure;
            return nullptr;
        }
    }
    if (error) *error = 0;
    KQUserAlertRequest request{stringEntry(dictionary, KQUserNotificationAlertHeaderKey),
                               stringEntry(dictionary, KQUserNotificationAlertMessageKey),
                               stringEntry(dictionary, KQUserNotificationDefaultButtonTitleKey),
                               stringEntry(dictionary, KQUserNotificationAlternateButtonTitleKey),
                               dictionary.get(KQUserNotificationAlertTopMostKey).boolValue(),
                               dictionary.get(KQUserNotificationKeepOnUnlockKey).boolValue(),
                               level,
                               timeout,
                               stringEntry(dictionary, KQUserNotificationOtherButtonTitleKey)};
    auto waiter = std::make_shared<Waiter>();
    show({std::move(request), nullptr, waiter});
    return std::shared_ptr<KQUserNotification>(new KQUserNotification(std::move(waiter)));
}

KQUserNotification::~KQUserNotification() = default;

int32_t KQUserNotification::receiveResponse(double timeout, uint32_t* responseFlags) {
    auto& st = state();
    {
        std::lock_guard lock(st.mutex);
        if (auto failure = takeScriptedFailure(st.waitFailures)) return *failure;
    }
    {
        std::lock_guard lock(waiter_->mutex);
        if (waiter_->waited) return KQUserNotificationWaitTimedOut;
    }
    if (!waiter_->answered->wait(timeout > 0 ? timeout : std::numeric_limits<double>::infinity()))
        return KQUserNotificationWaitTimedOut;
    std::lock_guard lock(waiter_->mutex);
    if (waiter_->cancelled) return KQUserNotificationWaitTimedOut;
    waiter_->waited = true;
    if (responseFlags) *responseFlags = static_cast<uint32_t>(waiter_->answer.value_or(KQUserAlertResponse::Cancel));
    return 0;
}

void KQUserNotification::setResponseHandler(std::function<void(uint32_t responseFlags)> handler) {
    std::optional<KQUserAlertResponse> answer;
    {
        std::lock_guard lock(waiter_->mutex);
        if (waiter_->cancelled || waiter_->waited) return;
        if (!waiter_->answer) {
            waiter_->handler = std::move(handler);
            return;
        }
        waiter_->waited = true;
        answer = waiter_->answer;
    }
    if (handler) KQQueue::main()->async([handler = std::move(handler), answer] { handler(static_cast<uint32_t>(*answer)); });
}

void KQUserNotification::cancel() {
    {
        std::lock_guard lock(waiter_->mutex);
        waiter_->cancelled = true;
        waiter_->handler = nullptr;
    }
    waiter_->answered->signal();  // a waiter wakes up without an answer
    std::vector<Pending> dropped;
    std::lock_guard lock(state().mutex);
    auto& pending = state().pending;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->waiter == waiter_) {
            dropped.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<KQUserAlertRequest> KQUserAlertTesting::alerts() {
    std::lock_guard lock(state().mutex);
    return state().shown;
}

size_t KQUserAlertTesting::pendingAlertCount() {
    std::lock_guard lock(state().mutex);
    return state().pending.size();
}

void KQUserAlertTesting::respond(size_t index, KQUserAlertResponse response) {
    Pending answered;
    {
        std::lock_guard lock(state().mutex);
        auto& pending = state().pending;
        if (index >= pending.size()) return;
        answered = std::move(pending[index]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    }
    deliver(std::move(answered), response);
}

void KQUserAlertTesting::setResponder(
    std::function<std::optional<KQUserAlertResponse>(const KQUserAlertRequest&)> responder) {
    std::lock_guard lock(state().mutex);
    state().responder = std::move(responder);
}

void KQUserAlertTesting::reset() {
    std::vector<Pending> dropped;
    std::lock_guard lock(state().mutex);
    state().shown.clear();
    dropped.swap(state().pending);
    state().responder = nullptr;
    state().creationFailures.clear();
    state().waitFailures.clear();
}

void KQUserAlertTesting::failNextCreation(int32_t error) {
    std::lock_guard lock(state().mutex);
    state().creationFailures.push_back(error);
}

void KQUserAlertTesting::failNextWait(int32_t error) {
    std::lock_guard lock(state().mutex);
    state().waitFailures.push_back(error);
}
