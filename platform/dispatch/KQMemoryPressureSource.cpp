#include "platform/dispatch/KQMemoryPressureSource.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<KQMemoryPressureSource>> sources;
};

Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

KQMemoryPressureSourceRef KQMemoryPressureSource::create(uint64_t mask, KQQueueRef queue, std::function<void()> handler) {
    return std::make_shared<KQMemoryPressureSource>(PrivateTag{}, mask, queue ? std::move(queue) : KQQueue::global(),
                                                    std::move(handler));
}

KQMemoryPressureSource::KQMemoryPressureSource(PrivateTag, uint64_t mask, KQQueueRef queue, std::function<void()> handler)
    : mask_(mask), queue_(std::move(queue)), handler_(std::move(handler)) {}

KQMemoryPressureSource::~KQMemoryPressureSource() = default;

void KQMemoryPressureSource::resume() {
    std::lock_guard lock(registry().mutex);
    if (active_ || cancelled_) return;
    active_ = true;
    registry().sources.push_back(weak_from_this());
}

void KQMemoryPressureSource::cancel() {
    std::lock_guard lock(registry().mutex);
    cancelled_ = true;
    active_ = false;
    auto& all = registry().sources;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [this](const auto& w) {
                                 auto s = w.lock();
                                 return !s || s.get() == this;
                             }),
              all.end());
}

bool KQMemoryPressureSource::isCancelled() const {
    std::lock_guard lock(registry().mutex);
    return cancelled_;
}

void KQMemoryPressureSource::deliver(uint64_t level) {
    std::vector<KQMemoryPressureSourceRef> targets;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto& w : registry().sources)
            if (auto s = w.lock(); s && s->active_ && (s->mask_ & level)) targets.push_back(std::move(s));
    }
    for (const auto& s : targets) s->notify(level & s->mask_);
}

void KQMemoryPressureSource::notify(uint64_t level) {
    {
        std::lock_guard lock(registry().mutex);
        pending_ |= level;
        if (queued_) return;
        queued_ = true;
    }
    queue_->async([self = shared_from_this()] {
        std::function<void()> handler;
        {
            std::lock_guard lock(registry().mutex);
            self->queued_ = false;
            self->data_ = std::exchange(self->pending_, 0);
            if (self->cancelled_) return;
            handler = self->handler_;
        }
        if (handler) handler();
    });
}
