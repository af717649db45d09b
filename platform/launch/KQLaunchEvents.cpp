#include "platform/launch/KQLaunchEvents.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/launch/KQActivityHost.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpraBackend.h"

const char* const KQLaunchEventNameKey = "Notification";
const char* const KQLaunchMatchingStream = "com.orvane.tollerd.matching";
const char* const KQLaunchDistributedMatchingStream = "com.orvane.fanoutd.matching";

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
    // Set at check-in: run-time registrations change the host's matching.
    std::string hostLabel;
    // Run-time registrations made before check-in, to hand over then.
    std::vector<MatchRule> runtime;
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

bool sameEvent(const MatchRule& rule, const std::string& stream, const std::string& eventName) {
    return rule.stream == stream && rule.eventName == eventName;
}

void tellHost(const std::string& label, const MatchRule& rule, bool add) {
    KQDictionary message{{"op", "matching-set"}, {"label", label}, {"stream", rule.stream}, {"event", rule.eventName}};
    if (add) message.set("notification", rule.notificationName);
    auto reply = KQLaunchHostClient::request(std::move(message));
    if (!reply || !reply->get("ok").boolValue()) {
        static const KQLogHandle log = KQLogCreate("com.kq.launch", "events");
        KQLogError(log, "the launch host refused launch event %{public}@ on %{public}@",
                   rule.eventName, rule.stream);
    }
}

}  // namespace

void KQLaunchEvents::setEventDescriptor(const std::string& stream, const std::string& eventName,
                                        const std::optional<KQDictionary>& descriptor) {
    const std::string notification = descriptor ? descriptor->get(KQLaunchEventNameKey).stringValue() : std::string();
    const bool add = !notification.empty();
    const MatchRule rule{stream, notification, eventName};
    auto& st = state();
    std::string label;
    bool subscribe = false;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        label = st.hostLabel;
        if (label.empty()) {
            std::erase_if(st.rules, [&](const MatchRule& r) { return sameEvent(r, stream, eventName); });
            std::erase_if(st.runtime, [&](const MatchRule& r) { return sameEvent(r, stream, eventName); });
            if (add) {
                st.rules.push_back(rule);
                st.runtime.push_back(rule);
                subscribe = !st.listening;
                st.listening = true;
            }
        }
    }
    if (!label.empty()) {
        tellHost(label, rule, add);
        return;
    }
    if (subscribe) kq::detail::addKelpraPostListener(onKelpraPost);
}

void kq::detail::attachLaunchEventsToHost(const std::string& label) {
    if (label.empty()) return;
    auto& st = state();
    std::vector<MatchRule> handOver;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.hostLabel = label;
        handOver.swap(st.runtime);
        for (const auto& rule : handOver)
            std::erase_if(st.rules, [&](const MatchRule& r) { return sameEvent(r, rule.stream, rule.eventName); });
    }
    for (const auto& rule : handOver) tellHost(label, rule, true);
}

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

std::vector<std::pair<std::string, std::string>> KQLaunchTesting::matchingRules(const std::string& stream) {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::vector<std::pair<std::string, std::string>> rules;
    for (const auto& rule : st.rules)
        if (rule.stream == stream) rules.emplace_back(rule.eventName, rule.notificationName);
    return rules;
}

void KQLaunchTesting::reset() {
    std::map<std::string, Stream> dropped;  // handlers released outside the lock
    {
        auto& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        dropped.swap(st.streams);
        st.rules.clear();
        st.runtime.clear();
        st.hostLabel.clear();
    }
    for (auto& [name, s] : dropped)
        if (s.attachment) s.attachment->live->store(false);
}
