#include "platform/tools/watchsim/KQWatchReceived.h"

#include <limits>

#include "platform/ipc/KQSocketFrames.h"

namespace kq::watchsim {

size_t statusBytes(const KQDictionary& value) {
    auto encoded = kq::detail::encodeSocketDictionary(value);
    return encoded ? encoded->size() : std::numeric_limits<size_t>::max();
}

void ReceivedMessages::popOldest(Services::iterator it) {
    Service& s = it->second;
    s.bytes -= s.latest.front().bytes;
    bytes_ -= s.latest.front().bytes;
    s.latest.pop_front();
}

void ReceivedMessages::add(const std::string& service, KQDictionary message) {
    auto it = services_.try_emplace(service).first;
    Service& s = it->second;
    ++s.total;
    const size_t bytes = statusBytes(message);
    if (bytes == std::numeric_limits<size_t>::max()) return;
    // Each kept message counts its service's name too: more than the status shows, never less.
    const size_t kept = bytes + service.size();
    s.latest.push_back({std::move(message), kept});
    s.bytes += kept;
    bytes_ += kept;
    while (s.latest.size() > 1 && (s.latest.size() > limits_.messages || s.bytes > limits_.bytes)) popOldest(it);
    // In all, the service that keeps the most gives up its oldest, so a busy service never empties a quiet one.
    while (bytes_ > limits_.totalBytes) {
        auto largest = services_.end();
        for (auto at = services_.begin(); at != services_.end(); ++at)
            if (!at->second.latest.empty() && (largest == services_.end() || at->second.bytes > largest->second.bytes))
                largest = at;
        if (largest == services_.end()) break;
        popOldest(largest);
    }
}

KQDictionary ReceivedMessages::latest() const {
    KQDictionary out;
    for (const auto& [service, s] : services_) {
        KQArray list;
        for (const Kept& kept : s.latest) list.add(kept.message);
        out.set(service, list);
    }
    return out;
}

KQDictionary ReceivedMessages::counts() const {
    KQDictionary out;
    for (const auto& [service, s] : services_) out.set(service, s.total);
    return out;
}

}  // namespace kq::watchsim
