/*
 * Checks the static helpers that rewrite locale and language identifiers, name languages and
 * regions for display, and match a user's languages against a supported list. Identifiers go in
 * with either hyphens or underscores; locale results use underscores and language results hyphens.
 * Input that is too long or unknown gives an empty result rather than an error.
 */
#include <gtest/gtest.h>

#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocaleServices.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQLocaleServicesTests : public KQTestEnvironment {};

TEST_F(KQLocaleServicesTests, IdentifiersAreCanonicalAndBounded) {
    struct Case {
        // The helpers in this table share one signature, so a plain function pointer lets a single
        // loop run them all.
        std::string (*fn)(const std::string&);
        std::string in, out;
    };
    const std::string tooLong(KQLocaleServices::kMaximumIdentifierLength + 1, 'a');
    // A base language keeps a script that was given but drops the region: zh-Hant-TW gives
    // zh-Hant, pt-BR gives pt. The parent of root is root itself, so a walk up the parents has to
    // stop there and not wait for an empty string. The default numbering system belongs to the
    // locale, so a numbers keyword does not change it.
    for (const Case& c : {Case{KQLocaleServices::canonicalLocaleIdentifierFromString, "en-GB", "en_GB"},
                          Case{KQLocaleServices::canonicalLocaleIdentifierFromString, "ja_JP@calendar=japanese", "ja_JP@calendar=japanese"},
                          Case{KQLocaleServices::canonicalLocaleIdentifierFromString, tooLong, ""},
                          Case{KQLocaleServices::canonicalLanguageIdentifierFromString, "zh_Hans_CN", "zh-Hans-CN"},
                          Case{KQLocaleServices::baseLanguageIdentifierFromIdentifier, "pt-BR", "pt"},
                          Case{KQLocaleServices::baseLanguageIdentifierFromIdentifier, "zh-Hant-TW", "zh-Hant"},
                          Case{KQLocaleServices::addLikelySubtagsForLocaleIdentifier, "zh_TW", "zh_Hant_TW"},
                          Case{KQLocaleServices::parentLocaleIdentifierForIdentifier, "en_GB", "en"},
                          Case{KQLocaleServices::parentLocaleIdentifierForIdentifier, "en", "root"},
                          Case{KQLocaleServices::parentLocaleIdentifierForIdentifier, "root", "root"},
                          Case{KQLocaleServices::defaultNumberingSystemForLocaleID, "en_US", "latn"},
                          Case{KQLocaleServices::defaultNumberingSystemForLocaleID, "ar_EG@numbers=latn", "arab"}})
        EXPECT_EQ(c.fn(c.in), c.out) << c.in;
    EXPECT_TRUE(KQLocaleServices::componentsFromLocaleIdentifier(tooLong).empty());
}

TEST_F(KQLocaleServicesTests, ANewLanguageKeepsTheRegionAndKeywords) {
    // Just the language is taken from fr-CA; its region CA gives way to the GB already in the
    // locale.
    EXPECT_EQ(KQLocaleServices::canonicalLocaleIdentifierWithNewLanguageIdentifier("en_GB@calendar=buddhist", "fr-CA"),
              "fr_GB@calendar=buddhist");
    EXPECT_EQ(KQLocaleServices::languageIdentifierFromIdentifierWithRegion("en-US", "GB"), "en-GB");
    EXPECT_EQ(KQLocaleServices::languageIdentifierFromIdentifierWithRegion("en", "AU"), "en-AU");
}

TEST_F(KQLocaleServicesTests, DisplayNamesFollowTheContextAndUnknownCodesHaveNone) {
    // The context decides the capital: a list item reads Français, the same name standing alone
    // français. For regions the last argument picks the short name, UK instead of United Kingdom.
    EXPECT_EQ(KQLocaleServices::displayNameForLanguage("en-GB", std::string("en"), KQDisplayContext::ListItem), "English (United Kingdom)");
    EXPECT_EQ(KQLocaleServices::displayNameForLanguage("fr", std::string("fr"), KQDisplayContext::ListItem), "Français");
    EXPECT_EQ(KQLocaleServices::displayNameForLanguage("fr", std::string("fr"), KQDisplayContext::Standalone), "français");
    EXPECT_EQ(KQLocaleServices::displayNameForRegion("GB", std::string("en"), KQDisplayContext::ListItem, false), "United Kingdom");
    EXPECT_EQ(KQLocaleServices::displayNameForRegion("GB", std::string("en"), KQDisplayContext::ListItem, true), "UK");
    EXPECT_EQ(KQLocaleServices::displayNameForNumberingSystemWithIdentifier("arab", "en"), "Arabic-Indic Digits");
    EXPECT_FALSE(KQLocaleServices::displayNameForNumberingSystemWithIdentifier("nonesuch", "en"));
    EXPECT_FALSE(KQLocaleServices::displayNameForRegion("QQ", std::string("en"), KQDisplayContext::ListItem, false));
}

TEST_F(KQLocaleServicesTests, TheMostPreferredLanguageMatchesExactlyThenByBaseLanguage) {
    const auto cj = KQLocaleServices::supportedCJLanguageIdentifiers();
    // The answer is spelled as a base language, not as the user wrote it: zh-Hant-TW yields
    // zh-Hant and ja-JP yields ja. Preferred languages without a match, such as en-US, are passed
    // over, and if none match the result is empty.
    EXPECT_EQ(KQLocaleServices::mostPreferredLanguageOfWithPreferredLanguages(cj, {"en-US", "zh-Hant-TW"}, 1, 4), "zh-Hant");
    EXPECT_EQ(KQLocaleServices::mostPreferredLanguageOfWithPreferredLanguages(cj, {"ja-JP"}, 1, 4), "ja");
    EXPECT_FALSE(KQLocaleServices::mostPreferredLanguageOfWithPreferredLanguages(cj, {"en-US", "fr"}, 1, 4));
}

}  // namespace
