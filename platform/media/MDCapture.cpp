/*
 * Imitates audio capture without a microphone: a recording creates its file at the start, measures
 * the time that passes, and at the end fills the file with silence of that length. A recording
 * ends by a stop, by its time limit or by a file that could not be created, and all of these go
 * through one finishing method, which tells the delegate later from a serial queue. A generation
 * number ties each delayed ending to the recording it was meant for. Process-wide switches, set by
 * the test methods, decide what devices and sessions accept, and a list of weak references tracks
 * the running sessions.
 */
#include "platform/media/MDCapture.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {

constexpr int kSampleRate = 8000;

// The switches and the list, all guarded by `mutex`. The references are weak so that being listed
// as running does not keep a session alive.
struct CaptureWorld {
    std::mutex mutex;
    bool microphone = true;
    bool presetSupported = true;
    bool refusesInputs = false;
    bool refusesOutputs = false;
    std::vector<std::weak_ptr<MDCaptureSession>> running;
};

// Never destroyed, so a session that is destroyed late in process exit can still lock the mutex.
// The reset hook is registered on first use.
CaptureWorld& world() {
    static CaptureWorld* made = [] {
        auto* w = new CaptureWorld();
        kq::detail::addTestResetHook([] { MDCaptureTesting::reset(); });
        return w;
    }();
    return *made;
}

// Serial, so delegate calls and notifications sent through it run one at a time and in the order
// they were queued.
const KQQueueRef& captureQueue() {
    static KQQueueRef queue = KQQueue::serial("com.orvane.media.capture");
    return queue;
}

double now() { return KQClock::now(KQClockKind::Uptime); }

// Silence of `seconds`, written through `fd` (which this closes).
void writeSilence(int fd, double seconds) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The last argument hands the descriptor over: closing the sound file closes it too, so the
    // caller must not use or close it afterwards.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        ::close(fd);
        return;
    }
    // A block of 800 samples, a tenth of a second, is written repeatedly so that memory does not
    // grow with the length. For 1.25 seconds, 10000 frames go out as twelve full blocks and one of
    // 400.
    std::vector<short> zeros(kSampleRate / 10, 0);
    // A negative length counts as zero, which leaves a valid file with no samples.
    auto frames = static_cast<sf_count_t>(std::llround(std::max(0.0, seconds) * kSampleRate));
    while (frames > 0) {
        sf_count_t n = std::min<sf_count_t>(frames, static_cast<sf_count_t>(zeros.size()));
        sf_write_short(file, zeros.data(), n);
        frames -= n;
    }
    sf_close(file);
}

// Returns strong references taken under the lock, so callers can go through the sessions after it
// is released. Sessions already gone are left out.
std::vector<MDCaptureSessionRef> runningSessions() {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    std::vector<MDCaptureSessionRef> sessions;
    for (const auto& weak : w.running)
        if (auto s = weak.lock()) sessions.push_back(s);
    return sessions;
}

}  // namespace

// ---- devices and inputs

std::shared_ptr<MDCaptureDevice> MDCaptureDevice::defaultDeviceWithMediaType(const std::string& mediaType) {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    if (mediaType != MDMediaTypeAudio || !w.microphone) return nullptr;
    // A new object on each call, so two requests for the default device do not give the same
    // pointer.
    return std::shared_ptr<MDCaptureDevice>(new MDCaptureDevice());
}

bool MDCaptureDevice::supportsMDCaptureSessionPreset(const std::string& preset) const {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return preset == MDCaptureSessionPresetVoicemailGreeting && w.presetSupported;
}

std::shared_ptr<MDCaptureDeviceInput> MDCaptureDeviceInput::deviceInputWithDeviceError(const MDCaptureDeviceRef& device,
                                                                                     KQErrorRef* error) {
    if (!device) {
        if (error)
            *error = KQError::make(MDErrorDomain, int64_t(MDErrorCode::Unknown),
                                   {{KQLocalizedDescriptionKey, "There is no capture device."}});
        return nullptr;
    }
    // The input holds a reference to its device and so keeps it alive.
    auto input = std::shared_ptr<MDCaptureDeviceInput>(new MDCaptureDeviceInput());
    input->device_ = device;
    return input;
}

// ---- the movie-file output

struct MDCaptureMovieFileOutput::State {
    std::mutex mutex;
    bool recording = false;
    double startUptime = 0;
    // Length in seconds of the last finished recording; a new start sets it back to zero.
    double recorded = 0;
    // Limit in seconds, where zero means none.
    double maximum = 0;
    // Open only between a successful start and the end of that recording; otherwise -1.
    int fd = -1;
    KQURL url = KQURL::fileURLWithPath("/");
    std::shared_ptr<MDCaptureFileOutputRecordingDelegate> delegate;
    // Raised by each start that is not ignored. An ending that carries an older number belongs to
    // an earlier recording and does nothing.
    uint64_t generation = 0;
};

std::shared_ptr<MDCaptureMovieFileOutput> MDCaptureMovieFileOutput::init() {
    auto output = std::shared_ptr<MDCaptureMovieFileOutput>(new MDCaptureMovieFileOutput());
    output->state_ = std::make_shared<State>();
    return output;
}

MDCaptureMovieFileOutput::~MDCaptureMovieFileOutput() {
    std::lock_guard lock(state_->mutex);
    // Pending timers hold only weak references, so an output can go away while recording. The file
    // is then completed without samples and its descriptor closed, and the delegate is not told.
    if (state_->fd >= 0) writeSilence(state_->fd, 0);
}

MDCaptureConnectionRef MDCaptureMovieFileOutput::connectionWithMediaType(const std::string& mediaType) const {
    if (mediaType != MDMediaTypeAudio) return nullptr;
    auto connection = std::shared_ptr<MDCaptureConnection>(new MDCaptureConnection());
    connection->mediaType_ = mediaType;
    return connection;
}

void MDCaptureMovieFileOutput::setMaxRecordedDuration(MDTime duration) {
    std::lock_guard lock(state_->mutex);
    // An invalid, indefinite or negative time removes the limit. Set it before starting, because
    // the timer that ends a recording is armed at the start from the value held then.
    state_->maximum = MDTimeIsNumeric(duration) ? std::max(0.0, MDTimeGetSeconds(duration)) : 0;
}

MDTime MDCaptureMovieFileOutput::maxRecordedDuration() const {
    std::lock_guard lock(state_->mutex);
    return state_->maximum > 0 ? MDTimeMakeWithSeconds(state_->maximum, 600) : kMDTimeInvalid;
}

bool MDCaptureMovieFileOutput::isRecording() const {
    std::lock_guard lock(state_->mutex);
    return state_->recording;
}

MDTime MDCaptureMovieFileOutput::recordedDuration() const {
    std::lock_guard lock(state_->mutex);
    double seconds = state_->recorded;
    if (state_->recording) {
        seconds = now() - state_->startUptime;
        // The timer may run a little late, so the time shown is capped: 30.02 seconds under a
        // limit of 30 reads as 30.
        if (state_->maximum > 0) seconds = std::min(seconds, state_->maximum);
    }
    return MDTimeMakeWithSeconds(seconds, 600);
}

void MDCaptureMovieFileOutput::startRecordingToOutputFileURLRecordingDelegate(
    const KQURL& url, std::shared_ptr<MDCaptureFileOutputRecordingDelegate> delegate) {
    // Weak, so neither a timer nor a queued failure report prolongs the life of the output. It
    // needs the output to be owned by a shared pointer.
    std::weak_ptr<MDCaptureMovieFileOutput> weakSelf = std::static_pointer_cast<MDCaptureMovieFileOutput>(shared_from_this());
    std::lock_guard lock(state_->mutex);
    // A start during a recording is ignored: the first one goes on and the new delegate hears
    // nothing.
    if (state_->recording) return;
    uint64_t generation = ++state_->generation;
    state_->url = url;
    state_->delegate = std::move(delegate);
    state_->recorded = 0;
    // Refuses a path that already exists, a symbolic link included, so a recording never
    // overwrites anything. Only the owner can read the new file.
    int fd = ::open(url.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Copied at once, because the calls that build the error may change errno.
        int code = errno;
        auto error = KQError::make(
            MDErrorDomain, int64_t(code == EEXIST || code == ELOOP ? MDErrorCode::FileAlreadyExists : MDErrorCode::Unknown),
            {{KQLocalizedDescriptionKey, "The recording file could not be created."},
             {KQFilePathErrorKey, url.path()},
             {KQUnderlyingErrorKey, KQValue(std::shared_ptr<const KQObject>(KQError::make(KQPOSIXErrorDomain, code)))}});
        // Reported like any other finish: later, from the capture queue.
        state_->recording = true;
        captureQueue()->async([weakSelf, error, generation] {
            if (auto self = weakSelf.lock()) self->finish(error, generation);
        });
        return;
    }
    state_->fd = fd;
    state_->recording = true;
    state_->startUptime = now();
    if (state_->maximum > 0) {
        // This timer is not cancelled by an early stop. If a recording limited to 30 seconds is
        // stopped after 10 and another begins, the old timer still fires, but with generation 1
        // against the current 2, and finish ignores it.
        captureQueue()->after(state_->maximum, [weakSelf, generation] {
            if (auto self = weakSelf.lock())
                self->finish(KQError::make(MDErrorDomain, int64_t(MDErrorCode::MaximumDurationReached),
                                           {{KQLocalizedDescriptionKey, "Recording stopped at its maximum duration."}}),
                             generation);
        });
    }
}

void MDCaptureMovieFileOutput::stopRecording() {
    uint64_t generation;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->recording) return;
        // The number is taken under the lock, which is then released because finish locks the same
        // mutex. Should the timer end the recording in between, finish finds nothing to do.
        generation = state_->generation;
    }
    finish(nullptr, generation);
}

// Ends one recording exactly once. A null error means an ordinary stop, while the others explain
// why it ended. The length is worked out before the descriptor is handed over.
void MDCaptureMovieFileOutput::finish(KQErrorRef error, uint64_t generation) {
    std::shared_ptr<MDCaptureFileOutputRecordingDelegate> delegate;
    KQURL url = KQURL::fileURLWithPath("/");
    {
        std::lock_guard lock(state_->mutex);
        // Checked and cleared under one lock, so when a stop and the timer meet, the first wins
        // and the delegate is called once.
        if (!state_->recording || state_->generation != generation) return;
        state_->recording = false;
        if (state_->fd >= 0) {
            double seconds = now() - state_->startUptime;
            if (state_->maximum > 0) seconds = std::min(seconds, state_->maximum);
            state_->recorded = seconds;
            // Finished here, before anyone hears of the end.
            writeSilence(state_->fd, seconds);
            state_->fd = -1;
        }
        // Moving the delegate out drops the output's reference to it, and the URL is copied
        // because a new start may replace it before the queued call runs.
        delegate = std::move(state_->delegate);
        url = state_->url;
    }
    if (!delegate) return;
    auto self = std::static_pointer_cast<MDCaptureMovieFileOutput>(shared_from_this());
    // Called without the lock, so the delegate may use the output, even to start again. The
    // captured strong reference keeps the output alive until the call is over.
    captureQueue()->async([self, delegate, url, error] {
        delegate->captureOutputDidFinishRecordingToOutputFileAtURLFromConnectionsError(
            *self, url, {self->connectionWithMediaType(MDMediaTypeAudio)}, error);
    });
}

// ---- sessions

std::shared_ptr<MDCaptureSession> MDCaptureSession::init() {
    return std::shared_ptr<MDCaptureSession>(new MDCaptureSession());
}

MDCaptureSession::~MDCaptureSession() {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    // By the time this destructor runs the session's own weak reference has expired, so sweeping
    // the expired ones removes it as well.
    std::erase_if(w.running, [](const std::weak_ptr<MDCaptureSession>& s) { return s.expired(); });
}

bool MDCaptureSession::canAddInput(const MDCaptureDeviceInputRef& input) const {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    // Refuses null and an input already added, compared by pointer; a second input made from the
    // same device is a different one.
    return input && !w.refusesInputs && std::find(inputs_.begin(), inputs_.end(), input) == inputs_.end();
}

void MDCaptureSession::addInput(MDCaptureDeviceInputRef input) {
    // An input that cannot be added is dropped without a word, so a caller who needs to know asks
    // canAddInput first.
    if (canAddInput(input)) inputs_.push_back(std::move(input));
}

bool MDCaptureSession::canAddOutput(const MDCaptureMovieFileOutputRef& output) const {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return output && !w.refusesOutputs && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void MDCaptureSession::addOutput(MDCaptureMovieFileOutputRef output) {
    if (canAddOutput(output)) outputs_.push_back(std::move(output));
}

void MDCaptureSession::startRunning() {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    auto self = std::static_pointer_cast<MDCaptureSession>(shared_from_this());
    // A second start does nothing, which keeps a session from being listed and counted twice.
    for (const auto& s : w.running)
        if (s.lock() == self) return;
    w.running.push_back(self);
}

void MDCaptureSession::stopRunning() {
    {
        auto& w = world();
        std::lock_guard lock(w.mutex);
        // Sweeps out entries of sessions that are gone along with this one.
        std::erase_if(w.running, [this](const std::weak_ptr<MDCaptureSession>& s) {
            auto strong = s.lock();
            return !strong || strong.get() == this;
        });
    }
    // Recordings end with the session, even if it was not running. Outputs that are not recording
    // ignore the call.
    for (const auto& output : outputs_) output->stopRecording();
}

bool MDCaptureSession::isRunning() const {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    // An expired entry yields null, which never equals `this`.
    return std::any_of(w.running.begin(), w.running.end(),
                       [this](const std::weak_ptr<MDCaptureSession>& s) { return s.lock().get() == this; });
}

// ---- test face

void MDCaptureTesting::setMicrophonePresent(bool present) {
    std::lock_guard lock(world().mutex);
    world().microphone = present;
}

void MDCaptureTesting::setPresetSupported(bool supported) {
    std::lock_guard lock(world().mutex);
    world().presetSupported = supported;
}

void MDCaptureTesting::setRefusesInputs(bool refuses) {
    std::lock_guard lock(world().mutex);
    world().refusesInputs = refuses;
}

void MDCaptureTesting::setRefusesOutputs(bool refuses) {
    std::lock_guard lock(world().mutex);
    world().refusesOutputs = refuses;
}

// Only posts the notification: the sessions stay listed as running and their recordings go on. The
// captured reference keeps each one alive until its turn on the queue.
void MDCaptureTesting::interruptRunningSessions() {
    for (const auto& session : runningSessions())
        captureQueue()->async([session] {
            KQNotificationCenter::defaultCenter().postNotificationName(MDCaptureSessionWasInterruptedNotification,
                                                                       session.get());
        });
}

void MDCaptureTesting::failRunningSessions(KQErrorRef error) {
    for (const auto& session : runningSessions())
        captureQueue()->async([session, error] {
            KQDictionary info;
            // Without an error the key is left out instead of being set to null.
            if (error) info.set(MDCaptureSessionErrorKey, KQValue(std::shared_ptr<const KQObject>(error)));
            KQNotificationCenter::defaultCenter().postNotificationName(MDCaptureSessionRuntimeErrorNotification,
                                                                       session.get(), info);
        });
}

size_t MDCaptureTesting::runningSessionCount() { return runningSessions().size(); }

void MDCaptureTesting::reset() {
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.microphone = w.presetSupported = true;
    w.refusesInputs = w.refusesOutputs = false;
    // Only empties the list: recordings under way are not stopped and nothing is posted.
    w.running.clear();
}
