/*
 * Holds the tables behind the operators: their raw texts, binding strength, grouping and
 * expression templates, plus the mapping from calculator keys to operators. A key yields an
 * operator of one of three kinds wrapped in a common holder, and the tables of that kind then
 * answer for it. Raw texts are unique only within a kind, since "-" names both subtraction and
 * negation.
 */
#include "calculator/engine/Operator.h"

#include "calculator/engine/CalculatorButton.h"

std::optional<Arity> ArityFromRawValue(int64_t rawValue)
{
    // The raw value counts operands and is not the enumerator's own number: casting 1 to the enum
    // would give Binary.
    if (rawValue == 1)
        return Arity::Unary;
    if (rawValue == 2)
        return Arity::Binary;
    return std::nullopt;
}

int64_t ArityRawValue(Arity arity) { return arity == Arity::Unary ? 1 : 2; }

std::string_view FunctionOperator::rawValueOf(Case c)
{
    switch (c) {
    case Power: return "pow";
    case Root: return "sqrt";
    case LogNatural: return "ln";
    case LogBase10: return "log";
    case LogBase2: return "log\u2082";
    case Sin: return "sin";
    case Cos: return "cos";
    case Tan: return "tan";
    case InvSin: return "asin";
    case InvCos: return "acos";
    case InvTan: return "atan";
    case Sinh: return "sinh";
    case Cosh: return "cosh";
    case Tanh: return "tanh";
    case InvSinh: return "asinh";
    case InvCosh: return "acosh";
    case InvTanh: return "atanh";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::string_view BinaryOperator::rawValueOf(Case c)
{
    switch (c) {
    case Add: return "+";
    case Subtract: return "-";
    case Multiply: return "*";
    case Divide: return "/";
    case Power: return "^";
    case ReversePower: return "r^";
    case Root: return "root";
    case Exponent: return "EE";
    case Logarithm: return "logy";
    }
    return {};
}

Associativity BinaryOperator::associativity() const
{
    // Right association groups 2^3^2 as 2^(3^2) = 512 rather than (2^3)^2 = 64. The reversed power
    // stays left associative.
    return (value() == Power || value() == Root) ? Associativity::Right : Associativity::Left;
}

int64_t BinaryOperator::precedence() const
{
    switch (value()) {
    case Add:
    case Subtract: return 1;
    case Multiply:
    case Divide: return 2;
    // Powers, roots, exponent entry and logarithms bind tighter than multiplication.
    default: return 3;
    }
}

std::string BinaryOperator::formatString() const
{
    switch (value()) {
    case Add: return "(%@)+(%@)";
    case Subtract: return "(%@)-(%@)";
    case Multiply: return "(%@)*(%@)";
    case Divide: return "(%@)/(%@)";
    case Power: return "pow(%@, %@)";
    // The numbered placeholders swap the operands: 2 and 3 give pow(3,2) = 9.
    case ReversePower: return "pow(%2$@,%1$@)";
    // Operands 8 and 3 give pow(8,(1.0/3)), the cube root of 8.
    case Root: return "pow(%@,(1.0/%@))";
    // The second operand is the power of ten: 5 and 3 give pow(10,3)*(5) = 5000.
    case Exponent: return "pow(10,%2$@)*(%1$@)";
    // The second operand is the base: 8 and 2 give log(8)/log(2) = 3.
    case Logarithm: return "log(%@)/log(%@)";
    }
    return {};
}

std::string_view UnaryOperator::rawValueOf(Case c)
{
    return c == Negative ? "-" : "%";
}

// Each returned operator converts implicitly to the common holder, which keeps its kind, so Negate
// and Subtract stay distinct although both read "-".
std::optional<AnyOperator> CalculatorButton::operatorValue() const
{
    switch (code_) {
    case Negate: return UnaryOperator(UnaryOperator::Negative);
    case Percent: return UnaryOperator(UnaryOperator::Percentage);
    case Divide: return BinaryOperator(BinaryOperator::Divide);
    case Multiply: return BinaryOperator(BinaryOperator::Multiply);
    case Subtract: return BinaryOperator(BinaryOperator::Subtract);
    case Add: return BinaryOperator(BinaryOperator::Add);
    case XToY: return BinaryOperator(BinaryOperator::Power);
    case YRoot: return BinaryOperator(BinaryOperator::Root);
    case Ln: return FunctionOperator(FunctionOperator::LogNatural);
    case Log10: return FunctionOperator(FunctionOperator::LogBase10);
    case Sin: return FunctionOperator(FunctionOperator::Sin);
    case Cos: return FunctionOperator(FunctionOperator::Cos);
    case Tan: return FunctionOperator(FunctionOperator::Tan);
    case EE: return BinaryOperator(BinaryOperator::Exponent);
    case Sinh: return FunctionOperator(FunctionOperator::Sinh);
    case Cosh: return FunctionOperator(FunctionOperator::Cosh);
    case Tanh: return FunctionOperator(FunctionOperator::Tanh);
    case YToX: return BinaryOperator(BinaryOperator::ReversePower);
    case LogY: return BinaryOperator(BinaryOperator::Logarithm);
    case Log2: return FunctionOperator(FunctionOperator::LogBase2);
    case Asin: return FunctionOperator(FunctionOperator::InvSin);
    case Acos: return FunctionOperator(FunctionOperator::InvCos);
    case Atan: return FunctionOperator(FunctionOperator::InvTan);
    case Asinh: return FunctionOperator(FunctionOperator::InvSinh);
    case Acosh: return FunctionOperator(FunctionOperator::InvCosh);
    case Atanh: return FunctionOperator(FunctionOperator::InvTanh);
    // Keys without a direct operator, such as digits, the square key and the factorial key, end
    // here.
    default: return std::nullopt;
    }
}
