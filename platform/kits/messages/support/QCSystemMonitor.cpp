#include "platform/kits/messages/support/QCSystemMonitor.h"

#include "platform/core/KQShared.h"
#include "platform/device/KQLockState.h"
#include "platform/notify/KQKelpra.h"

QCSystemMonitor::QCSystemMonitor() : queue_(KQQueue::serial("com.orvane.velmora.systemmonitor")) {}

QCSystemMonitor::~QCSystemMonitor() {
    if (token_ != -1) KQKelpra::cancel(token_);
}

std::shared_ptr<QCSystemMonitor> QCSystemMonitor::sharedInstance() {
    return KQShared<QCSystemMonitor>::get([] { return std::shared_ptr<QCSystemMonitor>(new QCSystemMonitor()); });
}

void QCSystemMonitor::addListener(std::weak_ptr<QCSystemMonitorListener> listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void QCSystemMonitor::setWatchesDataProtectionLockState(bool watches) {
    std::lock_guard lock(mutex_);
    if (watches == (token_ != -1)) return;
    if (!watches) {
        KQKelpra::cancel(token_);
        token_ = -1;
        return;
    }
    std::weak_ptr<QCSystemMonitor> weak = weak_from_this();
    token_ = KQKelpra::registerDispatch(KQFirstUnlockNotification, queue_, [weak](int) {
        if (auto self = weak.lock()) self->firstUnlock();
    });
}

bool QCSystemMonitor::watchesDataProtectionLockState() const {
    std::lock_guard lock(mutex_);
    return token_ != -1;
}

bool QCSystemMonitor::isUnderDataProtectionLock() const { return KQLockState::unlockedSinceBoot() == 0; }

void QCSystemMonitor::setActive(bool active) {
    std::lock_guard lock(mutex_);
    active_ = active;
}

bool QCSystemMonitor::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void QCSystemMonitor::firstUnlock() {
    std::vector<std::shared_ptr<QCSystemMonitorListener>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(listeners_, [](const auto& l) { return l.expired(); });
        for (const auto& l : listeners_)
            if (auto s = l.lock()) live.push_back(std::move(s));
    }
    for (const auto& l : live) l->systemDidLeaveDataProtectionLock();
}
