#pragma once

// The messaging service's client side as screens use it: a process
// registers as a listener by identifier with its capabilities and removes
// itself again; the service's preferred account has a display name (the
// address messages go out from). Recorded; the test face sets the account.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The domain of a send's errors; code 1: the destination cannot be reached.
inline constexpr const char QLXSendErrorDomain[] = "QLXSendErrorDomain";

// The capability of hearing of the service's accounts.
inline constexpr uint64_t kQLXListenerCapabilityAccounts = 1u << 1;

class QLXDaemonController {
public:
    static QLXDaemonController& sharedInstance();
    void addListenerIDCapabilities(const std::string& identifier, uint64_t capabilities);
    void removeListenerID(const std::string& identifier);
    // Identifiers registered now, in order, with their capabilities.
    std::vector<std::pair<std::string, uint64_t>> listeners() const;
};

// The display name of the service's preferred account; none without one.
std::optional<std::string> QLXPreferredAccountDisplayName();

namespace QLXTesting {
void setPreferredAccountDisplayName(std::optional<std::string> name);
}
