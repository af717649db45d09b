/*
 * Answers ticket requests from a state that the test face fills in. One mutex guards the ticket,
 * the queued failures and the request count, and both classes reach them through state(). A
 * request is counted first, then refused for a non-null allocator, then given the oldest queued
 * failure, and only then served the ticket.
 */
#include "platform/security/KQInstallAuthorization.h"

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/core/KQShared.h"
#include "platform/security/KQInstallAuthorizationTesting.h"

namespace {

struct TicketState {
    std::mutex mutex;
    std::optional<KQData> ticket;
    // Used in the order they were queued, one for each request that gets that far.
    std::deque<std::pair<int32_t, KQErrorRef>> failures;
    int requests = 0;
};

TicketState& state() {
    // Allocated once and never freed, so it stays usable while the process exits.
    static TicketState* s = [] {
        auto* created = new TicketState();
        kq::detail::addTestResetHook([] { KQInstallAuthorizationTesting::reset(); });
        return created;
    }();
    return *s;
}

}  // namespace

int32_t KQInstallAuthorization::createSSOServiceTicket(const void* allocator, KQData* ticket, KQErrorRef* error) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    ++s.requests;
    int32_t status = 0;
    KQErrorRef failure;
    // Comes before the queue is looked at, so a request refused here uses up no scripted failure.
    if (allocator) {
        status = KQInstallAuthorizationNoService;
        failure = KQError::make(KQInstallAuthorizationErrorDomain, status,
                                {{KQLocalizedDescriptionKey, "only the default allocator is supported"}});
    } else if (!s.failures.empty()) {
        std::tie(status, failure) = s.failures.front();
        s.failures.pop_front();
    } else if (!s.ticket) {
        status = KQInstallAuthorizationNoService;
        failure = KQError::make(KQInstallAuthorizationErrorDomain, status,
                                {{KQLocalizedDescriptionKey, "no sign-on service"}});
    }
    if (status != 0) {
        // `ticket` is left untouched on failure.
        if (error) *error = failure;
        return status;
    }
    // Copied, not moved: later requests get the same ticket.
    if (ticket) *ticket = *s.ticket;
    if (error) *error = nullptr;
    return 0;
}

void KQInstallAuthorizationTesting::setTicket(std::optional<KQData> ticket) {
    std::lock_guard lock(state().mutex);
    state().ticket = std::move(ticket);
}

void KQInstallAuthorizationTesting::failNextRequest(int32_t status, KQErrorRef error) {
    std::lock_guard lock(state().mutex);
    state().failures.emplace_back(status, std::move(error));
}

int KQInstallAuthorizationTesting::requestCount() {
    std::lock_guard lock(state().mutex);
    return state().requests;
}

void KQInstallAuthorizationTesting::reset() {
    std::lock_guard lock(state().mutex);
    state().ticket.reset();
    state().failures.clear();
    state().requests = 0;
}
