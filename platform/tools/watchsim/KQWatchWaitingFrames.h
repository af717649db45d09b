#pragma once

// The frames the watches hold for the phone while nobody serves their service
// (or the watch is out of reach), one queue per watch and service: per queue
// at most `frames` frames and `bytes` bytes, in all at most `totalFrames`
// frames, `totalBytes` bytes and `queues` queues, the oldest pushed out
// first, and none older than `seconds`. Each frame keeps its arrival number,
// so what is handed on goes out in the order the watch sent it across
// services. A delivery looks only at the queues that hold frames, never at
// each frame of a service nobody serves.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/core/KQValue.h"

namespace kq::watchsim {

struct WaitingLimits {
    size_t frames = 128;
    size_t bytes = size_t(32) << 20;
    double seconds = 120;
    size_t totalFrames = 1024;
    size_t totalBytes = size_t(64) << 20;
    size_t queues = 64;
};

// One watch's frames for one service.
struct WaitingQueue {
    std::string watch;
    std::string service;
    auto operator<=>(const WaitingQueue&) const = default;
};

class WaitingFrames {
public:
    explicit WaitingFrames(WaitingLimits limits = {}) : limits_(limits) {}

    struct PushedOut {
        size_t sameQueue = 0;  // by the queue's own limits
        size_t elsewhere = 0;  // by the limits in all, from any queue
    };
    // Holds one frame (named by its identifier); the newest frame always stays, even alone over a limit.
    PushedOut hold(const WaitingQueue& queue, std::string identifier, KQData frame, double now);
    // Drops the frames held for longer than the limit; answers how many per queue.
    std::map<WaitingQueue, size_t> expire(double now);
    // Offers the frames of every queue `served` answers true for to `send`,
    // oldest first; a frame `send` refuses stays held, and so do the frames
    // of its queue behind it.
    void deliver(const std::function<bool(const WaitingQueue& queue)>& served,
                 const std::function<bool(const WaitingQueue& queue, const std::string& identifier, const KQData& frame)>& send);

    size_t count(const WaitingQueue& queue) const;
    // The queues that hold frames, each with its count.
    std::map<WaitingQueue, size_t> counts() const;
    size_t totalFrames() const { return byArrival_.size(); }
    size_t totalBytes() const { return bytes_; }
    bool empty() const { return queues_.empty(); }

private:
    struct Held {
        uint64_t order;
        double heldAt;
        std::string identifier;
        KQData frame;
    };
    struct Queue {
        std::deque<Held> frames;
        size_t bytes = 0;
    };
    using Queues = std::map<WaitingQueue, Queue>;
    // Drops the oldest frame of `it`'s queue; the queue goes when it is empty.
    Queues::iterator popFront(Queues::iterator it);

    WaitingLimits limits_;
    uint64_t next_ = 0;
    Queues queues_;
    // Every held frame by arrival, so the oldest of all is found without looking at each queue.
    std::map<uint64_t, WaitingQueue> byArrival_;
    size_t bytes_ = 0;
};

}  // namespace kq::watchsim
