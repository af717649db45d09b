/*
 * Checks text helpers that follow the user's language: searching, changing case, ordering names
 * and writing numbers. The helpers that take a locale fall back to the current one when none is
 * given, so some tests pass a locale and others change the current one through KQIntlTesting.
 * Ranges are a start and a length in UTF-16 units, although the texts are UTF-8. Accented letters
 * are mostly written as byte escapes.
 */
#include "platform/intl/KQLocalizedSearch.h"

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using KQLocalizedSearchTest = KQTestEnvironment;

TEST_F(KQLocalizedSearchTest, FindsTheFirstMatchIgnoringCaseAndDiacritics)
{
    struct Case {
        const char* text;
        const char* search;
        std::optional<KQTextRange> range;
    };
    // Neither bytes nor visible characters give the right offsets. In the last row the emoji takes
    // two units and the space one, so "rome" starts at 3. The two-byte ü counts as one unit, so
    // "zur" covers {0, 3}. An empty search text matches nothing, not position 0.
    const Case cases[] = {
        {"San Francisco", "fran", KQTextRange{4, 4}},
        {"Zürich, Switzerland", "zur", KQTextRange{0, 3}},
        {"São Paulo", "SAO", KQTextRange{0, 3}},
        {"Paris, Paris", "paris", KQTextRange{0, 5}},
        {"Köln", "x", std::nullopt},
        {"Köln", "", std::nullopt},
        {"", "a", std::nullopt},
        // UTF-16 units: the emoji takes two.
        {"\xF0\x9F\x98\x80 Rome", "rome", KQTextRange{3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.search);
        EXPECT_EQ(KQLocalizedStandardRangeOfString(c.text, c.search), c.range);
    }
}

TEST_F(KQLocalizedSearchTest, UpperCaseFollowsTheLocale)
{
    EXPECT_EQ(KQLocalizedUppercaseString("sunrise"), "SUNRISE");
    // The literal is split after \x9F because a following e would be read as another hex digit.
    // The result is a letter longer than the input, so no caller may assume that the length stays
    // the same.
    EXPECT_EQ(KQLocalizedUppercaseString("stra\xC3\x9F" "e"), "STRASSE");
    auto turkish = KQLocale::localeWithIdentifier("tr_TR");
    // The locale is passed as a raw pointer, so the shared pointer has to outlive the call.
    EXPECT_EQ(KQLocalizedUppercaseString("nem i", turkish.get()), "NEM \xC4\xB0");
}

TEST_F(KQLocalizedSearchTest, UpperAndLowerCaseTakeEveryScriptAndTheLocalesOwnLetters)
{
    enum Direction { Upper, Lower };
    struct Case {
        Direction direction;
        const char* text;
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {Upper, "\xC3\xA9" "clair", "en_US", "\xC3\x89" "CLAIR"},                  // éclair
        {Upper, "stra\xC3\x9F" "e", "de_DE", "STRASSE"},                            // one letter becomes two
        {Upper, "min", "tr_TR", "M\xC4\xB0N"},                                      // dotted capital I
        {Upper, "min", "en_US", "MIN"},
        {Upper, "\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "el_GR", "\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91"},  // αθήνα: no accent on capitals
        {Lower, "\xC3\x89" "CLAIR \xC3\x91" "U\xC3\x91" "EZ", "es_ES", "\xC3\xA9" "clair \xC3\xB1" "u\xC3\xB1" "ez"},
        {Lower, "I", "tr_TR", "\xC4\xB1"},                                           // dotless small i
        {Lower, "I", "en_US", "i"},
        {Lower, "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "el_GR", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final sigma
        {Lower, "", "en_US", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.locale);
        auto locale = KQLocale::localeWithIdentifier(c.locale);
        EXPECT_EQ(c.direction == Upper ? KQLocalizedUppercaseString(c.text, locale.get()) : KQLocalizedLowercaseString(c.text, locale.get()),
                  c.expected);
    }
    // Changing the current locale is enough for the next call without a locale argument to use
    // Turkish rules.
    KQIntlTesting::setCurrentLocaleIdentifier("tr_TR");
    EXPECT_EQ(KQLocalizedLowercaseString("KIZ"), "k\xC4\xB1z") << "the user's locale when none is given";
}

TEST_F(KQLocalizedSearchTest, ACapitalIsAnUpperCaseLetterOfAnyScript)
{
    struct Case {
        const char* text;
        bool capital;
    };
    // The first character decides, and it must be a letter that is upper case. Digits and scripts
    // without case therefore count as not capital, as does empty text.
    const Case cases[] = {
        {"Deutsch", true},
        {"fran\xC3\xA7" "ais", false},
        {"\xC4\x8C" "e\xC5\xA1tina", true},                          // Čeština
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", true},  // Ελληνικά
        {"\xC3\x89" "clair", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", false},          // 日本語: no case
        {"1st", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(KQBeginsWithUppercaseLetter(c.text), c.capital) << c.text;
}

TEST_F(KQLocalizedSearchTest, NamesCompareByCollationIgnoringCase)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Letters are compared first and accents break ties: "été" comes after "ete", yet before "f".
    // Case is ignored altogether, so MAIL and mail give 0. The expected values are exactly -1, 0
    // and 1, not just a sign.
    const Case cases[] = {
        {"Apricot", "banana", -1},
        {"avocado", "Banana", -1},  // byte order says otherwise
        {"MAIL", "mail", 0},
        {"\xC3\xA9t\xC3\xA9", "ete", 1},  // accents still count
        {"\xC3\xA9t\xC3\xA9", "f", -1},   // yet sort beside their letter
        {"", "a", -1},
        {"\xC3\x89" "clair", "Zoo", -1},    // Éclair with the e's, not after z
        {"\xC3\xA9" "clair", "Eddy", -1},   // by its letters, not its first byte
        {"\xC3\x84pfel", "Birnen", -1},    // Äpfel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(KQLocalizedCaseInsensitiveCompare(c.a, c.b), c.order);
    }
    auto swedish = KQLocale::localeWithIdentifier("sv_SE");
    // The order belongs to the language: Swedish treats ö as a letter of its own after z, while
    // English files it with o.
    EXPECT_EQ(KQLocalizedCaseInsensitiveCompare("\xC3\xB6l", "zebra", swedish.get()), 1) << "ö after z in Swedish";
    EXPECT_EQ(KQLocalizedCaseInsensitiveCompare("\xC3\xB6l", "zebra"), -1);
}

TEST_F(KQLocalizedSearchTest, NumbersFollowTheLocalesDigits)
{
    EXPECT_EQ(KQLocalizedPercentString(0.4), "40%");
    EXPECT_EQ(KQLocalizedDecimalString(1234.5), "1,234.5");
    EXPECT_EQ(KQLocaleNumberingSystem(), "latn");
    // The number helpers look up the current locale when called, so the digits change at once.
    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");
    EXPECT_EQ(KQLocaleNumberingSystem(), "arab");
    EXPECT_EQ(KQLocalizedDecimalString(7), "\xD9\xA7");  // ARABIC-INDIC DIGIT SEVEN
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    // German puts a no-break space, bytes C2 A0, before the percent sign; a plain space would not
    // match.
    EXPECT_EQ(KQLocalizedPercentString(0.4), "40\xC2\xA0%");
}

TEST_F(KQLocalizedSearchTest, CaseInsensitiveRangesFindEveryOccurrenceFromTheEndOfTheLast)
{
    EXPECT_EQ(KQCaseInsensitiveRangesOfString("Anna Hanna", "ANNA"), (std::vector<KQTextRange>{{0, 4}, {6, 4}}));
    // Matches do not overlap: after {0, 2} the search goes on at 2, so the pair starting at 1 is
    // never reported.
    EXPECT_EQ(KQCaseInsensitiveRangesOfString("aaaa", "aa"), (std::vector<KQTextRange>{{0, 2}, {2, 2}}));
    EXPECT_TRUE(KQCaseInsensitiveRangesOfString("Anna", "").empty());
    // Case is folded beyond ASCII, so "été" is also found in "ÉTÉ".
    EXPECT_EQ(KQCaseInsensitiveRangesOfString("\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9").size(), 2u);
}

}  // namespace
