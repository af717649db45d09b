#pragma once

// What the phone sent the watches, as the simulator's status shows it: per
// service how many messages came in all, and the latest few of them in full.
// Every byte a kept message adds to the status counts (its identifiers,
// names, metadata and payload as the status encodes them, and its service's
// name): per service at most `messages` messages and `bytes` bytes, the
// oldest going first and the newest kept; in all at most `totalBytes`, the
// service that keeps the most giving up its oldest first, so a busy service
// never empties a quiet one. Memory and the status answer stay bounded
// however long, and whatever, the phone keeps sending.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/core/KQValue.h"

namespace kq::watchsim {

struct ReceivedLimits {
    size_t messages = 64;
    size_t bytes = size_t(1) << 20;
    size_t totalBytes = size_t(3) << 20;
};

// What `value` adds to an encoded status, in bytes; SIZE_MAX for a value that cannot be encoded.
size_t statusBytes(const KQDictionary& value);

class ReceivedMessages {
public:
    explicit ReceivedMessages(ReceivedLimits limits = {}) : limits_(limits) {}

    const ReceivedLimits& limits() const { return limits_; }

    // One message of `service` as the status lists it; one that cannot be encoded is only counted. A
    // message over a service's bound (`limits().bytes`) is the caller's to shorten first: kept whole it
    // would push out everything else of its service, and past `totalBytes` itself.
    void add(const std::string& service, KQDictionary message);

    // {service: [the latest messages, oldest first]}
    KQDictionary latest() const;
    // {service: how many came in all}
    KQDictionary counts() const;
    // The bytes the latest messages hold in all, their services' names among them.
    size_t totalBytes() const { return bytes_; }

private:
    struct Kept {
        KQDictionary message;
        size_t bytes;
    };
    struct Service {
        uint64_t total = 0;
        std::deque<Kept> latest;
        size_t bytes = 0;
    };
    using Services = std::map<std::string, Service>;
    void popOldest(Services::iterator it);

    ReceivedLimits limits_;
    Services services_;
    size_t bytes_ = 0;
};

}  // namespace kq::watchsim
