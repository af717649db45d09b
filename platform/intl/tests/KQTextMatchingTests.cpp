// Capitalisation by locale, user-perceived characters, whole-string expression matches with a work
// limit, hashed date components and the fixed Gregorian calendar.

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQTextMatching.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQTextMatchingTest : public KQTestEnvironment {};

TEST_F(KQTextMatchingTest, CapitalisationFollowsTheLocale) {
    EXPECT_EQ(KQCapitalizedStringWithLocale("januar 2026", "de_DE"), "Januar 2026");
    // Turkish capitalises i to a dotted capital, so the same word gives different results in the
    // next two checks.
    EXPECT_EQ(KQCapitalizedStringWithLocale("istanbul", "tr_TR"), "\u0130stanbul");
    EXPECT_EQ(KQCapitalizedStringWithLocale("istanbul", "en_US"), "Istanbul");
    // Only the first letter of a word is raised; the capitals in NYC are not lowered.
    EXPECT_EQ(KQCapitalizedStringWithLocale("march NYC", "en_US"), "March NYC");
}

TEST_F(KQTextMatchingTest, MatchesAreWholeStringAndBoundedInWork) {
    EXPECT_EQ(KQRegularExpressionMatchesWholeString("[a-z]+@[a-z]+", "ana@host", 0), KQRegularExpressionResult::Match);
    // The pattern matches the prefix "ana", but the whole text has to match.
    EXPECT_EQ(KQRegularExpressionMatchesWholeString("[a-z]+", "ana@host", 0), KQRegularExpressionResult::NoMatch);
    EXPECT_EQ(KQRegularExpressionMatchesWholeString("(", "x", 0), KQRegularExpressionResult::BadPattern);
    // Exponential backtracking ends at the limit instead of hanging.
    std::string text(40, 'a');
    text += "!";
    // The nested repeats can divide forty letters in 2^39 ways, and the final "!" makes each of
    // them fail, so only the limit ends the search.
    EXPECT_EQ(KQRegularExpressionMatchesWholeString("(a+)+$", text, 5), KQRegularExpressionResult::TimedOut);
}

TEST_F(KQTextMatchingTest, UserPerceivedCharactersKeepMarksFlagsAndJoinedEmojiWhole) {
    struct Case {
        const char* name;
        std::string text;
        size_t count;
        size_t lastBytes;
    };
    // The length is in UTF-8 bytes, as needed to cut the last character off a string. The family
    // emoji is 4 + 3 + 4 = 11 bytes for two emoji and their joiner, and the flag is two code
    // points of 4 bytes each. A carriage return with its line feed counts as one character.
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"digits", "12.5", 4, 1},
        {"combining accent", "2\u0301", 1, 3},
        {"two-byte letter", "\u00e9", 1, 2},
        {"flag (two regional indicators)", "1\U0001F1E9\U0001F1EA", 2, 8},
        {"joined family emoji", "\U0001F469\u200D\U0001F467", 1, 11},
        {"carriage return and line feed", "a\r\n", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KQUserPerceivedCharacterCount(c.text), c.count);
        EXPECT_EQ(KQLastUserPerceivedCharacterLength(c.text), c.lastBytes);
    }
}

TEST_F(KQTextMatchingTest, EqualDateComponentsHashAlike) {
    // The value 2 is the month in a and b but the day in c, so c must stay distinct although it
    // holds the same numbers.
    KQDateComponents a, b, c;
    a.year = b.year = c.year = 2026;
    a.month = b.month = 2;
    c.day = 2;
    std::unordered_set<KQDateComponents> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(std::hash<KQDateComponents>()(a), std::hash<KQDateComponents>()(b));
}

TEST_F(KQTextMatchingTest, TheGregorianCalendarIgnoresTheUsersLocale) {
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    // Weekdays count from Sunday as 1: the current calendar follows the German week, which starts
    // on Monday, while the fixed one stays at Sunday.
    EXPECT_EQ(KQGregorianCalendar::currentCalendar()->firstWeekday(), 2);
    EXPECT_EQ(KQGregorianCalendar::gregorianCalendar()->firstWeekday(), 1);
}

}  // namespace
