/*
 * Pins down the token layer: raw texts, equality, strict number parsing, the operators' grammar
 * tables and the operand's predicates and evaluation. Operators are looked up by exact text within
 * one kind, while operands keep whatever text they are given and judge it later. Several tables
 * are indexed by the numeric value of an enum case, so their order has to follow the enums. The
 * number tests come in two stages, first the strict parser alone and then the operands that are
 * built or evaluated from text.
 */
#include "calculator/engine/Operand.h"
#include "calculator/engine/Operator.h"
#include "calculator/engine/Token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST(TokenType, RawValuesMatchWholeTextsExactly)
{
    EXPECT_EQ(TokenTypeFromRawValue("Operator"), TokenType::Operator);
    EXPECT_EQ(TokenTypeFromRawValue("Operand"), TokenType::Operand);
    EXPECT_EQ(TokenTypeFromRawValue("Group"), TokenType::Group);
    // Near misses only: wrong case, one letter too many, nothing at all, and a leading space.
    for (const char* other : {"operator", "Operands", "", " Group"})
        EXPECT_FALSE(TokenTypeFromRawValue(other).has_value()) << other;
    EXPECT_EQ(TokenTypeRawValue(TokenType::Operand), "Operand");
    EXPECT_EQ(static_cast<int64_t>(TokenType::Group), 2);
}

TEST(Token, EqualityNeedsTheSameConcreteKind)
{
    const BinaryOperator subtract = BinaryOperator::Subtract;
    const UnaryOperator negative = UnaryOperator::Negative;
    const Operand minus("-");
    // All three tokens share the text "-", so the comparisons below can differ only by kind. These
    // assertions guard that premise; without it the test would prove nothing.
    ASSERT_EQ(subtract.stringValue(), "-");
    ASSERT_EQ(negative.stringValue(), "-");

    EXPECT_FALSE(subtract.isEqualToToken(nullptr));
    EXPECT_FALSE(subtract.isEqualToToken(&negative));
    EXPECT_FALSE(negative.isEqualToToken(&subtract));
    EXPECT_FALSE(minus.isEqualToToken(&subtract));
    EXPECT_FALSE(subtract.isEqualToToken(&minus));
    EXPECT_TRUE(subtract.isEqualToToken(&subtract));

    // A holder of any operator kind compares as the operator it holds.
    const AnyOperator heldSubtract = subtract;
    const AnyOperator heldNegative = negative;
    EXPECT_TRUE(heldSubtract.isEqualToToken(&subtract));
    EXPECT_TRUE(subtract.isEqualToToken(&heldSubtract));
    EXPECT_FALSE(heldSubtract.isEqualToToken(&heldNegative));
    EXPECT_FALSE(heldSubtract == heldNegative);
    EXPECT_TRUE(heldSubtract == AnyOperator(BinaryOperator(BinaryOperator::Subtract)));
    // The temporary holder lives until the end of the full expression, so the address taken from
    // it may be used only inside this call.
    EXPECT_FALSE(AnyOperator(FunctionOperator(FunctionOperator::Power))
                     .isEqualToToken(&AnyOperator(BinaryOperator(BinaryOperator::Power)).get()));

    // Equality looks at the text and ignores the typed flag. It does not compare numerically
    // either, so "2" and "2.0" are different tokens.
    const Operand typed("7", true);
    const Operand computed("7", false);
    EXPECT_TRUE(typed.isEqualToToken(&computed));
    EXPECT_TRUE(typed == computed);
    const Operand twoPointZero("2.0");
    EXPECT_FALSE(Operand("2").isEqualToToken(&twoPointZero));

    std::optional<AnyOperator> none;
    EXPECT_TRUE(none == std::optional<AnyOperator>());
    EXPECT_FALSE(none == std::optional<AnyOperator>(heldSubtract));
}

TEST(Token, DescriptionIsTheStringValue)
{
    // The tokens are held through the base class so that each call below goes through virtual
    // dispatch, including the one on the holder of an operator.
    std::vector<std::unique_ptr<Token>> tokens;
    tokens.push_back(std::make_unique<BinaryOperator>(BinaryOperator::ReversePower));
    tokens.push_back(std::make_unique<FunctionOperator>(FunctionOperator::LogBase2));
    tokens.push_back(std::make_unique<UnaryOperator>(UnaryOperator::Percentage));
    tokens.push_back(std::make_unique<AnyOperator>(UnaryOperator(UnaryOperator::Negative)));
    tokens.push_back(std::make_unique<Operand>("12."));
    const char* expected[] = {"r^", "log\u2082", "%", "-", "12."};
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i]->stringValue(), expected[i]);
        EXPECT_EQ(tokens[i]->description(), expected[i]);
    }
    EXPECT_EQ(tokens[3]->tokenType(), TokenType::Operator);
    EXPECT_EQ(tokens[4]->tokenType(), TokenType::Operand);
}

TEST(StrictNumber, AcceptsWholeFloatingPointTextsOnly)
{
    struct Accepted {
        const char* text;
        double value;
    };
    // A hexadecimal text is read with a binary exponent, so 0x1p4 is 1 times 2 to the 4th, or 16.
    // The last row is too small for a double and is accepted as 0 instead of being refused.
    const Accepted accepted[] = {
        {"12.5", 12.5}, {"-0.5", -0.5}, {".5", 0.5},    {"5.", 5.0},       {"+5", 5.0},
        {"1e3", 1000},  {"1E-3", 0.001}, {"0x1p4", 16}, {"1e-400", 0.0},
    };
    for (const auto& a : accepted) {
        auto v = strictNumberFromString(a.text);
        ASSERT_TRUE(v.has_value()) << a.text;
        EXPECT_EQ(*v, a.value) << a.text;
    }
    // Overflow is no refusal here either: the parser answers with positive infinity. The operand
    // evaluation further down turns the same text into NaN.
    auto huge = strictNumberFromString("1e999");
    ASSERT_TRUE(huge.has_value());
    EXPECT_TRUE(std::isinf(*huge) && *huge > 0);
    // Just the presence of a value is checked, because NaN never equals itself.
    for (const char* word : {"inf", "-Infinity", "NaN", "nan(abc_1)"})
        EXPECT_TRUE(strictNumberFromString(word).has_value()) << word;

    // The parser must not skip blanks on either side, stop early at a bad character, or take
    // multi-byte characters for digits.
    for (const char* text : {"", " 1", "1 ", "1\t", "\n1", "1,5", "1.2.3", "pi", "e", "1e", "0x", "\xEF\xBC\x91",
                             "\xD9\xA3", "--1", "1-"})
        EXPECT_FALSE(strictNumberFromString(text).has_value()) << text;
    // The view is two bytes long and ends in a NUL. A parser that trusted the terminator instead
    // of the length would see only "1" and accept it.
    EXPECT_FALSE(strictNumberFromString(std::string_view("1\0", 2)).has_value());
}

TEST(Operators, RawValuesAreExactAndKindBound)
{
    // The same "-" gives a different operator depending on which class is asked, so a caller has
    // to know from the context which kind it wants.
    EXPECT_EQ(UnaryOperator::initWithRawValue("-"), UnaryOperator(UnaryOperator::Negative));
    EXPECT_EQ(BinaryOperator::initWithRawValue("-"), BinaryOperator(BinaryOperator::Subtract));
    EXPECT_EQ(FunctionOperator::initWithRawValue("log\u2082"), FunctionOperator(FunctionOperator::LogBase2));
    // The raw text has a subscript two, so the plain digit does not match.
    EXPECT_FALSE(FunctionOperator::initWithRawValue("log2").has_value());
    EXPECT_FALSE(FunctionOperator::initWithRawValue("SIN").has_value());
    EXPECT_FALSE(BinaryOperator::initWithRawValue("").has_value());
    EXPECT_FALSE(UnaryOperator::initWithRawValue("+").has_value());

    // The index is cast straight to an enum case, so the entries must stand in enum order. The
    // loop runs to kCount, which means that a new case needs a new entry here or the loop reads
    // past the array.
    const char* binary[] = {"+", "-", "*", "/", "^", "r^", "root", "EE", "logy"};
    for (int64_t i = 0; i < BinaryOperator::kCount; ++i) {
        BinaryOperator op(static_cast<BinaryOperatorCase>(i));
        EXPECT_EQ(op.rawValue(), binary[i]);
        EXPECT_EQ(BinaryOperator::initWithRawValue(binary[i]), op);
    }
    const char* function[] = {"pow", "sqrt", "ln", "log", "log₂", "sin", "cos", "tan", "asin",
                              "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh"};
    for (int64_t i = 0; i < FunctionOperator::kCount; ++i) {
        FunctionOperator op(static_cast<FunctionOperatorCase>(i));
        EXPECT_EQ(op.rawValue(), function[i]);
        EXPECT_EQ(FunctionOperator::initWithRawValue(function[i]), op);
    }
    EXPECT_EQ(UnaryOperator(UnaryOperator::Percentage).rawValue(), "%");
    // The hash is that of the case number; counting from 0 in the table above, "root" is entry 6.
    EXPECT_EQ(std::hash<BinaryOperator>()(BinaryOperator::Root), std::hash<int64_t>()(6));
}

TEST(Operators, GrammarTables)
{
    struct Row {
        BinaryOperator op;
        int64_t precedence;
        Associativity associativity;
        const char* format;
    };
    using A = Associativity;
    // Plain placeholders take the operands in order, numbered ones by position. Filled with 2 and
    // 3 in that order, ReversePower gives pow(3,2), or 9, and Exponent gives pow(10,3)*(2), or
    // 2000. Root with 8 and 3 gives pow(8,(1.0/3)), or 2. The parentheses around each operand keep
    // a compound one together, so (1+2)*(3) does not turn into 1+2*3.
    const Row rows[] = {
        {BinaryOperator::Add, 1, A::Left, "(%@)+(%@)"},
        {BinaryOperator::Subtract, 1, A::Left, "(%@)-(%@)"},
        {BinaryOperator::Multiply, 2, A::Left, "(%@)*(%@)"},
        {BinaryOperator::Divide, 2, A::Left, "(%@)/(%@)"},
        {BinaryOperator::Power, 3, A::Right, "pow(%@, %@)"},
        {BinaryOperator::ReversePower, 3, A::Left, "pow(%2$@,%1$@)"},
        {BinaryOperator::Root, 3, A::Right, "pow(%@,(1.0/%@))"},
        {BinaryOperator::Exponent, 3, A::Left, "pow(10,%2$@)*(%1$@)"},
        {BinaryOperator::Logarithm, 3, A::Left, "log(%@)/log(%@)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op.rawValue());
        EXPECT_EQ(r.op.precedence(), r.precedence);
        EXPECT_EQ(r.op.associativity(), r.associativity);
        EXPECT_EQ(r.op.formatString(), r.format);
        EXPECT_EQ(r.op.arity(), Arity::Binary);
        EXPECT_EQ(r.op.notationStyle(), NotationStyle::Infix);
        EXPECT_EQ(r.op.tokenType(), TokenType::Operator);
    }
    for (int64_t i = 0; i < FunctionOperator::kCount; ++i) {
        FunctionOperator op(static_cast<FunctionOperatorCase>(i));
        SCOPED_TRACE(op.rawValue());
        // Case 0 is "pow", the one function with two operands.
        EXPECT_EQ(op.arity(), i == 0 ? Arity::Binary : Arity::Unary);
        EXPECT_EQ(op.precedence(), 10);
        EXPECT_EQ(op.associativity(), Associativity::None);
        EXPECT_EQ(op.notationStyle(), NotationStyle::Prefix);
        EXPECT_EQ(op.formatString(), "");
    }
    const UnaryOperator negative = UnaryOperator::Negative;
    const UnaryOperator percentage = UnaryOperator::Percentage;
    EXPECT_EQ(negative.notationStyle(), NotationStyle::Prefix);
    EXPECT_EQ(percentage.notationStyle(), NotationStyle::Postfix);
    // Both unary operators bind tighter than the binary ones above, whose highest precedence is 3,
    // and looser than the functions at 10.
    const std::vector<UnaryOperator> unary = {negative, percentage};
    for (const UnaryOperator& op : unary) {
        EXPECT_EQ(op.precedence(), 4);
        EXPECT_EQ(op.associativity(), Associativity::Left);
        EXPECT_EQ(op.arity(), Arity::Unary);
        EXPECT_EQ(op.formatString(), "");
    }

    // The raw value counts operands and starts at 1, while the enum itself starts at 0: Binary has
    // raw value 2 but casts to 1. A cast therefore cannot stand in for the raw value functions.
    EXPECT_EQ(ArityFromRawValue(1), Arity::Unary);
    EXPECT_EQ(ArityFromRawValue(2), Arity::Binary);
    EXPECT_FALSE(ArityFromRawValue(0).has_value());
    EXPECT_FALSE(ArityFromRawValue(3).has_value());
    EXPECT_EQ(ArityRawValue(Arity::Binary), 2);
    EXPECT_EQ(static_cast<int64_t>(Arity::Binary), 1);
    EXPECT_EQ(static_cast<int64_t>(Associativity::Right), 2);
    EXPECT_EQ(static_cast<int64_t>(NotationStyle::Postfix), 2);
}

TEST(Operand, ConstructorsKeepTextAndTypedFlag)
{
    EXPECT_EQ(Operand().value(), "0");
    EXPECT_FALSE(Operand().userEntered());
    EXPECT_TRUE(Operand("3.", true).userEntered());
    EXPECT_EQ(Operand(int64_t{-42}).value(), "-42");
    // The magnitude of this value does not fit into int64_t, so a conversion that negated first
    // would overflow.
    EXPECT_EQ(Operand(INT64_MIN).value(), "-9223372036854775808");
    // A decimal number is printed in its shortest form and loses the trailing zero, whereas the
    // text constructor keeps its argument as it is, blanks included.
    EXPECT_EQ(Operand(KQDecimalNumber::fromString("-1.50")).value(), "-1.5");
    EXPECT_EQ(Operand(" any text ").value(), " any text ");

    Operand o("5");
    o.setUserEntered(true);
    EXPECT_TRUE(o.userEntered());
}

TEST(Operand, OperandFromStringUsesTheStrictTest)
{
    // Accepted text is stored unchanged, so "12." keeps its point. Names such as "pi" fail the
    // strict test here, although an operand constructed directly from "pi" is a valid constant.
    for (const char* text : {"1e5", "-0.25", "12."}) {
        auto o = Operand::operandFromString(text);
        ASSERT_TRUE(o.has_value()) << text;
        EXPECT_EQ(o->value(), text);
        EXPECT_FALSE(o->userEntered());
    }
    for (const char* text : {"", " 1", "1 ", "1,5", "\xD9\xA3", "pi"})
        EXPECT_FALSE(Operand::operandFromString(text).has_value()) << text;
}

TEST(Operand, Predicates)
{
    struct Case {
        const char* value;
        bool decimal;
        bool negative;
        bool empty;
        bool symbolic;
        const char* absolute;
    };
    // Empty means exactly the text "0", so neither "" nor "0.0" nor "-0" counts. A decimal number
    // needs a digit after the point, which rules out "12.". Negative looks at the leading minus
    // alone, and the absolute value removes just one of them, so "--3" becomes "-3". Constant
    // names are case-sensitive.
    const Case cases[] = {
        {"0", false, false, true, false, "0"},
        {"0.0", true, false, false, false, "0.0"},
        {"-0", false, true, false, false, "0"},
        {"", false, false, false, false, ""},
        {"12.", false, false, false, false, "12."},
        {"0.5", true, false, false, false, "0.5"},
        {"-2.25", true, true, false, false, "2.25"},
        {"--3", false, true, false, false, "-3"},
        {"pi", false, false, false, true, "pi"},
        {"euler", false, false, false, true, "euler"},
        {"Pi", false, false, false, false, "Pi"},
    };
    for (const Case& c : cases) {
        Operand o(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(o.isDecimalNumber(), c.decimal);
        EXPECT_EQ(o.isNegative(), c.negative);
        EXPECT_EQ(o.isEmpty(), c.empty);
        EXPECT_EQ(o.isSymbolicConstant(), c.symbolic);
        EXPECT_EQ(o.absoluteStringValue(), c.absolute);
    }
}

TEST(Operand, EvaluatesToDecimalNumbers)
{
    // Constants come out with 16 significant digits, about the precision of a double.
    EXPECT_EQ(Operand("pi").evaluate().stringValue(), "3.141592653589793");
    EXPECT_EQ(Operand("euler").decimalValue().stringValue(), "2.718281828459045");
    EXPECT_EQ(Operand("-12.50").evaluate().stringValue(), "-12.5");
    EXPECT_EQ(decimalNumberFromOperandString("1e3").stringValue(), "1000");

    // Text that cannot be evaluated yields NaN instead of an exception, and the validity check
    // agrees with it. "1e999" belongs here because its infinity has no decimal value.
    for (const char* invalid : {"NaN", "Error", "", "abc", "1e999"}) {
        Operand o(invalid);
        EXPECT_TRUE(o.evaluate().isNaN()) << invalid;
        EXPECT_FALSE(o.isValidExpression()) << invalid;
    }
    EXPECT_TRUE(Operand("12.").isValidExpression());
    EXPECT_TRUE(Operand("pi").isValidExpression());
}

}  // namespace
