/*
 * Runs video and audio exports on small media made by the test and checks the session's final
 * status, its error and what is on disk afterwards. exportTo() carries one export from creation to
 * its completion handler; the tests then open the result as an asset, or read its audio facts, to
 * see that it is usable. The failure tests go through tables of cases and finish by checking that
 * files already there are untouched and that no partial output remains. writeTone() supplies the
 * input for the audio preset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sndfile.h>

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
                                     bool cancel = false, const char* preset = MDAssetExportPresetAuxSmall) {
        auto session = MDAssetExportSession::exportSessionWithAssetPresetName(MDAsset::assetWithURL(KQURL::fileURLWithPath(input)),
                                                                              preset);
        EXPECT_TRUE(session);
        // With an empty path no URL is set at all, which is how the "no output" case is made.
        if (!output.empty()) session->setOutputURL(KQURL::fileURLWithPath(output));
        session->setOutputFileType(type);
        // Cancels before the export starts. The export is still requested, and must report the
        // cancel through its handler.
        if (cancel) session->cancelExport();
        // The handler refers to this local, so the export has to end before the function returns.
        // It must be called exactly once, on failure and cancel as well as on success.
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
        // Dropping the type's first five characters leaves a different name for each type, so the
        // second export does not meet the first one's file and fail.
        const std::string output = root() + "/out-" + std::string(type).substr(5);
        auto session = exportTo(output, source_, type);
        EXPECT_EQ(session->status(), MDAssetExportSessionStatus::Completed) << type;
        EXPECT_FALSE(session->error());
        auto exported = MDAsset::assetWithURL(KQURL::fileURLWithPath(output));
        EXPECT_TRUE(exported->isPlayable());
        // 640x480 scaled by 0.5625 is 360x270: the picture is made smaller and keeps its 4:3
        // shape.
        EXPECT_EQ(exported->videoSize(), std::make_pair(360, 270));
        EXPECT_NEAR(exported->duration(), 1.0, 0.15);
        // The permissions are compared whole, so a bit for group or others fails the test as
        // surely as a missing owner bit.
        EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    auto session = MDAssetExportSession::exportSessionWithAssetPresetName(MDAsset::assetWithURL(KQURL::fileURLWithPath(source_)),
                                                                          MDAssetExportPresetAuxSmall);
    EXPECT_EQ(session->supportedFileTypes(), (std::vector<std::string>{MDFileTypeMPEG4, MDFileTypeMovie}));
    // An unknown preset gives no session at all, whereas a bad output or input is reported later
    // by the export.
    EXPECT_FALSE(MDAssetExportSession::exportSessionWithAssetPresetName(session->asset(), "NoSuchPreset"));
}

TEST_F(VideoExportTest, AnExportThatCannotRunFailsWithItsReasonAndLeavesNoFileOrTouchesNone) {
    const std::string existing = root() + "/existing.mp4";
    writeFile("/existing.mp4", std::string("keep me"));
    const std::string target = root() + "/target";
    writeFile("/target", std::string("not yours"));
    // The link points at a file with content of its own. An export that followed it would
    // overwrite that file, so the link itself counts as an existing output.
    std::filesystem::create_symlink(target, root() + "/link.mp4");
    writeFile("/text.mov", std::string("no video in here"));
    // Each row departs from a working export in one respect, so the expected code can be put down
    // to that one cause.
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
        // ASSERT, because the lines below dereference the error.
        ASSERT_TRUE(session->error()) << c.name;
        EXPECT_EQ(session->error()->domain(), MDErrorDomain) << c.name;
        EXPECT_EQ(session->error()->code(), static_cast<int64_t>(c.code)) << c.name;
    }
    EXPECT_EQ(readFile("/existing.mp4"), "keep me");
    EXPECT_EQ(readFile("/target"), "not yours");
    // The refused type, the input without video and the cancelled export must not leave even an
    // empty or partial file.
    for (const char* left : {"/a.xyz", "/b.mp4", "/c.mp4"}) EXPECT_FALSE(fileExists(left)) << left;
}

TEST_F(VideoExportTest, TimesConvertToSecondsAndNoTimeIsZero) {
    EXPECT_EQ(MDTimeGetSeconds({3, 2}), 1.5);
    EXPECT_EQ(MDTimeGetSeconds({}), 0.0);
    // 1.25 × 600 = 750 is a whole number of units, so nothing is rounded and exact equality holds.
    EXPECT_EQ(MDTimeGetSeconds(MDTimeMakeWithSeconds(1.25, 600)), 1.25);
}

// Two seconds of a 440 Hz mono tone at 8 kHz, as a voicemail's audio is kept.
bool writeTone(const std::string& path) {
    // Zeroed first: libsndfile reads the whole structure when opening for writing, and the fields
    // not set here must not hold stray values.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // 2 s × 8000 samples per second = 16000. The peak of 8000 is about a quarter of the 16-bit
    // range, so the tone cannot clip.
    std::vector<short> samples(16000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    // The count is in frames; with one channel that equals the number of samples.
    sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return true;
}

TEST_F(VideoExportTest, TheM4APresetWritesTheAudioAsAACInAnM4AFileOrLeavesNone) {
    const std::string tone = root() + "/tone.wav";
    ASSERT_TRUE(writeTone(tone));
    const std::string output = root() + "/tone.m4a";
    auto session = exportTo(output, tone, MDFileTypeM4A, false, MDAssetExportPresetM4A);
    EXPECT_EQ(session->supportedFileTypes(), std::vector<std::string>{MDFileTypeM4A});
    // Fatal, because the "existing output" case further down relies on the file made here.
    ASSERT_EQ(session->status(), MDAssetExportSessionStatus::Completed) << (session->error() ? session->error()->description() : "");
    auto facts = MDTesting::describeAudio(output);
    ASSERT_TRUE(facts);
    // The brand is a four-character code, so the trailing space is part of it.
    EXPECT_EQ(facts->brand, "M4A ");
    EXPECT_EQ(facts->codec, "aac");
    EXPECT_EQ(facts->sampleRate, 8000);
    EXPECT_EQ(facts->channels, 1);
    // AAC works in blocks, commonly of 1024 samples, or 0.128 s at 8 kHz, so the length can differ
    // a little from 2 s.
    EXPECT_NEAR(facts->duration, 2.0, 0.2);
    EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The same rules as video: no overwrite, no link, no other type, no audio, a cancel: nothing left behind.
    writeFile("/target", std::string("not yours"));
    std::filesystem::create_symlink(root() + "/target", root() + "/link.m4a");
    writeFile("/text.wav", std::string("no audio in here"));
    struct Case {
        const char* name;
        std::string output, input, type;
        bool cancel;
        MDAssetExportSessionStatus status;
        MDErrorCode code;
    } cases[] = {
        {"existing output", output, tone, MDFileTypeM4A, false, MDAssetExportSessionStatus::Failed, MDErrorCode::FileAlreadyExists},
        {"output through a link", root() + "/link.m4a", tone, MDFileTypeM4A, false, MDAssetExportSessionStatus::Failed,
         MDErrorCode::FileAlreadyExists},
        {"video type", root() + "/a.mp4", tone, MDFileTypeMPEG4, false, MDAssetExportSessionStatus::Failed, MDErrorCode::InvalidOutput},
        {"no audio", root() + "/b.m4a", root() + "/text.wav", MDFileTypeM4A, false, MDAssetExportSessionStatus::Failed,
         MDErrorCode::DecodeFailed},
        {"cancelled", root() + "/c.m4a", tone, MDFileTypeM4A, true, MDAssetExportSessionStatus::Cancelled, MDErrorCode::Cancelled},
    };
    for (const Case& c : cases) {
        auto failed = exportTo(c.output, c.input, c.type, c.cancel, MDAssetExportPresetM4A);
        EXPECT_EQ(failed->status(), c.status) << c.name;
        ASSERT_TRUE(failed->error()) << c.name;
        EXPECT_EQ(failed->error()->code(), static_cast<int64_t>(c.code)) << c.name;
    }
    EXPECT_EQ(readFile("/target"), "not yours");
    // The first export is still a readable audio file after the attempt to write over it was
    // refused.
    EXPECT_TRUE(MDTesting::describeAudio(output));
    for (const char* left : {"/a.mp4", "/b.m4a", "/c.m4a"}) EXPECT_FALSE(fileExists(left)) << left;
}

}  // namespace
