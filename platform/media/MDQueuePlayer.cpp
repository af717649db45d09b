/*
 * Playing here makes no sound: a start records the play, marks the player as playing and schedules
 * a block on the main queue that ends it after the file's length, measured once at creation. The
 * record of plays and the weakly held playing players are shared by the whole process behind one
 * mutex, and the test class reads them. Natural ends, failures and interruptions all go through
 * finish(), which stops the player before it posts.
 */
#include "platform/media/MDQueuePlayer.h"

#include <sndfile.h>

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"

const char* const MDPlayerItemDidPlayToEndTimeNotification = "MDPlayerItemDidPlayToEndTimeNotification";
const char* const MDPlayerItemFailedToPlayToEndTimeNotification = "MDPlayerItemFailedToPlayToEndTimeNotification";
const char* const MDPlayerPlaybackWasInterruptedNotification = "MDPlayerPlaybackWasInterruptedNotification";

namespace {

struct Players {
    std::mutex mutex;
    std::vector<MDQueuePlayerPlay> plays;
    std::vector<std::weak_ptr<MDQueuePlayer>> playing;
};

Players& players() {
    // Never deleted, so it stays usable while other statics are being destroyed.
    static Players* made = [] {
        auto* state = new Players();
        kq::detail::addTestResetHook([] { MDQueuePlayerTesting::reset(); });
        return state;
    }();
    return *made;
}

KQ_LOG_HANDLE(playerLog, "com.kq.media", "player")

constexpr size_t kKept = 256;

// Frames over sample rate: 88200 frames at 44100 Hz give 2 s. A result of 0 makes play() take the
// failure path.
double lengthOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    return info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
}

}  // namespace

std::shared_ptr<MDQueuePlayer> MDQueuePlayer::playerWithURL(const KQURL& url) {
    // make_shared cannot reach the protected constructor.
    auto player = std::shared_ptr<MDQueuePlayer>(new MDQueuePlayer(url));
    player->duration_ = url.isFileURL() ? lengthOf(url.path()) : 0;
    return player;
}

MDQueuePlayer::~MDQueuePlayer() = default;

void MDQueuePlayer::play() {
    auto self = std::static_pointer_cast<MDQueuePlayer>(shared_from_this());
    // Ties the scheduled block to this start. Both play() and pause() raise the number, so play,
    // pause, play ends at 3 and the block that captured 1 does nothing.
    const uint64_t generation = ++generation_;
    playing_ = true;
    {
        auto& st = players();
        std::lock_guard lock(st.mutex);
        // With 256 records kept, the 257th play pushes out the oldest.
        if (st.plays.size() >= kKept) st.plays.erase(st.plays.begin());
        st.plays.push_back({url_.path(), clientName_, session_ ? session_->name() : std::string(),
                            session_ ? session_->category() : std::string(), priority_});
        st.playing.push_back(self);
    }
    KQLogDefault(playerLog(), "%{public}@ plays %{public}@ for %.2f s", clientName_, url_.path(), duration_);
    // A waiting block does not keep the player alive; one released before its end posts nothing.
    std::weak_ptr<MDQueuePlayer> weak = self;
    if (duration_ <= 0) {
        // Queued, not posted from here, so the failure arrives by the same route as a normal end.
        KQQueue::main()->async([weak, generation] {
            auto player = weak.lock();
            if (player && player->generation_ == generation) player->finish(MDPlayerItemFailedToPlayToEndTimeNotification);
        });
        return;
    }
    KQQueue::main()->after(duration_, [weak, generation] {
        auto player = weak.lock();
        if (player && player->generation_ == generation) player->finish(MDPlayerItemDidPlayToEndTimeNotification);
    });
}

void MDQueuePlayer::pause() {
    ++generation_;
    playing_ = false;
    auto& st = players();
    std::lock_guard lock(st.mutex);
    // Entries of destroyed players are swept out as well, since the destructor removes none.
    st.playing.erase(std::remove_if(st.playing.begin(), st.playing.end(),
                                    [this](const std::weak_ptr<MDQueuePlayer>& p) {
                                        auto strong = p.lock();
                                        return !strong || strong.get() == this;
                                    }),
                     st.playing.end());
}

void MDQueuePlayer::finish(const char* notification) {
    // Stopping first lets an observer see isPlaying() false and call play() again without this
    // call undoing it.
    pause();
    KQNotificationCenter::defaultCenter().postNotificationName(notification, this);
}

std::vector<MDQueuePlayerPlay> MDQueuePlayerTesting::plays() {
    auto& st = players();
    std::lock_guard lock(st.mutex);
    return st.plays;
}

size_t MDQueuePlayerTesting::playingCount() {
    auto& st = players();
    std::lock_guard lock(st.mutex);
    size_t n = 0;
    for (const auto& p : st.playing) n += !p.expired();
    return n;
}

void MDQueuePlayerTesting::interruptPlaying() {
    // Strong references are gathered under the lock but finished outside it, because finish()
    // takes the same mutex through pause().
    std::vector<std::shared_ptr<MDQueuePlayer>> playing;
    {
        auto& st = players();
        std::lock_guard lock(st.mutex);
        for (const auto& p : st.playing)
            if (auto strong = p.lock()) playing.push_back(strong);
    }
    for (const auto& player : playing)
        KQQueue::main()->async([player] { player->finish(MDPlayerPlaybackWasInterruptedNotification); });
}

void MDQueuePlayerTesting::reset() {
    auto& st = players();
    std::lock_guard lock(st.mutex);
    st.plays.clear();
    st.playing.clear();
}
