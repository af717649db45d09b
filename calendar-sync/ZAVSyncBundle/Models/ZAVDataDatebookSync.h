#pragma once

// The data category DatebookSync: large ICS payloads are kept compressed in
// memory. The compressed form is the bare output of the platform's stream
// compressor and never leaves the daemon.

#include <optional>

#include "platform/core/KQValue.h"

// nil (logged) on failure.
std::optional<KQData> ZAVSqueeze(const KQData& data);
// nil (logged) when the input is not one whole compressed stream.
std::optional<KQData> ZAVFluff(const KQData& data);
