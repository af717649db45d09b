#pragma once

// Activities a daemon registered at run time, as the launch host keeps them:
// one file per job, "<root>/run/activities/<label>.plist", so a host restart
// keeps them. Times are on the host's monotonic clock (seconds).

#include <map>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

namespace kq::host {

struct RegisteredActivity {
    double interval = 0;  // > 0 only when it repeats
    double wait = 0;      // from registration to the first run
    double due = 0;
    bool operator==(const RegisteredActivity&) const = default;
};
using RegisteredActivities = std::map<std::string, RegisteredActivity>;

// Reads Delay / Interval / Repeating the way the in-process scheduler does.
RegisteredActivity activityFromCriteria(const KQDictionary& criteria, double now);

// Nullopt for a label that cannot name a file under the folder.
std::optional<std::string> activityStorePath(const std::string& label);
// Due times further away than their wait (the clock restarted) are pulled in.
RegisteredActivities loadActivities(const std::string& label, double now);
// An empty set removes the file.
bool saveActivities(const std::string& label, const RegisteredActivities& activities);

}  // namespace kq::host
