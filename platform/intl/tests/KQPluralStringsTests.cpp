/*
 * Checks localized strings whose wording depends on a count, using a bundle that the fixture
 * writes to disk for each test. The lookup picks a format by key, replaces each plural variable
 * with the variant for its argument's category, and fills in the remaining arguments. The second
 * test looks at the categories themselves and at number and size texts, switching the current
 * locale as it goes.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQPluralStrings.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQPluralStringsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base class is set up first, before its helpers for writing files and resolving paths
        // are used.
        KQTestEnvironment::SetUp();
        writeFile("/b/Plural.bundle/en.lang/LocalizableDict.strings", R"(<?xml version="1.0"?><plist version="1.0"><dict>
<key>SONGS</key><dict>
  <key>KQStringLocalizedFormatKey</key><string>About %#@songs@</string>
  <key>songs</key><dict><key>one</key><string>%tu song</string><key>other</key><string>%tu songs</string></dict>
</dict>
<key>SYNCED</key><dict>
  <key>KQStringLocalizedFormatKey</key><string>%#@songs@ (%2$@) synced, %3$@ free.</string>
  <key>songs</key><dict><key>one</key><string>%ld song</string><key>other</key><string>%ld songs</string></dict>
</dict>
<key>LATER</key><dict>
  <key>KQStringLocalizedFormatKey</key><string>%1$@: %2$#@items@</string>
  <key>items</key><dict><key>other</key><string>%d items</string></dict>
</dict>
<key>PLAIN</key><string>%@ and %d</string>
</dict></plist>)");
        bundle = KQBundle::bundleWithPath(pathUnderRoot("/b/Plural.bundle"));
    }
    std::shared_ptr<KQBundle> bundle;
};

TEST_F(KQPluralStringsTest, VariantsFollowTheCountAndKeepTheOtherArguments) {
    struct Case {
        const char* key;
        std::vector<KQValue> arguments;
        const char* text;
    };
    // SYNCED counts its first argument while %2$@ and %3$@ keep their positions, so 12 with "3 MB"
    // and "1 GB" fills all three places. LATER takes its count from the second argument and has
    // only the "other" variant. Zero counts as "other" in English, and a missing key gives an
    // empty text.
    const Case cases[] = {
        {"SONGS", {KQValue(int64_t(1))}, "About 1 song"},
        {"SONGS", {KQValue(int64_t(200))}, "About 200 songs"},
        {"SONGS", {KQValue(int64_t(0))}, "About 0 songs"},
        {"SYNCED", {KQValue(int64_t(1)), KQValue("3 MB"), KQValue("1 GB")}, "1 song (3 MB) synced, 1 GB free."},
        {"SYNCED", {KQValue(int64_t(12)), KQValue("3 MB"), KQValue("1 GB")}, "12 songs (3 MB) synced, 1 GB free."},
        {"LATER", {KQValue("List"), KQValue(int64_t(5))}, "List: 5 items"},
        {"PLAIN", {KQValue("a"), KQValue(int64_t(2))}, "a and 2"},
        {"MISSING", {KQValue(int64_t(2))}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KQLocalizedPluralString(bundle, c.key, "LocalizableDict", c.arguments), c.text) << c.key;
}

TEST_F(KQPluralStringsTest, CategoriesComeFromTheLocaleAndNumbersFromItsDigits) {
    EXPECT_EQ(KQPluralCategoryForCount(1), "one");
    EXPECT_EQ(KQPluralCategoryForCount(2), "other");
    KQLocale::setCurrentLocaleIdentifier("ar_EG");
    // Arabic has categories that English lacks, so 2 moves from "other" to "two".
    EXPECT_EQ(KQPluralCategoryForCount(2), "two");
    EXPECT_EQ(KQPluralCategoryForCount(3), "few");
    // Back to English before the digits are compared, as the expected texts use Western digits.
    KQLocale::setCurrentLocaleIdentifier("en_US");
    EXPECT_EQ(KQLocalizedInteger(12345), "12345");
    // Sizes are decimal: 524288000 / 1000000 is 524.288, shown with one decimal place.
    EXPECT_EQ(YPFSSizeStrings(524288000.0f), "524.3 MB");
    EXPECT_EQ(YPFSSizeStrings(0), "Zero KB");
}

}  // namespace
