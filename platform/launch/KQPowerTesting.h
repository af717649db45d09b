#pragma once

// Test face of power assertions and the power log.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"
#include "platform/launch/KQPowerAssertion.h"

enum class KQPowerAssertionEventKind { Created, Released, TimedOut };

struct KQPowerAssertionEvent {
    KQPowerAssertionEventKind kind;
    KQPowerAssertionID identifier;
    std::string name;
    std::string type;
    KQDictionary properties;
};

struct KQHeldPowerAssertion {
    KQPowerAssertionID identifier;
    std::string name;
    std::string type;
};

struct KQPowerLogEvent {
    int64_t agent;
    std::string eventName;
    KQDictionary payload;
    KQDictionary options;
    KQDate date;
};

class KQPowerTesting {
public:
    static std::vector<KQPowerAssertionEvent> assertionEvents();
    // Oldest first.
    static std::vector<KQHeldPowerAssertion> heldAssertions();
    // The next create answers Error and makes nothing.
    static void failNextCreate();

    static std::vector<KQPowerLogEvent> powerLogEvents();

    static void reset();
};
