#pragma once

// nearfindd's one object: lets the paired watch find the phone (a ping
// and, when appropriate, the camera torch) and lets local clients make the
// watch play its sound, answering each with the watch's reply.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/KQCaptureDevice.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/proximity/JEQSeekwell.h"
#include "platform/kits/proximity/JEQSeekwellConnection.h"
#include "platform/media/MDQueuePlayer.h"
#include "platform/notify/KQNotificationCenter.h"

// Opaque system-wide notifications other components post.
inline constexpr const char* JEQCancelAlertsNotification = "2311-8d3d-cbaf-c163-9ff1-eb6d";
inline constexpr const char* JEQPlaySoundNotification = "4ccd-d987-ca00-68d2-2db8-3a0f";
inline constexpr const char* JEQPlaySoundAndFlashNotification = "6c0a-9c8f-c52e-14e1-9d2b-de67";
inline constexpr double JEQRequestFreshSeconds = 30;
inline constexpr int64_t JEQFlashTogglesPerRequest = 10;
inline constexpr double JEQFlashInterval = 0.2;
inline constexpr int64_t JEQSendPriority = 300;
inline constexpr const char* JEQCameraApplication = "com.orvane.camera";
inline constexpr const char* JEQVideoCallApplication = "com.orvane.ocutel";
// How many of one local client's requests may wait for the main queue: past it a request is answered
// didPlay NO (playedSound: / playedSoundAndLED:) and never queued, so a client that keeps asking
// cannot grow the daemon. The refusals are logged as counts.
inline constexpr int64_t JEQClientWaitingLimit = 64;
// The askers remembered per request type for the watch's answers, the oldest going first: as many as
// the device link holds messages for the watch in all.
inline constexpr size_t JEQRememberedAskers = 4096;

class JEQRemoteFindLocally : public JEQQLXServiceDelegate,
                             public KQQIPCListenerDelegate,
                             public JEQSeekwellController,
                             public std::enable_shared_from_this<JEQRemoteFindLocally> {
public:
    // Start-up: the observers, the device-link service and the local listener.
    static std::shared_ptr<JEQRemoteFindLocally> init();
    ~JEQRemoteFindLocally() override;

    void beginObservingWXChanges();
    void lazilyBeginObservingWXChangesIfNeeded();

    // Device-link actions.
    void playSound(const QLXProtobufRef& protobuf);
    void playSoundAndFlash(const QLXProtobufRef& protobuf);
    void didPlaySound(const QLXProtobufRef& protobuf);
    void didPlaySoundAndFlashLED(const QLXProtobufRef& protobuf);

    bool _playFindLocallySound();
    bool _playSoundAndFlash();
    void playbackStateChanged(const KQNotification& notification);
    void flashLEDIfAppropriate();
    void flashLED();
    void updateFlashState();
    void setFlashEnabled(bool enabled);
    void cancelAllAlerts();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void playSoundRemotely() override;
    void playSoundAndFlashRemotely() override;
    // A client's request (pid 0: none known); its answer goes back to that client.
    void askWatch(uint16_t type, int32_t askingPid);

    bool flashEnabled() const { return flashEnabled_; }
    int64_t flashCount() const { return flashCount_; }
    const KQTimerSourceRef& flashScheduler() const { return flashScheduler_; }
    const std::shared_ptr<MDQueuePlayer>& avQueuePlayer() const { return avQueuePlayer_; }
    const QLXServiceRef& trovikService() const { return trovikService_; }
    const std::map<int32_t, std::shared_ptr<KQQIPCConnection>>& localConnections() const { return localConnections_; }
    const std::shared_ptr<KQQIPCListener>& localListener() const { return localListener_; }
    // Kept for its peers' sake; the daemon itself never arms it.
    const KQTimerSourceRef& alarm() const { return alarm_; }
    void setAlarm(KQTimerSourceRef alarm) { alarm_ = std::move(alarm); }

private:
    JEQRemoteFindLocally() = default;
    void setUp();
    void answer(uint16_t type, bool didPlay);
    void sendRemoteRequest(uint16_t type, int32_t askingPid);
    // The client that asked for the oldest unanswered request of `type`,
    // else the first connected one.
    std::shared_ptr<KQQIPCConnection> connectionForResponse(uint16_t type);
    void stopObservingPlayer();
    void removeConnection(int32_t pid);

    bool flashEnabled_ = false;
    KQTimerSourceRef flashScheduler_;
    int64_t flashCount_ = 0;
    QLXServiceRef trovikService_;
    std::shared_ptr<MDQueuePlayer> avQueuePlayer_;
    MDAudioSessionRef auxiliarySession_;
    std::shared_ptr<KQQIPCListener> localListener_;
    KQTimerSourceRef alarm_;
    std::map<int32_t, std::shared_ptr<KQQIPCConnection>> localConnections_;
    // Per request type, the pids of the clients whose requests wait for the watch.
    std::map<uint16_t, std::deque<int32_t>> askedBy_;
    std::vector<KQObserverToken> wxObservers_;
    std::vector<KQObserverToken> playerObservers_;
    std::vector<int> systemTokens_;
    bool observingWX_ = false;
};

// The daemon's start, kept for the process.
void JEQStartFinder();
