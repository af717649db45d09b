// A keypad app played by a real process: `--session` on a fresh root.

#include "platform/testing/KQSessionProcessTest.h"

class KeypadSessionIntegrationTests : public KQSessionProcessTest {
protected:
    // Fixes the program to the keypad app, so a test passes only its script and checks the exit
    // status: 0 for a full run, 2 for a bad step.
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_KEYPAD_APP_PATH, script); }
};

TEST_F(KeypadSessionIntegrationTests, TwoRunsOfAScriptGiveTheSameReport)
{
    // Centres of 7 and + on the basic keypad of the default 375 x 667 screen.
    const std::string script = R"([{"step": "tap", "x": 53.5, "y": 192.5},
        {"step": "tap", "x": 320.5, "y": 458.5}, {"step": "type", "text": "x"},
        {"step": "rotate", "orientation": "landscapeLeft"}, {"step": "advance", "seconds": 1},
        {"step": "report"}])";
    ASSERT_EQ(play(script), 0) << read(root() + "/stderr.txt").value_or("");
    auto first = read(reportPath());
    ASSERT_TRUE(first);
    // The turn swaps the default 375 x 667 screen to 667 x 375, and the second of advanced time
    // lets the keypad reach that full frame.
    EXPECT_NE(first->find("    CalculatorKeypadView frame=(0, 0, 667, 375) alpha=1 hidden=0\n"), std::string::npos)
        << *first;
    ASSERT_EQ(play(script), 0);
    EXPECT_EQ(read(reportPath()), first);
}

TEST_F(KeypadSessionIntegrationTests, ABadStepFailsWithItsNameAndNoReport)
{
    // The first step is valid, but y = 900 lies below the 667 point high window, so the run must
    // drop the report already asked for.
    EXPECT_EQ(play(R"([{"step": "report"}, {"step": "tap", "x": 10, "y": 900}])"), 2);
    EXPECT_NE(read(root() + "/stderr.txt").value_or("").find("step 2 (tap): the point (10, 900) lies outside the window"),
              std::string::npos);
    EXPECT_FALSE(read(reportPath()));
}
