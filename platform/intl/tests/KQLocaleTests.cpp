/*
 * Checks how the current locale, its identifier parts, its separators and its change notices
 * behave. The tests steer a process-wide current locale and language list through KQIntlTesting,
 * and the fixture puts both back between tests. Observers count the posted changes, and they are
 * removed by hand because their callbacks refer to a local counter. Facts that depend on the
 * region alone, such as weekend days, are read from locales made by identifier.
 */
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQKelpra.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQNotificationCenter.h"

#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using KQLocaleTest = KQTestEnvironment;

TEST_F(KQLocaleTest, CurrentLocaleIsTheTestOverrideAndFallsBackToEnUS)
{
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "en_US");
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "de_DE");
    KQIntlTesting::resetCurrentLocale();
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "en_US");
    // The override is left in place on purpose: it shows up as a failure in a later test if the
    // fixture stops clearing it.
    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");  // the next test must not see it
}

TEST_F(KQLocaleTest, EnvironmentResetDropsTheOverride)
{
    KQIntlTesting::setCurrentLocaleIdentifier("fr_FR");
    // Runs the fixture's own steps in mid-test, as the framework does between two tests. SetUp has
    // to follow, because the framework calls TearDown once more when the test ends.
    TearDown();
    SetUp();
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "en_US");
}

TEST_F(KQLocaleTest, ComponentsRoundTripWithKeywords)
{
    using Components = std::map<std::string, std::string>;
    EXPECT_EQ(KQLocale::componentsFromLocaleIdentifier("ar_EG"),
              (Components{{KQLocaleLanguageCode, "ar"}, {KQLocaleCountryCode, "EG"}}));
    // Keywords after the @ are split at the semicolons and stored under their own names beside the
    // language, script and country entries. The result is a map, so their order in the identifier
    // does not matter.
    EXPECT_EQ(KQLocale::componentsFromLocaleIdentifier("sr_Latn_RS@numbers=latn;calendar=gregorian"),
              (Components{{KQLocaleLanguageCode, "sr"},
                          {KQLocaleScriptCode, "Latn"},
                          {KQLocaleCountryCode, "RS"},
                          {"calendar", "gregorian"},
                          {"numbers", "latn"}}));

    Components components = KQLocale::componentsFromLocaleIdentifier("ar_EG@numbers=arab");
    // A keyword is changed by editing the map and joining it again, which leaves the language and
    // country untouched.
    components["numbers"] = "latn";
    EXPECT_EQ(KQLocale::localeIdentifierFromComponents(components), "ar_EG@numbers=latn");
    EXPECT_EQ(KQLocale::localeIdentifierFromComponents({{KQLocaleLanguageCode, "de"}}), "de");
}

TEST_F(KQLocaleTest, SeparatorsFollowTheLocale)
{
    struct Case {
        const char* identifier;
        const char* decimal;
        const char* grouping;
    };
    // The separators go with the digits in use, not just the region: ar_EG has its own marks, but
    // with numbers=latn it takes the point and comma.
    const Case cases[] = {
        {"en_US", ".", ","},
        {"de_DE", ",", "."},
        {"ar_EG", "\u066B", "\u066C"},
        {"ar_EG@numbers=latn", ".", ","},
    };
    for (const Case& c : cases) {
        auto locale = KQLocale::localeWithIdentifier(c.identifier);
        EXPECT_EQ(locale->decimalSeparator(), c.decimal) << c.identifier;
        EXPECT_EQ(locale->groupingSeparator(), c.grouping) << c.identifier;
    }
}

TEST_F(KQLocaleTest, PreferredLanguagesAreTheBundlesListAndChangesArePosted)
{
    int posts = 0;
    // The callback holds a reference to the local counter, so the observer must be removed before
    // the test returns.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    EXPECT_EQ(KQLocale::preferredLanguages(), (std::vector<std::string>{"en"}));
    KQIntlTesting::setPreferredLanguages({"de-CH", "fr"});
    EXPECT_EQ(KQLocale::preferredLanguages(), (std::vector<std::string>{"de-CH", "fr"}));
    EXPECT_EQ(KQBundle::preferredLanguages(), KQLocale::preferredLanguages());
    KQIntlTesting::setCurrentLocaleIdentifier("de_CH");
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "de_CH");
    // One post came from the language list and one from the locale identifier. Both arrive within
    // the setter calls, as the queue is never run here.
    EXPECT_EQ(posts, 2);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(KQLocaleTest, AFollowingProcessPostsTheChangeForEachSystemWideAnnouncement)
{
    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    // Before following starts, the system-wide announcement must not turn into a local post. This
    // holds only if nothing has called followSystemLocaleChanges earlier.
    KQKelpra::post(KQCurrentLocaleChangedSystemNotification);
    runUntilIdle();
    EXPECT_EQ(posts, 0);
    KQLocale::followSystemLocaleChanges();
    KQLocale::followSystemLocaleChanges();  // registered once
    KQKelpra::post(KQCurrentLocaleChangedSystemNotification);
    // The announcement is delivered through the run loop, so the count may be read only after the
    // loop has gone idle.
    runUntilIdle();
    EXPECT_EQ(posts, 1);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace

TEST_F(KQLocaleTest, CalendarPiecesFollowTheLocale)
{
    struct Case {
        const char* identifier;
        std::vector<int64_t> weekend;
        bool rightToLeft;
        std::string sunday;
    };
    // Days count from 1 for Sunday to 7 for Saturday, in ascending order: {6, 7} is Friday and
    // Saturday. The Hebrew row leaves its Sunday symbol empty because the loop skips that check
    // for right-to-left locales.
    const Case cases[] = {{"en_US", {1, 7}, false, "S"}, {"he_IL", {6, 7}, true, ""}, {"de_DE", {1, 7}, false, "S"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto locale = KQLocale::localeWithIdentifier(c.identifier);
        EXPECT_EQ(locale->weekendDays(), c.weekend);
        EXPECT_EQ(locale->isRightToLeftCalendarLocale(), c.rightToLeft);
        const auto symbols = locale->veryShortStandaloneWeekdaySymbols();
        // This has to stop the test on a mismatch, since symbols[0] below would read past the end
        // of an empty list.
        ASSERT_EQ(symbols.size(), 7u);
        if (!c.rightToLeft) { EXPECT_EQ(symbols[0], c.sunday); }
    }
}
