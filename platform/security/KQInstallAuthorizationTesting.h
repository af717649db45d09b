#pragma once

// Test face of the sign-on service ticket: the ticket it issues, scripted
// failures and how many were asked for.

#include <cstdint>
#include <optional>

#include "platform/security/KQInstallAuthorization.h"

class KQInstallAuthorizationTesting {
public:
    // The ticket every request gets; none: requests fail with
    // KQInstallAuthorizationNoService.
    static void setTicket(std::optional<KQData> ticket);
    // The next request fails with `status` and `error`.
    static void failNextRequest(int32_t status, KQErrorRef error);
    static int requestCount();
    static void reset();
};
