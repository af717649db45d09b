/*
 * Cleans, checks, formats and compares phone numbers on top of libphonenumber. Text is first
 * reduced by eachCharacter to its dialable characters, with digits of any script turned into
 * ASCII, and these are parsed or typed into an as-you-type formatter under a region from
 * regionFor. Complete valid numbers get the library's final format, others the form they would
 * have while being typed. Functions that need a real number answer nullopt when it is not valid,
 * while the UX functions always answer a text.
 */
#include "platform/intl/KQPhoneNumber.h"

#include <memory>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/intl/KQLocale.h"

namespace {

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// An empty country means the current locale's, and "US" if that is empty too. The library's region
// codes are upper case, and the region is compared with one of them later, so "gb" has to become
// "GB".
std::string regionFor(const std::string& country) {
    std::string region = country.empty() ? KQLocale::currentLocale()->countryCode() : country;
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return region.empty() ? "US" : region;
}

// Calls `visit(asciiOrZero, byteStart)` for each code point; ASCII digits for
// digits of any script, the character itself for the other dialable ones,
// zero for the rest.
template <class Visit>
void eachCharacter(const std::string& text, Visit&& visit) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past the whole code point and gives a negative value for malformed
        // bytes. Those are visited with zero like any other character, so the visited ranges cover
        // the text without gaps.
        U8_NEXT(s, i, length, c);
        char dialable = 0;
        if (c >= 0 && u_isdigit(c)) {
            int value = u_charDigitValue(c);
            if (value >= 0 && value <= 9) dialable = static_cast<char>('0' + value);
        } else if (c == '+' || c == '*' || c == '#' || c == ',' || c == ';') {
            dialable = static_cast<char>(c);
        }
        visit(dialable, start, i);
    }
}

std::string dialableCharacters(const std::string& text) {
    std::string out;
    eachCharacter(text, [&](char d, int32_t, int32_t) {
        if (d) out += d;
    });
    return out;
}

std::string typedForm(const std::string& dialable, const std::string& region) {
    std::unique_ptr<AsYouTypeFormatter> formatter(PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region));
    std::string out;
    // InputDigit replaces out with the whole text formatted so far, so after the loop it holds the
    // form for all the characters.
    for (char c : dialable) formatter->InputDigit(static_cast<unsigned char>(c), &out);
    return out;
}

// Parsing only needs the text to have the shape of a number; parseValid also asks whether the
// number fits its region's numbering plan.
bool parse(const std::string& number, const std::string& region, PhoneNumber* parsed) {
    return PhoneNumberUtil::GetInstance()->Parse(number, region, parsed) == PhoneNumberUtil::NO_PARSING_ERROR;
}

bool parseValid(const std::string& number, const std::string& region, PhoneNumber* parsed) {
    return parse(number, region, parsed) && PhoneNumberUtil::GetInstance()->IsValidNumber(*parsed);
}

}  // namespace

// "1-2 #3" gives "12#3", since pause and service characters count as dialable; a text of letters
// alone gives nullopt.
std::optional<std::string> _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(const std::string& text) {
    std::string out = dialableCharacters(text);
    if (out.empty()) return std::nullopt;
    return out;
}

// Only digits change; everything else is copied byte for byte from its range, malformed bytes
// included. A text with Arabic-Indic digits keeps its spaces and letters.
std::string KDCreateASCIINumericStringFromString(const std::string& text) {
    std::string out;
    eachCharacter(text, [&](char d, int32_t start, int32_t end) {
        if (d >= '0' && d <= '9') out += d;
        else out.append(text, static_cast<size_t>(start), static_cast<size_t>(end - start));
    });
    return out;
}

bool TNIsValidPhoneNumberForCountry(const std::string& number, const std::string& country) {
    std::string dialable = dialableCharacters(number);
    if (dialable.empty()) return false;
    PhoneNumber parsed;
    return parseValid(dialable, regionFor(country), &parsed);
}

std::optional<std::string> TNCreateFormattedStringWithCountry(const std::string& number, const std::string& country, int,
                                                              int) {
    std::string dialable = dialableCharacters(number);
    if (dialable.empty()) return std::nullopt;
    std::string region = regionFor(country);
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber parsed;
    // Formatting writes only what the parsed number holds, so a text with a star, hash, comma or
    // semicolon goes to typedForm instead. So does a number that is not valid, such as one still
    // being typed.
    if (dialable.find_first_of("*#,;") == std::string::npos && parseValid(dialable, region, &parsed)) {
        std::string out;
        std::string numberRegion;
        util->GetRegionCodeForNumber(parsed, &numberRegion);
        // International form needs both a typed plus and another region. Under "US", a +44 number
        // stays international, a +1 number of the US turns national, and a +1 number of Canada
        // stays international because its region is "CA".
        bool foreign = dialable[0] == '+' && numberRegion != region;
        util->Format(parsed, foreign ? PhoneNumberUtil::INTERNATIONAL : PhoneNumberUtil::NATIONAL, &out);
        return out;
    }
    return typedForm(dialable, region);
}

std::optional<std::string> _PNCopyFormattedNumberSuggestionForDigitsWithCountry(const std::string& text, int64_t cursor,
                                                                                const std::string&,
                                                                                int64_t* newCursor,
                                                                                const std::string& country) {
    std::string dialable;
    size_t beforeCursor = 0;
    eachCharacter(text, [&](char d, int32_t start, int32_t) {
        if (!d) return;
        dialable += d;
        // The cursor is compared with byte offsets in the UTF-8 text. For "12-34" with the cursor
        // at 3, two dialable characters lie before it, so beforeCursor is 2.
        if (start < cursor) beforeCursor = dialable.size();
    });
    // A number with pauses gets no suggestion; star and hash are let through.
    if (dialable.empty() || dialable.find_first_of(",;") != std::string::npos) return std::nullopt;
    std::unique_ptr<AsYouTypeFormatter> formatter(
        PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(regionFor(country)));
    std::string out;
    for (size_t i = 0; i < dialable.size(); ++i) {
        auto c = static_cast<unsigned char>(dialable[i]);
        // The formatter remembers where this character lands while later input regroups the text,
        // which is how the cursor follows its digit. With beforeCursor 0 no position is
        // remembered.
        if (i + 1 == beforeCursor) formatter->InputDigitAndRememberPosition(c, &out);
        else formatter->InputDigit(c, &out);
    }
    // The remembered position counts the characters up to and including the
    // remembered one.
    if (newCursor) *newCursor = beforeCursor == 0 ? -1 : static_cast<int64_t>(formatter->GetRememberedPosition()) - 1;
    return out;
}

std::string UXFormattedPhoneStringByRemovingFromEnd(const std::string& text) {
    std::string dialable = dialableCharacters(text);
    if (dialable.empty()) return {};
    // The last dialable character goes, not the last byte, so in "(12) 3-" one call removes the 3
    // and not just the hyphen. The rest is then grouped afresh.
    dialable.pop_back();
    if (dialable.empty()) return {};
    return typedForm(dialable, regionFor(""));
}

std::string UXFormattedPhoneNumberFromStringWithCountry(const std::string& text, const std::string& country) {
    // A text with nothing dialable in it, such as a word, comes back unchanged.
    return TNCreateFormattedStringWithCountry(text, country).value_or(text);
}

std::string UXFormattedPhoneNumberFromString(const std::string& text) {
    return UXFormattedPhoneNumberFromStringWithCountry(text, "");
}

bool KQPhoneNumberIsLike(const std::string& a, const std::string& b, const std::string& country) {
    std::string left = dialableCharacters(a), right = dialableCharacters(b);
    // Texts without dialable characters match nothing, not even each other.
    if (left.empty() || right.empty()) return false;
    if (left == right) return true;
    std::string region = regionFor(country);
    PhoneNumber pa, pb;
    // Plain parse is enough here, so numbers outside the numbering plan can still be compared.
    if (parse(left, region, &pa) && parse(right, region, &pb)) {
        auto match = PhoneNumberUtil::GetInstance()->IsNumberMatch(pa, pb);
        // NSN_MATCH covers the same national number written once with and once without its country
        // code. Weaker matches are left to the suffix rule below.
        if (match == PhoneNumberUtil::EXACT_MATCH || match == PhoneNumberUtil::NSN_MATCH) return true;
    }
    const std::string& shorter = left.size() < right.size() ? left : right;
    const std::string& longer = left.size() < right.size() ? right : left;
    // The shorter one must be at least seven plain digits and end the longer one: 5550123 matches
    // +12125550123, but 50123 does not. As longer is never the smaller of the two, the subtraction
    // cannot wrap.
    return shorter.size() >= 7 && shorter.find_first_not_of("0123456789") == std::string::npos &&
           longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0;
}

std::optional<std::string> KQPhoneNumberE164(const std::string& number, const std::string& country) {
    std::string dialable = dialableCharacters(number);
    PhoneNumber parsed;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    if (dialable.empty() || !parseValid(dialable, regionFor(country), &parsed)) return std::nullopt;
    std::string out;
    util->Format(parsed, PhoneNumberUtil::E164, &out);
    return out;
}

std::optional<std::string> KQPhoneNumberDialingPrefix(const std::string& number, const std::string& country) {
    std::string dialable = dialableCharacters(number);
    PhoneNumber parsed;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    if (dialable.empty() || !parseValid(dialable, regionFor(country), &parsed)) return std::nullopt;
    const int length = util->GetLengthOfNationalDestinationCode(parsed);
    std::string national;
    // Taken as text from the library because the national number's integer field would lose
    // leading zeros.
    util->GetNationalSignificantNumber(parsed, &national);
    // A length of 0 means the number has no area code, and at least one digit must remain after
    // the code. A US number in area 212 has length 3 and gives "+1212".
    if (length <= 0 || static_cast<size_t>(length) >= national.size()) return std::nullopt;
    return '+' + std::to_string(parsed.country_code()) + national.substr(0, static_cast<size_t>(length));
}

std::optional<std::string> KQPhoneNumberWithDialingPrefix(const std::string& number, const std::string& prefix,
                                                          const std::string& country) {
    std::string dialable = dialableCharacters(number);
    // Only a plain digit string that is not valid by itself is completed; a number that already
    // works in the country is left to the caller. The empty test must come first, as front() needs
    // a character.
    if (dialable.empty() || dialable.front() == '+' || prefix.empty() || prefix.front() != '+' ||
        dialable.find_first_not_of("0123456789") != std::string::npos || TNIsValidPhoneNumberForCountry(dialable, country))
        return std::nullopt;
    // 5550123 with the prefix "+1212" is tried as +12125550123. The joined number is checked too,
    // so a wrong prefix gives nullopt.
    return KQPhoneNumberE164(prefix + dialable, country);
}

std::string KQStrippedDestination(const std::string& destination) {
    // An at sign marks an address, which loses only the white space at its ends; its letters would
    // not survive the dialable filter. Anything else is treated as a phone number, and one without
    // dialable characters gives an empty text.
    if (destination.find('@') != std::string::npos) {
        const size_t first = destination.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return {};
        return destination.substr(first, destination.find_last_not_of(" \t\r\n") - first + 1);
    }
    return _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(destination).value_or("");
}
