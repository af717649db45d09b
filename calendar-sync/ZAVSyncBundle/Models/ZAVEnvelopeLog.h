#pragma once

#include "platform/log/KQLog.h"

namespace kq::detail {
// The daemon-wide calendar sync handle ("phone"); the daemon's log facility wraps the same one.
const KQLogHandle& calendarEnvelopeLog();
}  // namespace kq::detail
