#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/tests/KQTempRootFixture.h"

namespace {

class KQBundleTest : public KQTempRootFixture {
protected:
    void SetUp() override {
        KQTempRootFixture::SetUp();
        path = under("Callwright.app");
        write("Info.plist", KQDictionary{{KQBundleIdentifierKey, "com.orvane.callwright"},
                                         {KQPrincipalClassKey, "PHAppDelegate"},
                                         {"Version", 3}},
              false);
        write("en.lproj/Localizable.strings", KQDictionary{{"CALL", "Call"}, {"EMPTY", ""}}, true);
        write("Base.lproj/Localizable.strings", KQDictionary{{"CALL", "Base call"}, {"ONLY_BASE", "From base"}},
              false);
        write("en.lproj/Other.strings", KQDictionary{{"CALL", "Ring"}}, false);
        ASSERT_TRUE(fm->writeData(KQDataWithString("png"), path + "/icon.png"));
    }

    void write(const std::string& relative, const KQDictionary& contents, bool binary) {
        std::string file = path + "/" + relative;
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
    EXPECT_EQ(KQBundle::bundleWithPath(under("nowhere")), nullptr);

    KQBundle::setMainBundle(bundle);
    EXPECT_EQ(KQBundle::mainBundle(), bundle);
}

TEST_F(KQBundleTest, StringTableLookupFallsBackToValueThenKey) {
    auto bundle = KQBundle::bundleWithPath(path);
    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    };
    const Case cases[] = {
        {"CALL", "", "", "Call"},                  // preferred language first
        {"ONLY_BASE", "", "", "From base"},        // then Base
        {"EMPTY", "unused", "", ""},               // an empty text is still a text
        {"MISSING", "Fallback", "", "Fallback"},   // missing key: the given value
        {"MISSING", "", "", "MISSING"},            // ... or the key itself
        {"CALL", "", "Other", "Ring"},             // a named table
        {"CALL", "", "NoSuchTable", "CALL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle->localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key << "/" << c.table;
}

TEST_F(KQBundleTest, FindsResourcesBesideAndInLanguageFolders) {
    auto bundle = KQBundle::bundleWithPath(path);
    EXPECT_EQ(bundle->pathForResource("icon", "png"), path + "/icon.png");
    EXPECT_EQ(bundle->pathForResource("icon.png", ""), path + "/icon.png");
    EXPECT_EQ(bundle->pathForResource("Other", "strings"), path + "/en.lproj/Other.strings");
    EXPECT_EQ(bundle->pathForResource("absent", "png"), std::nullopt);
    EXPECT_EQ(bundle->pathForResource("../Callwright.app/icon", "png"), std::nullopt);
}

}  // namespace
