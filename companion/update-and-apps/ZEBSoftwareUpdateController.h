#pragma once
// The software-update page of the active watch: its state follows the
// update client kit's manager state, answers and callbacks. What the title
// cell and the table's status display show is kept here as plain fields
// (keys of table "Software Update") for the views to read.

#include <memory>
#include <optional>
#include <string>

#include "companion/shell/ZEBUtilities.h"
#include "platform/kits/softwareupdate/QWZManager.h"
#include "platform/settingskit/XTListController.h"

class ZEBSoftwareUpdateController : public XTListController, public QWZManagerDelegate, public VXDevicePropertyObserver {
    KQ_CLASS(ZEBSoftwareUpdateController, XTListController)

public:
    static std::shared_ptr<ZEBSoftwareUpdateController> init();
    ~ZEBSoftwareUpdateController() override;

    // What the title cell and table view show.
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
    const Display& display() const { return display_; }
    int64_t subState() const { return subState_; }
    const QWZDescriptorRef& update() const { return update_; }
    const std::shared_ptr<QWZManager>& subManager() const { return subManager_; }
    bool hasUpdatedSuccessfully() const { return hasUpdatedSuccessfully_; }

    void transitionToState(int64_t state);
    void handleManagerState(int64_t state, const QWZDescriptorRef& update, const KQErrorRef& error);
    void queryManagerState();
    void startQWZUpdates();
    void stopQWZUpdates();
    void scanForUpdatesInBackgound(bool background);
    void checkForUpdatedBuildVersionWithDevice(const ZEBDeviceRef& device);
    std::vector<XTSpecifierRef> specifiersForState(int64_t state);
    static bool shouldShowTableViewForState(int64_t state) { return state < 3; }
    void hideProgressBarAfterDelay();
    void cancelHidingProgressBarAfterDelay();
    void resetInstallButtonEnabledStateAndReloadSpecifier(bool reload);
    void displayInstallButtonSpinner(bool spinning, bool reload);
    bool installButtonSpinning() const { return spinning_; }
    // Presents only while the pane is the top page of its navigation; a
    // dropped request runs no completion, so the install button is reset
    // (a gate would otherwise leave it disabled and spinning).
    void presentPage(const std::shared_ptr<UXViewController>& controller, bool animated, std::function<void()> completion);

    // App activity.
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationWillEnterForeground();

    // The page whose view loaded last (session steps read it).
    static std::shared_ptr<ZEBSoftwareUpdateController> lastLoaded();

    std::vector<XTSpecifierRef> specifiers() override;
    void viewDidLoad() override;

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

    void managerScanRequestDidLocateUpdate(QWZManager&, const QWZDescriptorRef&, const KQErrorRef&) override;
    void managerDidChangeProgressOnDownload(QWZManager&, const QWZDownloadRef&) override;
    void managerDidFailDownload(QWZManager&, const QWZDownloadRef&, const KQErrorRef&) override;
    void managerDidFinishDownload(QWZManager&, const QWZDownloadRef&, bool, bool) override;
    void managerWillProceedWithInstallation(QWZManager&, const QWZDescriptorRef&) override;
    void managerInstallationOfUpdateCanProceed(QWZManager&, const QWZDescriptorRef&, bool) override;
    void managerDidFailInstallation(QWZManager&, const QWZDescriptorRef&, const KQErrorRef&) override;
    void managerDidFinishInstallation(QWZManager&, const QWZDescriptorRef&) override;

    // Error handlers of the actions; recorded until the actions are built.
    std::vector<std::string> handledErrors;
    bool showsCompanionUpdateNotice = false;
    // The active-state test; tests replace it.
    std::function<bool()> isApplicationActive;

protected:
    ZEBSoftwareUpdateController() = default;

private:
    bool tracksOther(const QWZDescriptorRef& update) const;
    void dropUpdate();
    void clearBuildMarker();
    template <class F>
    void onMain(F body);

    bool isExpectingScanResult_ = false;
    bool hasReceivedValidFirstScanResult_ = false;
    bool hasUpdatedSuccessfully_ = false;
    int64_t subState_ = 0;
    std::shared_ptr<QWZManager> subManager_;
    QWZDownloadRef download_;
    QWZDescriptorRef update_;
    ZEBDeviceRef activeDevice_;
    XTSpecifierRef titleGroup_, titleSpecifier_, installButtonGroup_, installButtonSpecifier_;
    Display display_;
    bool hidePending_ = false;
    bool spinning_ = false;
    uint64_t hideGeneration_ = 0;
};
