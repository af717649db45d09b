#pragma once

// The setup engine: it owns the setup navigation controller and the pages
// pushed so far, picks every next page from the page order (skipping pages
// that need not run), holds the flow before a page with a wait screen after
// a grace period, blocks going back where a page asks for it (the back
// button then offers to start over), and mirrors pages to the watch while
// telling the registry the pairing phase. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"
#include "companion/setup/ZEBPathmateController.h"
#include "companion/shell/ZEBNavigationController.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQNotificationCenter.h"

class QDRZizaziController;
class ZEBWristAttributeVisualDetector;
class UXActivityIndicatorView;
class UXBarButtonItem;

// The page that follows another: its class name, and its class when one is
// loaded under that name (pages from elsewhere in the app may not be).
struct ZEBPathmateNextPage {
    std::string className;
    const KQClass* pageClass = nullptr;
    bool operator==(const ZEBPathmateNextPage&) const = default;
};
// Class name -> the page after it. A name without an entry ends the flow.
using ZEBPathmateFlowMapping = std::map<std::string, ZEBPathmateNextPage>;

inline constexpr const char ZEBSetupBundlesFolder[] = "/System/Share/VeskaPreferenceBundles/SetupBundles/";
inline constexpr const char ZEBSetupBundleMappingsResource[] = "SetupBundleMappings";
// Watches without it get the older emergency SOS page.
inline constexpr const char ZEBCapabilityCurrentSOS[] = "96B0DD78-1F0E-4F92-875F-DD6374FCCB10";

// The flow's navigation controller: every pop, also one that popped nothing,
// is told to its pathmate-navigation delegate afterwards. Portrait only.
class ZEBPathmateNavigationController : public ZEBNavigationController {
    KQ_CLASS(ZEBPathmateNavigationController, ZEBNavigationController)

public:
    static std::shared_ptr<ZEBPathmateNavigationController> init();
    void setPathmateNavDelegate(ZEBPathmateNavigationControllerDelegate* delegate) { pathmateNavDelegate_ = delegate; }
    ZEBPathmateNavigationControllerDelegate* pathmateNavDelegate() const { return pathmateNavDelegate_; }
    std::shared_ptr<UXViewController> popViewControllerAnimatedCompletion(bool animated,
                                                                          std::function<void()> completion = {}) override;
    int64_t supportedInterfaceOrientations() const { return 2; }

protected:
    ZEBPathmateNavigationController() = default;

private:
    ZEBPathmateNavigationControllerDelegate* pathmateNavDelegate_ = nullptr;  // assign
};

// What the engine asks of the app object (its application object, or a test's stand-in).
class ZEBSetupControllerHost {
public:
    virtual ~ZEBSetupControllerHost() = default;
    virtual std::shared_ptr<QDRZizaziController> zizaziController() = 0;
    virtual VXPairedDeviceRegistry::DeviceRef activeWatch() = 0;
    virtual bool isUpdatingTrovikInSetupFlow() = 0;
    virtual void setIsUpdatingTrovikInSetupFlow(bool updating) = 0;
    virtual void setIsLanguageAndLocaleFinished(bool finished) = 0;
    virtual void resetSetupFlowAnimatedForEvent(bool animated, uint64_t event) = 0;
    virtual void popToTopLevelSettingsAnimated(bool /*animated*/) {}
};

// Page types the watch's setup screens and the registry share.
uint64_t ControllerTypeForViewController(const std::shared_ptr<KQObject>& page);

class ZEBSetupController : public KQObject,
                           public ZEBPathmateControllerDelegate,
                           public ZEBPathmateNavigationControllerDelegate,
                           public UXNavigationControllerDelegate,
                           public VXDevicePropertyObserver,
                           public ZEBOrvaneIDSilentSignInControllerDelegate {
    KQ_CLASS(ZEBSetupController, KQObject)

public:
    // Built afresh on every call from the built-in order, its two variants
    // (the active watch's SOS capability, internal camera user testing) and
    // the setup bundles: those the app's mapping list places, then the rest
    // of the bundle folder, appended before the finished page.
    static ZEBPathmateFlowMapping pathmateFlowMapping();
    // Test face: the order the next-page search follows instead (none: the real one).
    static void _setPathmateFlowMappingForTesting(std::function<ZEBPathmateFlowMapping()> provider);

    // Mode 1.
    static std::shared_ptr<ZEBSetupController> init(std::weak_ptr<ZEBSetupControllerHost> host);
    static std::shared_ptr<ZEBSetupController> initWithMode(uint64_t mode, std::weak_ptr<ZEBSetupControllerHost> host);
    ~ZEBSetupController() override;

    uint64_t mode() const { return mode_; }
    void setMode(uint64_t mode) { mode_ = mode; }
    const std::shared_ptr<ZEBPathmateNavigationController>& navigationController() const { return navigationController_; }
    const std::vector<std::shared_ptr<KQObject>>& pathmateControllers() const { return pathmateControllers_; }
    const std::shared_ptr<KQObject>& pairingController() const { return pairingController_; }
    const std::shared_ptr<KQObject>& passcodeChoiceController() const { return passcodeChoiceController_; }
    const std::shared_ptr<KQObject>& wristController() const { return wristController_; }
    const std::shared_ptr<KQObject>& controllerDisplayedWhileOnHold() const { return controllerDisplayedWhileOnHold_; }
    VXPairedDeviceRegistry::DeviceRef scannedDevice() const { return scannedDevice_; }
    void setScannedDevice(VXPairedDeviceRegistry::DeviceRef device) { scannedDevice_ = std::move(device); }
    bool isMoRAVAFlow() const { return isMoRAVAFlow_; }
    void setIsMoRAVAFlow(bool on) { isMoRAVAFlow_ = on; }
    bool hasAddedPasscode() const { return hasAddedPasscode_; }
    void setHasAddedPasscode(bool added) { hasAddedPasscode_ = added; }
    bool installedAllApps() const { return installedAllApps_; }
    void setInstalledAllApps(bool installed) { installedAllApps_ = installed; }
    // Account sign-ins on the watch: the silent results, or the sign-in pages'.
    bool hasSignedInToNimbrel() const { return hasSignedInToNimbrel_; }
    // YES also prewarms the payment registration, which may start once a cloud account is on the watch.
    void setHasSignedInToNimbrel(bool signedIn);
    bool hasSignedInToChirva() const { return hasSignedInToChirva_; }
    void setHasSignedInToChirva(bool signedIn) { hasSignedInToChirva_ = signedIn; }
    bool hasSignedInToOcutel() const { return hasSignedInToOcutel_; }
    void setHasSignedInToOcutel(bool signedIn) { hasSignedInToOcutel_ = signedIn; }
    bool hasSignedInToHarvelStore() const { return hasSignedInToHarvelStore_; }
    void setHasSignedInToHarvelStore(bool signedIn) { hasSignedInToHarvelStore_ = signedIn; }
    bool hasCombinedQLXSignInFailed() const { return hasCombinedQLXSignInFailed_; }
    void setHasCombinedQLXSignInFailed(bool failed) { hasCombinedQLXSignInFailed_ = failed; }
    bool hasStartedSilentOrvaneIDSignIn() const { return hasStartedSilentOrvaneIDSignIn_; }
    void setHasStartedSilentOrvaneIDSignIn(bool started) { hasStartedSilentOrvaneIDSignIn_ = started; }
    // Start YES: that service's silent sign-in has not reported yet.
    bool waitingForSilentNimbrelSignInToComplete() const { return waitingForSilentNimbrelSignInToComplete_; }
    void setWaitingForSilentNimbrelSignInToComplete(bool waiting) { waitingForSilentNimbrelSignInToComplete_ = waiting; }
    bool waitingForSilentChirvaSignInToComplete() const { return waitingForSilentChirvaSignInToComplete_; }
    void setWaitingForSilentChirvaSignInToComplete(bool waiting) { waitingForSilentChirvaSignInToComplete_ = waiting; }
    bool waitingForSilentOcutelSignInToComplete() const { return waitingForSilentOcutelSignInToComplete_; }
    void setWaitingForSilentOcutelSignInToComplete(bool waiting) { waitingForSilentOcutelSignInToComplete_ = waiting; }
    bool waitingForSilentHarvelStoreSignInToComplete() const { return waitingForSilentHarvelStoreSignInToComplete_; }
    void setWaitingForSilentHarvelStoreSignInToComplete(bool waiting) {
        waitingForSilentHarvelStoreSignInToComplete_ = waiting;
    }
    bool silentNimbrelSignInWasSuccessful() const { return silentNimbrelSignInWasSuccessful_; }
    void setSilentNimbrelSignInWasSuccessful(bool success) { silentNimbrelSignInWasSuccessful_ = success; }
    bool silentChirvaSignInWasSuccessful() const { return silentChirvaSignInWasSuccessful_; }
    void setSilentChirvaSignInWasSuccessful(bool success) { silentChirvaSignInWasSuccessful_ = success; }
    bool silentOcutelSignInWasSuccessful() const { return silentOcutelSignInWasSuccessful_; }
    void setSilentOcutelSignInWasSuccessful(bool success) { silentOcutelSignInWasSuccessful_ = success; }
    bool silentHarvelStoreSignInWasSuccessful() const { return silentHarvelStoreSignInWasSuccessful_; }
    void setSilentHarvelStoreSignInWasSuccessful(bool success) { silentHarvelStoreSignInWasSuccessful_ = success; }
    bool updateInSetupFlowHasCompleted() const { return updateInSetupFlowHasCompleted_; }
    void setUpdateInSetupFlowHasCompleted(bool completed) { updateInSetupFlowHasCompleted_ = completed; }
    // The setup run's one wrist and crown detector: made on first use, kept for the run.
    const std::shared_ptr<ZEBWristAttributeVisualDetector>& visualDetector();
    bool alreadyStartedPostPairingBackgroundTasks() const { return alreadyStartedPostPairingBackgroundTasks_; }
    void setAlreadyStartedPostPairingBackgroundTasks(bool started) { alreadyStartedPostPairingBackgroundTasks_ = started; }
    // Once per run: the silent account sign-in and, for a watch with cellular
    // plans, their remote provisioning and a plan refresh.
    void startPostPairingBackgroundTasks();
    // Once per run; none while the sign-in controller is absent.
    void startSilentOrvaneIDSignIn();
    const std::shared_ptr<KQObject>& silentSignInController() const { return silentSignInController_; }
    // One service's silent sign-in ended (0 cloud, 1 messaging, 2 video calling, 3 media store); from
    // any thread. The flags are set and ZEBPathmateOrvaneIDSilentSignInChangeNotification posted on the main queue.
    void orvaneIDSilentSignInControllerSignedAccountTypeWithSuccess(int64_t accountType, bool success) override;
    // The phone's store account to the watch after a password sign-in of the same user; the
    // completion runs after the store flag is set, also on failure.
    void saveCombinedPasswordBasedHarvelStoreAccountFromAccountStoreCompletion(const std::shared_ptr<KQObject>& account,
                                                                            const std::shared_ptr<KQObject>& store,
                                                                            std::function<void()> completion);
    // The new watch is ready to be set up: a demo watch gets the wireless credentials and the
    // demo flow, any other the post-pairing tasks.
    void trovikReadyForSetup(const KQNotification& notification);

    // Pushes the first page of the mode.
    void run();
    void reloadAppearance();
    void invalidateState();
    bool hasStartedPairing() const;
    bool isAlreadyPaired() const;
    bool canPairAgain() const;
    bool isMigrating() const { return mode_ == 4 || mode_ == 5; }
    void didBeginMigrationSync();

    // Page delegate.
    void pathmateControllerDone(const std::shared_ptr<KQObject>& page) override;
    void pathmateControllerDoneNextControllerClass(const std::shared_ptr<KQObject>& page, const KQClass* nextClass) override;
    void pathmateControllerDoneTransitionToMode(const std::shared_ptr<KQObject>& page, uint64_t mode) override;
    void pathmateControllerHoldBeforePresentingPathmateController(const std::shared_ptr<KQObject>& donePage,
                                                                  const std::shared_ptr<KQObject>& heldPage) override;
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>& page) override;
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>& page) override;
    void pathmateControllerCancelAnyHold() override;
    std::shared_ptr<KQObject> topPathmateController() const override;
    std::shared_ptr<KQObject> nextControllerAfterHold() const override { return nextControllerAfterHold_; }
    bool pathmateControllerIsBeingHeldOff(const std::shared_ptr<KQObject>& page) const override;
    // Pops back to the last page of that class; NO when there is none.
    bool popToPathmateControllerWithClassAnimated(const KQClass* pageClass, bool animated);
    void popControllerAnimated(bool animated);
    void blockGoingBackFromCurrentController();
    void showBusyIndicator(bool show);
    const std::shared_ptr<UXActivityIndicatorView>& customActivityIndicator() const { return customActivityIndicator_; }
    uint64_t position() const { return 0; }
    uint64_t state() const { return 0; }

    // Pairing-failure alerts (ZEBSetupAlerts.cpp), on the navigation
    // controller's visible page; each action calls the completion.
    bool shouldForceSoftwareUpdateCheck() const { return shouldForceSoftwareUpdateCheck_; }
    // Also suppresses the zizazi connection's reachability time-out while forced.
    void setShouldForceSoftwareUpdateCheck(bool force);

    // The watch's software update inside setup (ZEBSetupUpdate.cpp). Without
    // an active watch, or with the page shown already, only the completion runs.
    void displayUpdateControllerAnimatedCompletion(bool animated, std::function<void()> completion);
    // Whether the update made the watch compatible and its first boot is
    // over; then the registry is told to configure the watch.
    void checkIfUpdateInSetupFlowHasCompleted();
    void enteredCompatibilityState(const KQNotification& notification);
    void updateAttemptCompleteOrUpToDate();
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;
    const std::shared_ptr<KQObject>& updateController() const { return updateController_; }
    bool didWaitAfterTurnboltUpdate() const { return didWaitAfterTurnboltUpdate_; }
    bool hasTurnboltDelayTimer() const { return turnboltDelayAfterUpdateTimer_ != nullptr; }
    bool isObservingLockStatusNotificationForTurnboltUpdate() const { return lockStatusToken_ >= 0; }
    static bool isDeviceUnlocked();
    // The app preference "DelayBeforeEnteringConfigureState" (seconds), else 300.
    static double delayForTurnboltDuringPairingBeforeEnteringConfigureState();
    // The phone's software is too old for the watch: update it, or cancel.
    void displayCompanionTooOldPairingFailureAlertWithDismissalHandler(std::function<void()> handler);
    void promptWhetherToUpdateTrovik(std::function<void(bool)> handler);
    void displayPairingFailureAlertForReasonWithCompletion(uint64_t reason, std::function<void()> completion);
    void displayGenericPairingFailureAlertWithCompletion(std::function<void()> completion) {
        displayPairingFailureAlertForReasonWithCompletion(0, std::move(completion));
    }
    std::string _alertMessageForReason(uint64_t reason) const;
    // The watch of `pairingID` (a UUID text) is paired to this phone already:
    // cancel, or unpair it once the registry is ready (at most 25 s), then the completion.
    void displayPairingFailureWatchAlreadyPairedToCompanionCompletion(const std::string& pairingID,
                                                                     std::function<void()> completion);
    const std::shared_ptr<KQObject>& alreadyPairedDispatcher() const { return alreadyPairedDispatcher_; }

    // The start-over prompt the blocked back button shows.
    void promptWhetherToResetPairing(UXBarButtonItem& sender);
    void passcodeCreationComplete();
    void passcodeCreationFailed();

    // Navigation.
    void popViewController(const std::shared_ptr<UXViewController>& popped) override;
    void navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigationController,
                                                           const std::shared_ptr<UXViewController>& shown,
                                                           bool animated) override;

    // The next-page search; nil ends the flow.
    std::shared_ptr<KQObject> _controllerFollowingControllerClass(const KQClass* pageClass);
    std::shared_ptr<KQObject> _controllerForClass(const KQClass* pageClass);
    void _pathmateControllerDoneNextControllerClassNextController(const std::shared_ptr<KQObject>& page,
                                                                  const KQClass* nextClass,
                                                                  const std::shared_ptr<KQObject>& nextController);
    void _transitionFromPathmateControllerToPathmateController(const std::shared_ptr<KQObject>& from,
                                                               const std::shared_ptr<KQObject>& to);
    static std::shared_ptr<UXViewController> _viewControllerForPathmateController(const std::shared_ptr<KQObject>& page);
    static bool _controllerShouldMirrorToTrovik(const std::shared_ptr<KQObject>& page);
    void cleanupHoldWaitTimer();
    bool hasPendingHoldWaitScreen() const { return bool(holdWaitScreenBlock_) || bool(holdWaitScreenPresentationTimer_); }

protected:
    ZEBSetupController() = default;

private:
    void _firstPagePush(const std::shared_ptr<KQObject>& page);
    void _pushPathmateController(const std::shared_ptr<KQObject>& page);
    void _pushTrovikPathmateController(const std::shared_ptr<KQObject>& page);
    void _pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>& page, bool skip);
    void _afterShow(const std::shared_ptr<UXViewController>& shown);
    void _setDelegateOf(const std::shared_ptr<KQObject>& page);
    std::shared_ptr<KQObject> _makePage(const KQClass* pageClass);
    bool _classNeedsToRun(const KQClass* pageClass);
    std::shared_ptr<KQObject> _makePageNamed(const std::string& className);
    void _setInteraction(bool enabled);
    std::shared_ptr<ZEBSetupControllerHost> host() const { return host_.lock(); }

    uint64_t mode_ = 1;
    std::weak_ptr<ZEBSetupControllerHost> host_;
    std::shared_ptr<ZEBPathmateNavigationController> navigationController_;
    std::vector<std::shared_ptr<KQObject>> pathmateControllers_;
    std::shared_ptr<KQObject> pairingController_;
    std::shared_ptr<KQObject> passcodeChoiceController_;
    std::shared_ptr<KQObject> wristController_;
    std::shared_ptr<KQObject> controllerDisplayedWhileOnHold_;
    std::shared_ptr<KQObject> nextControllerAfterHold_;
    std::function<void()> holdWaitScreenBlock_;
    KQTimerSourceRef holdWaitScreenPresentationTimer_;
    std::function<void()> deferredHoldBlock_;
    std::shared_ptr<UXActivityIndicatorView> customActivityIndicator_;
    VXPairedDeviceRegistry::DeviceRef scannedDevice_;
    bool isMoRAVAFlow_ = false;
    bool hasAddedPasscode_ = false;
    bool installedAllApps_ = false;
    bool hasSignedInToNimbrel_ = false;
    bool hasSignedInToChirva_ = false;
    bool hasSignedInToOcutel_ = false;
    bool hasSignedInToHarvelStore_ = false;
    bool hasCombinedQLXSignInFailed_ = false;
    bool hasStartedSilentOrvaneIDSignIn_ = false;
    bool waitingForSilentNimbrelSignInToComplete_ = true;
    bool waitingForSilentChirvaSignInToComplete_ = true;
    bool waitingForSilentOcutelSignInToComplete_ = true;
    bool waitingForSilentHarvelStoreSignInToComplete_ = true;
    bool silentNimbrelSignInWasSuccessful_ = false;
    bool silentChirvaSignInWasSuccessful_ = false;
    bool silentOcutelSignInWasSuccessful_ = false;
    bool silentHarvelStoreSignInWasSuccessful_ = false;
    bool updateInSetupFlowHasCompleted_ = false;
    bool alreadyStartedPostPairingBackgroundTasks_ = false;
    std::shared_ptr<KQObject> silentSignInController_;
    bool shouldForceSoftwareUpdateCheck_ = false;
    std::shared_ptr<KQObject> alreadyPairedDispatcher_;
    std::vector<KQObserverToken> observers_;
    std::shared_ptr<KQObject> updateController_;
    std::shared_ptr<ZEBWristAttributeVisualDetector> detector_;
    bool didWaitAfterTurnboltUpdate_ = false;
    KQTimerSourceRef turnboltDelayAfterUpdateTimer_;
    int lockStatusToken_ = -1;
    std::vector<KQObserverToken> updateObservers_;
    VXPairedDeviceRegistry::DeviceRef observedUpdateDevice_;
    void _stopUpdateObservation();
    void _releaseSilentSignInController();
    void _stopObservingLockStatus();
};
