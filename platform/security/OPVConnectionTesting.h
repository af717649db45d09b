#pragma once

// Test face of the push service: what connections asked of it, and scripted
// tokens and pushes delivered to the live connection of a port.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

struct OPVTokenCall {
    std::string operation;  // "request" or "invalidate"
    std::string topic;
    bool operator==(const OPVTokenCall&) const = default;
};

namespace OPVConnectionTesting {
std::vector<OPVTokenCall> tokenCalls(const std::string& port);
std::vector<std::string> enabledTopics(const std::string& port);
std::vector<std::string> ignoredTopics(const std::string& port);
// Each is delivered asynchronously on the connection's queue; false when no
// connection of that port is live.
bool deliverPublicToken(const std::string& port, const KQData& token);
bool deliverToken(const std::string& port, const std::string& topic, const KQData& token);
bool deliverIncomingMessage(const std::string& port, const std::string& topic, const KQDictionary& userInfo);
// As if the service's lists of the port had been left so.
void setTopics(const std::string& port, std::vector<std::string> enabled, std::vector<std::string> ignored);
void clearTokenCalls();
void reset();
}  // namespace OPVConnectionTesting
