#include "companion/update-and-apps/ZEBSoftwareUpdateController.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"
#include "companion/shell/ZEBLog.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"

namespace {

constexpr double kSevenDays = 604800;

bool sameUpdate(const QWZDescriptorRef& a, const QWZDescriptorRef& b) { return a && b ? a->isEqual(*b) : a == b; }
bool isQWZError(const KQErrorRef& error, int64_t code) {
    return error && error->domain() == QWZErrorDomain && error->code() == code;
}

}  // namespace

std::shared_ptr<ZEBSoftwareUpdateController> ZEBSoftwareUpdateController::init() {
    std::shared_ptr<ZEBSoftwareUpdateController> pane(new ZEBSoftwareUpdateController());
    pane->_initListController();
    pane->activeDevice_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    pane->titleGroup_ = XTSpecifier::groupSpecifierWithID("TITLE_GROUP");
    pane->titleSpecifier_ = XTSpecifier::init();
    pane->titleSpecifier_->setIdentifier("title");
    pane->installButtonGroup_ = XTSpecifier::groupSpecifierWithID("INSTALL_BUTTON_GROUP");
    pane->installButtonSpecifier_ = XTSpecifier::init();
    pane->installButtonSpecifier_->setTarget(pane);
    pane->isApplicationActive = [] { return true; };
    return pane;
}

ZEBSoftwareUpdateController::~ZEBSoftwareUpdateController() { stopQWZUpdates(); }

template <class F>
void ZEBSoftwareUpdateController::onMain(F body) {
    std::weak_ptr<KQObject> weak = weak_from_this();
    KQQueue::main()->async([weak, body = std::move(body)]() mutable {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (self) body(*self);
    });
}

bool ZEBSoftwareUpdateController::tracksOther(const QWZDescriptorRef& update) const {
    return update_ && !sameUpdate(update_, update);
}

void ZEBSoftwareUpdateController::dropUpdate() {
    update_.reset();
    download_.reset();
}

void ZEBSoftwareUpdateController::clearBuildMarker() {
    if (activeDevice_) ZEBClearBuildWatchIsUpdatingFrom(activeDevice_);
}

namespace {
std::weak_ptr<ZEBSoftwareUpdateController>& lastLoadedPane() {
    static std::weak_ptr<ZEBSoftwareUpdateController> pane;
    return pane;
}
}  // namespace

std::shared_ptr<ZEBSoftwareUpdateController> ZEBSoftwareUpdateController::lastLoaded() { return lastLoadedPane().lock(); }

void ZEBSoftwareUpdateController::viewDidLoad() {
    XTListController::viewDidLoad();
    lastLoadedPane() = std::static_pointer_cast<ZEBSoftwareUpdateController>(shared_from_this());
    transitionToState(0);
    startQWZUpdates();
}

std::vector<XTSpecifierRef> ZEBSoftwareUpdateController::specifiers() {
    if (!hasSpecifiers()) mutableSpecifiers() = specifiersForState(subState_);
    if (navigationItem()) navigationItem()->setTitle("SOFTWARE_UPDATE");
    return mutableSpecifiers();
}

std::vector<XTSpecifierRef> ZEBSoftwareUpdateController::specifiersForState(int64_t state) {
    if (shouldShowTableViewForState(state)) return {};
    std::vector<XTSpecifierRef> rows{titleGroup_, titleSpecifier_};
    auto documentation = update_ ? update_->documentation() : nullptr;
    const auto notes = documentation ? documentation->releaseNotes() : std::nullopt;
    if (notes && !notes->empty()) {
        auto link = XTSpecifier::init();
        link->setName("LEARN_MORE");
        link->setIdentifier("DETAILED_RELEASE_NOTES_LINK");
        rows.push_back(link);
    }
    rows.push_back(installButtonGroup_);
    rows.push_back(installButtonSpecifier_);
    return rows;
}

void ZEBSoftwareUpdateController::transitionToState(int64_t state) {
    if (state != 0 && state == subState_) return;
    const int64_t old = subState_;
    subState_ = state;
    display_.gearAnimating = state == 4;
    display_.statusMessage.reset();
    display_.footerKey = state == 10 ? "INSTALLING_FOOTER" : "INSTALL_BUTTON_FOOTER_WIFI";
    const std::string size = update_ ? KQFormat("%lld bytes", static_cast<long long>(update_->downloadSize())) : "";
    auto button = [&](const char* name, const char* action = nullptr) {
        display_.buttonName = name;
        if (action) display_.buttonAction = action;
    };
    if (state == 4) {
        cancelHidingProgressBarAfterDelay();
        if (!download_) display_.progressDisplayStyle = 1;
        display_.statusMessage = size;
        button("DOWNLOADING");
    } else {
        hideProgressBarAfterDelay();
        switch (state) {
        case 3: display_.statusMessage = size; button("DOWNLOAD_AND_INSTALL", "downloadAndInstall:"); break;
        case 5: display_.statusMessage = size; button("DOWNLOADING"); break;
        case 6:
            display_.statusMessage = size;
            if (update_ && update_->userInstallRequestType() == QWZUserInstallRequestTypeTonight)
                button("CANCEL_INSTALL_TONIGHT", "postAreYouSureNotification");
            else
                button("INSTALL", "install:");
            break;
        case 7:
        case 8: display_.statusMessage = "WAITING_TO_INSTALL"; button("INSTALL", "install:"); break;
        case 9: display_.statusMessage = "VERIFYING"; button("VERIFYING"); break;
        case 10: display_.statusMessage = "INSTALLING"; button("INSTALLING"); break;
        default: break;
        }
    }
    installButtonSpecifier_->setName(display_.buttonName);
    installButtonSpecifier_->setButtonAction(display_.buttonAction);
    resetInstallButtonEnabledStateAndReloadSpecifier(false);
    if (old < 3 || state < 3) display_.tableDisplayState = (state == 0 || state == 2) ? 1 : state == 1 ? 0 : 2;
    if ((old < 3) != (state < 3)) replaceAllSpecifiersAnimated(specifiersForState(state), true);
    else if (old >= 3 && state >= 3) reloadSpecifierAnimated(installButtonGroup_, true);
}

void ZEBSoftwareUpdateController::resetInstallButtonEnabledStateAndReloadSpecifier(bool reload) {
    display_.buttonEnabled = subState_ == 3 || subState_ == 6 || subState_ == 7 || subState_ == 8;
    if (display_.buttonEnabled) spinning_ = false;
    if (reload) reloadSpecifier(installButtonSpecifier_);
}

void ZEBSoftwareUpdateController::displayInstallButtonSpinner(bool spinning, bool reload) {
    spinning_ = spinning;
    if (reload) reloadSpecifier(installButtonSpecifier_);
}

void ZEBSoftwareUpdateController::presentPage(const std::shared_ptr<UXViewController>& controller, bool animated,
                                              std::function<void()> completion) {
    auto nav = navigationController();
    if (!nav || nav->topViewController() != shared_from_this()) {
        KQLogDefault(zeb_log(), "Dropping a presentation: the software-update page is not on top");
        resetInstallButtonEnabledStateAndReloadSpecifier(true);
        return;
    }
    presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
}

void ZEBSoftwareUpdateController::hideProgressBarAfterDelay() {
    if (hidePending_) return;
    hidePending_ = true;
    const uint64_t generation = ++hideGeneration_;
    std::weak_ptr<KQObject> weak = weak_from_this();
    KQQueue::main()->after(0.5, [weak, generation] {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (!self || !self->hidePending_ || self->hideGeneration_ != generation) return;
        self->hidePending_ = false;
        self->display_.progressDisplayStyle = 0;
    });
}

void ZEBSoftwareUpdateController::cancelHidingProgressBarAfterDelay() {
    hidePending_ = false;
    ++hideGeneration_;
}

void ZEBSoftwareUpdateController::queryManagerState() {
    if (!subManager_) return;
    std::weak_ptr<KQObject> weak = weak_from_this();
    subManager_->managerState([weak](int64_t state, const QWZDescriptorRef& update, const KQErrorRef& error) {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateController>(weak.lock());
        if (!self) return;
        self->onMain([state, update, error](ZEBSoftwareUpdateController& pane) {
            pane.handleManagerState(state, update, error);
        });
    });
}

void ZEBSoftwareUpdateController::handleManagerState(int64_t state, const QWZDescriptorRef& update,
                                                     const KQErrorRef& error) {
    if (hasUpdatedSuccessfully_) {
        KQLogDefault(zeb_log(), "Ignoring callback as the update has succeeded");
        return;
    }
    if (error) {
        if (subManager_) handledErrors.push_back("managerState");
        return;
    }
    if (state == 1 || state == 3 || state == 6 || state == 7) clearBuildMarker();
    if (state == 1) {
        dropUpdate();
        if (hasReceivedValidFirstScanResult_) transitionToState(1);
        else scanForUpdatesInBackgound(false);
        return;
    }
    if (state == 2) {
        if (sameUpdate(update, update_)) return;
        dropUpdate();
        transitionToState(2);
        return;
    }
    if (tracksOther(update)) {
        dropUpdate();
        transitionToState(0);
    }
    update_ = update;
    transitionToState(state);
}

void ZEBSoftwareUpdateController::scanForUpdatesInBackgound(bool) {
    if (!subManager_ || isExpectingScanResult_) return;
    isExpectingScanResult_ = true;
    subManager_->scanForUpdates();
}

void ZEBSoftwareUpdateController::startQWZUpdates() {
    if (subManager_ || !isApplicationActive()) return;
    subManager_ = QWZManager::initWithDelegate(std::dynamic_pointer_cast<QWZManagerDelegate>(shared_from_this()));
    queryManagerState();
    scanForUpdatesInBackgound(true);
    if (activeDevice_)
        activeDevice_->addPropertyObserverForPropertyChanges(
            std::dynamic_pointer_cast<VXDevicePropertyObserver>(shared_from_this()), {VXDevicePropertySystemBuildVersion});
    checkForUpdatedBuildVersionWithDevice(activeDevice_);
}

void ZEBSoftwareUpdateController::stopQWZUpdates() {
    if (!subManager_) return;
    if (activeDevice_) {
        if (auto self = std::dynamic_pointer_cast<VXDevicePropertyObserver>(weak_from_this().lock()))
            activeDevice_->removePropertyObserverForPropertyChanges(self, {VXDevicePropertySystemBuildVersion});
    }
    subManager_->setDelegate({});
    subManager_.reset();
    isExpectingScanResult_ = false;
}

void ZEBSoftwareUpdateController::applicationDidBecomeActive() { startQWZUpdates(); }
void ZEBSoftwareUpdateController::applicationWillResignActive() { stopQWZUpdates(); }
void ZEBSoftwareUpdateController::applicationWillEnterForeground() {
    if (subState_ == 1 && !hasUpdatedSuccessfully_) scanForUpdatesInBackgound(false);
}

void ZEBSoftwareUpdateController::checkForUpdatedBuildVersionWithDevice(const ZEBDeviceRef& device) {
    if (!device || !update_) return;
    const KQValue build = device->valueForProperty(VXDevicePropertySystemBuildVersion);
    if (!update_->productBuildVersion() || build.stringValue() != *update_->productBuildVersion()) return;
    dropUpdate();
    hasUpdatedSuccessfully_ = true;
    transitionToState(1);
}

void ZEBSoftwareUpdateController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                                   const std::string& property, const KQValue&) {
    if (property != VXDevicePropertySystemBuildVersion) return;
    onMain([device](ZEBSoftwareUpdateController& self) { self.checkForUpdatedBuildVersionWithDevice(device); });
}

void ZEBSoftwareUpdateController::_managerScanRequestDidLocateUpdate(const QWZDescriptorRef& update,
                                                                     const KQErrorRef& error) {
    if (hasUpdatedSuccessfully_) return;
    isExpectingScanResult_ = false;
    if ((!update && !error) || isQWZError(error, QWZErrorNoUpdateFound)) {
        hasReceivedValidFirstScanResult_ = true;
        dropUpdate();
        transitionToState(1);
        clearBuildMarker();
        return;
    }
    if (isQWZError(error, QWZErrorCompanionUpdateRequired)) {
        showsCompanionUpdateNotice = true;
        return;
    }
    if (error && error->code() != QWZErrorWatchIsInstalling) {
        handledErrors.push_back("scan");
        return;
    }
    if (subState_ == 0 || subState_ == 2 || !sameUpdate(update, update_)) {
        hasReceivedValidFirstScanResult_ = true;
        queryManagerState();
    }
}

void ZEBSoftwareUpdateController::_managerDidChangeProgressOnDownload(const QWZDownloadRef& download) {
    if (!download || hasUpdatedSuccessfully_ || tracksOther(download->descriptor())) return;
    update_ = download->descriptor();
    download_ = download;
    auto progress = download->progress();
    if (!progress) return;
    display_.progress = progress->portionComplete();
    const std::string phase = progress->phase().value_or("");
    const bool stalled = phase == QWZProgressPhaseStalled;
    if (phase == QWZProgressPhaseDownloading) {
        transitionToState(4);
        display_.progressDisplayStyle = 1;
        const double remaining = progress->estimatedTimeRemaining();
        display_.statusMessage = (remaining > kSevenDays || remaining <= 0)
                                     ? std::string("ESTIMATING_TIME_REMAINING")
                                     : KQFormat("%lld s remaining", static_cast<long long>(remaining));
        display_.buttonName = "DOWNLOADING";
    } else if (phase == QWZProgressPhasePreparingUpdate || phase == QWZProgressPhaseWaitingForAdmissionControl) {
        transitionToState(4);
        display_.progressDisplayStyle = 1;
        display_.statusMessage = "PREPARING";
        display_.buttonName = "PREPARING";
    } else if (stalled) {
        transitionToState(4);
        display_.progressDisplayStyle = 2;
        display_.statusMessage = "PAUSED";
        display_.buttonName = "RESUME_DOWNLOADING";
    }
    display_.footerKey = stalled ? "RESUME_DOWNLOADING_FOOTER_WIFI" : "INSTALL_BUTTON_FOOTER_WIFI";
    installButtonSpecifier_->setName(display_.buttonName);
    reloadSpecifierAnimated(installButtonGroup_, true);
}

void ZEBSoftwareUpdateController::_managerDidFailDownload(const QWZDownloadRef& download, const KQErrorRef&) {
    const auto update = download ? download->descriptor() : nullptr;
    if (hasUpdatedSuccessfully_ || (update && tracksOther(update))) return;
    if (update) update_ = update;
    download_ = download;
    clearBuildMarker();
    handledErrors.push_back("download");
}

void ZEBSoftwareUpdateController::_managerDidFinishDownload(const QWZDownloadRef& download, bool willProceed,
                                                            bool waiting) {
    const auto update = download ? download->descriptor() : nullptr;
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(willProceed ? (waiting ? 8 : 9) : (waiting ? 7 : 6));
}

void ZEBSoftwareUpdateController::_managerWillProceedWithInstallation(const QWZDescriptorRef& update) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(9);
}

void ZEBSoftwareUpdateController::_managerInstallationOfUpdateCanProceed(const QWZDescriptorRef& update,
                                                                         bool canProceed) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(canProceed ? 6 : 7);
}

void ZEBSoftwareUpdateController::_managerDidFailInstallation(const QWZDescriptorRef& update, const KQErrorRef&) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    clearBuildMarker();
    handledErrors.push_back("installation");
}

void ZEBSoftwareUpdateController::_managerDidFinishInstallation(const QWZDescriptorRef& update) {
    if (hasUpdatedSuccessfully_ || tracksOther(update)) return;
    update_ = update;
    download_.reset();
    transitionToState(10);
}

void ZEBSoftwareUpdateController::managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef& d,
                                                                    const KQErrorRef& e) {
    onMain([d, e](ZEBSoftwareUpdateController& self) { self._managerScanRequestDidLocateUpdate(d, e); });
}
void ZEBSoftwareUpdateController::managerDidChangeProgressOnDownload(QWZManager&, const QWZDownloadRef& w) {
    onMain([w](ZEBSoftwareUpdateController& self) { self._managerDidChangeProgressOnDownload(w); });
}
void ZEBSoftwareUpdateController::managerDidFailDownload(QWZManager&, const QWZDownloadRef& w, const KQErrorRef& e) {
    onMain([w, e](ZEBSoftwareUpdateController& self) { self._managerDidFailDownload(w, e); });
}
void ZEBSoftwareUpdateController::managerDidFinishDownload(QWZManager&, const QWZDownloadRef& w, bool p, bool a) {
    onMain([w, p, a](ZEBSoftwareUpdateController& self) { self._managerDidFinishDownload(w, p, a); });
}
void ZEBSoftwareUpdateController::managerWillProceedWithInstallation(QWZManager&, const QWZDescriptorRef& d) {
    onMain([d](ZEBSoftwareUpdateController& self) { self._managerWillProceedWithInstallation(d); });
}
void ZEBSoftwareUpdateController::managerInstallationOfUpdateCanProceed(QWZManager&, const QWZDescriptorRef& d,
                                                                        bool c) {
    onMain([d, c](ZEBSoftwareUpdateController& self) { self._managerInstallationOfUpdateCanProceed(d, c); });
}
void ZEBSoftwareUpdateController::managerDidFailInstallation(QWZManager&, const QWZDescriptorRef& d,
                                                             const KQErrorRef& e) {
    onMain([d, e](ZEBSoftwareUpdateController& self) { self._managerDidFailInstallation(d, e); });
}
void ZEBSoftwareUpdateController::managerDidFinishInstallation(QWZManager&, const QWZDescriptorRef& d) {
    onMain([d](ZEBSoftwareUpdateController& self) { self._managerDidFinishInstallation(d); });
}
KQ_REGISTER_CLASS(ZEBSoftwareUpdateController)
