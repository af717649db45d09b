/*
 * Covers microphone capture from finding the device to the finished sound file. Recordings run on
 * the test clock, so advance decides how long they last. Stopping completes the file at once, but
 * the delegate and the notification observers are called later, when queued work runs. The testing
 * switches change what devices and sessions answer, including those that already exist.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <optional>

#include "platform/media/MDCapture.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Keeps the number of calls, the last error and whether the call came on a queue other than the
// main one. The queue has to be read inside the callback, because it is only current there.
struct Finish : MDCaptureFileOutputRecordingDelegate {
    int calls = 0;
    KQErrorRef error;
    bool onCaptureQueue = false;
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(MDCaptureMovieFileOutput&, const KQURL&,
                                                                               const std::vector<MDCaptureConnectionRef>&,
                                                                               KQErrorRef e) override
    {
        ++calls;
        error = e;
        onCaptureQueue = KQQueue::current() != KQQueue::main();
    }
};

// Gives -1 when the file cannot be opened, which no expected length can match. The cast keeps the
// fraction: 20000 frames at 8000 Hz give 2.5, where integer division would give 2.
double soundSeconds(const std::string& path)
{
    // Zeroed because libsndfile wants the format field to be 0 when it opens an ordinary file for
    // reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1;
    sf_close(file);
    return double(info.frames) / info.samplerate;
}

class AudioCaptureTest : public KQTestEnvironment {
protected:
    std::string path() const { return root() + "/greeting.amr"; }
    MDCaptureMovieFileOutputRef output = MDCaptureMovieFileOutput::init();
    std::shared_ptr<Finish> finish = std::make_shared<Finish>();
};

TEST_F(AudioCaptureTest, TheSessionTakesTheMicrophoneUnlessTheTestFaceRefuses)
{
    auto device = MDCaptureDevice::defaultDeviceWithMediaType(MDMediaTypeAudio);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->supportsMDCaptureSessionPreset(MDCaptureSessionPresetVoicemailGreeting));
    EXPECT_FALSE(MDCaptureDevice::defaultDeviceWithMediaType("vide"));
    auto session = MDCaptureSession::init();
    auto input = MDCaptureDeviceInput::deviceInputWithDeviceError(device);
    EXPECT_TRUE(session->canAddInput(input));
    // The session, input and device were made before these switches, and the same objects now
    // answer differently.
    MDCaptureTesting::setRefusesInputs(true);
    MDCaptureTesting::setRefusesOutputs(true);
    MDCaptureTesting::setPresetSupported(false);
    EXPECT_FALSE(session->canAddInput(input));
    EXPECT_FALSE(session->canAddOutput(output));
    EXPECT_FALSE(device->supportsMDCaptureSessionPreset(MDCaptureSessionPresetVoicemailGreeting));
    MDCaptureTesting::setMicrophonePresent(false);
    EXPECT_FALSE(MDCaptureDevice::defaultDeviceWithMediaType(MDMediaTypeAudio));
    KQErrorRef error;
    // Without a device the factory returns null and fills in the error.
    EXPECT_FALSE(MDCaptureDeviceInput::deviceInputWithDeviceError(nullptr, &error));
    EXPECT_TRUE(error);
}

TEST_F(AudioCaptureTest, StoppingWritesACompleteFileBeforeTheFinishArrivesOffTheCaller)
{
    output->startRecordingToOutputFileURLRecordingDelegate(KQURL::fileURLWithPath(path()), finish);
    ASSERT_TRUE(output->isRecording());
    advance(2.5);
    EXPECT_DOUBLE_EQ(MDTimeGetSeconds(output->recordedDuration()), 2.5);
    output->stopRecording();
    EXPECT_FALSE(output->isRecording());
    // Read before the queue runs, so the length proves that stopRecording itself completed the
    // file and not some later work.
    EXPECT_DOUBLE_EQ(soundSeconds(path()), 2.5) << "complete when stopRecording returns";
    EXPECT_EQ(finish->calls, 0);
    runUntilIdle();
    EXPECT_EQ(finish->calls, 1);
    EXPECT_FALSE(finish->error);
    EXPECT_TRUE(finish->onCaptureQueue);
}

TEST_F(AudioCaptureTest, TheMaximumDurationEndsTheRecordingWithItsError)
{
    // Value over timescale, so 3 seconds. The clock then moves 5, and the file must still hold
    // exactly 3.
    output->setMaxRecordedDuration(MDTimeMake(3, 1));
    output->startRecordingToOutputFileURLRecordingDelegate(KQURL::fileURLWithPath(path()), finish);
    advance(5);
    EXPECT_FALSE(output->isRecording());
    // No runUntilIdle is needed here, because advance also delivers the delegate call.
    ASSERT_EQ(finish->calls, 1);
    ASSERT_TRUE(finish->error);
    EXPECT_EQ(finish->error->code(), int64_t(MDErrorCode::MaximumDurationReached));
    EXPECT_DOUBLE_EQ(soundSeconds(path()), 3);
}

TEST_F(AudioCaptureTest, APlantedFileOrLinkIsNeverWrittenThrough)
{
    std::string target = root() + "/victim";
    writeFile(target, "keep");
    struct Case {
        const char* what;
        bool link;
    } cases[] = {{"file", false}, {"link", true}};
    // Each round clears the path first. On the first round there is nothing to unlink and the
    // failure does not matter; removing a link leaves its target alone.
    for (const auto& c : cases) {
        ::unlink(path().c_str());
        if (c.link)
            ASSERT_EQ(::symlink(target.c_str(), path().c_str()), 0);
        else
            writeFile(path(), "planted");
        // A new delegate for each round keeps the call count and the error from carrying over. The
        // output itself is reused, so a refused start must leave it able to start again.
        auto done = std::make_shared<Finish>();
        output->startRecordingToOutputFileURLRecordingDelegate(KQURL::fileURLWithPath(path()), done);
        advance(1);
        // The refusal reaches the caller through the delegate, in the same way as a normal finish.
        ASSERT_EQ(done->calls, 1) << c.what;
        ASSERT_TRUE(done->error) << c.what;
        EXPECT_EQ(done->error->code(), int64_t(MDErrorCode::FileAlreadyExists)) << c.what;
        EXPECT_FALSE(output->isRecording());
    }
    // Writing through the link would have changed this file's content.
    EXPECT_EQ(readFile(target), std::optional<std::string>("keep"));
}

TEST_F(AudioCaptureTest, InterruptionsAndRuntimeErrorsAreToldFromTheCaptureQueue)
{
    auto session = MDCaptureSession::init();
    session->startRunning();
    std::vector<std::string> seen;
    auto& center = KQNotificationCenter::defaultCenter();
    // Observing with the session as the sender limits the handler to notifications from this
    // session.
    auto a = center.addObserverForName(MDCaptureSessionWasInterruptedNotification, session.get(), nullptr,
                                       [&](const KQNotification&) { seen.push_back("interrupted"); });
    auto b = center.addObserverForName(MDCaptureSessionRuntimeErrorNotification, session.get(), nullptr,
                                       [&](const KQNotification& n) {
                                           // A runtime error posted without its error object would
                                           // be recorded as a question mark and fail the
                                           // comparison below.
                                           seen.push_back(n.userInfo.contains(MDCaptureSessionErrorKey) ? "error" : "?");
                                       });
    MDCaptureTesting::interruptRunningSessions();
    MDCaptureTesting::failRunningSessions(KQError::make("x", 1));
    // Neither notification is posted inside the testing call. Both wait for the queue and then
    // arrive in the order they were caused.
    EXPECT_TRUE(seen.empty());
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"interrupted", "error"}));
    session->stopRunning();
    EXPECT_EQ(MDCaptureTesting::runningSessionCount(), 0u);
    // The handlers write to a local vector and the center is shared, so they have to be removed
    // before the vector goes away.
    center.removeObserver(a);
    center.removeObserver(b);
}

}  // namespace
