#pragma once

// A daemon's launch configuration ("launch.plist"), read by the launch host
// and by tests alike:
//   Label            string, the job's name
//   Program          absolute path of the executable
//   ProgramArguments array of strings (argv; defaults to the program alone)
//   Services         array of service names whose sockets the host holds
//   ServiceEntitlements { service: entitlement }: a connection to the service
//                    starts the daemon only for a caller that holds the
//                    entitlement as a true boolean (others are refused before
//                    it starts; a running daemon checks its callers itself)
//   LaunchEvents     { stream: { eventName: { "Notification": name } } }, or
//                    { "Service": name } for a device-link service the watch
//                    simulator asks the host to wake
//   KeepAlive        { "PathState": { path: bool } } (paths under the root),
//                    or true: started again whenever it ends
//   RunAtLoad        bool: started when the host loads it
//   IdleExitSeconds  number; 0 or absent: never idle out
//   ExitTimeOut      seconds between SIGTERM and SIGKILL at shutdown (default 10)
//   Activities       { identifier: { "Interval": seconds } }
//   Disabled         bool

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

// The home-screen program's launch description, which the system writes among
// the launch configurations on a phone and only there (the calendar engine
// reads the phone role from it). It is no job of the launch host's.
inline constexpr const char KQLaunchPhoneRoleMarkerPath[] = "/System/Share/LaunchDaemons/com.orvane.Plinthor.plist";

struct KQLaunchMatchingRule {
    std::string stream;
    std::string eventName;
    std::string notification;  // empty for a device-link rule
    std::string service;       // empty for a notification rule
};

struct KQLaunchActivity {
    std::string identifier;
    double interval = 0;
};

struct KQLaunchConfiguration {
    std::string label;
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> services;
    std::map<std::string, std::string> serviceEntitlements;
    std::vector<KQLaunchMatchingRule> matching;
    // (path under the root, true: keep alive while it exists)
    std::vector<std::pair<std::string, bool>> keepAlivePaths;
    bool keepAlive = false;
    bool runAtLoad = false;
    double idleExitSeconds = 0;
    double exitTimeOut = 10;
    std::vector<KQLaunchActivity> activities;
    bool disabled = false;

    // nullopt (with `error`) without a label or an absolute program path.
    static std::optional<KQLaunchConfiguration> fromValue(const KQValue& plist, std::string* error = nullptr);
    static std::optional<KQLaunchConfiguration> read(const std::string& path, std::string* error = nullptr);

    // Registers each matching rule with the in-process launch-event matching,
    // so a test posts exactly the configured names.
    void addMatchingForTesting() const;
};
