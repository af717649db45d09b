#pragma once

// What the phone sent the watches, as the simulator's status shows it: per
// service how many messages came in all, and the latest few of them in full
// (at most `messages` of them and `payloadBytes` of their payloads, the newest
// always kept, the oldest going first). Memory and the status answer stay
// bounded however long the phone keeps sending.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/core/KQValue.h"

namespace kq::watchsim {

struct ReceivedLimits {
    size_t messages = 64;
    size_t payloadBytes = size_t(1) << 20;
};

class ReceivedMessages {
public:
    explicit ReceivedMessages(ReceivedLimits limits = {}) : limits_(limits) {}

    // One message of `service` as the status lists it; `payloadBytes` is what it counts against the bound.
    void add(const std::string& service, KQDictionary message, size_t payloadBytes);

    // {service: [the latest messages, oldest first]}
    KQDictionary latest() const;
    // {service: how many came in all}
    KQDictionary counts() const;

private:
    struct Kept {
        KQDictionary message;
        size_t payloadBytes;
    };
    struct Service {
        uint64_t total = 0;
        std::deque<Kept> latest;
        size_t payloadBytes = 0;
    };
    ReceivedLimits limits_;
    std::map<std::string, Service> services_;
};

}  // namespace kq::watchsim
