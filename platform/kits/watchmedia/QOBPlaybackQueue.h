#pragma once
// Observer of one origin's playback queue and its encodings:
//   full data:  1 item (repeated): {1 identifier, 2 metadata (now-playing info encoding)}
//   delta data: 1 identifier (repeated, the whole queue in order), 2 item
//     (repeated, only new items and those listed as invalidated), 3 delta marker (1)
// A delta is computed against the full data the watch last received. An
// item's metadata leaves out its elapsed time, timestamp and rate, so a
// playing item does not change the queue; content changes are reported
// only for items whose metadata changed.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/kits/watchmedia/QOBOrigin.h"
#include "platform/notify/KQNotificationCenter.h"

class QOBPlaybackQueue;

class QOBPlaybackQueueDelegate {
public:
    virtual ~QOBPlaybackQueueDelegate() = default;
    virtual void playbackQueueDidChange(QOBPlaybackQueue* queue) = 0;
    virtual void playbackQueueContentItemsDidChange(QOBPlaybackQueue* queue,
                                                    const std::vector<KQNowPlayingContentItemRef>& items) = 0;
};

// The decoded form of either encoding.
struct QOBPlaybackQueueData {
    bool isDelta = false;
    std::vector<std::string> identifiers;
    std::map<std::string, KQData> metadata;  // identifier -> now-playing info encoding

    static std::optional<QOBPlaybackQueueData> decode(const KQData& data);
};

class QOBPlaybackQueue : public std::enable_shared_from_this<QOBPlaybackQueue> {
public:
    static std::shared_ptr<QOBPlaybackQueue> new_();
    ~QOBPlaybackQueue();
    void setDelegate(std::weak_ptr<QOBPlaybackQueueDelegate> delegate);
    // Changes of that origin's queue reach the delegate from here on.
    void beginObservingRazorezavPlaybackQueueForOrigin(const QOBOriginRef& origin);

    KQData fullPlaybackQueueData() const;
    // Nil when the watch holding `previous` needs nothing: same order, no new item, none invalidated.
    std::optional<KQData> deltaPlaybackQueueDataFromPreviousDataInvalidatedMetadataIdentifiers(
        const std::optional<KQData>& previous, const std::set<std::string>& invalidated) const;

    // The encodings of a list of items.
    static KQData fullDataOfItems(const std::vector<KQNowPlayingContentItemRef>& items);
    static std::optional<KQData> deltaOfItems(const std::vector<KQNowPlayingContentItemRef>& items,
                                              const std::optional<KQData>& previous,
                                              const std::set<std::string>& invalidated);

private:
    QOBPlaybackQueue() = default;
    std::vector<KQNowPlayingContentItemRef> items() const;

    mutable std::mutex mutex_;
    std::weak_ptr<QOBPlaybackQueueDelegate> delegate_;
    QOBOriginRef origin_;
    std::vector<KQObserverToken> tokens_;
    std::map<std::string, KQData> known_;  // identifier -> queue metadata last reported
};
