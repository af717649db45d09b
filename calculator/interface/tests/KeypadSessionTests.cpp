/*
 * Plays JSON scripts through the app's real entry point inside the test process and checks the
 * exit status, the recorded key events, the report and the error text. Each run writes the script
 * under the test root and starts the application with the recording delegate. That delegate stays
 * reachable through the shared application afterwards, so a test reads its events after the run
 * has returned. A bad script must end with status 2, a message naming the step where there is one,
 * and no report file.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "calculator/interface/tests/KeypadSessionApp.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

class KeypadSessionTests : public KQTestEnvironment {
protected:
    // Runs the program's main on `script`; the exit status.
    int run(const std::string& script)
    {
        writeFile("session.json", script);
        std::string scriptPath = pathUnderRoot("session.json"), reportPath = pathUnderRoot("report.txt");
        // argv needs writable characters, so the strings live in this array for the whole call and
        // argv points into them. The closing nullptr is not counted in the 5, just as argv[argc]
        // is null in a real main.
        std::string args[] = {"Keypad", "--session", scriptPath, "--report", reportPath};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
        return UXApplicationMain(5, argv, "UXApplication", "KeypadSessionTestDelegate");
    }

    std::shared_ptr<KeypadSessionTestDelegate> app() const
    {
        // Gives null if the application's delegate is of another class. It is meant for use after
        // run, which is what sets up the application.
        return std::dynamic_pointer_cast<KeypadSessionTestDelegate>(UXApplication::sharedApplication()->delegate());
    }

    // A tap at the centre of a basic key on the default screen (375 x 667).
    static std::string tapOn(int64_t row, int64_t column)
    {
        // A throwaway keypad of the screen's size works out the key frames, so the taps follow the
        // layout. For row 1, column 0 (the 7) the keys are 75 x 119, which gives x = 16 + 37.5 =
        // 53.5 and y = 133 + 59.5 = 192.5.
        auto keypad = CalculatorKeypadView::initWithFrameKeypadType({0, 0, 375, 667}, CalculatorKeypadType::basic);
        GRRect f = keypad->frameForButton(row, column);
        std::ostringstream out;
        out << R"({"step": "tap", "x": )" << f.midX() << R"(, "y": )" << f.midY() << "}";
        return out.str();
    }
};

TEST_F(KeypadSessionTests, TapsTypingAndRotationReachTheAppAndTheReport)
{
    // The taps hit 7 (row 1, column 0), + (row 3, column 3) and 2 (row 3, column 1). The reports
    // are taken before the turn and after it has had a second to finish.
    std::string script = "[" + tapOn(1, 0) + "," + tapOn(3, 3) + "," + tapOn(3, 1) + R"(,
        {"step": "type", "text": "x"},
        {"step": "report"},
        {"step": "rotate", "orientation": "landscapeLeft"},
        {"step": "advance", "seconds": 1},
        {"step": "report"},
        {"step": "rotate", "orientation": "portrait"},
        {"step": "advance", "seconds": 1}])";
    ASSERT_EQ(run(script), 0);
    using B = CalculatorButton;
    // Each tap records a "down" and an "up", while the typed x records only the "up" of Multiply:
    // three pairs and one single entry.
    EXPECT_EQ(app()->events, (std::vector<std::string>{"down", KeypadRecorder::up(B::Digit7), "down",
                                                       KeypadRecorder::up(B::Add), "down",
                                                       KeypadRecorder::up(B::Digit2), KeypadRecorder::up(B::Multiply)}));
    auto report = readFile("report.txt");
    ASSERT_TRUE(report);
    auto second = report->find("# report 2");
    ASSERT_NE(second, std::string::npos);
    // All text before the second heading is the portrait report, and the rest is the landscape
    // one.
    std::string portrait = report->substr(0, second), landscape = report->substr(second);
    EXPECT_NE(portrait.find("UXWindow frame=(0, 0, 375, 667) alpha=1 hidden=0\n"), std::string::npos) << portrait;
    // The zero key's label keeps the left square of its wide key; its text is measured in the digits' font
    // (36 points: a line of 42.75).
    auto zero = UXFont::systemFontOfSizeWeight(36, UXFontWeight::Regular);
    // to_chars writes no terminator, so one byte is held back for it and set at the returned end
    // pointer.
    char width[32];
    *std::to_chars(width, width + sizeof width - 1, zero->widthOfText("0")).ptr = '\0';
    // The zero key spans two columns and the gap between them, 75 + 14 + 75 = 164, while its label
    // stays 75 wide.
    EXPECT_NE(portrait.find(std::string("      CalculatorKeypadButton frame=(16, 532, 164, 119) alpha=1 hidden=0\n"
                                        "        UXLabel frame=(16, 532, 75, 119) alpha=1 hidden=0 text=\"0\" font=36 textSize=(") +
                            width + ", 42.75)\n"),
              std::string::npos)
        << portrait;
    // Only the scientific keypad is left in the window after the turn, in the page that is on screen.
    EXPECT_NE(landscape.find("  UXView frame=(0, 0, 667, 375) alpha=1 hidden=0 controller=KeypadViewController current=1\n"
                             "    CalculatorKeypadView frame=(0, 0, 667, 375)"),
              std::string::npos)
        << landscape;
    EXPECT_NE(landscape.find("text=\"sin\""), std::string::npos);
    // The inner find gives the first keypad and the outer one searches from just behind it, so
    // npos means that there is no second keypad in the window.
    EXPECT_EQ(landscape.find("CalculatorKeypadView", landscape.find("CalculatorKeypadView") + 1), std::string::npos);

    // The same script again gives the same report.
    ASSERT_EQ(run(script), 0);
    EXPECT_EQ(readFile("report.txt"), report);
}

TEST_F(KeypadSessionTests, ABadStepStopsWithItsNameAndWritesNoReport)
{
    // Each script is paired with a part of the message it must print. The tap at x = 375 shows
    // that the right edge of the 375 point wide window already counts as outside.
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {R"([{"step": "wave"}])", "step 1 (wave): unknown step"},
        {R"([{"step": "report"}, {"step": "tap", "x": 375, "y": 10}])",
         "step 2 (tap): the point (375, 10) lies outside the window"},
        {R"([{"step": "tap", "x": "1", "y": 10}])", "step 1 (tap): \"x\" must be a number"},
        {R"([{"step": "advance", "seconds": -1}])", "step 1 (advance): \"seconds\" must lie between 0 and 86400"},
        {R"([{"step": "rotate", "orientation": "sideways"}])", "step 1 (rotate): unknown orientation \"sideways\""},
        {R"([{"step": "type", "text": "1", "file": "/etc/passwd"}])", "step 1 (type): unknown argument \"file\""},
        {R"([{"step": "touchUp", "x": 1, "y": 1}])", "step 1 (touchUp): no touch is down"},
        {R"([3])", "step 1: not an object with a \"step\" name"},
        {R"({"step": "tap"})", "the script is not a JSON list of steps"},
        {R"({"setup": {}, "steps": {"step": "tap"}})", "the script is not a JSON list of steps"},
        // Beside a set-up block the steps are still checked one by one.
        {R"({"setup": {"program": "x"}, "steps": [{"step": "report"}, {"step": "wave"}]})", "step 2 (wave): unknown step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Captured anew for each script, so a message left by an earlier case cannot satisfy this
        // one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.script), 2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_FALSE(fileExists("report.txt"));
    }
}

TEST_F(KeypadSessionTests, StepsOfOtherModulesComeFromTheStepTable)
{
    KQDictionary seen;
    // The handler's result decides the step: nullopt lets the script go on, and a string stops it
    // and is printed behind the step's number and name. The step's whole JSON object is passed in,
    // so the handler reads its own arguments.
    KQSessionSteps::registerStep("shake", "a test step that records its object", [&](const KQDictionary& step) -> std::optional<std::string> {
        seen = step;
        if (step.get(KQValue("strength")).integerValue() > 3) return std::string("too strong");
        return std::nullopt;
    });
    EXPECT_EQ(run(R"([{"step": "shake", "strength": 2}])"), 0);
    EXPECT_EQ(seen.get(KQValue("strength")).integerValue(), 2);
    // A shipped example's form: its set-up block is not played.
    EXPECT_EQ(run(R"({"setup": {"step": "shake", "strength": 9}, "steps": [{"step": "shake", "strength": 3}]})"), 0);
    // Had the set-up block been played, its strength of 9 would have failed the run; status 0 and
    // a recorded 3 show that just the list was played.
    EXPECT_EQ(seen.get(KQValue("strength")).integerValue(), 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(R"([{"step": "shake", "strength": 5}])"), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("step 1 (shake): too strong"), std::string::npos);
}
