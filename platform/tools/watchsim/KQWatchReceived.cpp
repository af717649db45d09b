#include "platform/tools/watchsim/KQWatchReceived.h"

namespace kq::watchsim {

void ReceivedMessages::add(const std::string& service, KQDictionary message, size_t payloadBytes) {
    Service& s = services_[service];
    ++s.total;
    s.latest.push_back({std::move(message), payloadBytes});
    s.payloadBytes += payloadBytes;
    while (s.latest.size() > 1 && (s.latest.size() > limits_.messages || s.payloadBytes > limits_.payloadBytes)) {
        s.payloadBytes -= s.latest.front().payloadBytes;
        s.latest.pop_front();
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
