#pragma once

// The full-screen player page: it shows a player's video with the system's
// playback controls. Headless: the page keeps its player and whether it
// keeps the now-playing information current; its playback controller
// starts the player on request.

#include <memory>

#include "platform/media/MDPlayer.h"
#include "platform/ui/UXViewController.h"

class MDPlayerViewController;

// What the page's controls drive.
class MDPlayerPlaybackController {
public:
    explicit MDPlayerPlaybackController(MDPlayerViewController& page) : page_(page) {}
    // Plays the page's player, when it has one.
    void autoplay();

private:
    MDPlayerViewController& page_;
};

class MDPlayerViewController : public UXViewController {
    KQ_CLASS(MDPlayerViewController, UXViewController)

public:
    static std::shared_ptr<MDPlayerViewController> init();
    const MDPlayerRef& player() const { return player_; }
    void setPlayer(MDPlayerRef player) { player_ = std::move(player); }
    bool updatesNowPlayingInfoCenter() const { return updatesNowPlaying_; }
    void setUpdatesNowPlayingInfoCenter(bool updates) { updatesNowPlaying_ = updates; }
    MDPlayerPlaybackController& playbackController() { return playback_; }

protected:
    MDPlayerViewController() = default;

private:
    MDPlayerRef player_;
    bool updatesNowPlaying_ = true;
    MDPlayerPlaybackController playback_{*this};
};
