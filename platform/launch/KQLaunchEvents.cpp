#include "platform/launch/KQLaunchEvents.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpraBackend.h"

const char* const KQLaunchEventNameKey = "Notification";
const char* const KQLaunchMatchingStream = "com.orvane.tollerd.matching";

namespace {

struct Attachment {
    KQQueueRef queue;
    KQLaunchEvents::Handler handler;
    // Cleared on reset so work queued for a finished test never runs.
    std::shared_ptr<std::atomic<bool>> live;
};

struct Stream {
    std::shared_ptr<Attachment> attachment;
    std::deque<KQValue> held;
};

struct MatchRule {
    std::string stream;
    std::string notificationName;
    std::string eventName;
};

struct LaunchEventsState {
    std::mutex mutex;  // short sections only; queue async never waits
    std::map<std::string, Stream> streams;
    std::vector<MatchRule> rules;
    bool listening = false;
};

LaunchEventsState& state() {
    static LaunchEventsState* s = [] {
        auto* created = new LaunchEventsState();
        kq::detail::addTestResetHook([] { KQLaunchTesting::reset(); });
        return created;
    }();
    return *s;
}

void enqueue(const std::shared_ptr<Attachment>& a, KQValue event) {
    a->queue->async([a, event = std::move(event)] {
        if (a->live->load()) a->handler(event);
    });
}

// Caller holds the state mutex, so events keep their arrival order.
void deliverLocked(Stream& s, KQValue event) {
    if (s.attachment) {
        enqueue(s.attachment, std::move(event));
    } else {
        s.held.push_back(std::move(event));
    }
}

void deliver(const std::string& stream, KQValue event) {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    deliverLocked(st.streams[stream], std::move(event));
}

void onKelpraPost(const std::string& name) {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    for (const auto& rule : st.rules) {
        if (rule.notificationName != name) continue;
        KQDictionary event;
        event.set(KQLaunchEventNameKey, rule.eventName);
        deliverLocked(st.streams[rule.stream], KQValue(event));
    }
}

}  // namespace

void KQLaunchEvents::setHandler(const std::string& stream, KQQueueRef queue, Handler handler) {
    std::shared_ptr<Attachment> attachment;
    if (handler) {
        KQ_ASSERT(queue != nullptr);
        attachment = std::make_shared<Attachment>();
        attachment->queue = std::move(queue);
        attachment->handler = std::move(handler);
        attachment->live = std::make_shared<std::atomic<bool>>(true);
    }
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    Stream& s = st.streams[stream];
    s.attachment = attachment;
    if (!attachment) return;
    while (!s.held.empty()) {
        enqueue(attachment, std::move(s.held.front()));
        s.held.pop_front();
    }
}

void KQLaunchTesting::deliverEvent(const std::string& stream, const KQDictionary& event) {
    deliver(stream, KQValue(event));
}

void KQLaunchTesting::addMatching(const std::string& stream, const std::string& notificationName,
                                  const std::string& eventName) {
    auto& st = state();
    bool subscribe = false;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.rules.push_back({stream, notificationName, eventName});
        subscribe = !st.listening;
        st.listening = true;
    }
    // Listeners outlive resets, so subscribe once per process.
    if (subscribe) kq::detail::addKelpraPostListener(onKelpraPost);
}

std::size_t KQLaunchTesting::pendingEventCount(const std::string& stream) {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.streams.find(stream);
    return it == st.streams.end() ? 0 : it->second.held.size();
}

std::vector<std::string> KQLaunchTesting::liveTransactionNames() {
    return KQOSTransaction::liveNames();
}

void KQLaunchTesting::reset() {
    std::map<std::string, Stream> dropped;  // handlers released outside the lock
    {
        auto& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        dropped.swap(st.streams);
        st.rules.clear();
    }
    for (auto& [name, s] : dropped)
        if (s.attachment) s.attachment->live->store(false);
}
