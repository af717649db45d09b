#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TokenType : int64_t {
    Operator = 0,
    Operand = 1,
    Group = 2,
};

std::optional<TokenType> TokenTypeFromRawValue(std::string_view rawValue);
std::string TokenTypeRawValue(TokenType type);

// An element of a calculation: an operator or an operand. Tokens are values;
// holders that may contain any kind compare through isEqualToToken.
class Token {
public:
    virtual ~Token() = default;

    virtual TokenType tokenType() const = 0;
    virtual std::string stringValue() const = 0;
    // False for nullptr and for a token of another concrete kind, whatever its text.
    virtual bool isEqualToToken(const Token* other) const = 0;
    std::string description() const { return stringValue(); }

    // The token that carries the concrete kind; a holder of any operator
    // kind answers the held one.
    virtual const Token* concreteToken() const { return this; }

protected:
    Token() = default;
    Token(const Token&) = default;
    Token& operator=(const Token&) = default;
};

// The strict number test: the whole text, free of white space and of
// characters above code 127, reads as a double in the POSIX locale.
std::optional<double> strictNumberFromString(std::string_view text);
