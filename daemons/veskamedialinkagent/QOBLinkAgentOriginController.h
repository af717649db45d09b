#pragma once
// Follows one media origin through the media-remote service and keeps the
// watch's view of it current: bursts of changes become one delayed set-state
// message, get-state is answered only when the watch's digests are out of
// date, artwork goes as a re-encoded JPEG, and remote commands are carried
// out. Every message goes to the delegate (the link agent server).

#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/kits/watchmedia/QOBOrigin.h"
#include "platform/kits/watchmedia/QOBPlaybackQueue.h"
#include "platform/kits/watchmedia/QOBQLXMessageCenter.h"
#include "platform/kits/watchmedia/QOBRazorezavUpdater.h"
#include "platform/notify/KQNotificationCenter.h"

class QOBLinkAgentOriginController;

class QOBLinkAgentOriginControllerDelegate {
public:
    virtual ~QOBLinkAgentOriginControllerDelegate() = default;
    virtual void originControllerSendSetStateMessageResultingMessageIdentifier(
        QOBLinkAgentOriginController* controller, const QOBRazorezavSetStateMessage& message,
        std::optional<std::string>* identifier) = 0;
    virtual void originControllerSendCurrentNowPlayingArtworkMessageResultingMessageIdentifier(
        QOBLinkAgentOriginController* controller, const QOBRazorezavSetArtworkMessage& message,
        std::optional<std::string>* identifier) = 0;
    virtual void originControllerSendCommandResponseMessageInReplyTo(QOBLinkAgentOriginController* controller,
                                                                     const QOBSendCommandResultMessage& message,
                                                                     const QOBQLXIncomingMessage& request) = 0;
};

// Pending-update flags.
enum QOBEagerUpdateFlag : int {
    QOBEagerUpdateNowPlayingInfo = 0,
    QOBEagerUpdateApplicationInfo = 1,
    QOBEagerUpdateSupportedCommands = 2,
    QOBEagerUpdatePlaybackQueue = 3,
};

struct _QOBPlaybackQueueSendRecord {
    KQData queueData;
    std::multiset<std::string> invalidatedMetadataIdentifiers;
};

class QOBLinkAgentOriginController : public QOBPlaybackQueueDelegate,
                                     public std::enable_shared_from_this<QOBLinkAgentOriginController> {
public:
    static std::shared_ptr<QOBLinkAgentOriginController> initWithOriginExternalOriginIdentifier(
        QOBOriginRef origin, int64_t externalOriginIdentifier);
    ~QOBLinkAgentOriginController() override;

    void setDelegate(std::weak_ptr<QOBLinkAgentOriginControllerDelegate> delegate) {
        std::lock_guard lock(delegateMutex_);
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<QOBLinkAgentOriginControllerDelegate> delegate() const {
        std::lock_guard lock(delegateMutex_);
        return delegate_.lock();
    }
    int64_t externalOriginIdentifier() const { return externalOriginIdentifier_; }
    const QOBOriginRef& origin() const { return origin_; }

    void handleRazorezavGetStateMessage(const QOBQLXIncomingMessage& message);
    void handleRazorezavCommandRequestMessage(const QOBQLXIncomingMessage& message);
    void handleRazorezavGetArtworkMessage(const QOBQLXIncomingMessage& message);
    void updatePlaybackQueuePendingRecordsWithIdentifierSuccess(const std::string& identifier, bool success);

    // QOBPlaybackQueueDelegate
    void playbackQueueDidChange(QOBPlaybackQueue* queue) override;
    void playbackQueueContentItemsDidChange(QOBPlaybackQueue* queue,
                                            const std::vector<KQNowPlayingContentItemRef>& items) override;

    // For tests: the controller's queues and pending flags.
    const KQQueueRef& serialQueue() const { return _serialQueue; }
    uint32_t eagerUpdateFlags() const { return _eagerUpdateFlags.load(); }
    size_t pendingSendRecordCount();
    std::optional<KQData> playbackQueueSentData();

    // The artwork as the watch gets it: JPEG of at most 312 px at quality 0.75;
    // empty when it cannot be decoded.
    static KQData watchArtworkFromData(const KQData& artwork);

private:
    QOBLinkAgentOriginController(QOBOriginRef origin, int64_t externalOriginIdentifier);
    void start();

    void _scheduleEagerUpdate(int flag);
    void eagerUpdateTimerFired();
    void _updateNowPlayingInfoWithContentItem(const KQNowPlayingContentItemRef& item);
    void _refreshCurrentNowPlayingInfoWithCompletion(std::function<void()> completion);
    void _refreshArtworkWithCompletion(std::function<void()> completion);
    void _refreshCurrentSupportedCommands();
    void _refreshCurrentNowPlayingApplicationInfoWithCompletion(std::function<void()> completion);
    std::optional<KQData> _currentNowPlayingIgnoringDigestMatchesDigestDigestMatched(
        bool ignore, const std::optional<KQData>& digest, bool* matched);
    std::optional<KQData> _currentNowPlayingApplicationInfoIgnoringDigestMatchesDigestDigestMatched(
        bool ignore, const std::optional<KQData>& digest, bool* matched);
    std::optional<KQData> _currentSupportedCommandsIgnoringDigestMatchesDigestDigestMatches(
        bool ignore, const std::optional<KQData>& digest, bool* matched);
    std::optional<KQData> _currentFullPlaybackQueueIgnoringDigestMatchesDigestDigestMatched(
        bool ignore, const std::optional<KQData>& digest, bool* matched);
    void _registerForRazorezavNotifications();
    void _handleNotification(const KQNotification& notification);
    void _performUpdateBlockForSysNotificationWithNameUserInfo(const std::function<void(const KQNowPlayingContentItemRef&)>& block,
                                                               const std::string& name, const KQDictionary& userInfo);
    std::optional<std::string> _currentItemIdentifierSync();
    std::string name() const { return origin_->displayName(); }

    KQQueueRef _serialQueue;
    KQQueueRef _refreshingQueue;
    QOBOriginRef origin_;
    const int64_t externalOriginIdentifier_;
    KQTimerSourceRef _eagerUpdateTimer;
    std::atomic<uint32_t> _eagerUpdateFlags{0};
    KQNowPlayingContentItemRef _nowPlayingContentItemRef;
    std::optional<KQDictionary> _currentNowPlayingInfo;
    KQDictionary _previousIgnoredNowPlayingInfo;
    KQArray _currentSupportedCommands;
    std::optional<std::string> _currentApplicationLocalizedDisplayName;
    std::optional<std::string> _currentApplicationBundleIdentifier;
    uint32_t _currentApplicationPlaybackState = 0;
    int32_t _currentApplicationProcessID = 0;
    std::shared_ptr<QOBRazorezavUpdater> _nowPlayingInfoUpdater, _applicationInfoUpdater, _artworkUpdater;
    std::shared_ptr<QOBPlaybackQueue> _playbackQueue;
    KQQueueRef _playbackQueueMessageQueue;
    std::map<std::string, _QOBPlaybackQueueSendRecord> _playbackQueuePendingSendRecords;
    std::multiset<std::string> _playbackQueueInvalidatedMetadataIdentifiers;
    std::optional<KQData> _playbackQueueSentData;
    mutable std::mutex delegateMutex_;  // the delegate is read on the controller's queues and the service's
    std::weak_ptr<QOBLinkAgentOriginControllerDelegate> delegate_;
    std::vector<KQObserverToken> tokens_;
};
