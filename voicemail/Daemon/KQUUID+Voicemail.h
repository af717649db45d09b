#pragma once

// Mailbox identifiers derived from a subscription: the phone-number UUID, a
// name-based UUID (version 5, SHA-1) in a namespace of the daemon's own. Stored
// service identifiers and folder names depend on the namespace and on the
// normalisation, so neither may ever change.

#include <optional>
#include <string>

#include "platform/core/KQUUID.h"

inline constexpr const char kVMPhoneNumberUUIDNamespace[] = "0702F1D1-3498-4A05-A546-B04037E868FF";

// None for an empty number, and for one that has nothing left after the
// formatting is stripped.
std::optional<KQUUID> uuidForPhoneNumber(const std::string& phoneNumber);
