/*
 * Holds frames in one queue per key until a receiver takes them, they grow too old, or newer ones
 * push them out. Each frame carries a rising order number, and an index by that number finds the
 * oldest across the queues. Removal goes through one helper, which keeps the index and byte totals
 * in step and leaves no empty queue behind.
 */
#include "platform/tools/watchsim/KQWatchWaitingFrames.h"

#include <vector>

namespace kq::watchsim {

WaitingFrames::Queues::iterator WaitingFrames::popFront(Queues::iterator it) {
    // The size and order must be read before pop_front, which destroys the frame they refer to.
    Queue& queue = it->second;
    const Held& oldest = queue.frames.front();
    queue.bytes -= oldest.frame.size();
    bytes_ -= oldest.frame.size();
    byArrival_.erase(oldest.order);
    queue.frames.pop_front();
    return queue.frames.empty() ? queues_.erase(it) : it;
}

WaitingFrames::PushedOut WaitingFrames::hold(const WaitingQueue& key, std::string identifier, KQData frame, double now) {
    PushedOut out;
    const uint64_t order = next_++;
    auto it = queues_.try_emplace(key).first;
    Queue& queue = it->second;
    // Sizes are counted before the frame is moved from.
    queue.bytes += frame.size();
    bytes_ += frame.size();
    queue.frames.push_back({order, now, std::move(identifier), std::move(frame)});
    byArrival_.emplace(order, key);
    // The newest frame stays even if it alone exceeds the byte limit. With a limit of 128 frames,
    // the 129th pushes out one.
    while (queue.frames.size() > 1 && (queue.frames.size() > limits_.frames || queue.bytes > limits_.bytes)) {
        popFront(it);
        ++out.sameQueue;
    }
    // Then the limits in all, from the oldest frame of any queue on.
    while (byArrival_.size() > 1 && (byArrival_.size() > limits_.totalFrames || bytes_ > limits_.totalBytes ||
                                     queues_.size() > limits_.queues)) {
        const auto oldest = byArrival_.begin();
        if (oldest->first == order) break;
        popFront(queues_.find(oldest->second));
        ++out.elsewhere;
    }
    return out;
}

std::map<WaitingQueue, size_t> WaitingFrames::expire(double now) {
    std::map<WaitingQueue, size_t> dropped;
    for (auto it = queues_.begin(); it != queues_.end();) {
        // A copy, since popFront may erase the entry that owns the key.
        const WaitingQueue key = it->first;
        // popFront answers the next queue once this one is empty.
        while (it != queues_.end() && it->first == key && now - it->second.frames.front().heldAt >= limits_.seconds) {
            it = popFront(it);
            ++dropped[key];
        }
        if (it != queues_.end() && it->first == key) ++it;
    }
    return dropped;
}

// The callbacks must not alter the queues, as iterators and references into them are held across
// the calls.
void WaitingFrames::deliver(const std::function<bool(const WaitingQueue&)>& served,
                            const std::function<bool(const WaitingQueue&, const std::string&, const KQData&)>& send) {
    std::vector<Queues::iterator> ready;
    for (auto it = queues_.begin(); it != queues_.end(); ++it)
        if (served(it->first)) ready.push_back(it);
    // Oldest first across the served queues; a queue whose frame is refused keeps the rest in order.
    while (!ready.empty()) {
        size_t pick = 0;
        // With orders 1 and 4 in A and 2 in B, 1, 2, 4 are sent; if A's 1 is refused, only 2 goes.
        for (size_t i = 1; i < ready.size(); ++i)
            if (ready[i]->second.frames.front().order < ready[pick]->second.frames.front().order) pick = i;
        auto it = ready[pick];
        const Held& oldest = it->second.frames.front();
        if (send(it->first, oldest.identifier, oldest.frame)) {
            // Must be read before popFront, which invalidates the iterator when it empties the
            // queue.
            const bool last = it->second.frames.size() == 1;
            popFront(it);
            if (!last) continue;
        }
        ready.erase(ready.begin() + std::ptrdiff_t(pick));
    }
}

size_t WaitingFrames::count(const WaitingQueue& queue) const {
    auto it = queues_.find(queue);
    return it == queues_.end() ? 0 : it->second.frames.size();
}

std::map<WaitingQueue, size_t> WaitingFrames::counts() const {
    std::map<WaitingQueue, size_t> out;
    for (const auto& [queue, frames] : queues_) out[queue] = frames.frames.size();
    return out;
}

}  // namespace kq::watchsim
