/*
 * Drives the scanner from camera set-up to the delivered text, with rendered pattern blocks in
 * place of a real camera. Most tests hand samples straight to the capture callback and move the
 * test clock themselves; two let the synthetic camera play frames from files after startRunning.
 * The capture plan, defaults and study bundle must be in place before the scanner is set up,
 * because set-up picks the camera and makes the recording's writer from them. Work queued for the
 * main queue, such as notifications, shows only after the queue has run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"
#include "companion/camerapairing/ZEBMagicCodeScanner.h"
#include "platform/media/preview/KQCaptureVideoPreviewLayer.h"
#include "companion/camerapairing/encoder/BlockEncoder.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"
#include "companion/camerapairing/tools/PatternFramesWriter.h"
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

namespace {

// These are 83 bytes, fewer than the 110 of the payload that the scanner logs, so a correct reader
// has to stop at the first zero byte and not return the padding.
const std::string kText = "pairing code 4711-0815: the watch's payload, read as text up to the first zero byte";

// The chroma plane of a 1920 × 1080 frame showing payload block `index` of `text`.
const std::vector<uint8_t>& BlockChroma(uint32_t index, uint32_t view, const std::string& text = kText) {
    // Rendering is kept per index, view and text, since several tests show the same blocks; an
    // empty vector marks an entry not rendered yet. The returned reference stays valid when more
    // frames are added, because std::map does not move its elements.
    static std::map<std::tuple<uint32_t, uint32_t, std::string>, std::vector<uint8_t>> frames;
    auto& frame = frames[{index, view, text}];
    if (frame.empty()) frame = RenderPayloadFrameChroma(text, index, view);
    return frame;
}

// Builds a full-range 4:2:0 sample with an even mid-grey luma plane, so a pattern can come from
// the chroma plane alone. Null chroma means a frame without a block. The copy takes its length
// from the vector, so block chroma, rendered for 1920 × 1080, goes with the default size only.
KQSampleBufferRef Sample(const std::vector<uint8_t>* chroma, size_t width = 1920, size_t height = 1080) {
    auto buffer = GRPixelBuffer::create(width, height, GRPixelFormat420YpCbCr8BiPlanarFullRange);
    std::fill_n(buffer->_planeData(0), width * height, 128);
    if (chroma) std::copy(chroma->begin(), chroma->end(), buffer->_planeData(1));
    static double clock = 0;  // the camera's time runs forward, a frame at 60 Hz
    // Time stamps count the samples made, not the test clock that advance() moves. As the counter
    // is static, it also goes on rising from one test to the next within the process.
    clock += 1.0 / 60;
    return KQSampleBuffer::createWithImageBuffer(buffer, clock);
}

// Collects the delivered texts. The hook runs after the text has been stored, so it can look at
// the state of the scanner at the very moment of delivery.
class Receiver : public ZEBMagicCodeScannerDelegate {
public:
    void receivedData(const std::string& text) override {
        texts.push_back(text);
        if (onText) onText();
    }
    std::vector<std::string> texts;
    std::function<void()> onText;
};

class MagicCodeScannerTest : public KQTestEnvironment {
protected:
    // Writes the plan that stands for the camera. Without it setupCameraSession finds no camera,
    // so it has to come first.
    void plan(KQDictionary d) {
        std::filesystem::create_directories(KQRoot::resolve("/etc"));
        ASSERT_TRUE(KQPlist::write(KQValue(d), KQRoot::resolve(KQCaptureConfigurationPath)));
    }
    // Returns a scanner that is set up and looking for codes but not running: startRunning is not
    // called, so its frames come from feed() alone. A null error from setupCameraSession means
    // success.
    std::shared_ptr<ZEBMagicCodeScanner> scanning() {
        plan({{"position", "back"}});
        auto scanner = ZEBMagicCodeScanner::initWithFrame({});
        EXPECT_FALSE(scanner->setupCameraSession());
        scanner->setDetector(detector);
        scanner->setDelegate(receiver);
        scanner->setIsScanningForCode(true);
        return scanner;
    }
    // Plays the capture output by calling the callback directly, so the frame is handled before
    // the call returns. The clock then moves 1 ms, which counts towards the scanner's delays:
    // thirty frames take 30 ms.
    void feed(ZEBMagicCodeScanner& scanner, const KQSampleBufferRef& sample) {
        auto output = KQCaptureVideoDataOutput::init();
        auto connection = KQCaptureConnection::init();
        scanner.captureOutputDidOutputSampleBufferFromConnection(*output, sample, *connection);
        advance(0.001);
    }
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
    ZEBWristAttributeVisualDetectorRef detector = ZEBWristAttributeVisualDetector::init();
};

TEST_F(MagicCodeScannerTest, TheHiddenProgressBarLiesAlongTheScreensFoot) {
    auto scanner = ZEBMagicCodeScanner::initWithFrame({});
    const GRRect screen = UXScreen::mainScreen()->bounds();
    const auto& back = scanner->progressBGLayer();
    const auto& fill = scanner->progressLayer();
    ASSERT_TRUE(back && fill);
    EXPECT_EQ(back->frame(), GRRect(0, screen.height() - 25, screen.width(), 25));
    // The fill starts with no width, which stands for no progress, and lies over the same strip as
    // its background.
    EXPECT_EQ(fill->frame(), GRRect(0, screen.height() - 25, 0, 25));
    EXPECT_TRUE(back->backgroundColor()->isEqual(*UXColor::colorWithWhiteAlpha(1, 0.25)));
    EXPECT_TRUE(fill->backgroundColor()->isEqual(*UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1)));
    EXPECT_TRUE(back->isHidden() && fill->isHidden());
}

TEST_F(MagicCodeScannerTest, SetUpErrorsAndTheirTexts) {
    const struct {
        int64_t code;
        const char* text;
    } texts[] = {{0, "Failed to get camera."}, {1, "Could only get front camera."}, {2, "failed to get input device."},
                 {3, "Unknown Errror"}};
    for (const auto& t : texts) {
        auto error = ZEBMagicCodeScannerError(t.code);
        EXPECT_EQ(error->domain(), "com.orvane.Zizazi");
        EXPECT_EQ(error->localizedDescription(), t.text);
    }
    // No plan has been written yet in this test, so there is no camera at all: code 0. A front
    // camera is found but not accepted, which gives code 1 and leaves no session.
    auto none = ZEBMagicCodeScanner::initWithFrame({});
    auto error = none->setupCameraSession();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 0);
    EXPECT_FALSE(none->canUseCamera());
    EXPECT_TRUE(log().contains("failed to get camera"));
    plan({{"position", "front"}});
    auto front = ZEBMagicCodeScanner::initWithFrame({});
    error = front->setupCameraSession();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 1);
    EXPECT_FALSE(front->session());
}

TEST_F(MagicCodeScannerTest, SessionPresetFallbackAttributesAndPreview) {
    // The refusal has to be in force before scanning() sets the session up; the scanner then falls
    // back to the medium preset instead of failing.
    KQCaptureSession::_setRefusedPresets({KQCaptureSessionPreset1920x1080});
    auto scanner = scanning();
    EXPECT_TRUE(scanner->canUseCamera());
    EXPECT_EQ(scanner->session()->sessionPreset(), KQCaptureSessionPresetMedium);
    auto device = scanner->device();
    EXPECT_EQ(device->focusMode(), KQCaptureFocusMode::ContinuousAutoFocus);
    // This is 0.501 as a float, widened to double. The comparison is exact, so the literal 0.501
    // would not match.
    EXPECT_EQ(device->focusPointOfInterest().x, 0.5009999871253967);
    EXPECT_EQ(device->exposureMode(), KQCaptureExposureMode::ContinuousAutoExposure);
    EXPECT_EQ(device->whiteBalanceMode(), KQCaptureWhiteBalanceMode::ContinuousAutoWhiteBalance);
    EXPECT_EQ(device->autoFocusRangeRestriction(), KQCaptureAutoFocusRangeRestriction::Near);
    EXPECT_FALSE(device->isLockedForConfiguration());
    // A device reconfigured elsewhere gets the scanner's attributes back.
    ASSERT_TRUE(device->lockForConfiguration(nullptr));
    // The change is made under the configuration lock and the lock is given back, so that the
    // scanner can take it for itself. The check at the end shows that it releases it again.
    device->setFocusMode(KQCaptureFocusMode::Locked);
    device->setFocusPointOfInterest({0, 0});
    device->unlockForConfiguration();
    scanner->_changeCameraConfiguration();
    EXPECT_EQ(device->focusMode(), KQCaptureFocusMode::ContinuousAutoFocus);
    EXPECT_EQ(device->focusPointOfInterest().x, 0.5009999871253967);
    EXPECT_FALSE(device->isLockedForConfiguration());
    // The preview is the first sublayer, so the progress bar and whatever else is added draw above
    // it.
    EXPECT_EQ(scanner->layer()->sublayers().front(), scanner->previewLayer());
    auto preview = std::dynamic_pointer_cast<KQCaptureVideoPreviewLayer>(scanner->previewLayer());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->session(), scanner->session());
    EXPECT_EQ(preview->videoGravity(), KQLayerVideoGravityResizeAspectFill);
    // Made with a zero frame and laid out at the page's size later, the preview follows the scanner.
    scanner->setFrame({0, 0, 375, 667});
    scanner->layoutIfNeeded();
    EXPECT_EQ(preview->frame(), (GRRect{0, 0, 375, 667}));
    EXPECT_EQ(scanner->session()->output()->pixelFormatType(), GRPixelFormat420YpCbCr8BiPlanarFullRange);
    EXPECT_TRUE(scanner->session()->output()->alwaysDiscardsLateVideoFrames());
}

TEST(MagicCodeScannerLevels, SizesFollowTheFrame) {
    // The expected sides are multiples of 16, for example 1488 = 93 × 16 and 832 = 52 × 16. A
    // frame as small as 100 × 60 gets no levels, so callers must cope with an empty list.
    const struct {
        size_t w, h;
        std::vector<GRSize> levels;
    } cases[] = {{1920, 1080, {{1488, 832}, {1136, 640}}}, {1280, 720, {{992, 560}, {768, 432}}}, {100, 60, {}}};
    for (const auto& c : cases) EXPECT_EQ(ZEBPyramidLevelSizes(c.w, c.h), c.levels) << c.w;
}

TEST_F(MagicCodeScannerTest, BlankFramesCountMissesAndThrottleFromTheThirtyFirst) {
    // The app's own model, so that every frame the detector sees leaves an observation.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(ZEB_APP_RESOURCES));
    auto scanner = scanning();
    // A small frame is enough for counting misses; at 640 × 360 the two levels are 496 and 384
    // wide.
    auto blank = Sample(nullptr, 640, 360);
    feed(*scanner, blank);
    ASSERT_TRUE(detector->model());
    ASSERT_EQ(scanner->pixelBufferPyramidArray().size(), 2u);
    EXPECT_EQ(scanner->pixelBufferPyramidArray()[0]->width(), 496u);
    // The level is 496 wide but its rows lie 640 bytes apart. Code that walks the plane must step
    // by bytes per row, not by the width.
    EXPECT_EQ(scanner->pixelBufferPyramidArray()[0]->bytesPerRowOfPlane(1), 640u);
    EXPECT_EQ(scanner->pixelBufferPyramidArray()[1]->width(), 384u);
    // One frame has been fed already, hence the start at 1: thirty misses still cause no delay,
    // and the next one sets it.
    for (int i = 1; i < 30; ++i) feed(*scanner, blank);
    EXPECT_EQ(scanner->missWmCount(), 30u);
    EXPECT_EQ(scanner->nextFrameTime(), 0);
    const double before = KQDate::now().timeIntervalSinceReferenceDate();
    feed(*scanner, blank);
    EXPECT_EQ(scanner->missWmCount(), 31u);
    // The delay is counted from the time of the frame, and feed() moves the clock only after the
    // callback, so the difference is 0.033 without the extra millisecond.
    EXPECT_NEAR(scanner->nextFrameTime() - before, 0.033, 1e-6);
    // Inside the delay a frame is not decoded but the detector still sees it.
    feed(*scanner, blank);
    EXPECT_EQ(scanner->missWmCount(), 31u);
    // That is 1 + 29 + 1 + 1 frames, while the misses stop at 31: the delay holds back the
    // decoding, not the detector.
    EXPECT_EQ(detector->confidenceObservations().size(), 32u) << "every frame, the one inside the delay too";
}

TEST_F(MagicCodeScannerTest, BlocksDeliverThePayloadTextOnce) {
    auto scanner = scanning();
    // Without a detector the frames go through the decoding alone.
    scanner->setDetector(nullptr);
    std::vector<double> progress;
    // The block writes to the local vector by reference, so the observer must be removed before
    // the test returns.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBMagicCodeDidDecodeNotification, nullptr, KQQueue::main(),
        [&](const KQNotification& n) { progress.push_back(n.userInfo[ZEBMagicCodeProgressKey].doubleValue()); });
    // Eight different blocks out of order: the reader has to go by the index in a block and not by
    // its place in the sequence.
    const uint32_t indices[] = {17, 2, 31, 0, 9, 24, 13, 5};
    for (uint32_t f = 0; f < 8; ++f) {
        feed(*scanner, Sample(&BlockChroma(indices[f], f)));
        advance(0.1);  // past the large-step delay
    }
    runUntilIdle();
    ASSERT_EQ(receiver->texts.size(), 1u);
    EXPECT_EQ(receiver->texts[0], kText);
    EXPECT_TRUE(scanner->isClosingCapture());
    EXPECT_FALSE(scanner->isScanningForCode());
    ASSERT_EQ(progress.size(), 8u);
    // The first notification carries 0 and the second the share of one block, 15 of 114 or about
    // 13.16 percent. Seven such shares make 105, short of 114, and eight make 120.
    EXPECT_EQ(progress[0], 0);
    EXPECT_NEAR(progress[1], 100.0 * 15 / 114, 1e-4);
    // The payload is a pairing secret in use, so the log may give its length but not its text.
    EXPECT_FALSE(log().contains(kText));
    EXPECT_TRUE(log().contains("Finished decoding payload of length 110 bytes"));
    // Later frames are ignored, even with scanning on again.
    scanner->setIsScanningForCode(true);
    feed(*scanner, Sample(&BlockChroma(17, 0)));
    EXPECT_EQ(receiver->texts.size(), 1u);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(MagicCodeScannerTest, StalledProgressResetsTheReaderOnce) {
    auto scanner = scanning();
    scanner->setDetector(nullptr);
    // One block gives some progress, and it is this progress that can stall; blank frames add
    // nothing to it.
    feed(*scanner, Sample(&BlockChroma(17, 0)));
    ASSERT_GT(scanner->lastWmProgress(), 0.0f);
    auto blank = Sample(nullptr);
    // With the millisecond of each feed() the blank frame comes 3.901 s after the block, just
    // inside the limit. The next one comes at 4.102 s and triggers the reset.
    advance(3.9);
    feed(*scanner, blank);
    EXPECT_FALSE(log().contains("4 second timeout elapsed; resetting"));
    advance(0.2);
    feed(*scanner, blank);
    EXPECT_EQ(log().count("4 second timeout elapsed; resetting"), 1u);
    EXPECT_EQ(scanner->reader()->GetDecoderProgress(), 0.0f);
    // Another five seconds pass, but the progress is now 0, so there is nothing left to stall and
    // the count stays at 1.
    advance(5);
    feed(*scanner, blank);
    EXPECT_EQ(log().count("4 second timeout elapsed; resetting"), 1u);
}

TEST_F(MagicCodeScannerTest, APayloadThatIsNotUTF8IsNotDeliveredAndScanningGoesOn) {
    auto scanner = scanning();
    scanner->setDetector(nullptr);
    // The bytes 0xFF and 0xFE do not occur in UTF-8. The blocks decode completely and the payload
    // fails only when it is turned into text.
    const std::string broken = "code \xff\xfe not text";
    const uint32_t indices[] = {17, 2, 31, 0, 9, 24, 13, 5};
    for (uint32_t f = 0; f < 8; ++f) {
        feed(*scanner, Sample(&BlockChroma(indices[f], f, broken)));
        advance(0.1);
    }
    runUntilIdle();
    EXPECT_TRUE(receiver->texts.empty());
    EXPECT_TRUE(log().contains("invalid payload text"));
    // A bad payload must not end the capture: the reader starts from 0 again and scanning stays
    // on, so a good code can still follow.
    EXPECT_FALSE(scanner->isClosingCapture());
    EXPECT_TRUE(scanner->isScanningForCode());
    EXPECT_EQ(scanner->reader()->GetDecoderProgress(), 0.0f);
}

TEST_F(MagicCodeScannerTest, LensOnlyModeNeverDeliversAndResumesAfterSixSeconds) {
    // The setting is written before the scanner is made, so that the scanner has the lens mode and
    // its HUD from the start.
    KQUserDefaults::initWithSuiteName(ZEBAppDefaultsDomain)->setObjectForKey(KQValue(true), "LensMode");
    auto scanner = scanning();
    ASSERT_TRUE(scanner->lensOnlyMode());
    ASSERT_TRUE(scanner->mlHUD());
    const uint32_t indices[] = {17, 2, 31, 0, 9, 24, 13, 5};
    for (uint32_t f = 0; f < 8; ++f) {
        feed(*scanner, Sample(&BlockChroma(indices[f], f)));
        advance(0.1);
    }
    // The payload is complete here, yet nothing is delivered. Scanning pauses with the HUD opaque,
    // and six seconds later it resumes with the HUD at half strength.
    EXPECT_TRUE(receiver->texts.empty());
    EXPECT_FALSE(scanner->isScanningForCode());
    EXPECT_EQ(scanner->mlHUD()->alpha(), 1);
    advance(6);
    EXPECT_TRUE(scanner->isScanningForCode());
    EXPECT_EQ(scanner->mlHUD()->alpha(), 0.5);
}

// An internal install with the study bundle, whose detail file names the scan video.
class ScanRecordingTest : public MagicCodeScannerTest {
protected:
    // The install kind, the bundle and the target directory must exist before a test calls
    // scanning(), which makes the writer. The plist holds the unresolved path, while the test
    // keeps the resolved one to look at the file itself.
    void SetUp() override {
        MagicCodeScannerTest::SetUp();
        KQDeviceTesting::setInternalInstall(true);
        const std::string bundle = KQRoot::resolve(ZEBInternalUserStudyBundlePath);
        std::filesystem::create_directories(bundle);
        std::filesystem::create_directories(KQRoot::resolve("/var/study/scans"));
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"path", "/var/study/scans/scan.mp4"}}), bundle + "/SparwellDetail.plist"));
        video = KQRoot::resolve("/var/study/scans/scan.mp4");
    }
    // A block, ten frames without one, then the seven other blocks: the payload.
    void scan(ZEBMagicCodeScanner& scanner) {
        scanner.setDetector(nullptr);
        // A frame without a block must not begin the recording; the first block does.
        feed(scanner, Sample(nullptr));
        EXPECT_FALSE(scanner.hasBegunCapture());
        const uint32_t indices[] = {17, 2, 31, 0, 9, 24, 13, 5};
        feed(scanner, Sample(&BlockChroma(indices[0], 0)));
        advance(0.1);
        for (int i = 0; i < 10; ++i) feed(scanner, Sample(nullptr));
        for (uint32_t f = 1; f < 8; ++f) {
            feed(scanner, Sample(&BlockChroma(indices[f], f)));
            advance(0.1);
        }
        ASSERT_TRUE(scanner.isClosingCapture());
    }
    std::string video;
};

TEST_F(ScanRecordingTest, TheScanIsRecordedFromTheFirstBlockAndFinishedBeforeTheDelivery) {
    auto scanner = scanning();
    ASSERT_TRUE(scanner->shouldCaptureMagicCodeScan());
    ASSERT_TRUE(scanner->assetWriter());
    EXPECT_TRUE(log().contains("ZEBMagicCodeScanner: Created AssetWriter"));
    const KQDictionary settings = scanner->assetWriterInput()->outputSettings();
    EXPECT_EQ(settings[MDVideoCodecKey].stringValue(), MDVideoCodecTypeH264);
    // The video is smaller than the camera frame. The bit rate is 30 × 1024 × 1024, and a key
    // frame at least every 120 frames means every two seconds at 60 a second.
    EXPECT_EQ(settings[MDVideoWidthKey].integerValue(), 736);
    EXPECT_EQ(settings[MDVideoHeightKey].integerValue(), 414);
    const KQDictionary compression = settings[MDVideoCompressionPropertiesKey].dictionaryValue();
    EXPECT_EQ(compression[MDVideoAverageBitRateKey].integerValue(), 31457280);
    EXPECT_EQ(compression[MDVideoExpectedSourceFrameRateKey].integerValue(), 60);
    EXPECT_EQ(compression[MDVideoProfileLevelKey].stringValue(), MDVideoProfileLevelH264MainAutoLevel);
    EXPECT_EQ(compression[MDVideoMaxKeyFrameIntervalKey].integerValue(), 120);
    bool finishedFirst = false;
    // Status is read inside the delivery, since a check afterwards could not tell whether the file
    // was finished before the text went out.
    receiver->onText = [&] { finishedFirst = scanner->assetWriter()->status() == MDAssetWriterStatus::Completed; };
    scan(*scanner);
    runUntilIdle();
    EXPECT_TRUE(finishedFirst);
    ASSERT_EQ(receiver->texts.size(), 1u);
    EXPECT_EQ(receiver->texts[0], kText);
    EXPECT_TRUE(log().contains("Started Writing..."));
    EXPECT_TRUE(log().contains("Wrote Asset!"));
    EXPECT_EQ(scanner->assetWriter()->status(), MDAssetWriterStatus::Completed);
    auto facts = MDTesting::describeVideo(video);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->brand, "isom");
    EXPECT_EQ(facts->codec, "h264");
    EXPECT_EQ(std::make_pair(facts->width, facts->height), std::make_pair(736, 414));
    // The first block, the seven misses after it (the rest skipped), the blocks after the first that follows.
    EXPECT_EQ(facts->frames, 1 + 8 + 6);
    struct stat st {};
    ASSERT_EQ(::stat(video.c_str(), &st), 0);
    // The recording may be read and written by its owner and by nobody else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ScanRecordingTest, WithoutConsentOrWithTheFileTakenThePayloadStillArrives) {
    // A refusal means no writer, and with no file to finish the text need not wait for one.
    ZEBMLCaptureDisclosureController::setUserAcceptedDisclosure(false);
    auto declined = scanning();
    EXPECT_FALSE(declined->assetWriter());
    scan(*declined);
    EXPECT_EQ(receiver->texts.size(), 1u);  // at once, on the capture queue
    EXPECT_FALSE(std::filesystem::exists(video));

    // With the refusal cleared the writer is made again, but the file name is taken. The failure
    // shows on the first write; the payload must still arrive and the earlier file stay as it was.
    ZEBMLCaptureDisclosureController::clearDisclosure();
    std::ofstream(video) << "an earlier scan";
    auto taken = scanning();
    ASSERT_TRUE(taken->assetWriter());
    scan(*taken);
    runUntilIdle();
    EXPECT_EQ(receiver->texts.size(), 2u);
    EXPECT_TRUE(log().contains("Error writing initial buffer"));
    EXPECT_TRUE(log().contains("Status was failed"));
    std::ifstream kept(video);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier scan");
}

TEST_F(MagicCodeScannerTest, StoppingEndsScanningAndTheRuntimeErrorWatch) {
    auto scanner = scanning();
    // Scanning is switched off first, so that it is startRunning that turns it on.
    scanner->setIsScanningForCode(false);
    scanner->startRunning();
    EXPECT_TRUE(scanner->isScanningForCode());
    EXPECT_EQ(scanner->nextFrameTime(), 0);
    scanner->stopRunning();
    EXPECT_TRUE(log().contains("Stop Scanning"));
    EXPECT_FALSE(scanner->isScanningForCode());
    // Posted after the stop, the error must find no observer: the view keeps its alpha and its
    // session. While running, the same error fades the view out and drops the session.
    KQNotificationCenter::defaultCenter().postNotificationName(KQCaptureSessionRuntimeErrorNotification);
    runUntilIdle();
    EXPECT_EQ(scanner->alpha(), 1);
    EXPECT_TRUE(scanner->session());
}

TEST_F(MagicCodeScannerTest, TheSyntheticCameraPlaysTheWatchFramesToTheText) {
    const std::string text = "PIN 0042 - a code of our own";
    const std::string folder = KQRoot::resolve("/etc/watch");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WritePatternFrames(text, folder, 9));
    // The folder is named relative to the directory of the plan, /etc, where the frames were
    // written.
    plan({{"folder", "watch"}, {"interval", 0.2}});
    auto scanner = ZEBMagicCodeScanner::initWithFrame({});
    ASSERT_FALSE(scanner->setupCameraSession());
    scanner->setDelegate(receiver);
    scanner->startRunning();
    runUntilQuiet(10);
    ASSERT_EQ(receiver->texts.size(), 1u);
    EXPECT_EQ(receiver->texts[0], text);
}

TEST_F(MagicCodeScannerTest, ARuntimeErrorFadesOutAndPostsTheNotification) {
    std::filesystem::create_directories(KQRoot::resolve("/etc"));
    KQCaptureWriteRawFrame(KQRoot::resolve("/etc/blank.raw"), *Sample(nullptr, 64, 64)->imageBuffer());
    // The single blank frame loops, so the camera gets as far as the second frame, after which it
    // reports the error.
    plan({{"frames", KQArray{KQValue("blank.raw")}}, {"loop", true}, {"runtimeErrorAfterFrame", int64_t(2)}});
    auto scanner = ZEBMagicCodeScanner::initWithFrame({});
    ASSERT_FALSE(scanner->setupCameraSession());
    int posted = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBCameraHitRuntimeError, nullptr, KQQueue::main(), [&](const KQNotification&) { ++posted; });
    scanner->startRunning();
    runUntilQuiet(5);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(scanner->session());
    EXPECT_EQ(scanner->alpha(), 0);
    EXPECT_TRUE(log().contains("Capture failed because of runtime error"));
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
