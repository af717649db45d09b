#pragma once

// The last page of setup: held until the watch is prepared for its first
// sync, it shows the sync's progress over the watch illustration, then its
// finished look (the features of the new watch and the button that ends
// setup). Its back button offers to reset setup.

#include <memory>
#include <optional>
#include <string>

#include "companion/setup/ZEBPathmateController.h"
#include "companion/shell/ZEBGlobalAlertPresentationCoordinator.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXViewController.h"

class QDRZizaziProgressView;
class ZEBSetupFeatureDataSource;
class ZEBSetupFinishedFeatureView;
class UXButton;
class UXLabel;

class ZEBSetupDeviceSyncView : public ZEBWatchView {
    KQ_CLASS(ZEBSetupDeviceSyncView, ZEBWatchView)

public:
    static std::shared_ptr<ZEBSetupDeviceSyncView> initWithStyle(int64_t style);

protected:
    ZEBSetupDeviceSyncView() = default;
};

class ZEBSetupFinishedViewController : public UXViewController,
                                       public ZEBPathmateController,
                                       public XTYInitialSyncStateObserverDelegate,
                                       public ZEBGlobalAlertPresentationCoordinatorObserver {
    KQ_CLASS(ZEBSetupFinishedViewController, UXViewController)

public:
    // How long continueTwinSync waits for the paired-sync coordinator's answer.
    static constexpr double kSyncStateWait = 5;
    static constexpr int64_t kMigratingStatus = 4;
    static constexpr uint64_t kNoActiveWatchEvent = 25;

    static std::shared_ptr<ZEBSetupFinishedViewController> init();
    ~ZEBSetupFinishedViewController() override;

    std::optional<bool> holdBeforeDisplaying() const override;
    void continueTwinSync();
    void setIsSyncComplete(bool complete);
    bool isSyncComplete() const { return syncComplete_; }
    bool isMigrating() const;
    double totalProgress() const { return totalProgress_; }
    bool userDidAbortSync() const { return userDidAbortSync_; }
    void dismissSetup();
    void back();
    // The reset prompt's choice: YES resets (unpairs or aborts), NO keeps setup.
    void resetPromptAnswered(bool reset);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void updateLayout();

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& appTitleLabel() const { return appTitleLabel_; }
    const std::shared_ptr<UXButton>& doneButton() const { return doneButton_; }
    const std::shared_ptr<QDRZizaziProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ZEBSetupDeviceSyncView>& watchView() const { return watchView_; }
    const std::shared_ptr<ZEBSetupFinishedFeatureView>& featureView() const { return featureView_; }

    // XTYInitialSyncStateObserverDelegate
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>& observer,
                                                                    const KQUUID& pairingIdentifier) override;
    // ZEBGlobalAlertPresentationCoordinatorObserver
    bool respondsToSyncProgress() const override { return true; }
    bool respondsToPresentAlert() const override { return true; }
    bool respondsToDismissAlert() const override { return true; }
    void globalAlertPresentationCoordinatorSyncProgressDidUpdate(ZEBGlobalAlertPresentationCoordinator&, double progress) override;
    void globalAlertPresentationCoordinatorPresentAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type,
                                                                      std::function<void()> completion) override;
    void globalAlertPresentationCoordinatorDismissAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type,
                                                                      std::function<void()> completion) override;

    // After the watch paired, with install-all chosen: the watch apps whose build does not fit its
    // processor are found and their phone apps updated (nothing is shown).
    void determineArchitectureCompatibilityIfNeeded();
    // App records; none is an error.
    void updateAppsIfNeededWithArchitectureIncompatibleApps(const std::optional<KQArray>& apps);

    // Internal automation: the finished look's one button ends setup.
    static constexpr const char kAutomationButton[] = "dummy";
    static KQDictionary viewsAndActions();
    static KQArray subViews();
    static std::string documentationDescription() { return "Setup finished VC"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }

    // Test face: the sync observer the page asks (made on first need otherwise).
    void _setInitialSyncStateObserver(std::shared_ptr<XTYInitialSyncStateObserver> observer) {
        syncObserver_ = std::move(observer);
    }

protected:
    ZEBSetupFinishedViewController() = default;
    void _init();

private:
    // The ring in the middle of the watch illustration's screen.
    void placeProgressView();
    void setupSyncMonitorIfNeeded();
    void finishedInitialSyncPrep();
    void updateProgressUI();
    bool computedSyncComplete() const;
    void deviceDidPair();
    void stopObserving();
    void registerWithMediaStore(const VXPairedDeviceRegistry::DeviceRef& watch);

    std::vector<KQObserverToken> observers_;
    KQObserverToken pairObserver_;
    mutable KQObserverToken preparedObserver_;
    bool remotePrepared_ = false;
    bool syncComplete_ = false;
    bool alertDismissed_ = false;
    bool userDidAbortSync_ = false;
    bool observingCoordinator_ = false;
    double totalProgress_ = 0;
    std::shared_ptr<UXLabel> titleLabel_, appTitleLabel_, appDetailLabel_;
    std::shared_ptr<UXButton> doneButton_;
    std::shared_ptr<QDRZizaziProgressView> progressView_;
    std::shared_ptr<ZEBSetupDeviceSyncView> watchView_;
    std::shared_ptr<ZEBSetupFinishedFeatureView> featureView_;
    // The feature view holds its data source weakly.
    std::shared_ptr<ZEBSetupFeatureDataSource> features_;
    std::shared_ptr<XTYInitialSyncStateObserver> syncObserver_;
};
