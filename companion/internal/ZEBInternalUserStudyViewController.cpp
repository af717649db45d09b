#include "companion/internal/ZEBInternalUserStudyViewController.h"

#include <cmath>
#include <filesystem>

#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"
#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQRoot.h"
#include "platform/settingskit/XKTOptinLocalization.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBInternalUserStudyViewController)

namespace {

const bool registered = ZEBRegisterOptinPage<ZEBInternalUserStudyViewController>(
    "ZEBInternalUserStudyViewController", {ZEBOptinAutomationShape::StandardOptin, "UserStudyConfirmationAlertView", ""},
    "Internal user study view controller.  Inherits from OptinViewController",
    [] { return ZEBInternalUserStudyViewController::controllerNeedsToRun(); }) &&
    // The kit's confirmation alert reads the study's own table.
    (KQClassHooks::addClassMethod(ZEBInternalUserStudyViewController::kqClass(), XKTOptinLocalizationStringsFileSelector,
                                  [](const KQArray&) { return KQValue(std::string(ZEBUserStudyStringsTable)); }),
     KQClassHooks::addClassMethod(ZEBInternalUserStudyViewController::kqClass(), XKTOptinLocalizationBundlePathSelector,
                                  [](const KQArray&) {
                                      auto bundle = ZEBInternalUserStudyAssetManager::textsBundle();
                                      return bundle ? KQValue(bundle->bundlePath()) : KQValue();
                                  }),
     true);

constexpr double kUploadWaitSeconds = 180;
constexpr double kDockDelaySeconds = 10;
constexpr double kNextPhaseDelaySeconds = 0.8;
constexpr int64_t kDetectedDock = 5;

std::string studyText(const std::string& key) { return ZEBInternalUserStudyAssetManager::text(key); }

const char* yesNo(bool b) { return b ? "YES" : "NO"; }

bool cameraUserTest() { return ZEBCurrentCameraUserTestingID() > 0; }

void resetFlow() {
    if (auto app = ZEBPreferencesAppController::shared()) app->resetFlowForCameraExpiry();
}

// The page the key window's root presents, else the root itself.
std::shared_ptr<UXViewController> alertPresenter() {
    auto window = UXApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto shown = root ? root->presentedViewController() : nullptr;
    return shown ? shown : root;
}

void presentFromRoot(const std::shared_ptr<UXAlertController>& alert, bool overPresented) {
    auto window = UXApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto from = overPresented ? alertPresenter() : root;
    if (from) from->presentViewControllerAnimatedCompletion(alert, true, {});
}

GRRect screenBounds() { return UXScreen::mainScreen()->bounds(); }

}  // namespace

std::shared_ptr<ZEBInternalUserStudyViewController> ZEBInternalUserStudyViewController::init() {
    auto page = std::shared_ptr<ZEBInternalUserStudyViewController>(new ZEBInternalUserStudyViewController());
    page->_initOptinPageWithStyle(22);
    page->player_ = MDPlayer::init();
    page->player_->setAllowsExternalPlayback(false);
    page->player_->setMuted(true);
    page->player_->seekToTime(MDTimeMake(0, 600));
    page->player_->setActionAtItemEnd(MDPlayerActionAtItemEnd::None);
    std::weak_ptr<ZEBInternalUserStudyViewController> weak = page;
    page->endObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        MDPlayerItemDidPlayToEndTimeNotification, nullptr, KQQueue::main(), [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->playerItemDidReachEnd(n);
        });
    // The file of the study's path, as the upload reads it (under the install's root).
    if (auto path = ZEBInternalUserStudyAssetManager::path()) {
        page->addItemWithURLCompletion(KQURL::fileURLWithPath(KQRoot::resolve(*path)), [weak](MDPlayerItemRef item) {
            auto self = weak.lock();
            if (!self) return;
            self->userCaptureSequence_ = std::move(item);
            self->setAssetsLoaded(true);
        });
    }
    return page;
}

ZEBInternalUserStudyViewController::~ZEBInternalUserStudyViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(endObserver_);
}

bool ZEBInternalUserStudyViewController::hasVideoFile() {
    auto p = ZEBInternalUserStudyAssetManager::path();
    std::error_code ec;
    const bool has = p && std::filesystem::exists(KQRoot::resolve(*p), ec);
    KQLogDefault(zeb_log(), "%s - Had User Study Video? %{public}@", __func__, yesNo(has));
    return has;
}

bool ZEBInternalUserStudyViewController::controllerNeedsToRun() {
    if (!KQDeviceAnswers::isInternalInstall()) return false;
    const bool video = hasVideoFile();
    const bool bundle = ZEBInternalUserStudyAssetManager::detailBundle() != nullptr;
    const bool accepted = ZEBMLCaptureDisclosureController::disclosureEffectivelyAccepted();
    auto record = ZEBInternalUserStudyDataManager::sharedManager();
    KQLogDefault(zeb_log(), "%s - hasVideoFile? %{public}@ detailBundle? %{public}@ disclosureEffectivelyAccepted? %{public}@",
                 __func__, yesNo(video), yesNo(bundle), yesNo(accepted));
    KQLogDefault(zeb_log(), "Detected WristChoice: %{public}@", std::to_string(record->detectedWristChoice()));
    KQLogDefault(zeb_log(), "WristChoice: %{public}@", std::to_string(record->wristChoice()));
    if (!video || !bundle) return false;
    if (cameraUserTest() || !accepted) return accepted;
    auto app = ZEBPreferencesAppController::shared();
    return app && app->isSparwellReachable();
}

std::optional<std::string> ZEBInternalUserStudyViewController::titleString() { return studyText("USER_STUDY_TITLE"); }
std::optional<std::string> ZEBInternalUserStudyViewController::detailString() { return studyText("USER_STUDY_DETAIL"); }
std::optional<std::string> ZEBInternalUserStudyViewController::detailTitleString() {
    return studyText("WHAT_IS_USER_STUDY");
}
std::optional<std::string> ZEBInternalUserStudyViewController::suggestedButtonTitle() {
    return studyText("USER_STUDY_ACCEPT");
}
std::optional<std::string> ZEBInternalUserStudyViewController::alternateButtonTitle() {
    return studyText("USER_STUDY_DECLINE");
}
std::optional<std::string> ZEBInternalUserStudyViewController::okayButtonTitle() { return studyText("OK"); }
std::optional<std::string> ZEBInternalUserStudyViewController::learnMoreButtonTitle() {
    return studyText("ABOUT_USER_STUDY");
}
std::shared_ptr<KQBundle> ZEBInternalUserStudyViewController::optinLocalizationBundle() const {
    return ZEBInternalUserStudyAssetManager::textsBundle();
}

double ZEBInternalUserStudyViewController::movieInset() { return XKTScreenValueGetRelevantValue({100, 115, 130, 115, 115}); }
double ZEBInternalUserStudyViewController::movieHeight() { return XKTScreenValueGetRelevantValue({320, 320, 400, 400, 400}); }
double ZEBInternalUserStudyViewController::noHWImageOffset() {
    return XKTScreenValueGetRelevantValue({330, 320, 390, 390, 390});
}
double ZEBInternalUserStudyViewController::noHWDetailOffset() { return XKTScreenValueGetRelevantValue({15, 15, 15, 15, 15}); }

void ZEBInternalUserStudyViewController::viewDidLoad() {
    ZEBOptinViewController::viewDidLoad();
    movieView_ = UXView::initWithFrame({});
    movieView_->setBackgroundColor(UXColor::clearColor());
    std::weak_ptr<ZEBInternalUserStudyViewController> weak =
        std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
    movieView_->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto self = weak.lock()) self->zoomMovie();
    }));
    playerLayer_ = MDPlayerLayer::playerLayerWithPlayer(player_);
    movieView_->layer()->addSublayer(playerLayer_);
    layoutMovie();
    // A quarter turn: the scan is recorded in the camera's landscape.
    playerLayer_->setTransform(UXTransform3D::makeRotation(M_PI / 2, 0, 0, 1));
    contentView()->addSubview(movieView_);
    player_->play();
}

void ZEBInternalUserStudyViewController::viewWillLayoutSubviews() {
    ZEBOptinViewController::viewWillLayoutSubviews();
    if (movieView_) layoutMovie();
}

void ZEBInternalUserStudyViewController::layoutMovie() {
    const double width = screenBounds().size.width;
    movieView_->setFrame({{0, movieInset()}, {width, movieHeight()}});
    playerLayer_->setFrame({{0, 0}, {width, movieHeight()}});
}

void ZEBInternalUserStudyViewController::zoomMovie() {
    std::weak_ptr<ZEBInternalUserStudyViewController> weak =
        std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
    const bool zoomed = isZoomed_;
    UXView::animateWithDuration(0.25, [weak, zoomed] {
        auto self = weak.lock();
        if (!self || !self->movieView_) return;
        if (zoomed) {
            self->layoutMovie();
            return;
        }
        const GRRect screen = screenBounds();
        self->movieView_->setFrame({{0, 60}, screen.size});
        self->playerLayer_->setFrame(screen);
    });
    isZoomed_ = !isZoomed_;
}

void ZEBInternalUserStudyViewController::replayMovie() {
    player_->seekToTime(MDTimeMake(0, 600));
    player_->play();
}

void ZEBInternalUserStudyViewController::playerItemDidReachEnd(const KQNotification& notification) {
    if (!userCaptureSequence_ || notification.object != userCaptureSequence_.get()) return;
    replayMovie();
}

void ZEBInternalUserStudyViewController::addItemWithURLCompletion(const KQURL& url,
                                                                  std::function<void(MDPlayerItemRef)> completion) {
    auto asset = MDAsset::assetWithURL(url);
    std::weak_ptr<ZEBInternalUserStudyViewController> weak =
        std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
    asset->loadValuesAsynchronouslyForKeysCompletionHandler({"duration"}, [asset, weak, completion] {
        KQErrorRef error;
        const MDKeyValueStatus status = asset->statusOfValueForKeyError("duration", &error);
        if (status == MDKeyValueStatus::Loaded) {
            KQQueue::main()->async([asset, completion] { completion(MDPlayerItem::playerItemWithAsset(asset)); });
        } else if (status == MDKeyValueStatus::Failed) {
            KQLogDefault(zeb_log(), "Failed to load duration property for asset: %{public}@ with error: %{public}@",
                         asset->URL().absoluteString(), error ? error->localizedDescription() : std::string("(null)"));
            if (cameraUserTest())
                KQQueue::main()->async([weak] {
                    if (auto self = weak.lock()) self->abortAndRecaptureMovie();
                });
        }
    });
}

void ZEBInternalUserStudyViewController::setAssetsLoaded(bool loaded) {
    assetsLoaded_ = loaded;
    _playIfLoaded();
}

void ZEBInternalUserStudyViewController::_playIfLoaded() {
    if (!assetsLoaded_ || !userCaptureSequence_) return;
    player_->replaceCurrentItemWithPlayerItem(userCaptureSequence_);
    player_->play();
}

void ZEBInternalUserStudyViewController::abortAndRecaptureMovie() {
    KQLogDefault(zeb_log(), "Aborting the user study page: the scan is recorded again");
    resetFlow();
    ZEBInternalUserStudyAssetManager::clearVideoFile();
}

void ZEBInternalUserStudyViewController::_disableButtons() {
    if (auto b = suggestedChoiceButton()) b->setEnabled(false);
    if (auto b = alternateChoiceButton()) b->setEnabled(false);
}

void ZEBInternalUserStudyViewController::suggestedButtonPressed() {
    KQLogDefault(zeb_log(), "User study accepted");
    if (!cameraUserTest()) {
        showOptinConfirmationAlertOptinChoice("USER_STUDY", true);
        return;
    }
    _disableButtons();
    _uploadAssetAndComplete();
}

void ZEBInternalUserStudyViewController::alternateButtonPressed() {
    KQLogDefault(zeb_log(), "User study declined");
    _disableButtons();
    applyConfirmedOptin(false);
}

void ZEBInternalUserStudyViewController::applyConfirmedOptin(bool choice) {
    _disableButtons();
    if (!choice) {
        ZEBInternalUserStudyAssetManager::clearVideoFile();
        completePane();
        return;
    }
    if (ZEBInternalUserStudyDataManager::sharedManager()->detectedWristChoice() == kDetectedDock) {
        std::weak_ptr<ZEBInternalUserStudyViewController> weak =
            std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
        KQQueue::main()->after(kDockDelaySeconds, [weak] {
            if (auto self = weak.lock()) self->confirmDockUpload();
        });
        return;
    }
    _uploadAssetAndComplete();
}

void ZEBInternalUserStudyViewController::confirmDockUpload() {
    auto self = std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        studyText("DOCK_TITLE"), studyText("DOCK_MESSAGE"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(studyText("USER_STUDY_ENABLE_ALERT_OK"),
                                                                UXAlertActionStyle::Default,
                                                                [self](UXAlertAction&) { self->_uploadAssetAndComplete(); }));
    auto decline = UXAlertAction::actionWithTitleStyleHandler(studyText("USER_STUDY_DECLINE"),
                                                              UXAlertActionStyle::Destructive, [self](UXAlertAction&) {
                                                                  ZEBInternalUserStudyAssetManager::clearVideoFile();
                                                                  self->completePane();
                                                              });
    alert->addAction(decline);
    alert->setPreferredAction(decline);
    presentFromRoot(alert, true);
}

void ZEBInternalUserStudyViewController::okayButtonPressed() { finish(); }

void ZEBInternalUserStudyViewController::learnMoreButtonPressed() {
    auto about = ZEBAboutTextViewController::init();
    about->setTitleString(studyText("ABOUT_USER_STUDY"));
    about->setHeaderString(studyText("WHAT_IS_USER_STUDY_DESCRIPTION"));
    presentViewControllerAnimatedCompletion(about, true, {});
}

void ZEBInternalUserStudyViewController::uploadFailed(const KQErrorRef& error) {
    resetFlow();
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        studyText("USER_STUDY_UPLOAD_FAILED_TITLE"), error ? error->localizedDescription() : "",
        UXAlertControllerStyle::Alert);
    auto okay = UXAlertAction::actionWithTitleStyleHandler(studyText("USER_STUDY_COMPLETE_OKAY"),
                                                           UXAlertActionStyle::Default, [](UXAlertAction&) { resetFlow(); });
    alert->addAction(okay);
    alert->setPreferredAction(okay);
    presentFromRoot(alert, false);
}

void ZEBInternalUserStudyViewController::_uploadAssetAndComplete() {
    auto self = std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
    assetManager_ = ZEBInternalUserStudyAssetManager::init();
    KQLogDefault(zeb_log(), "Request User Study Data");
    auto manager = assetManager_;
    manager->requestDataForVideoAssetWithCompletion([self, manager](const KQData& payload, const KQErrorRef& error) {
        if (error) {
            // Without a payload there is nothing to wait for: the failure shows, the video stays.
            self->uploadFailed(error);
            return;
        }
        KQLogDefault(zeb_log(), "dataBlob %{public}@", std::to_string(payload.size()) + " bytes");
        KQQueue::global(KQQoS::UserInteractive)->async([self, manager, payload] {
            auto done = KQSemaphore::create(0);
            manager->uploadDataWithCompletion(payload, [self, done](bool success, const KQErrorRef& error) {
                KQLogDefault(zeb_log(), "Upload %{public}@ (error %{public}@)", yesNo(success),
                             error ? error->localizedDescription() : std::string("(null)"));
                if (error) {
                    self->uploadFailed(error);
                } else {
                    ZEBInternalUserStudyAssetManager::clearVideoFile();
                    self->completePane();
                }
                done->signal();
            });
            if (!done->wait(kUploadWaitSeconds)) {
                KQLogDefault(zeb_log(), "[Sparwell] Upload Timed Out!");
                KQQueue::main()->async([self] {
                    ZEBInternalUserStudyAssetManager::clearVideoFile();
                    self->completePane();
                });
            }
        });
    });
}

void ZEBInternalUserStudyViewController::completePane() {
    auto self = std::static_pointer_cast<ZEBInternalUserStudyViewController>(shared_from_this());
    KQQueue::main()->async([self] {
        KQLogDefault(zeb_log(), "Completing the user study page");
        if (self->dismissed_) return;
        if (cameraUserTest()) {
            auto study = ZEBSparwellUserStudyController::sharedController();
            const bool more = study->continueUserStudyPhase();
            KQQueue::main()->after(kNextPhaseDelaySeconds, [more, study] {
                if (more) {
                    if (auto app = ZEBPreferencesAppController::shared()) app->presentSetupFlowAnimated(true);
                    return;
                }
                auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
                    studyText("USER_STUDY_COMPLETE_TITLE"), studyText("USER_STUDY_COMPLETE_BODY"),
                    UXAlertControllerStyle::Alert);
                auto okay = UXAlertAction::actionWithTitleStyleHandler(
                    studyText("USER_STUDY_COMPLETE_OKAY"), UXAlertActionStyle::Default,
                    [study](UXAlertAction&) { study->startNewUserStudy(); });
                alert->addAction(okay);
                alert->setPreferredAction(okay);
                KQLogDefault(zeb_log(), "Presenting 'User Study Complete' alert");
                presentFromRoot(alert, false);
            });
            resetFlow();
        } else {
            self->finish();
        }
        self->dismissed_ = true;
    });
}
