/*
 * Exercises the phone number functions from raw text to finished form: validity, display
 * formatting, formatting while typing, stripping, comparison and completion with a dialing prefix.
 * The country is passed in wherever it matters, so no test depends on the current locale.
 * Functions that can fail return an empty optional, which the tests keep apart from an empty
 * string.
 */
#include <gtest/gtest.h>

#include "platform/intl/KQPhoneNumber.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class PhoneNumberTest : public KQTestEnvironment {};

// The country code is accepted in either case. A number with a plus is judged by its own country
// code, so the +44 number is valid even when asked about from "us", while the same number in
// national form is not.
TEST_F(PhoneNumberTest, ValidityForACountry) {
    struct Case {
        const char* number;
        const char* country;
        bool valid;
    } cases[] = {
        {"(650) 253-0000", "us", true},  {"650 253 0000", "US", true},   {"020 7031 3000", "gb", true},
        {"+44 20 7031 3000", "us", true}, {"020 7031 3000", "us", false}, {"12345", "us", false},
        {"", "us", false},               {"hello", "us", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TNIsValidPhoneNumberForCountry(c.number, c.country), c.valid) << c.number;
}

TEST_F(PhoneNumberTest, DisplayFormatting) {
    // A number of the given country loses its country code, so +16502530000 is shown in national
    // form, and a foreign one keeps it. An incomplete number is grouped as far as it goes: 650253
    // becomes 650-253.
    struct Case {
        const char* number;
        const char* country;
        const char* expected;
    } cases[] = {
        {"6502530000", "us", "(650) 253-0000"},
        {"02070313000", "gb", "020 7031 3000"},
        {"+442070313000", "us", "+44 20 7031 3000"},
        {"+16502530000", "us", "(650) 253-0000"},
        {"650253", "us", "650-253"},
        {"*67 650", "us", "*67650"},
    };
    for (const auto& c : cases) EXPECT_EQ(TNCreateFormattedStringWithCountry(c.number, c.country, 2, 0), c.expected) << c.number;
    // Without anything dialable the TN function gives no result, whereas the UX function hands the
    // text back, so its caller has something to show.
    EXPECT_FALSE(TNCreateFormattedStringWithCountry("abc", "us"));
    EXPECT_EQ(UXFormattedPhoneNumberFromStringWithCountry("abc", "us"), "abc");
}

// The new cursor is the index, in the formatted text, of the last digit that stood before the old
// cursor, or -1 if there was none. With the cursor at 3 in 6502530000 that digit is the first 0,
// at index 3 of "(650) 253-0000"; with it at 10 it is the last 0, at index 13.
TEST_F(PhoneNumberTest, AsYouTypeKeepsTheCursorOnItsDigit) {
    struct Case {
        const char* text;
        int64_t cursor;
        const char* expected;
        int64_t newCursor;
    } cases[] = {
        {"6502530000", 10, "(650) 253-0000", 13},
        {"6502530000", 3, "(650) 253-0000", 3},
        {"(650) 253-0000", 2, "(650) 253-0000", 1},
        {"(650) 253-0000", 1, "(650) 253-0000", -1},
        {"650", 0, "650", -1},
    };
    for (const auto& c : cases) {
        // No row expects 99, so a call that leaves the cursor unwritten fails the comparison.
        int64_t newCursor = 99;
        auto out = _PNCopyFormattedNumberSuggestionForDigitsWithCountry(c.text, c.cursor, "", &newCursor, "us");
        ASSERT_TRUE(out) << c.text;
        EXPECT_EQ(*out, c.expected) << c.text;
        EXPECT_EQ(newCursor, c.newCursor) << c.text << " @" << c.cursor;
    }
    int64_t ignored = 0;
    EXPECT_FALSE(_PNCopyFormattedNumberSuggestionForDigitsWithCountry("650,123", 3, "", &ignored, "us"))
        << "a pause leaves the text alone";
    EXPECT_FALSE(_PNCopyFormattedNumberSuggestionForDigitsWithCountry("", 0, "", &ignored, "us"));
}

TEST_F(PhoneNumberTest, StrippingFoldingAndRemovingTheLastDigit) {
    // The invisible direction marks around the number are removed along with the spaces and
    // punctuation; the leading plus stays.
    EXPECT_EQ(_PNCreateStringByStrippingFormattingAndNotVisiblyAllowable("\u202A+1 (650) 253-0000\u202C"), "+16502530000");
    EXPECT_EQ(_PNCreateStringByStrippingFormattingAndNotVisiblyAllowable("*67#,;x"), "*67#,;");
    // When nothing is left the result is absent, not an empty string.
    EXPECT_FALSE(_PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(" - ()"));
    // Arabic-Indic, Devanagari and full-width digits.
    EXPECT_EQ(KDCreateASCIINumericStringFromString("\u0661\u0662 \u096A\uFF15x"), "12 45x");
    EXPECT_EQ(_PNCreateStringByStrippingFormattingAndNotVisiblyAllowable("\u0661\u0662\u0663"), "123");
    // The last digit goes without the rest being regrouped, and removing the only digit leaves an
    // empty string.
    EXPECT_EQ(UXFormattedPhoneStringByRemovingFromEnd("(650) 253-0000"), "(650) 253-000");
    EXPECT_EQ(UXFormattedPhoneStringByRemovingFromEnd("6"), "");

    // A destination: an address is only trimmed, a number keeps its dialable characters.
    EXPECT_EQ(KQStrippedDestination("  Ann@Example.com\n"), "Ann@Example.com");
    EXPECT_EQ(KQStrippedDestination("(650) 253-0000"), "6502530000");
    EXPECT_EQ(KQStrippedDestination(" - "), "");
}

TEST_F(PhoneNumberTest, Likeness) {
    EXPECT_TRUE(KQPhoneNumberIsLike("(650) 253-0000", "+1 650 253 0000", "us"));
    // A number without its area code is like a longer one that ends in it.
    EXPECT_TRUE(KQPhoneNumberIsLike("253-0000", "6502530000", "us"));
    EXPECT_FALSE(KQPhoneNumberIsLike("6502530000", "6502530001", "us"));
    // Two empty strings are equal as text but still no like numbers.
    EXPECT_FALSE(KQPhoneNumberIsLike("", "", "us"));
    EXPECT_EQ(KQPhoneNumberE164("020 7031 3000", "gb"), "+442070313000");
    EXPECT_FALSE(KQPhoneNumberE164("12", "gb"));
}

TEST_F(PhoneNumberTest, ADialingPrefixIsTheCountryAndAreaCodeAndCompletesOnlyLocalNumbers) {
    EXPECT_EQ(KQPhoneNumberDialingPrefix("+1 202 555 0100", "us"), "+1202");
    EXPECT_EQ(KQPhoneNumberDialingPrefix("(202) 555-0100", "us"), "+1202");
    EXPECT_EQ(KQPhoneNumberDialingPrefix("020 7031 3000", "gb"), "+4420");
    EXPECT_FALSE(KQPhoneNumberDialingPrefix("555-0100", "us")) << "not a whole number";
    EXPECT_FALSE(KQPhoneNumberDialingPrefix("", "us"));

    struct Case { const char* number; const char* prefix; const char* country; std::optional<std::string> completed; };
    // A number is completed only if it is not whole by itself and becomes valid with the prefix:
    // 555-0143 after +1202 gives +12025550143, but 12 stays too short. Service codes, an empty
    // prefix and a prefix without its plus give no result.
    const Case cases[] = {
        {"555-0143", "+1202", "us", "+12025550143"},
        {"7031 3000", "+4420", "gb", "+442070313000"},
        {"202 555 0143", "+1650", "us", std::nullopt},   // whole already
        {"+44 20 7031 3000", "+1202", "us", std::nullopt},
        {"12", "+1202", "us", std::nullopt},             // still not a number
        {"*21#", "+1202", "us", std::nullopt},
        {"555-0143", "", "us", std::nullopt},
        {"555-0143", "1202", "us", std::nullopt},        // a prefix is international
    };
    for (const auto& c : cases)
        EXPECT_EQ(KQPhoneNumberWithDialingPrefix(c.number, c.prefix, c.country), c.completed) << c.number << " " << c.prefix;
}

}  // namespace
