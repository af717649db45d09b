#pragma once

// A player of one item at a time, on the virtual clock: playback time moves
// with the uptime clock while the player plays, the item's end is posted
// when the time reaches its duration, and time observers call back on their
// queue while time moves. Rate, status and time-control status are
// observable properties (observers hear them on the thread that changed
// them, the main thread in practice).
//
// An item learns its duration when a player takes it: from the script of the
// test face for its path, else from the sound file (libsndfile), else from
// a video file; a file that cannot be read makes the item and its player
// fail. Notifications go to the default centre with the item as object.
// While a sound file (not a scripted one) plays, its decoded frames go to
// the media layer's output (KZCarLinkAudio, 16-bit) at the clock's pace,
// up to the playback position: pausing stops them, a seek skips, the end
// writes the last frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQObservable.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDQueuePlayer.h"
#include "platform/media/MDTime.h"

// The error of a failed item, under this key of the failure notification.
inline constexpr const char MDPlayerItemFailedToPlayToEndTimeErrorKey[] = "MDPlayerItemFailedToPlayToEndTimeErrorKey";

enum class MDPlayerStatus : int64_t { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
enum class MDPlayerItemStatus : int64_t { Unknown = 0, ReadyToPlay = 1, Failed = 2 };
enum class MDPlayerTimeControlStatus : int64_t { Paused = 0, WaitingToPlayAtSpecifiedRate = 1, Playing = 2 };
enum class MDPlayerActionAtItemEnd : int64_t { Advance = 0, Pause = 1, None = 2 };

class MDPlayer;

class MDPlayerItem : public KQObject {
    KQ_CLASS(MDPlayerItem, KQObject)

public:
    static std::shared_ptr<MDPlayerItem> playerItemWithURL(const KQURL& url);
    static std::shared_ptr<MDPlayerItem> playerItemWithAsset(MDAssetRef asset);

    const MDAssetRef& asset() const { return asset_; }
    // Indefinite until known.
    MDTime duration() const { return duration_.get(); }
    KQObservable<MDTime>& durationObservable() { return duration_; }
    MDPlayerItemStatus status() const { return MDPlayerItemStatus(status_.get()); }
    KQObservable<int64_t>& statusObservable() { return status_; }
    KQErrorRef error() const { return error_; }

protected:
    MDPlayerItem() = default;

private:
    friend class MDPlayer;
    friend class MDPlayerTesting;
    // Learns duration and status (once).
    void resolve();
    void fail(KQErrorRef error);

    MDAssetRef asset_;
    KQObservable<MDTime> duration_{kMDTimeIndefinite};
    KQObservable<int64_t> status_{0};
    KQErrorRef error_;
    bool resolved_ = false;
};
using MDPlayerItemRef = std::shared_ptr<MDPlayerItem>;

// Ends its observation when removed from the player or when the player goes.
class MDPlayerTimeObserver : public KQObject {
    KQ_CLASS(MDPlayerTimeObserver, KQObject)

protected:
    MDPlayerTimeObserver() = default;

private:
    friend class MDPlayer;
    bool periodic = false;
    double interval = 0;            // seconds, periodic
    std::vector<double> boundaries;  // seconds, boundary
    KQQueueRef queue;
    std::function<void(MDTime)> block;
    uint64_t generation = 0;  // of the running chain (periodic)
};
using MDPlayerTimeObserverRef = std::shared_ptr<MDPlayerTimeObserver>;

class MDPlayer : public KQObject {
    KQ_CLASS(MDPlayer, KQObject)

public:
    static std::shared_ptr<MDPlayer> init() { return playerWithPlayerItem(nullptr); }
    static std::shared_ptr<MDPlayer> playerWithPlayerItem(MDPlayerItemRef item);
    static std::shared_ptr<MDPlayer> playerWithURL(const KQURL& url);
    ~MDPlayer() override;

    const MDPlayerItemRef& currentItem() const { return item_; }
    // Time goes back to 0 for the new item; none stops playback.
    void replaceCurrentItemWithPlayerItem(MDPlayerItemRef item);

    void play() { setRate(1); }
    void pause() { setRate(0); }
    void setRate(float rate);
    float rate() const { return rate_.get(); }
    KQObservable<float>& rateObservable() { return rate_; }
    MDPlayerStatus status() const { return MDPlayerStatus(status_.get()); }
    KQObservable<int64_t>& statusObservable() { return status_; }
    MDPlayerTimeControlStatus timeControlStatus() const { return MDPlayerTimeControlStatus(timeControl_.get()); }
    KQObservable<int64_t>& timeControlStatusObservable() { return timeControl_; }
    KQErrorRef error() const { return error_; }

    MDPlayerActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
    void setActionAtItemEnd(MDPlayerActionAtItemEnd action) { actionAtItemEnd_ = action; }
    bool allowsExternalPlayback() const { return allowsExternalPlayback_; }
    void setAllowsExternalPlayback(bool allows) { allowsExternalPlayback_ = allows; }
    // A muted player's sound reaches no output; time moves as before.
    bool isMuted() const { return muted_; }
    void setMuted(bool muted) { muted_ = muted; }

    // Timescale 600; zero without an item.
    MDTime currentTime() const;
    // Clamped to the item; at once (the time of the next read).
    void seekToTime(MDTime time);

    // While time moves, every `interval` of playback the block gets the
    // current time on `queue` (the main queue when none); also once when time
    // jumps (a seek) and when playback starts or stops.
    MDPlayerTimeObserverRef addPeriodicTimeObserverForIntervalQueueUsingBlock(MDTime interval, KQQueueRef queue,
                                                                              std::function<void(MDTime)> block);
    // When playback passes one of `times`.
    MDPlayerTimeObserverRef addBoundaryTimeObserverForTimesQueueUsingBlock(const std::vector<MDTime>& times,
                                                                           KQQueueRef queue,
                                                                           std::function<void()> block);
    void removeTimeObserver(const MDPlayerTimeObserverRef& observer);

protected:
    MDPlayer() = default;

private:
    friend class MDPlayerTesting;
    double positionLocked() const;
    double durationSeconds() const;
    // Replans the end, the boundaries and the periodic chains.
    void reschedule();
    void announceTime();
    bool stillPlanned(const MDPlayerTimeObserver& observer, uint64_t generation) const;
    void itemResolved(const MDPlayerItemRef& item);
    void reachedEnd(uint64_t generation);
    void pumpSound(uint64_t generation);
    void updateTimeControl();
    void tick(const MDPlayerTimeObserverRef& observer, uint64_t generation);

    mutable std::mutex mutex_;  // position and plan; never held while calling out
    MDPlayerItemRef item_;
    KQObservable<float> rate_{0};
    KQObservable<int64_t> status_{0};
    KQObservable<int64_t> timeControl_{0};
    KQErrorRef error_;
    MDPlayerActionAtItemEnd actionAtItemEnd_ = MDPlayerActionAtItemEnd::Advance;
    bool allowsExternalPlayback_ = true;
    bool muted_ = false;
    double basePosition_ = 0;  // seconds at baseUptime_
    double baseUptime_ = 0;
    bool moving_ = false;
    uint64_t generation_ = 0;
    std::vector<MDPlayerTimeObserverRef> observers_;
    std::vector<KQObservationToken> itemTokens_;
};
using MDPlayerRef = std::shared_ptr<MDPlayer>;

struct MDPlayerMediaScript {
    std::optional<double> duration;  // seconds; none: the file decides
    KQErrorRef error;                // the item fails with it
    double delay = 0;                // seconds until the item is ready or fails
    // Known as a player takes the item (a stream whose playlist states its
    // length): ready or failed at once, `delay` unused.
    bool immediate = false;
};

class MDPlayerTesting {
public:
    // What items of this (real) path learn when a player takes them.
    static void scriptMedia(const std::string& path, MDPlayerMediaScript script);
    // The player's status as the media system would set it (with its error).
    static void setStatus(const MDPlayerRef& player, MDPlayerStatus status, KQErrorRef error = nullptr);
    // The current item fails while playing: the failure notification with the error, playback stops.
    static void failCurrentItem(const MDPlayerRef& player, KQErrorRef error);
    // Players alive now.
    static size_t livePlayerCount();
    // While held, every player's time stands still, as behind an output that has stalled: a playing
    // player stays playing at its position, and its end and boundaries wait; released, time moves on
    // from there. With `playingAt` the hold comes due when the playing player reaches that time of its
    // item (at once when it is past it or nothing plays), so a picture of it is the same in every run.
    static void holdClock(bool held, std::optional<double> playingAt = std::nullopt);
    static void reset();
};
