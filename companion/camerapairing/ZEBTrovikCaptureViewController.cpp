#include "companion/camerapairing/ZEBTrovikCaptureViewController.h"

#include <cmath>

#include "companion/camerapairing/ZEBCameraPairingLog.h"
#include "companion/camerapairing/ZEBMLCaptureDisclosure.h"
#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/internal/ZEBSparwellInstructionView.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBSecurePairing.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTPairingCompatibility.h"
#include "platform/core/KQClassHooks.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"
#include "platform/kits/registry/VXRegistryStatusCodeString.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziAssetManager.h"
#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"
#include "platform/notify/KQKelpra.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTTitleFont.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"

KQ_REGISTER_CLASS(ZEBScannerActivityView)
KQ_REGISTER_CLASS(ZEBTrovikCaptureViewController)
KQ_REGISTER_CONFORMANCE(ZEBTrovikCaptureViewController, XKTPathmateController)
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "reset",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { self.reset(); })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "invalidateTimers",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { self.invalidateTimers(); })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "forceRestoreChoice",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { self.forceRestoreChoice(); })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "hasStartedPairing",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { return KQValue(self.hasStartedPairing()); })
// The internal manual pairing page's delegate calls, by selector: that page
// knows this one by class name only.
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "setManualPairingScannedCode:",
                   [](ZEBTrovikCaptureViewController& self, const KQArray& args) {
                       if (!args.empty()) self.setManualPairingScannedCode(args[0].stringValue());
                   })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "processScannedCodeForManualPairing",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { self.processScannedCodeForManualPairing(); })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "doneManualPairing",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { self.doneManualPairing(); })
KQ_REGISTER_METHOD(ZEBTrovikCaptureViewController, "cancelledManualPairing",
                   [](ZEBTrovikCaptureViewController& self, const KQArray&) { self.cancelledManualPairing(); })
KQ_REGISTER_CLASS_METHOD(ZEBTrovikCaptureViewController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) { return KQValue(std::string("Start of pairing process")); })
KQ_REGISTER_CLASS_METHOD(ZEBTrovikCaptureViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })
KQ_REGISTER_CLASS_METHOD(ZEBTrovikCaptureViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    return KQValue(KQArray{KQArray{std::string("ZEBTrovikCaptureViewController"), std::string(UXAutomationDefaultView)},
                           KQArray{std::string("ZEBInternalManualPairingViewController"), std::string(UXAutomationDefaultView)}});
})
KQ_REGISTER_CLASS_METHOD(ZEBTrovikCaptureViewController, UXAutomationViewsAndActionsSelector, [](const KQArray&) {
    return KQValue(ZEBAutomationOneButtonView("AutomationButton", "ZEBPathmateWristSelectionController"));
})

namespace {

constexpr uint32_t kTraceCodeParsed = 733609988, kTracePairKickOff = 733609992, kTraceBeganToPair = 733609996,
                   kTracePairingRequest = 733610016, kTraceLockedOn = 733610144, kTraceManualMode = 733610192,
                   kTraceManualCancelled = 733610196;
constexpr int64_t kFullScreenPresentation = 17;

std::string localized(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }
std::string withWatchAll(const std::string& formatKey) {
    return KQFormat(localized(formatKey), localized("ORVANE_WATCH_ALL_STRING"));
}
std::shared_ptr<ZEBPreferencesAppController> appShell() { return ZEBPreferencesAppController::shared(); }
std::shared_ptr<VXPairedDeviceRegistry> registry() { return VXPairedDeviceRegistry::sharedInstance(); }
void setIdleTimerDisabled(bool disabled) {
    if (auto application = UXApplication::sharedApplication()) application->setIdleTimerDisabled(disabled);
}
// The code and its key are secrets of the pairing: logs carry their length only.
std::string lengthOf(const std::string& secret) { return KQFormat("<%d bytes>", static_cast<int>(secret.size())); }
size_t componentCount(const std::string& text) {
    size_t count = 1;
    for (char c : text)
        if (c == QDRZizaziDividerComponent[0]) ++count;
    return count;
}

}  // namespace

// ---- activity view

std::shared_ptr<ZEBScannerActivityView> ZEBScannerActivityView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBScannerActivityView>(new ZEBScannerActivityView());
    view->setFrame(frame);
    view->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.1, 0.9));
    view->spinner_ = UXActivityIndicatorView::initWithFrame({});
    view->spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::WhiteLarge);
    view->spinner_->startAnimating();
    view->addSubview(view->spinner_);
    return view;
}

void ZEBScannerActivityView::layoutSubviews() {
    UXView::layoutSubviews();
    const GRSize size = spinner_->sizeThatFits(bounds().size), box = bounds().size;
    spinner_->setFrame({{std::floor((box.width - size.width) / 2), std::floor((box.height - size.height) / 2)}, size});
}

std::string ZEBTrovikCaptureOverlayImageName(int64_t screenType) {
    switch (screenType) {
    case 2: return "targetOverlay-667h";
    case 3: return "targetOverlay-736h";
    case 4: return "targetOverlay-812h-M71";
    case 5: return "targetOverlay-896h";
    default: return "targetOverlay";
    }
}

// ---- creation

std::shared_ptr<ZEBTrovikCaptureViewController> ZEBTrovikCaptureViewController::init() {
    auto page = std::shared_ptr<ZEBTrovikCaptureViewController>(new ZEBTrovikCaptureViewController());
    auto app = appShell();
    if (app && app->zizaziController()) app->zizaziController()->startEstablishingPairing();
    page->_observe(page->runtimeErrorObserver_, ZEBCameraHitRuntimeError,
                   [](ZEBTrovikCaptureViewController& p, const KQNotification&) { p.presentNoCameraMode(); });
    page->_observe(page->alternatePathObserver_, ZEBDeviceAlternatePathBeganConnectingNotification,
                   [](ZEBTrovikCaptureViewController& p, const KQNotification&) { p.alternatePathBeganConnecting(); });
    page->_observe(page->decodeObserver_, ZEBMagicCodeDidDecodeNotification,
                   [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.deviceDidDecode(n); });
    page->_observe(page->internalManualObserver_, ZEBDevicePresentInternalManualPairingNotification,
                   [](ZEBTrovikCaptureViewController& p, const KQNotification&) { p._presentInternalManualMode(); });
    page->_observe(page->activeObserver_, UXApplicationDidBecomeActiveNotification,
                   [](ZEBTrovikCaptureViewController& p, const KQNotification&) {
                       KQLogDefault(zeb_camera_log(), "_applicationDidBecomeActive:");
                       p._startStopWatchSetupPushesIfNeeded();
                   });

    auto label = [](double size, const char* key, bool title) {
        auto l = UXLabel::initWithFrame({});
        l->setFont(title ? XKTTitleFont() : XKTFontWithSize(size));
        l->setBackgroundColor(UXColor::clearColor());
        l->setTextColor(UXColor::whiteColor());
        l->setTextAlignment(UXTextAlignment::Center);
        l->setNumberOfLines(0);
        l->setText(localized(key));
        return l;
    };
    page->instruction_ = label(0, "SCAN_INSTRUCTIONS", true);
    page->instructionDetail_ = label(XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16}), "SCAN_INSTRUCTIONS_DETAIL", false);

    std::weak_ptr<ZEBTrovikCaptureViewController> weak = page;
    page->transparentNavigationBar_ = UXNavigationBar::init();
    page->cancelItem_ = UXBarButtonItem::initWithTitleStyleAction(localized("CANCEL_SETUP_FLOW"), UXBarButtonItemStyle::Plain,
                                                                  [weak](UXBarButtonItem&) {
                                                                      if (auto p = weak.lock()) p->dismissSetupFlow();
                                                                  });
    page->transparentNavigationBar_->setBarStyle(1);
    page->transparentNavigationBar_->setShadowImage(nullptr);
    page->transparentNavigationBar_->setBackgroundImageForBarMetrics(ZEBClearImage(), 0);
    page->transparentNavigationBar_->setTintColor(XKTZizaziTintColor());
    // A bar of its own draws no items (only a navigation controller's bar does, and this page hides that one):
    // the item's right button stands in the bar as a button, and its tap is the item's.
    page->cancelButton_ = UXButton::initWithFrame({});
    page->cancelButton_->_setButtonType(UXButtonType::System);
    page->cancelButton_->setTitleForState(page->cancelItem_->title(), UXControlState::Normal);
    page->cancelButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto p = weak.lock()) p->cancelItem_->_tap();
        },
        UXControlEvents::TouchUpInside);
    page->transparentNavigationBar_->addSubview(page->cancelButton_);

    if (registry()->status() != 2) {
        KQLogDefault(zeb_camera_log(), "Waiting for VX to be ready (Capture Controller)...");
        page->_observe(page->statusObserver_, VXPairedDeviceRegistryStatusDidChange,
                       [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.veskaRegistryStatusChanged(n); });
    }

    page->havingTroubleButton_ = UXButton::initWithFrame({});
    page->havingTroubleButton_->_setButtonType(UXButtonType::System);
    page->havingTroubleButton_->setTitleForState(withWatchAll("PAIR_MANUALLY_%@"), UXControlState::Normal);
    page->havingTroubleButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto p = weak.lock()) p->presentSecurePairingMode();
        },
        UXControlEvents::TouchUpInside);

    page->scanningForQRCode_ = false;
    page->pairingStarted_ = false;
    page->navigationItem()->setTitle("");
    page->_setLeftButtonAction(&ZEBTrovikCaptureViewController::back);
    return page;
}

ZEBTrovikCaptureViewController::~ZEBTrovikCaptureViewController() {
    if (successBehavior_) successBehavior_->deactivate();
    if (scannerExpiryTimer_) scannerExpiryTimer_->invalidate();
    if (discoveryExpiryTimer_) discoveryExpiryTimer_->invalidate();
    _stopObservingAll();
    if (pairingStartedNotificationToken_ != -1) KQKelpra::cancel(pairingStartedNotificationToken_);
    scannedCode_.clear();
    if (magicCodeScanner_) {
        magicCodeScanner_->setDelegate({});
        magicCodeScanner_->stopRunning();
        magicCodeScanner_.reset();
    }
    _startStopWatchSetupPushesIfNeeded();
}

std::shared_ptr<ZEBTrovikCaptureViewController> ZEBTrovikCaptureViewController::self() {
    return std::static_pointer_cast<ZEBTrovikCaptureViewController>(shared_from_this());
}

std::shared_ptr<ZEBPathmateControllerDelegate> ZEBTrovikCaptureViewController::engine() const {
    return std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(delegate());
}

void ZEBTrovikCaptureViewController::_observe(KQObserverToken& token, const char* name,
                                              std::function<void(ZEBTrovikCaptureViewController&, const KQNotification&)> fn) {
    if (token) return;
    std::weak_ptr<ZEBTrovikCaptureViewController> weak =
        std::static_pointer_cast<ZEBTrovikCaptureViewController>(shared_from_this());
    token = KQNotificationCenter::defaultCenter().addObserver<ZEBTrovikCaptureViewController>(weak, name, nullptr, nullptr,
                                                                                              std::move(fn));
}

void ZEBTrovikCaptureViewController::_stopObserving(KQObserverToken& token) {
    KQNotificationCenter::defaultCenter().removeObserver(token);
    token = nullptr;
}

void ZEBTrovikCaptureViewController::_stopObservingAll() {
    for (auto* token : {&runtimeErrorObserver_, &alternatePathObserver_, &decodeObserver_, &internalManualObserver_,
                        &activeObserver_, &statusObserver_, &beginPairingObserver_, &pairingRequestObserver_,
                        &compatibilityObserver_})
        _stopObserving(*token);
    registeredForCompatibilityState_ = false;
}

void ZEBTrovikCaptureViewController::_setLeftButtonAction(void (ZEBTrovikCaptureViewController::*action)()) {
    std::weak_ptr<ZEBTrovikCaptureViewController> weak;
    try {
        weak = self();
    } catch (const std::bad_weak_ptr&) {
    }
    auto item = UXBarButtonItem::initWithTitleStyleAction(localized("BACK"), UXBarButtonItemStyle::Plain, [weak, action](UXBarButtonItem&) {
        if (auto p = weak.lock()) ((*p).*action)();
    });
    navigationItem()->setLeftBarButtonItemAnimated(item, false);
}

// ---- appearance

void ZEBTrovikCaptureViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::blackColor());
    view()->addSubview(instruction_);
    view()->addSubview(instructionDetail_);
    view()->addSubview(havingTroubleButton_);
    view()->addSubview(transparentNavigationBar_);
    successBehavior_ = UXNotificationFeedbackGenerator::initWithView(view());
    successBehavior_->activateWithCompletionBlock();
}

bool ZEBTrovikCaptureViewController::shouldForceSoftwareUpdateCheck() const {
    auto setup = std::dynamic_pointer_cast<ZEBSetupController>(delegate());
    return setup && setup->shouldForceSoftwareUpdateCheck();
}

void ZEBTrovikCaptureViewController::setShouldForceSoftwareUpdateCheck(bool force) {
    if (auto setup = std::dynamic_pointer_cast<ZEBSetupController>(delegate())) setup->setShouldForceSoftwareUpdateCheck(force);
}

void ZEBTrovikCaptureViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    const uint16_t compatibility = registry()->compatibilityState();
    if (compatibility != 2 && compatibility != 3 && !shouldForceSoftwareUpdateCheck()) {
        const int64_t status = registry()->status();
        KQLogDefault(zeb_camera_log(), "Registry status: %@", VXPairedDeviceRegistryStatusCodeString(status));
        if (status != 2) presentUnpairingViewControllerAnimated(false);
        _observe(statusObserver_, VXPairedDeviceRegistryStatusDidChange,
                 [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.veskaRegistryStatusChanged(n); });
        setupScanningEngine();
    }
    if (auto nav = navigationController()) nav->setNavigationBarHiddenAnimated(true, animated);
}

void ZEBTrovikCaptureViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    if (!manualPresentationPending_) return;
    manualPresentationPending_ = false;
    if (manualPairingController_ && !manualPairingController_->presentingViewController())
        presentViewControllerAnimatedCompletion(manualPairingController_, true, nullptr);
}

void ZEBTrovikCaptureViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    if (magicCodeScanner_) magicCodeScanner_->stopRunning();
    auto nav = navigationController();
    if (nav) nav->setNavigationBarHiddenAnimated(false, animated);
    if (nav && nav->topViewController().get() != this) _closeManualPairingForNextPage();
}

void ZEBTrovikCaptureViewController::_closeManualPairingForNextPage() {
    manualPresentationPending_ = false;
    auto flow = std::move(manualPairingController_);
    manualPairingController_.reset();
    if (!flow) return;
    // Left up, the list would stand over every page the flow shows after this one.
    KQLogDefault(zeb_camera_log(), "The camera page is covered: closing the manual pairing list");
    if (auto presenter = flow->presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(false, nullptr);
    _startStopWatchSetupPushesIfNeeded();
}

void ZEBTrovikCaptureViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    if (magicCodeScanner_) magicCodeScanner_->stopRunning();
    _startStopWatchSetupPushesIfNeeded();
}

void ZEBTrovikCaptureViewController::setupScanningEngine() {
    if (ZEBShouldSuppressUIForSim() || magicCodeScanner_) return;
    _extendScannerTimeout();
    setIdleTimerDisabled(true);
    magicCodeScanner_ = scannerForTesting_ ? std::move(scannerForTesting_) : ZEBMagicCodeScanner::initWithFrame({});
    magicCodeScanner_->setDelegate(self());
    if (auto setup = std::dynamic_pointer_cast<ZEBSetupController>(delegate()))
        magicCodeScanner_->setDetector(setup->visualDetector());
    if (QDRIsInternalInstall() && ZEBInternalUserStudyAssetManager::detailBundle()) {
        if (ZEBCurrentCameraUserTestingID() > 0) {
            userStudyInstructionView_ = ZEBSparwellInstructionView::initWithWithUserStudyPhase(
                ZEBSparwellUserStudyController::sharedController()->orientation());
            havingTroubleButton_->setHidden(true);
        } else if (ZEBIsInternalNonAutomationInstall()) {
            disclosureView_ = ZEBMLCaptureDisclosureView::initWithFrame({});
            disclosureView_->setParentController(self());
        }
    }
    overlayiew_ = UXImageView::initWithImage(UXImage::imageNamedInBundleScale(
        ZEBDeviceAssetPath(ZEBTrovikCaptureOverlayImageName(XKTCurrentScreenType())), nullptr, 2));
    overlayiew_->setFrame(view()->bounds());

    if (auto error = magicCodeScanner_->setupCameraSession())
        KQLogError(zeb_camera_log(), "Scanner Error: %@", error->localizedDescription());
    QDRZizaziAggregateReporter::incrementSuccessType(3);
    if (magicCodeScanner_->canUseCamera()) {
        KQLogDefault(zeb_camera_log(), "Camera IS usable");
        if (!magicCodeScanner_->superview()) {
            size_t index = 0;
            for (const std::shared_ptr<UXView>& v : std::vector<std::shared_ptr<UXView>>{
                     magicCodeScanner_, overlayiew_, disclosureView_, userStudyInstructionView_})
                if (v) view()->insertSubviewAtIndex(v, index++);
        }
        magicCodeScanner_->startRunning();
        QDRZizaziPerformanceMonitor::beginActivity(kScanningPhaseActivity);
        _startStopWatchSetupPushesIfNeeded();
    } else {
        KQLogDefault(zeb_camera_log(), "Camera is NOT usable ");
        presentNoCameraMode();
    }
}

// ---- timers

void ZEBTrovikCaptureViewController::_extendScannerTimeout() {
    if (scannerExpiryTimer_) {
        KQLogDefault(zeb_camera_log(), "Cancel Scanner Timeout");
        _cancelScannerTimeout();
    }
    KQLogDefault(zeb_camera_log(), "Began Timeout for scanning");
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    scannerExpiryTimer_ = KQTimer::scheduledTimer(kScannerExpirySeconds, false, [weak](const KQTimerRef&) {
        if (auto p = weak.lock()) p->_scannerSatTooLong();
    });
}

void ZEBTrovikCaptureViewController::_cancelScannerTimeout() {
    if (scannerExpiryTimer_) scannerExpiryTimer_->invalidate();
    scannerExpiryTimer_.reset();
}

void ZEBTrovikCaptureViewController::_scannerSatTooLong() {
    _cancelScannerTimeout();
    KQLogDefault(zeb_camera_log(),
                 "Scanner sat too long without doing anything, release screen assertion and save battery.");
    setIdleTimerDisabled(false);
    if (auto app = appShell()) app->resetFlowForCameraExpiry();
}

void ZEBTrovikCaptureViewController::_cancelDiscoveryExpiryTimer() {
    if (discoveryExpiryTimer_) discoveryExpiryTimer_->invalidate();
    discoveryExpiryTimer_.reset();
}

void ZEBTrovikCaptureViewController::timedoutInDiscoveryPhase() {
    _cancelDiscoveryExpiryTimer();
    KQLogDefault(zeb_camera_log(), "Aborted Pairing Between Scanning and BT Pairing Request Attempt");
    abortPairingForEvent(18);
}

// ---- layout

void ZEBTrovikCaptureViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect b = view()->bounds();
    const double m = XKTScreenValueGetRelevantValue({30, 43.5, 44, 44, 44});
    if (magicCodeScanner_) magicCodeScanner_->setFrame(b);
    auto place = [&](const std::shared_ptr<UXLabel>& label, double baseline) {
        const GRSize size = label->sizeThatFits({b.size.width - 2 * m, 1e9});
        label->setFrame({{std::floor((b.size.width - size.width) / 2), 0}, size});
        const double first = label->firstBaseline();
        label->setFrame({{label->frame().origin.x, baseline - first}, size});
    };
    place(instruction_, XKTScreenValueGetRelevantValue({90, 95, 114, 114, 114}));
    place(instructionDetail_, instruction_->frame().origin.y + instruction_->lastLineBaseline() + 30);
    const GRSize button = havingTroubleButton_->sizeThatFits(b.size);
    const double buttonY = XKTScreenValueGetRelevantValue({514, 601, 673, 673, 773});
    havingTroubleButton_->setFrame({{std::floor((b.size.width - button.width) / 2), buttonY}, button});
    if (disclosureView_) disclosureView_->setFrame({{0, buttonY - 120}, {b.size.width, 100}});
    if (userStudyInstructionView_) userStudyInstructionView_->setFrame({{0, b.size.height - 100}, {b.size.width, 100}});
    // A bar's fitting size: the page's width, a bar's height.
    const GRSize bar{b.size.width, UXNavigationBarHeight};
    const double statusBar = UXApplication::sharedApplication() ? UXApplication::sharedApplication()->statusBarFrame().size.height : 0;
    transparentNavigationBar_->setFrame({{0, statusBar}, bar});
    constexpr double kBarMargin = 8;
    const GRSize cancel = cancelButton_->sizeThatFits(bar);
    cancelButton_->setFrame({{std::floor(bar.width - kBarMargin - cancel.width), std::floor((bar.height - cancel.height) / 2)}, cancel});
}

// ---- leaving

void ZEBTrovikCaptureViewController::back() {
    KQLogDefault(zeb_camera_log(), "User Backed Out of Camera Pairing: Present Option to Reset Pathmate");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("RESET_PATHMATE_TITLE"), withWatchAll("RESET_PATHMATE_MESSAGE_%@"), UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("RESET_PATHMATE_ACTION"), UXAlertActionStyle::Default,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto p = weak.lock()) p->abortPairingForEvent(20);
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("CANCEL_RESET_PATHMATE_ACTION"), UXAlertActionStyle::Cancel,
        [](UXAlertAction&) { KQLogDefault(zeb_camera_log(), "User Did Not Reset Pathmate."); }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBTrovikCaptureViewController::abortPairingForEvent(uint64_t event) {
    _stopObservingAll();
    _cancelScannerTimeout();
    _cancelDiscoveryExpiryTimer();
    KQLogDefault(zeb_camera_log(), "User Reset Pathmate!");
    if (auto app = appShell()) app->resetSetupFlowAnimatedForEvent(true, event);
    navigationItem()->setLeftBarButtonItemAnimated(nullptr, false);
}

void ZEBTrovikCaptureViewController::dismissSetupFlow() {
    if (auto app = appShell()) app->dismissSetupFlowCompleteAnimated(false, true);
}

void ZEBTrovikCaptureViewController::_startStopWatchSetupPushesIfNeeded() {
    const bool scanning = magicCodeScanner_ && !magicCodeScanner_->isHidden() && magicCodeScanner_->isScanningForCode();
    if (scanning || manualPairingController_)
        registry()->startWatchSetupPush();
    else
        registry()->stopWatchSetupPush();
}

void ZEBTrovikCaptureViewController::presentUnpairingViewControllerAnimated(bool) {
    KQLogDefault(zeb_camera_log(), "(Capture Controller) Presenting Unpairing UI");
}

// ---- the code

void ZEBTrovikCaptureViewController::receivedData(const std::string& text) {
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    KQQueue::main()->async([weak, text] {
        auto p = weak.lock();
        if (!p) return;
        KQLogDefault(zeb_camera_log(), "receivedData: %@", lengthOf(text));
        const size_t count = componentCount(text);
        if (!p->scannedCode_.empty()) {
            KQLogDefault(zeb_camera_log(), "Skipped processing code (%@) b/c we are already handling %@.", lengthOf(text),
                         lengthOf(p->scannedCode_));
            return;
        }
        if (count == 7 || count == QDRMagicCodePayloadCountPreMarrel) {
            p->scannedCode_ = text;
            p->processScannedCode();
        } else if (QDRIsInternalInstall()) {
            KQLogDefault(zeb_camera_log(), "Incompatible Magic Code!");
            if (ZEBIsInternalUIEnabled()) p->_showIncompatibleCodeAlert();
        }
    });
}

void ZEBTrovikCaptureViewController::_showIncompatibleCodeAlert() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        "[Incompatible Magic Code!]", "[Please ensure you have matching Kovra and Brisel builds!]",
        UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("[Reset]", UXAlertActionStyle::Destructive, [weak](UXAlertAction&) {
        KQLogDefault(zeb_camera_log(), "Incompatible Magic Code! Reset!");
        if (auto app = appShell()) app->resetSetupFlowAnimatedForEvent(true, 23);
        if (auto p = weak.lock()) p->navigationItem()->setLeftBarButtonItemAnimated(nullptr, false);
    }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBTrovikCaptureViewController::processScannedCode() {
    const auto components = QDRZizaziMagicCodeDecoder::componentsOfCode(scannedCode_);
    KQTracePoint(kTraceCodeParsed);
    const size_t count = components.size();
    // The code is outside input: its key must be a pairing key and its name fit to name a target.
    const bool wellFormed = count >= QDRMagicCodePayloadCountPreMarrel && count <= 7 &&
                            QDROOBDataFromHexString(components[3]) && QDRZizaziIsUsableSetupName(components[2]);
    if (!wellFormed) {
        KQLogError(zeb_camera_log(), "Scanned Malformed Code (%@) -- (%@)", lengthOf(scannedCode_),
                   KQFormat("%d components", static_cast<int>(count)));
        return;
    }
    if (QDRLogPerformanceMetrics()) QDRZizaziPerformanceMonitor::beginActivity(QDRZizaziTrovikPairingActivityName);
    versionString_ = components[0];
    pairingVersionString_ = components[1];
    deviceSetupName_ = components[2];
    oobIdentifier_ = components[3];
    const int64_t material = std::strtoll(components[4].c_str(), nullptr, 10);
    const int64_t size = std::strtoll(components[5].c_str(), nullptr, 10);
    QDRZizaziAssetManager::init()->beginPullingAssetsForAdvertisingNameCompletion(
        deviceSetupName_, [name = deviceSetupName_](bool success) {
            KQLogDefault(zeb_camera_log(), "Pulled (%d) Assets for %@!", success ? 1 : 0, name);
        });
    if (count > QDRMagicCodePayloadCountPreMarrel) osVersionString_ = components[6];
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    attributes->setInternalSize(size);
    attributes->setMaterial(material);
    setupWristSelectionView();
    KQLogDefault(zeb_camera_log(), "Locked onto %@", deviceSetupName_);
    KQLogDefault(zeb_camera_log(),
                 "Device: %@, OOB: %@, material: %lld, size: %lld, hardware behavior: %llu, pairing version: %@, OS: %@",
                 deviceSetupName_, lengthOf(oobIdentifier_), static_cast<long long>(material), static_cast<long long>(size),
                 static_cast<unsigned long long>(attributes->hardwareBehavior()), pairingVersionString_, osVersionString_);
    pairingVersion_ = std::strtoull(pairingVersionString_.c_str(), nullptr, 10);
    if (QDRIsInternalInstall() && ZEBIsInternalUIEnabled()) {
        const GRRect b = view()->bounds();
        activityView_ = ZEBScannerActivityView::initWithFrame(
            {{std::floor((b.size.width - 100) / 2), std::floor((b.size.height - 100) / 2)}, {100, 100}});
        view()->addSubview(activityView_);
    }
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    registry()->waitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
        deviceSetupName_, [weak](std::shared_ptr<VXWatchPairingExtendedMetadata> metadata) {
            KQQueue::main()->async([weak, metadata] {
                if (auto p = weak.lock()) p->_metadataArrived(metadata);
            });
        });
}

bool ZEBTrovikCaptureViewController::checkIfShouldUpdateInTurnboltFlowForWatchPairingVersionWatchChipID(
    uint64_t pairingVersion, std::optional<int64_t> chipID) {
    if (XKTIsPairingCompatible(pairingVersion, chipID)) return false;
    return pairingVersion <
           static_cast<uint64_t>(VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion());
}

void ZEBTrovikCaptureViewController::_metadataArrived(const std::shared_ptr<VXWatchPairingExtendedMetadata>& metadata) {
    std::optional<int64_t> chip;
    if (metadata) chip = metadata->chipID();
    bool compatible = XKTIsPairingCompatible(pairingVersion_, chip);
    if (!compatible) compatible = QDRIsInternalInstall() && ZEBCurrentCameraUserTestingID() > 0;
    const bool forced = metadata && metadata->postFailsafeObliteration().value_or(false);
    KQLogDefault(zeb_camera_log(), "metaDataDemandsUpdate? %@", forced ? "YES" : "NO");
    setShouldForceSoftwareUpdateCheck(forced);
    const bool updatable = checkIfShouldUpdateInTurnboltFlowForWatchPairingVersionWatchChipID(pairingVersion_, chip);
    bool starting = true;
    if (compatible && !forced) {
        ZEBBackupManager::sharedBackupManager()->setMinBriselVersion(osVersionString_);
    } else if (forced || updatable) {
        if (auto app = appShell()) app->setIsUpdatingTrovikInSetupFlow(true);
    } else {
        starting = false;
        KQLogDefault(zeb_camera_log(), "Watch pairing version %llu is ahead of this phone",
                     static_cast<unsigned long long>(pairingVersion_));
        if (auto setup = std::dynamic_pointer_cast<ZEBSetupController>(delegate()))
            setup->displayCompanionTooOldPairingFailureAlertWithDismissalHandler([] {
                if (auto app = appShell()) {
                    app->resetSetupFlowAnimatedForEvent(true, 12);
                    app->dismissSetupFlowCompleteAnimated(false, true);
                }
            });
    }
    if (starting) {
        _observe(beginPairingObserver_, VXPairedDeviceRegistryDeviceDidBeginPairingNotification,
                 [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.didBeginToPair(n); });
        _observe(pairingRequestObserver_, VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification,
                 [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.pairingRequestAttempted(&n); });
        bool ready = false;
        const bool study = ZEBIsCameraUserTesting();
        if (study) {
            auto data = ZEBInternalUserStudyDataManager::sharedManager();
            data->setSize(QDRZizaziWatchAttributeController::sharedDeviceController()->internalSize());
            data->setMaterial(QDRZizaziWatchAttributeController::sharedDeviceController()->material());
            ready = true;
        } else {
            std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
            pairingStartedNotificationToken_ =
                registerNotifyTokenWithNameWithQueueWithBlock(kBeginningToPairNotification, KQQueue::main(), [weak] {
                    KQLogDefault(zeb_camera_log(), "Registry is beginning to pair");
                    if (auto p = weak.lock()) p->pairingRequestAttempted(nullptr);
                });
            ready = registry()->status() == 2;
        }
        _cancelScannerTimeout();
        _cancelDiscoveryExpiryTimer();
        // Under the study nothing pairs: no discovery limit may reset setup later.
        if (!study) {
            std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
            discoveryExpiryTimer_ = KQTimer::scheduledTimer(kDiscoveryExpirySeconds, false, [weak](const KQTimerRef&) {
                if (auto p = weak.lock()) p->timedoutInDiscoveryPhase();
            });
        }
        if (ready) {
            pair();
        } else {
            KQLogDefault(zeb_camera_log(), "Waiting for VX to be ready (Process Code)...");
            _observe(statusObserver_, VXPairedDeviceRegistryStatusDidChange,
                     [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.veskaRegistryStatusChanged(n); });
        }
    }
    if (auto elapsed = QDRZizaziPerformanceMonitor::endActivity(kScanningPhaseActivity))
        QDRZizaziAggregateReporter::pushTimingTypeWithValue(0, *elapsed);
    scanningForQRCode_ = false;
    havingTroubleButton_->setEnabled(false);
}

// ---- pairing

void ZEBTrovikCaptureViewController::veskaRegistryStatusChanged(const KQNotification& notification) {
    const KQValue status = notification.userInfo.get(VXPairedDeviceRegistryStatusKey);
    if (!status.isNumber()) return;
    if (status.intValue() == 2) {
        if (!deviceSetupName_.empty()) pair();
        _stopObserving(statusObserver_);
    } else if (!hasStartedPairing()) {
        presentUnpairingViewControllerAnimated(true);
    }
}

void ZEBTrovikCaptureViewController::pair() {
    KQLogDefault(zeb_camera_log(), "Tell VX to pair with device named %@", deviceSetupName_);
    pairingStarted_ = true;
    if (deviceSetupName_.empty()) return;
    _stopObserving(statusObserver_);
    if (ZEBIsCameraUserTesting()) {
        KQLogDefault(zeb_camera_log(), "User Study Testing skipping pairing...");
        if (auto e = engine())
            e->pathmateControllerDoneNextControllerClass(shared_from_this(),
                                                         KQClass::named("ZEBInternalUserStudyViewController"));
        return;
    }
    KQLogDefault(zeb_camera_log(), "Kick off pairing...");
    KQTracePoint(kTracePairKickOff);
    const KQData key = QDROOBDataFromHexString(oobIdentifier_).value_or(KQData{});
    const KQDictionary options{{VXPairOptionTrovikPairingVersion, KQValue(static_cast<int64_t>(pairingVersion_))}};
    const std::string name = deviceSetupName_;
    registry()->companionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
        name, key, options, [name](KQErrorRef error) {
            if (error) {
                KQLogError(zeb_camera_log(), "Error Pairing %@ -- %@", name, error->localizedDescription());
                KQNotificationCenter::defaultCenter().postNotificationName(ZEBDevicePairingFailedNotification, nullptr,
                                                                           KQDictionary{{"error", KQValue(error)}});
            } else {
                KQLogDefault(zeb_camera_log(), "Began to discover and Pair: %@", name);
            }
        });
}

void ZEBTrovikCaptureViewController::pairingRequestAttempted(const KQNotification* notification) {
    KQTracePoint(kTracePairingRequest);
    // The watch asking to pair is the one setup goes on with (the lock-on takes the app's active watch),
    // as the passkey page makes its watch the active one on the manual road.
    // Without a device in the word (the system-wide notification), the registry's active watch still pairing.
    std::shared_ptr<VXDevice> device;
    if (notification)
        device = std::const_pointer_cast<VXDevice>(
            kq::as<VXDevice>(notification->userInfo.get(VXPairedDeviceRegistryDevice).objectValue()));
    if (!device)
        for (const auto& d : registry()->getAllDevices())
            if (d && d->isActive() && !d->isPaired()) device = std::const_pointer_cast<VXDevice>(d);
    if (auto app = appShell(); app && device) app->updateActiveWatch(device);
    if (pairingStartedNotificationToken_ != -1) {
        KQKelpra::cancel(pairingStartedNotificationToken_);
        pairingStartedNotificationToken_ = -1;
    }
    _stopObserving(pairingRequestObserver_);
    _fireLockOnAnimation();
    registry()->notifyPairingShouldContinue();
}

void ZEBTrovikCaptureViewController::didBeginToPair(const KQNotification& notification) {
    KQTracePoint(kTraceBeganToPair);
    _stopObserving(beginPairingObserver_);
    std::string advertised;
    if (auto device = kq::as<const VXDevice>(notification.userInfo.get(VXPairedDeviceRegistryDevice).objectValue()))
            advertised = device->valueForProperty(VXDevicePropertyAdvertisedName).stringValue();
    KQLogDefault(zeb_camera_log(), "Began to pair with %@ -- %@", deviceSetupName_, advertised);
}

int ZEBTrovikCaptureViewController::registerNotifyTokenWithNameWithQueueWithBlock(const std::string& name, KQQueueRef queue,
                                                                                 std::function<void()> block) {
    const int token = block ? KQKelpra::registerDispatch(name, std::move(queue), [block](int) { block(); })
                            : KQKelpra::registerCheck(name);
    if (token == -1) KQLogError(zeb_camera_log(), "Failed to register block and get notify token for %@", name);
    return token;
}

void ZEBTrovikCaptureViewController::deviceDidDecode(const KQNotification& notification) {
    const KQValue progress = notification.userInfo.get(ZEBMagicCodeProgressKey);
    if (progress.isNumber()) KQLogDefault(zeb_camera_log(), "Decoding Code: %.1f", progress.doubleValue());
}

// ---- lock-on

void ZEBTrovikCaptureViewController::_fireLockOnAnimation() {
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    KQQueue::main()->async([weak] {
        auto p = weak.lock();
        if (!p) return;
        p->_cancelScannerTimeout();
        p->_cancelDiscoveryExpiryTimer();
        setIdleTimerDisabled(true);
        KQLogDefault(zeb_camera_log(), "Fire Lock-On Animation!");
        p->setupWristSelectionView();
        p->wristSelectionView_->setEnabled(false);
        p->wristSelectionView_->setHidden(false);
        UXView::animateWithDuration(
            0.25,
            [weak] {
                if (auto q = weak.lock()) {
                    if (q->activityView_) q->activityView_->removeFromSuperview();
                    q->wristSelectionView_->setAlpha(1);
                }
            },
            [weak](bool) {
                auto q = weak.lock();
                if (!q) return;
                if (q->magicCodeScanner_) q->magicCodeScanner_->stopRunning();
                q->_startStopWatchSetupPushesIfNeeded();
                KQTracePoint(kTraceLockedOn);
                if (auto nav = q->navigationController()) nav->setNavigationBarHiddenAnimated(false, true);
                auto app = appShell();
                auto watch = app ? app->activeWatch() : nullptr;
                uint64_t mode = 3;
                if (q->scannedCode_.empty()) {
                    mode = 1;
                } else if (app && app->isUpdatingTrovikInSetupFlow()) {
                    q->registerForCompatibilityState();
                    mode = 2;
                }
                auto study = ZEBInternalUserStudyDataManager::sharedManager();
                auto detector = q->magicCodeScanner_ ? q->magicCodeScanner_->detector() : nullptr;
                auto summary = detector ? detector->confidenceSummary() : nullptr;
                const uint64_t a = summary ? summary->attribute() : 0;
                if (a >= 5 && a <= 8) {
                    const bool left = a == 5 || a == 6, rightCrown = a == 5 || a == 7;
                    KQLogDefault(zeb_camera_log(), "Detected Wrist: %@ // Crown: %@", left ? "Left" : "Right",
                                 rightCrown ? "Right" : "Left");
                    q->wristSelectionView_->madeWristSelectionWithMLModelRightCrown(left, rightCrown);
                    if (ZEBCurrentCameraUserTestingID() == 0) {
                        study->setDetectedWristChoice(a == 7 || a == 8 ? 1 : 0);
                        study->setDetectedCrownChoice(a == 6 || a == 8 ? 1 : 0);
                    }
                    QDRZizaziAggregateReporter::incrementSuccessType(0);
                } else if (a == 1) {
                    QDRZizaziAggregateReporter::incrementSuccessType(1);
                } else if (a == 4) {
                    QDRZizaziAggregateReporter::incrementSuccessType(2);
                } else if (a == 3) {
                    QDRZizaziAggregateReporter::incrementSuccessType(1);
                    study->setDetectedWristChoice(5);
                } else if (a == 2) {
                    QDRZizaziAggregateReporter::incrementSuccessType(1);
                    study->setDetectedWristChoice(2);
                }
                if (summary) study->setConfidence(summary->confidence());
                q->wristSelectionView_->setMode(mode);
                q->wristSelectionView_->setEnabled(watch != nullptr);
                if (q->successBehavior_) q->successBehavior_->notificationOccurred(UXNotificationFeedbackType::Success);
                q->showBackToPairingButton();
            });
    });
}

// ---- manual paths

bool ZEBTrovikCaptureViewController::hasStartedPairing() const {
    return scanningForQRCode_ || manualPairingController_ || pairingStarted_;
}

void ZEBTrovikCaptureViewController::presentSecurePairingMode() {
    KQTracePoint(kTraceManualMode);
    _cancelScannerTimeout();
    QDRZizaziAggregateReporter::incrementSuccessType(6);
    if (magicCodeScanner_) magicCodeScanner_->setIsScanningForCode(false);
    _startStopWatchSetupPushesIfNeeded();
    scanningForQRCode_ = false;
    createAndPresentManualPairingIfNeeded();
}

void ZEBTrovikCaptureViewController::presentNoCameraMode() {
    noCameraMode_ = true;
    _cancelScannerTimeout();
    createAndPresentManualPairingIfNeeded();
}

void ZEBTrovikCaptureViewController::createAndPresentManualPairingIfNeeded() {
    if (manualPairingController_) return;
    manualPairingController_ = ZEBSecurePairingFlowViewController::init();
    manualPairingController_->setPairingDelegate(std::static_pointer_cast<ZEBManualPairingDelegate>(self()));
    manualPairingController_->setModalPresentationStyle(kFullScreenPresentation);
    registerForCompatibilityState();
    // Presented from a page not yet on screen (no camera, found while appearing), it would never show.
    if (!view()->window()) {
        manualPresentationPending_ = true;
    } else {
        presentViewControllerAnimatedCompletion(manualPairingController_, true, nullptr);
    }
    _startStopWatchSetupPushesIfNeeded();
}

void ZEBTrovikCaptureViewController::_scanningOn() {
    if (magicCodeScanner_) magicCodeScanner_->setIsScanningForCode(true);
    _startStopWatchSetupPushesIfNeeded();
}

void ZEBTrovikCaptureViewController::didCompleteManualPairing() {
    if (magicCodeScanner_) magicCodeScanner_->setIsScanningForCode(false);
    _startStopWatchSetupPushesIfNeeded();
    if (manualPairingController_)
        if (auto presenter = manualPairingController_->presentingViewController())
            presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    manualPairingController_.reset();
}

void ZEBTrovikCaptureViewController::didCancelManualPairing() {
    unregisterForCompatibilityState();
    if (noCameraMode_) {
        dismissSetupFlow();
        return;
    }
    _extendScannerTimeout();
    KQTracePoint(kTraceManualCancelled);
    auto flow = std::move(manualPairingController_);
    manualPairingController_.reset();
    if (!flow) return;
    const bool overCamera = flow->isOverCamera();
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    auto done = [weak, overCamera] {
        if (auto p = weak.lock()) {
            p->scanningForQRCode_ = overCamera;
            p->_scanningOn();
        }
    };
    if (auto presenter = flow->presentingViewController())
        presenter->dismissViewControllerAnimatedCompletion(true, done);
    else
        done();
}

void ZEBTrovikCaptureViewController::_presentInternalManualMode() {
    _cancelScannerTimeout();
    KQLogDefault(zeb_camera_log(), "Presenting internal manual pairing");
    if (internalPairingController_) return;
    const KQClass* pageClass = KQClass::named("ZEBInternalManualPairingViewController");
    auto page = pageClass ? std::dynamic_pointer_cast<UXViewController>(pageClass->create()) : nullptr;
    if (!page) {
        KQLogError(zeb_camera_log(), "No internal manual pairing page in this build");
        return;
    }
    internalPairingController_ = page;
    KQSelectors::perform(page, "setPairingDelegate:", KQArray{KQValue(std::static_pointer_cast<KQObject>(self()))});
    page->setModalPresentationStyle(kFullScreenPresentation);
    registerForCompatibilityState();
    presentViewControllerAnimatedCompletion(page, true, nullptr);
}

void ZEBTrovikCaptureViewController::setManualPairingScannedCode(const std::string& code) { scannedCode_ = code; }

void ZEBTrovikCaptureViewController::processScannedCodeForManualPairing() {
    _cancelScannerTimeout();
    processScannedCode();
}

void ZEBTrovikCaptureViewController::doneManualPairing() {
    if (magicCodeScanner_) magicCodeScanner_->setIsScanningForCode(false);
    _startStopWatchSetupPushesIfNeeded();
    auto automation = UXAutomationManager::sharedManager();
    if (!automation->isAutomatedTesting()) return;
    didCompleteManualPairing();
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    automation->executeBlockFromViewPath(
        {{"AutomationButton",
          [weak] {
              auto p = weak.lock();
              if (!p || !p->internalPairingController_) return;
              if (auto presenter = p->internalPairingController_->presentingViewController())
                  presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
              p->internalPairingController_.reset();
          }}},
        KQFormat("%@:%@", std::string("ZEBTrovikCaptureViewController"), std::string(UXAutomationDefaultView)));
}

void ZEBTrovikCaptureViewController::cancelledManualPairing() {
    if (!internalPairingController_) return;
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    auto done = [weak] {
        KQLogDefault(zeb_camera_log(), "_internalPairingController Dismissed");
        if (auto p = weak.lock()) {
            p->_scanningOn();
            p->internalPairingController_.reset();
        }
    };
    if (auto presenter = internalPairingController_->presentingViewController())
        presenter->dismissViewControllerAnimatedCompletion(true, done);
    else
        done();
}

void ZEBTrovikCaptureViewController::_showCaptureViews(bool shown) {
    for (const std::shared_ptr<UXView>& v :
         std::vector<std::shared_ptr<UXView>>{instruction_, instructionDetail_, overlayiew_, havingTroubleButton_})
        if (v) v->setHidden(!shown);
}

void ZEBTrovikCaptureViewController::alternatePathBeganConnecting() {
    if (magicCodeScanner_) {
        magicCodeScanner_->stopRunning();
        magicCodeScanner_->setHidden(true);
    }
    _startStopWatchSetupPushesIfNeeded();
    _showCaptureViews(false);
}

void ZEBTrovikCaptureViewController::registerForCompatibilityState() {
    if (registeredForCompatibilityState_) return;
    _observe(compatibilityObserver_, VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification,
             [](ZEBTrovikCaptureViewController& p, const KQNotification& n) { p.enteredCompatibilityState(n); });
    registeredForCompatibilityState_ = true;
}

void ZEBTrovikCaptureViewController::unregisterForCompatibilityState() {
    if (!registeredForCompatibilityState_) return;
    _stopObserving(compatibilityObserver_);
    registeredForCompatibilityState_ = false;
}

void ZEBTrovikCaptureViewController::enteredCompatibilityState(const KQNotification& notification) {
    const uint16_t state = static_cast<uint16_t>(notification.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).intValue());
    KQLogDefault(zeb_camera_log(), "Entered compatibility state %d", static_cast<int>(state));
    std::shared_ptr<const VXDevice> device;
    device = kq::as<const VXDevice>(notification.userInfo.get(VXPairedDeviceRegistryDevice).objectValue());
    if (state == 1) {
        if (!manualPairingController_ && !internalPairingController_) return;
        setupWristSelectionView();
        std::shared_ptr<UXViewController> shown = manualPairingController_;
        if (!shown) shown = internalPairingController_;
        std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
        auto done = [weak] {
            if (auto p = weak.lock()) p->_fireLockOnAnimation();
        };
        if (auto presenter = shown->presentingViewController())
            presenter->dismissViewControllerAnimatedCompletion(true, done);
        else
            done();
        manualPairingController_.reset();
        internalPairingController_.reset();
        return;
    }
    const bool forced = shouldForceSoftwareUpdateCheck();
    if (!forced && !scannedCode_.empty()) {
        if (state == 3 && wristSelectionView_ && wristSelectionView_->mode() == 2) {
            KQLogDefault(zeb_camera_log(), "ZEBTrovikCaptureViewController: Bailing out of Software Update UI because VX is "
                                           "not in update mode anymore");
            wristSelectionView_->setMode(3);
            unregisterForCompatibilityState();
        }
        return;
    }
    const int64_t w = device ? device->valueForProperty(VXDevicePropertyMaxPairingCompatibilityVersion).intValue() : 0;
    if (device) osVersionString_ = device->valueForProperty(VXDevicePropertySystemVersion).stringValue();
    std::optional<int64_t> chip;
    if (device) {
        const KQValue value = device->valueForProperty(VXDevicePropertyChipID);
        if (value.isNumber()) chip = value.intValue();
    }
    const int64_t phone = VXPairingCompatibilityVersionInfo::systemVersions()->maxPairingCompatibilityVersion();
    if (w != 0 && w > phone) {
        if (auto setup = std::dynamic_pointer_cast<ZEBSetupController>(delegate()))
            setup->displayCompanionTooOldPairingFailureAlertWithDismissalHandler([] {
                if (auto app = appShell())
                    app->resetSetupFlowAnimatedForEventWithCompletionHandler(true, 12, [] {
                        if (auto a = appShell()) a->dismissSetupFlowCompleteAnimated(false, true);
                    });
            });
        return;
    }
    if (forced || state == 2 || state == 3) {
        const bool updatable =
            checkIfShouldUpdateInTurnboltFlowForWatchPairingVersionWatchChipID(static_cast<uint64_t>(std::max<int64_t>(w, 0)), chip);
        uint64_t mode = 3;
        if (state == 2 || forced || updatable) {
            if (auto app = appShell()) app->setIsUpdatingTrovikInSetupFlow(true);
            mode = 2;
        }
        setupWristSelectionView();
        wristSelectionView_->setMode(mode);
    }
}

void ZEBTrovikCaptureViewController::setupWristSelectionView() {
    if (wristSelectionView_) {
        KQLogDefault(zeb_camera_log(), "_wristSelectionView already exists");
        return;
    }
    wristSelectionView_ = ZEBTrovikWristSelectionView::initWithFrame({});
    wristSelectionView_->setDelegate(std::static_pointer_cast<ZEBTrovikWristSelectionViewDelegate>(self()));
    wristSelectionView_->setAlpha(0);
    // Hidden as well until the lock-on: at alpha 0 alone a session waiting for it takes it for shown.
    wristSelectionView_->setHidden(true);
    wristSelectionView_->setFrame(view()->frame());
    view()->addSubview(wristSelectionView_);
}

// ---- wrist-selection choices

void ZEBTrovikCaptureViewController::donePickedLeftArm(bool left) {
    if (magicCodeScanner_) magicCodeScanner_->stopRunning();
    _startStopWatchSetupPushesIfNeeded();
    if (activityView_) activityView_->removeFromSuperview();
    auto e = engine();
    if (!e) return;
    if (!left || ZEBIsCameraUserTesting())
        e->pathmateControllerDoneNextControllerClass(shared_from_this(),
                                                     KQClass::named("ZEBCrownOrientationChoiceViewController"));
    else
        e->pathmateControllerDone(shared_from_this());
}

void ZEBTrovikCaptureViewController::showBackToPairingButton() {
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    navigationItem()->setLeftBarButtonItemAnimated(
        ZEBTrovikWristSelectionView::_fakeBackButtonItemForDelegateWithAction([weak] {
            if (auto p = weak.lock()) p->back();
        }),
        true);
}

void ZEBTrovikCaptureViewController::selectedRestoreChoice() {
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    navigationItem()->setLeftBarButtonItemAnimated(
        ZEBTrovikWristSelectionView::_fakeBackButtonItemForDelegateWithAction([weak] {
            if (auto p = weak.lock()) p->returnToRestoreChoice();
        }),
        true);
}

void ZEBTrovikCaptureViewController::returnToRestoreChoice() {
    showBackToPairingButton();
    if (wristSelectionView_) wristSelectionView_->setMode(wristSelectionView_->mode() == 4 ? 3 : 4);
}

void ZEBTrovikCaptureViewController::forceRestoreChoice() {
    showBackToPairingButton();
    if (wristSelectionView_) wristSelectionView_->setMode(3);
}

void ZEBTrovikCaptureViewController::proceedToRestore() {
    dismissCaptureViews();
    if (auto e = engine())
        e->pathmateControllerDoneNextControllerClass(shared_from_this(), KQClass::named("ZEBRestoreSelectionViewController"));
}

void ZEBTrovikCaptureViewController::selectedUpdateChoice() {
    auto setup = std::dynamic_pointer_cast<ZEBSetupController>(delegate());
    if (!setup) return;
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    setup->displayUpdateControllerAnimatedCompletion(true, [weak] {
        if (auto p = weak.lock()) {
            p->dismissCaptureViews();
            if (p->wristSelectionView_) p->wristSelectionView_->setMode(3);
        }
    });
}

void ZEBTrovikCaptureViewController::_popToCaptureView() {
    if (!wristSelectionView_) return;
    std::weak_ptr<ZEBTrovikCaptureViewController> weak = self();
    UXView::animateWithDuration(
        0.35,
        [weak] {
            if (auto p = weak.lock(); p && p->wristSelectionView_) p->wristSelectionView_->setAlpha(0);
        },
        [weak](bool) {
            if (auto p = weak.lock(); p && p->wristSelectionView_) {
                p->wristSelectionView_->removeFromSuperview();
                p->wristSelectionView_.reset();
            }
        });
}

// ---- reset

void ZEBTrovikCaptureViewController::dismissCaptureViews() {
    if (overlayiew_) overlayiew_->removeFromSuperview();
    overlayiew_.reset();
    if (magicCodeScanner_) {
        magicCodeScanner_->stopRunning();
        magicCodeScanner_->removeFromSuperview();
        magicCodeScanner_.reset();
    }
    _startStopWatchSetupPushesIfNeeded();
}

void ZEBTrovikCaptureViewController::invalidateTimers() {
    _cancelDiscoveryExpiryTimer();
    _cancelScannerTimeout();
}

void ZEBTrovikCaptureViewController::reset() {
    if (auto nav = navigationController()) nav->setNavigationBarHiddenAnimated(true, false);
    invalidateTimers();
    // A flow still presented is only forgotten: dismissing it is the caller's matter.
    manualPairingController_.reset();
    internalPairingController_.reset();
    if (magicCodeScanner_) magicCodeScanner_->setHidden(false);
    _startStopWatchSetupPushesIfNeeded();
    _showCaptureViews(true);
    versionString_.clear();
    deviceSetupName_.clear();
    oobIdentifier_.clear();
    scannedCode_.clear();
    pairingVersionString_.clear();
    pairingVersion_ = 0;
    scanningForQRCode_ = false;
    havingTroubleButton_->setEnabled(true);
    dismissCaptureViews();
}
