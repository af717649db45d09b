#pragma once

// Plays the audio file of one voicemail message: one media player and its
// item, mirrors of the player's rate, status and time-control status told
// to one weak delegate (will, store, did), the voicemail audio session while
// it plays, the proximity sensor while the sound goes to the earpiece, and
// the answers to interruptions, route changes, media-services loss and
// reset, and the end or failure of the item.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQObservable.h"
#include "platform/core/KQURL.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"

class VMPlayerController;

// Every operation is optional.
class VMPlayerControllerDelegate {
public:
    virtual ~VMPlayerControllerDelegate() = default;
    virtual void playerControllerDidReset(VMPlayerController&) {}
    virtual void playerControllerDidChangeToCurrentTime(VMPlayerController&, float) {}
    // Declared, never sent: the observations ask for no prior notifications.
    virtual void playerControllerWillChangeToDuration(VMPlayerController&, double) {}
    virtual void playerControllerDidChangeToDuration(VMPlayerController&, double) {}
    virtual void playerControllerWillChangeToRate(VMPlayerController&, float) {}
    virtual void playerControllerDidChangeToRate(VMPlayerController&, float) {}
    virtual void playerControllerWillChangeToStatus(VMPlayerController&, int64_t) {}
    virtual void playerControllerDidChangeToStatus(VMPlayerController&, int64_t) {}
    virtual void playerControllerWillChangeToTimeControlStatus(VMPlayerController&, int64_t) {}
    virtual void playerControllerDidChangeToTimeControlStatus(VMPlayerController&, int64_t) {}
    virtual void playerControllerWillSeekToTime(VMPlayerController&, float) {}
    virtual void playerControllerDidSeekToTime(VMPlayerController&, float) {}
};

class VMPlayerController : public KQObject {
    KQ_CLASS(VMPlayerController, KQObject)

public:
    static std::shared_ptr<VMPlayerController> init() { return initWithPlayerItem(nullptr); }
    static std::shared_ptr<VMPlayerController> initWithURL(const KQURL& url);
    static std::shared_ptr<VMPlayerController> initWithPlayerItem(MDPlayerItemRef item);
    static std::shared_ptr<VMPlayerController> initWithPlayer(MDPlayerRef player);
    ~VMPlayerController() override;

    std::shared_ptr<VMPlayerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VMPlayerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<KQURL>& URL() const { return url_; }
    const MDPlayerRef& player() const { return player_; }
    float rate() const { return rate_; }
    int64_t status() const { return status_; }
    int64_t timeControlStatus() const { return timeControlStatus_; }
    bool isAudioSessionActive() const { return audioSessionActive_; }
    // Not a number without a player.
    float currentTime() const;
    // Not a number (the indefinite time) without an item.
    double duration() const;
    bool isPaused() const { return timeControlStatus_ == 0; }
    bool isPlaying() const { return timeControlStatus_ == 2; }

    void play();
    void pause();
    void stop();
    void playURL(const std::optional<KQURL>& url);
    void seekToTime(float seconds);
    // The URL already held changes nothing (URLs are values here).
    void setURL(const std::optional<KQURL>& url);
    void setPlayerItem(MDPlayerItemRef item);

    void activateAudioSession();
    void deactivateAudioSession();
    void setAudioSessionActive(bool active);

    bool shouldEnableProximityMonitoring() const;
    // Whether the device's proximity monitoring is on afterwards.
    bool updateProximityMonitoring();

    void setRate(float rate);
    void setStatus(int64_t status);
    void setTimeControlStatus(int64_t status);

    void handleAudioSessionInterruptionNotification(const KQNotification& notification);
    void handleAudioSessionRouteChangeNotification(const KQNotification& notification);
    void handleAudioSessionMediaServicesWereLostNotification(const KQNotification& notification);
    void handleAudioSessionMediaServicesWereResetNotification(const KQNotification& notification);
    void handlePlayerItemDidPlayToEndTimeNotification(const KQNotification& notification);
    void handlePlayerItemFailedToPlayToEndTimeNotification(const KQNotification& notification);
    void handleDeviceProximityStateDidChangeNotificationNotification(const KQNotification& notification);

    std::string description() const override;

protected:
    VMPlayerController() = default;

private:
    void observeCurrentItemDuration();
    // Runs on the main thread, at once when already there, after the handler's log line.
    void handle(const KQNotification& notification, void (VMPlayerController::*work)(const KQNotification&));
    void observe(std::vector<KQObserverToken>& into, const char* name, const KQObject* sender,
                 void (VMPlayerController::*handler)(const KQNotification&));
    void removeAll(std::vector<KQObserverToken>& tokens);
    void interrupted(const KQNotification&);
    void routeChanged(const KQNotification&);
    void mediaServicesLost(const KQNotification&);
    void mediaServicesReset(const KQNotification&);
    void itemEnded(const KQNotification&);
    void itemFailed(const KQNotification&);
    void proximityChanged(const KQNotification&);

    std::weak_ptr<VMPlayerControllerDelegate> delegate_;
    std::optional<KQURL> url_;
    MDPlayerRef player_;
    float rate_ = 0;
    int64_t status_ = 0;
    int64_t timeControlStatus_ = 0;
    bool audioSessionActive_ = false;
    MDPlayerTimeObserverRef timeObserver_;
    std::vector<KQObservationToken> playerTokens_;
    KQObservationToken durationToken_;
    std::vector<KQObserverToken> itemNotifications_;
    std::vector<KQObserverToken> sessionNotifications_;
    KQObserverToken proximityNotification_;
};
using VMPlayerControllerRef = std::shared_ptr<VMPlayerController>;
