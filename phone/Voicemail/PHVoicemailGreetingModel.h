#pragma once

// The model behind the greeting screen of one voicemail account: fetches the
// account's greeting, plays a custom one through the shared voicemail
// player, records a new one into the app's private temporary folder, and
// sends the chosen greeting back to the voicemail client. Main thread only;
// replies from other queues hop to it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "phone/Voicemail/PHAudioRecorder.h"
#include "platform/core/KQObject.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/notify/KQNotificationCenter.h"

enum PHVoicemailGreetingState : int64_t {
    PHVoicemailGreetingStateIdle = 0,
    PHVoicemailGreetingStateRetrieving = 1,
    PHVoicemailGreetingStateDefault = 2,
    PHVoicemailGreetingStateReady = 3,
    PHVoicemailGreetingStatePlaying = 4,
    PHVoicemailGreetingStateRecording = 5,
    PHVoicemailGreetingStateSaving = 6,
};

// The app's error domain; code -1 is a greeting that could not be recorded.
inline constexpr const char PHCallwrightErrorDomain[] = "com.orvane.callwright";

class PHVoicemailGreetingModelDelegate {
public:
    virtual ~PHVoicemailGreetingModelDelegate() = default;
    virtual void voicemailGreetingAudioControllerDidChangeState(int64_t state) = 0;
    virtual void voicemailGreetingFailedWithError(const KQErrorRef& error) = 0;
    virtual void voicemailGreetingRecordingProgressChanged(double progress) = 0;
    virtual void voicemailGreetingPlayingProgressChanged(double seconds) = 0;
    virtual void voicemailGreetingDurationChanged(double seconds) = 0;
    virtual void voicemailGreetingDidFinishRecording() = 0;
    virtual void voicemailGreetingDidSave() = 0;
};

class PHVoicemailGreetingModel : public KQObject, public PHAudioRecorderDelegate {
    KQ_CLASS(PHVoicemailGreetingModel, KQObject)

public:
    // Not offered: reports the selector and gives nothing.
    static std::shared_ptr<PHVoicemailGreetingModel> init();
    static std::shared_ptr<PHVoicemailGreetingModel> initWithAccount(VMAccountRef account);
    ~PHVoicemailGreetingModel() override;

    const VMAccountRef& account() const { return account_; }
    VMVoicemailManagerRef voicemailManager() const;
    const VMVoicemailGreetingRef& currentGreeting() const { return currentGreeting_; }
    void setCurrentGreeting(VMVoicemailGreetingRef greeting) { currentGreeting_ = std::move(greeting); }
    double maximumGreetingDuration();
    void setMaximumGreetingDuration(double seconds) { maximumGreetingDuration_ = seconds; }
    const PHAudioRecorderRef& greetingRecorder();
    void setGreetingRecorder(PHAudioRecorderRef recorder) { recorder_ = std::move(recorder); }
    std::shared_ptr<PHVoicemailGreetingModelDelegate> delegate() const { return delegate_.lock(); }
    // None (an expired pointer) also ends the player's interruption and stops a recording unheard.
    void setDelegate(std::weak_ptr<PHVoicemailGreetingModelDelegate> delegate);
    int64_t greetingState() const { return state_; }
    void setGreetingState(int64_t state);
    uint64_t selectedGreetingType() const { return currentGreeting_ ? currentGreeting_->type() : 0; }

    void fetchGreeting();
    void playGreeting();
    void pauseGreeting();
    void startRecording();
    void stopRecording();
    void saveGreeting(uint64_t type);
    bool greetingExists() const;
    // A new path in the app's private temporary folder that does not exist yet; none when it cannot be made.
    std::optional<std::string> greetingTempFileLocation() const;

    void audioRecorderStartedWithFile(const std::string& path) override;
    void audioRecorderContinuedWithFileDuration(const std::string& path, double duration) override;
    void audioRecorderEndedWithFileDurationError(const std::string& path, double duration, KQErrorRef error) override;

    void _loadGreeting(const MDAssetRef& asset);
    void _handlePlayerControllerRateOrStatusChange(const KQNotification&) {}
    void _handlePlayerDidFinishPlaying(const KQNotification&);
    void _mediaserverReset(const KQNotification&);

protected:
    PHVoicemailGreetingModel() = default;

private:
    void fail(const std::string& key);
    void removeGreetingFile(const std::string& path) const;

    VMAccountRef account_;
    VMVoicemailGreetingRef currentGreeting_;
    double maximumGreetingDuration_ = -1.0;
    PHAudioRecorderRef recorder_;
    std::weak_ptr<PHVoicemailGreetingModelDelegate> delegate_;
    int64_t state_ = PHVoicemailGreetingStateIdle;
    std::vector<KQObserverToken> playerObservers_;
    // Recordings this model made, and those it handed to the voicemail client (kept when the model goes).
    std::vector<std::string> recordings_, handedOver_;
};
using PHVoicemailGreetingModelRef = std::shared_ptr<PHVoicemailGreetingModel>;

// "<directory>/greeting.XXXXXX" made unique and removed again, with ".amr" appended;
// none (with its log line) when the template does not fit its 1024-byte buffer or cannot be made.
std::optional<std::string> PHVoicemailGreetingTempPathInDirectory(const std::string& directory);
// The error told for a greeting that could not be recorded or saved: code -1 with the texts of `key`
// and `key`"_DETAIL" from the phone app's "Voicemail" table.
KQErrorRef PHVoicemailGreetingError(const std::string& key);
