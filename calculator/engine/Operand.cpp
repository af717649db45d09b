/*
 * Works on a number kept as text: equality, sign and decimal point are read from the characters,
 * and the text is parsed anew each time a numeric value is asked for.
 */
#include "calculator/engine/Operand.h"

#include <cmath>

std::optional<Operand> Operand::operandFromString(std::string_view text)
{
    // The parsed value is dropped and the text is kept as given; "pi" and "euler" fail here.
    if (!strictNumberFromString(text))
        return std::nullopt;
    return Operand(std::string(text));
}

bool Operand::isEqualToToken(const Token* other) const
{
    if (other == nullptr)
        return false;
    auto* operand = dynamic_cast<const Operand*>(other->concreteToken());
    // Texts are compared, not values, so "1" and "1.0" differ.
    return operand != nullptr && operand->value_ == value_;
}

KQDecimalNumber Operand::evaluate() const { return decimalNumberFromOperandString(value_); }

bool Operand::isValidExpression() const { return !std::isnan(evaluate().doubleValue()); }

bool Operand::isDecimalNumber() const
{
    // "3.5" qualifies, but "3." does not.
    return value_.find('.') != std::string::npos && value_.back() != '.';
}

bool Operand::isNegative() const { return !value_.empty() && value_.front() == '-'; }

std::string Operand::absoluteStringValue() const
{
    return isNegative() ? value_.substr(1) : value_;
}

KQDecimalNumber decimalNumberFromOperandString(std::string_view text)
{
    // Constants go through their shortest double text, so "pi" is exactly
    // 3.141592653589793 and not a longer expansion.
    if (text == "pi")
        return KQDecimalNumber::fromDouble(M_PI);
    if (text == "euler")
        return KQDecimalNumber::fromDouble(2.718281828459045);
    return KQDecimalNumber::fromString(text);
}
