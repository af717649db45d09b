/*
 * Checks the formatter's defaults as read from the preferences, and the translation of those
 * preferences into an older set of keys. The first test reads the fallbacks, writes to the person
 * name domain and reads again, so it needs that domain to be empty at the start. The mapping test
 * passes dictionaries in directly and needs no stored preferences.
 */
#include <gtest/gtest.h>

#include "platform/intl/KQPersonNameComponentsFormatter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQPersonNameTest : public KQTestEnvironment {};

TEST_F(KQPersonNameTest, PhoneDefaultsComeFromThePersonNameDomainWithFallbacks) {
    using F = KQPersonNameComponentsFormatter;
    EXPECT_EQ(F::_defaultDisplayNameOrder(), 1);
    EXPECT_TRUE(F::_shortNameIsEnabled());
    EXPECT_EQ(F::_defaultShortNameFormat(), 1);
    EXPECT_TRUE(F::_shouldPreferNicknames());
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(KQPersonNameDefaultNamePreferencesDomain, KQPersonNameDefaultDisplayNameOrderKey, int64_t(2));
    preferences->setValueForKey(KQPersonNameDefaultNamePreferencesDomain, KQPersonNameDefaultShortNameEnabledKey, false);
    preferences->setValueForKey(KQPersonNameDefaultNamePreferencesDomain, KQPersonNameDefaultShortNameFormatKey, "3");
    // The same getters now give the stored values, so the earlier reads must not have fixed the
    // fallbacks for the life of the process.
    EXPECT_EQ(F::_defaultDisplayNameOrder(), 2);
    EXPECT_FALSE(F::_shortNameIsEnabled());
    EXPECT_EQ(F::_defaultShortNameFormat(), 1);  // a string is no format
}

TEST_F(KQPersonNameTest, VersionZeroMapsToTheLegacyKeys) {
    KQDictionary in{{KQPersonNameDefaultDisplayNameOrderKey, int64_t(2)},
                    {KQPersonNameDefaultShortNameEnabledKey, true},
                    {KQPersonNameDefaultShortNameFormatKey, int64_t(4)},
                    {KQPersonNameDefaultShouldPreferNicknamesKey, false},
                    {"Other", int64_t(1)}};
    KQDictionary out = KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(in, 0, 2);
    // Order and format become one less (2 to 1, 4 to 3), booleans become the integers 1 and 0, and
    // a key without a legacy counterpart, "Other", is dropped.
    EXPECT_EQ(out, (KQDictionary{{"personNameOrdering", int64_t(1)},
                                 {"personShortNameFormatEnabled", int64_t(1)},
                                 {"personShortNameFormat", int64_t(3)},
                                 {"personShortNamePreferNicknames", int64_t(0)}}));
    // A format with no legacy equivalent, here 7, is left out instead of being passed on or
    // clamped.
    EXPECT_TRUE(KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(
                    {{KQPersonNameDefaultShortNameFormatKey, int64_t(7)}}, 0, 2)
                    .empty());
    // From version 1 the dictionary passes through whole, "Other" included.
    EXPECT_EQ(KQPersonNameComponentsFormatterPreferences::mappedPreferencesForPreferencesFromTo(in, 1, 2), in);
}

}  // namespace
