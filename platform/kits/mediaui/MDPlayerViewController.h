#pragma once

// The full-screen player page: it shows a player's video with the system's
// playback controls. Headless: the page keeps its player and whether it
// keeps the now-playing information current; its playback controller
// starts the player on request.
//
// Embedded in another page, it can also enter and leave full screen. Entering
// needs the page's view in a window and not full screen already; its
// completion comes on the next main-queue turn. Leaving tells the delegate
// first, with a transition whose blocks run alongside and after it; an
// interactive leave can be cancelled, and then the page stays full screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/kits/mediaui/MDPlayerLayer.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

class MDPlayerViewController;

inline constexpr const char MDLayerVideoGravityResize[] = "MDLayerVideoGravityResize";
inline constexpr const char MDLayerVideoGravityResizeAspect[] = "MDLayerVideoGravityResizeAspect";
inline constexpr const char MDLayerVideoGravityResizeAspectFill[] = "MDLayerVideoGravityResizeAspectFill";

// The errors of entering full screen.
inline constexpr const char MDPlayerViewControllerErrorDomain[] = "MDPlayerViewControllerErrorDomain";
enum class MDPlayerViewControllerError : int64_t { NotInWindow = 1, AlreadyFullScreen = 2 };

// What the page's controls drive.
class MDPlayerPlaybackController {
public:
    explicit MDPlayerPlaybackController(MDPlayerViewController& page) : page_(page) {}
    // Plays the page's player, when it has one.
    void autoplay();

private:
    MDPlayerViewController& page_;
};

// One leave of full screen: blocks to run alongside it and after it; the
// blocks get the transition as their context.
class MDPlayerFullScreenTransition {
public:
    using Block = std::function<void(const MDPlayerFullScreenTransition& context)>;
    explicit MDPlayerFullScreenTransition(bool animated) : animated_(animated) {}
    void animateAlongsideTransitionCompletion(Block alongside, Block completion);
    bool isAnimated() const { return animated_; }
    bool isCancelled() const { return cancelled_; }

private:
    friend class MDPlayerViewController;
    bool animated_;
    bool cancelled_ = false;
    std::vector<Block> alongside_;
    std::vector<Block> completions_;
};

class MDPlayerViewControllerDelegate {
public:
    virtual ~MDPlayerViewControllerDelegate() = default;
    virtual void playerViewControllerWillEndFullScreenPresentationWithAnimationCoordinator(MDPlayerViewController& page,
                                                                                         MDPlayerFullScreenTransition& coordinator) {
        (void)page;
        (void)coordinator;
    }
};

class MDPlayerViewController : public UXViewController {
    KQ_CLASS(MDPlayerViewController, UXViewController)

public:
    using FullScreenCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<MDPlayerViewController> init();
    ~MDPlayerViewController() override;
    const MDPlayerRef& player() const { return player_; }
    void setPlayer(MDPlayerRef player);
    bool updatesNowPlayingInfoCenter() const { return updatesNowPlaying_; }
    void setUpdatesNowPlayingInfoCenter(bool updates) { updatesNowPlaying_ = updates; }
    MDPlayerPlaybackController& playbackController() { return playback_; }

    void loadView() override;
    // The overlay fills the view; the play button sits below its centre, the status line at its top.
    void viewDidLayoutSubviews() override;
    static constexpr double kPlayButtonSide = 60;
    std::shared_ptr<MDPlayerViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MDPlayerViewControllerDelegate>& delegate) { delegate_ = delegate; }
    bool showsPlaybackControls() const { return showsPlaybackControls_; }
    void setShowsPlaybackControls(bool shows) { showsPlaybackControls_ = shows; }
    const std::string& videoGravity() const { return videoGravity_; }
    void setVideoGravity(std::string gravity) { videoGravity_ = std::move(gravity); }
    bool exitsFullScreenWhenPlaybackEnds() const { return exitsFullScreenWhenPlaybackEnds_; }
    void setExitsFullScreenWhenPlaybackEnds(bool exits) { exitsFullScreenWhenPlaybackEnds_ = exits; }
    // Above the video, under the controls; made with the view.
    std::shared_ptr<UXView> contentOverlayView();
    // While the page has no player and a handler, its view shows a play
    // button (the play glyph, accessibility identifier "Play") that calls the handler.
    void setPlayButtonHandler(std::function<void()> handler);
    const std::shared_ptr<UXButton>& lazyPlayButton() const { return lazyPlayButton_; }
    // The layer the video shows in, under the overlay and filling the view (a picture draws its labelled box).
    const std::shared_ptr<MDPlayerLayer>& playerLayer() const { return playerLayer_; }
    // The line over the video: what the page's owner says (loading, not available) or else the
    // player's state ("Playing", "Loading…" while it waits for its item, "Paused"); empty without a player.
    void setStatusText(std::optional<std::string> text);
    const std::shared_ptr<UXLabel>& statusLabel() const { return statusLabel_; }
    void _updateStatus();

    bool isFullScreen() const { return fullScreen_; }
    void enterFullScreenAnimatedCompletionHandler(bool animated, FullScreenCompletion completion);
    void exitFullScreenAnimatedCompletionHandler(bool animated, FullScreenCompletion completion);
    // The user's swipe down out of full screen; `cancelled` when let go early.
    void _endFullScreenInteractively(bool cancelled);

protected:
    MDPlayerViewController() = default;

private:
    void _updateLazyPlayButton();
    void _endFullScreen(bool animated, bool cancelled, FullScreenCompletion completion);

    MDPlayerRef player_;
    bool updatesNowPlaying_ = true;
    MDPlayerPlaybackController playback_{*this};
    std::weak_ptr<MDPlayerViewControllerDelegate> delegate_;
    bool showsPlaybackControls_ = true;
    std::string videoGravity_ = MDLayerVideoGravityResizeAspect;
    bool exitsFullScreenWhenPlaybackEnds_ = false;
    std::shared_ptr<UXView> contentOverlayView_;
    std::function<void()> playButtonHandler_;
    std::shared_ptr<UXButton> lazyPlayButton_;
    std::shared_ptr<MDPlayerLayer> playerLayer_;
    std::shared_ptr<UXLabel> statusLabel_;
    std::optional<std::string> statusText_;
    bool fullScreen_ = false;
    KQObserverToken endObserver_;
    KQObservationToken stateObservation_;
};
