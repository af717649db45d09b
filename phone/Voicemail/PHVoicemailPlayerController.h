#pragma once

// The phone app's one player for greetings and car-screen voicemail: loads
// an asset, plays it in the voicemail audio session, holds the start back up
// to 2 s on the receiver until the phone is at the ear, survives a reset of
// the media services, and tells its state through in-process notifications
// (default centre, no object).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/core/KQObservable.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char kPHVoicemailPlayerControllerStatusChangedNotification[] =
    "kPHVoicemailPlayerControllerStatusChangedNotification";
inline constexpr const char kPHVoicemailPlayerControllerRateChangedNotification[] =
    "kPHVoicemailPlayerControllerRateChangedNotification";
inline constexpr const char kPHVoicemailPlayerControllerDidStartPlayingNotification[] =
    "kPHVoicemailPlayerControllerDidStartPlayingNotification";
inline constexpr const char kPHVoicemailPlayerControllerDidPlayToEndNotification[] =
    "kPHVoicemailPlayerControllerDidPlayToEndNotification";
inline constexpr const char PHVoicemailPlayerControllerMediaServicesResetNotification[] =
    "PHVoicemailPlayerControllerMediaServicesResetNotification";

class PHVoicemailPlayerController : public KQObject {
    KQ_CLASS(PHVoicemailPlayerController, KQObject)

public:
    static std::shared_ptr<PHVoicemailPlayerController> sharedPlayerController();
    static std::shared_ptr<PHVoicemailPlayerController> init();
    ~PHVoicemailPlayerController() override;

    // Nothing for no asset.
    void loadAudioWithObserverForIntervalUsingBlock(MDAssetRef asset, MDTime interval, std::function<void(MDTime)> block);
    void play();
    // From any thread; the work runs on main.
    void pause();
    void seekToTime(MDTime time);
    // All zero without a player.
    MDTime currentTime() const;
    bool isPlaying() const;
    bool isAtEnd() const;
    MDAssetRef currentAsset() const;
    void currentAssetDurationWithBlock(std::function<void(MDTime)> block);
    bool beginInterruption();
    bool endInterruption();
    void resetAudioPlayer();
    void updateProximityMonitoring();
    void handleAudioSessionRouteChangeNotification(const KQNotification& notification);

    int64_t status() const { return status_; }
    void setStatus(int64_t status) { status_ = status; }
    MDTime duration() const;
    void setDuration(MDTime duration);
    bool interrupted() const { return interrupted_; }
    void setInterrupted(bool interrupted) { interrupted_ = interrupted; }
    bool isWaitingForProximitySensor() const { return waitingForProximity_; }
    void setIsWaitingForProximitySensor(bool waiting) { waitingForProximity_ = waiting; }
    const MDPlayerRef& audioPlayer() const { return audioPlayer_; }
    void setAudioPlayer(MDPlayerRef player) { audioPlayer_ = std::move(player); }
    const MDPlayerItemRef& playerItem() const { return playerItem_; }
    void setPlayerItem(MDPlayerItemRef item) { playerItem_ = std::move(item); }
    const MDPlayerTimeObserverRef& timeObserver() const { return timeObserver_; }
    void setTimeObserver(MDPlayerTimeObserverRef observer) { timeObserver_ = std::move(observer); }
    const MDPlayerTimeObserverRef& didStart() const { return didStart_; }
    void setDidStart(MDPlayerTimeObserverRef observer) { didStart_ = std::move(observer); }
    const KQObserverToken& didEnd() const { return didEnd_; }
    void setDidEnd(KQObserverToken token) { didEnd_ = std::move(token); }

    void _createMDPlayer();
    void _play();
    void _pause();
    void _proximityStateChanged(const KQNotification& notification);

protected:
    PHVoicemailPlayerController() = default;

private:
    void playerStatusChanged();
    void playerRateChanged();
    void stopObservingProximity();

    int64_t status_ = 0;
    mutable std::mutex durationMutex_;  // the duration reply may store from another queue
    MDTime duration_ = kMDTimeInvalid;
    bool interrupted_ = false;
    bool waitingForProximity_ = false;
    MDPlayerRef audioPlayer_;
    MDPlayerItemRef playerItem_;
    MDPlayerTimeObserverRef timeObserver_;
    MDPlayerTimeObserverRef didStart_;
    KQObserverToken didEnd_;
    KQObserverToken routeChange_;
    KQObserverToken proximity_;
    std::vector<KQObservationToken> playerTokens_;
    uint64_t delayedPlay_ = 0;  // the generation a scheduled start must still match
};
