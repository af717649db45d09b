/*
 * Resolves a category's numeric threshold from one mutex-guarded table and caches it in the
 * category's own atomic, so later checks need no lock. The table takes in the environment once,
 * before the first lookup or change. A configuration change puts -1 back into the cached
 * categories, which sends their next check through the table again.
 */
#include "platform/log/KQLogCategory.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/KQLog.h"

namespace {

struct Configuration {
    std::mutex lock;
    std::map<std::string, int, std::less<>> thresholds;
    bool environmentRead = false;
    // Initialised categories, set back to uninitialised by every change.
    std::vector<KQLogCategory*> seen;
};

// Call with the lock held. Clearing the list is fine because a category registers again at its
// next lookup.
void forgetSeenLocked(Configuration& c) {
    for (KQLogCategory* category : c.seen) category->threshold.store(-1, std::memory_order_relaxed);
    c.seen.clear();
}

Configuration& configuration() {
    // Never freed, so code running in static destructors can still use it.
    static Configuration* c = new Configuration;
    return *c;
}

void readEnvironmentLocked(Configuration& c) {
    if (c.environmentRead) return;
    c.environmentRead = true;
    const char* value = std::getenv("KQ_LOG_LEVELS");
    if (!value) return;
    std::string_view rest(value);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        const std::string number(item.substr(eq + 1));
        char* end = nullptr;
        const long level = std::strtol(number.c_str(), &end, 10);
        // "A=30,B=5x,=7" keeps only A: parsing B stops at the x, and the last item has no name.
        if (end == number.c_str() || *end != '\0' || level < 0 || level > 1000) continue;
        // emplace keeps an existing entry, so "A=30,A=60" gives 30.
        c.thresholds.emplace(std::string(item.substr(0, eq)), static_cast<int>(level));
    }
}

KQLogHandle handleFor(const KQLogCategory& category) { return KQLogCreate("com.kq.levels", category.name); }

}  // namespace

int KQLogCategoryThreshold(KQLogCategory& category) {
    Configuration& c = configuration();
    std::lock_guard guard(c.lock);
    readEnvironmentLocked(c);
    const auto found = c.thresholds.find(std::string_view(category.name));
    const int threshold = found == c.thresholds.end() ? KQLogCategoryDefaultThreshold : found->second;
    // A negative old value means not yet registered. The raw pointer is kept, so the category must
    // outlive its stay in the list.
    if (category.threshold.exchange(threshold, std::memory_order_relaxed) < 0) c.seen.push_back(&category);
    return threshold;
}

void KQLogCategoryEmit(KQLogCategory& category, int level, std::string_view text) {
    const KQLogHandle handle = handleFor(category);
    const std::string line(text);
    if (level >= 90) {
        // The text goes in as an argument, so percent signs in it are not read as format.
        KQLogError(handle, "%{public}s", line);
    } else if (level >= 50) {
        KQLogDefault(handle, "%{public}s", line);
    } else if (level >= 30) {
        KQLogInfo(handle, "%{public}s", line);
    } else {
        KQLogDebug(handle, "%{public}s", line);
    }
}

void KQLogCategoryConfigure(std::string_view name, int threshold) {
    Configuration& c = configuration();
    std::lock_guard guard(c.lock);
    readEnvironmentLocked(c);
    c.thresholds[std::string(name)] = threshold;
    forgetSeenLocked(c);
}

void KQLogCategoryResetConfiguration() {
    Configuration& c = configuration();
    std::lock_guard guard(c.lock);
    c.thresholds.clear();
    // Counts the environment as read, so a reset leads to the default of 50, not to KQ_LOG_LEVELS.
    c.environmentRead = true;
    forgetSeenLocked(c);
}
