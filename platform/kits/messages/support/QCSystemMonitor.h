#pragma once

// The messages framework's system monitor: tells its listeners when the
// phone leaves the data-protection lock of a fresh boot (the first unlock),
// once it has been asked to watch that state.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/KQQueue.h"

class QCSystemMonitorListener {
public:
    virtual ~QCSystemMonitorListener() = default;
    virtual void systemDidLeaveDataProtectionLock() {}
};

class QCSystemMonitor : public std::enable_shared_from_this<QCSystemMonitor> {
public:
    static std::shared_ptr<QCSystemMonitor> sharedInstance();
    ~QCSystemMonitor();

    // Listeners are held weakly and called on the monitor's own serial queue.
    void addListener(std::weak_ptr<QCSystemMonitorListener> listener);
    void setWatchesDataProtectionLockState(bool watches);
    bool watchesDataProtectionLockState() const;
    // Not unlocked since boot: class-protected data cannot be read yet.
    bool isUnderDataProtectionLock() const;
    // Whether a client currently needs the monitor (recorded).
    void setActive(bool active);
    bool isActive() const;

private:
    QCSystemMonitor();
    void firstUnlock();

    mutable std::mutex mutex_;
    KQQueueRef queue_;
    std::vector<std::weak_ptr<QCSystemMonitorListener>> listeners_;
    int token_ = -1;
    bool active_ = false;
};
