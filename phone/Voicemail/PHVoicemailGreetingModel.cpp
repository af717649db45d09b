/*
 * Drives a voicemail greeting through fetching, playing, recording and saving, and reports each
 * step to a delegate. state_ holds the current step and changes through setGreetingState, on the
 * main thread. A recording flows from the recorder's callbacks into currentGreeting_ and the
 * shared player, and from there to the voicemail manager when it is saved. The model also tracks
 * the recording files it asked for and those it handed to the manager, so that its destructor can
 * delete the rest.
 */
#include "phone/Voicemail/PHVoicemailGreetingModel.h"
#include "phone/Voicemail/VMVoicemailText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "phone/Voicemail/PHVoicemailPlayerController.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUnavailable.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(PHVoicemailGreetingModel)

namespace {

constexpr size_t kTempPathBufferSize = 1024;
constexpr int64_t kMaximumDurationReachedCode = -11810;

// Resolves links and dot segments so that two spellings of a folder compare equal. Returns an
// empty string on failure, which callers must not treat as a match.
std::string canonicalFolder(const std::string& path)
{
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::string() : canonical.string();
}

}  // namespace

// Lets mkstemp find an unused name, removes the file it made and returns that name with ".amr"
// added. The returned path itself is not created here; the recorder writes it later.
std::optional<std::string> PHVoicemailGreetingTempPathInDirectory(const std::string& directory)
{
    std::string pattern = directory + "/greeting.XXXXXX";
    // The pattern adds 16 characters and the terminator one more: a directory of 1007 characters
    // gives 1024 and fits, one of 1008 gives 1025 and is refused.
    if (pattern.size() + 1 > kTempPathBufferSize) {
        KQLogError(PHDefaultLog(), "Unable to create temp path for greeting file: %s: %d (%s)", pattern.c_str(),
                   ENAMETOOLONG, std::strerror(ENAMETOOLONG));
        return std::nullopt;
    }
    // mkstemp writes the chosen characters over the six X's, so it needs a writable copy.
    char buffer[kTempPathBufferSize];
    std::memcpy(buffer, pattern.c_str(), pattern.size() + 1);
    int fd = ::mkstemp(buffer);
    if (fd < 0) {
        // Saved at once, because later calls may change errno before it is logged.
        int code = errno;
        KQLogError(PHDefaultLog(), "Unable to create temp path for greeting file: %s: %d (%s)", pattern.c_str(), code,
                   std::strerror(code));
        return std::nullopt;
    }
    ::close(fd);
    ::unlink(buffer);
    return std::string(buffer) + ".amr";
}

// The key gives the description and the key with "_DETAIL" the failure reason: "GREETING_FAILED"
// also looks up "GREETING_FAILED_DETAIL". Both texts must therefore exist for any key passed in.
KQErrorRef PHVoicemailGreetingError(const std::string& key)
{
    return KQError::make(PHCallwrightErrorDomain, -1,
                         {{KQLocalizedDescriptionKey, VMVoicemailText(key.c_str())},
                          {KQLocalizedFailureReasonErrorKey, VMVoicemailText((key + "_DETAIL").c_str())}});
}

std::shared_ptr<PHVoicemailGreetingModel> PHVoicemailGreetingModel::init()
{
    return KQSelectors::unavailableInitializer<PHVoicemailGreetingModel>("init");
}

std::shared_ptr<PHVoicemailGreetingModel> PHVoicemailGreetingModel::initWithAccount(VMAccountRef account)
{
    auto model = std::shared_ptr<PHVoicemailGreetingModel>(new PHVoicemailGreetingModel());
    model->account_ = std::move(account);
    std::weak_ptr<PHVoicemailGreetingModel> weak = model;
    // Registers a member function for one notification name. The weak capture keeps the
    // registration from holding the model alive, and the token is stored for removal in the
    // destructor.
    auto observe = [&](const char* name, void (PHVoicemailGreetingModel::*handler)(const KQNotification&)) {
        model->playerObservers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [weak, handler](const KQNotification& n) {
                if (auto self = weak.lock()) ((*self).*handler)(n);
            }));
    };
    observe(kPHVoicemailPlayerControllerStatusChangedNotification,
            &PHVoicemailGreetingModel::_handlePlayerControllerRateOrStatusChange);
    observe(kPHVoicemailPlayerControllerDidPlayToEndNotification, &PHVoicemailGreetingModel::_handlePlayerDidFinishPlaying);
    observe(PHVoicemailPlayerControllerMediaServicesResetNotification, &PHVoicemailGreetingModel::_mediaserverReset);
    return model;
}

PHVoicemailGreetingModel::~PHVoicemailGreetingModel()
{
    for (const auto& token : playerObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    // Stopped before the files are removed, so the output is no longer told to write to them. The
    // recorder's weak pointer to this model has expired by now, so no end report comes back.
    if (recorder_ && recorder_->isRecording()) recorder_->stop();
    // Recordings nobody took would stay in the temporary folder for good.
    for (const auto& path : recordings_)
        if (std::find(handedOver_.begin(), handedOver_.end(), path) == handedOver_.end()) removeGreetingFile(path);
}

VMVoicemailManagerRef PHVoicemailGreetingModel::voicemailManager() const
{
    return XNApplicationServices::sharedInstance()->voicemailManager();
}

double PHVoicemailGreetingModel::maximumGreetingDuration()
{
    // A negative value means the manager has not been asked yet. A negative answer is stored as 0,
    // so it cannot be mistaken for that mark; with 0 the recorder refuses to start.
    if (maximumGreetingDuration_ < 0) {
        auto manager = voicemailManager();
        double answer = manager && account_ ? manager->maximumGreetingDurationForAccountUUID(account_->UUID()) : 0;
        maximumGreetingDuration_ = answer < 0 ? 0 : answer;
    }
    return maximumGreetingDuration_;
}

// Creates the recorder on first use and keeps it. The recorder refers back to the model only
// weakly, so the two do not keep each other alive.
const PHAudioRecorderRef& PHVoicemailGreetingModel::greetingRecorder()
{
    if (!recorder_) {
        recorder_ = PHAudioRecorder::init();
        recorder_->setAudioRecorderDelegate(std::static_pointer_cast<PHVoicemailGreetingModel>(shared_from_this()));
    }
    return recorder_;
}

void PHVoicemailGreetingModel::setDelegate(std::weak_ptr<PHVoicemailGreetingModelDelegate> delegate)
{
    delegate_ = delegate;
    // With a live delegate there is nothing more to do; the rest shuts down audio once nobody is
    // listening.
    if (!delegate.expired()) return;
    PHVoicemailPlayerController::sharedPlayerController()->endInterruption();
    if (recorder_) {
        // Detached before the stop, because stop() reports the end at once and would otherwise
        // produce a greeting from a recording that was given up.
        recorder_->setAudioRecorderDelegate({});
        if (recorder_->isRecording()) recorder_->stop();
    }
}

void PHVoicemailGreetingModel::setGreetingState(int64_t state)
{
    if (!KQQueue::main()->isCurrent())
        WXAssertionFailure(KQFormat("Attempted to change to greeting state: %li from a background thread. You must set "
                                    "the greeting state from the main thread.",
                                    state));
    // Setting the same state again is silent, so callers may repeat a state without a second
    // delegate call.
    if (state == state_) return;
    // Stored before the delegate is told, so a nested state change from the callback compares with
    // the new state.
    state_ = state;
    if (auto d = delegate()) d->voicemailGreetingAudioControllerDidChangeState(state);
}

void PHVoicemailGreetingModel::fetchGreeting()
{
    setGreetingState(PHVoicemailGreetingStateRetrieving);
    auto manager = voicemailManager();
    if (!manager || !account_) return;
    auto self = std::static_pointer_cast<PHVoicemailGreetingModel>(shared_from_this());
    // The strong capture keeps the model alive until the manager answers.
    manager->greetingForAccountUUIDCompletion(account_->UUID(), [self](VMVoicemailGreetingRef greeting, KQErrorRef error) {
        KQQueue::main()->async([self, greeting, error] {
            // Type 2 is the type this model gives its own recordings. Only such a greeting is kept
            // and loaded; another type just leads to the default state. An error is looked at only
            // when no greeting came with it.
            if (greeting && greeting->type() == 2) {
                self->currentGreeting_ = greeting;
                if (greeting->url()) self->_loadGreeting(MDAsset::assetWithURL(*greeting->url()));
                self->setGreetingState(PHVoicemailGreetingStateReady);
            } else if (greeting) {
                self->setGreetingState(PHVoicemailGreetingStateDefault);
            } else {
                if (error)
                    if (auto d = self->delegate()) d->voicemailGreetingFailedWithError(error);
                self->setGreetingState(PHVoicemailGreetingStateDefault);
            }
        });
    });
}

// Puts the asset into the shared player, rewinds it and passes playing progress and total length
// on to the delegate. The length arrives through a callback, so it can reach the delegate after
// this method has returned.
void PHVoicemailGreetingModel::_loadGreeting(const MDAssetRef& asset)
{
    auto player = PHVoicemailPlayerController::sharedPlayerController();
    auto self = std::static_pointer_cast<PHVoicemailGreetingModel>(shared_from_this());
    player->loadAudioWithObserverForIntervalUsingBlock(asset, MDTimeMake(1, 100), [self](MDTime time) {
        if (auto d = self->delegate())
            d->voicemailGreetingPlayingProgressChanged(static_cast<float>(MDTimeGetSeconds(time)));
    });
    player->seekToTime(kMDTimeZero);
    std::weak_ptr<PHVoicemailGreetingModel> weak = self;
    player->currentAssetDurationWithBlock([weak](MDTime duration) {
        // Moved to the main queue for the delegate's sake; if the model is gone by then, the
        // length is dropped.
        KQQueue::main()->async([weak, duration] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate()) d->voicemailGreetingDurationChanged(MDTimeGetSeconds(duration));
        });
    });
}

void PHVoicemailGreetingModel::_handlePlayerDidFinishPlaying(const KQNotification&)
{
    setGreetingState(PHVoicemailGreetingStateReady);
}

// Loads the current greeting into the player again after a media services reset. Playback is not
// resumed: the state becomes ready even if it was playing before.
void PHVoicemailGreetingModel::_mediaserverReset(const KQNotification&)
{
    if (!currentGreeting_) return;
    if (currentGreeting_->url()) _loadGreeting(MDAsset::assetWithURL(*currentGreeting_->url()));
    setGreetingState(PHVoicemailGreetingStateReady);
}

void PHVoicemailGreetingModel::playGreeting()
{
    auto player = PHVoicemailPlayerController::sharedPlayerController();
    // A greeting that played to its end starts over, while a paused one continues where it
    // stopped.
    if (player->isAtEnd()) player->seekToTime(kMDTimeZero);
    player->play();
    setGreetingState(PHVoicemailGreetingStatePlaying);
}

void PHVoicemailGreetingModel::pauseGreeting()
{
    PHVoicemailPlayerController::sharedPlayerController()->pause();
    setGreetingState(PHVoicemailGreetingStateReady);
}

std::optional<std::string> PHVoicemailGreetingModel::greetingTempFileLocation() const
{
    return PHVoicemailGreetingTempPathInDirectory(KQFileManager::defaultManager()->temporaryDirectory());
}

// Tells the delegate the error first and then returns to the default state, so the delegate can
// still see which step failed.
void PHVoicemailGreetingModel::fail(const std::string& key)
{
    if (auto d = delegate()) d->voicemailGreetingFailedWithError(PHVoicemailGreetingError(key));
    setGreetingState(PHVoicemailGreetingStateDefault);
}

void PHVoicemailGreetingModel::startRecording()
{
    auto location = greetingTempFileLocation();
    if (!location) {
        WXAssertionFailure("Unable to start recording, output file is nil");
        fail("GREETING_FAILED");
        return;
    }
    const auto& recorder = greetingRecorder();
    // The file and the duration must be set before the start, because the recorder refuses to
    // change them while it is recording.
    recorder->setOutputFile(location);
    recorder->setMaxRecordedDuration(maximumGreetingDuration());
    // Noted before the start, so that a file left by a failed attempt is also removed by the
    // destructor.
    recordings_.push_back(*location);
    if (!recorder->startWithError()) {
        WXAssertionFailure("Unable to start recording");
        fail("GREETING_FAILED");
        return;
    }
    // Normally without effect, since the recorder has already called audioRecorderStartedWithFile
    // during the start and the state was set there.
    setGreetingState(PHVoicemailGreetingStateRecording);
}

void PHVoicemailGreetingModel::stopRecording()
{
    // The recorder reports the end before stop() returns, and that handler expects the recording
    // state. Setting the ready state first would trip its assertion.
    greetingRecorder()->stop();
    setGreetingState(PHVoicemailGreetingStateReady);
}

void PHVoicemailGreetingModel::audioRecorderStartedWithFile(const std::string&)
{
    if (state_ == PHVoicemailGreetingStateRecording)
        WXAssertionFailure(KQFormat("audioRecorderStartedWithFile: called, but we were already recording!  State was %ld.",
                                    state_));
    setGreetingState(PHVoicemailGreetingStateRecording);
}

void PHVoicemailGreetingModel::audioRecorderContinuedWithFileDuration(const std::string&, double duration)
{
    if (state_ != PHVoicemailGreetingStateRecording)
        WXAssertionFailure(KQFormat(
            "audioRecorderContinuedWithFile:duration: called, but we were not recording!  State was %ld.", state_));
    // A fraction of the allowed time: 15 seconds of a 60 second maximum give 0.25. The divisor is
    // above zero, as the recorder does not start otherwise.
    if (auto d = delegate()) d->voicemailGreetingRecordingProgressChanged(duration / maximumGreetingDuration());
}

void PHVoicemailGreetingModel::audioRecorderEndedWithFileDurationError(const std::string& path, double duration,
                                                                      KQErrorRef error)
{
    if (state_ != PHVoicemailGreetingStateRecording)
        WXAssertionFailure(KQFormat(
            "audioRecorderEndedWithFile:duration:error: called, but we were not recording!  State was %ld.", state_));
    if (error) {
        // Code -11810 selects the too-long texts; any other code, such as the recorder's own 7 for
        // an interruption, selects the general ones.
        fail(error->code() == kMaximumDurationReachedCode ? "GREETING_TOO_LONG" : "GREETING_FAILED");
        return;
    }
    auto greeting = VMVoicemailGreeting::initWithTypeURLDuration(2, KQURL::fileURLWithPath(path), duration);
    if (auto d = delegate()) d->voicemailGreetingDidFinishRecording();
    _loadGreeting(MDAsset::assetWithURL(*greeting->url()));
    currentGreeting_ = greeting;
}

// Deletes a file only if it is a regular file directly inside the temporary folder or the store's
// Greetings folder; anything else is logged and left alone. A file in a subfolder such as
// Greetings/old is left too, since its parent is compared as a whole.
void PHVoicemailGreetingModel::removeGreetingFile(const std::string& path) const
{
    struct stat info {};
    std::string folder = canonicalFolder(std::filesystem::path(path).parent_path().string());
    // lstat looks at the entry itself, so a symbolic link is refused rather than followed. The
    // test for an empty folder matters because two failed lookups would otherwise compare equal.
    bool allowed = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !folder.empty() &&
                   (folder == canonicalFolder(KQFileManager::defaultManager()->temporaryDirectory()) ||
                    folder == canonicalFolder(VMStore::directoryPath() + "/Greetings"));
    if (!allowed) {
        KQLogDefault(PHDefaultLog(), "Not removing the greeting at %@: not a regular file in a greeting folder", path);
        return;
    }
    ::unlink(path.c_str());
}

void PHVoicemailGreetingModel::saveGreeting(uint64_t type)
{
    setGreetingState(PHVoicemailGreetingStateSaving);
    // Only type 2 carries a recording; for other types the record has no URL and a duration of 0.
    VMVoicemailGreetingRef source = type == 2 ? currentGreeting_ : nullptr;
    auto record = VMVoicemailGreeting::initWithTypeURLDuration(type, source ? source->url() : std::nullopt,
                                                               source ? source->duration() : 0);
    auto manager = voicemailManager();
    if (!manager || !account_) return;
    // Noted before the request is made, so the destructor does not delete a file the manager may
    // still be reading.
    if (record->url()) handedOver_.push_back(record->url()->path());
    std::weak_ptr<PHVoicemailGreetingModel> weak = std::static_pointer_cast<PHVoicemailGreetingModel>(shared_from_this());
    // The weak capture lets the model go away during the save; the result is then dropped.
    manager->setGreetingForAccountUUIDCompletion(record, account_->UUID(), [weak, type, record](bool success, KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return;
        if (success) {
            // Once a greeting of another type is saved, the recording it replaces is no longer
            // needed and its file is removed.
            if (type != 2 && self->currentGreeting_ && self->currentGreeting_->url())
                self->removeGreetingFile(self->currentGreeting_->url()->path());
            KQQueue::main()->async([self, type] {
                self->setGreetingState(type == 2 ? PHVoicemailGreetingStateReady : PHVoicemailGreetingStateDefault);
                if (auto d = self->delegate()) d->voicemailGreetingDidSave();
            });
            return;
        }
        if (error) KQLogError(PHDefaultLog(), "Attempt to set greeting %@ failed with error %@", record, error);
        KQQueue::main()->async([self, error] {
            if (!error) {
                // A failure without a reason still ends the save, so the screen does not wait for ever.
                self->fail("GREETING_FAILED");
                return;
            }
            self->setGreetingState(PHVoicemailGreetingStateDefault);
            if (auto d = self->delegate()) d->voicemailGreetingFailedWithError(error);
        });
    });
}

// Looks at the disk on each call, so it turns false once the file is removed, even though
// currentGreeting_ is still set.
bool PHVoicemailGreetingModel::greetingExists() const
{
    if (!currentGreeting_ || !currentGreeting_->url()) return false;
    std::string path = currentGreeting_->url()->path();
    return !path.empty() && std::filesystem::exists(path);
}
