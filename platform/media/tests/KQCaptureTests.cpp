/*
 * Drives the capture pipeline in virtual time from a plan written as camera.plist under the test
 * root's etc directory. A test writes raw frames, names them in a plan, starts a session that
 * feeds a recording delegate on a serial queue, advances the clock and then compares the recorded
 * samples with the output's delivered and dropped counts. The plan has to be written before the
 * device is asked for, since the lookup answers from it. Frames are told apart by the first byte
 * of their luma plane.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRPNG.h"
#include "platform/media/KQCapture.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class Recorder : public KQCaptureVideoDataOutputSampleBufferDelegate {
public:
    void captureOutputDidOutputSampleBufferFromConnection(KQCaptureVideoDataOutput&, const KQSampleBufferRef& sample,
                                                          KQCaptureConnection&) override {
        // Holding the reference keeps the sample's pixels readable after the session has moved on
        // or stopped.
        samples.push_back(sample);
        if (slow) slow();
    }
    std::vector<KQSampleBufferRef> samples;
    std::function<void()> slow;
};

class KQCaptureTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        etc_ = KQRoot::resolve("/etc");
        std::filesystem::create_directories(etc_ + "/frames");
    }
    // Writes an 8x6 frame whose first 48 luma bytes all hold the given value, and returns its path
    // relative to etc, the form the plan's frame list uses.
    std::string rawFrame(const std::string& name, uint8_t luma) {
        auto buffer = GRPixelBuffer::create(8, 6, GRPixelFormat420YpCbCr8BiPlanarFullRange);
        std::fill_n(buffer->_planeData(0), 8 * 6, luma);
        EXPECT_TRUE(KQCaptureWriteRawFrame(etc_ + "/frames/" + name, *buffer));
        return "frames/" + name;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void plan(KQDictionary d) { ASSERT_TRUE(KQPlist::write(KQValue(d), etc_ + "/camera.plist")); }
    // Builds and starts a session from the current plan. The delegate and output are in place
    // before startRunning, so the first frame already has a receiver. The device is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    KQCaptureSessionRef running(const std::shared_ptr<Recorder>& recorder, KQQueueRef queue) {
        auto device = KQVideoCaptureDevice::defaultDeviceWithMediaType(KQCaptureMediaTypeVideo);
        EXPECT_TRUE(device);
        auto session = KQCaptureSession::init();
        auto output = KQCaptureVideoDataOutput::init();
        output->setPixelFormatType(GRPixelFormat420YpCbCr8BiPlanarFullRange);
        output->setSampleBufferDelegateQueue(recorder, queue);
        session->addOutput(output);
        session->addInput(KQCaptureDeviceInput::deviceInputWithDevice(device, nullptr));
        session->startRunning();
        return session;
    }
    std::string etc_;
};

TEST_F(KQCaptureTest, NoPlanOrAbsentCameraMeansNoDevice) {
    // No camera.plist has been written yet, so the lookup answers null.
    EXPECT_FALSE(KQVideoCaptureDevice::defaultDeviceWithMediaType(KQCaptureMediaTypeVideo));
    plan({{"present", false}});
    EXPECT_FALSE(KQVideoCaptureDevice::defaultDeviceWithMediaType(KQCaptureMediaTypeVideo));
    // This plan has no "present" key and names no frames, yet gives a device: a camera counts as
    // present unless the plan denies it.
    plan({{"position", "front"}});
    auto device = KQVideoCaptureDevice::defaultDeviceWithMediaType(KQCaptureMediaTypeVideo);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->position(), KQCaptureDevicePosition::Front);
    EXPECT_FALSE(KQCaptureDeviceInput::deviceInputWithDevice(nullptr, nullptr));
}

TEST_F(KQCaptureTest, AttributesChangeOnlyUnderTheLock) {
    plan({{"frames", KQArray{KQValue(rawFrame("a.raw", 1))}}});
    auto device = KQVideoCaptureDevice::defaultDeviceWithMediaType(KQCaptureMediaTypeVideo);
    // Setting an attribute without the configuration lock throws instead of being ignored.
    EXPECT_THROW(device->setFocusMode(KQCaptureFocusMode::ContinuousAutoFocus), std::exception);
    ASSERT_TRUE(device->lockForConfiguration(nullptr));
    // The lock does not nest: a second request while it is held is refused, even from the same
    // caller.
    EXPECT_FALSE(device->lockForConfiguration(nullptr));
    device->setFocusPointOfInterest({0.501, 0.501});
    device->setFocusMode(KQCaptureFocusMode::ContinuousAutoFocus);
    device->unlockForConfiguration();
    EXPECT_EQ(device->focusMode(), KQCaptureFocusMode::ContinuousAutoFocus);
    // The format's 8x6 comes from the planned frame, so changing the size in rawFrame changes this
    // string.
    EXPECT_EQ(device->activeFormat(), "<KQCaptureDeviceFormat: 'vide'/'420f' 8x6>");
}

TEST_F(KQCaptureTest, FramesPlayInVirtualTimeAndThenAFolderInNameOrder) {
    plan({{"frames", KQArray{KQValue(rawFrame("a.raw", 10)), KQValue(rawFrame("b.raw", 20))}}, {"interval", 0.1}});
    auto recorder = std::make_shared<Recorder>();
    auto session = running(recorder, KQQueue::serial("com.orvane.Inbrin"));
    // Frames are 0.1 apart, and one sample by 0.15 means the first comes an interval after the
    // start. Had it come at once, the second would have followed at 0.1 and the count would be
    // two.
    advance(0.15);
    ASSERT_EQ(recorder->samples.size(), 1u);
    EXPECT_EQ(recorder->samples[0]->imageBuffer()->_planeData(0)[0], 10);
    advance(1);
    ASSERT_EQ(recorder->samples.size(), 2u);
    // The plan does not loop, so the session stops by itself after its last frame.
    EXPECT_FALSE(session->isRunning());

    // A PNG is converted by the full-range formula; files play in name order.
    KQData red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    KQData png = GRImagePNGData(*GRImage::createWithRGBPixels(2, 2, red));
    std::filesystem::create_directories(etc_ + "/folder");
    // 2.raw is put in the folder before 1.png, so playing 1.png first shows that the name decides
    // and not the order of creation.
    std::filesystem::copy_file(etc_ + "/frames/b.raw", etc_ + "/folder/2.raw");
    { std::ofstream(etc_ + "/folder/1.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size())); }
    // Replaces the first plan; running() looks the device up again and so picks up the folder.
    plan({{"folder", "folder"}});
    auto second = std::make_shared<Recorder>();
    auto again = running(second, KQQueue::serial("com.orvane.Inbrin"));
    runUntilQuiet(5);
    ASSERT_EQ(second->samples.size(), 2u);
    auto& buffer = *second->samples[0]->imageBuffer();
    EXPECT_EQ(buffer._planeData(0)[0], 76);   // 0.299 × 255
    // For pure red Cb is 128 - 0.1687 × 255 = 84.97, rounded to 85. Cr is 128 + 0.5 × 255 = 255.5,
    // which does not fit a byte and is held at 255.
    EXPECT_EQ(buffer._planeData(1)[0], 85);   // Cb
    EXPECT_EQ(buffer._planeData(1)[1], 255);  // Cr
    // The raw file is not converted: the luma of 20 written into b.raw comes back unchanged.
    EXPECT_EQ(second->samples[1]->imageBuffer()->_planeData(0)[0], 20);
}

TEST_F(KQCaptureTest, LateFramesAreDroppedAndARuntimeErrorIsPosted) {
    plan({{"frames", KQArray{KQValue(rawFrame("a.raw", 1))}}, {"loop", true}, {"interval", 0.01},
          {"runtimeErrorAfterFrame", int64_t(6)}});
    auto queue = KQQueue::serial("com.orvane.Inbrin");
    auto recorder = std::make_shared<Recorder>();
    // While the capture queue is held, the first frame stays in flight and later ones are dropped.
    queue->suspend();
    int errors = 0;
    // The observer is added before the session starts so that the error cannot be missed. Its
    // block refers to the local counter, so it has to be removed before the test returns.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCaptureSessionRuntimeErrorNotification, nullptr, KQQueue::main(), [&](const KQNotification&) { ++errors; });
    auto session = running(recorder, queue);
    // With an interval of 0.01, three frames fall due by 0.035: one waits in the held queue and
    // two are dropped, hence the lower bound of 2 below.
    advance(0.035);
    queue->resume();
    runUntilQuiet(5);
    EXPECT_EQ(errors, 1);
    EXPECT_GE(session->output()->_droppedCount(), 2u);
    EXPECT_FALSE(session->isRunning());
    // The error comes after frame 6, and each frame produced up to then is counted once, as
    // delivered or as dropped.
    EXPECT_EQ(session->output()->_deliveredCount() + session->output()->_droppedCount(), 6u);
    EXPECT_EQ(recorder->samples.size(), session->output()->_deliveredCount());
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

// A paced camera holds its next frame while the handler is busy: a slow handler sees
// every frame, in order, and none is dropped.
TEST_F(KQCaptureTest, APacedCameraWaitsForTheHandlerInsteadOfDropping) {
    plan({{"frames", KQArray{KQValue(rawFrame("a.raw", 1)), KQValue(rawFrame("b.raw", 2)), KQValue(rawFrame("c.raw", 3))}},
          {"interval", 0.01}, {"paced", true}});
    auto queue = KQQueue::serial("com.orvane.Inbrin");
    auto recorder = std::make_shared<Recorder>();
    queue->suspend();
    auto session = running(recorder, queue);
    // Time for some twenty intervals passes, yet one frame is counted as delivered while the queue
    // is still held. The count rises when a frame is handed to the queue, not when the delegate
    // has seen it.
    advance(0.2);
    EXPECT_EQ(session->output()->_deliveredCount(), 1u);
    queue->resume();
    runUntilQuiet(5);
    ASSERT_EQ(recorder->samples.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(recorder->samples[i]->imageBuffer()->_planeData(0)[0], i + 1);
    EXPECT_EQ(session->output()->_droppedCount(), 0u);
    EXPECT_FALSE(session->isRunning());
}

TEST_F(KQCaptureTest, PresetFallbackAndStopping) {
    auto session = KQCaptureSession::init();
    EXPECT_TRUE(session->canSetSessionPreset(KQCaptureSessionPreset1920x1080));
    // The refusals are static state, so a session made before the change obeys them as well.
    KQCaptureSession::_setRefusedPresets({KQCaptureSessionPreset1920x1080});
    EXPECT_FALSE(session->canSetSessionPreset(KQCaptureSessionPreset1920x1080));
    EXPECT_TRUE(session->canSetSessionPreset(KQCaptureSessionPresetMedium));

    // A looping plan does not run out of frames, so it is stopRunning that ends the delivery here.
    plan({{"frames", KQArray{KQValue(rawFrame("a.raw", 1))}}, {"loop", true}});
    auto recorder = std::make_shared<Recorder>();
    auto running1 = running(recorder, KQQueue::serial("com.orvane.Inbrin"));
    advance(0.1);
    running1->stopRunning();
    const size_t seen = recorder->samples.size();
    // Without at least one sample before the stop, the equal counts below would prove nothing.
    EXPECT_GT(seen, 0u);
    advance(1);
    EXPECT_EQ(recorder->samples.size(), seen);
}

}  // namespace
