#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "daemons/veskamedialinkagent/QOJMediaUtilities.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class MediaUtilitiesTest : public KQTestEnvironment {};

KQData iconBytes(uint32_t side) {
    KQBitmap bitmap;
    bitmap.width = bitmap.height = side;
    bitmap.scale = 2;
    bitmap.pixels.assign(size_t(side) * side * 4, 0x80);
    return KQBitmapFileData(bitmap);
}

TEST_F(MediaUtilitiesTest, IconsComeFromTheRecordsCachedDataOfAValidRecord) {
    KQApplicationTesting::installApplication("com.x.player");
    KQApplicationWorkspaceTesting::setCachedIconData("com.x.player", 47, iconBytes(58));
    auto icon = QOJApplicationIconGenerator::iconImageForApplicationVariantScale("com.x.player", 47, 2);
    ASSERT_TRUE(icon && icon->bitmap());
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->bitmap()->width, 58u);

    struct Case {
        const char* bundle;
        int64_t variant;
        const char* line;
    } cases[] = {
        {"com.x.unknown", 47, "isValid: 0, data: (null)."},
        {"com.x.player", 48, "isValid: 1, data: (null)."},
        {"com.x.broken", 47, "Failed to create app icon from cached bitmap"},
    };
    KQApplicationTesting::installApplication("com.x.broken");
    KQApplicationWorkspaceTesting::setCachedIconData("com.x.broken", 47, KQData{1, 2, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        EXPECT_FALSE(QOJApplicationIconGenerator::iconImageForApplicationVariantScale(c.bundle, c.variant, 2));
        EXPECT_TRUE(log().contains(c.line));
    }
    EXPECT_TRUE(log().contains("Failed to generate app icon for"));
    KQApplicationWorkspaceTesting::setApplicationStateValid("com.x.player", false);
    EXPECT_FALSE(QOJApplicationIconGenerator::iconImageForApplicationVariantScale("com.x.player", 47, 2));
    EXPECT_EQ(log().linesInCategory("VeskaMediaUI").size(), 4u);
}

TEST_F(MediaUtilitiesTest, ResizingMakesANewImageAndLeavesTheSourceAlone) {
    KQApplicationTesting::installApplication("com.x.player");
    KQApplicationWorkspaceTesting::setCachedIconData("com.x.player", 47, iconBytes(58));
    auto icon = QOJApplicationIconGenerator::iconImageForApplicationVariantScale("com.x.player", 47, 2);
    ASSERT_TRUE(icon);
    const GRSize before = icon->size();
    auto resized = QOJApplicationIconGenerator::resizeIconImageNewSize(icon, 20, 10);
    ASSERT_TRUE(resized);
    EXPECT_NE(resized, icon);
    EXPECT_EQ(resized->size(), (GRSize{20, 10}));
    EXPECT_EQ(icon->size(), before);
}

class PerfResultsTest : public KQTestEnvironment {
protected:
    void enable(bool pref, bool internal) {
        KQUserDefaults::standardUserDefaults()->setObjectForKey(pref, "PerformanceTestingEnabled");
        KQDeviceTesting::setInternalInstall(internal);
    }
    std::vector<std::string> results() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator(pathUnderRoot(ZYPerfTestingResultsFolder), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(PerfResultsTest, ResultsAreWrittenWhateverThePreferenceSays) {
    EXPECT_FALSE(ZYPerfTestingUtil::perfTestingEnabled());
    enable(false, false);
    ZYPerfTestingUtil::writeResultsToDiskForTest(KQDictionary{{"t", 1}}, "Scroll");
    ASSERT_EQ(results().size(), 1u) << "the caller decides whether to write";
    std::filesystem::remove_all(pathUnderRoot(ZYPerfTestingResultsFolder));
    enable(true, true);
    EXPECT_TRUE(ZYPerfTestingUtil::perfTestingEnabled());
    ZYPerfTestingUtil::writeResultsToDiskForTest(KQDictionary{{"t", 1}}, "../Scroll/../x");
    ZYPerfTestingUtil::writeResultsToDiskForTest(KQDictionary{{"t", 2}}, "../Scroll/../x");
    auto names = results();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(VeskaMusic-\.\.Scroll\.\.x-PPT-Results_\d{4}-\d\d-\d\d-\d{9}\.plist)")))
        << names[0];
    const std::string path = pathUnderRoot(std::string(ZYPerfTestingResultsFolder) + "/" + names[0]);
    EXPECT_EQ(KQPlist::read(path), KQValue(KQDictionary{{"t", 2}}));
    EXPECT_EQ(std::filesystem::status(pathUnderRoot(ZYPerfTestingResultsFolder)).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // A name of nothing but dots or separators writes nothing.
    ZYPerfTestingUtil::writeResultsToDiskForTest(KQDictionary{}, "../..");
    EXPECT_EQ(results().size(), 1u);
    advance(0.002);
    ZYPerfTestingUtil::writeResultsToDiskForTest(KQDictionary{{"t", 3}}, "../Scroll/../x");
    EXPECT_EQ(results().size(), 2u);
}

TEST_F(PerfResultsTest, AResultsFolderThatIsALinkIsRefused) {
    enable(true, true);
    std::filesystem::create_directories(pathUnderRoot("/tmp/elsewhere"));
    std::filesystem::create_symlink(pathUnderRoot("/tmp/elsewhere"), pathUnderRoot(ZYPerfTestingResultsFolder));
    ZYPerfTestingUtil::writeResultsToDiskForTest(KQDictionary{{"t", 1}}, "Scroll");
    EXPECT_TRUE(std::filesystem::is_empty(pathUnderRoot("/tmp/elsewhere")));
}

TEST_F(PerfResultsTest, HostTimeFollowsTheMonotonicClock) {
    const double before = ZYPerfTestingUtil::hostAbsoluteTimeGetCurrent();
    advance(2);
    EXPECT_NEAR(ZYPerfTestingUtil::hostAbsoluteTimeGetCurrent() - before, 2.0, 0.01);
}

}  // namespace
