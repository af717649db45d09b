#pragma once

#include "calculator/engine/Token.h"
#include "platform/intl/KQDecimalNumber.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// A number as text: typed, computed, a symbolic constant ("pi", "euler") or a
// failure text such as "NaN".
class Operand final : public Token {
public:
    Operand() : Operand(std::string("0")) {}
    Operand(std::string value, bool userEntered) : value_(std::move(value)), userEntered_(userEntered) {}
    explicit Operand(std::string text) : Operand(std::move(text), false) {}
    explicit Operand(const char* text) : Operand(std::string(text), false) {}
    explicit Operand(int64_t integer) : Operand(std::to_string(integer), false) {}
    explicit Operand(const KQDecimalNumber& decimal) : Operand(decimal.stringValue(), false) {}

    // Only texts that pass the strict number test.
    static std::optional<Operand> operandFromString(std::string_view text);

    const std::string& value() const { return value_; }
    bool userEntered() const { return userEntered_; }
    void setUserEntered(bool userEntered) { userEntered_ = userEntered; }

    TokenType tokenType() const override { return TokenType::Operand; }
    std::string stringValue() const override { return value_; }
    // userEntered takes no part.
    bool isEqualToToken(const Token* other) const override;
    friend bool operator==(const Operand& a, const Operand& b) { return a.value_ == b.value_; }

    KQDecimalNumber evaluate() const;
    KQDecimalNumber decimalValue() const { return evaluate(); }
    bool isValidExpression() const;
    bool isDecimalNumber() const;
    bool isNegative() const;
    bool isEmpty() const { return value_ == "0"; }
    bool isSymbolicConstant() const { return value_ == "pi" || value_ == "euler"; }
    std::string absoluteStringValue() const;

private:
    std::string value_;
    bool userEntered_ = false;
};

// Any text reads as a number: a text that does not parse is not-a-number.
KQDecimalNumber decimalNumberFromOperandString(std::string_view text);
