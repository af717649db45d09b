#pragma once
// The software-update page of the active watch: its state follows the
// update client kit's manager state, answers and callbacks; its actions
// scan, download, install and cancel an install tonight behind the terms
// and passcode gates. Inside setup it runs modally for the watch being set
// up. Texts are keys of table "Software Update".

#include <memory>
#include <optional>
#include <string>

#include "companion/setup/ZEBSoftwareUpdatePresenting.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/update-and-apps/ZEBSoftwareUpdateViews.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/registry/VXTermsEvent.h"
#include "platform/kits/softwareupdate/QWZManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"

// The unpair option that keeps the watch's cellular plan.
inline constexpr const char ZEBUnpairKeepCellularPlanOption[] = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";

// The title of an update (or, without one, of the watch's own software).
std::string ZEBSoftwareUpdateVersionString(const ZEBDeviceRef& device, const std::shared_ptr<QWZDescriptor>& update);
// The scan alert's message: the text, with a hint and the error on internal installs.
std::string ZEBSoftwareUpdateScanErrorMessage(const std::string& text, const KQErrorRef& error);
// The text the terms page shows for the licence's markup.
std::string ZEBSoftwareUpdateLicenseText(const std::string& licence);
// "About 5 minutes remaining": one unit, rounded.
std::string ZEBApproximateTimeRemainingText(double seconds);

// The paired watch's unlock state as the passcode gate reads it.
struct ZEBSoftwareUpdateUnlockState {
    bool unlockEnabled = false;
    bool remotePasscodeEnabled = false;
};

class ZEBSoftwareUpdateController : public XTListController,
                                    public QWZManagerDelegate,
                                    public VXDevicePropertyObserver,
                                    public XTPasscodeControllerDelegate,
                                    public ZEBSoftwareUpdatePresenting {
    KQ_CLASS(ZEBSoftwareUpdateController, XTListController)

public:
    static std::shared_ptr<ZEBSoftwareUpdateController> init();
    ~ZEBSoftwareUpdateController() override;

    // What the title cell, install row and table view show.
    struct Display {
        std::optional<std::string> statusMessage;
        int64_t progressDisplayStyle = 0;  // 0 none, 1 bar, 2 stalled
        float progress = 0;
        bool gearAnimating = false;
        int64_t tableDisplayState = 1;     // 0 up to date, 1 checking, 2 rows
        std::string footerKey;
        std::string buttonName;
        KQSelector buttonAction;
        bool buttonEnabled = false;
    };
    Display display() const;
    const std::shared_ptr<ZEBSoftwareUpdateTitleCell>& titleCell() const { return titleCell_; }
    std::shared_ptr<ZEBSoftwareUpdateTableView> softwareUpdateTableView() const;
    const XTSpecifierRef& installButtonSpecifier() const { return installButtonSpecifier_; }
    int64_t subState() const { return subState_; }
    const QWZDescriptorRef& update() const { return update_; }
    const std::shared_ptr<QWZManager>& subManager() const { return subManager_; }
    bool hasUpdatedSuccessfully() const { return hasUpdatedSuccessfully_; }

    void transitionToState(int64_t state);
    void handleManagerState(int64_t state, const QWZDescriptorRef& update, const KQErrorRef& error);
    void queryManagerState();
    void startQWZUpdates();
    void startCallingIntoQWZ() { startQWZUpdates(); }
    void stopQWZUpdates();
    void scanForUpdatesInBackgound(bool background);
    void checkForUpdatedBuildVersionWithDevice(const ZEBDeviceRef& device);
    std::vector<XTSpecifierRef> specifiersForState(int64_t state);
    static bool shouldShowTableViewForState(int64_t state) { return state < 3; }
    // Runs the task between the table's begin and end of updates, so its changes are one batch. An exception
    // thrown inside is logged with the key window's first responder and thrown again.
    void updateTableViewWithTask(const std::function<void()>& task);
    void hideProgressBarAfterDelay();
    void cancelHidingProgressBarAfterDelay();
    void resetInstallButtonEnabledStateAndReloadSpecifier(bool reload);
    void displayInstallButtonSpinner(bool spinning, bool reload);
    bool installButtonSpinning() const { return spinning_; }
    // Presents only while the pane is the top page of its navigation; a
    // dropped request runs no completion, so the install button is reset
    // (a gate would otherwise leave it disabled and spinning).
    void presentPage(const std::shared_ptr<UXViewController>& controller, bool animated, std::function<void()> completion);
    // The check itself: YES while the pane is on top; otherwise the request is logged and the button reset.
    bool mayPresentPage();
    // The watch-unreachable alert, under the same check.
    void presentUnreachableAlert(const std::string& context, std::function<void()> dismissal);

    // App activity.
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationWillEnterForeground();

    // Actions of the install button and their gates.
    void downloadAndInstall();
    void install();
    void postAreYouSureNotification();
    void cancelInstallTonight();
    void presentTermsRequiringPasscodeIfNecessaryWithAcceptanceAction(bool passcode, KQSelector action);
    void presentPasscodePromptIfNecessaryWithHandler(std::function<void(bool)> handler);
    void presentPasscodePromptWithCompletionHandler(std::function<void(bool)> handler);
    void _termsAgree();
    void _termsDisagree();
    void downloadTermsAccepted();
    bool downloadTermsAcceptedForInstallTonight();
    void downloadTermsAcceptedForLegacyFlow();
    void _reallyInstall();
    void presentTermsForInstallTonightIfNeeded();
    void warnUserAboutSwitchingDuringUpdates();
    void unpairDevice();
    void presentAlertForCoupraDenialCondition(uint64_t condition);
    void handleScanError(const KQErrorRef& error);
    void handleDownloadError(const KQErrorRef& error);
    void handleInstallationError(const KQErrorRef& error);
    void handleManagerStateError(const KQErrorRef& error);
    void didAcceptEnteredPIN(XTPasscodeController& controller) override;
    void devicePINControllerDidDismissPINPane(XTPasscodeController& controller) override;
    std::shared_ptr<UXViewController> controllerForSpecifier(const XTSpecifierRef& specifier) override;
    void detailedReleaseNotesDonePressed();
    const std::shared_ptr<VXTermsEvent>& terms() const { return terms_; }
    bool showingTermsForInstallTonight() const { return showingTermsForInstallTonight_; }
    const KQSelector& termsAcceptanceAction() const { return termsAcceptanceAction_; }
    bool isExpectingScanResult() const { return isExpectingScanResult_; }

    // Inside setup.
    // Modal over `controller` for the watch being set up (ZEBSoftwareUpdateDidCompleteNotification
    // carries the page while a forced check has ended).
    void presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
        const ZEBDeviceRef& device, bool forced, const std::shared_ptr<UXNavigationController>& controller, bool animated,
        std::function<void()> completion) override;
    void displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(double elapsed, double total) override;
    void displayTurnboltBootProgressIndicatorIfNeeded();
    void cancelUpdateInSetupPressed();
    bool isInSetupFlow() const { return inSetupFlow_; }
    bool isDisplayingTurnboltBootProgressIndicator() const { return isDisplayingTurnboltBootProgressIndicator_; }
    bool noUpdateFoundOrIsComplete() const { return noUpdateFoundOrIsComplete_; }
    const ZEBDeviceRef& activeDevice() const { return activeDevice_; }

    // The page whose view loaded last (session steps read it).
    static std::shared_ptr<ZEBSoftwareUpdateController> lastLoaded();

    std::vector<XTSpecifierRef> specifiers() override;
    const KQClass* tableViewClass() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView& table, int64_t section) override;
    // The "title" row is the title cell, at its preferred height for the table.
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // Kit callbacks, on the main queue (the overrides below re-dispatch).
    void _managerScanRequestDidLocateUpdate(const QWZDescriptorRef& update, const KQErrorRef& error);
    void _managerDidChangeProgressOnDownload(const QWZDownloadRef& download);
    void _managerDidFailDownload(const QWZDownloadRef& download, const KQErrorRef& error);
    void _managerDidFinishDownload(const QWZDownloadRef& download, bool willProceed, bool waiting);
    void _managerWillProceedWithInstallation(const QWZDescriptorRef& update);
    void _managerInstallationOfUpdateCanProceed(const QWZDescriptorRef& update, bool canProceed);
    void _managerDidFailInstallation(const QWZDescriptorRef& update, const KQErrorRef& error);
    void _managerDidFinishInstallation(const QWZDescriptorRef& update);

    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;

    void managerUserInstallRequestTypeDidChange(QWZManager&, const QWZDescriptorRef&) override;
    void managerUserDidAcceptTermsAndConditionsForUpdate(QWZManager&, const QWZDescriptorRef&) override;
    void managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef&, const KQErrorRef&) override;
    void managerDidChangeProgressOnDownload(QWZManager&, const QWZDownloadRef&) override;
    void managerDidFailDownload(QWZManager&, const QWZDownloadRef&, const KQErrorRef&) override;
    void managerDidFinishDownload(QWZManager&, const QWZDownloadRef&, bool, bool) override;
    void managerWillProceedWithInstallation(QWZManager&, const QWZDescriptorRef&) override;
    void managerInstallationOfUpdateCanProceed(QWZManager&, const QWZDescriptorRef&, bool) override;
    void managerDidFailInstallation(QWZManager&, const QWZDescriptorRef&, const KQErrorRef&) override;
    void managerDidFinishInstallation(QWZManager&, const QWZDescriptorRef&) override;

    // The active-state test; tests replace it.
    std::function<bool()> isApplicationActive;
    // The unlock manager's answer for the default paired watch; tests replace it.
    std::function<void(std::function<void(ZEBSoftwareUpdateUnlockState, KQErrorRef)>)> unlockStateQuery;

protected:
    ZEBSoftwareUpdateController() = default;

private:
    void reloadInstallGroup();
    void showInstallButtonSpinnerOn(UXTableViewCell& cell) const;
    void showInstallButtonSpinnerOnVisibleCell();
    bool tracksOther(const QWZDescriptorRef& update) const;
    void dropUpdate();
    void clearBuildMarker();
    template <class F>
    void onMain(F body);
    void setButton(const std::string& name, const KQSelector& action = {});
    void setButtonForState(int64_t state);
    void setFooterKey(const std::string& key);
    void setTableDisplayState(int64_t state);
    void setButtonEnabledSpinning(bool enabled, bool spinning);
    void presentTermsPage();
    void dismissPresentedPage();
    void observeApplication();

    bool isExpectingScanResult_ = false;
    bool hasReceivedValidFirstScanResult_ = false;
    bool didEnterDevicePasscode_ = false;
    bool inSetupFlow_ = false;
    bool hasUpdatedSuccessfully_ = false;
    bool isDisplayingTurnboltBootProgressIndicator_ = false;
    bool showingTermsForInstallTonight_ = false;
    bool userIsTryingToForceUpdate_ = false;
    bool noUpdateFoundOrIsComplete_ = false;
    std::shared_ptr<QWZManager> subManager_;
    QWZDownloadRef download_;
    QWZDescriptorRef update_;
    QWZDescriptorRef updateAgreedTo_;
    XTSpecifierRef titleGroup_, titleSpecifier_, installButtonGroup_, installButtonSpecifier_;
    std::shared_ptr<ZEBSoftwareUpdateTitleCell> titleCell_;
    KQSelector termsAcceptanceAction_;
    std::shared_ptr<VXTermsEvent> terms_;
    std::optional<KQUUID> termsDeviceID_;
    int64_t subState_ = 0;
    std::function<void(bool)> devicePasscodeCompletion_;
    ZEBDeviceRef activeDevice_;
    double turnboltElapsed_ = 0, turnboltTotal_ = 0;
    int64_t alreadyPresentedTermsForRequestType_ = 0;
    int64_t tableDisplayState_ = 1;
    std::string footerKey_;
    std::vector<KQObserverToken> observers_;
    bool rowsBuilt_ = false;
    XTSpecifierRef cancelTonightSheet_;
    bool hidePending_ = false;
    bool spinning_ = false;
    uint64_t hideGeneration_ = 0;
};
