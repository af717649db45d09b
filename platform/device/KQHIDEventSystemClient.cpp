/*
 * Delivers injected key events to the clients that match the sending device and are scheduled on a
 * queue. A shared registry holds the clients weakly, next to a journal of schedule, unschedule and
 * release steps. An event is filtered when it is injected and then queued to the client, where the
 * schedule is checked again before the callback runs. The registry's mutex and a client's mutex
 * are not held together, so code here must let go of one before it takes the other.
 */
#include "platform/device/KQHIDEventSystemClient.h"

#include <algorithm>
#include <string>

#include "platform/core/KQShared.h"

namespace {
struct EventSystem {
    std::mutex mutex;
    bool failNext = false;
    std::vector<std::weak_ptr<KQHIDEventSystemClient>> clients;
    std::vector<std::string> journal;
};
EventSystem& events() {
    return *KQShared<EventSystem>::get([] { return std::make_shared<EventSystem>(); });
}
// Takes the registry's mutex, so callers must not hold it. Off any queue the label is "?", as in
// "release on ?".
void record(const std::string& what) {
    auto current = KQQueue::current();
    auto& e = events();
    std::lock_guard lock(e.mutex);
    e.journal.push_back(what + " on " + (current ? current->label() : std::string("?")));
}
}  // namespace

KQHIDEvent KQHIDEvent::keyboardEvent(int64_t usagePage, int64_t usage, bool down) {
    KQHIDEvent event;
    event.usagePage_ = usagePage;
    event.usage_ = usage;
    event.down_ = down ? 1 : 0;
    return event;
}

int64_t KQHIDEvent::integerValue(KQHIDEventField field) const {
    switch (field) {
        case KQHIDEventField::KeyboardUsagePage: return usagePage_;
        case KQHIDEventField::KeyboardUsage: return usage_;
        case KQHIDEventField::KeyboardDown: return down_;
    }
    return 0;
}

std::shared_ptr<KQHIDEventSystemClient> KQHIDEventSystemClient::create() {
    auto& e = events();
    std::lock_guard lock(e.mutex);
    // The refusal is used up by one call: the next create() succeeds again.
    if (e.failNext) {
        e.failNext = false;
        return nullptr;
    }
    auto client = std::make_shared<KQHIDEventSystemClient>(PrivateTag{});
    e.clients.push_back(client);
    return client;
}

KQHIDEventSystemClient::~KQHIDEventSystemClient() { record("release"); }

void KQHIDEventSystemClient::setMatching(const KQDictionary& matching) {
    std::lock_guard lock(mutex_);
    matching_ = matching;
}

void KQHIDEventSystemClient::setMatchingMultiple(const KQArray& matchings) {
    std::lock_guard lock(mutex_);
    matchings_ = matchings;
}

// Reads the matchings without locking, so the caller must hold mutex_; locking here again would
// deadlock. The single matching and the list are alternatives, and setting one does not clear the
// other.
bool KQHIDEventSystemClient::matches(int64_t deviceUsagePage, int64_t deviceUsage) const {
    if (matching_.get(KQHIDDeviceUsagePageKey).integerValue() == deviceUsagePage &&
        matching_.get(KQHIDDeviceUsageKey).integerValue() == deviceUsage)
        return true;
    // The list under the usage key is compared with the device's usage page, not its usage: with
    // {DeviceUsage: [11, 12]}, a device of page 12 matches whatever its usage is.
    for (size_t i = 0; i < matchings_.count(); ++i) {
        const KQValue pages = matchings_.get(i).dictionaryValue().get(KQHIDDeviceUsageKey);
        const KQArray list = pages.arrayValue();
        for (size_t j = 0; j < list.count(); ++j)
            if (list.get(j).integerValue() == deviceUsagePage) return true;
    }
    return false;
}

void KQHIDEventSystemClient::registerEventCallback(Callback callback, std::weak_ptr<void> target) {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    target_ = std::move(target);
}

void KQHIDEventSystemClient::scheduleWithDispatchQueue(KQQueueRef queue) {
    record("schedule");
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
}

void KQHIDEventSystemClient::unscheduleFromDispatchQueue(const KQQueueRef& queue) {
    record("unschedule");
    std::lock_guard lock(mutex_);
    // Naming a queue other than the current one leaves the schedule as it is, though the journal
    // still gets its entry.
    if (queue_ == queue) queue_.reset();
}

bool KQHIDEventSystemClient::isScheduled() const {
    std::lock_guard lock(mutex_);
    return queue_ != nullptr;
}

void KQHIDEventSystemTesting::failNextCreate() {
    auto& e = events();
    std::lock_guard lock(e.mutex);
    e.failNext = true;
}

void KQHIDEventSystemTesting::injectKeyboardEvent(int64_t usagePage, int64_t usage, bool down, int64_t deviceUsagePage,
                                                  int64_t deviceUsage) {
    // These strong references outlive the registry lock below. If one turns out to be the last,
    // the client's destructor calls record(), which needs that same mutex.
    std::vector<std::shared_ptr<KQHIDEventSystemClient>> clients;
    {
        auto& e = events();
        std::lock_guard lock(e.mutex);
        for (const auto& weak : e.clients)
            if (auto client = weak.lock()) clients.push_back(client);
    }
    const KQHIDEvent event = KQHIDEvent::keyboardEvent(usagePage, usage, down);
    for (const auto& client : clients) {
        std::lock_guard lock(client->mutex_);
        if (!client->queue_ || !client->callback_) continue;
        if (!client->matches(deviceUsagePage, deviceUsage)) continue;
        // The queued block holds the client weakly, so a pending event does not delay its release.
        std::weak_ptr<KQHIDEventSystemClient> weakClient = client;
        client->queue_->async([weakClient, event] {
            auto strong = weakClient.lock();
            if (!strong) return;
            KQHIDEventSystemClient::Callback callback;
            std::weak_ptr<void> target;
            {
                std::lock_guard lock(strong->mutex_);
                // Also drops the event when the client has moved to another queue, since this
                // block still runs on the old one.
                if (!strong->queue_ || !strong->queue_->isCurrent()) return;  // unscheduled meanwhile
                callback = strong->callback_;
                target = strong->target_;
            }
            // Called with no lock held, so the callback may unschedule or register again. The
            // target is null once its object is gone.
            callback(target.lock(), event);
        });
    }
}

size_t KQHIDEventSystemTesting::liveClientCount() {
    auto& e = events();
    std::lock_guard lock(e.mutex);
    return std::count_if(e.clients.begin(), e.clients.end(), [](const auto& weak) { return !weak.expired(); });
}

std::vector<std::string> KQHIDEventSystemTesting::journal() {
    auto& e = events();
    std::lock_guard lock(e.mutex);
    return e.journal;
}
