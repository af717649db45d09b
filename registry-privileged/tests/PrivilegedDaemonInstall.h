#pragma once

// A test that installs veskaregistrylaunchd's own daemon folder into its
// root, the way scripts/run.sh does, and one watch-support job for it to
// switch.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kits/registry/VXLaunchDaemonQIPCDaemonDelegate.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

inline constexpr const char* kWatchSupportLabel = "com.kq.test.watchsupport";

class PrivilegedDaemonTest : public KQIntegrationTest {
protected:
    // `disabled`: the job is installed switched off, so its service refuses at once.
    void installPrivilegedDaemon(double idleExitSeconds, bool disabled = false) {
        KQDictionary extra{{"IdleExitSeconds", idleExitSeconds}};
        if (disabled) extra.set("Disabled", true);
        KQDictionary config = installDaemonFolder(KQ_TEST_PRIVILEGED_FOLDER, extra);
        ASSERT_EQ(config.get("Label").stringValue(), VXLaunchDaemonServiceName);
        std::filesystem::create_directories(root() + "/System/Share/VeskaLaunchDaemons");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Label", kWatchSupportLabel}, {"Program", KQ_TEST_DAEMON_PATH}},
                                   root() + "/System/Share/VeskaLaunchDaemons/" + kWatchSupportLabel + ".plist",
                                   KQPlistFormat::XML));
    }
};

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
