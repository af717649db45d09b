#pragma once

// Work scheduled on the main queue after a delay that can be cancelled until
// it runs. The block (and what it holds) is let go once it ran or was
// cancelled. Main thread only.

#include <functional>
#include <memory>

class UXDelayedWork : public std::enable_shared_from_this<UXDelayedWork> {
public:
    static std::shared_ptr<UXDelayedWork> scheduleAfter(double seconds, std::function<void()> block);
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool hasRun() const { return ran_; }

private:
    UXDelayedWork() = default;
    std::function<void()> block_;
    bool cancelled_ = false, ran_ = false;
};
using UXDelayedWorkRef = std::shared_ptr<UXDelayedWork>;
