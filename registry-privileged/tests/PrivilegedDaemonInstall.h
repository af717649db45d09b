#pragma once

// Installs veskaregistrylaunchd's own launch.plist into an integration
// test's root, pointed at the built executable, and one watch-support job
// for it to switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kits/registry/VXLaunchDaemonQIPCDaemonDelegate.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"

inline constexpr const char* kWatchSupportLabel = "com.kq.test.watchsupport";

// `disabled`: the job is installed switched off, so its service refuses at once.
inline void installPrivilegedDaemon(const std::string& root, double idleExitSeconds, bool disabled = false) {
    KQDictionary config = KQPlist::read(KQ_TEST_PRIVILEGED_LAUNCH_PLIST).dictionaryValue();
    ASSERT_EQ(config.get("Label").stringValue(), VXLaunchDaemonServiceName);
    config.set("Program", KQ_TEST_PRIVILEGED_PATH);
    config.set("IdleExitSeconds", idleExitSeconds);
    if (disabled) config.set("Disabled", true);
    ASSERT_TRUE(KQPlist::write(config, root + "/System/Share/LaunchDaemons/" + VXLaunchDaemonServiceName + ".plist",
                               KQPlistFormat::XML));
    std::filesystem::create_directories(root + "/System/Share/VeskaLaunchDaemons");
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Label", kWatchSupportLabel}, {"Program", KQ_TEST_DAEMON_PATH}},
                               root + "/System/Share/VeskaLaunchDaemons/" + kWatchSupportLabel + ".plist",
                               KQPlistFormat::XML));
}

struct JobState {
    int64_t pid = -1;
    bool disabled = false;
};

// The launch host's view of one job.
inline JobState job(const std::string& label) {
    JobState state;
    auto reply = KQLaunchHostClient::request({{"op", "status"}});
    if (!reply) return state;
    for (const KQValue& entry : reply->get("jobs").arrayValue()) {
        KQDictionary d = entry.dictionaryValue();
        if (d.get("label").stringValue() != label) continue;
        state.pid = d.get("pid").integerValue();
        state.disabled = d.get("disabled").boolValue();
    }
    return state;
}
