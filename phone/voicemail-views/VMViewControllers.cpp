/*
 * Connects an audio player to its on-screen controls through layers of view controllers. The
 * lowest layer handles notifications and an overlay for missing content; the next translates
 * player reports into control updates and control requests into player commands, reaching both
 * sides through virtual getters that may return null. The layer above creates the pair on demand
 * and joins them when its view loads, and the last adds a URL and fills the screen with the
 * controls. Set-up runs after a shared_ptr owns the object, since later steps hand out pointers to
 * it.
 */
#include "phone/voicemail-views/VMViewControllers.h"

#include "phone/shared/PHPreferences.h"
#include "platform/core/KQUnavailable.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(PHViewController)
KQ_REGISTER_CLASS(VMViewController)
KQ_REGISTER_CLASS(VMPlayerViewController)
KQ_REGISTER_CLASS(VMPlayerControlsViewController)

// ---- PHViewController

std::shared_ptr<PHViewController> PHViewController::init()
{
    auto controller = std::shared_ptr<PHViewController>(new PHViewController());
    controller->_initPHViewController();
    return controller;
}

void PHViewController::_initPHViewController()
{
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    commonInit();
}

PHViewController::~PHViewController()
{
    // The handlers' weak pointers have expired by now, so they would do nothing; removal keeps
    // dead registrations from piling up in the notification centre.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// The closure holds the controller weakly. A strong capture would keep it alive through its own
// registration, and the destructor that removes the registration would not run. It needs
// shared_from_this, so it cannot be called from a constructor.
void PHViewController::observe(const char* name, void (PHViewController::*handler)(const KQNotification&))
{
    std::weak_ptr<PHViewController> weak = kq::as<PHViewController>(shared_from_this());
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        name, nullptr, nullptr, [weak, handler](const KQNotification& n) {
            // The locked pointer also keeps the controller alive until the handler returns.
            if (auto self = weak.lock()) ((*self).*handler)(n);
        }));
}

void PHViewController::commonInit()
{
    whitePointAdaptivityStyle_ = 0;
    setTabBarItem(PHTabBarItemForController(this));
}

// Creates the overlay transparent, hidden and outside the view tree; setContentUnavailableAnimated
// is what attaches and reveals it. The background colour is taken from the root view once, at
// creation.
const std::shared_ptr<UXContentUnavailableView>& PHViewController::contentUnavailableView()
{
    if (!contentUnavailableView_) {
        auto root = view();
        contentUnavailableView_ = UXContentUnavailableView::initWithFrameTitleStyle(root->bounds(), contentUnavailableViewTitle_, 1);
        contentUnavailableView_->setAlpha(0);
        contentUnavailableView_->setHidden(true);
        // Flexible width and height make the overlay follow the root view's size. The casts are
        // there because a scoped enum has no built-in bitwise or.
        contentUnavailableView_->setAutoresizingMask(static_cast<UXViewAutoresizing>(
            static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) | static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
        contentUnavailableView_->setBackgroundColor(root->backgroundColor());
    }
    return contentUnavailableView_;
}

// The title is kept even while no overlay exists, and contentUnavailableView() passes it on when
// it creates one.
void PHViewController::setContentUnavailableViewTitle(std::string title)
{
    if (title == contentUnavailableViewTitle_) return;
    contentUnavailableViewTitle_ = std::move(title);
    if (contentUnavailableView_) contentUnavailableView_->setTitle(contentUnavailableViewTitle_);
}

void PHViewController::setContentUnavailableAnimated(bool unavailable, bool animated)
{
    if (unavailable == contentUnavailable_) return;
    // Recorded before the animation starts, because the completion reads it to learn whether the
    // request has been reversed since.
    contentUnavailable_ = unavailable;
    // Never shown: nothing to take away.
    if (!unavailable && (!contentUnavailableView_ || !contentUnavailableView_->superview())) return;
    auto overlay = contentUnavailableView();
    auto root = view();
    // Showing attaches the overlay and fades it in. Hiding just fades it, leaving it in the tree
    // so the fade can be seen; the completion detaches it.
    auto change = [overlay, root, unavailable] {
        if (unavailable) {
            root->addSubview(overlay);
            root->bringSubviewToFront(overlay);
            overlay->setAlpha(1);
            overlay->setHidden(false);
        } else {
            overlay->setAlpha(0);
        }
    };
    std::weak_ptr<PHViewController> weak = kq::as<PHViewController>(shared_from_this());
    auto completion = [weak, overlay](bool finished) {
        auto self = weak.lock();
        // Runs after showing as well, where the flag is true and nothing is removed. It also
        // covers a reversal: if a hide of 0.3 seconds is followed by a show after 0.1, the hide's
        // completion finds the flag true and leaves the overlay in place.
        if (!finished || !self || self->contentUnavailable_) return;
        overlay->setHidden(true);
        overlay->removeFromSuperview();
    };
    if (animated) {
        // Starting from the current state lets a reversed fade continue from the opacity on screen
        // instead of jumping.
        UXView::animateWithDurationDelayOptions(PHViewControllerContentUnavailableAnimationDuration, 0,
                                                UXViewAnimationOptions::BeginFromCurrentState, change, completion);
    } else {
        change();
        // The unanimated path uses the same completion, so a hidden overlay is detached before
        // this method returns.
        completion(true);
    }
}

void PHViewController::didReceiveMemoryWarning()
{
    KQLogDefault(PHDefaultLog(), "%@ received memory warning, purging variables that can be dynamically restored.",
                 className());
}

void PHViewController::makeUIForDefaultPNG()
{
    // In ordinary running the bar buttons, title and tab item are left as they are.
    if (!UXApplication::shouldMakeUIForDefaultPNG()) return;
    auto& item = navigationItem();
    item->setLeftBarButtonItemAnimated(nullptr, false);
    item->setRightBarButtonItemAnimated(nullptr, false);
    item->setTitle("");
    setTabBarItem(nullptr);
}

void PHViewController::setWhitePointAdaptivityStyle(int64_t style)
{
    if (style == whitePointAdaptivityStyle_) return;
    whitePointAdaptivityStyle_ = style;
}

bool PHViewController::isHardpressAvailable() const { return UXDevice::currentDevice()->hasPressureSensitiveScreen(); }

// ---- VMViewController

std::shared_ptr<VMViewController> VMViewController::init()
{
    return KQSelectors::unavailableInitializer<VMViewController>("init");
}

std::shared_ptr<VMViewController> VMViewController::initWithLayoutNameBundle(std::optional<std::string>,
                                                                             std::shared_ptr<KQObject>)
{
    return KQSelectors::unavailableInitializer<VMViewController>("initWithLayoutName:bundle:");
}

std::shared_ptr<VMViewController> VMViewController::initWithManager(VMVoicemailManagerRef manager)
{
    auto controller = std::shared_ptr<VMViewController>(new VMViewController());
    controller->_initWithManager(std::move(manager));
    return controller;
}

void VMViewController::_initWithManager(VMVoicemailManagerRef manager)
{
    // The base set-up comes first, so manager_ is still empty while commonInit chooses the tab-bar
    // item.
    _initPHViewController();
    manager_ = std::move(manager);
}

// The local shared pointer keeps the player alive through the call even if a reset report makes a
// subclass drop its own reference meanwhile. pause and stop rely on the same.
void VMViewController::play()
{
    if (auto player = playerController()) player->play();
}

void VMViewController::pause()
{
    if (auto player = playerController()) player->pause();
}

void VMViewController::stop()
{
    if (auto player = playerController()) player->stop();
}

void VMViewController::playerControllerDidChangeToCurrentTime(VMPlayerController&, float time)
{
    if (auto controls = playerControlsView()) controls->setElapsedTimeAnimated(time, true);
}

void VMViewController::playerControllerDidSeekToTime(VMPlayerController&, float time)
{
    if (auto controls = playerControlsView()) controls->setElapsedTimeAnimated(time, true);
}

void VMViewController::playerControllerDidChangeToDuration(VMPlayerController& controller, double duration)
{
    auto controls = playerControlsView();
    if (!controls) return;
    controls->timelineSlider->setDuration(duration);
    // Status 1 enables the controls here as it does in playerControllerDidChangeToStatus, so they
    // end up enabled whichever of the two reports comes first.
    if (controller.status() == 1) controls->setEnabled(true);
}

// Status 1 loads the duration, returns the elapsed time to zero and enables the controls; status 0
// disables them. Other values leave the controls unchanged.
void VMViewController::playerControllerDidChangeToStatus(VMPlayerController& controller, int64_t status)
{
    auto controls = playerControlsView();
    if (!controls) return;
    if (status == 1) {
        // The reporting controller stands in when this screen supplies none.
        auto player = playerController();
        controls->setDuration(player ? player->duration() : controller.duration());
        controls->setElapsedTime(0);
        controls->setEnabled(true);
    } else if (status == 0) {
        controls->setEnabled(false);
    }
}

// Maps 0 to paused and both 1 and 2 to playing; other values are ignored. The stopped state does
// not come from here, but from a request by the controls.
void VMViewController::playerControllerDidChangeToTimeControlStatus(VMPlayerController&, int64_t status)
{
    auto controls = playerControlsView();
    if (!controls) return;
    if (status == 0)
        controls->setStateAnimated(VMPlayerControlsStatePaused, true);
    else if (status == 1 || status == 2)
        controls->setStateAnimated(VMPlayerControlsStatePlaying, true);
}

void VMViewController::playbackControlsDidRequestState(VMPlayerControlsView& controls, int64_t state)
{
    if (state == VMPlayerControlsStatePaused)
        pause();
    else if (state == VMPlayerControlsStatePlaying)
        play();
    else if (state == VMPlayerControlsStateStopped)
        stop();
    // Applied after the player command, so the requested state has the last word over a report the
    // player may send during that command. It is also applied when there is no player or the state
    // matches no branch.
    controls.setStateAnimated(state, false);
}

void VMViewController::detailSliderTrackingDidBegin(VMDetailSlider&) { pause(); }

// Playback starts on release whether or not it was running before the drag.
void VMViewController::detailSliderTrackingDidEnd(VMDetailSlider&) { play(); }

// Takes the position from the player, not from a value saved when the drag began, so seeks already
// made through detailSliderDidChangeValue are reflected.
void VMViewController::detailSliderTrackingDidCancel(VMDetailSlider&)
{
    auto controls = playerControlsView();
    auto player = playerController();
    if (controls && player) controls->setElapsedTime(player->currentTime());
}

void VMViewController::detailSliderDidChangeValue(VMDetailSlider&, float value)
{
    // The value is passed on unscaled, so the slider has to work in the same unit as the player's
    // time.
    if (auto player = playerController()) player->seekToTime(value);
}

// ---- VMPlayerViewController

std::shared_ptr<VMPlayerViewController> VMPlayerViewController::initWithManager(VMVoicemailManagerRef manager)
{
    auto controller = std::shared_ptr<VMPlayerViewController>(new VMPlayerViewController());
    controller->_initWithManager(std::move(manager));
    return controller;
}

// Creating the player does not wire it: the delegate is set in viewDidLoad. Since the inherited
// play, pause and stop come through this getter, calling one of them is enough to create a player.
VMPlayerControllerRef VMPlayerViewController::playerController()
{
    if (!playerController_) playerController_ = VMPlayerController::init();
    return playerController_;
}

std::shared_ptr<VMPlayerControlsView> VMPlayerViewController::playerControlsView()
{
    if (!playerControlsView_) playerControlsView_ = VMPlayerControlsView::init();
    return playerControlsView_;
}

// Joins the pair in both directions, then copies the player's present state by hand. The player
// may have been in use before it had a delegate, as when a URL is set before the view loads, and
// reports from that time did not reach this controller.
void VMPlayerViewController::viewDidLoad()
{
    VMViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::whiteColor());
    auto self = kq::as<VMPlayerViewController>(shared_from_this());
    auto player = playerController();
    auto controls = playerControlsView();
    player->setDelegate(std::shared_ptr<VMPlayerControllerDelegate>(self));
    controls->setDelegate(std::shared_ptr<VMPlayerControlsDelegate>(self));
    // Disabled first, so that a player not yet at status 1 leaves the controls inactive until a
    // report enables them.
    controls->setEnabled(false);
    controls->timelineSlider->setDuration(player->duration());
    if (player->status() == 1) controls->setEnabled(true);
    view()->addSubview(controls);
}

void VMPlayerViewController::viewWillDisappear(bool animated)
{
    VMViewController::viewWillDisappear(animated);
    stop();
}

// This may release the last reference to the reporting player, so the parameter must not be used
// after the assignment.
void VMPlayerViewController::playerControllerDidReset(VMPlayerController&) { playerController_ = nullptr; }

// ---- VMPlayerControlsViewController

std::shared_ptr<VMPlayerControlsViewController> VMPlayerControlsViewController::initWithManager(VMVoicemailManagerRef manager)
{
    auto controller = std::shared_ptr<VMPlayerControlsViewController>(new VMPlayerControlsViewController());
    controller->_initWithManager(std::move(manager));
    return controller;
}

// Works before the view is loaded, because both getters create what they return. With no URL held
// at first, setting an empty one returns at once.
void VMPlayerControlsViewController::setURL(const std::optional<KQURL>& url)
{
    if (url == url_) return;
    url_ = url;
    auto player = playerController();
    player->setURL(url);
    // Shows what the player knows right after the change; a duration found later arrives through
    // playerControllerDidChangeToDuration.
    playerControlsView()->timelineSlider->setDuration(player->duration());
}

void VMPlayerControlsViewController::viewDidLoad()
{
    // The base call has to come first: it adds the controls to the root view, and the constraints
    // below need the two to share a hierarchy.
    VMPlayerViewController::viewDidLoad();
    auto controls = playerControlsView();
    auto root = view();
    controls->setTranslatesAutoresizingMaskIntoConstraints(false);
    UXLayoutConstraint::activateConstraints({
        controls->bottomAnchor().constraintEqualToAnchor(root->bottomAnchor()),
        controls->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        controls->topAnchor().constraintEqualToAnchor(root->topAnchor()),
        controls->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
    });
}
