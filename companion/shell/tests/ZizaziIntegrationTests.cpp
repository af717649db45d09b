// The Zizazi program run headless as a real process on a fresh root, with the
// launch host and the watch simulator up and no watch paired.

#include "platform/testing/KQSessionProcessTest.h"

class ZizaziIntegrationTests : public KQSessionProcessTest {};

TEST_F(ZizaziIntegrationTests, AFreshPhoneLaunchesToTheTabBarWithoutSetup) {
    startHost();
    startSimulator();
    ASSERT_EQ(play(KQ_TEST_ZIZAZI_PATH,
                   R"([{"step": "companionState", "root": "ZEBTabBarController", "presented": "none"}, {"step": "report"}])"),
              0)
        << errors();
    EXPECT_NE(read(reportPath()).value_or("").find("UXWindow"), std::string::npos);
    const std::string log = errors();
    EXPECT_NE(log.find("Showing Setup (NO)"), std::string::npos) << log;
    EXPECT_NE(log.find("Key window root ZEBTabBarController, presenting none"), std::string::npos) << log;
    // A wrong expectation fails the session, so the step really checks.
    EXPECT_EQ(play(KQ_TEST_ZIZAZI_PATH, R"([{"step": "companionState", "presented": "ZEBPathmateNavigationController"}])"),
              2);
}
