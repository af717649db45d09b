#pragma once

// System-wide notifications with a 64-bit state per name.
//
// A token (int, -1 invalid) ties a caller to a name. State belongs to the
// name, is shared by every token of it and outlives any one token; it is
// cleared only when the hub restarts, which stands for a phone restart.
// Handlers run on the queue given at registration, asynchronously.
// `check` reports whether the name was posted since registration or since the
// previous check of that token.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dispatch/KQQueue.h"

enum class KQKelpraStatus : uint32_t {
    OK = 0,
    InvalidName = 1,
    InvalidToken = 2,
    InvalidArgument = 3,
    Failed = 4,
};

class KQKelpra {
public:
    static constexpr int kInvalidToken = -1;
    using Handler = std::function<void(int token)>;

    static KQKelpraStatus post(const std::string& name);

    // -1 on an empty name, a missing queue or a missing handler.
    static int registerDispatch(const std::string& name, KQQueueRef queue, Handler handler);
    static int registerCheck(const std::string& name);

    static KQKelpraStatus check(int token, bool* changed);
    static KQKelpraStatus setState(int token, uint64_t state);
    static KQKelpraStatus getState(int token, uint64_t* state);
    static KQKelpraStatus cancel(int token);
    static bool isValid(int token);
};
