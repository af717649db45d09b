/*
 * Feeds property-list values to KQLaunchConfiguration::fromValue and checks the configuration that
 * comes out. One large dictionary covers most keys together with their defaults, a second test
 * covers the plain boolean form of KeepAlive, and a table of malformed inputs must give no
 * configuration but an error text. Parsing works on the value alone, so no fixture is used.
 */
#include "platform/launch/KQLaunchConfiguration.h"

#include <gtest/gtest.h>

namespace {

TEST(KQLaunchConfigurationTest, ReadsEveryKey) {
    KQDictionary plist{
        {"Label", "com.kq.daemon"},
        {"Program", "/opt/kq/daemon"},
        {"Services", KQArray{"com.kq.daemon.qipc", "com.kq.daemon.peer"}},
        {"ServiceEntitlements", KQDictionary{{"com.kq.daemon.qipc", "com.kq.daemon.client"}}},
        {"LaunchEvents",
         KQDictionary{{"com.orvane.tollerd.matching",
                       KQDictionary{{"wake", KQDictionary{{"Notification", "com.kq.wake"}}}}},
                      {"com.kq.devicelink", KQDictionary{{"watch", KQDictionary{{"Service", "com.kq.qlx"}}}}}}},
        {"KeepAlive", KQDictionary{{"PathState", KQDictionary{{"/var/keep", true}, {"relative", true}}}}},
        {"IdleExitSeconds", 30},
        {"ExitTimeOut", 2.5},
        {"Activities", KQDictionary{{"refresh", KQDictionary{{"Interval", 3600}}}, {"never", KQDictionary{}}}},
        {"Disabled", true},
    };
    auto c = KQLaunchConfiguration::fromValue(plist);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->label, "com.kq.daemon");
    // With no separate arguments given, the program path becomes the one and only argument.
    EXPECT_EQ(c->arguments, std::vector<std::string>{"/opt/kq/daemon"});
    EXPECT_EQ(c->services, (std::vector<std::string>{"com.kq.daemon.qipc", "com.kq.daemon.peer"}));
    EXPECT_EQ(c->serviceEntitlements, (std::map<std::string, std::string>{{"com.kq.daemon.qipc", "com.kq.daemon.client"}}));
    // The size is asserted before indexing. The entries are expected by stream name, so
    // com.kq.devicelink comes first although the dictionary above lists it second.
    ASSERT_EQ(c->matching.size(), 2u);
    EXPECT_EQ(c->matching[0].stream, "com.kq.devicelink");
    EXPECT_EQ(c->matching[0].service, "com.kq.qlx");
    EXPECT_EQ(c->matching[1].eventName, "wake");
    EXPECT_EQ(c->matching[1].notification, "com.kq.wake");
    // Only absolute paths (under the root) are conditions.
    EXPECT_EQ(c->keepAlivePaths, (std::vector<std::pair<std::string, bool>>{{"/var/keep", true}}));
    EXPECT_EQ(c->idleExitSeconds, 30);
    EXPECT_EQ(c->exitTimeOut, 2.5);
    // Absent, zero or not a number: the host's 10 s.
    for (KQValue timeOut : {KQValue(), KQValue(0), KQValue("5")}) {
        KQDictionary plain{{"Label", "x"}, {"Program", "/bin/x"}};
        // The nil case leaves the key out altogether. All three cases must give 10, even the text
        // "5", while the number 2.5 above was kept as it stood.
        if (!timeOut.isNil()) plain.set("ExitTimeOut", timeOut);
        EXPECT_EQ(KQLaunchConfiguration::fromValue(plain)->exitTimeOut, 10);
    }
    // "never" has no Interval, so it yields no activity and "refresh" alone remains.
    ASSERT_EQ(c->activities.size(), 1u);
    EXPECT_EQ(c->activities[0].identifier, "refresh");
    EXPECT_TRUE(c->disabled);
    // KeepAlive was a dictionary here. That sets path conditions and leaves the unconditional flag
    // false.
    EXPECT_FALSE(c->keepAlive);
    EXPECT_FALSE(c->runAtLoad);
}

TEST(KQLaunchConfigurationTest, KeepAliveTrueAndRunAtLoadKeepADaemonRunningFromTheStart) {
    auto c = KQLaunchConfiguration::fromValue(
        KQDictionary{{"Label", "x"}, {"Program", "/bin/x"}, {"KeepAlive", true}, {"RunAtLoad", true}});
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->keepAlive);
    EXPECT_TRUE(c->runAtLoad);
    // The boolean form is the reverse: the flag is set and there are no path conditions.
    EXPECT_TRUE(c->keepAlivePaths.empty());
    EXPECT_FALSE(KQLaunchConfiguration::fromValue(
                     KQDictionary{{"Label", "x"}, {"Program", "/bin/x"}, {"KeepAlive", false}})->keepAlive);
}

TEST(KQLaunchConfigurationTest, RefusesConfigurationsThatCannotBeRun) {
    // Each dictionary has a single defect and is otherwise complete, so a refusal can be put down
    // to the defect its name tells.
    const std::vector<std::pair<const char*, KQValue>> cases = {
        {"not a dictionary", KQArray{}},
        {"no label", KQDictionary{{"Program", "/bin/x"}}},
        {"label with a slash", KQDictionary{{"Label", "../x"}, {"Program", "/bin/x"}}},
        {"no program", KQDictionary{{"Label", "x"}}},
        {"relative program", KQDictionary{{"Label", "x"}, {"Program", "bin/x"}}},
        // A restriction that cannot be read is refused, never dropped.
        {"entitlement not a name", KQDictionary{{"Label", "x"}, {"Program", "/bin/x"},
                                                 {"ServiceEntitlements", KQDictionary{{"s", true}}}}},
        {"empty entitlement", KQDictionary{{"Label", "x"}, {"Program", "/bin/x"},
                                            {"ServiceEntitlements", KQDictionary{{"s", ""}}}}},
    };
    for (const auto& [name, plist] : cases) {
        // Declared inside the loop, so that a text left by an earlier case cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_FALSE(KQLaunchConfiguration::fromValue(plist, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

}  // namespace
