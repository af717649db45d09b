/*
 * Declares the recorder, its delegate and its error codes. The owner sets a file and a positive
 * maximum duration, then starts; the delegate hears of the start, of progress and of the end. The
 * recorder must be owned by a shared pointer, as init() provides, because it hands out weak and
 * shared pointers to itself.
 */
#pragma once

// Records one greeting from the default microphone into a file through a
// capture session with the voicemail-greeting preset, reports the recorded
// duration about thirty times a second, and reports the end exactly once,
// whatever ends it, always on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/media/MDCapture.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char PHAudioRecorderErrorDomain[] = "com.orvane.callwright.PHAudioController";
// The numbers become the code of the error made by PHAudioRecorderMakeError, so renumbering
// changes what callers compare.
enum class PHAudioRecorderError : int64_t {
    CannotAddInput = 1,
    CannotAddOutput = 2,
    NoOutputFile = 3,
    NoMaxDuration = 4,
    AlreadyRecording = 5,
    PresetNotSupported = 6,
    Interrupted = 7,
    RuntimeError = 8,
};

class PHAudioRecorderDelegate {
public:
    virtual ~PHAudioRecorderDelegate() = default;
    virtual void audioRecorderStartedWithFile(const std::string& path) = 0;
    virtual void audioRecorderContinuedWithFileDuration(const std::string& path, double duration) = 0;
    // The duration is 0 when there is an error, otherwise a whole number of seconds from 1 up.
    virtual void audioRecorderEndedWithFileDurationError(const std::string& path, double duration, KQErrorRef error) = 0;
};

class PHAudioRecorder : public KQObject, public MDCaptureFileOutputRecordingDelegate {
    KQ_CLASS(PHAudioRecorder, KQObject)

public:
    static std::shared_ptr<PHAudioRecorder> init();
    ~PHAudioRecorder() override;

    const std::optional<std::string>& outputFile() const { return outputFile_; }
    void setOutputFile(std::optional<std::string> path);
    double maxRecordedDuration() const { return maxRecordedDuration_; }
    void setMaxRecordedDuration(double seconds);
    bool isRecording() const { return recording_; }
    // Changes the flag only; session, output and timer are not touched.
    void setIsRecording(bool recording) { recording_ = recording; }
    // Null once the delegate has been destroyed, because the recorder does not keep it alive.
    std::shared_ptr<PHAudioRecorderDelegate> audioRecorderDelegate() const { return delegate_.lock(); }
    void setAudioRecorderDelegate(std::weak_ptr<PHAudioRecorderDelegate> delegate) { delegate_ = std::move(delegate); }

    // Each builds the session first when there is none.
    MDCaptureSessionRef captureSession();
    MDCaptureMovieFileOutputRef captureFileOutput();
    MDCaptureConnectionRef captureConnection();
    // Describes the latest build attempt: null before the first one and after a successful one.
    const KQErrorRef& buildCaptureSessionError() const { return buildError_; }
    const KQTimerRef& updateTimer() const { return updateTimer_; }
    // Storing a timer invalidates the one before.
    void setUpdateTimer(KQTimerRef timer);

    // False with the error (when asked for) if a precondition fails.
    bool startWithError(KQErrorRef* error = nullptr);
    void stop();

    // Only queues the work to the main queue, so it may be called from another thread.
    void captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
        MDCaptureMovieFileOutput& output, const KQURL& url, const std::vector<MDCaptureConnectionRef>& connections,
        KQErrorRef error) override;

    void _buildCaptureSessionAndOutputIfNecessary();
    void _updateRecordProgress(const KQTimerRef& timer);
    void _stopWithError(KQErrorRef error);
    void _recordingDidFinishWithError(KQErrorRef error);

protected:
    PHAudioRecorder() = default;

private:
    void stopOnMain(KQErrorRef error);
    void removeSessionObservers();

    std::optional<std::string> outputFile_;
    double maxRecordedDuration_ = 0;
    bool recording_ = false;
    // True while _stopWithError runs, which blocks nested stops.
    bool handlingStop_ = false;
    // Compared with finishedRecordings_ to tell the current recording's finish from a late one; a
    // start that fails its checks is not counted.
    uint64_t startedRecordings_ = 0;
    uint64_t finishedRecordings_ = 0;
    std::weak_ptr<PHAudioRecorderDelegate> delegate_;
    // Session, output and connection are assigned together, so a null session means there is no
    // output either.
    MDCaptureSessionRef session_;
    MDCaptureMovieFileOutputRef output_;
    MDCaptureConnectionRef connection_;
    KQErrorRef buildError_;
    KQTimerRef updateTimer_;
    std::vector<KQObserverToken> sessionObservers_;
};
using PHAudioRecorderRef = std::shared_ptr<PHAudioRecorder>;

KQErrorRef PHAudioRecorderMakeError(PHAudioRecorderError code);
