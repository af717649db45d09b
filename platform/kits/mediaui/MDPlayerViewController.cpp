/*
 * Shows a player's video with an owner's overlay, a play button and a status line above it, and
 * keeps track of full screen as a state. setPlayer replaces the video layer and moves the
 * observers to the new player; the state observer refreshes the status line, the end observer may
 * leave full screen. Each way out of full screen goes through _endFullScreen, which tells the
 * delegate, runs its blocks and reports back later on the main queue. Until the view loads,
 * setters only store their values, and loadView builds from them.
 */
#include "platform/kits/mediaui/MDPlayerViewController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDQueuePlayer.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGlyphs.h"

std::shared_ptr<MDPlayerViewController> MDPlayerViewController::init() {
    return std::shared_ptr<MDPlayerViewController>(new MDPlayerViewController());
}

MDPlayerViewController::~MDPlayerViewController() { KQNotificationCenter::defaultCenter().removeObserver(endObserver_); }

void MDPlayerPlaybackController::autoplay() {
    if (const auto& player = page_.player()) player->play();
}

// Only collects the blocks; _endFullScreen runs the first kind at once and the second on a later
// turn of the main queue. Blocks must be added during the delegate's call to be run.
void MDPlayerFullScreenTransition::animateAlongsideTransitionCompletion(Block alongside, Block completion) {
    if (alongside) alongside_.push_back(std::move(alongside));
    if (completion) completions_.push_back(std::move(completion));
}

void MDPlayerViewController::loadView() {
    UXViewController::loadView();
    // The video's layer first, so the overlay and the controls lie over it.
    playerLayer_ = MDPlayerLayer::playerLayerWithPlayer(player_);
    view()->layer()->addSublayer(playerLayer_);
    // Called for its effect: it puts the overlay in place before the button and the status line,
    // which therefore lie above it.
    contentOverlayView();
    _updateLazyPlayButton();
    statusLabel_ = UXLabel::initWithFrame({});
    statusLabel_->setFont(UXFont::systemFontOfSize(13));
    statusLabel_->setTextColor(UXColor::whiteColor());
    statusLabel_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0, 0.5));
    statusLabel_->layer()->setCornerRadius(4);
    statusLabel_->setClipsToBounds(true);
    statusLabel_->setTextAlignment(UXTextAlignment::Center);
    view()->addSubview(statusLabel_);
    _updateStatus();
}

void MDPlayerViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect bounds = view()->bounds();
    if (playerLayer_) playerLayer_->setFrame(bounds);
    contentOverlayView()->setFrame(bounds);
    // The play button under the middle, where a picture's labelled box keeps its label; in the middle where the
    // owner's overlay shows something of its own over the box (a poster). The status line on top.
    if (lazyPlayButton_) {
        // One visible subview is enough to count as covered; hidden ones don't.
        bool covered = false;
        for (const auto& shown : contentOverlayView()->subviews()) covered = covered || !shown->isHidden();
        // In a view 200 high starting at 0 the button's centre is at 150, or at 100 when the
        // overlay shows something.
        const double centreY = covered ? bounds.midY() : bounds.midY() + bounds.height() / 4;
        lazyPlayButton_->setFrame({bounds.midX() - kPlayButtonSide / 2, centreY - kPlayButtonSide / 2, kPlayButtonSide, kPlayButtonSide});
    }
    if (statusLabel_) {
        const double height = statusLabel_->font()->lineHeight();
        // Leaves 8 points on each side; the lower bound of 0 keeps a view narrower than 16 from
        // giving a negative width.
        statusLabel_->setFrame({bounds.x() + 8, bounds.y() + 8, std::max(0.0, bounds.width() - 16), height});
    }
}

// No value returns the line to the player's own state, while an empty string hides it even during
// playback.
void MDPlayerViewController::setStatusText(std::optional<std::string> text) {
    statusText_ = std::move(text);
    _updateStatus();
}

void MDPlayerViewController::_updateStatus() {
    if (!statusLabel_) return;
    std::string text = statusText_.value_or("");
    // The owner's text wins over the player's state. With neither a text nor a player the line is
    // empty and hidden.
    if (!statusText_ && player_) {
        switch (player_->timeControlStatus()) {
            case MDPlayerTimeControlStatus::Playing: text = "Playing"; break;
            case MDPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate: text = "Loading\u2026"; break;
            default: text = "Paused"; break;
        }
    }
    statusLabel_->setText(text);
    statusLabel_->setHidden(text.empty());
}

std::shared_ptr<UXView> MDPlayerViewController::contentOverlayView() {
    // Made once and kept, so what an owner put into it stays when setPlayer exchanges the layer
    // beneath.
    if (!contentOverlayView_) {
        contentOverlayView_ = UXView::initWithFrame({});
        view()->addSubview(contentOverlayView_);
    }
    return contentOverlayView_;
}

void MDPlayerViewController::setPlayer(MDPlayerRef player) {
    player_ = std::move(player);
    // Both observers belong to the former player and must go first, or its changes and its end
    // would still act on this page.
    KQNotificationCenter::defaultCenter().removeObserver(endObserver_);
    endObserver_ = nullptr;
    stateObservation_ = {};
    if (isViewLoaded()) {
        playerLayer_->removeFromSuperlayer();
        auto layer = MDPlayerLayer::playerLayerWithPlayer(player_);
        layer->setFrame(view()->bounds());
        // Placed directly below the overlay; added on top instead, the new layer would cover the
        // overlay and the controls.
        view()->layer()->insertSublayerBelow(layer, contentOverlayView()->layer());
        playerLayer_ = layer;
    }
    if (player_) {
        // Weak, since the page holds the player and a strong pointer in the player's observer
        // would close a ring.
        std::weak_ptr<MDPlayerViewController> weak = std::static_pointer_cast<MDPlayerViewController>(shared_from_this());
        stateObservation_ = player_->timeControlStatusObservable().addObserver(nullptr, [weak](const int64_t&, const int64_t&, void*) {
            // The label is updated on the main queue, and the status is read only then, so several
            // quick changes all end in the latest state.
            KQQueue::main()->async([weak] {
                if (auto page = weak.lock()) page->_updateStatus();
            });
        });
    }
    if (player_ && player_->currentItem()) {
        std::weak_ptr<MDPlayerViewController> weak = std::static_pointer_cast<MDPlayerViewController>(shared_from_this());
        // Limited to this player's current item, so the end of another item doesn't close the
        // page's full screen.
        endObserver_ = KQNotificationCenter::defaultCenter().addObserver<MDPlayerViewController>(
            weak, MDPlayerItemDidPlayToEndTimeNotification, player_->currentItem().get(), KQQueue::main(),
            [](MDPlayerViewController& page, const KQNotification&) {
                if (page.exitsFullScreenWhenPlaybackEnds_ && page.fullScreen_) page._endFullScreen(true, false, nullptr);
            });
    }
    if (isViewLoaded()) {
        _updateLazyPlayButton();
        _updateStatus();
    }
}

void MDPlayerViewController::setPlayButtonHandler(std::function<void()> handler) {
    playButtonHandler_ = std::move(handler);
    if (isViewLoaded()) _updateLazyPlayButton();
}

void MDPlayerViewController::_updateLazyPlayButton() {
    // Without a handler no button is created; one made earlier is hidden and can be shown again.
    if (!playButtonHandler_) {
        if (lazyPlayButton_) lazyPlayButton_->setHidden(true);
        return;
    }
    if (!lazyPlayButton_) {
        lazyPlayButton_ = UXButton::buttonWithType(UXButtonType::System);
        // A player's control reads over whatever frame or poster lies under it: the play glyph in white on a dimmed disc.
        lazyPlayButton_->setImageForState(UXGlyphNamed("RightPointingTriangle"), UXControlState::Normal);
        lazyPlayButton_->setAccessibilityIdentifier("Play");
        lazyPlayButton_->setTintColor(UXColor::whiteColor());
        lazyPlayButton_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0, 0.5));
        // Half the side turns the square into a disc.
        lazyPlayButton_->layer()->setCornerRadius(kPlayButtonSide / 2);
        std::weak_ptr<MDPlayerViewController> weak = std::static_pointer_cast<MDPlayerViewController>(shared_from_this());
        lazyPlayButton_->addActionForControlEvents(
            [weak](UXControl&) {
                // Checked again at the tap, because the handler may have been cleared or a player
                // set since the button was made.
                if (auto page = weak.lock(); page && page->playButtonHandler_ && !page->player_) page->playButtonHandler_();
            },
            UXControlEvents::TouchUpInside);
        view()->addSubview(lazyPlayButton_);
    }
    // The button stands for a player that is yet to come, so it disappears once there is one and
    // returns when the player is removed.
    lazyPlayButton_->setHidden(player_ != nullptr);
}

// Succeeds only for a page in a window that isn't in full screen already; otherwise the state
// stays as it was and the completion gets the matching error. The completion runs on a later turn
// of the main queue, never inside this call.
void MDPlayerViewController::enterFullScreenAnimatedCompletionHandler(bool, FullScreenCompletion completion) {
    KQErrorRef error;
    if (fullScreen_) {
        error = KQError::errorWithDomain(MDPlayerViewControllerErrorDomain, int64_t(MDPlayerViewControllerError::AlreadyFullScreen));
    } else if (!isViewLoaded() || !view()->window()) {
        error = KQError::errorWithDomain(MDPlayerViewControllerErrorDomain, int64_t(MDPlayerViewControllerError::NotInWindow));
    } else {
        fullScreen_ = true;
    }
    if (!completion) return;
    KQQueue::main()->async([completion = std::move(completion), error] { completion(error == nullptr, error); });
}

void MDPlayerViewController::exitFullScreenAnimatedCompletionHandler(bool animated, FullScreenCompletion completion) {
    _endFullScreen(animated, false, std::move(completion));
}

void MDPlayerViewController::_endFullScreenInteractively(bool cancelled) { _endFullScreen(true, cancelled, nullptr); }

void MDPlayerViewController::_endFullScreen(bool animated, bool cancelled, FullScreenCompletion completion) {
    if (!fullScreen_) {
        // Nothing to leave: the completion still comes, with false and no error.
        if (completion) KQQueue::main()->async([completion = std::move(completion)] { completion(false, nullptr); });
        return;
    }
    // The queued block holds the page, so it lives until the completions have run even if its
    // owner lets go.
    auto self = std::static_pointer_cast<MDPlayerViewController>(shared_from_this());
    auto transition = std::make_shared<MDPlayerFullScreenTransition>(animated);
    transition->cancelled_ = cancelled;
    // The delegate is called while the page still counts as full screen, and before the blocks are
    // run, since this is where it adds them.
    if (auto delegate = delegate_.lock()) delegate->playerViewControllerWillEndFullScreenPresentationWithAnimationCoordinator(*this, *transition);
    for (const auto& block : transition->alongside_) block(*transition);
    // A cancelled exit goes through the same calls but stays in full screen; its blocks can see
    // that in the transition, and the completion gets false.
    if (!cancelled) fullScreen_ = false;
    KQQueue::main()->async([self, transition, completion = std::move(completion)] {
        for (const auto& block : transition->completions_) block(*transition);
        if (completion) completion(!transition->cancelled_, nullptr);
    });
}
