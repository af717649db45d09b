#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class VideoExportTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        source_ = root() + "/source.mov";
        ASSERT_TRUE(MDTesting::writeTestVideo(source_, 640, 480, 10, 10));
    }
    // Runs one export to `output` and answers the session once it ended.
    MDAssetExportSessionRef exportTo(const std::string& output, const std::string& input, const std::string& type = MDFileTypeMPEG4,
                                     bool cancel = false) {
        auto session = MDAssetExportSession::exportSessionWithAssetPresetName(MDAsset::assetWithURL(KQURL::fileURLWithPath(input)),
                                                                              MDAssetExportPresetAuxSmall);
        EXPECT_TRUE(session);
        if (!output.empty()) session->setOutputURL(KQURL::fileURLWithPath(output));
        session->setOutputFileType(type);
        if (cancel) session->cancelExport();
        int calls = 0;
        session->exportAsynchronouslyWithCompletionHandler([&] { ++calls; });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return session;
    }
    std::string source_;
};

TEST_F(VideoExportTest, TheSmallAuxiliaryPresetMakesAPlayableVideoWithinItsSize) {
    for (const char* type : {MDFileTypeMPEG4, MDFileTypeMovie}) {
        const std::string output = root() + "/out-" + std::string(type).substr(5);
        auto session = exportTo(output, source_, type);
        EXPECT_EQ(session->status(), MDAssetExportSessionStatus::Completed) << type;
        EXPECT_FALSE(session->error());
        auto exported = MDAsset::assetWithURL(KQURL::fileURLWithPath(output));
        EXPECT_TRUE(exported->isPlayable());
        EXPECT_EQ(exported->videoSize(), std::make_pair(360, 270));
        EXPECT_NEAR(exported->duration(), 1.0, 0.15);
        EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    auto session = MDAssetExportSession::exportSessionWithAssetPresetName(MDAsset::assetWithURL(KQURL::fileURLWithPath(source_)),
                                                                          MDAssetExportPresetAuxSmall);
    EXPECT_EQ(session->supportedFileTypes(), (std::vector<std::string>{MDFileTypeMPEG4, MDFileTypeMovie}));
    EXPECT_FALSE(MDAssetExportSession::exportSessionWithAssetPresetName(session->asset(), "NoSuchPreset"));
}

TEST_F(VideoExportTest, AnExportThatCannotRunFailsWithItsReasonAndLeavesNoFileOrTouchesNone) {
    const std::string existing = root() + "/existing.mp4";
    writeFile("/existing.mp4", std::string("keep me"));
    const std::string target = root() + "/target";
    writeFile("/target", std::string("not yours"));
    std::filesystem::create_symlink(target, root() + "/link.mp4");
    writeFile("/text.mov", std::string("no video in here"));
    struct Case {
        const char* name;
        std::string output, input, type;
        bool cancel;
        MDAssetExportSessionStatus status;
        MDErrorCode code;
    } cases[] = {
        {"existing output", existing, source_, MDFileTypeMPEG4, false, MDAssetExportSessionStatus::Failed, MDErrorCode::FileAlreadyExists},
        {"output through a link", root() + "/link.mp4", source_, MDFileTypeMPEG4, false, MDAssetExportSessionStatus::Failed,
         MDErrorCode::FileAlreadyExists},
        {"no output", "", source_, MDFileTypeMPEG4, false, MDAssetExportSessionStatus::Failed, MDErrorCode::InvalidOutput},
        {"unknown type", root() + "/a.xyz", source_, "type.xyz", false, MDAssetExportSessionStatus::Failed, MDErrorCode::InvalidOutput},
        {"no video", root() + "/b.mp4", root() + "/text.mov", MDFileTypeMPEG4, false, MDAssetExportSessionStatus::Failed,
         MDErrorCode::NoVideo},
        {"cancelled first", root() + "/c.mp4", source_, MDFileTypeMPEG4, true, MDAssetExportSessionStatus::Cancelled,
         MDErrorCode::Cancelled},
    };
    for (const Case& c : cases) {
        auto session = exportTo(c.output, c.input, c.type, c.cancel);
        EXPECT_EQ(session->status(), c.status) << c.name;
        ASSERT_TRUE(session->error()) << c.name;
        EXPECT_EQ(session->error()->domain(), MDErrorDomain) << c.name;
        EXPECT_EQ(session->error()->code(), static_cast<int64_t>(c.code)) << c.name;
    }
    EXPECT_EQ(readFile("/existing.mp4"), "keep me");
    EXPECT_EQ(readFile("/target"), "not yours");
    for (const char* left : {"/a.xyz", "/b.mp4", "/c.mp4"}) EXPECT_FALSE(fileExists(left)) << left;
}

TEST_F(VideoExportTest, TimesConvertToSecondsAndNoTimeIsZero) {
    EXPECT_EQ(MDTimeGetSeconds({3, 2}), 1.5);
    EXPECT_EQ(MDTimeGetSeconds({}), 0.0);
    EXPECT_EQ(MDTimeGetSeconds(MDTimeMakeWithSeconds(1.25, 600)), 1.25);
}

}  // namespace
