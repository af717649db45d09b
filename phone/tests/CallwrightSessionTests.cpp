// The Callwright program as a real process on a fresh root, with its shipped
// example session. (Its command line has the build's usage check.)

#include <fstream>
#include <sstream>

#include "platform/testing/KQSessionProcessTest.h"

namespace {

class CallwrightSessionTests : public KQSessionProcessTest {};

TEST_F(CallwrightSessionTests, TheShippedSessionLaunchesWithThePhoneRoot) {
    std::ifstream in(KQ_TEST_CALLWRIGHT_SESSION);
    std::stringstream script;
    script << in.rdbuf();
    ASSERT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, script.str()), 0) << errors();
    auto report = read(reportPath());
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("PhoneRootView frame=(0, 0, 375, 667)"), std::string::npos) << *report;
    EXPECT_NE(report->find("PhoneContentView"), std::string::npos);
    EXPECT_NE(errors().find("key window root XNRootViewController"), std::string::npos) << errors();

    EXPECT_EQ(play(KQ_TEST_CALLWRIGHT_PATH, R"([{"step": "phoneState", "root": "PhoneRootViewController"}])"), 2);
    EXPECT_NE(errors().find("the key window's root is XNRootViewController"), std::string::npos) << errors();
}

}  // namespace
