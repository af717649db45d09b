#pragma once

// Device-link errors as the apps see them, and the 16-byte form of the
// identifiers the daemon sends under.

#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

// A device-link error becomes the connectivity error of the first code in
// its chain of underlying errors that has one (18 → 7009, 23 and 38 → 7017,
// 27 → 7015), else 7001; the received error is kept as the underlying error.
// Any other error, or none, is returned unchanged.
KQErrorRef JVErrorForQLXError(const KQErrorRef& error);

// Identifiers that name files or travel as 16-byte send identifiers must be
// canonical UUID text: 8-4-4-4-12 hexadecimal digits.
bool JVDIsCanonicalUUIDString(const std::string& text);
// The 16 raw bytes of a canonical UUID text; none for anything else.
std::optional<KQData> dataFromUUIDString(const std::string& text);
