/*
 * Tables of locale, text and expected value drive the two ways of reading a number: scanDouble
 * takes the longest numeric prefix and ignores what follows, while parseWholeDouble accepts a text
 * only if nothing surrounds the number. Both take the locale as an argument, so those tests leave
 * the current locale alone. The last test does change the current locale and counts the
 * notification that follows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQNumberScanner.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

class KQNumberScannerTests : public KQTestEnvironment {};

TEST_F(KQNumberScannerTests, ReadsTheLongestNumberPrefixInTheLocalesForm)
{
    struct Case {
        const char* locale;
        const char* text;
        std::optional<double> value;
    };
    // An exponent counts only with digits behind it: "2.5E-1x" stops at the x and gives 0.25,
    // while "1e+" falls back to 1. Under de_DE the point is no decimal separator, so "1.5" ends
    // after the 1. A value too large for a double comes back as infinity, not as a failure.
    const Case cases[] = {
        {"en_US", "  \n42", 42},      {"en_US", "-5", -5},       {"en_US", "+7", 7},
        {"en_US", "1e3", 1000},       {"en_US", "2.5E-1x", 0.25}, {"en_US", "12abc", 12},
        {"en_US", "1e", 1},           {"en_US", "1e+", 1},        {"en_US", ".5", 0.5},
        {"en_US", "5.", 5},           {"en_US", "1.2.3", 1.2},    {"en_US", "abc", std::nullopt},
        {"en_US", ",", std::nullopt}, {"en_US", ".", std::nullopt}, {"en_US", "-", std::nullopt},
        {"en_US", "", std::nullopt},  {"de_DE", "1234,5", 1234.5}, {"de_DE", "1.5", 1},
        {"en_US", "1e999", INFINITY},
    };
    for (const auto& c : cases) {
        auto value = KQNumberScanner::scanDouble(c.text, *KQLocale::localeWithIdentifier(c.locale));
        EXPECT_EQ(value, c.value) << c.locale << " \"" << c.text << "\"";
    }
}

TEST_F(KQNumberScannerTests, AWholeTextParseRefusesAnythingBesideTheNumber)
{
    struct Case {
        const char* locale;
        const char* text;
        std::optional<double> value;
    };
    // Stricter than the prefix scan in two more ways: leading space is refused, and so is an
    // exponent, so "1e3" gives nothing here although scanDouble reads 1000.
    const Case cases[] = {
        {"en_US", "42", 42},           {"en_US", "1.50", 1.5},          {"en_US", "5.", 5},
        {"en_US", ".5", 0.5},          {"en_US", "-3", -3},             {"en_US", "12abc", std::nullopt},
        {"en_US", " 4", std::nullopt}, {"en_US", "1.2.3", std::nullopt}, {"en_US", "1e3", std::nullopt},
        {"en_US", ".", std::nullopt},  {"en_US", "", std::nullopt},     {"de_DE", "1,5", 1.5},
        {"de_DE", "1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KQNumberScanner::parseWholeDouble(c.text, *KQLocale::localeWithIdentifier(c.locale)), c.value)
            << c.locale << " \"" << c.text << "\"";
}

TEST_F(KQNumberScannerTests, ChoosingALocalePostsTheChange)
{
    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    KQLocale::setCurrentLocaleIdentifier("de_DE");
    // The queues are drained before counting, so a posting that was deferred is included and a
    // second one would show.
    runUntilIdle();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(KQLocale::currentLocale()->decimalSeparator(), ",");
    // The observer's block holds a reference to the local posts, so it must be gone before the
    // test returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}
