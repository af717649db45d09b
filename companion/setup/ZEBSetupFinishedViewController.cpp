#include "companion/setup/ZEBSetupFinishedViewController.h"

#include <cmath>

#include "companion/setup/ZEBFeatureHighlightView.h"
#include "companion/setup/ZEBSetupBackButton.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/core/KQClassHooks.h"
#include "platform/companionsettings/XKTMultipleWatchMigrationView.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBundle.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/storeservices/KQWatchAppUpdateService.h"
#include "platform/stores/media/SVCompanionDeviceRegistration.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziProgressView.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBSetupDeviceSyncView)
KQ_REGISTER_CLASS(ZEBSetupFinishedViewController)
KQ_REGISTER_CONFORMANCE(ZEBSetupFinishedViewController, XKTPathmateController)
KQ_REGISTER_METHOD(ZEBSetupFinishedViewController, "continueTwinSync",
                   [](ZEBSetupFinishedViewController& page, const KQArray&) { page.continueTwinSync(); })
ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBSetupFinishedViewController)

namespace {

constexpr char kWillBecomeActive[] = "com.orvane.PreferencesApp.willBecomeActive";
constexpr char kKeepPlanOption[] = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";
constexpr uint64_t kResetCountType = 20;
constexpr char kInitialPairingPhase[] = "InitialPairingPhase";

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

constexpr uint16_t kConfigureCompatibilityState = 3;
constexpr uint16_t kNormalCompatibilityState = 4;

VXPairedDeviceRegistry::DeviceRef activeWatch() {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->activeWatch() : nullptr;
}


std::shared_ptr<UXLabel> makeLabel(double size, UXColorRef color) {
    auto label = UXLabel::initWithFrame({});
    label->setNumberOfLines(0);
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(std::move(color));
    label->setFont(XKTRegularFontWithSize(size));
    label->setTextAlignment(UXTextAlignment::Center);
    return label;
}

}  // namespace

std::shared_ptr<ZEBSetupDeviceSyncView> ZEBSetupDeviceSyncView::initWithStyle(int64_t style) {
    auto view = std::shared_ptr<ZEBSetupDeviceSyncView>(new ZEBSetupDeviceSyncView());
    view->_initWithStyle(style);
    view->setScreenStyle(uint64_t(style == 2 ? 0 : style));
    return view;
}

std::shared_ptr<ZEBSetupFinishedViewController> ZEBSetupFinishedViewController::init() {
    auto page = std::shared_ptr<ZEBSetupFinishedViewController>(new ZEBSetupFinishedViewController());
    page->_init();
    return page;
}

void ZEBSetupFinishedViewController::_init() {
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    KQLogDefault(zeb_log(), "Add Observer For VXPairedDeviceRegistryDeviceDidPairNotification");
    pairObserver_ = center.addObserverForName(VXPairedDeviceRegistryDeviceDidPairNotification, nullptr, KQQueue::main(),
                                              [weak](const KQNotification&) {
                                                  if (auto self = weak.lock()) self->deviceDidPair();
                                              });
    observers_.push_back(center.addObserverForName(kWillBecomeActive, nullptr, nullptr, [weak](const KQNotification&) {
        if (auto self = weak.lock()) self->continueTwinSync();
    }));
    observers_.push_back(center.addObserverForName(VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr, KQQueue::main(),
                                                   [](const KQNotification&) {
                                                       KQLogDefault(zeb_log(),
                                                                    "(ZEBSetupFinishedViewController) Active Watch Changed during Latchwell.");
                                                   }));
    titleLabel_ = makeLabel(24, UXColor::whiteColor());
    appTitleLabel_ = makeLabel(15, UXColor::whiteColor());
    appDetailLabel_ = makeLabel(15, UXColor::systemGrayColor());
    for (const auto& label : {appTitleLabel_, appDetailLabel_}) label->setFont(XKTFontWithSize(15));
    doneButton_ = UXButton::initWithFrame({});
    doneButton_->setImageForState(XKTPillButtonImage(localized("GO_TO_ZIZAZI"), 0, 0, XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270})),
                                  UXControlState::Normal);
    doneButton_->sizeToFit();
    doneButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->dismissSetup();
        },
        UXControlEvents::TouchUpInside);
    watchView_ = ZEBSetupDeviceSyncView::initWithStyle(2);
    progressView_ = QDRZizaziProgressView::initWithStyleVersion(0, XKTIsDeviceCompatibleWithVersions(activeWatch(), "2"));
    progressView_->setHidden(true);
    watchView_->addSubview(progressView_);
    featureView_ = ZEBSetupFinishedFeatureView::initWithFrame({});
    featureView_->setFlattenImages(true);

    auto app = ZEBPreferencesAppController::shared();
    if (ZEBShouldSkipLatchwell()) {
        if (!QDRZizaziIsAnyWatchPaired()) {
            KQLogDefault(zeb_log(), "There are still no paired devices so we will block the UI for a moment while VX wraps up pairing.");
            doneButton_->setEnabled(false);
        }
        setIsSyncComplete(true);
    } else {
        if (app) app->setLatchwellEnabled(true);
        setIsSyncComplete(false);
    }
    navigationItem()->setLeftBarButtonItemAnimated(ZEBSetupFakeBackButtonItem(localized("BACK"),
                                                                          [weak] {
                                                                              if (auto self = weak.lock()) self->back();
                                                                          }),
                                                   true);
    if (!syncComplete_) {
        ZEBGlobalAlertPresentationCoordinator::sharedInstance()->addAlertPresenterObserver(
            std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this()));
        observingCoordinator_ = true;
    }
}

ZEBSetupFinishedViewController::~ZEBSetupFinishedViewController() {
    if (observingCoordinator_) ZEBGlobalAlertPresentationCoordinator::sharedInstance()->removeAlertPresenterObserver(this);
    stopObserving();
    auto& center = KQNotificationCenter::defaultCenter();
    for (auto& token : observers_) center.removeObserver(token);
    if (preparedObserver_) center.removeObserver(preparedObserver_);
}

void ZEBSetupFinishedViewController::stopObserving() {
    if (pairObserver_) KQNotificationCenter::defaultCenter().removeObserver(pairObserver_);
    pairObserver_.reset();
}

bool ZEBSetupFinishedViewController::isMigrating() const {
    return VXPairedDeviceRegistry::sharedInstance()->status() == kMigratingStatus;
}

std::optional<bool> ZEBSetupFinishedViewController::holdBeforeDisplaying() const {
    if (isMigrating()) {
        KQLogDefault(zeb_log(), "Showing FinishedViewController while Migrating.");
        return false;
    }
    KQLogDefault(zeb_log(), "Holding controller to ensure Watch is ready for InitialSync.");
    auto app = ZEBPreferencesAppController::shared();
    auto controller = app ? app->zizaziController() : nullptr;
    auto self = std::const_pointer_cast<ZEBSetupFinishedViewController>(
        std::static_pointer_cast<const ZEBSetupFinishedViewController>(shared_from_this()));
    std::weak_ptr<ZEBSetupFinishedViewController> weak = self;
    if (!preparedObserver_)
        preparedObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
            QDRZizaziWatchPreparedForInitialSyncNotification, nullptr, nullptr, [weak](const KQNotification&) {
                KQLogDefault(zeb_log(), "Watch reported being prepared for InitialSync.");
                KQQueue::main()->async([weak] {
                    if (auto page = weak.lock()) page->finishedInitialSyncPrep();
                });
            });
    if (controller) controller->tellTrovikToPrepareForInitialSync();
    else KQLogError(zeb_log(), "No setup link to prepare the watch for its initial sync");
    return true;
}

void ZEBSetupFinishedViewController::finishedInitialSyncPrep() {
    if (remotePrepared_) return;  // the page is released once
    remotePrepared_ = true;
    KQLogDefault(zeb_log(), "Conditions met, starting Initial Sync");
    // The pages that needed the watch in its configure state are behind us. A first pairing is stored
    // as paired (and its initial sync begins) only once the watch is in its normal state, which the app
    // asks for here: nothing else does for a watch not yet paired.
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    if (auto watch = activeWatch(); watch && registry->compatibilityState() == kConfigureCompatibilityState) {
        KQLogDefault(zeb_log(), "Setup is past the configure state; asking for the normal state for %@", watch->description());
        registry->enterCompatibilityStateForDevice(kNormalCompatibilityState, watch);
    }
    if (auto d = delegate()) d->pathmateControllerReleaseHold(shared_from_this());
}

void ZEBSetupFinishedViewController::placeProgressView() {
    // The ring stands in the middle of the illustration's screen (the platform's own artwork put it there by a
    // table of origins, which on other artwork leave it beside the screen).
    watchView_->layoutIfNeeded();
    const GRSize ring = progressView_->sizeThatFits({});
    const auto& screenView = watchView_->watchScreenImageView();
    const GRRect screen = screenView && screenView->bounds().width() > 0 ? screenView->convertRectToView(screenView->bounds(), watchView_.get())
                                                                         : GRRect{{0, 0}, watchView_->bounds().size};
    progressView_->setFrame({{screen.midX() - ring.width / 2, screen.midY() - ring.height / 2}, ring});
}

void ZEBSetupFinishedViewController::setIsSyncComplete(bool complete) {
    KQLogDefault(zeb_log(), "SyncComplete State Changed from %@ to %@ (userDidAbortSync: %@)",
                 std::string(syncComplete_ ? "YES" : "NO"), std::string(complete ? "YES" : "NO"),
                 std::string(userDidAbortSync_ ? "YES" : "NO"));
    auto app = ZEBPreferencesAppController::shared();
    auto watch = activeWatch();
    if (complete) {
        if (!syncComplete_) {
            if (auto controller = app ? app->zizaziController() : nullptr) controller->setShouldSuppressTransportReachabilityTimeout(true);
            registerWithMediaStore(watch);
            if (XKTIsDeviceCompatibleWithVersions(watch, "3")) {
                titleLabel_->setText(localized("FEATURE_TITLE"));
                titleLabel_->setFont(XKTRegularFontWithSize(24));
                features_ = ZEBSetupFeatureDataSource::initForVersion(0x30000);
                featureView_->showFeaturesForDataSource(features_);
                watchView_->setHidden(true);
                appTitleLabel_->setHidden(true);
                appDetailLabel_->setHidden(true);
            } else {
                // Older watches keep the illustration and the app texts under an empty title.
                titleLabel_->setText(std::string());
                watchView_->setShowsPlainFace(true);
            }
            doneButton_->setHidden(false);
            if (observingCoordinator_) {
                ZEBGlobalAlertPresentationCoordinator::sharedInstance()->removeAlertPresenterObserver(this);
                observingCoordinator_ = false;
            }
            progressView_->setHidden(true);
            if (app) {
                app->setLatchwellEnabled(false);
                app->setLatchwellCompleted(true);
            }
            navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithCustomView(UXView::initWithFrame({})), true);
            if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(kInitialPairingPhase)) {
                KQLogDefault(zeb_log(), "InitialPairingPhase took %.2f seconds", *seconds);
                KQLogDefault(zeb_log(), "InitialPairingPhase took %.2f minutes", *seconds / 60);
            }
            if (!QDRZizaziPerformanceMonitor::isRecordingMetrics()) {
                KQLogDefault(zeb_log(), "End Transaction For Non Perf Result Devices");
                if (auto controller = app ? app->zizaziController() : nullptr) controller->endSetupTransaction();
            }
        }
        if (auto automation = UXAutomationManager::sharedManager(); automation->isAutomatedTesting()) {
            std::weak_ptr<ZEBSetupFinishedViewController> weak =
                std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
            automation->executeBlockFromViewPath({{kAutomationButton,
                                                   [weak] {
                                                       if (auto self = weak.lock()) self->dismissSetup();
                                                   }}},
                                                 ZEBAutomationViewPath(className()));
        }
        syncComplete_ = true;
    } else if (!syncComplete_) {
        progressView_->setHidden(false);
        // No screen picture and no face under the ring: the percent reads on a dark screen.
        watchView_->setScreenImageName(std::string());
        watchView_->setShowsPlainFace(false);
        placeProgressView();
        titleLabel_->setText(localized("WATCH_IS_SYNCING"));
        appTitleLabel_->setText(localized("SYNC_DETAIL_TITLE"));
        appDetailLabel_->setText(localized("SYNC_DETAIL"));
        doneButton_->setHidden(true);
    }
    if (isViewLoaded()) updateLayout();
}

void ZEBSetupFinishedViewController::setupSyncMonitorIfNeeded() {
    if (syncObserver_) return;
    syncObserver_ = XTYInitialSyncStateObserver::initWithDelegate(
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this()));
    KQLogDefault(zeb_log(), "Created: Sync State was %@", KQValue(QDRZizaziInitialSyncProgress()));
}

void ZEBSetupFinishedViewController::continueTwinSync() {
    setupSyncMonitorIfNeeded();
    totalProgress_ = double(QDRZizaziInitialSyncProgress()) / 100.0;
    const int64_t state = QDRZizaziInitialSyncCompletionState();
    bool complete = false;
    auto watch = activeWatch();
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    if (state == QDRZizaziInitialSyncAskCoordinator) {
        if (pairingID.isUUID()) {
            // The coordinator answers on its own queue; a missing answer counts like an error. The wait
            // goes through the dispatch layer so that queue can run while this one waits.
            struct Answer {
                KQSemaphoreRef arrived = KQSemaphore::create(0);
                bool complete = false;
                KQErrorRef error;
            };
            auto answer = std::make_shared<Answer>();
            syncObserver_->requestInitialSyncStateForPairingIdentifierCompletion(
                pairingID.uuidValue(), [answer](bool done, KQErrorRef error) {
                    answer->complete = done;
                    answer->error = std::move(error);
                    answer->arrived->signal();
                });
            const bool answered = answer->arrived->wait(kSyncStateWait);
            if (!answered) {
                KQLogError(zeb_log(), "requestInitialSyncStateForPairingIdentifier error: %@",
                           std::string("no answer within 5 s"));
                complete = true;
            } else if (answer->error) {
                KQLogError(zeb_log(), "requestInitialSyncStateForPairingIdentifier error: %@", answer->error->description());
                complete = true;
            } else {
                complete = answer->complete;
            }
        }
    } else if (isMigrating()) {
        KQLogDefault(zeb_log(), "Continuing to Migration");
        totalProgress_ = 0;
    } else {
        complete = state == 1;
    }
    if (complete) totalProgress_ = 1;
    KQLogDefault(zeb_log(), "continueTwinSync (_totalProgress %@ isSyncComplete %@)", KQValue(totalProgress_),
                 std::string(complete ? "YES" : "NO"));
    updateProgressUI();
    setIsSyncComplete(complete);
}

void ZEBSetupFinishedViewController::updateProgressUI() {
    progressView_->setCurrentProgress(totalProgress_);
    if (isViewLoaded()) updateLayout();
}

bool ZEBSetupFinishedViewController::computedSyncComplete() const {
    return !userDidAbortSync_ && (totalProgress_ >= 1.0 || alertDismissed_);
}

void ZEBSetupFinishedViewController::deviceDidPair() {
    KQLogDefault(zeb_log(), "Device Did Pair (Sender %@)", std::string("registry"));
    KQLogDefault(zeb_log(), "Remove Observer For VXPairedDeviceRegistryDeviceDidPairNotification");
    stopObserving();
    if (ZEBShouldSkipLatchwell()) {
        KQLogDefault(zeb_log(), "VX has notified us that we did Pair! Unblocking UI and Skipping Sync Monitor Creation.");
        doneButton_->setEnabled(true);
    } else {
        setupSyncMonitorIfNeeded();
    }
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->determineArchitectureCompatibilityIfNeeded();
    });
}

void ZEBSetupFinishedViewController::determineArchitectureCompatibilityIfNeeded() {
    auto watch = activeWatch();
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    connection->getAlwaysInstallForPairedDeviceCompletion(watch, [weak, watch, connection](bool alwaysInstall) {
        if (!alwaysInstall) {
            KQLogDefault(zeb_log(), "User skipped install all apps during Setup.");
            return;
        }
        KQLogDefault(zeb_log(), "User selected install all apps during Setup; checking compatiblity...");
        if (!XKTDeviceHasCapabilityForString(watch, XKTAppMigrationCapabilityKey)) {
            KQLogDefault(zeb_log(), "determineArchitectureCompatibility not needed");
            return;
        }
        KQLogDefault(zeb_log(), "determineArchitectureCompatibility for %@", watch ? watch->description() : std::string("(null)"));
        connection->fetchInstalledApplicationsWithDeviceWithErrorCompletion(
            watch, [weak](const std::optional<KQDictionary>& apps, const KQErrorRef& error) {
                KQArray incompatible;
                if (error || !apps) {
                    KQLogError(zeb_log(), "determineArchitectureCompatibility failed with error %@",
                               error ? error->description() : std::string("(null)"));
                } else {
                    for (const auto& [bundleID, app] : *apps) {
                        if (!app.isDictionary() ||
                            app.dictionaryValue().get(KQAppConduitArchitectureCompatibilityKey).integerValue() != 2)
                            continue;
                        KQLogDefault(zeb_log(), "App (%@) requires update!", bundleID.stringValue());
                        incompatible.add(app);
                    }
                    if (!incompatible.empty())
                        KQLogDefault(zeb_log(), "We require updates for %@ app(s)", KQValue(int64_t(incompatible.size())));
                }
                KQQueue::main()->async([weak, incompatible] {
                    if (auto self = weak.lock()) self->updateAppsIfNeededWithArchitectureIncompatibleApps(incompatible);
                });
            });
    });
}

void ZEBSetupFinishedViewController::updateAppsIfNeededWithArchitectureIncompatibleApps(const std::optional<KQArray>& apps) {
    if (!XKTDeviceHasCapabilityForString(activeWatch(), XKTAppMigrationCapabilityKey)) {
        KQLogDefault(zeb_log(), "Skip 32->64 flow");
        return;
    }
    KQLogDefault(zeb_log(), "32->64 flow matters");
    if (!apps) {
        KQLogError(zeb_log(), "nil architectureIncompatibleApps!");
        return;
    }
    if (apps->empty()) {
        KQLogDefault(zeb_log(), "No apps to update");
        return;
    }
    KQLogDefault(zeb_log(), "Has incompatible apps...");
    std::vector<std::string> containers;
    for (const auto& app : *apps) {
        const KQValue container = app.dictionaryValue().get(KQAppConduitContainerBundleIDKey);
        if (container.isString() && !container.stringValue().empty()) containers.push_back(container.stringValue());
        else KQLogDefault(zeb_log(), "No container bundleID for %@", app.description());
    }
    if (containers.empty()) return;
    KQErrorRef error;
    if (!KQWatchAppUpdateService::updateBundleIDsUserInitiatedError(containers, false, &error) || error)
        KQLogError(zeb_log(), "Error forcing updates: %@", error ? error->description() : std::string("(null)"));
}

void ZEBSetupFinishedViewController::registerWithMediaStore(const VXPairedDeviceRegistry::DeviceRef& watch) {
    const KQValue serial = watch ? watch->valueForProperty(VXDevicePropertySerialNumber) : KQValue();
    if (!serial.isString() || serial.stringValue().empty()) {
        KQLogDefault(zeb_log(), "No serial number: skipped the media store companion registration");
        return;
    }
    KQErrorRef error;
    if (SVCompanionDeviceRegistration::registerCompanionDeviceWithSerialNumber(serial.stringValue(), &error))
        KQLogDefault(zeb_log(), "Registered the watch with the media store as a companion device");
    else
        KQLogError(zeb_log(), "The media store companion registration failed: %@", error->description());
}

void ZEBSetupFinishedViewController::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    KQQueue::main()->async([weak, pairingIdentifier] {
        auto self = weak.lock();
        if (!self) return;
        auto watch = activeWatch();
        const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
        KQLogDefault(zeb_log(), "pairingIdentifier (%@) / pairingID (%@)", pairingIdentifier.UUIDString(),
                     pairingID.isUUID() ? pairingID.uuidValue().UUIDString() : std::string("(null)"));
        if (pairingID.isUUID() && pairingID.uuidValue() == pairingIdentifier) {
            self->totalProgress_ = 1;
            self->updateProgressUI();
            self->setIsSyncComplete(true);
        }
    });
}

void ZEBSetupFinishedViewController::globalAlertPresentationCoordinatorSyncProgressDidUpdate(ZEBGlobalAlertPresentationCoordinator&,
                                                                                          double progress) {
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    KQQueue::main()->async([weak, progress] {
        auto self = weak.lock();
        if (!self) return;
        const double before = self->totalProgress_;
        self->totalProgress_ = progress;
        if (std::floor(before * 100) != std::floor(progress * 100))
            KQLogDefault(zeb_log(), "Sync Progress Changed: %f -> %f", before, progress);
        self->updateProgressUI();
        self->setIsSyncComplete(self->computedSyncComplete());
    });
}

void ZEBSetupFinishedViewController::globalAlertPresentationCoordinatorPresentAlertWithCompletion(
    ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type, std::function<void()> completion) {
    KQLogDefault(zeb_log(), "(ZEBSetupFinishedViewController) presentAlert: %@", KQValue(int64_t(type)));
    if (completion) completion();
}

void ZEBSetupFinishedViewController::globalAlertPresentationCoordinatorDismissAlertWithCompletion(
    ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type, std::function<void()> completion) {
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    KQQueue::main()->async([weak, type, completion = std::move(completion)] {
        auto self = weak.lock();
        if (self && type == ZEBGlobalAlertTypeSyncing) {
            KQLogDefault(zeb_log(), "(ZEBSetupFinishedViewController %@) Met Criteria for direct dismissal!", self->description());
            self->alertDismissed_ = true;
            self->updateProgressUI();
            self->setIsSyncComplete(!self->userDidAbortSync_);
        }
        if (completion) completion();
    });
}

KQDictionary ZEBSetupFinishedViewController::viewsAndActions() {
    return ZEBAutomationOneButtonView(kAutomationButton, "ZEBPreferencesAppController");
}

KQArray ZEBSetupFinishedViewController::subViews() { return {ZEBAutomationViewPath("ZEBSetupFinishedViewController")}; }

void ZEBSetupFinishedViewController::dismissSetup() {
    if (auto app = ZEBPreferencesAppController::shared()) app->dismissSetupFlowCompleteAnimated(true, true);
}

void ZEBSetupFinishedViewController::back() {
    KQLogDefault(zeb_log(), "User Backed Out to Reset Pathmate");
    std::string message = localized("RESET_PATHMATE_MESSAGE_%@");
    const std::string all = localized("ORVANE_WATCH_ALL_STRING");
    if (auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, all);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(localized("RESET_PATHMATE_TITLE"), message,
                                                                                 UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBSetupFinishedViewController> weak =
        std::static_pointer_cast<ZEBSetupFinishedViewController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("RESET_PATHMATE_ACTION"), UXAlertActionStyle::Default,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->resetPromptAnswered(true);
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("CANCEL_RESET_PATHMATE_ACTION"), UXAlertActionStyle::Cancel,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->resetPromptAnswered(false);
                                                                }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBSetupFinishedViewController::resetPromptAnswered(bool reset) {
    if (!reset) {
        KQLogDefault(zeb_log(), "User Did Not Reset Pathmate.");
        return;
    }
    KQLogDefault(zeb_log(), "User Reset Pathmate!");
    userDidAbortSync_ = true;
    QDRZizaziAggregateReporter::incrementSuccessType(kResetCountType);
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto watch = activeWatch();
    if (watch && watch->valueForProperty(VXDevicePropertyIsPaired).boolValue()) {
        KQLogDefault(zeb_log(), "User Reset Pathmate! - Unpairing");
        registry->unpairWithDeviceWithOptionsOperationHasBegun(
            watch, KQDictionary{{"obliterate", true}, {kKeepPlanOption, true}}, [](KQErrorRef error) {
                KQLogDefault(zeb_log(), "User Reset Pathmate! - Unpairing result: (%@)",
                             error ? error->description() : std::string("(null)"));
            });
    } else {
        KQLogDefault(zeb_log(), "User Reset Pathmate! - Aborting Pairing");
        registry->abortPairingWithReason(VXPairedDeviceRegistryAbortPairingUserRequested);
    }
}

void ZEBSetupFinishedViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    for (const auto& v : std::initializer_list<std::shared_ptr<UXView>>{titleLabel_, doneButton_, appTitleLabel_, appDetailLabel_,
                                                                        watchView_, featureView_})
        view()->addSubview(v);
    updateLayout();
}

void ZEBSetupFinishedViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    if (isMigrating()) {
        KQLogDefault(zeb_log(), "ZEBSetupFinishedViewController appeared while Migrating");
        return;
    }
    if (!activeWatch()) {
        KQLogError(zeb_log(), "ERROR!! pairedTrovik was nil!!");
        if (auto app = ZEBPreferencesAppController::shared()) app->resetSetupFlowAnimatedForEvent(true, kNoActiveWatchEvent);
        return;
    }
    QDRZizaziPerformanceMonitor::beginActivity(kInitialPairingPhase);
    QDRZizaziAggregateReporter::incrementSuccessType(7);
}

void ZEBSetupFinishedViewController::updateLayout() {
    const GRRect frame = view()->frame();
    const double W = frame.size.width, H = frame.size.height;
    const double titleHeight = titleLabel_->sizeThatFits({W, 0}).height;
    // What stands below the title is placed from its first frame; the title then moves to its baseline.
    const double titleBottom = std::floor(0.12 * H) + titleHeight;
    titleLabel_->setFrame({{0, std::floor(0.12 * H)}, {W, titleHeight}});
    titleLabel_->setFrame({{0, XKTScreenValueGetRelevantValue({90, 95, 114, 120, 120}) - titleLabel_->firstBaseline()}, {W, titleHeight}});
    const GRSize watchSize = watchView_->sizeThatFits({W, H});
    watchView_->setFrame({{std::floor((W - watchSize.width) / 2), titleBottom + 4}, watchSize});
    placeProgressView();
    const double appTitleY = watchView_->frame().origin.y + watchSize.height + 0.06 * H;
    appTitleLabel_->setFrame({{30, appTitleY}, {W - 60, appTitleLabel_->sizeThatFits({W - 60, 0}).height}});
    const double detailY = appTitleY + appTitleLabel_->frame().size.height + 0.018 * H;
    appDetailLabel_->setFrame({{30, detailY}, {W - 60, appDetailLabel_->sizeThatFits({W - 60, 0}).height}});
    const GRSize button = doneButton_->frame().size;
    doneButton_->setFrame({{std::floor((W - button.width) / 2), detailY + appDetailLabel_->frame().size.height + 0.07 * H}, button});
    if (XKTIsDeviceCompatibleWithVersions(activeWatch(), "3")) {
        const double side = XKTScreenValueGetRelevantValue({18, 43, 43, 43, 43});
        const double gap = XKTScreenValueGetRelevantValue({30, 32, 32, 32, 32});
        const double bottom = XKTScreenValueGetRelevantValue({40, 100, 100, 100, 100});
        const double width = W - 2 * side;
        featureView_->setFrame({{side, titleBottom + gap},
                                {width, featureView_->sizeThatFits({width, 0}).height}});
        doneButton_->setFrame({{std::floor((W - button.width) / 2), H - bottom - button.height}, button});
    }
}
