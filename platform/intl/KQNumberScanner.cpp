#include "platform/intl/KQNumberScanner.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<double> KQNumberScanner::scanDouble(std::string_view text, const KQLocale& locale)
{
    std::string separator = locale.decimalSeparator();
    if (separator.empty()) separator = '.';
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    // The same number in the C form, which strtod reads in every locale we run in.
    std::string neutral;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neutral += text[i++];
    bool digits = false, fraction = false;
    while (i < text.size()) {
        if (isDigit(text[i])) {
            neutral += text[i++];
            digits = true;
        } else if (!fraction && text.substr(i, separator.size()) == separator) {
            // A separator counts only when a digit comes before or after it.
            bool digitAfter = i + separator.size() < text.size() && isDigit(text[i + separator.size()]);
            if (!digits && !digitAfter) break;
            neutral += '.';
            i += separator.size();
            fraction = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) exponent += text[j++];
            neutral += exponent;
        }
    }
    // strtod follows the C locale's "." as long as nothing calls setlocale, which nothing here does.
    errno = 0;
    return std::strtod(neutral.c_str(), nullptr);
}

std::optional<double> KQNumberScanner::parseWholeDouble(std::string_view text, const KQLocale& locale)
{
    const std::string separator = locale.decimalSeparator();
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, seenSeparator = false;
    while (i < text.size()) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits = true;
            ++i;
        } else if (!seenSeparator && !separator.empty() && text.substr(i, separator.size()) == separator) {
            seenSeparator = true;
            i += separator.size();
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    // A trailing separator alone: the number before it.
    return scanDouble(text, locale);
}
