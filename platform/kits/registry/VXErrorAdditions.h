#pragma once

// Errors in log lines: the domain and code only, since details may carry
// names, paths or identifiers that must not reach the log.

#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQFormat.h"

inline std::string vx_safeDescription(const KQErrorRef& error) {
    if (!error) return "(no error)";
    return KQFormat("Error Domain=%s Code=%lld", error->domain().c_str(), static_cast<long long>(error->code()));
}
