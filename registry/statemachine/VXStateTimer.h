#pragma once

#include "platform/core/KQObject.h"
#include "platform/launch/KQPersistentTimer.h"

#include <functional>
#include <memory>
#include <string>

class VXQueue;

// A named countdown of the pairing state machine. Runs on a persistent timer
// so it keeps counting while the phone sleeps; suspend and resume keep the
// time left, and it fires at most once. Used only on its queue.
class VXStateTimer : public KQObject {
    KQ_CLASS(VXStateTimer, KQObject)

public:
    using Block = std::function<void()>;

    // Stopped until resume(). The duration is doubled while the
    // "extendedPairingTimers" preference is on at creation.
    static std::shared_ptr<VXStateTimer> initWithDurationWithNameWithQueue(double duration, const std::string& name,
                                                                          std::shared_ptr<VXQueue> queue);
    ~VXStateTimer() override;

    // Queues the firing on the timer's queue; the argument is ignored.
    void fire(const KQPersistentTimerRef& timer);
    void resume();
    void suspend();
    void invalidate();

    bool isRunning() const { return timer_ != nullptr; }
    std::string description() const override;

    KQPersistentTimerRef timer() const { return timer_; }
    void setTimer(KQPersistentTimerRef timer) { timer_ = std::move(timer); }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    double remaining() const { return remaining_; }
    void setRemaining(double remaining) { remaining_ = remaining; }
    double startTime() const { return startTime_; }
    void setStartTime(double startTime) { startTime_ = startTime; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }
    bool fired() const { return fired_; }
    void setFired(bool fired) { fired_ = fired; }
    bool firstResumeComplete() const { return firstResumeComplete_; }
    void setFirstResumeComplete(bool done) { firstResumeComplete_ = done; }
    const std::shared_ptr<VXQueue>& queue() const { return queue_; }
    void setQueue(std::shared_ptr<VXQueue> queue) { queue_ = std::move(queue); }

protected:
    VXStateTimer() = default;

private:
    // Stops the persistent timer and charges the time it ran; answers the seconds run.
    double _stopPersistentTimer();

    KQPersistentTimerRef timer_;
    double duration_ = 0;
    double remaining_ = 0;
    double startTime_ = 0;
    std::string name_;
    Block block_;
    bool fired_ = false;
    bool firstResumeComplete_ = false;
    std::shared_ptr<VXQueue> queue_;
};

inline constexpr const char* VXExtendedPairingTimersKey = "extendedPairingTimers";
inline constexpr const char* VXRegistryPreferencesDomain = "com.orvane.VeskaRegistry";
