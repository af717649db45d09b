#include "platform/tools/watchsim/KQWatchWaitingFrames.h"

#include <vector>

namespace kq::watchsim {

size_t WaitingFrames::hold(const std::string& service, KQData frame, double now) {
    Queue& queue = byService_[service];
    queue.bytes += frame.size();
    queue.frames.push_back({next_++, now, std::move(frame)});
    size_t pushedOut = 0;
    // The newest frame stays even when it alone is over the byte limit.
    while (queue.frames.size() > 1 && (queue.frames.size() > limits_.frames || queue.bytes > limits_.bytes)) {
        queue.bytes -= queue.frames.front().frame.size();
        queue.frames.pop_front();
        ++pushedOut;
    }
    return pushedOut;
}

std::map<std::string, size_t> WaitingFrames::expire(double now) {
    std::map<std::string, size_t> dropped;
    for (auto it = byService_.begin(); it != byService_.end();) {
        Queue& queue = it->second;
        while (!queue.frames.empty() && now - queue.frames.front().heldAt >= limits_.seconds) {
            queue.bytes -= queue.frames.front().frame.size();
            queue.frames.pop_front();
            ++dropped[it->first];
        }
        it = queue.frames.empty() ? byService_.erase(it) : std::next(it);
    }
    return dropped;
}

void WaitingFrames::deliver(const std::function<bool(const std::string&)>& served,
                            const std::function<bool(const std::string&, const KQData&)>& send) {
    std::vector<std::pair<const std::string*, Queue*>> ready;
    for (auto& [service, queue] : byService_)
        if (served(service)) ready.emplace_back(&service, &queue);
    // Oldest first across the served services; a service whose frame is refused keeps the rest in order.
    while (!ready.empty()) {
        size_t pick = 0;
        for (size_t i = 1; i < ready.size(); ++i)
            if (ready[i].second->frames.front().order < ready[pick].second->frames.front().order) pick = i;
        auto [service, queue] = ready[pick];
        if (send(*service, queue->frames.front().frame)) {
            queue->bytes -= queue->frames.front().frame.size();
            queue->frames.pop_front();
            if (!queue->frames.empty()) continue;
        }
        ready.erase(ready.begin() + std::ptrdiff_t(pick));
    }
    std::erase_if(byService_, [](const auto& entry) { return entry.second.frames.empty(); });
}

size_t WaitingFrames::count(const std::string& service) const {
    auto it = byService_.find(service);
    return it == byService_.end() ? 0 : it->second.frames.size();
}

std::map<std::string, size_t> WaitingFrames::counts() const {
    std::map<std::string, size_t> out;
    for (const auto& [service, queue] : byService_) out[service] = queue.frames.size();
    return out;
}

}  // namespace kq::watchsim
