/*
 * Watches the default watch's device link and turns its ups and downs into signal-strength calls
 * and delegate calls. The first look queued when monitoring begins and both service callbacks end
 * in linkMaybeChanged, which compares the link with the last seen state. A drop schedules a
 * delayed check that carries a generation number; a later link change or a stop raises the number,
 * so the old check does nothing. The mutex guards the state shared by callers and queue blocks,
 * and it is released before the handler or the delegate is called.
 */
#include "platform/kits/proximity/JEQLeashManager.h"

#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(JEQLeashManager)

const char* const JEQFindTrovikIdentifier = "com.orvane.seekwell.trovik";
const char* const JEQUnlockIdentifier = "com.orvane.seekwell.unlock";
const char* const JEQLeashServiceName = "com.orvane.private.meltra.leash";

std::shared_ptr<JEQLeashManager> JEQLeashManager::self() {
    return std::static_pointer_cast<JEQLeashManager>(shared_from_this());
}

namespace {
KQ_LOG_HANDLE(leashLog, "com.orvane.leash", "monitor")
}

std::shared_ptr<JEQLeashManager> JEQLeashManager::init() {
    auto made = std::shared_ptr<JEQLeashManager>(new JEQLeashManager());
    made->queue_ = KQQueue::serial("com.orvane.leash.monitor");
    return made;
}

JEQLeashManager::~JEQLeashManager() {
    if (service_) service_->removeDelegate(this);
}

void JEQLeashManager::setLeashMode(int64_t mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

int64_t JEQLeashManager::leashMode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void JEQLeashManager::setProximityChangeHandler(std::function<void(double)> handler) {
    std::lock_guard lock(mutex_);
    proximityHandler_ = std::move(handler);
}

void JEQLeashManager::setDelegateQueue(std::weak_ptr<JEQLeashManagerDelegate> delegate, KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    delegateQueue_ = queue ? std::move(queue) : queue_;
}

void JEQLeashManager::beginMonitoringLeash() {
    {
        std::lock_guard lock(mutex_);
        if (monitoring_) return;
        monitoring_ = true;
        // Starting from up means a watch that is already away counts as a fresh drop on the first
        // look, while one in reach causes no report.
        linkUp_ = true;
        broken_ = false;
        if (!service_) service_ = QLXService::initWithService(JEQLeashServiceName);
    }
    KQLogDefault(leashLog(), "monitoring the leash");
    service_->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(self()), queue_);
    std::weak_ptr<JEQLeashManager> weak = self();
    // Only a weak reference is queued, so a waiting look does not keep the monitor alive.
    queue_->async([weak] {
        if (auto self = weak.lock()) self->linkMaybeChanged();
    });
}

void JEQLeashManager::stopMonitoringLeash() {
    std::lock_guard lock(mutex_);
    monitoring_ = false;
    // Makes a waiting break check stale, even if monitoring begins again before its five seconds
    // are over.
    ++downGeneration_;
}

bool JEQLeashManager::isMonitoring() const {
    std::lock_guard lock(mutex_);
    return monitoring_;
}

void JEQLeashManager::serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    linkMaybeChanged();
}

void JEQLeashManager::serviceDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    linkMaybeChanged();
}

// On the monitor's queue.
void JEQLeashManager::linkMaybeChanged() {
    QLXServiceRef service;
    {
        std::lock_guard lock(mutex_);
        if (!monitoring_) return;
        service = service_;
    }
    auto device = service->defaultPairedDevice();
    // Without a watch there is no leash to break.
    const bool up = !device || device->isConnected();

    std::function<void(double)> handler;
    std::weak_ptr<JEQLeashManagerDelegate> delegate;
    KQQueueRef delegateQueue;
    bool restored = false;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // Both service callbacks may bring the same link state; a repeat stops here and leaves a
        // running break check valid.
        if (up == linkUp_) return;
        linkUp_ = up;
        handler = proximityHandler_;
        delegate = delegate_;
        delegateQueue = delegateQueue_ ? delegateQueue_ : queue_;
        // For example, a first drop makes this 1 and a return after 3 s makes it 2; the check at 5
        // s still carries 1 and gives up.
        generation = ++downGeneration_;
        if (up && broken_) {
            broken_ = false;
            restored = true;
        }
    }
    KQLogDefault(leashLog(), "link to the default watch %{public}@", std::string(up ? "up" : "down"));
    // Runs on the monitor's queue with the mutex free, so the handler may call the setters without
    // a deadlock.
    if (handler) handler(up ? JEQLeashNearRSSI : JEQLeashFarRSSI);
    if (restored) {
        delegateQueue->async([delegate] {
            if (auto d = delegate.lock()) d->leashed();
        });
        return;
    }
    if (up) return;
    std::weak_ptr<JEQLeashManager> weak = self();
    queue_->after(JEQLeashBreakSeconds, [weak, generation] {
        auto self = weak.lock();
        if (!self) return;
        std::weak_ptr<JEQLeashManagerDelegate> target;
        KQQueueRef targetQueue;
        {
            std::lock_guard lock(self->mutex_);
            if (generation != self->downGeneration_ || self->linkUp_ || !self->monitoring_ || self->broken_) return;
            self->broken_ = true;
            // Read anew, so a delegate set during the wait gets the break.
            target = self->delegate_;
            targetQueue = self->delegateQueue_ ? self->delegateQueue_ : self->queue_;
        }
        KQLogDefault(leashLog(), "leash broke after %{public}.0f s without the watch", JEQLeashBreakSeconds);
        targetQueue->async([target] {
            if (auto d = target.lock()) d->leashBroke();
        });
    });
}
