/*
 * Drives the calculator model with scripts of key names and checks both the text it shows and the
 * exact sequence of notifications its delegate hears. The press helper turns a script into button
 * codes, the model evaluates through the real expression library, and a recorder turns each
 * callback into one line of text. Reading the events also empties the list, so a test discards the
 * setup noise before the step it cares about. Tables of scripts start a new model for each row,
 * while other tests build on the state left by earlier presses. The later tests save and load
 * through the shared user defaults, so a second model can pick up what the first one stored.
 */
#include "calculator/engine/CalculatorModel.h"
#include "calculator/engine/CalculatorEvaluationTesting.h"

#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using B = CalculatorButton;

// Flags appear in the text only when true: a typed 5 reads "display 5 typed", and an unchanged
// result of 0 reads "display 0 flash".
std::string displayEvent(const std::string& value, bool typed, bool flash = false)
{
    return "display " + value + (typed ? " typed" : "") + (flash ? " flash" : "");
}
// The state prints as 1 or 0, followed by the button's raw code, so lighting key 12 would read
// "active 1 12".
std::string activeEvent(bool on, B button) { return "active " + std::to_string(on) + " " + std::to_string(button.rawValue()); }
std::string alternateEvent(bool on, B button) { return "alternate " + std::to_string(on) + " " + std::to_string(button.rawValue()); }

// All three callbacks append to one list, so a test can check the order between display, highlight
// and key-face changes and not just their contents.
struct Recorder : CalculatorModelDelegate {
    std::vector<std::string> events;
    void calculatorModelDidUpdateDisplayValueShouldFlashDisplay(CalculatorModel&, const DisplayValue& value,
                                                                bool flash) override
    {
        events.push_back(displayEvent(value.value(), value.userEntered(), flash));
    }
    void calculatorModelDidUpdateActiveStateForButton(CalculatorModel&, bool active, int64_t button) override
    {
        // The callback delivers a bare integer; going through the button type gives the same text
        // that activeEvent builds for the expected value.
        events.push_back(activeEvent(active, B(static_cast<B::Code>(button))));
    }
    void calculatorModelDidUpdateAlternateForButton(CalculatorModel&, bool alternate, int64_t button) override
    {
        events.push_back(alternateEvent(alternate, B(static_cast<B::Code>(button))));
    }
};

// Key scripts: runs of digits and points are typed key by key, other words name keys.
const std::map<std::string, B::Code>& keyNames()
{
    // Names are matched as whole words, so "10x", "2x" and "1/x" are keys although they begin with
    // digits. A new name must not consist only of digits and points, or it would hide that number
    // from the scripts.
    static const std::map<std::string, B::Code> names = {
        {"C", B::Clear}, {"AC", B::AllClear}, {"del", B::Delete}, {"neg", B::Negate}, {"%", B::Percent},
        {"/", B::Divide}, {"*", B::Multiply}, {"-", B::Subtract}, {"+", B::Add}, {"=", B::Equals},
        {"(", B::OpenParenthesis}, {")", B::CloseParenthesis}, {"mc", B::MemoryClear}, {"m+", B::MemoryAdd},
        {"m-", B::MemorySubtract}, {"mr", B::MemoryRecall}, {"2nd", B::Second}, {"x2", B::XSquared},
        {"x3", B::XCubed}, {"xy", B::XToY}, {"ex", B::EToX}, {"10x", B::TenToX}, {"1/x", B::Reciprocal},
        {"sqrt", B::SquareRoot}, {"cbrt", B::CubeRoot}, {"yroot", B::YRoot}, {"ln", B::Ln}, {"log", B::Log10},
        {"x!", B::Factorial}, {"sin", B::Sin}, {"cos", B::Cos}, {"tan", B::Tan}, {"e", B::Euler}, {"EE", B::EE},
        {"rad", B::Rad}, {"deg", B::Deg}, {"sinh", B::Sinh}, {"cosh", B::Cosh}, {"tanh", B::Tanh}, {"pi", B::Pi},
        {"rand", B::Random}, {"yx", B::YToX}, {"2x", B::TwoToX}, {"logy", B::LogY}, {"log2", B::Log2},
        {"asin", B::Asin}, {"acos", B::Acos}, {"atan", B::Atan}, {"asinh", B::Asinh}, {"acosh", B::Acosh},
        {"atanh", B::Atanh},
    };
    return names;
}

class CalculatorModelTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        // The real library does the arithmetic here, so a failure in these tests can come from the
        // model or from the evaluation beneath it.
        CalculatorEvaluationTesting::installLibrary(KQ_TEST_SUMBRIX_LIBRARY);
        reset();
    }

    // A new model with a new recorder, as the controller sets it up.
    void reset()
    {
        // Replacing the model drops its entry, pending operators, memory and angle mode, which
        // lets each table row start from the same state. User defaults are not touched.
        model_ = CalculatorModel::init();
        model_->setMaximumDigitCount(9);
        recorder_ = std::make_shared<Recorder>();
        model_->setDelegate(recorder_);
    }
    void TearDown() override
    {
        CalculatorEvaluationTesting::resetBinding();
        KQTestEnvironment::TearDown();
    }

    // Words are separated by spaces and pressed from left to right, so "12 sin 3" is four key
    // presses.
    void press(const std::string& script)
    {
        std::istringstream words(script);
        std::string word;
        while (words >> word) {
            // The name lookup comes before the split into characters; otherwise "2nd" would type a
            // 2 and then fail on the letter n.
            auto named = keyNames().find(word);
            if (named != keyNames().end()) {
                model_->buttonPressed(named->second);
                continue;
            }
            for (char c : word) {
                // Point and comma are separate keys in the model, so both are passed on as
                // themselves and not merged here.
                if (c == '.')
                    model_->buttonPressed(B::Decimal);
                else if (c == ',')
                    model_->buttonPressed(B::Comma);
                else if (c >= '0' && c <= '9')
                    model_->buttonPressed(B::Digit0 + (c - '0'));
                else
                    FAIL() << "unknown key word " << word;
            }
        }
    }

    // Everything the delegate heard since the last call.
    std::vector<std::string> takeEvents() { return std::exchange(recorder_->events, {}); }
    // This is the text itself and not a number, so "12." and "12" count as different.
    const std::string& display() const { return model_->displayValue().value(); }

    std::shared_ptr<CalculatorModel> model_;
    std::shared_ptr<Recorder> recorder_;
};

struct Script {
    const char* keys;
    const char* expected;
};

TEST_F(CalculatorModelTest, TypingBuildsTheEnteredText)
{
    // The limit counts digits and not the point, and a leading zero before a point counts too:
    // ".123456789" keeps 0.12345678, nine digits. Deleting gives a place back, so "123456789 del
    // 1" ends in 1. A constant such as pi can be extended or shortened like an entry, while a
    // result after equals ignores delete. In the last row the second 2nd cancels the pending yx,
    // so 5 joins the 2 to make 25.
    const Script cases[] = {
        {"", "0"},
        {"0", "0"},
        {"0 0 5", "5"},
        {"0.0", "0.0"},
        {".", "0."},
        {". .", "0."},
        {"1.2.3", "1.23"},
        {",5", "0.5"},
        {"1,2", "1.2"},
        {"1234567891", "123456789"},
        {"12345678.99", "12345678.9"},
        {"123456789.1", "123456789"},
        {".123456789", "0.12345678"},
        {"12.5 del", "12."},
        {"12.5 del 6", "12.6"},
        {"12.5 del del 3", "123"},
        {"12.5 del del del del", "0"},
        {"123456789 del 1", "123456781"},
        {"5 = del", "5"},
        {"5 + del", "5"},
        {"neg", "-0"},
        {"5 neg neg", "5"},
        {"5 + neg", "-0"},
        {"5 + neg 3", "-03"},
        {"pi 5", "3.1415926535897935"},
        {"e 1", "2.7182818284590451"},
        {"pi del", "3.14159265358979"},
        {"1 rad 2 deg 3", "123"},
        {"12 ) 3", "3"},
        {"12 sin 3", "3"},
        {"3 neg x!", "NaN"},
        {"5 m+ 12 mr", "5"},
        {"5 m+ 12 mr 3", "3"},
        {"2 2nd yx 2nd 5", "25"},
    };
    for (const Script& c : cases) {
        reset();
        press(c.keys);
        EXPECT_EQ(display(), c.expected) << c.keys;
    }
}

TEST_F(CalculatorModelTest, KeysComputeThroughTheExpressionLibrary)
{
    // Some rows look surprising. Changing an operator reopens the precedence question: "2 + 3 -"
    // has already shown 5, yet turning the minus into a times gives 2 + 3 * 4 = 14. Powers group
    // from the left, so 2, 3, 2 gives 8 squared, 64, and not 512. Repeated equals applies the last
    // step again: 2 + 3 gives 5, 8, 11. After the parentheses in "2 * ( 3 + 4 )" the repeat adds 7
    // to 14 and shows 21. Percent after + or - is taken from the left operand, so 50 + 10 % shows
    // 5, but after * it is just 0.1.
    const Script cases[] = {
        {"2 + 3 * 4 =", "14"},
        {"2 * 3 + 4 =", "10"},
        {"2 * 3 +", "6"},
        {"2 xy 3 xy 2 =", "64"},
        {"2 + * 3 =", "6"},
        {"2 + *", "2"},
        {"2 + 3 * -", "5"},
        {"2 + 3 * - 1 =", "4"},
        {"2 + 3 - * 4 =", "14"},
        {"2 = = =", "2"},
        {"2 + 3 = = =", "11"},
        {"2 * 3 = =", "18"},
        {"5 + =", "10"},
        {"5 + = =", "15"},
        {"2 * ( 3 + 4 ) =", "14"},
        {"2 * ( 3 + 4 ) = =", "21"},
        {"( 2 + 3 ) * 4 =", "20"},
        {"2 xy ( 1 + 2 )", "3"},
        {"3 x2", "9"},
        {"3 x2 =", "81"},
        {"3 x2 = =", "6561"},
        {"5 + 3 x2 =", "14"},
        {"5 + x2", "25"},
        {"5 + x2 =", "30"},
        {"5 + x2 *", "5"},
        {"50 + 10 %", "5"},
        {"50 + 10 % =", "55"},
        {"50 - 10 % =", "45"},
        {"50 * 10 %", "0.1"},
        {"50 * 10 % =", "5"},
        {"10 %", "0.1"},
        {"5 + neg 3 =", "2"},
        {"5 + 3 C 4 =", "9"},
        {"5 + 3 C C 4 =", "4"},
        {"30 sin", "0.5"},
        {"0.5 asin", "30"},
        {"rad 30 sin", "-0.9880316240928618"},
        {"rad rad 30 sin", "0.5"},
        {"1 sinh", "1.1752011936438014"},
        {"rad 1 sinh", "1.1752011936438014"},
        {"neg x!", "1"},
        {"5 x!", "120"},
        {"8 1/x", "0.125"},
        {"0 1/x", "NaN"},
        {"2 ex", "7.38905609893065"},
        {"2 ex =", "7.38905609893065"},      // does not record itself: equals has nothing to repeat
        {"3 x2 2 ex =", "54.598150033144236"},  // the earlier x² is what equals repeats
        {"100 log = =", "2"},
        {"3 10x", "1000"},
        {"3 2x", "8"},
        {"100 log", "2"},
        {"8 log2", "3"},
        {"1 ln", "0"},
        {"16 sqrt", "4"},
        {"27 cbrt", "3"},
        {"2 x3", "8"},
        {"2 EE 3 =", "2000"},
        {"8 logy 2 =", "3"},
        {"8 yroot 3 =", "2"},
        {"2 yx 3 =", "9"},
        {"5 m+ m+ mr", "10"},
        {"5 m+ 3 + mr =", "8"},
        {"3 + 2 2nd yx 2nd 5 * 2 =", "53"},
        {"( AC 2 + 3 * 4 )", "14"},
    };
    for (const Script& c : cases) {
        reset();
        press(c.keys);
        const std::string expected = c.expected;
        // NaN has to be compared as text, because no numeric tolerance check accepts it. Other
        // values may differ by a relative 1e-12, so 1024 allows about 1e-9, while an expected 0
        // leaves no tolerance at all.
        if (expected == "NaN")
            EXPECT_EQ(display(), expected) << c.keys;
        else
            EXPECT_NEAR(std::strtod(display().c_str(), nullptr), std::strtod(c.expected, nullptr),
                        1e-12 * std::abs(std::strtod(c.expected, nullptr)))
                << c.keys << " shows " << display();
    }
}

TEST_F(CalculatorModelTest, EntryAndOperatorNotifyInOrder)
{
    // The first digit replaces a result and does not extend it, so the model first announces a
    // cleared, untyped 0, resets the highlight and the clear key, and only then shows the typed
    // digit.
    press("5");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{displayEvent("0", false), activeEvent(false, B::None),
                                                       alternateEvent(false, B::Clear), displayEvent("5", true)}));
    press("+");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{activeEvent(false, B::None), activeEvent(true, B::Add)}));
    // Starting the right operand turns the plus key dark twice, once before and once after the
    // cleared display. The comparison is exact, so merging the two notifications would fail here.
    press("3");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{activeEvent(false, B::Add), displayEvent("0", false),
                                                       activeEvent(false, B::Add), displayEvent("3", true)}));
    // Deleting the only digit leaves a typed 0 and lights the plus again, as if the right operand
    // had not been started.
    press("del");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{activeEvent(true, B::Add), displayEvent("0", true)}));
    press("=");
    // The typed 0 left by delete is the right operand, so 5 + 0 gives 5. It does not flash,
    // because the display goes from 0 to 5.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{activeEvent(false, B::Add), displayEvent("5", false)}));
}

TEST_F(CalculatorModelTest, EqualsFlashesOnlyWhenTheTextStaysTheSame)
{
    // The display reads 0 before and after equals, so without the flash the user would see no sign
    // that the key worked.
    press("0 + 0");
    takeEvents();
    press("=");
    EXPECT_EQ(takeEvents().back(), displayEvent("0", false, true));
    press("neg");
    EXPECT_EQ(takeEvents().back(), displayEvent("-0", false)) << "the flag lasts for one update";

    press("1 + 1");
    takeEvents();
    // Here the text changes from 1 to 2, which is feedback enough, so no flash is expected.
    press("=");
    EXPECT_EQ(takeEvents().back(), displayEvent("2", false));
}

TEST_F(CalculatorModelTest, ClearEntryKeepsThePendingOperatorAndTurnsToAllClear)
{
    press("5 + 3");
    takeEvents();
    press("C");
    // The plus lights again because the operation still waits for a right operand, and the clear
    // key changes its face to all clear.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{displayEvent("0", false), activeEvent(true, B::Add),
                                                       alternateEvent(true, B::Clear)}));
    EXPECT_TRUE(model_->isAllClearActive());
    press("AC");
    // The second press drops the operation, so the plus goes dark. The clear key already shows all
    // clear and gets no new notification.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{displayEvent("0", false), activeEvent(false, B::Add)}));
    EXPECT_TRUE(model_->isAllClearActive());
}

TEST_F(CalculatorModelTest, AllClearKeepsMemoryAngleModeSecondAndOpenParentheses)
{
    // Sets memory, radians, second mode and an open parenthesis before clearing twice, so each of
    // them could be lost by the all clear and is checked on its own below.
    press("5 m+ rad 2nd ( 7 C AC");
    EXPECT_EQ(model_->memoryValue(), "5");
    EXPECT_TRUE(model_->isUsingRadians());
    takeEvents();

    press("2nd");
    EXPECT_EQ(takeEvents().back(), activeEvent(false, B::Second)) << "Second was still on";
    // The open parenthesis still raises precedence: + binds tighter than a later ×.
    press("2 + 3 ) * 4 =");
    // Worked as (2 + 3) * 4. Had the parenthesis been forgotten, the closing key would do nothing
    // and the result would be 14.
    EXPECT_EQ(display(), "20");
}

TEST_F(CalculatorModelTest, CloseWithNothingOpenOnlyEndsTheEntry)
{
    // The two digits form the entry 12. The closing key causes no notification, and its only trace
    // is that the following 3 replaces the 12 and does not make 123.
    press("1 2");
    takeEvents();
    press(")");
    EXPECT_TRUE(takeEvents().empty());
    press("3");
    EXPECT_EQ(display(), "3");
}

TEST_F(CalculatorModelTest, SecondFlipsEveryShiftableFaceAndCancelsAPendingTwoOperandFunction)
{
    press("2nd");
    std::vector<std::string> expected;
    // The expected list follows the model's own order of shiftable keys, with the highlight of the
    // second key last, so a key added to that list is covered without a change here.
    for (B key : B::shiftableButtons())
        expected.push_back(alternateEvent(true, key));
    expected.push_back(activeEvent(true, B::Second));
    EXPECT_EQ(takeEvents(), expected);

    press("8 logy");
    takeEvents();
    press("2nd");
    // logy is the second face of Ln: its key goes dark as Ln turns back.
    expected = {alternateEvent(false, B::EToX), alternateEvent(false, B::TenToX), activeEvent(false, B::Ln)};
    for (B key : B::shiftableButtons()) {
        // These two were placed in the list by hand, ahead of the highlight going dark, so the
        // loop must not add them again.
        if (key != B::EToX && key != B::TenToX)
            expected.push_back(alternateEvent(false, key));
    }
    expected.push_back(activeEvent(false, B::Second));
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_EQ(display(), "8");
    // If logy had stayed pending, equals would compute a logarithm with 8 on both sides and show
    // 1.
    press("=");
    EXPECT_EQ(display(), "8") << "nothing is pending any more";
}

TEST_F(CalculatorModelTest, AngleKeysFlipTheModeAndTheFaceOfRad)
{
    // Only the face of the rad key is announced, and the display stays untouched, since a mode
    // change does not convert the value shown.
    press("rad");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{alternateEvent(true, B::Rad)}));
    press("deg");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{alternateEvent(false, B::Rad)}));
    EXPECT_FALSE(model_->isUsingRadians());
}

TEST_F(CalculatorModelTest, MemoryKeysLightMemoryRecall)
{
    press("5 m+");
    EXPECT_EQ(takeEvents().back(), activeEvent(true, B::MemoryRecall));
    // Memory becomes 5 - 5 = 0, which still counts as stored; only the memory clear key turns
    // recall off.
    press("5 m-");
    EXPECT_EQ(takeEvents().back(), activeEvent(true, B::MemoryRecall)) << "lit even when the sum is zero";
    EXPECT_EQ(model_->memoryValue(), "0");
    press("mc");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{activeEvent(false, B::MemoryRecall)}));
    press("7 mr");
    // Recall with nothing stored shows a 0 that counts as typed, in place of the 7.
    EXPECT_EQ(takeEvents().back(), displayEvent("0", true));
}

TEST_F(CalculatorModelTest, CodesOutsideTheKeyRangeOnlyEndTheEntry)
{
    // The extreme values guard against narrowing before the range check: cut to 32 bits, the
    // minimum would become 0 and the maximum -1.
    for (int64_t code : {int64_t{64}, int64_t{-1}, int64_t{1000}, std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max()}) {
        reset();
        // The trailing point would vanish if the unknown code caused the entry to be evaluated or
        // formatted again, so it shows that the text was left alone.
        press("12.");
        takeEvents();
        model_->buttonPressed(code);
        EXPECT_TRUE(takeEvents().empty()) << code;
        EXPECT_EQ(display(), "12.") << code;
        press("3");
        EXPECT_EQ(display(), "3") << code << ": the next digit starts a new number";
    }
}

TEST_F(CalculatorModelTest, DigitLimitFollowsTheOwner)
{
    // With a limit of zero not even the point is accepted, so the display keeps its starting 0.
    model_->setMaximumDigitCount(0);
    press("5 .");
    EXPECT_EQ(display(), "0");

    model_->setMaximumDigitCount(9);
    press("12345");
    // Lowering the limit below the five digits already typed does not shorten them; it only blocks
    // further digits and the point.
    model_->setMaximumDigitCount(3);
    press("6 .");
    EXPECT_EQ(display(), "12345");
    // A new operand starts its count from zero under the new limit, so all three digits fit.
    press("+ 678");
    EXPECT_EQ(display(), "678");
}

TEST_F(CalculatorModelTest, PastedTextIsTakenAsTypedWithoutChecking)
{
    model_->setDisplayValueFromPasteboard("abc");
    // The paste arrives as a typed value and turns the clear key back to clearing the entry, but
    // causes no highlight event, unlike the first typed digit.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{displayEvent("abc", true), alternateEvent(false, B::Clear)}));
    EXPECT_FALSE(model_->isAllClearActive());
    press("2");
    EXPECT_EQ(display(), "2") << "the new model's result state lets the digit replace the paste";

    press("5 + ");  // 25 +
    // Pasting after an operator supplies the right operand, so equals computes 25 + 12.5.
    model_->setDisplayValueFromPasteboard("12.5");
    press("=");
    EXPECT_EQ(display(), "37.5");

    press("C 123456789");
    model_->setDisplayValueFromPasteboard("1");
    press("2");
    EXPECT_EQ(display(), "1") << "the digit counters kept their full count";
}

TEST_F(CalculatorModelTest, DeleteRemovesWholeUserPerceivedCharactersOfAPaste)
{
    // A digit with a combining accent is one character: deleting it leaves "0" and lights the pending operator.
    press("5 + 1");
    model_->setDisplayValueFromPasteboard("2\u0301");
    takeEvents();
    press("del");
    // Removing only the last code point would leave a bare 2 on the display, with no return to 0
    // and no highlight.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{activeEvent(true, B::Add), displayEvent("0", true)}));
    EXPECT_EQ(display(), "0");

    // Of two characters only the last goes, its mark with it.
    reset();
    // Here the last character is the 2 with its accent, so one delete must leave 1 and not 12.
    press("5 + 1");
    model_->setDisplayValueFromPasteboard("12\u0301");
    press("del");
    EXPECT_EQ(display(), "1");
}

TEST_F(CalculatorModelTest, RandomDrawsFromTheSeededGenerator)
{
    // Loading also seeds the random generator, so it has to come before the draw for the
    // comparison with the second model to hold.
    model_->loadData();
    press("rand");
    double first = std::strtod(display().c_str(), nullptr);
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    EXPECT_FALSE(model_->displayValue().userEntered());
    std::string text = display();
    press("7");
    // The drawn value is marked as not typed, and still the next digit is appended to it, as with
    // pi and e.
    EXPECT_EQ(display(), text + "7");

    auto other = CalculatorModel::init();
    other->loadData();
    other->buttonPressed(B::Random);
    // Equal text from a separate model shows that the sequence depends on the seed alone and is
    // not shared between models.
    EXPECT_EQ(other->displayValue().value(), text) << "same virtual second, same seed";

    // A whole second later the seed, and so the draw, differs: the seed is the time, not a constant.
    advance(1.0);
    auto later = CalculatorModel::init();
    later->loadData();
    later->buttonPressed(B::Random);
    EXPECT_NE(later->displayValue().value(), text);
}

TEST_F(CalculatorModelTest, LoadingAnEmptyStoreGivesTheDefaults)
{
    // Set to false first, because a new model might already be true and the check after loading
    // would then prove nothing.
    model_->setAllClearActive(false);
    model_->loadData();
    // Loading reports the state even when it equals the defaults, so a newly attached view can set
    // its display, recall highlight and rad face from these three events.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{displayEvent("0", false), activeEvent(false, B::MemoryRecall),
                                                       alternateEvent(false, B::Rad)}));
    EXPECT_TRUE(model_->isAllClearActive());
    EXPECT_EQ(model_->memoryValue(), "0");
    EXPECT_FALSE(model_->isUsingRadians());
}

TEST_F(CalculatorModelTest, SavedStateComesBackAndTheFirstDigitReplacesIt)
{
    // The trailing point separates the two stored texts: the display is saved as "12." exactly as
    // shown, while memory went through an evaluation and holds "12".
    press("12. m+ rad");
    model_->saveData();

    // A separate model proves that the values come from the store and not from state kept in the
    // first one.
    auto restored = CalculatorModel::init();
    restored->setMaximumDigitCount(9);
    auto recorder = std::make_shared<Recorder>();
    restored->setDelegate(recorder);
    restored->loadData();
    // The restored text comes back as not typed, which is why the digit pressed below replaces it
    // and does not give "12.3".
    EXPECT_EQ(recorder->events, (std::vector<std::string>{displayEvent("12.", false),
                                                          activeEvent(true, B::MemoryRecall),
                                                          alternateEvent(true, B::Rad)}));
    EXPECT_EQ(restored->memoryValue(), "12");
    EXPECT_TRUE(restored->isUsingRadians());
    restored->buttonPressed(B::Digit3);
    EXPECT_EQ(restored->displayValue().value(), "3");
}

TEST_F(CalculatorModelTest, SavedValuesOfTheWrongTypeCountAsMissing)
{
    // Each key gets a type it is never saved with. A lenient conversion would show 42 and could
    // read "YES" as radians, so the checks below require a strict type test on each key.
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(KQValue(int64_t{42}), "DisplayValue");
    defaults->setObjectForKey(KQValue(true), "MemoryValue");
    defaults->setObjectForKey(KQValue("YES"), "TrigonometricModeKey");
    model_->loadData();
    EXPECT_EQ(display(), "0");
    EXPECT_EQ(model_->memoryValue(), "0");
    EXPECT_FALSE(model_->isUsingRadians());
}

TEST_F(CalculatorModelTest, SavingAnEmptyMemoryRemovesItsKey)
{
    auto defaults = KQUserDefaults::standardUserDefaults();
    press("5 m+");
    model_->saveData();
    EXPECT_EQ(defaults->stringForKey("MemoryValue"), "5");

    // An empty memory is stored as no key at all, so the "5" saved before must be removed, or the
    // next load would bring it back.
    press("mc");
    model_->saveData();
    EXPECT_TRUE(defaults->objectForKey("MemoryValue").isNil());
    EXPECT_EQ(defaults->stringForKey("DisplayValue"), "5");
    // The angle mode is written even when it is the default, as a real boolean, which is the type
    // that loading accepts.
    EXPECT_TRUE(defaults->objectForKey("TrigonometricModeKey").isBool());
}

}  // namespace
