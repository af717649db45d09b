/*
 * Runs a capture session that writes one microphone recording at a time to a file. Starting checks
 * the preconditions, sets recording_, tells the delegate, then starts session, output and progress
 * timer. A call to stop(), a session notification or the output's own finish callback all end in
 * _stopWithError, the last two by way of the main queue. That method acts on recording_ only once,
 * so a second cause arriving later reports nothing. The session is built on first need and kept
 * for later recordings.
 */
#include "phone/Voicemail/PHAudioRecorder.h"

#include <cmath>

#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

const char* failureReason(PHAudioRecorderError code)
{
    switch (code) {
    case PHAudioRecorderError::CannotAddInput: return "Unable to add audio device input to capture session";
    case PHAudioRecorderError::CannotAddOutput: return "Unable to add audio capture file output to capture session";
    case PHAudioRecorderError::NoOutputFile: return "No output file specified";
    case PHAudioRecorderError::NoMaxDuration: return "No max duration specified";
    case PHAudioRecorderError::AlreadyRecording: return "Can't start recording, as we're already recording";
    case PHAudioRecorderError::PresetNotSupported: return "Audio capture device does not support voicemail greeting";
    case PHAudioRecorderError::Interrupted: return "Capture session was interrupted";
    case PHAudioRecorderError::RuntimeError: return "Capture session errored";
    }
    // Reached only by a value outside the enumeration, since the switch returns for each listed
    // one.
    return "";
}

// The division is done in float and then widened, giving about 0.033333335 seconds.
constexpr double kProgressInterval = static_cast<double>(1.0f / 30.0f);

}  // namespace

KQErrorRef PHAudioRecorderMakeError(PHAudioRecorderError code)
{
    return KQError::make(PHAudioRecorderErrorDomain, int64_t(code), {{KQLocalizedFailureReasonErrorKey, failureReason(code)}});
}

std::shared_ptr<PHAudioRecorder> PHAudioRecorder::init() { return std::shared_ptr<PHAudioRecorder>(new PHAudioRecorder()); }

// Drops the observers and the timer without reporting an end to the delegate.
PHAudioRecorder::~PHAudioRecorder()
{
    removeSessionObservers();
    if (updateTimer_) updateTimer_->invalidate();
}

void PHAudioRecorder::removeSessionObservers()
{
    for (const auto& token : sessionObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    sessionObservers_.clear();
}

// Passing null cancels the current timer. Passing the timer already stored leaves it running,
// which is why the two are compared first.
void PHAudioRecorder::setUpdateTimer(KQTimerRef timer)
{
    if (updateTimer_ && updateTimer_ != timer) updateTimer_->invalidate();
    updateTimer_ = std::move(timer);
}

void PHAudioRecorder::setOutputFile(std::optional<std::string> path)
{
    // The path is fixed during a recording because the progress and end reports read outputFile_
    // again; a change would make them name another file.
    if (recording_) {
        WXAssertionFailure("Already recording, cannot set output file");
        return;
    }
    outputFile_ = std::move(path);
}

void PHAudioRecorder::setMaxRecordedDuration(double seconds)
{
    if (recording_) {
        WXAssertionFailure("Already recording, cannot set max duration");
        return;
    }
    maxRecordedDuration_ = seconds;
    // Asking for the output builds the session if there is none, so setting the duration can
    // already touch the audio device.
    if (auto output = captureFileOutput()) output->setMaxRecordedDuration(MDTimeMakeWithSeconds(seconds, 1));
}

MDCaptureSessionRef PHAudioRecorder::captureSession()
{
    _buildCaptureSessionAndOutputIfNecessary();
    return session_;
}

MDCaptureMovieFileOutputRef PHAudioRecorder::captureFileOutput()
{
    _buildCaptureSessionAndOutputIfNecessary();
    return output_;
}

MDCaptureConnectionRef PHAudioRecorder::captureConnection()
{
    _buildCaptureSessionAndOutputIfNecessary();
    return connection_;
}

void PHAudioRecorder::_buildCaptureSessionAndOutputIfNecessary()
{
    // session_ is stored only after both input and output were accepted. A failed build leaves it
    // null, so the next call tries again from the start with buildError_ cleared.
    if (session_) return;
    buildError_ = nullptr;
    auto session = MDCaptureSession::init();
    session->setSessionPreset(MDCaptureSessionPresetVoicemailGreeting);
    auto input = MDCaptureDeviceInput::deviceInputWithDeviceError(MDCaptureDevice::defaultDeviceWithMediaType(MDMediaTypeAudio));
    if (!session->canAddInput(input)) {
        buildError_ = PHAudioRecorderMakeError(PHAudioRecorderError::CannotAddInput);
        return;
    }
    session->addInput(input);
    auto output = MDCaptureMovieFileOutput::init();
    if (!session->canAddOutput(output)) {
        buildError_ = PHAudioRecorderMakeError(PHAudioRecorderError::CannotAddOutput);
        return;
    }
    session->addOutput(output);
    session_ = session;
    output_ = output;
    connection_ = output->connectionWithMediaType(MDMediaTypeAudio);
    // The observers live in sessionObservers_, so capturing a strong pointer would keep the
    // recorder alive through its own registrations.
    std::weak_ptr<PHAudioRecorder> weak = std::static_pointer_cast<PHAudioRecorder>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    sessionObservers_.push_back(center.addObserverForName(
        MDCaptureSessionWasInterruptedNotification, session.get(), nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->stopOnMain(PHAudioRecorderMakeError(PHAudioRecorderError::Interrupted));
        }));
    sessionObservers_.push_back(center.addObserverForName(
        MDCaptureSessionRuntimeErrorNotification, session.get(), nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->stopOnMain(PHAudioRecorderMakeError(PHAudioRecorderError::RuntimeError));
        }));
}

// The checks run in a fixed order and the first failure wins: with neither a file nor a duration
// set, the caller gets NoOutputFile. Until all have passed, recording_, the counters and the
// delegate are untouched.
bool PHAudioRecorder::startWithError(KQErrorRef* error)
{
    auto fail = [error](KQErrorRef made) {
        if (error) *error = std::move(made);
        return false;
    };
    if (recording_) return fail(PHAudioRecorderMakeError(PHAudioRecorderError::AlreadyRecording));
    if (!outputFile_) return fail(PHAudioRecorderMakeError(PHAudioRecorderError::NoOutputFile));
    if (maxRecordedDuration_ <= 0) return fail(PHAudioRecorderMakeError(PHAudioRecorderError::NoMaxDuration));
    // A null session means the build just failed, so buildError_ holds the reason.
    if (!captureSession()) return fail(buildError_);
    auto device = MDCaptureDevice::defaultDeviceWithMediaType(MDMediaTypeAudio);
    if (!device || !device->supportsMDCaptureSessionPreset(MDCaptureSessionPresetVoicemailGreeting))
        return fail(PHAudioRecorderMakeError(PHAudioRecorderError::PresetNotSupported));

    // Set before the delegate is called, so a delegate that asks isRecording() gets true and one
    // that tries to change the file is refused.
    recording_ = true;
    ++startedRecordings_;
    if (auto delegate = audioRecorderDelegate()) delegate->audioRecorderStartedWithFile(*outputFile_);
    session_->startRunning();
    auto self = std::static_pointer_cast<PHAudioRecorder>(shared_from_this());
    // The aliasing constructor gives the output a pointer to the delegate base that shares
    // ownership of the whole recorder.
    output_->startRecordingToOutputFileURLRecordingDelegate(KQURL::fileURLWithPath(*outputFile_),
                                                            std::shared_ptr<MDCaptureFileOutputRecordingDelegate>(self, this));
    std::weak_ptr<PHAudioRecorder> weak = self;
    // The timer repeats, so it holds the recorder weakly; a strong capture would form a cycle
    // through updateTimer_.
    setUpdateTimer(KQTimer::scheduledTimer(kProgressInterval, true, [weak](const KQTimerRef& timer) {
        if (auto self = weak.lock()) self->_updateRecordProgress(timer);
    }));
    if (error) *error = nullptr;
    return true;
}

void PHAudioRecorder::_updateRecordProgress(const KQTimerRef&)
{
    if (!output_) {
        WXAssertionFailure("Update timer fired while capture file output was nil!  This shouldn't happen.");
        return;
    }
    if (auto delegate = audioRecorderDelegate())
        delegate->audioRecorderContinuedWithFileDuration(outputFile_.value_or(""), MDTimeGetSeconds(output_->recordedDuration()));
}

// Runs the stop directly on the calling thread, and the delegate hears of the end before this
// returns. Call it on the main thread, where the queued stops run too, as the state has no lock.
void PHAudioRecorder::stop() { _stopWithError(nullptr); }

void PHAudioRecorder::stopOnMain(KQErrorRef error)
{
    std::weak_ptr<PHAudioRecorder> weak = std::static_pointer_cast<PHAudioRecorder>(shared_from_this());
    KQQueue::main()->async([weak, error] {
        if (auto self = weak.lock()) self->_stopWithError(error);
    });
}

void PHAudioRecorder::captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
    MDCaptureMovieFileOutput&, const KQURL&, const std::vector<MDCaptureConnectionRef>&, KQErrorRef error)
{
    std::weak_ptr<PHAudioRecorder> weak = std::static_pointer_cast<PHAudioRecorder>(shared_from_this());
    KQQueue::main()->async([weak, error] {
        if (auto self = weak.lock()) self->_recordingDidFinishWithError(error);
    });
}

void PHAudioRecorder::_recordingDidFinishWithError(KQErrorRef error)
{
    // The output finishes each recording once, in order; the late finish of one stopped here
    // already must not end the recording started after it.
    if (++finishedRecordings_ != startedRecordings_) return;
    _stopWithError(error);
}

void PHAudioRecorder::_stopWithError(KQErrorRef error)
{
    // Stopping the output or calling the delegate may lead back here; the flag turns such a nested
    // call into a no-op.
    if (handlingStop_) return;
    handlingStop_ = true;
    setUpdateTimer(nullptr);
    if (recording_) {
        if (output_ && output_->isRecording()) output_->stopRecording();
        if (session_) session_->stopRunning();
        double duration = 0;
        // Whole seconds, at least 1: 0.3 becomes 1 and 12.6 becomes 13. With an error the duration
        // stays 0.
        if (!error && output_) duration = std::max(1.0, std::round(MDTimeGetSeconds(output_->recordedDuration())));
        // Cleared before the delegate is told, so the delegate may already set a new file from its
        // callback.
        recording_ = false;
        if (auto delegate = audioRecorderDelegate())
            delegate->audioRecorderEndedWithFileDurationError(outputFile_.value_or(""), duration, error);
    }
    handlingStop_ = false;
}
