#include "platform/launch/KQUserAlert.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/log/KQLog.h"

namespace {

constexpr size_t kJournalLimit = 4096;

struct Pending {
    KQUserAlertRequest request;
    KQUserAlert::Response response;
};

struct AlertState {
    std::mutex mutex;
    std::vector<KQUserAlertRequest> shown;
    std::vector<Pending> pending;
    std::function<std::optional<KQUserAlertResponse>(const KQUserAlertRequest&)> responder;
};

AlertState& state() {
    static AlertState* s = [] {
        auto* created = new AlertState();
        kq::detail::addTestResetHook([] { KQUserAlertTesting::reset(); });
        return created;
    }();
    return *s;
}

const KQLogHandle& alertLog() {
    static const KQLogHandle handle = KQLogCreate("kq", "useralert");
    return handle;
}

void deliver(KQUserAlert::Response response, KQUserAlertResponse answer) {
    if (!response) return;
    KQQueue::main()->async([response = std::move(response), answer] { response(answer); });
}

}  // namespace

void KQUserAlert::displayAlert(KQUserAlertRequest request, Response response) {
    KQLogDefault(alertLog(), "User alert: %{public}@ - %{public}@", request.header, request.message);
    auto& st = state();
    std::function<std::optional<KQUserAlertResponse>(const KQUserAlertRequest&)> responder;
    {
        std::lock_guard lock(st.mutex);
        if (st.shown.size() >= kJournalLimit) st.shown.erase(st.shown.begin());
        st.shown.push_back(request);
        responder = st.responder;
    }
    if (responder) {
        if (auto answer = responder(request)) return deliver(std::move(response), *answer);
    }
    std::lock_guard lock(st.mutex);
    if (st.pending.size() >= kJournalLimit) st.pending.erase(st.pending.begin());
    st.pending.push_back({std::move(request), std::move(response)});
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
    KQUserAlert::Response callback;
    {
        std::lock_guard lock(state().mutex);
        auto& pending = state().pending;
        if (index >= pending.size()) return;
        callback = std::move(pending[index].response);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    }
    deliver(std::move(callback), response);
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
}
