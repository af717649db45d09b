/*
 * Checks the expression entry through its C signature alone, without touching the parser directly.
 * One helper hands it a prefilled buffer and returns the verdict with the text left there, and the
 * table tests compare both. The other tests feed results back in and try buffer limits, deep
 * nesting and random input. They share no state, so their order does not matter.
 */
#include "platform/libs/sumbrix/Sumbrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Answer {
    bool ok;
    std::string text;
};

Answer perform(const char* expression, int capacity = 100)
{
    // With the X fill, an empty text comes from a terminator the library wrote, not from zeroed
    // memory. capacity sizes the buffer, so it must not be negative.
    std::vector<char> buffer(static_cast<size_t>(capacity) + 1, 'X');
    bool ok = SumbrixPerformExpression(expression, capacity, 1, buffer.data());
    return {ok, std::string(buffer.data())};
}

struct Known {
    const char* expression;
    const char* result;
};

// Texts are compared digit for digit, so a last-bit change fails: log(1000)/log(10) is expected as
// 2.9999999999999996, a quotient of two rounded logarithms, not as 3. EXPECT lets the loop go on
// after a mismatch.
TEST(Sumbrix, EvaluatesEveryFormTheCalculatorWrites)
{
    const Known cases[] = {
        {"(2)+(3)", "5"},
        {"(2)-(-3)", "5"},
        {"(6)*(7)", "42"},
        {"(1)/(4)", "0.25"},
        {"(0.1)+(0.2)", "0.30000000000000004"},
        {"pow(2, 10)", "1024"},
        {"pow(10,2)", "100"},
        {"pow(27,(1.0/3))", "3"},
        {"-pow(8,(1.0/3))", "-2"},
        {"-pow(8,(1.0/-3))", "-0.5"},
        {"pow(10,3)*(1.5)", "1500"},
        {"log(8)/log(2)", "3"},
        {"log(1000)/log(10)", "2.9999999999999996"},
        {"(50 / 100) * 8", "4"},
        {"exp(1)", "2.718281828459045"},
        {"exp(0)", "1"},
        {"pi", "3.141592653589793"},
        {"ln(1)", "0"},
        {"5!", "120"},
        {"0!", "1"},
        {"10!", "3628800"},
        {"sin(0)", "0"},
        {"cos(0)", "1"},
        {"atan(1)", "0.7853981633974483"},
        {"sind(30)", "0.5"},
        {"sind(150)", "0.5"},
        {"sind(-30)", "-0.5"},
        {"sind(180)", "0"},
        {"sind(390)", "0.5"},
        {"cosd(60)", "0.5"},
        {"cosd(90)", "0"},
        {"cosd(180)", "-1"},
        {"tand(45)", "1"},
        {"tand(-45)", "-1"},
        {"asind(0.5)", "30"},
        {"acosd(0.5)", "60"},
        {"acosd(-1)", "180"},
        {"atand(1)", "45"},
        {"sinh(0)", "0"},
        {"cosh(0)", "1"},
        {"tanh(0)", "0"},
        {"asinh(0)", "0"},
        {"acosh(1)", "0"},
        {"atanh(0)", "0"},
        {"(5.)+(.5)", "5.5"},
        {"(1e3)*(1E-3)", "1"},
        {"(1e+20)*(10)", "1e+21"},
    };
    for (const auto& c : cases) {
        Answer a = perform(c.expression);
        EXPECT_TRUE(a.ok) << c.expression;
        EXPECT_EQ(a.text, c.result) << c.expression;
    }
}

TEST(Sumbrix, ResultsReadBackAsOperands)
{
    Answer first = perform("(1)/(3)");
    ASSERT_TRUE(first.ok);
    std::string again = "(" + first.text + ")*(3)";
    EXPECT_EQ(perform(again.c_str()).text, "1");

    // A value this large covers reading back a text with an exponent.
    Answer big = perform("pow(10, 300)");
    ASSERT_TRUE(big.ok);
    std::string back = "(" + big.text + ")/(" + big.text + ")";
    EXPECT_EQ(perform(back.c_str()).text, "1");
}

// The rows fail at different places: sinhd(1) at the name lookup, 2exp(1) at the exponent, (1)/(0)
// at the finite check, and (1e999)*(0) at the literal, before the zero is reached.
TEST(Sumbrix, RefusesWhatItCannotEvaluate)
{
    const char* refused[] = {
        "", "abc", "(2)+", "(2)+(3", "2)", "(NaN)+(1)", "(inf)+(1)", "e", "E", "euler",
        "sinhd(1)", "sqrt(4)", "pow(2)", "pow(2,3,4)", "(1,5)+(1)", "(1..5)+(1)", "1e", "1e+",
        "2exp(1)", "(--3)+(1)", "(1)/(0)", "(0)/(0)", "ln(0)", "ln(-1)", "pow(-8,(1.0/3))",
        "asin(2)", "acosh(0)", "atanh(1)", "tand(90)", "tand(270)", "171!", "(-3)!",
        "pow(10, 400)", "(1e999)*(0)", "pow(2,10)x", "sin 1", "SIN(1)", "0x10", "1\t+1",
    };
    for (const char* text : refused) {
        Answer a = perform(text);
        EXPECT_FALSE(a.ok) << text;
        EXPECT_EQ(a.text, "") << text;
    }
    EXPECT_FALSE(SumbrixPerformExpression(nullptr, 100, 1, std::vector<char>(101).data()));
    EXPECT_FALSE(perform("(\xC3\xA9)+(1)").ok);
}

TEST(Sumbrix, NeverWritesPastTheCapacity)
{
    // "0.30000000000000004" has 19 characters; a result is never cut short.
    for (int capacity : {0, 1, 18, 19, 20}) {
        const size_t size = static_cast<size_t>(capacity) + 1;
        // Eight extra bytes lie past the capacity + 1 that the call may use; they must still hold
        // X afterwards.
        std::vector<char> buffer(size + 8, 'X');
        bool ok = SumbrixPerformExpression("(0.1)+(0.2)", capacity, 1, buffer.data());
        EXPECT_EQ(ok, capacity >= 19) << capacity;
        EXPECT_EQ(std::string(buffer.data()), ok ? "0.30000000000000004" : "") << capacity;
        for (size_t i = size; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 'X') << "capacity " << capacity << " byte " << i;
    }
    EXPECT_FALSE(SumbrixPerformExpression("1", -1, 1, std::vector<char>(4).data()));
}

TEST(Sumbrix, BoundsNestingDepth)
{
    auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '(') + "1" + std::string(static_cast<size_t>(depth), ')');
    };
    // 50 brackets need 51 of the 128 levels.
    EXPECT_TRUE(perform(nested(50).c_str()).ok);
    EXPECT_FALSE(perform(nested(100000).c_str()).ok);

    // Each nested call takes two levels, so the limit is met inside the 64th sin( and the rest is
    // not read.
    std::string calls;
    for (int i = 0; i < 100000; ++i)
        calls += "sin(";
    EXPECT_FALSE(perform(calls.c_str()).ok);
}

TEST(Sumbrix, SurvivesArbitraryBytes)
{
    // The fixed seed repeats the same texts on each run.
    std::mt19937 random(20261221);
    const std::string alphabet = "0123456789.eE+-*/()!, pisncoatlghwxdE\x01\x7f\xff";
    std::vector<char> buffer(101);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text) {
            // Odd rounds draw from the alphabet, which can spell names such as sin and pow; even
            // rounds draw bytes from 1 to 255. Zero is left out there because it would end the
            // text early.
            c = (round % 2) ? alphabet[random() % alphabet.size()] : static_cast<char>(1 + random() % 255);
        }
        bool ok = SumbrixPerformExpression(text.c_str(), 100, 1, buffer.data());
        if (ok) {
            // Whatever it accepts, it answers with a number it accepts again.
            std::string back = "(" + std::string(buffer.data()) + ")";
            // back is a separate copy, so this call may overwrite buffer.
            EXPECT_TRUE(SumbrixPerformExpression(back.c_str(), 100, 1, buffer.data())) << text;
        }
    }
}

}  // namespace
