/*
 * Plays one media item per player by computing its position rather than stepping it: a base
 * position plus the clock time since then, times the rate. Changes of rate, item or status lead to
 * updateTimeControl, which rebases the position, decides whether it moves and calls reschedule.
 * That queues the end, boundary calls, periodic ticks and sound pump as delayed blocks. Each plan
 * has a generation number, and blocks carrying an older one drop out, so nothing queued has to be
 * cancelled. Scripts, open sounds and the clock that tests can hold are shared between players,
 * each behind its own mutex.
 */
#include "platform/media/MDPlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/media/KZCarLinkAudio.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {

constexpr int32_t kTimescale = 600;
// Infinity leaves the clamp in positionLocked with only its lower bound, and reschedule plans no
// end for it.
constexpr double kUnknownDuration = std::numeric_limits<double>::infinity();

struct Scripts {
    std::mutex mutex;
    std::map<std::string, MDPlayerMediaScript> byPath;
};

Scripts& scripts() {
    // Made on first use and never destroyed, so a call during process exit still finds it. The
    // reset hook is registered once, with the table it clears.
    static Scripts* made = [] {
        auto* s = new Scripts();
        kq::detail::addTestResetHook([] { MDPlayerTesting::reset(); });
        return s;
    }();
    return *made;
}

// Atomic because the last reference to a player can be dropped on an observer's queue, inside a
// block that had locked its weak pointer.
std::atomic<size_t> livePlayers{0};

MDPlayerMediaScript scriptFor(const std::string& path) {
    auto& s = scripts();
    std::lock_guard lock(s.mutex);
    auto it = s.byPath.find(path);
    // Returned as a copy, so callers hold no lock while using it. A path without a script gets the
    // defaults: no duration, no error, delay 0.
    return it == s.byPath.end() ? MDPlayerMediaScript{} : it->second;
}

KQErrorRef unreadable(const std::string& path) {
    return KQError::make(MDErrorDomain, int64_t(MDErrorCode::Unknown),
                         {{KQLocalizedDescriptionKey, "The media file could not be read."}, {KQFilePathErrorKey, path}});
}

// Seconds of the media at `path`, or the error that stops it playing.
double mediaDuration(const std::string& path, KQErrorRef* error) {
    auto script = scriptFor(path);
    // A scripted error wins over a scripted duration. The 0 returned beside an error is no
    // duration; callers test the error first.
    if (script.error) {
        *error = script.error;
        return 0;
    }
    if (script.duration) return *script.duration;
    SF_INFO info{};
    if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info)) {
        sf_close(file);
        if (info.samplerate > 0) return static_cast<double>(info.frames) / info.samplerate;
    }
    *error = unreadable(path);
    return 0;
}

// The players' clock: the uptime clock less the time a test face held it.
struct HeldClock {
    std::mutex mutex;
    bool held = false;
    double heldAt = 0;      // uptime when the hold began or begins
    double heldTotal = 0;   // seconds of every hold that has ended
};
HeldClock& heldClock() {
    static HeldClock clock;
    return clock;
}

// Every player made, for the test face that moves the playing ones.
struct Players {
    std::mutex mutex;
    std::vector<std::weak_ptr<MDPlayer>> made;
};
Players& players() {
    static Players* made = new Players();
    return *made;
}

double now() {
    auto& clock = heldClock();
    std::lock_guard lock(clock.mutex);
    const double uptime = KQClock::now(KQClockKind::Uptime);
    // A hold from uptime 100 to 103 reads as 100 throughout; on release heldTotal grows by 3, so
    // the reading at 103 is still 100 and positions don't jump. The min matters for a hold that
    // begins later: until heldAt is reached, time runs on.
    return (clock.held ? std::min(uptime, clock.heldAt) : uptime) - clock.heldTotal;
}

// A planned time came before the playback time reached it (the clock was held meanwhile).
constexpr double kEarlyTolerance = 1e-3;

// A sound file being played: its frames go to the media layer's output up to
// the playback position, at the pace the position moves. Kept beside the
// players (by address) so the player's own layout stays as it is.
struct SoundOutput {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    sf_count_t cursor = 0;  // the next frame to write
    // Room for kChunkFrames frames of interleaved samples, sized once in openSound and reused by
    // each read.
    std::vector<short> buffer;
    ~SoundOutput() {
        if (file) sf_close(file);
    }
};

// At rate 1 and 44100 Hz one interval covers 882 frames, which fits a single chunk.
constexpr double kPumpInterval = 0.02;
constexpr sf_count_t kChunkFrames = 1024;

std::mutex& soundsMutex() {
    static std::mutex m;
    return m;
}

std::map<const void*, std::shared_ptr<SoundOutput>>& sounds() {
    static std::map<const void*, std::shared_ptr<SoundOutput>> map;
    return map;
}

// The returned reference keeps the file open for the caller even if closeSound drops the entry
// meanwhile.
std::shared_ptr<SoundOutput> soundOf(const void* player) {
    std::lock_guard lock(soundsMutex());
    auto it = sounds().find(player);
    return it == sounds().end() ? nullptr : it->second;
}

void closeSound(const void* player) {
    std::lock_guard lock(soundsMutex());
    sounds().erase(player);
}

// A file the media script does not stand in for, that libsndfile reads.
void openSound(const void* player, const std::string& path) {
    // Done before the checks below, so that an early return leaves no earlier item's sound under
    // this player.
    closeSound(player);
    if (const auto script = scriptFor(path); script.duration || script.error) return;
    auto sound = std::make_shared<SoundOutput>();
    sound->file = sf_open(path.c_str(), SFM_READ, &sound->info);
    // Returning drops the last reference, and the destructor closes a file that did open. The
    // player's time does not depend on this, so playback goes on without sound.
    if (!sound->file || sound->info.samplerate <= 0 || sound->info.channels <= 0) return;
    const auto channels = static_cast<uint32_t>(sound->info.channels);
    KZStreamBasicDescription format{};
    format.sampleRate = sound->info.samplerate;
    format.formatID = 0x6C70636D;  // 'lpcm'
    format.formatFlags = 0xC;      // signed integer, packed
    // Two bytes per sample and one frame per packet: stereo gives 4 bytes for both.
    format.bytesPerFrame = format.bytesPerPacket = 2 * channels;
    format.framesPerPacket = 1;
    format.channelsPerFrame = channels;
    format.bitsPerChannel = 16;
    if (KZCarLinkAudio::openOutput(format) != 0) return;
    sound->buffer.resize(static_cast<size_t>(kChunkFrames) * channels);
    std::lock_guard lock(soundsMutex());
    // Stored only once the file, the output and the buffer are ready, so an entry that is found
    // can be read from at once.
    sounds()[player] = std::move(sound);
}

sf_count_t frameAt(const SoundOutput& sound, double seconds) {
    // Half a second at 44100 Hz is frame 22050. Negative times count as 0 and the result stops at
    // the file's frame count, so no read is asked for past the end.
    const auto frame = static_cast<sf_count_t>(std::llround(std::max(0.0, seconds) * sound.info.samplerate));
    return std::min(frame, sound.info.frames);
}

// Writes the frames from the cursor up to `seconds`.
void renderSound(const void* player, double seconds) {
    auto sound = soundOf(player);
    if (!sound) return;
    const sf_count_t target = frameAt(*sound, seconds);
    // While muted the cursor still follows the position; otherwise unmuting would first write out
    // everything that had passed in silence.
    if (static_cast<const MDPlayer*>(player)->isMuted() && sound->cursor < target) {
        sf_seek(sound->file, target, SEEK_SET);
        sound->cursor = target;
    }
    while (sound->cursor < target) {
        // A longer gap is written in pieces: 2500 frames go as 1024, 1024 and 452. A target at or
        // behind the cursor writes nothing.
        const sf_count_t want = std::min(kChunkFrames, target - sound->cursor);
        const sf_count_t got = sf_readf_short(sound->file, sound->buffer.data(), want);
        // A read that yields nothing would leave the cursor in place and the loop without an end.
        if (got <= 0) break;
        // The size is in bytes: 1024 stereo frames are 1024 * 2 * 2 = 4096.
        KZCarLinkAudio::write(sound->buffer.data(), static_cast<size_t>(got) * 2 * sound->info.channels,
                              static_cast<uint32_t>(got));
        sound->cursor += got;
    }
}

// After a seek: the frames skipped are never written.
void moveSoundCursor(const void* player, double seconds) {
    auto sound = soundOf(player);
    if (!sound) return;
    const sf_count_t frame = frameAt(*sound, seconds);
    // The cursor must match the file's own read position, so it changes only when the seek
    // succeeded.
    if (sf_seek(sound->file, frame, SEEK_SET) >= 0) sound->cursor = frame;
}

}  // namespace

// ---- assets

struct MDAsset::Loading {
    // Guards the fields below, which the loading queue writes while other threads may read them
    // through the asset.
    std::mutex mutex;
    MDKeyValueStatus status = MDKeyValueStatus::Unknown;
    MDTime duration = kMDTimeIndefinite;
    KQErrorRef error;
};

std::shared_ptr<MDAsset::Loading> MDAsset::makeLoading() { return std::make_shared<Loading>(); }

void MDAsset::loadValuesAsynchronouslyForKeysCompletionHandler(const std::vector<std::string>& keys,
                                                               std::function<void()> handler) const {
    static KQQueueRef queue = KQQueue::serial("com.orvane.media.asset-loading");
    bool wantsDuration = std::find(keys.begin(), keys.end(), "duration") != keys.end();
    {
        std::lock_guard lock(loading_->mutex);
        // Only the first request shows as Loading; a repeated one leaves Loaded or Failed visible
        // while the value is read again.
        if (wantsDuration && loading_->status == MDKeyValueStatus::Unknown) loading_->status = MDKeyValueStatus::Loading;
    }
    std::string path = url_.path();
    // The block holds the loading state itself, not the asset, so it can finish after the asset is
    // gone. The handler runs on this queue once the lock is released, so it may ask the asset for
    // its status.
    queue->after(scriptFor(path).delay, [loading = loading_, path, wantsDuration, handler = std::move(handler)] {
        if (wantsDuration) {
            KQErrorRef error;
            double seconds = mediaDuration(path, &error);
            std::lock_guard lock(loading->mutex);
            loading->error = error;
            loading->status = error ? MDKeyValueStatus::Failed : MDKeyValueStatus::Loaded;
            loading->duration = error ? kMDTimeIndefinite : MDTimeMakeWithSeconds(seconds, kTimescale);
        }
        if (handler) handler();
    });
}

MDKeyValueStatus MDAsset::statusOfValueForKeyError(const std::string& key, KQErrorRef* error) const {
    // Other keys are not tracked, and for them *error is left untouched.
    if (key != "duration") return MDKeyValueStatus::Unknown;
    std::lock_guard lock(loading_->mutex);
    if (error) *error = loading_->error;
    return loading_->status;
}

MDTime MDAsset::durationTime() const {
    std::lock_guard lock(loading_->mutex);
    return loading_->duration;
}

// ---- items

std::shared_ptr<MDPlayerItem> MDPlayerItem::playerItemWithURL(const KQURL& url) {
    return playerItemWithAsset(MDAsset::assetWithURL(url));
}

std::shared_ptr<MDPlayerItem> MDPlayerItem::playerItemWithAsset(MDAssetRef asset) {
    if (!asset) return nullptr;
    auto item = std::shared_ptr<MDPlayerItem>(new MDPlayerItem());
    item->asset_ = std::move(asset);
    return item;
}

void MDPlayerItem::resolve() {
    if (resolved_) return;
    // Set before anything is announced, so an observer of the item that leads back here does not
    // resolve it twice.
    resolved_ = true;
    KQErrorRef error;
    double seconds = mediaDuration(asset_->URL().path(), &error);
    if (error) {
        fail(error);
        return;
    }
    // The duration comes before the status, so whoever hears ReadyToPlay can already read it.
    duration_.set(MDTimeMakeWithSeconds(seconds, kTimescale));
    status_.set(int64_t(MDPlayerItemStatus::ReadyToPlay));
}

void MDPlayerItem::fail(KQErrorRef error) {
    // Also marks the item resolved: one failed before its delay ran out stays failed when the
    // delayed resolve arrives.
    resolved_ = true;
    error_ = std::move(error);
    status_.set(int64_t(MDPlayerItemStatus::Failed));
}

// ---- players

std::shared_ptr<MDPlayer> MDPlayer::playerWithPlayerItem(MDPlayerItemRef item) {
    auto player = std::shared_ptr<MDPlayer>(new MDPlayer());
    ++livePlayers;
    {
        auto& all = players();
        std::lock_guard lock(all.mutex);
        // Entries of destroyed players are swept whenever a new one is made, which keeps the list
        // from growing without end.
        std::erase_if(all.made, [](const auto& made) { return made.expired(); });
        all.made.push_back(player);
    }
    // Needs shared_from_this, so it can run only once a shared_ptr owns the player. A null item
    // equals the initial one and returns at once.
    player->replaceCurrentItemWithPlayerItem(std::move(item));
    return player;
}

std::shared_ptr<MDPlayer> MDPlayer::playerWithURL(const KQURL& url) {
    return playerWithPlayerItem(MDPlayerItem::playerItemWithURL(url));
}

MDPlayer::~MDPlayer() {
    // Sounds are keyed by address, and a later player could be given the same one and find this
    // file.
    closeSound(this);
    --livePlayers;
}

double MDPlayer::durationSeconds() const {
    if (!item_) return 0;
    MDTime d = item_->duration();
    return MDTimeIsNumeric(d) ? MDTimeGetSeconds(d) : kUnknownDuration;
}

double MDPlayer::positionLocked() const {
    // The caller holds mutex_. With base 10 taken at time 50 and rate 2, time 53 gives 10 + 3 * 2
    // = 16. Without an item the duration is 0, and so is the position.
    double position = basePosition_;
    if (moving_) position += (now() - baseUptime_) * rate_.get();
    return std::clamp(position, 0.0, durationSeconds());
}

MDTime MDPlayer::currentTime() const {
    std::lock_guard lock(mutex_);
    if (!item_) return kMDTimeZero;
    return MDTimeMakeWithSeconds(positionLocked(), kTimescale);
}

void MDPlayer::replaceCurrentItemWithPlayerItem(MDPlayerItemRef item) {
    // Setting the item already in place does nothing; in particular it does not rewind.
    if (item == item_) return;
    closeSound(this);
    {
        std::lock_guard lock(mutex_);
        item_ = item;
        basePosition_ = 0;
        baseUptime_ = now();
    }
    if (item && !item->resolved_ && scriptFor(item->asset()->URL().path()).immediate) item->resolve();
    if (item && !item->resolved_) {
        // Weak references, so a waiting load keeps neither the player nor the item alive. The item
        // is resolved even if the player has gone, as another player may hold it.
        std::weak_ptr<MDPlayer> weakSelf = std::static_pointer_cast<MDPlayer>(shared_from_this());
        std::weak_ptr<MDPlayerItem> weakItem = item;
        KQQueue::main()->after(scriptFor(item->asset()->URL().path()).delay, [weakSelf, weakItem] {
            auto item = weakItem.lock();
            if (!item) return;
            item->resolve();
            if (auto self = weakSelf.lock()) self->itemResolved(item);
        });
    } else if (item) {
        itemResolved(item);
        return;
    }
    updateTimeControl();
}

void MDPlayer::itemResolved(const MDPlayerItemRef& item) {
    // The item may have been replaced while its delay ran; its late result must not touch the new
    // one.
    if (item != item_) return;
    if (item->status() == MDPlayerItemStatus::Failed) {
        error_ = item->error();
        status_.set(int64_t(MDPlayerStatus::Failed));
    } else if (status() == MDPlayerStatus::Unknown) {
        status_.set(int64_t(MDPlayerStatus::ReadyToPlay));
    }
    // Must come before updateTimeControl, whose reschedule starts the pump only if a sound is
    // already open.
    if (item->status() == MDPlayerItemStatus::ReadyToPlay) openSound(this, item->asset()->URL().path());
    updateTimeControl();
}

void MDPlayer::setRate(float rate) {
    double position;
    {
        std::lock_guard lock(mutex_);
        // Settles the time played so far at the old rate. Without this, 4 seconds played at rate 1
        // would count as 8 once the rate became 2.
        position = basePosition_ = positionLocked();
        baseUptime_ = now();
    }
    renderSound(this, position);
    rate_.set(rate);
    updateTimeControl();
}

void MDPlayer::updateTimeControl() {
    auto control = MDPlayerTimeControlStatus::Paused;
    if (rate_.get() != 0) {
        // With a rate set but the item or player not ready, the state is waiting: the position
        // stands still until itemResolved or a status change comes back here.
        bool ready = item_ && item_->status() == MDPlayerItemStatus::ReadyToPlay && status() == MDPlayerStatus::ReadyToPlay;
        control = ready ? MDPlayerTimeControlStatus::Playing : MDPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate;
    }
    double position;
    {
        std::lock_guard lock(mutex_);
        position = basePosition_ = positionLocked();
        baseUptime_ = now();
        // At the end already: nothing moves until a seek.
        moving_ = control == MDPlayerTimeControlStatus::Playing;
    }
    renderSound(this, position);
    const bool changed = timeControl_.get() != int64_t(control);
    timeControl_.set(int64_t(control));
    // Has to run before announceTime, which takes the current generation; a replan after it would
    // make the queued announcements stale.
    reschedule();
    if (changed) announceTime();
}

void MDPlayer::seekToTime(MDTime time) {
    double from, to;
    {
        std::lock_guard lock(mutex_);
        from = positionLocked();
        // A time that is not numeric seeks to the start. Others are clamped: 90 in a 60-second
        // item becomes 60.
        double seconds = MDTimeIsNumeric(time) ? MDTimeGetSeconds(time) : 0;
        to = basePosition_ = std::clamp(seconds, 0.0, durationSeconds());
        baseUptime_ = now();
    }
    // Sound up to the old position is written before the cursor jumps, so the last stretch before
    // the seek is not lost.
    renderSound(this, from);
    moveSoundCursor(this, to);
    reschedule();
    announceTime();
}

// Whether a call planned at `generation` still stands: nothing replanned since and the observer not removed.
bool MDPlayer::stillPlanned(const MDPlayerTimeObserver& observer, uint64_t generation) const {
    std::lock_guard lock(mutex_);
    if (generation_ != generation) return false;
    return std::any_of(observers_.begin(), observers_.end(), [&](const auto& kept) { return kept.get() == &observer; });
}

// Time jumped, or playback started or stopped: each periodic observer hears the time once, as it
// stands when the queue gets to it, unless a later change has already replanned.
void MDPlayer::announceTime() {
    std::vector<MDPlayerTimeObserverRef> periodic;
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
        // Collected under the lock but queued after it, since the blocks run the observers' code
        // and that may call back into the player.
        for (const auto& observer : observers_)
            if (observer->periodic) periodic.push_back(observer);
    }
    std::weak_ptr<MDPlayer> weakSelf = std::static_pointer_cast<MDPlayer>(shared_from_this());
    for (const auto& observer : periodic) {
        std::weak_ptr<MDPlayerTimeObserver> weakObserver = observer;
        observer->queue->async([weakSelf, weakObserver, generation] {
            auto self = weakSelf.lock();
            auto observer = weakObserver.lock();
            if (self && observer && self->stillPlanned(*observer, generation)) observer->block(self->currentTime());
        });
    }
}

void MDPlayer::reschedule() {
    std::weak_ptr<MDPlayer> weakSelf = std::static_pointer_cast<MDPlayer>(shared_from_this());
    std::lock_guard lock(mutex_);
    // Raised even when nothing is planned below: this is what retires the blocks of the previous
    // plan. The mutex is not recursive, so callers must have released it.
    uint64_t generation = ++generation_;
    float rate = rate_.get();
    // The delays below divide by the rate, so only a positive one can be planned.
    if (!moving_ || rate <= 0) return;
    double position = positionLocked();
    double duration = durationSeconds();
    if (soundOf(this)) KQQueue::main()->after(kPumpInterval, [weakSelf, generation] {
        if (auto self = weakSelf.lock()) self->pumpSound(generation);
    });
    // Playback seconds become clock seconds by dividing by the rate: from 10 to an end at 70 at
    // rate 2 takes 30.
    if (std::isfinite(duration))
        KQQueue::main()->after(std::max(0.0, (duration - position) / rate),
                               [weakSelf, generation] {
                                   if (auto self = weakSelf.lock()) self->reachedEnd(generation);
                               });
    for (const auto& observer : observers_) {
        if (observer->periodic) {
            observer->generation = generation;
            KQQueueRef queue = observer->queue;
            std::weak_ptr<MDPlayerTimeObserver> weakObserver = observer;
            queue->after(observer->interval / rate, [weakSelf, weakObserver, generation] {
                auto self = weakSelf.lock();
                auto observer = weakObserver.lock();
                if (self && observer) self->tick(observer, generation);
            });
            continue;
        }
        for (double boundary : observer->boundaries) {
            // A boundary at the current position counts as passed, so a replan does not fire it
            // again; one exactly at the end is kept.
            if (boundary <= position || boundary > duration) continue;
            std::weak_ptr<MDPlayerTimeObserver> weakObserver = observer;
            observer->queue->after((boundary - position) / rate, [weakSelf, weakObserver, generation, boundary] {
                auto self = weakSelf.lock();
                auto observer = weakObserver.lock();
                if (!self || !observer || !self->stillPlanned(*observer, generation)) return;
                // The delay passed but the position lags, as after a hold. Replanning measures the
                // remaining distance afresh instead of calling too soon.
                if (MDTimeGetSeconds(self->currentTime()) < boundary - kEarlyTolerance) return self->reschedule();
                observer->block(kMDTimeInvalid);
            });
        }
    }
}

void MDPlayer::tick(const MDPlayerTimeObserverRef& observer, uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        // Passes only for the chain started by the latest reschedule, so an observer never has two
        // chains ticking.
        if (generation_ != generation || observer->generation != generation) return;
    }
    observer->block(currentTime());
    std::weak_ptr<MDPlayer> weakSelf = std::static_pointer_cast<MDPlayer>(shared_from_this());
    std::weak_ptr<MDPlayerTimeObserver> weakObserver = observer;
    float rate = rate_.get();
    if (rate <= 0) return;
    // Keeps the old generation on purpose: if the block changed the rate or sought, reschedule has
    // started a new chain and this next tick drops out.
    observer->queue->after(observer->interval / rate, [weakSelf, weakObserver, generation] {
        auto self = weakSelf.lock();
        auto observer = weakObserver.lock();
        if (self && observer) self->tick(observer, generation);
    });
}

void MDPlayer::pumpSound(uint64_t generation) {
    double position;
    {
        std::lock_guard lock(mutex_);
        // A chain like the ticks: it ends by itself when the plan changes or the position stops.
        if (generation_ != generation || !moving_) return;
        position = positionLocked();
    }
    renderSound(this, position);
    std::weak_ptr<MDPlayer> weakSelf = std::static_pointer_cast<MDPlayer>(shared_from_this());
    KQQueue::main()->after(kPumpInterval, [weakSelf, generation] {
        if (auto self = weakSelf.lock()) self->pumpSound(generation);
    });
}

void MDPlayer::reachedEnd(uint64_t generation) {
    MDPlayerItemRef item;
    double end;
    {
        // A unique_lock, because the early case must release the mutex before reschedule takes it
        // again.
        std::unique_lock lock(mutex_);
        if (generation_ != generation || !item_) return;
        if (positionLocked() < durationSeconds() - kEarlyTolerance) {
            lock.unlock();
            reschedule();
            return;
        }
        // Kept for the notification, since Advance removes the item from the player before it is
        // posted.
        item = item_;
        end = basePosition_ = durationSeconds();
        baseUptime_ = now();
        moving_ = false;
    }
    renderSound(this, end);
    // The action at the end is taken before the end is told, so listeners see the player stopped.
    switch (actionAtItemEnd_) {
    case MDPlayerActionAtItemEnd::Pause:
        setRate(0);
        break;
    case MDPlayerActionAtItemEnd::Advance:
        setRate(0);
        // With Advance, listeners of the end therefore find no current item and a current time of
        // zero.
        replaceCurrentItemWithPlayerItem(nullptr);
        break;
    case MDPlayerActionAtItemEnd::None:
        // moving_ is already false, so this plans nothing and only retires the pending blocks,
        // while the rate stays as it was.
        reschedule();
        break;
    }
    KQNotificationCenter::defaultCenter().postNotificationName(MDPlayerItemDidPlayToEndTimeNotification, item.get());
}

MDPlayerTimeObserverRef MDPlayer::addPeriodicTimeObserverForIntervalQueueUsingBlock(MDTime interval, KQQueueRef queue,
                                                                                     std::function<void(MDTime)> block) {
    auto observer = std::shared_ptr<MDPlayerTimeObserver>(new MDPlayerTimeObserver());
    observer->periodic = true;
    // The lower limit keeps a zero interval from queueing ticks without any pause between them.
    observer->interval = std::max(MDTimeGetSeconds(interval), 0.001);
    observer->queue = queue ? queue : KQQueue::main();
    observer->block = std::move(block);
    {
        std::lock_guard lock(mutex_);
        observers_.push_back(observer);
    }
    // Replans for the whole player: during playback the other periodic observers also count their
    // interval anew from here.
    reschedule();
    return observer;
}

MDPlayerTimeObserverRef MDPlayer::addBoundaryTimeObserverForTimesQueueUsingBlock(const std::vector<MDTime>& times,
                                                                                  KQQueueRef queue,
                                                                                  std::function<void()> block) {
    auto observer = std::shared_ptr<MDPlayerTimeObserver>(new MDPlayerTimeObserver());
    for (MDTime t : times) observer->boundaries.push_back(MDTimeGetSeconds(t));
    observer->queue = queue ? queue : KQQueue::main();
    // Wrapped to share the periodic block's type; the time passed in is ignored.
    observer->block = [block = std::move(block)](MDTime) { block(); };
    {
        std::lock_guard lock(mutex_);
        observers_.push_back(observer);
    }
    reschedule();
    return observer;
}

void MDPlayer::removeTimeObserver(const MDPlayerTimeObserverRef& observer) {
    std::lock_guard lock(mutex_);
    if (!observer) return;
    // Plans are numbered from 1, so 0 matches none and a tick already queued for this observer
    // does nothing.
    observer->generation = 0;
    std::erase(observers_, observer);
}

// ---- test face

void MDPlayerTesting::scriptMedia(const std::string& path, MDPlayerMediaScript script) {
    auto& s = scripts();
    std::lock_guard lock(s.mutex);
    s.byPath[path] = std::move(script);
}

void MDPlayerTesting::setStatus(const MDPlayerRef& player, MDPlayerStatus status, KQErrorRef error) {
    // Stored before the status, so observers of the status can read the error.
    player->error_ = std::move(error);
    player->status_.set(int64_t(status));
    player->updateTimeControl();
}

void MDPlayerTesting::failCurrentItem(const MDPlayerRef& player, KQErrorRef error) {
    auto item = player->currentItem();
    if (!item) return;
    // The item fails first, so the player is already stopped and the item's error readable when
    // the notification goes out. The player's own status is left alone.
    item->fail(error);
    player->setRate(0);
    KQDictionary info;
    if (error) info.set(MDPlayerItemFailedToPlayToEndTimeErrorKey, KQValue(std::shared_ptr<const KQObject>(error)));
    KQNotificationCenter::defaultCenter().postNotificationName(MDPlayerItemFailedToPlayToEndTimeNotification, item.get(),
                                                               info);
}

size_t MDPlayerTesting::livePlayerCount() { return livePlayers.load(); }

void MDPlayerTesting::holdClock(bool held, std::optional<double> playingAt) {
    // The hold comes due when the first playing player reaches `playingAt`, at once without one.
    double delay = 0;
    if (held && playingAt) {
        auto& all = players();
        std::lock_guard lock(all.mutex);
        for (const auto& made : all.made) {
            auto player = made.lock();
            if (!player) continue;
            std::lock_guard playerLock(player->mutex_);
            const float rate = player->rate_.get();
            if (!player->moving_ || rate <= 0) continue;
            // For a target of 12 with the player at 10 and rate 2, the hold begins in 1 second; a
            // target already passed gives 0.
            delay = std::max(0.0, (*playingAt - player->positionLocked()) / rate);
            break;
        }
    }
    // Taken only after the search above, since positionLocked locks this same mutex through now().
    auto& clock = heldClock();
    std::lock_guard lock(clock.mutex);
    // A second hold keeps the first one's start, and a release without a hold changes nothing.
    if (held == clock.held) return;
    const double uptime = KQClock::now(KQClockKind::Uptime);
    // May lie in the future. If the release comes before then, the difference is negative and
    // counts as 0, because time never stood still.
    if (held) clock.heldAt = uptime + delay;
    else clock.heldTotal += std::max(0.0, uptime - clock.heldAt);
    clock.held = held;
}

void MDPlayerTesting::reset() {
    // Ends a hold but keeps heldTotal, so players still alive see their time continue rather than
    // jump.
    holdClock(false);
    auto& s = scripts();
    std::lock_guard lock(s.mutex);
    s.byPath.clear();
}
