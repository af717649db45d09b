/*
 * Checks the calculator's keys against a hand-written table: codes, texts, labels, groups, partner
 * keys and the operator each key stands for. One test walks the table row by row and also probes
 * codes outside it. The others cover the fixed key lists, hashing, and the translation of typed
 * characters into keys. Operators are compared by kind as well as by case, so a key that gives the
 * wrong kind of "-" fails too.
 */
#include "calculator/engine/CalculatorButton.h"
#include "calculator/engine/Operator.h"

#include <gtest/gtest.h>

#include <optional>
#include <unordered_set>

namespace {

using B = CalculatorButton;
using G = CalculatorButton::Group;

// One row of expected answers for a key. A null text means the key has none, and an empty op means
// the key is not an operator.
struct KeyCase {
    int64_t code;
    // The named key that the numeric code must produce; checking both ties the names to their
    // numbers.
    B::Code key;
    const char* stringValue;
    const char* label;
    G group;
    // The two partners differ only for Clear and AllClear, Decimal and Comma, and Rad and Deg:
    // these shift to themselves but have each other as alternate. A key without a partner lists
    // itself in both columns.
    B::Code shifted;
    B::Code alternate;
    std::optional<AnyOperator> op;
};

// The bare enumerator converts through the operator's implicit constructor. It is defined ahead of
// the table because the Add row copies it during initialization.
const BinaryOperator kAdd = BinaryOperator::Add;

// Written from the key list with the literal characters, not the escapes the
// implementation uses, so a wrong code point shows up here.
const KeyCase kKeyTable[] = {
    {0, B::None, nullptr, nullptr, G::Ignored, B::None, B::None, std::nullopt},
    {1, B::Clear, "c", "C", G::Clear, B::Clear, B::AllClear, std::nullopt},
    {2, B::Delete, nullptr, "delete", G::Basic, B::Delete, B::Delete, std::nullopt},
    {3, B::Negate, "+-", "+/−", G::Basic, B::Negate, B::Negate, UnaryOperator(UnaryOperator::Negative)},
    {4, B::Percent, "percent", "%", G::Basic, B::Percent, B::Percent, UnaryOperator(UnaryOperator::Percentage)},
    {5, B::Divide, "divide", "÷", G::Operator, B::Divide, B::Divide, BinaryOperator(BinaryOperator::Divide)},
    {6, B::Multiply, "multiply", "×", G::Operator, B::Multiply, B::Multiply, BinaryOperator(BinaryOperator::Multiply)},
    {7, B::Subtract, "subtract", "−", G::Operator, B::Subtract, B::Subtract, BinaryOperator(BinaryOperator::Subtract)},
    {8, B::Add, "add", "+", G::Operator, B::Add, B::Add, kAdd},
    {9, B::Equals, "=", "=", G::Equals, B::Equals, B::Equals, std::nullopt},
    {10, B::Decimal, "decimal", ".", G::Basic, B::Decimal, B::Comma, std::nullopt},
    {11, B::Digit0, "0", "0", G::Digit, B::Digit0, B::Digit0, std::nullopt},
    {12, B::Digit1, "1", "1", G::Digit, B::Digit1, B::Digit1, std::nullopt},
    {13, B::Digit2, "2", "2", G::Digit, B::Digit2, B::Digit2, std::nullopt},
    {14, B::Digit3, "3", "3", G::Digit, B::Digit3, B::Digit3, std::nullopt},
    {15, B::Digit4, "4", "4", G::Digit, B::Digit4, B::Digit4, std::nullopt},
    {16, B::Digit5, "5", "5", G::Digit, B::Digit5, B::Digit5, std::nullopt},
    {17, B::Digit6, "6", "6", G::Digit, B::Digit6, B::Digit6, std::nullopt},
    {18, B::Digit7, "7", "7", G::Digit, B::Digit7, B::Digit7, std::nullopt},
    {19, B::Digit8, "8", "8", G::Digit, B::Digit8, B::Digit8, std::nullopt},
    {20, B::Digit9, "9", "9", G::Digit, B::Digit9, B::Digit9, std::nullopt},
    {21, B::OpenParenthesis, "(", "(", G::Advanced, B::OpenParenthesis, B::OpenParenthesis, std::nullopt},
    {22, B::CloseParenthesis, ")", ")", G::Advanced, B::CloseParenthesis, B::CloseParenthesis, std::nullopt},
    {23, B::MemoryClear, "mc", "mc", G::Memory, B::MemoryClear, B::MemoryClear, std::nullopt},
    {24, B::MemoryAdd, "m+", "m+", G::Memory, B::MemoryAdd, B::MemoryAdd, std::nullopt},
    {25, B::MemorySubtract, "m-", "m-", G::Memory, B::MemorySubtract, B::MemorySubtract, std::nullopt},
    {26, B::MemoryRecall, "mr", "mr", G::Memory, B::MemoryRecall, B::MemoryRecall, std::nullopt},
    {27, B::Second, "2nd", "2nd", G::Basic, B::Second, B::Second, std::nullopt},
    {28, B::XSquared, "x2", "x2", G::Unary, B::XSquared, B::XSquared, std::nullopt},
    {29, B::XCubed, "x3", "x3", G::Unary, B::XCubed, B::XCubed, std::nullopt},
    {30, B::XToY, "xy", "xy", G::Operator, B::XToY, B::XToY, BinaryOperator(BinaryOperator::Power)},
    {31, B::EToX, "ex", "ex", G::Unary, B::YToX, B::YToX, std::nullopt},
    {32, B::TenToX, "10x", "10x", G::Unary, B::TwoToX, B::TwoToX, std::nullopt},
    {33, B::Reciprocal, "1/x", "1/x", G::Advanced, B::Reciprocal, B::Reciprocal, std::nullopt},
    {34, B::SquareRoot, "sqrt", "√x", G::Unary, B::SquareRoot, B::SquareRoot, std::nullopt},
    {35, B::CubeRoot, nullptr, "∛x", G::Unary, B::CubeRoot, B::CubeRoot, std::nullopt},
    {36, B::YRoot, "y√x", "y√x", G::Operator, B::YRoot, B::YRoot, BinaryOperator(BinaryOperator::Root)},
    {37, B::Ln, "ln", "ln", G::Unary, B::LogY, B::LogY, FunctionOperator(FunctionOperator::LogNatural)},
    {38, B::Log10, "log", "log10", G::Unary, B::Log2, B::Log2, FunctionOperator(FunctionOperator::LogBase10)},
    {39, B::Factorial, "factorial", "x!", G::Advanced, B::Factorial, B::Factorial, std::nullopt},
    {40, B::Sin, "sin", "sin", G::Trigonometric, B::Asin, B::Asin, FunctionOperator(FunctionOperator::Sin)},
    {41, B::Cos, "cos", "cos", G::Trigonometric, B::Acos, B::Acos, FunctionOperator(FunctionOperator::Cos)},
    {42, B::Tan, "tan", "tan", G::Trigonometric, B::Atan, B::Atan, FunctionOperator(FunctionOperator::Tan)},
    {43, B::Euler, "e", "e", G::Constant, B::Euler, B::Euler, std::nullopt},
    {44, B::EE, "EE", "EE", G::Operator, B::EE, B::EE, BinaryOperator(BinaryOperator::Exponent)},
    {45, B::Rad, "rad", "Rad", G::Advanced, B::Rad, B::Deg, std::nullopt},
    {46, B::Sinh, "sinh", "sinh", G::Trigonometric, B::Asinh, B::Asinh, FunctionOperator(FunctionOperator::Sinh)},
    {47, B::Cosh, "cosh", "cosh", G::Trigonometric, B::Acosh, B::Acosh, FunctionOperator(FunctionOperator::Cosh)},
    {48, B::Tanh, "tanh", "tanh", G::Trigonometric, B::Atanh, B::Atanh, FunctionOperator(FunctionOperator::Tanh)},
    {49, B::Pi, "pi", "π", G::Constant, B::Pi, B::Pi, std::nullopt},
    {50, B::Random, "Random", "Rand", G::Constant, B::Random, B::Random, std::nullopt},
    {51, B::AllClear, "ac", "AC", G::Clear, B::AllClear, B::Clear, std::nullopt},
    {52, B::Comma, "comma", ",", G::Basic, B::Comma, B::Decimal, std::nullopt},
    {53, B::Deg, "deg", "Deg", G::Advanced, B::Deg, B::Rad, std::nullopt},
    {54, B::YToX, "yx", "yx", G::Operator, B::EToX, B::EToX, BinaryOperator(BinaryOperator::ReversePower)},
    {55, B::TwoToX, "2x", "2x", G::Unary, B::TenToX, B::TenToX, std::nullopt},
    {56, B::LogY, "logy", "logy", G::Operator, B::Ln, B::Ln, BinaryOperator(BinaryOperator::Logarithm)},
    {57, B::Log2, "log2", "log2", G::Unary, B::Log10, B::Log10, FunctionOperator(FunctionOperator::LogBase2)},
    {58, B::Asin, "asin", "sin−1", G::Trigonometric, B::Sin, B::Sin, FunctionOperator(FunctionOperator::InvSin)},
    {59, B::Acos, "acos", "cos−1", G::Trigonometric, B::Cos, B::Cos, FunctionOperator(FunctionOperator::InvCos)},
    {60, B::Atan, "atan", "tan−1", G::Trigonometric, B::Tan, B::Tan, FunctionOperator(FunctionOperator::InvTan)},
    {61, B::Asinh, "asinh", "sinh−1", G::Trigonometric, B::Sinh, B::Sinh, FunctionOperator(FunctionOperator::InvSinh)},
    {62, B::Acosh, "acosh", "cosh−1", G::Trigonometric, B::Cosh, B::Cosh, FunctionOperator(FunctionOperator::InvCosh)},
    {63, B::Atanh, "atanh", "tanh−1", G::Trigonometric, B::Tanh, B::Tanh, FunctionOperator(FunctionOperator::InvTanh)},
};

// Maps a null pointer to an absent value, since building a std::string from null is undefined. It
// gives table texts the same optional form as the button's answers.
std::optional<std::string> text(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

TEST(CalculatorButton, KeyTableCoversEveryCode)
{
    // Codes 0 to 63 make 64 rows, so a dropped or doubled row shows up before any key is checked.
    ASSERT_EQ(std::size(kKeyTable), 64u);
    for (const KeyCase& k : kKeyTable) {
        // Adds the key's code to any failure message inside the loop, which otherwise would not
        // tell which row failed.
        SCOPED_TRACE(k.code);
        auto button = B::initWithRawValue(k.code);
        // Fatal on purpose: the lines below dereference the optional, so the test must stop if it
        // is empty.
        ASSERT_TRUE(button.has_value());
        EXPECT_EQ(button->code(), k.key);
        EXPECT_EQ(button->rawValue(), k.code);
        // Delete and CubeRoot have a label but no string value, so an absent text is a legitimate
        // answer and is compared as such.
        EXPECT_EQ(button->stringValue(), text(k.stringValue));
        EXPECT_EQ(button->labelText(), text(k.label));
        EXPECT_EQ(button->group(), k.group);
        // Shifting need not keep the group: EToX is a unary key, while its partner YToX is an
        // operator key.
        EXPECT_EQ(button->shiftedButton().code(), k.shifted);
        EXPECT_EQ(button->alternateButton().code(), k.alternate);
        // Both pairings are their own inverse.
        EXPECT_EQ(button->shiftedButton().shiftedButton(), *button);
        // For example, Rad leads to Deg and back to Rad. A key that is its own alternate passes as
        // well.
        EXPECT_EQ(button->alternateButton().alternateButton(), *button);
        // Compares optionals, so an unexpected operator fails just like a missing one. Negate must
        // give the unary minus and Subtract the binary one, although their raw texts are the same.
        EXPECT_EQ(button->operatorValue(), k.op);
    }
    // Takes the nearest codes on both sides of the range, -1 and 64, and then values far outside
    // it, including the smallest 64-bit integer.
    for (int64_t outside : {int64_t{-1}, int64_t{64}, int64_t{1000}, INT64_MIN})
        EXPECT_FALSE(B::initWithRawValue(outside).has_value()) << outside;
}

TEST(CalculatorButton, FixedListsAndHashing)
{
    // Vector equality also checks the order. The list holds one side of each shifted pair: EToX is
    // in it, its partner YToX is not.
    const std::vector<B> shiftable = {B::EToX, B::TenToX, B::Ln, B::Log10, B::Sin,
                                      B::Cos,  B::Tan,    B::Sinh, B::Cosh, B::Tanh};
    EXPECT_EQ(B::shiftableButtons(), shiftable);
    EXPECT_EQ(B::groupingButtons(), (std::vector<B>{B::OpenParenthesis, B::CloseParenthesis}));
    // Equal addresses show that both calls return the same list by reference rather than building
    // a new one.
    EXPECT_EQ(&B::shiftableButtons(), &B::shiftableButtons());

    // Sin is given twice, so a size of 2 shows that equal keys collapse while different keys stay
    // apart.
    std::unordered_set<B> keys = {B::Sin, B::Sin, B::Cos};
    EXPECT_EQ(keys.size(), 2u);
    // Pins the hash to that of the key's code as an unsigned 64-bit number; Sin has code 40.
    EXPECT_EQ(std::hash<B>()(B::Sin), std::hash<uint64_t>()(40));
}

// Typed text maps to a key only when the whole text is one accepted character.
TEST(CalculatorButton, HardwareKeysMapWholeOneCharacterTexts)
{
    struct Case {
        const char* text;
        // Empty when the text must not map to any key.
        std::optional<B::Code> key;
    };
    // Covers aliases, such as "x" and "*" for Multiply and "=" and a newline for Equals, and then
    // refusals. Upper case is refused, as are a carriage return, the empty text, longer texts such
    // as "12" and "cc", and the symbols that appear on the key labels.
    const Case cases[] = {
        {"0", B::Digit0}, {"7", B::Digit7}, {"9", B::Digit9}, {"c", B::Clear},  {"+", B::Add},
        {"-", B::Subtract}, {"x", B::Multiply}, {"*", B::Multiply}, {"/", B::Divide}, {".", B::Decimal},
        {",", B::Comma}, {"=", B::Equals}, {"\n", B::Equals}, {"(", B::OpenParenthesis},
        {")", B::CloseParenthesis}, {"%", B::Percent}, {"!", B::Factorial}, {"e", B::Euler},
        {"X", std::nullopt}, {"C", std::nullopt}, {"E", std::nullopt}, {"", std::nullopt},
        {"12", std::nullopt}, {"\r", std::nullopt}, {"÷", std::nullopt}, {"−", std::nullopt},
        {"cc", std::nullopt},
    };
    for (const Case& c : cases) {
        auto key = B::fromString(c.text);
        if (c.key) {
            // Stops before the dereference when no key came back. The streamed text names the
            // failing input.
            ASSERT_TRUE(key.has_value()) << c.text;
            EXPECT_EQ(key->code(), *c.key) << c.text;
        } else {
            // Any key at all is a failure here, whichever one it is.
            EXPECT_FALSE(key.has_value()) << c.text;
        }
    }
}

}  // namespace
