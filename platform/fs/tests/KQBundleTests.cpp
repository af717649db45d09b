/*
 * Covers what a bundle reads from its folder: the manifest, string tables by language, formats
 * taken from those tables, and resource paths. SetUp builds one app folder with an English and a
 * Base language folder, and each test opens it through bundleWithPath. Tests that need another
 * layout change the folder before opening the bundle, because opening is also when files of an
 * older layout are moved. Text lookups go from the preferred language to Base, then to the
 * caller's value or the key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/log/KQLogTesting.h"

namespace {

class KQBundleTest : public KQTempRootFixture {
protected:
    void SetUp() override {
        // The base fixture is set up before under() is used to build the bundle's path.
        KQTempRootFixture::SetUp();
        path = under("Callwright.app");
        write("Bundle.plist", KQDictionary{{KQBundleIdentifierKey, "com.orvane.callwright"},
                                         {KQPrincipalClassKey, "PHAppDelegate"},
                                         {"Version", 3}},
              false);
        // This table is encoded with the binary flag and the others without it, so the lookups
        // read both encodings. CALL has a different text in each folder and table, which shows
        // where an answer came from.
        write("en.lang/Localizable.strings", KQDictionary{{"CALL", "Call"}, {"EMPTY", ""}}, true);
        write("Base.lang/Localizable.strings", KQDictionary{{"CALL", "Base call"}, {"ONLY_BASE", "From base"}},
              false);
        write("en.lang/Other.strings", KQDictionary{{"CALL", "Ring"}}, false);
        ASSERT_TRUE(fm->writeData(KQDataWithString("png"), path + "/icon.png"));
    }

    // The assertions need a function that returns void. A failure leaves only this helper, not the
    // test that called it.
    void write(const std::string& relative, const KQDictionary& contents, bool binary) {
        std::string file = path + "/" + relative;
        // The folder part is everything before the last slash. Intermediates are allowed, so
        // writing a second table into en.lang accepts the folder that is already there.
        ASSERT_TRUE(fm->createDirectoryAtPath(file.substr(0, file.find_last_of('/')), true, {}));
        ASSERT_TRUE(fm->writeData(*kq::detail::encodePlist(contents, binary, nullptr), file));
    }

    std::shared_ptr<KQFileManager> fm = KQFileManager::defaultManager();
    std::string path;
};

TEST_F(KQBundleTest, ReadsInfoDictionary) {
    auto bundle = KQBundle::bundleWithPath(path);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.orvane.callwright");
    EXPECT_EQ(bundle->principalClassName(), "PHAppDelegate");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Version").integerValue(), 3);
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("Missing").isNil());
    // A path without a folder gives null, not an empty bundle.
    EXPECT_EQ(KQBundle::bundleWithPath(under("nowhere")), nullptr);

    KQBundle::setMainBundle(bundle);
    EXPECT_EQ(KQBundle::mainBundle(), bundle);
}

TEST_F(KQBundleTest, AnOlderLayoutsManifestAndLanguageFoldersAreMovedOnceAndRead) {
    // The same bundle as an older layout stored it: other names, same shapes.
    std::filesystem::rename(path + "/Bundle.plist", path + "/Manifest.plist");
    // The old names must be in place before bundleWithPath is called for this path. The search
    // runs then and is not repeated, so a later rename would go unnoticed.
    std::filesystem::rename(path + "/en.lang", path + "/en.older");
    std::filesystem::rename(path + "/Base.lang", path + "/Base.older");
    const std::string twice = under("Twice.bundle");
    std::filesystem::create_directories(twice);
    std::filesystem::copy_file(path + "/Manifest.plist", twice + "/Manifest.plist");
    ASSERT_TRUE(fm->writeData(*kq::detail::encodePlist(KQDictionary{{"Version", 1}}, false, nullptr),
                              twice + "/Resources.plist"));  // no manifest key: a resource, not moved
    // With Manifest.plist and Resources.plist side by side the bundle is still made, but its
    // identifier stays empty, as no manifest was read.
    auto bundle = KQBundle::bundleWithPath(twice);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "") << "two candidates: neither is taken";

    bundle = KQBundle::bundleWithPath(path);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.orvane.callwright");
    EXPECT_EQ(bundle->localizedStringForKey("CALL", "", ""), "Call");
    EXPECT_EQ(bundle->localizedStringForKey("ONLY_BASE", "", ""), "From base");
    // The manifest is moved, not copied: the new name exists and the old one is gone.
    EXPECT_TRUE(fm->fileExistsAtPath(path + "/Bundle.plist"));
    EXPECT_FALSE(fm->fileExistsAtPath(path + "/Manifest.plist"));
    // The comparison covers order as well as content, so the names come sorted and without their
    // folder suffix.
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"Base", "en"}));
    // Looked for once per process and path: what an older layout leaves later stays until the next process.
    write("fr.older/Localizable.strings", KQDictionary{{"CALL", "Appeler"}}, false);
    ASSERT_TRUE(KQBundle::bundleWithPath(path));
    EXPECT_TRUE(fm->fileExistsAtPath(path + "/fr.older/Localizable.strings"));

    // A folder whose only property list names no manifest key keeps it.
    const std::string plain = under("Plain.bundle");
    ASSERT_TRUE(fm->createDirectoryAtPath(plain, true, {}));
    ASSERT_TRUE(fm->writeData(*kq::detail::encodePlist(KQDictionary{{"Rows", 2}}, false, nullptr), plain + "/Root.plist"));
    ASSERT_TRUE(KQBundle::bundleWithPath(plain));
    EXPECT_TRUE(fm->fileExistsAtPath(plain + "/Root.plist"));
    EXPECT_FALSE(fm->fileExistsAtPath(plain + "/Bundle.plist"));
}

TEST_F(KQBundleTest, StringTableLookupFallsBackToTheGivenValueThenKey) {
    auto bundle = KQBundle::bundleWithPath(path);
    struct Case {
        const char* key;
        std::optional<std::string> value;
        const char* table;
        const char* expected;
    };
    // A missing value and an empty one differ: nullopt gives the key back, while an empty text is
    // returned as it is. The last case shows that an unknown table does not fall back to
    // Localizable, where CALL would have been found.
    const Case cases[] = {
        {"CALL", "", "", "Call"},                          // preferred language first
        {"ONLY_BASE", std::nullopt, "", "From base"},      // then Base
        {"EMPTY", "unused", "", ""},                       // an empty text is still a text
        {"MISSING", "Fallback", "", "Fallback"},           // missing key: the given value
        {"MISSING", "", "", ""},                           // ... an empty one too
        {"MISSING", std::nullopt, "", "MISSING"},          // ... or the key itself when none is given
        {"CALL", std::nullopt, "Other", "Ring"},           // a named table
        {"CALL", std::nullopt, "NoSuchTable", "CALL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected)
            << c.key << "/" << c.value.value_or("(none)") << "/" << c.table;
}

TEST_F(KQBundleTest, AMissingKeyIsLoggedOncePerKeyAndTableWithTheTablesName) {
    KQLogCapture log;
    auto bundle = KQBundle::bundleWithPath(path);
    // Three lookups of the same missing key leave one line, so a text drawn again and again does
    // not fill the log.
    for (int i = 0; i < 3; ++i) bundle->localizedStringForKey("MISSING", std::nullopt, "");
    // A fallback value does not silence the report. The table is part of what is counted, so the
    // same key logs a second time for Other, making two error lines in all.
    bundle->localizedStringForKey("MISSING", "Fallback", "Other");
    bundle->localizedStringForKey("CALL", std::nullopt, "");
    EXPECT_EQ(log.count("No text for the key MISSING in the table Localizable of " + path), 1u);
    EXPECT_EQ(log.count("No text for the key MISSING in the table Other of " + path), 1u);
    EXPECT_EQ(log.count("No text for the key CALL"), 0u);
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).size(), 2u);
}

TEST_F(KQBundleTest, AFormatFromATableMustTakeExactlyItsArguments) {
    // The table is written before the bundle is opened. Its formats are data, while the arguments
    // are fixed in code, so the two can disagree; the result is then an empty text rather than a
    // read of arguments that are not there.
    write("en.lang/Formats.strings",
          KQDictionary{{"TWO", "%@ and %@"}, {"SWAPPED", "%2$@ then %1$@"}, {"GREEDY", "%@ %@ %@"}, {"NUMBER", "%d calls"}},
          false);
    auto bundle = KQBundle::bundleWithPath(path);
    EXPECT_EQ(bundle->localizedStringWithFormat("TWO", "Formats", "Ann", "Bo"), "Ann and Bo");
    // Numbered conversions let a translation change the word order: %2$@ takes the second argument
    // and %1$@ the first.
    EXPECT_EQ(bundle->localizedStringWithFormat("SWAPPED", "Formats", "Ann", "Bo"), "Bo then Ann");
    EXPECT_EQ(bundle->localizedStringWithFormat("GREEDY", "Formats", "Ann", "Bo"), "") << "reads past its arguments";
    EXPECT_EQ(bundle->localizedStringWithFormat("TWO", "Formats", "Ann", "Bo", "Cy"), "") << "leaves one unread";
    EXPECT_EQ(bundle->localizedStringWithFormat("NUMBER", "Formats", "Ann"), "") << "a number conversion given a string";
    EXPECT_EQ(bundle->localizedStringWithFormat("NUMBER", "Formats", 3), "3 calls");
    // A missing key is its own format.
    EXPECT_EQ(bundle->localizedStringWithFormat("%@_AND_%@", "Formats", "Ann", "Bo"), "Ann_AND_Bo");

    struct Case {
        const char* format;
        bool matches;
    };
    const std::string text = "x";
    // The arguments are a string, then an integer, and each format below is matched against this
    // pair.
    const KQFormatArg args[] = {KQFormatArg(text), KQFormatArg(int64_t{2})};
    // Each argument must be used, with a fitting conversion. "%@ %@" passes because %@ also takes
    // the integer, while "%d %@" fails because %d would read the string. Positions count from 1,
    // so %0$ is refused, as are %n and a width taken from the arguments with *. "100%% %@ %i"
    // passes, since %% uses no argument.
    for (const auto& c : {Case{"%@ %d", true}, Case{"%{public}@ %ld", true}, Case{"%2$d %1$@", true}, Case{"%s %u", true},
                          Case{"%@ %@", true}, Case{"%d %@", false}, Case{"%@", false}, Case{"%@ %d %n", false},
                          Case{"%0$@ %d", false}, Case{"%*d %@", false}, Case{"100%% %@ %i", true}})
        EXPECT_EQ(KQFormatMatchesArguments(c.format, args), c.matches) << c.format;
}

TEST_F(KQBundleTest, FindsResourcesBesideAndInLanguageFolders) {
    auto bundle = KQBundle::bundleWithPath(path);
    EXPECT_EQ(bundle->pathForResource("icon", "png"), path + "/icon.png");
    // The extension may be part of the name when no type is given.
    EXPECT_EQ(bundle->pathForResource("icon.png", ""), path + "/icon.png");
    // Other.strings is not at the top of the bundle, so the search goes on into the language
    // folder.
    EXPECT_EQ(bundle->pathForResource("Other", "strings"), path + "/en.lang/Other.strings");
    EXPECT_EQ(bundle->pathForResource("absent", "png"), std::nullopt);
    // This path would lead back to the icon that was just found, so the refusal is due to the
    // parent step and not to a missing file.
    EXPECT_EQ(bundle->pathForResource("../Callwright.app/icon", "png"), std::nullopt);
}

}  // namespace
