/*
 * Supplies the texts, buttons and navigation of four first-run pages that are pushed one after
 * another on a navigation controller. Factories attach the shared profile, and each page's button
 * handler chooses what follows; buttons are known only by index, so each title list and its
 * handler must keep the same order. The welcome page also takes a video from address lookup
 * through full screen to release. The Medical ID page tracks the stored record, which sets its
 * button title and is handed to the donation page. The last page records completion before it asks
 * for the flow to be dismissed.
 */
#include "health/ViewControllers/Pathmate/QVPathmateFlowPages.h"

#include "health/IntroFlow/QVIntroFlowManager.h"
#include "health/Models/Data/QVUserDefaults.h"
#include "health/QVProfile.h"
#include "health/Models/QVVideoURLManager.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"
#include "health/Views/TableView Cells/QVPosterImageView.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowUserInfoViewController.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

KQ_REGISTER_CLASS(QVPathmateFlowOnboardingViewController)
KQ_REGISTER_CLASS(QVPathmateFlowMedicalIDViewController)
KQ_REGISTER_CLASS(QVPathmateFlowOrganDonationViewController)
KQ_REGISTER_CLASS(QVPathmateFlowGetStartedViewController)

namespace {

// The result can be null when the image is missing; _setupVideoView tests for that before it
// measures the poster.
UXImageRef appImage(const char* name) { return UXImage::imageNamedInBundleScale(name, nullptr, 2); }

// Called from viewWillAppear, when a pushed page has its navigation controller; without one it
// does nothing. The bar belongs to that controller and not to the page, so these settings stay in
// force for later pages until something changes them.
void styleBar(UXViewController& page) {
    auto navigation = page.navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    bar->setBarStyle(0);
    bar->setTintColor(XJHealthTintColor());
    bar->setBarTintColor(UXColor::whiteColor());
    bar->setTranslucent(true);
}

}  // namespace

// ---- shared

void QVPathmatePage::_initWithProfile(std::shared_ptr<QVProfile> profile) {
    // There is no layout name, so the page is built in code. Factories call this straight after
    // construction, since profile() is null until it has run.
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    profile_ = std::move(profile);
}

// Without a navigation controller nothing is pushed and the page is dropped. The caller has built
// it by then, so whatever its factory started has already happened.
void QVPathmatePage::_push(const std::shared_ptr<UXViewController>& page, bool animated) {
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, animated);
}

std::shared_ptr<QVUserActivityResponder> QVPathmatePage::applyTransitionActivity(const KQDictionary&) {
    // The page answers for itself. The responder interface is a separate base class, so the cast
    // has to go through the object's dynamic type to reach it.
    return std::dynamic_pointer_cast<QVUserActivityResponder>(shared_from_this());
}

// ---- welcome

std::shared_ptr<QVPathmateFlowOnboardingViewController> QVPathmateFlowOnboardingViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    // Uses plain new because the constructor is protected, which std::make_shared could not call.
    // The other factories here do the same.
    std::shared_ptr<QVPathmateFlowOnboardingViewController> page(new QVPathmateFlowOnboardingViewController());
    page->_initWithProfile(std::move(profile));
    // The welcome page offers no back button, so the person can only go forward from here.
    page->navigationItem()->setHidesBackButtonAnimated(true, false);
    return page;
}

UXImageRef QVPathmateFlowOnboardingViewController::titleImage() const { return appImage("app_icon_pathmate"); }
std::string QVPathmateFlowOnboardingViewController::titleString() const { return QVLocalizedString("WELCOME_TO_HEALTH"); }
std::optional<std::string> QVPathmateFlowOnboardingViewController::bodyString() const { return QVLocalizedString("WELCOME_TO_HEALTH_BODY_TEXT"); }
std::vector<std::string> QVPathmateFlowOnboardingViewController::bottomAnchoredButtons() const { return {QVLocalizedString("NEXT")}; }

void QVPathmateFlowOnboardingViewController::buttonAtIndexTapped(int64_t index) {
    if (index == 0) nextButtonTapped();
}

// Each tap builds a new user info page, so nothing carries over from one that was opened before.
void QVPathmateFlowOnboardingViewController::nextButtonTapped() { _push(QVPathmateFlowUserInfoViewController::initWithProfile(profile()), true); }

void QVPathmateFlowOnboardingViewController::viewDidLoad() {
    // Runs ahead of the base class so that videoView_ is set before anything in the base's loading
    // can ask for subsequentViews, which would otherwise return an empty list.
    _setupVideoView();
    QVPathmatePage::viewDidLoad();
}

std::vector<std::shared_ptr<UXView>> QVPathmateFlowOnboardingViewController::subsequentViews() const {
    if (!videoView_) return {};
    return {videoView_};
}

// Builds the player page, lays the poster over it in the content overlay and wraps the player's
// view as videoView_. The sizes are passed down from player to overlay to poster, so the steps
// have to stay in this order.
void QVPathmateFlowOnboardingViewController::_setupVideoView() {
    using Self = QVPathmateFlowOnboardingViewController;
    auto poster = QVPosterImageView::initWithImage(appImage(QVZeroruZataCategoryVideoDataProvider::videoPosterImageNameForOnboarding().c_str()));
    poster->setContentMode(UXViewContentMode::ScaleAspectFit);
    poster->setTranslatesAutoresizingMaskIntoConstraints(false);
    poster->setContentCompressionResistancePriorityForAxis(751, 1);
    // State 2 is the resting state: the poster returns to it after a failed lookup and when
    // playback begins, while state 1 covers the lookup itself.
    poster->setDisplayState(2);
    // Without its image the poster would cover the player's own box with nothing.
    poster->setHidden(!poster->image());
    videoPosterImageView_ = poster;
    // Without the poster image the frame keeps a film's 16:9, so the player stays tappable.
    const GRSize imageSize = poster->image() ? poster->image()->size() : GRSize{16, 9};
    const double height = imageSize.width > 0 ? kVideoWidth * imageSize.height / imageSize.width : kVideoWidth * 9 / 16;

    auto playerPage = QVZeroruZataCategoryVideoPlayerViewController::init();
    auto self = std::static_pointer_cast<Self>(shared_from_this());
    // As delegate the page hears when full screen is about to end, which is where the poster
    // returns and the player is released.
    playerPage->setDelegate(self);
    playerPage->setExitsFullScreenWhenPlaybackEnds(true);
    playerPage->setVideoGravity(MDLayerVideoGravityResizeAspect);
    // The end of playback leaves full screen but keeps the embedded player page, so the poster can
    // return in place and Play can be used again.
    playerPage->setDismissWhenPlaybackFinishes(false);
    // The page owns the player page, which holds this handler; a strong capture would close the
    // circle and neither would be freed.
    std::weak_ptr<Self> weak = self;
    playerPage->setPlayButtonHandler([weak] {
        if (auto page = weak.lock()) page->playButtonTapped();
    });
    videoPlayerViewController_ = playerPage;

    auto playerView = playerPage->view();
    // The poster stands for the video until it plays: the player's own box would show round its rounded corners.
    if (poster->image() && playerPage->playerLayer()) playerPage->playerLayer()->setHidden(true);
    playerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    playerView->setClipsToBounds(true);
    playerView->layer()->setCornerRadius(QVPosterImageViewCornerRadius);
    playerView->setBackgroundColor(UXColor::clearColor());
    // Set before the overlay takes its frame from these bounds and the poster takes its own from
    // the overlay. The constraints that follow hold the same size once layout runs.
    playerView->setFrame({0, 0, kVideoWidth, height});
    UXLayoutConstraint::activateConstraints({playerView->widthAnchor().constraintEqualToConstant(kVideoWidth),
                                             playerView->heightAnchor().constraintEqualToConstant(height)});
    auto overlay = playerPage->contentOverlayView();
    overlay->setBackgroundColor(UXColor::clearColor());
    overlay->setFrame(playerView->bounds());
    poster->setFrame(overlay->bounds());
    // The poster must be inside the overlay before the constraints are activated, since they tie
    // the two views together and need a common ancestor.
    overlay->addSubview(poster);
    UXLayoutConstraint::activateConstraints({poster->topAnchor().constraintEqualToAnchor(overlay->topAnchor()),
                                             poster->leadingAnchor().constraintEqualToAnchor(overlay->leadingAnchor()),
                                             poster->bottomAnchor().constraintEqualToAnchor(overlay->bottomAnchor()),
                                             poster->trailingAnchor().constraintEqualToAnchor(overlay->trailingAnchor())});

    // Containment goes in three steps: add the child, place its view, then tell the child that the
    // move is complete.
    addChildViewController(playerPage);
    videoView_ = embeddedViewWithMinimumEdgeInsets(playerView, {0, 0, 24, 0});
    playerPage->didMoveToParentViewController(self);
}

// Looks up the video's address and hands it to _playVideoAtURL. When playback is disabled it
// returns before touching anything, so the poster stays as it was.
void QVPathmateFlowOnboardingViewController::playButtonTapped() {
    if (!QVVideoURLManager::isVideoPlaybackEnabled()) return;
    videoPosterImageView_->setDisplayState(1);
    // The controls stay hidden during the lookup, as there is no player behind them yet;
    // _playVideoAtURL brings them back.
    videoPlayerViewController_->setShowsPlaybackControls(false);
    videoPlayerViewController_->setStatusText(QVLocalizedString("VIDEO_LOADING"));
    // Weak, so a page that is closed during the lookup can be freed, and the late answer is then
    // ignored.
    std::weak_ptr<QVPathmateFlowOnboardingViewController> weak =
        std::static_pointer_cast<QVPathmateFlowOnboardingViewController>(shared_from_this());
    QVVideoURLManager::fetchURLForVideoWithIdentifierHandler(
        QVZeroruZataCategoryVideoDataProvider::videoURLManagerIdentifierForOnboarding(), [weak](std::optional<KQURL> url, KQErrorRef) {
            auto page = weak.lock();
            if (!page) return;
            // No address: nothing to play; the poster is idle again, the page says so and Play can be tried again.
            if (!url) {
                page->videoPlayerViewController_->setStatusText(QVLocalizedString("VIDEO_NOT_AVAILABLE"));
                return page->videoPosterImageView_->setDisplayState(2);
            }
            // Removes the loading text before the video takes over.
            page->videoPlayerViewController_->setStatusText(std::nullopt);
            page->_playVideoAtURL(*url);
        });
}

// Creates the player, uncovers its layer, fades the poster out and asks for full screen. Playback
// starts only in the completion handler, once full screen has been reached.
void QVPathmateFlowOnboardingViewController::_playVideoAtURL(const KQURL& url) {
    // Kept in a member so that the page can tell whether a video is loaded and can drop it when
    // full screen ends.
    player_ = MDPlayer::playerWithURL(url);
    videoPlayerViewController_->setPlayer(player_);
    // Undoes the hiding done in _setupVideoView, without which the video would play unseen.
    if (const auto& layer = videoPlayerViewController_->playerLayer()) layer->setHidden(false);
    videoPosterImageView_->setDisplayState(2);
    videoPlayerViewController_->setShowsPlaybackControls(true);
    std::weak_ptr<UXView> poster = videoPosterImageView_;
    UXView::animateWithDuration(0.3, [poster] {
        // The poster is only made transparent, not removed, so that the end of full screen can
        // bring it back by restoring its alpha.
        if (auto view = poster.lock()) view->setAlpha(0);
    });
    std::weak_ptr<QVZeroruZataCategoryVideoPlayerViewController> playerPage = videoPlayerViewController_;
    videoPlayerViewController_->enterFullScreenAnimatedCompletionHandler(true, [playerPage](bool success, KQErrorRef error) {
        auto shown = playerPage.lock();
        if (!shown) return;
        // On failure the error is logged and autoplay is not called.
        if (!success) {
            KQLogError(XJLogQuillmere(), "Onboarding video failed to enter fullscreen with error: %@", error);
            return;
        }
        shown->playbackController().autoplay();
    });
}

// Works in two stages: the poster reappears alongside the closing animation, and the player is
// released once the transition has finished.
void QVPathmateFlowOnboardingViewController::playerViewControllerWillEndFullScreenPresentationWithAnimationCoordinator(
    MDPlayerViewController&, MDPlayerFullScreenTransition& coordinator) {
    std::weak_ptr<QVPathmateFlowOnboardingViewController> weak =
        std::static_pointer_cast<QVPathmateFlowOnboardingViewController>(shared_from_this());
    coordinator.animateAlongsideTransitionCompletion(
        [weak](const MDPlayerFullScreenTransition&) {
            if (auto page = weak.lock()) page->videoPosterImageView_->setAlpha(1);
        },
        [weak](const MDPlayerFullScreenTransition& context) {
            auto page = weak.lock();
            // A cancelled transition leaves the video in full screen, where it still needs its
            // player, so nothing is released.
            if (!page || context.isCancelled()) return;
            // Both references have to go, the player page's and this page's, or the player would
            // stay alive. The next tap on Play looks up the address again and makes a new one.
            page->videoPlayerViewController_->setPlayer(nullptr);
            page->player_ = nullptr;
        });
}

// ---- Medical ID

std::shared_ptr<QVPathmateFlowMedicalIDViewController> QVPathmateFlowMedicalIDViewController::initWithProfileMedicalIDData(
    std::shared_ptr<QVProfile> profile, XJMedicalIDDataRef medicalIDData) {
    std::shared_ptr<QVPathmateFlowMedicalIDViewController> page(new QVPathmateFlowMedicalIDViewController());
    page->_initWithProfile(std::move(profile));
    page->pathmateMedicalIDData_ = std::move(medicalIDData);
    // The record counts as new until a fetch or a save delivers one, so the button first offers to
    // create it.
    page->medicalIDIsNew_ = true;
    // Comes last because it needs the profile, and because it calls shared_from_this, which works
    // only once the page is owned by a shared_ptr.
    page->_fetchMedicalIDData();
    return page;
}

QVPathmateFlowMedicalIDViewController::~QVPathmateFlowMedicalIDViewController() {
    // The token is set in viewDidLoad, so it is empty for a page whose view was never loaded.
    if (foregroundObserver_) KQNotificationCenter::defaultCenter().removeObserver(foregroundObserver_);
}

UXImageRef QVPathmateFlowMedicalIDViewController::titleImage() const { return appImage("medicalid_introscreen_glyph"); }
std::string QVPathmateFlowMedicalIDViewController::titleString() const { return QVLocalizedString("MEDICAL_ID"); }
std::optional<std::string> QVPathmateFlowMedicalIDViewController::bodyString() const { return QVLocalizedString("MEDICAL_ID_DESCRIPTION"); }
std::vector<std::string> QVPathmateFlowMedicalIDViewController::bottomAnchoredButtons() const {
    // The first title depends on medicalIDIsNew_ at the moment of the call. Its position matters
    // twice: buttonAtIndexTapped treats index 0 as the editor button, and viewDidLoad keeps the
    // front button for later title changes.
    return {QVLocalizedString(_medicalIDButtonTitle()), XJHealthInterfaceLocalizedString("OD_NOT_NOW")};
}

void QVPathmateFlowMedicalIDViewController::buttonAtIndexTapped(int64_t index) {
    if (index == 0) showMedicalIDButtonTapped();
    if (index == 1) notNowButtonTapped();
}

void QVPathmateFlowMedicalIDViewController::viewDidLoad() {
    QVPathmatePage::viewDidLoad();
    // Taken after the base class has loaded, when the buttons can exist. A fetch that finished
    // earlier found this pointer null and changed only the flag.
    if (!buttons().empty()) showMedicalIDButton_ = buttons().front();
    std::weak_ptr<QVPathmateFlowMedicalIDViewController> weak = std::static_pointer_cast<QVPathmateFlowMedicalIDViewController>(shared_from_this());
    // The record may have been changed elsewhere while the app was in the background, so every
    // return to the foreground fetches it again.
    foregroundObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(UXApplicationWillEnterForegroundNotification, nullptr, nullptr,
                                                                                   [weak](const KQNotification&) {
                                                                                       if (auto self = weak.lock()) self->_fetchMedicalIDData();
                                                                                   });
}

void QVPathmateFlowMedicalIDViewController::viewWillAppear(bool animated) {
    QVPathmatePage::viewWillAppear(animated);
    styleBar(*this);
}

// Asks the store for the record and passes a result on to the main queue. An error or an absent
// record changes nothing, so the page keeps the title and data it had.
void QVPathmateFlowMedicalIDViewController::_fetchMedicalIDData() {
    if (!profile()) return;
    std::weak_ptr<QVPathmateFlowMedicalIDViewController> weak = std::static_pointer_cast<QVPathmateFlowMedicalIDViewController>(shared_from_this());
    XJFetchMedicalIDData(profile()->healthStore(), [weak](XJMedicalIDDataRef data, KQErrorRef) {
        if (!data) return;
        // The update touches a button, so it is moved to the main queue. The page is locked only
        // there and may be gone by then.
        KQQueue::main()->async([weak, data] {
            if (auto self = weak.lock()) self->_saveFetchedMedicalIDAndUpdateButtonTitle(data);
        });
    });
}

void QVPathmateFlowMedicalIDViewController::_saveFetchedMedicalIDAndUpdateButtonTitle(const XJMedicalIDDataRef& data) {
    fetchedMedicalIDData_ = data;
    // Must be cleared before the title is computed: with false, _medicalIDButtonTitle gives
    // "UPDATE_MEDICAL_ID" in place of "CREATE_MEDICAL_ID".
    medicalIDIsNew_ = false;
    if (showMedicalIDButton_) showMedicalIDButton_->setTitleForState(QVLocalizedString(_medicalIDButtonTitle()), UXControlState::Normal);
}

void QVPathmateFlowMedicalIDViewController::showMedicalIDButtonTapped() {
    // Opens the editor directly in edit mode, with its organ-donation sign-up turned off; the flow
    // has a page of its own for that.
    auto editor = XJMedicalIDViewController::initInEditModeInBuddyOrganDonationSignupAvailable(true, true, false);
    editor->setHealthStore(profile()->healthStore());
    editor->setDelegate(std::static_pointer_cast<QVPathmateFlowMedicalIDViewController>(shared_from_this()));
    editor->setMedicalID(pathmateMedicalIDData_ ? pathmateMedicalIDData_ : _XJMedicalIDData::init());
    editor->setShowsDeleteButton(!medicalIDIsNew_);
    // Presented by the navigation controller and not by this page, which is why _dismissEditor
    // goes through the same controller.
    if (auto navigation = navigationController())
        navigation->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(editor), true, nullptr);
}

// Chooses the next page at the moment of leaving. The donation page is shown only if registration
// is available and no registrant is stored: available and none stored leads to donation, available
// but already stored goes straight to get started.
void QVPathmateFlowMedicalIDViewController::_pushNextViewControllerAnimated(bool animated) {
    const bool skipDonation =
        !XJOrganDonationConnectionManager::isOrganDonationRegistrationAvailable() || XJOrganDonationConnectionManager::hasStoredRegistrant();
    if (skipDonation)
        _push(QVPathmateFlowGetStartedViewController::initWithProfile(profile()), animated);
    else
        _push(QVPathmateFlowOrganDonationViewController::initWithProfileMedicalIDData(profile(), fetchedMedicalIDData_), animated);
}

void QVPathmateFlowMedicalIDViewController::_dismissEditor(XJMedicalIDViewController& editor, std::function<void()> completion) {
    // The editor sits in a navigation controller presented by this page's.
    if (auto navigation = navigationController()) return navigation->dismissViewControllerAnimatedCompletion(true, std::move(completion));
    editor.dismissViewControllerAnimatedCompletion(true, std::move(completion));
}

// Cancelling only closes the editor: no data is taken over and the flow stays on this page.
void QVPathmateFlowMedicalIDViewController::medicalIDViewControllerDidCancel(XJMedicalIDViewController& editor) { _dismissEditor(editor, nullptr); }

void QVPathmateFlowMedicalIDViewController::medicalIDViewControllerDidSave(XJMedicalIDViewController& editor) {
    // Takes the saved record before the editor closes, so that the push after the dismissal hands
    // this version to the donation page.
    _saveFetchedMedicalIDAndUpdateButtonTitle(editor.medicalID());
    auto self = std::static_pointer_cast<QVPathmateFlowMedicalIDViewController>(shared_from_this());
    // The push waits for the dismissal to complete, as the navigation controller is still
    // presenting the editor until then. The strong capture keeps the page alive for that time.
    _dismissEditor(editor, [self] { self->_pushNextViewControllerAnimated(false); });
}

// Moves on just as a save does, but takes no record from the editor, so fetchedMedicalIDData_
// stays as it was.
void QVPathmateFlowMedicalIDViewController::medicalIDViewControllerDidFinish(XJMedicalIDViewController& editor) {
    auto self = std::static_pointer_cast<QVPathmateFlowMedicalIDViewController>(shared_from_this());
    _dismissEditor(editor, [self] { self->_pushNextViewControllerAnimated(false); });
}

// ---- organ donation

std::shared_ptr<QVPathmateFlowOrganDonationViewController> QVPathmateFlowOrganDonationViewController::initWithProfileMedicalIDData(
    std::shared_ptr<QVProfile> profile, XJMedicalIDDataRef medicalIDData) {
    std::shared_ptr<QVPathmateFlowOrganDonationViewController> page(new QVPathmateFlowOrganDonationViewController());
    page->_initWithProfile(std::move(profile));
    // May be null; it is kept only to be passed to the two registration pages.
    page->medicalIDData_ = std::move(medicalIDData);
    return page;
}

UXImageRef QVPathmateFlowOrganDonationViewController::titleImage() const { return XJHealthInterfaceImageNamed("organ_donation_registry_logo"); }
std::string QVPathmateFlowOrganDonationViewController::titleString() const { return XJHealthInterfaceLocalizedString("OD_TITLE"); }
std::optional<std::string> QVPathmateFlowOrganDonationViewController::bodyString() const { return XJHealthInterfaceLocalizedString("OD_BODY"); }
std::vector<std::string> QVPathmateFlowOrganDonationViewController::bottomAnchoredButtons() const {
    // The order is fixed by buttonAtIndexTapped: 0 signs up, 1 is for existing donors and 2 skips
    // ahead.
    return {XJHealthInterfaceLocalizedString("OD_SIGN_UP"), XJHealthInterfaceLocalizedString("OD_ALREADY_DONOR"), XJHealthInterfaceLocalizedString("OD_NOT_NOW")};
}
std::optional<std::string> QVPathmateFlowOrganDonationViewController::linkButtonTitle() const { return XJHealthInterfaceLocalizedString("OD_LEARN_MORE"); }

void QVPathmateFlowOrganDonationViewController::buttonAtIndexTapped(int64_t index) {
    // The closure is handed to the page being pushed, so it holds this page weakly and does
    // nothing if the page has gone.
    std::weak_ptr<QVPathmateFlowOrganDonationViewController> weak = std::static_pointer_cast<QVPathmateFlowOrganDonationViewController>(shared_from_this());
    auto advance = [weak] {
        if (auto self = weak.lock()) self->_advanceToNextStep();
    };
    // The first two choices push a page that calls advance when its completion button is used.
    // "Not now" advances at once, and any other index is ignored.
    if (index == 0)
        _push(XJOrganDonationRegisterViewController::initWithMedicalIDDataCompletionButtonTitleCompletion(medicalIDData_, XJHealthInterfaceLocalizedString("OD_NEXT"),
                                                                                                         advance),
              true);
    else if (index == 1)
        _push(XJOrganDonationAlreadyDonorViewController::initWithMedicalIDDataCompletionButtonTitleCompletion(medicalIDData_,
                                                                                                             XJHealthInterfaceLocalizedString("OD_NEXT"), advance),
              true);
    else if (index == 2)
        _advanceToNextStep();
}

void QVPathmateFlowOrganDonationViewController::linkButtonTapped() { XJOrganDonationConnectionManager::openInformationSite(); }

void QVPathmateFlowOrganDonationViewController::viewDidAppear(bool animated) {
    QVPathmatePage::viewDidAppear(animated);
    // Sent on each appearance, so coming back from a registration page counts as another
    // impression.
    XJSubmitOrganDonationFlowImpression(0);
}

void QVPathmateFlowOrganDonationViewController::viewWillAppear(bool animated) {
    QVPathmatePage::viewWillAppear(animated);
    styleBar(*this);
}

// The common exit of all three choices. The new page goes on top of whatever is showing, including
// a registration page.
void QVPathmateFlowOrganDonationViewController::_advanceToNextStep() { _push(QVPathmateFlowGetStartedViewController::initWithProfile(profile()), true); }

// ---- get started

std::shared_ptr<QVPathmateFlowGetStartedViewController> QVPathmateFlowGetStartedViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVPathmateFlowGetStartedViewController> page(new QVPathmateFlowGetStartedViewController());
    page->_initWithProfile(std::move(profile));
    // Hides the way back, so the earlier steps cannot be reopened from the last page through its
    // back button.
    page->navigationItem()->setHidesBackButtonAnimated(true, false);
    return page;
}

UXImageRef QVPathmateFlowGetStartedViewController::titleImage() const { return appImage("app_icon_pathmate"); }
std::string QVPathmateFlowGetStartedViewController::titleString() const { return QVLocalizedString("WELCOME_TO_HEALTH"); }
std::optional<std::string> QVPathmateFlowGetStartedViewController::bodyString() const { return std::nullopt; }
std::vector<std::string> QVPathmateFlowGetStartedViewController::bottomAnchoredButtons() const { return {QVLocalizedString("GET_STARTED")}; }

void QVPathmateFlowGetStartedViewController::buttonAtIndexTapped(int64_t index) {
    if (index == 0) getStartedButtonTapped();
}

// Records completion in the profile's defaults and in the app's standard defaults, and only then
// ends the flow, so the flags are set before the pages go away.
void QVPathmateFlowGetStartedViewController::getStartedButtonTapped() {
    profile()->userDefaults()->setValueForKeyCompletion(KQValue(KQDictionary{{QVCompletedPathmateUserDefault, true}}), QVCompletedPathmateUserDefault,
                                                        nullptr);
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(KQValue(true), kXJInternalSettingsKeyCompletePathmate);
    defaults->synchronize();
    // The app delegate is asked for the manager through an interface. If it does not offer one, or
    // has no manager, the flags are still written but the page stays on screen.
    if (auto owner = std::dynamic_pointer_cast<QVIntroFlowManagerProvider>(UXApplication::sharedApplication()->delegate()))
        if (auto manager = owner->introFlowManager()) manager->dismissPathmate();
}
