#pragma once

// Test face of the launch facilities: stands in for the launch host.

#include <string>
#include <vector>

#include "platform/core/KQValue.h"

class KQLaunchTesting {
public:
    // Hands an event to the stream as the launch host would.
    static void deliverEvent(const std::string& stream, const KQDictionary& event);

    // From now on, posting the system-wide notification `notificationName`
    // delivers {"Notification": eventName} on `stream`, as a daemon's launch
    // configuration declares.
    static void addMatching(const std::string& stream, const std::string& notificationName,
                            const std::string& eventName);

    // (event name, notification) of the in-process matching of `stream`, in registration order.
    static std::vector<std::pair<std::string, std::string>> matchingRules(const std::string& stream);

    // Events held for a stream that has no handler yet.
    static std::size_t pendingEventCount(const std::string& stream);

    static std::vector<std::string> liveTransactionNames();

    // Drops handlers, held events and matching rules.
    static void reset();
};
