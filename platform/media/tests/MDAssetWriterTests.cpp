/*
 * Drives a movie writer and its video input through whole recordings in the test's own directory,
 * then looks at what is left on disk. A recording needs a fixed order of calls: add the input,
 * start writing, start a session, append frames, mark the input finished, finish writing, then run
 * the queued work so the handler is called. The fixture keeps the newest writer's input in a
 * shared field, so appends and finish act on whichever writer was made last.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/media/MDAssetWriter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The defaults are a combination the input accepts, so a refusal test can change one argument and
// know what caused it. 736 by 414 has the same 16:9 shape as the 1920 by 1080 frames.
KQDictionary ScanSettings(int64_t width = 736, int64_t height = 414) {
    return {{MDVideoCodecKey, MDVideoCodecTypeH264},
            {MDVideoWidthKey, width},
            {MDVideoHeightKey, height},
            {MDVideoCompressionPropertiesKey,
             KQDictionary{{MDVideoAverageBitRateKey, int64_t(31457280)},
                          {MDVideoExpectedSourceFrameRateKey, int64_t(60)},
                          {MDVideoProfileLevelKey, MDVideoProfileLevelH264MainAutoLevel},
                          {MDVideoMaxKeyFrameIntervalKey, int64_t(120)}}}};
}

// A 1920 × 1080 camera frame: a moving luma ramp over neutral chroma.
KQSampleBufferRef Frame(int index, double time, uint32_t format = GRPixelFormat420YpCbCr8BiPlanarFullRange) {
    // Larger than the size in the settings, so a finished movie of 736 by 414 shows that the
    // writer scales its frames.
    auto buffer = GRPixelBuffer::create(1920, 1080, format);
    uint8_t* luma = buffer->_planeData(0);
    // Fills whole rows by their byte stride, so any padding is written too. The sum wraps at 256:
    // at x = 1919 in frame 6 it is 239 + 24 = 263, stored as 7.
    for (size_t y = 0; y < 1080; ++y)
        for (size_t x = 0; x < buffer->bytesPerRowOfPlane(0); ++x) luma[y * buffer->bytesPerRowOfPlane(0) + x] = uint8_t(x / 8 + index * 4);
    return KQSampleBuffer::createWithImageBuffer(buffer, time);
}

class AssetWriterTest : public KQTestEnvironment {
protected:
    // Replaces the shared input, so finish an earlier writer before calling this again. No error
    // is expected here even for a path that is already taken, since that refusal comes from
    // startWriting.
    MDAssetWriterRef writerAt(const std::string& path) {
        KQErrorRef error;
        auto writer = MDAssetWriter::assetWriterWithURLFileType(KQURL::fileURLWithPath(path), MDFileTypeMPEG4, &error);
        EXPECT_FALSE(error);
        input = MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings(MDMediaTypeVideo, ScanSettings());
        EXPECT_TRUE(writer->canAddInput(input));
        writer->addInput(input);
        return writer;
    }
    // Leaves the status to the caller, so it serves completed, cancelled and failed writers alike.
    // The handler captures a local by reference and has to run before this returns, which is why
    // the queue is drained here.
    void finish(const MDAssetWriterRef& writer) {
        int calls = 0;
        input->markAsFinished();
        writer->finishWritingWithCompletionHandler([&] { ++calls; });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
    }
    MDAssetWriterInputRef input;
};

TEST_F(AssetWriterTest, CameraFramesBecomeAnH264MovieOfTheInputsSizeInANewPrivateFile) {
    const std::string path = root() + "/scan.mp4";
    auto writer = writerAt(path);
    EXPECT_EQ(input->outputSettings(), ScanSettings());
    // The input takes no media until its writer has started and has a session.
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(MDTimeMakeWithSeconds(100.0, 600));
    EXPECT_TRUE(input->isReadyForMoreMediaData());
    // Times run from 100.0 to about 100.083 seconds, in steps of a sixtieth.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(input->appendSampleBuffer(*Frame(i, 100.0 + i / 60.0))) << i;
    // Time only runs forward, and nothing before the session's start.
    EXPECT_FALSE(input->appendSampleBuffer(*Frame(0, 100.0 + 2 / 60.0)));
    EXPECT_FALSE(input->appendSampleBuffer(*Frame(0, 99.0)));
    // A later frame is still taken after two refusals, so a refused append does not fail the
    // writer. The pixel format may also change between frames.
    EXPECT_TRUE(input->appendSampleBuffer(*Frame(6, 100.2, GRPixelFormat32BGRA)));
    finish(writer);
    EXPECT_EQ(writer->status(), MDAssetWriterStatus::Completed);
    EXPECT_FALSE(input->isReadyForMoreMediaData());
    auto facts = MDTesting::describeVideo(path);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->brand, "isom");
    EXPECT_EQ(facts->codec, "h264");
    EXPECT_EQ(facts->profile, "Main");
    EXPECT_EQ(std::make_pair(facts->width, facts->height), std::make_pair(736, 414));
    // Six frames from the loop and the BGRA one; the two refused frames leave no trace.
    EXPECT_EQ(facts->frames, 7);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(AssetWriterTest, AWriterNeverTakesAnExistingFileOrALinkAndAnUnfinishedOneLeavesNoFile) {
    writeFile("/taken.mp4", std::string("keep me"));
    ::symlink((root() + "/elsewhere.mp4").c_str(), (root() + "/link.mp4").c_str());
    // The link points at a path that does not exist, so a check that follows links would find
    // nothing in the way.
    for (const char* name : {"/taken.mp4", "/link.mp4"}) {
        auto writer = writerAt(root() + name);
        EXPECT_FALSE(writer->startWriting()) << name;
        EXPECT_EQ(writer->status(), MDAssetWriterStatus::Failed);
        ASSERT_TRUE(writer->error());
        EXPECT_FALSE(input->appendSampleBuffer(*Frame(0, 0)));
    }
    std::ifstream kept(root() + "/taken.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_FALSE(std::filesystem::exists(root() + "/elsewhere.mp4"));

    const std::string cancelled = root() + "/cancelled.mp4", dropped = root() + "/dropped.mp4", empty = root() + "/empty.mp4";
    auto writer = writerAt(cancelled);
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(MDTimeMakeWithSeconds(0, 600));
    EXPECT_TRUE(input->appendSampleBuffer(*Frame(0, 0)));
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), MDAssetWriterStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    finish(writer);  // the handler still runs
    // Finishing after a cancel does not turn the status into Completed or Failed.
    EXPECT_EQ(writer->status(), MDAssetWriterStatus::Cancelled);
    writer = writerAt(dropped);
    ASSERT_TRUE(writer->startWriting());
    EXPECT_TRUE(std::filesystem::exists(dropped));
    // Releasing the writer without finishing or cancelling it also removes the file that
    // startWriting made.
    writer.reset();
    EXPECT_FALSE(std::filesystem::exists(dropped));
    writer = writerAt(empty);
    ASSERT_TRUE(writer->startWriting());
    // With no session and no frames there is no movie to complete, so finishing fails and the file
    // is removed.
    finish(writer);
    EXPECT_EQ(writer->status(), MDAssetWriterStatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST(AssetWriterSettings, TheWriterAndInputRefuseWhatTheyCannotWrite) {
    KQErrorRef error;
    EXPECT_FALSE(MDAssetWriter::assetWriterWithURLFileType(*KQURL::URLWithString("https://example.org/a.mp4"), MDFileTypeMPEG4, &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(MDAssetWriter::assetWriterWithURLFileType(KQURL::fileURLWithPath("/tmp/a.avi"), "type.avi", &error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings("soun", ScanSettings()));
    // 735 is one less than the accepted width and odd, while 4:2:0 chroma keeps one sample for
    // each two by two block of pixels.
    EXPECT_FALSE(MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings(MDMediaTypeVideo, ScanSettings(735, 414)));
    EXPECT_FALSE(MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings(MDMediaTypeVideo, ScanSettings(736, 0)));
    // Starts from accepted settings and swaps only the codec, so nothing else can explain the
    // refusal.
    KQDictionary other = ScanSettings();
    other.setObjectForKey(KQValue("jpeg"), MDVideoCodecKey);
    EXPECT_FALSE(MDAssetWriterInput::assetWriterInputWithMediaTypeOutputSettings(MDMediaTypeVideo, other));
}

}  // namespace
