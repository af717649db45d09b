/*
 * Turns an activity's criteria into a wait, an optional interval and a due time, and keeps a job's
 * set of them in a property list named by its label. Due times are absolute on the clock the
 * caller passes in as now, so loading has to fit them to a clock that may have started again since
 * they were saved.
 */
#include "platform/tools/kqhostd/KQHostActivities.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

namespace kq::host {
namespace {

// Missing, non-numeric, zero, negative, infinite and NaN entries all come out as 0, which the
// callers read as not given.
double positive(const KQDictionary& d, const char* key) {
    KQValue v = d.get(key);
    double n = v.isNumber() ? v.doubleValue() : 0;
    return std::isfinite(n) && n > 0 ? n : 0;
}

std::string storeFolder() { return KQRoot::resolve("/run/activities"); }

}  // namespace

RegisteredActivity activityFromCriteria(const KQDictionary& criteria, double now) {
    RegisteredActivity a;
    double interval = positive(criteria, "Interval");
    bool repeating = criteria.get("Repeating").boolValue() && interval > 0;
    if (repeating) a.interval = interval;
    // A repeating activity without a Delay first waits one interval: Interval 60 at now 100 is due
    // at 160, with Delay 5 at 105. One that does not repeat and has no Delay is due at once.
    a.wait = criteria.contains("Delay") || !repeating ? positive(criteria, "Delay") : interval;
    a.due = now + a.wait;
    return a;
}

std::optional<std::string> activityStorePath(const std::string& label) {
    if (label.empty()) return std::nullopt;
    return KQRoot::joinConfined(storeFolder(), label + ".plist");
}

RegisteredActivities loadActivities(const std::string& label, double now) {
    RegisteredActivities result;
    auto path = activityStorePath(label);
    if (!path) return result;
    for (const auto& [key, value] : KQPlist::read(*path).dictionaryValue()) {
        std::string identifier = key.stringValue();
        KQDictionary d = value.dictionaryValue();
        if (identifier.empty() || !d.get("Due").isNumber()) continue;
        RegisteredActivity a;
        a.interval = positive(d, "Interval");
        a.wait = positive(d, "Wait");
        // A Due of 5000 read at now 10 with Wait 0 and Interval 60 becomes 70. A due time already
        // past stays as it is.
        a.due = std::min(d.get("Due").doubleValue(), now + std::max(a.wait, a.interval));
        if (!std::isfinite(a.due)) continue;
        result[identifier] = a;
    }
    return result;
}

bool saveActivities(const std::string& label, const RegisteredActivities& activities) {
    auto path = activityStorePath(label);
    if (!path) return false;
    if (activities.empty()) {
        ::unlink(path->c_str());
        // True also when there was no file to remove.
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(storeFolder(), ec);
    KQDictionary d;
    for (const auto& [identifier, a] : activities)
        d.set(identifier, KQDictionary{{"Interval", a.interval}, {"Wait", a.wait}, {"Due", a.due}});
    return KQPlist::write(KQValue(d), *path);
}

}  // namespace kq::host
