#pragma once

// The frames one watch holds for the phone while nobody serves their service
// (or the watch is out of reach): per service at most `frames` frames and
// `bytes` bytes, the oldest pushed out first, and none older than `seconds`.
// Each frame keeps its arrival number, so what is handed on goes out in the
// order the watch sent it across services. A delivery looks only at the
// services that hold frames, never at each frame of a service nobody serves.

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
};

class WaitingFrames {
public:
    explicit WaitingFrames(WaitingLimits limits = {}) : limits_(limits) {}

    // Holds one frame; answers how many older frames of its service it pushed out.
    size_t hold(const std::string& service, KQData frame, double now);
    // Drops the frames held for longer than the limit; answers how many per service.
    std::map<std::string, size_t> expire(double now);
    // Offers the frames of every service `served` answers true for to `send`,
    // oldest first; a frame `send` refuses stays held.
    void deliver(const std::function<bool(const std::string& service)>& served,
                 const std::function<bool(const std::string& service, const KQData& frame)>& send);

    size_t count(const std::string& service) const;
    // The services that hold frames, each with its count.
    std::map<std::string, size_t> counts() const;
    bool empty() const { return byService_.empty(); }

private:
    struct Held {
        uint64_t order;
        double heldAt;
        KQData frame;
    };
    struct Queue {
        std::deque<Held> frames;
        size_t bytes = 0;
    };

    WaitingLimits limits_;
    uint64_t next_ = 0;
    std::map<std::string, Queue> byService_;
};

}  // namespace kq::watchsim
