/*
 * Decides whether typed text can be a phone number or an e-mail address, and trims it. All three
 * functions work on decoded code points rather than bytes, so white space outside ASCII is
 * recognized too.
 */
#include "fitness/shell/KQString+QYAdditions.h"

#include "fitness/shell/FitnessTextHelpers.h"

using namespace qy::detail;

// Tests only which characters occur, not their order or number: "+1 (20)" passes, "12a" does not,
// and empty text yields true.
bool isPhoneNumber(const std::string& text) {
    for (const auto& point : codePoints(text)) {
        char32_t c = point.value;
        if (isDecimalDigit(c) || c == '+' || c == '(' || c == ')' || c == '-' || isControl(c) || isWhiteSpaceOrLineEnd(c)) continue;
        return false;
    }
    return true;
}

// The language of ".+@([A-Za-z0-9-]+\.)+[A-Za-z]{2}[A-Za-z]*" over the whole
// string, decided in one pass: the domain holds no "@", so the match splits at
// the last one. Backtracking on typed text is avoided.
bool isEmail(const std::string& text) {
    auto points = codePoints(text);
    size_t at = points.size();
    for (size_t k = points.size(); k-- > 0;)
        if (points[k].value == '@') {
            at = k;
            break;
        }
    // Without an "@", or with nothing before the last one, there is no match. In "a@@b.co" the
    // last "@" is at 2 and the part before it, "a@", is accepted.
    if (at == points.size() || at == 0) return false;
    for (size_t k = 0; k < at; ++k)
        if (isLineTerminator(points[k].value)) return false;
    size_t labels = 0, labelLength = 0;
    // Describes the label being read and starts over at each dot, so after the loop it speaks of
    // the last label only.
    bool lastAllLetters = true;
    for (size_t k = at + 1; k < points.size(); ++k) {
        char32_t c = points[k].value;
        if (c == '.') {
            if (labelLength == 0) return false;
            ++labels;
            labelLength = 0;
            lastAllLetters = true;
        } else if (isASCIILetter(c) || (c >= '0' && c <= '9') || c == '-') {
            ++labelLength;
            if (!isASCIILetter(c)) lastAllLetters = false;
        } else {
            return false;
        }
    }
    return labels >= 1 && labelLength >= 2 && lastAllLetters;
}

std::string destinationStripped(const std::string& text) {
    auto points = codePoints(text);
    auto strip = [](char32_t c) { return isWhiteSpaceOrLineEnd(c) || isControl(c) || c == 0xFFFC; };
    size_t first = 0, last = points.size();
    while (first < last && strip(points[first].value)) ++first;
    while (last > first && strip(points[last - 1].value)) --last;
    // Nothing is left, and points[last - 1] below would be out of range for empty text.
    if (first == last) return {};
    // Code point positions turn back into byte positions: " é " keeps bytes 1 to 3, and inner
    // white space stays.
    size_t begin = points[first].offset, end = points[last - 1].offset + points[last - 1].length;
    return text.substr(begin, end - begin);
}
