#pragma once

// What the car screen needs of the phone app's one shared voicemail audio
// player: load a message's audio with a periodic time callback (on the
// main queue), its duration (answered at once or later, on any queue),
// play, pause, seek, the current time and the end of the audio
// interruption, and its three notifications. The app's shared player
// is installed here when the car-screen manager starts
// (PHDashloInstallSharedVoicemailAudio); without one the car player shows
// the message and plays nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "phone/Voicemail/PHVoicemailPlayerController.h"

class PHDashloVoicemailAudio {
public:
    virtual ~PHDashloVoicemailAudio() = default;
    // Replaces the loaded audio and the periodic callback (seconds played, every `interval` seconds).
    virtual void loadAudioWithObserverForInterval(const std::string& path, double interval,
                                                  std::function<void(double seconds)> periodic) = 0;
    // Seconds; 0 or a value that is no number while not known.
    virtual void currentAssetDurationWithBlock(std::function<void(double seconds)> block) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void endInterruption() = 0;
    virtual bool isPlaying() const = 0;
    // None without a player.
    virtual std::optional<double> currentTime() const = 0;
    virtual void seekToTime(double seconds) = 0;
};

std::shared_ptr<PHDashloVoicemailAudio> PHDashloSharedVoicemailAudio();
void PHDashloSetSharedVoicemailAudio(std::shared_ptr<PHDashloVoicemailAudio> audio);

// Installs the app's shared voicemail player unless a player is already installed.
void PHDashloInstallSharedVoicemailAudio();
