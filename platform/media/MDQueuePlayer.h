#pragma once

// A queue player of one sound file: it plays on the virtual clock for the
// file's length and then posts its end; a file that cannot be read posts
// the failure instead. The test face interrupts a playing player (as a call
// would). Notifications go to the default centre with the player as object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/media/MDAudioSession.h"

extern const char* const MDPlayerItemDidPlayToEndTimeNotification;
extern const char* const MDPlayerItemFailedToPlayToEndTimeNotification;
extern const char* const MDPlayerPlaybackWasInterruptedNotification;

class MDQueuePlayer : public KQObject {
    KQ_CLASS(MDQueuePlayer, KQObject)

public:
    static std::shared_ptr<MDQueuePlayer> playerWithURL(const KQURL& url);
    ~MDQueuePlayer() override;

    const KQURL& url() const { return url_; }
    void setClientName(std::string name) { clientName_ = std::move(name); }
    const std::string& clientName() const { return clientName_; }
    void setAudioSession(MDAudioSessionRef session) { session_ = std::move(session); }
    const MDAudioSessionRef& audioSession() const { return session_; }
    void setClientPriority(int64_t priority) { priority_ = priority; }
    int64_t clientPriority() const { return priority_; }

    // From the start; a player that ended plays again.
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    // The file's length in seconds; 0 when it cannot be read.
    double duration() const { return duration_; }

    // Stops and posts `notification` (the end, the failure or an interruption).
    void finish(const char* notification);

protected:
    explicit MDQueuePlayer(KQURL url) : url_(std::move(url)) {}

private:
    KQURL url_;
    std::string clientName_;
    MDAudioSessionRef session_;
    int64_t priority_ = 0;
    double duration_ = 0;
    bool playing_ = false;
    uint64_t generation_ = 0;
};

struct MDQueuePlayerPlay {
    std::string path;
    std::string clientName;
    std::string session;  // the audio session's name ("" without one)
    std::string category;
    int64_t priority;
};

class MDQueuePlayerTesting {
public:
    // Each play, in order.
    static std::vector<MDQueuePlayerPlay> plays();
    static size_t playingCount();
    // Every playing player stops and posts the interruption.
    static void interruptPlaying();
    static void reset();
};
