/*
 * Keeps the process's power assertions, their journal and a power log in one locked PowerState,
 * and answers queries from it. createWithProperties validates the request, files a Held entry and,
 * for a positive timeout, starts a timer. An entry leaves the map through release, timedOut or a
 * test reset, whichever gets the mutex first. Journal entries are added under the same lock that
 * changes the map, so their order matches the changes. Logging is done without the lock.
 */
#include "platform/launch/KQPowerAssertion.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQPowerLog.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/log/KQLog.h"

const char* const KQPowerAssertionNameKey = "AssertName";
const char* const KQPowerAssertionTypeKey = "AssertType";
const char* const KQPowerAssertionTimeoutKey = "TimeoutSeconds";
const char* const KQPowerAssertionTimeoutActionKey = "TimeoutAction";
const char* const KQPowerAssertionTimeoutActionRelease = "TimeoutActionRelease";
const char* const KQPowerAssertionTypePreventUserIdleSystemSleep = "PreventUserIdleSystemSleep";
const char* const KQPowerAssertionTypePreventSystemSleep = "PreventSystemSleep";
const char* const KQPowerAssertionTypePreventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
const char* const KQPowerAssertionTypeNoIdleSleep = "NoIdleSleepAssertion";

namespace {

// The journal keeps the newest entries only, so a long-running daemon stays bounded.
constexpr size_t kJournalLimit = 4096;

KQ_LOG_HANDLE(logHandle, "kq", "power")

struct Held {
    std::string name;
    std::string type;
    KQDictionary properties;
    KQTimerSourceRef timeout;
};

struct PowerState {
    std::mutex mutex;  // short sections only
    // 0 stands for no assertion, so numbering starts at 1.
    KQPowerAssertionID nextIdentifier = 1;
    std::map<KQPowerAssertionID, Held> held;  // identifiers grow, so this is creation order
    std::vector<KQPowerAssertionEvent> events;
    std::vector<KQPowerLogEvent> powerLog;
    // One-shot: the next create with valid arguments clears it and fails.
    bool failNext = false;
    // Serial queue for timeouts, made when the first timed assertion needs it and dropped by
    // reset.
    KQQueueRef queue;
};

PowerState& powerState() {
    static PowerState* s = [] {
        auto* created = new PowerState();
        kq::detail::addTestResetHook([] { KQPowerTesting::reset(); });
        return created;
    }();
    return *s;
}

// Once the limit is reached, each addition first drops the oldest entry: the 4097th pushes out the
// first and the size stays 4096. Erasing at the front shifts the rest, so adding to a full journal
// takes linear time.
template <class T>
void appendBounded(std::vector<T>& journal, T entry) {
    if (journal.size() >= kJournalLimit) journal.erase(journal.begin());
    journal.push_back(std::move(entry));
}

bool knownType(const std::string& type) {
    return type == KQPowerAssertionTypePreventUserIdleSystemSleep || type == KQPowerAssertionTypePreventSystemSleep ||
           type == KQPowerAssertionTypePreventUserIdleDisplaySleep || type == KQPowerAssertionTypeNoIdleSleep;
}

// Runs on the timeout queue. release may have taken the entry while this was waiting for the lock;
// then there is nothing to end and no second closing event is journaled.
void timedOut(KQPowerAssertionID identifier) {
    auto& st = powerState();
    std::string name;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.held.find(identifier);
        if (it == st.held.end()) return;
        name = it->second.name;
        appendBounded(st.events, KQPowerAssertionEvent{KQPowerAssertionEventKind::TimedOut, identifier, name,
                                                       it->second.type, it->second.properties});
        if (it->second.timeout) it->second.timeout->cancel();
        st.held.erase(it);
    }
    KQLogDefault(logHandle(), "Power assertion %u %{public}@ timed out and was released", identifier, name);
}

}  // namespace

const char* KQPowerReturnDescription(KQPowerReturn status) {
    switch (status) {
    case KQPowerReturn::Success: return "Success";
    case KQPowerReturn::BadArgument: return "BadArgument";
    case KQPowerReturn::NotFound: return "NotFound";
    case KQPowerReturn::Error: return "Error";
    }
    // Reached only for a value outside the enumeration, for example one cast from an integer.
    return "Error";
}

KQPowerReturn KQPowerAssertion::createWithProperties(const KQDictionary& properties, KQPowerAssertionID* identifier) {
    // Cleared first, so a caller sees 0 after any failure.
    if (identifier) *identifier = 0;
    const std::string name = properties.get(KQPowerAssertionNameKey).stringValue();
    const std::string type = properties.get(KQPowerAssertionTypeKey).stringValue();
    KQValue timeoutValue = properties.get(KQPowerAssertionTimeoutKey);
    KQValue action = properties.get(KQPowerAssertionTimeoutActionKey);
    // A missing or non-numeric timeout counts as 0, which means held until release. A value of 30
    // starts a timer; -1 and infinity are refused below.
    const double timeout = timeoutValue.isNumber() ? timeoutValue.doubleValue() : 0;
    // The only action accepted is release at the timeout, which is also what happens when none is
    // given. A null identifier is refused, since the caller would never learn which assertion to
    // release.
    if (!identifier || name.empty() || !knownType(type) || !std::isfinite(timeout) || timeout < 0 ||
        (!action.isNil() && action.stringValue() != KQPowerAssertionTimeoutActionRelease)) {
        KQLogError(logHandle(), "Refusing power assertion %{public}@ of type %{public}@", name, type);
        return KQPowerReturn::BadArgument;
    }
    auto& st = powerState();
    KQPowerAssertionID made;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // The forced failure uses up no identifier and journals nothing.
        if (st.failNext) {
            st.failNext = false;
            made = 0;
        } else {
            made = st.nextIdentifier++;
            // If the counter wraps round to 0, that value is skipped because it marks failure.
            if (st.nextIdentifier == 0) st.nextIdentifier = 1;
            Held& h = st.held[made];
            h.name = name;
            h.type = type;
            h.properties = properties;
            if (timeout > 0) {
                if (!st.queue) st.queue = KQQueue::serial("KQPowerAssertion");
                h.timeout = KQTimerSource::create(st.queue, KQClockKind::Continuous, timeout, 0, 0);
                // Captures the number, not the entry, so a late timeout looks it up again and
                // finds nothing if it was released. Even a very short timeout must wait for the
                // lock held here, so Created is journaled before TimedOut.
                h.timeout->setEventHandler([made] { timedOut(made); });
                h.timeout->resume();
            }
            appendBounded(st.events,
                          KQPowerAssertionEvent{KQPowerAssertionEventKind::Created, made, name, type, properties});
        }
    }
    if (made == 0) {
        KQLogError(logHandle(), "Power assertion %{public}@ could not be created", name);
        return KQPowerReturn::Error;
    }
    *identifier = made;
    KQLogDefault(logHandle(), "Power assertion %u %{public}@ (%{public}@) created", made, name, type);
    return KQPowerReturn::Success;
}

KQPowerReturn KQPowerAssertion::create(const std::string& type, const std::string& name,
                                       KQPowerAssertionID* identifier) {
    // Gives no timeout, so the assertion stays until release.
    KQDictionary properties;
    properties.set(KQPowerAssertionTypeKey, type);
    properties.set(KQPowerAssertionNameKey, name);
    return createWithProperties(properties, identifier);
}

KQPowerReturn KQPowerAssertion::release(KQPowerAssertionID identifier) {
    if (identifier == 0) return KQPowerReturn::BadArgument;
    auto& st = powerState();
    // Moved out of the map so that the name can be logged, and the entry destroyed, after
    // unlocking.
    Held dropped;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.held.find(identifier);
        // Also the answer for a second release, or for one after the timeout has ended the
        // assertion.
        if (it == st.held.end()) return KQPowerReturn::NotFound;
        dropped = std::move(it->second);
        st.held.erase(it);
        if (dropped.timeout) dropped.timeout->cancel();
        appendBounded(st.events, KQPowerAssertionEvent{KQPowerAssertionEventKind::Released, identifier, dropped.name,
                                                       dropped.type, dropped.properties});
    }
    KQLogDefault(logHandle(), "Power assertion %u %{public}@ released", identifier, dropped.name);
    return KQPowerReturn::Success;
}

bool KQPowerAssertion::isIdleSleepPrevented() {
    auto& st = powerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    // An assertion that only keeps the display awake does not count; one of the other three types
    // is enough.
    for (const auto& [identifier, h] : st.held)
        if (h.type != KQPowerAssertionTypePreventUserIdleDisplaySleep) return true;
    return false;
}

void KQPowerLog::logRegisteredEvent(int64_t agent, const std::string& eventName, const KQDictionary& payload,
                                    const KQDictionary& options) {
    auto& st = powerState();
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // The time is taken under the lock, so entries stand in the order they were stamped.
        appendBounded(st.powerLog, KQPowerLogEvent{agent, eventName, payload, options, KQDate::now()});
    }
    KQLogDebug(logHandle(), "Power log event %{public}@ of agent %lld: %@", eventName,
               static_cast<long long>(agent), payload.description());
}

std::vector<KQPowerAssertionEvent> KQPowerTesting::assertionEvents() {
    auto& st = powerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.events;
}

std::vector<KQHeldPowerAssertion> KQPowerTesting::heldAssertions() {
    auto& st = powerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::vector<KQHeldPowerAssertion> list;
    for (const auto& [identifier, h] : st.held) list.push_back({identifier, h.name, h.type});
    return list;
}

void KQPowerTesting::failNextCreate() {
    auto& st = powerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failNext = true;
}

std::vector<KQPowerLogEvent> KQPowerTesting::powerLogEvents() {
    auto& st = powerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.powerLog;
}

void KQPowerTesting::reset() {
    // Declared before the lock, so it is destroyed after it: the entries and their timers go away
    // with the mutex free.
    std::map<KQPowerAssertionID, Held> dropped;
    auto& st = powerState();
    std::lock_guard<std::mutex> lock(st.mutex);
    for (auto& [identifier, h] : st.held)
        if (h.timeout) h.timeout->cancel();
    dropped.swap(st.held);
    st.events.clear();
    st.powerLog.clear();
    st.failNext = false;
    // Numbering starts over, so the first assertion after a reset is 1 again.
    st.nextIdentifier = 1;
    st.queue.reset();
}
