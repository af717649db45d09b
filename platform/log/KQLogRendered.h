#pragma once

// Internal to the platform layer: writing a line whose text is rendered
// already (its full and public texts), for the code that keeps a line to
// write it later (KQCallerLines.h).

#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"

namespace kq::detail {
void logWriteRendered(const KQLogHandle& handle, KQLogLevel level, const KQFormatResult& rendered);
}
