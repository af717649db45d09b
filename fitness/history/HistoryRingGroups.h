#pragma once

// The small ring groups of the history calendar and week strip: made alike
// (move, exercise and stand rings at 40 points) and filled from a day's summary.

#include <cstdint>
#include <vector>

#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/stores/health/XJObject.h"

std::vector<XJRingGroupControllerRef> HistoryMakeRingGroups(int64_t count);
// Rings 2, 1, 0 from the summary's move, exercise and stand completion, not animated; no summary: no rings, not even their tracks.
void HistoryFillRingGroup(XJRingGroupController& group, const XJActivitySummaryRef& summary);
