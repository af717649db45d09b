/*
 * Drives a PHAudioRecorder against a simulated capture stack and checks what its delegate is told,
 * in which order and with which error. A listener turns the start and end callbacks into short
 * strings, so a test can compare a whole sequence at once. The MDCaptureTesting switches make the
 * capture stack refuse, interrupt or fail. Time moves through advance(), and callbacks still
 * pending are delivered by runUntilIdle(), so a test decides when a late finish arrives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/Voicemail/PHAudioRecorder.h"
#include "platform/core/KQFormat.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Holds the recorder weakly, so the recorder's lifetime stays with the fixture.
struct Listener : PHAudioRecorderDelegate {
    std::vector<std::string> events;
    int progress = 0;
    KQErrorRef error;
    std::weak_ptr<PHAudioRecorder> recorder;
    void audioRecorderStartedWithFile(const std::string&) override
    {
        auto r = recorder.lock();
        // The text depends on whether the session already runs at the moment of the callback. The
        // tests expect plain "started", which pins the order: delegate first, session second.
        events.push_back(r && r->captureSession()->isRunning() ? "started while running" : "started");
    }
    // Counted apart from the events, so the number of progress ticks cannot disturb the exact
    // sequences compared below.
    void audioRecorderContinuedWithFileDuration(const std::string&, double) override { ++progress; }
    void audioRecorderEndedWithFileDurationError(const std::string&, double duration, KQErrorRef e) override
    {
        // %g drops trailing zeros, so a duration of 2.0 reads "ended 2".
        events.push_back(KQFormat("ended %g", duration));
        // Overwritten at each end, also with null, so a clean end clears the error of an earlier
        // recording.
        error = e;
    }
};

class AudioRecorderTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        recorder->setAudioRecorderDelegate(listener);
        listener->recorder = recorder;
    }
    // Supplies the two settings a start demands. The limit of 30 leaves room for the short
    // recordings of 2 and 3 that use it.
    void ready()
    {
        recorder->setOutputFile(root() + "/greeting.amr");
        recorder->setMaxRecordedDuration(30);
    }
    PHAudioRecorderRef recorder = PHAudioRecorder::init();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(AudioRecorderTest, PreconditionsFailInOrderWithTheirCodesAndReasons)
{
    // The cases build on each other and must stay in this order: the file set by the second and
    // the limit set by the third remain for the later ones, and each capture refusal is lifted by
    // the next case. The codes run 3, 4, 1, 2, 6, so the order of checking is not the numeric
    // order.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int64_t code;
        const char* reason;
    } cases[] = {
        {"no file", [] {}, 3, "No output file specified"},
        {"no limit", [&] { recorder->setOutputFile(root() + "/g.amr"); }, 4, "No max duration specified"},
        {"no input", [&] { MDCaptureTesting::setRefusesInputs(true), recorder->setMaxRecordedDuration(5); }, 1,
         "Unable to add audio device input to capture session"},
        {"no output", [] { MDCaptureTesting::setRefusesInputs(false), MDCaptureTesting::setRefusesOutputs(true); }, 2,
         "Unable to add audio capture file output to capture session"},
        {"no preset", [] { MDCaptureTesting::setRefusesOutputs(false), MDCaptureTesting::setPresetSupported(false); }, 6,
         "Audio capture device does not support voicemail greeting"},
    };
    for (const auto& c : cases) {
        c.arrange();
        // Fresh for each case, so an error left from the previous one cannot satisfy the
        // assertion.
        KQErrorRef error;
        EXPECT_FALSE(recorder->startWithError(&error)) << c.what;
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain(), "com.orvane.callwright.PHAudioController");
        EXPECT_EQ(error->code(), c.code) << c.what;
        EXPECT_EQ(error->userInfo().get(KQLocalizedFailureReasonErrorKey).stringValue(), c.reason);
        EXPECT_FALSE(recorder->startWithError()) << c.what << " without an out-parameter";
    }
    EXPECT_TRUE(listener->events.empty()) << "a refused start tells nothing";
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(AudioRecorderTest, ABuildFailureIsRememberedAndTheNextReadBuildsAgain)
{
    MDCaptureTesting::setRefusesInputs(true);
    // Reading the session is what builds it; a failed build yields null and keeps its error for
    // the next line.
    EXPECT_FALSE(recorder->captureSession());
    ASSERT_TRUE(recorder->buildCaptureSessionError());
    EXPECT_EQ(recorder->buildCaptureSessionError()->code(), 1);
    MDCaptureTesting::setRefusesInputs(false);
    EXPECT_TRUE(recorder->captureSession());
    EXPECT_FALSE(recorder->buildCaptureSessionError());
    // Two reads give the same object, so a successful build is kept, unlike a failed one.
    EXPECT_EQ(recorder->captureSession(), recorder->captureSession());
    EXPECT_TRUE(recorder->captureConnection());
}

TEST_F(AudioRecorderTest, ARecordingStartsReportsProgressAndEndsOnceRounded)
{
    // Durations are reported as whole numbers with halves going up: 2.4 gives 2 and 2.5 gives 3. A
    // recording of 0.4 would round to 0 but is reported as 1.
    struct Case {
        double seconds;
        double reported;
    } cases[] = {{0.4, 1}, {2.4, 2}, {2.5, 3}};
    for (const auto& c : cases) {
        listener->events.clear();
        listener->progress = 0;
        std::string path = root() + KQFormat("/g%g.amr", c.seconds);
        recorder->setOutputFile(path);
        recorder->setMaxRecordedDuration(30);
        ASSERT_TRUE(recorder->startWithError());
        EXPECT_EQ(listener->events, (std::vector<std::string>{"started"}));
        EXPECT_TRUE(recorder->captureSession()->isRunning()) << "told before the session runs, then it runs";
        advance(c.seconds);
        recorder->stop();
        // Checked before the pending callbacks run, so the end must be told from within stop()
        // itself.
        EXPECT_EQ(listener->events, (std::vector<std::string>{"started", KQFormat("ended %g", c.reported)}));
        // About 30 ticks per second of recording: 2.4 gives 72, and the tolerance admits 71 to 73.
        EXPECT_NEAR(listener->progress, c.seconds * 30, 1.5);
        EXPECT_FALSE(listener->error);
        EXPECT_FALSE(recorder->captureSession()->isRunning());
        runUntilIdle();
        EXPECT_EQ(listener->events.size(), 2u) << "the output's own finish ends nothing again";
        EXPECT_TRUE(fileExists(path));
    }
    recorder->stop();
    EXPECT_EQ(listener->events.size(), 2u) << "stop when idle tells nothing";
}

TEST_F(AudioRecorderTest, AStoppedRecordingsLateFinishLeavesTheNextRecordingRunning)
{
    ready();
    ASSERT_TRUE(recorder->startWithError());
    advance(2);
    recorder->stop();
    recorder->setOutputFile(root() + "/again.amr");
    // Started before pending callbacks are delivered, so the first recording's finish is still
    // outstanding when the second begins.
    ASSERT_TRUE(recorder->startWithError());
    runUntilIdle();  // the first recording's finish arrives now
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(listener->events, (std::vector<std::string>{"started", "ended 2", "started"}));
    advance(3);
    recorder->stop();
    runUntilIdle();
    // The second duration is 3, not 5, so counting begins anew with each recording.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"started", "ended 2", "started", "ended 3"}));
}

TEST_F(AudioRecorderTest, WhatEndsARecordingGivesItsErrorAndNoDuration)
{
    struct Case {
        const char* what;
        std::function<void()> cause;
        std::string domain;
        int64_t code;
    } cases[] = {
        {"limit", [&] { advance(31); }, MDErrorDomain, int64_t(MDErrorCode::MaximumDurationReached)},
        {"interruption", [&] { MDCaptureTesting::interruptRunningSessions(), runUntilIdle(); }, PHAudioRecorderErrorDomain, 7},
        {"runtime", [&] { MDCaptureTesting::failRunningSessions(nullptr), runUntilIdle(); }, PHAudioRecorderErrorDomain, 8},
    };
    int n = 0;
    for (const auto& c : cases) {
        listener->events.clear();
        recorder->setOutputFile(root() + "/e" + std::to_string(n++) + ".amr");
        recorder->setMaxRecordedDuration(30);
        ASSERT_TRUE(recorder->startWithError());
        // Puts the recording under way before the cause strikes. In the limit case the total
        // becomes 32, past the limit of 30.
        advance(1);
        c.cause();
        runUntilIdle();
        // The duration is 0 although at least 1 had been recorded: an end with an error carries no
        // length. The single end entry also shows that it is told once.
        EXPECT_EQ(listener->events, (std::vector<std::string>{"started", "ended 0"})) << c.what;
        ASSERT_TRUE(listener->error) << c.what;
        EXPECT_EQ(listener->error->domain(), c.domain) << c.what;
        EXPECT_EQ(listener->error->code(), c.code) << c.what;
        EXPECT_FALSE(recorder->isRecording());
    }
}

TEST_F(AudioRecorderTest, WhileRecordingStartAndSettersAreRefused)
{
    ready();
    ASSERT_TRUE(recorder->startWithError());
    KQErrorRef error;
    EXPECT_FALSE(recorder->startWithError(&error));
    EXPECT_EQ(error->code(), 5);
    recorder->setOutputFile(root() + "/other.amr");
    recorder->setMaxRecordedDuration(3);
    EXPECT_EQ(recorder->outputFile(), root() + "/greeting.amr");
    EXPECT_EQ(recorder->maxRecordedDuration(), 30);
    // A refused setter logs an assertion failure and returns, keeping the old value, so the test
    // can go on and read both messages.
    EXPECT_TRUE(log().contains("** WXAssertion failure: Already recording, cannot set output file"));
    EXPECT_TRUE(log().contains("** WXAssertion failure: Already recording, cannot set max duration"));
    EXPECT_TRUE(recorder->isRecording()) << "the running recording is untouched";
    recorder->stop();
}

}  // namespace
