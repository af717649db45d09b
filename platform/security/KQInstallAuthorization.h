#pragma once

// The install-authorisation library's internal single-sign-on service
// ticket. Nothing is built in: the ticket comes from the sign-on service,
// which here is the test face (a real process without one is refused).

#include <cstdint>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

inline constexpr const char* KQInstallAuthorizationErrorDomain = "KQInstallAuthorizationErrorDomain";
inline constexpr int32_t KQInstallAuthorizationNoService = -1;

class KQInstallAuthorization {
public:
    // 0 and the ticket on success; otherwise a non-zero status and the error.
    // `allocator` stands for the default allocator and must be null.
    static int32_t createSSOServiceTicket(const void* allocator, KQData* ticket, KQErrorRef* error);
};
