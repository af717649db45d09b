#pragma once

// Log categories with a numeric level, for code that logs by level number
// rather than by kind (an audio-server plug-in exports its categories so the
// logging configuration can address them by name).
//
//   KQLogCategory gLogCategory_Thing{"Thing"};
//   if (KQLogCategoryWants(gLogCategory_Thing, 50)) KQLogCategoryEmit(gLogCategory_Thing, 50, text);
//
// A category starts uninitialised and reads its threshold from the logging
// configuration on first use: KQLogCategoryConfigure, else the environment
// variable KQ_LOG_LEVELS ("Name=level,Other=level"), else 50. A line is
// emitted when the threshold is at or below its level. Lines go to the
// ordinary log under subsystem "com.kq.levels" and the category's name, at
// kind Error from level 90, Default from 50, Info from 30, Debug below.

#include <atomic>
#include <string_view>

struct KQLogCategory {
    const char* name;
    std::atomic<int> threshold{-1};  // -1 until first use
};

inline constexpr int KQLogCategoryDefaultThreshold = 50;

int KQLogCategoryThreshold(KQLogCategory& category);
inline bool KQLogCategoryWants(KQLogCategory& category, int level) {
    int t = category.threshold.load(std::memory_order_relaxed);
    if (t < 0) t = KQLogCategoryThreshold(category);
    return t <= level;
}
void KQLogCategoryEmit(KQLogCategory& category, int level, std::string_view text);

// Sets the configured threshold of every category named `name` (also ones
// already initialised, which read it again on their next use).
void KQLogCategoryConfigure(std::string_view name, int threshold);
// Forgets every configured threshold; categories read again on next use.
void KQLogCategoryResetConfiguration();
