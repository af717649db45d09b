/*
 * Converts token type names to and from the enum, and decides whether a text is strictly a number.
 */
#include "calculator/engine/Token.h"

#include <cerrno>
#include <cstdlib>
#include <locale.h>

std::optional<TokenType> TokenTypeFromRawValue(std::string_view rawValue)
{
    if (rawValue == "Operator")
        return TokenType::Operator;
    if (rawValue == "Operand")
        return TokenType::Operand;
    if (rawValue == "Group")
        return TokenType::Group;
    // Names match exactly, including case.
    return std::nullopt;
}

std::string TokenTypeRawValue(TokenType type)
{
    switch (type) {
    case TokenType::Operator: return "Operator";
    case TokenType::Operand: return "Operand";
    case TokenType::Group: return "Group";
    }
    return {};
}

std::optional<double> strictNumberFromString(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // strtod skips leading white space, so it has to be refused beforehand.
        if (c > 127 || c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'))
            return std::nullopt;
    }
    // Created once and kept; a fixed locale keeps the point as decimal separator whatever the
    // user's settings.
    static locale_t posixLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(text);
    char* end = nullptr;
    double value = strtod_l(copy.c_str(), &end, posixLocale);
    // Leftover characters, as in "12x", reject the whole text.
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}
