/*
 * Declares the page object that drives camera pairing and receives the callbacks of every helper
 * it uses. The scanner, the manual flow and the wrist view each hand their result to an override
 * here, so one object sees all stages. Progress is spread over plain flags, two expiry timers and
 * nine observer tokens instead of one state value, so a change to one stage has to leave the
 * others consistent. None of these fields is atomic or locked, which is why callbacks have to
 * arrive on the main thread before they touch the page.
 */
#pragma once

// The first setup page: the camera reads the pairing code the watch shows,
// the page asks the registry whether that watch can pair, pairs out of band
// and, when the watch's pairing request arrives, locks on into the
// wrist-selection view with the detector's verdict pre-selected. The manual
// pairing flow and the internal manual page reach the same lock-on. Main
// thread only; the scanner's code is moved there first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companion/camerapairing/ZEBMagicCodeScanner.h"
#include "companion/setup/ZEBManualPairing.h"
#include "companion/setup/ZEBPathmateController.h"
#include "companion/setup/ZEBTrovikWristSelectionView.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXFeedbackGenerator.h"
#include "platform/ui/UXViewController.h"

// Forward declarations are enough because the header only holds these classes through shared_ptr.
// A source file that calls their members or creates one needs the full header.
class UXActivityIndicatorView;
class UXBarButtonItem;
class UXButton;
class UXImageView;
class UXLabel;
class UXNavigationBar;
class ZEBMLCaptureDisclosureView;
class ZEBSecurePairingFlowViewController;
class ZEBSparwellInstructionView;

// The spinner square shown once a code was read (internal UI only).
class ZEBScannerActivityView : public UXView {
    KQ_CLASS(ZEBScannerActivityView, UXView)

public:
    // The protected constructor makes this factory the way in: a view on the stack or a plain new
    // from outside does not compile, so a view starts out owned by a shared_ptr.
    static std::shared_ptr<ZEBScannerActivityView> initWithFrame(GRRect frame);
    void layoutSubviews() override;
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }

protected:
    ZEBScannerActivityView() = default;

private:
    std::shared_ptr<UXActivityIndicatorView> spinner_;
};

// The overlay image for a screen type (XKTCurrentScreenType).
std::string ZEBTrovikCaptureOverlayImageName(int64_t screenType);

// The page is a view controller with four further bases. A pointer to one of those bases can hold
// a different address from a pointer to the page, so convert both to the same type before
// comparing them. Each override below is reachable through its base, also by code that knows
// nothing of this class.
class ZEBTrovikCaptureViewController : public UXViewController,
                                       public ZEBPathmateController,
                                       public ZEBMagicCodeScannerDelegate,
                                       public ZEBManualPairingDelegate,
                                       public ZEBTrovikWristSelectionViewDelegate {
    KQ_CLASS(ZEBTrovikCaptureViewController, UXViewController)

public:
    // Both limits are in seconds: scanning gets 300 (five minutes) and discovery 60 (one minute).
    // They belong to separate timers, so stopping one leaves the other running.
    static constexpr double kScannerExpirySeconds = 300;
    static constexpr double kDiscoveryExpirySeconds = 60;
    // Observers are matched by the exact text of the name. If it is changed here but not where it
    // is posted, nothing fails to compile and the callback just never comes.
    static constexpr const char* kBeginningToPairNotification = "com.orvane.veskaregistry.isbeginningtopair";
    static constexpr const char* kScanningPhaseActivity = "ZEBTrovikCaptureViewControllerScanningPhase";

    static std::shared_ptr<ZEBTrovikCaptureViewController> init();
    ~ZEBTrovikCaptureViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Scanning and leaving.
    void setupScanningEngine();
    void _extendScannerTimeout();
    void _cancelScannerTimeout();
    void _scannerSatTooLong();
    void _cancelDiscoveryExpiryTimer();
    void timedoutInDiscoveryPhase();
    void back();
    void abortPairingForEvent(uint64_t event);
    void dismissSetupFlow();
    void _startStopWatchSetupPushesIfNeeded();
    void presentUnpairingViewControllerAnimated(bool animated);

    // Code, pairing and lock-on.
    void receivedData(const std::string& text) override;
    void processScannedCode();
    // The chip ID is optional, so an absent ID stays distinct from chip 0. Test that it holds a
    // value before reading it.
    bool checkIfShouldUpdateInTurnboltFlowForWatchPairingVersionWatchChipID(uint64_t pairingVersion,
                                                                           std::optional<int64_t> chipID);
    void pair();
    void veskaRegistryStatusChanged(const KQNotification& notification);
    // Takes a pointer where the neighbouring handlers take a reference, so it can also be called
    // with null when there is no notification. Reading through it needs a null test first.
    void pairingRequestAttempted(const KQNotification* notification);
    void didBeginToPair(const KQNotification& notification);
    void _fireLockOnAnimation();
    // The block belongs to the queue passed in. As the page's fields have no lock, a block that
    // touches them needs the main queue. The returned int is the handle for the registration, so
    // dropping it loses the means to end it.
    int registerNotifyTokenWithNameWithQueueWithBlock(const std::string& name, KQQueueRef queue,
                                                      std::function<void()> block);
    void deviceDidDecode(const KQNotification& notification);

    // Manual paths, compatibility states, wrist choices and reset.
    bool hasStartedPairing() const;
    void presentSecurePairingMode();
    void presentNoCameraMode();
    void createAndPresentManualPairingIfNeeded();
    void didCompleteManualPairing() override;
    void didCancelManualPairing() override;
    void _presentInternalManualMode();
    void setManualPairingScannedCode(const std::string& code);
    void processScannedCodeForManualPairing();
    // This and the next method are plain members, not overrides. Code that holds the page as a
    // ZEBManualPairingDelegate reaches didCompleteManualPairing and didCancelManualPairing
    // instead.
    void doneManualPairing();
    void cancelledManualPairing();
    void alternatePathBeganConnecting();
    void registerForCompatibilityState();
    void unregisterForCompatibilityState();
    void enteredCompatibilityState(const KQNotification& notification);
    void setupWristSelectionView();
    // A bool leaves room for left or right only, so an undecided wrist cannot be reported through
    // this call.
    void donePickedLeftArm(bool left) override;
    void selectedRestoreChoice() override;
    void returnToRestoreChoice() override;
    void proceedToRestore() override;
    void selectedUpdateChoice() override;
    void showBackToPairingButton();
    void forceRestoreChoice();
    void _popToCaptureView();
    void reset();
    void invalidateTimers();
    void dismissCaptureViews();
    // No field of this class stores the flag, unlike the values behind the inline getters below,
    // so do not count it among the members that make up the page's state.
    bool shouldForceSoftwareUpdateCheck() const;
    void setShouldForceSoftwareUpdateCheck(bool force);

    // Read by tests and sessions.
    bool scanningForQRCode() const { return scanningForQRCode_; }
    bool pairingStarted() const { return pairingStarted_; }
    bool noCameraMode() const { return noCameraMode_; }
    bool registeredForCompatibilityState() const { return registeredForCompatibilityState_; }
    int pairingStartedNotificationToken() const { return pairingStartedNotificationToken_; }
    // The getter returns a reference to the member itself, as do the other pointer getters here. A
    // caller that keeps the reference sees later changes, even to null; copy the shared_ptr to
    // hold on to the object.
    const std::shared_ptr<ZEBMagicCodeScanner>& magicCodeScanner() const { return magicCodeScanner_; }
    // Test face: the scanner the next set-up uses instead of a new one.
    void _setScannerForTesting(std::shared_ptr<ZEBMagicCodeScanner> scanner) { scannerForTesting_ = std::move(scanner); }
    const std::shared_ptr<UXImageView>& overlayView() const { return overlayiew_; }
    const KQTimerRef& discoveryExpiryTimer() const { return discoveryExpiryTimer_; }
    const KQTimerRef& scannerExpiryTimer() const { return scannerExpiryTimer_; }
    const std::string& scannedCode() const { return scannedCode_; }
    const std::string& versionString() const { return versionString_; }
    const std::string& pairingVersionString() const { return pairingVersionString_; }
    const std::string& osVersionString() const { return osVersionString_; }
    const std::string& deviceSetupName() const { return deviceSetupName_; }
    const std::string& oobIdentifier() const { return oobIdentifier_; }
    uint64_t pairingVersion() const { return pairingVersion_; }
    const std::shared_ptr<UXLabel>& instruction() const { return instruction_; }
    const std::shared_ptr<UXLabel>& instructionDetail() const { return instructionDetail_; }
    const std::shared_ptr<UXButton>& havingTroubleButton() const { return havingTroubleButton_; }
    const std::shared_ptr<ZEBScannerActivityView>& activityView() const { return activityView_; }
    const std::shared_ptr<ZEBSecurePairingFlowViewController>& manualPairingController() const {
        return manualPairingController_;
    }
    const std::shared_ptr<UXViewController>& internalPairingController() const { return internalPairingController_; }
    const std::shared_ptr<ZEBMLCaptureDisclosureView>& disclosureView() const { return disclosureView_; }
    const std::shared_ptr<ZEBSparwellInstructionView>& userStudyInstructionView() const { return userStudyInstructionView_; }
    const std::shared_ptr<ZEBTrovikWristSelectionView>& wristSelectionView() const { return wristSelectionView_; }
    const std::shared_ptr<UXNavigationBar>& transparentNavigationBar() const { return transparentNavigationBar_; }
    // The success haptic of the lock-on; made and activated with the view.
    const std::shared_ptr<UXNotificationFeedbackGenerator>& successBehavior() const { return successBehavior_; }
    const std::shared_ptr<UXBarButtonItem>& cancelItem() const { return cancelItem_; }
    // The cancel item as it shows and takes taps in the page's own bar.
    const std::shared_ptr<UXButton>& cancelButton() const { return cancelButton_; }

protected:
    ZEBTrovikCaptureViewController() = default;

private:
    // Gives an owning pointer for code that must keep the page alive. Building a new shared_ptr
    // from this would create a second owner and a double delete. A block that stores the result
    // while the page stores the block forms a cycle, and neither is freed.
    std::shared_ptr<ZEBTrovikCaptureViewController> self();
    // Returned by value, so the delegate lives at least as long as the caller's copy. Keep it in a
    // local when several calls must reach the same object.
    std::shared_ptr<ZEBPathmateControllerDelegate> engine() const;
    // The handler receives the page as an argument, so it need not capture an owning pointer that
    // would tie the page's lifetime to its own subscription. The token is passed by reference and
    // names the field that will hold the subscription.
    void _observe(KQObserverToken& token, const char* name,
                  std::function<void(ZEBTrovikCaptureViewController&, const KQNotification&)> fn);
    void _stopObserving(KQObserverToken& token);
    void _stopObservingAll();
    // The word class inside the parameter declares the type on the spot, which is why it is absent
    // from the forward declarations above.
    void _metadataArrived(const std::shared_ptr<class VXWatchPairingExtendedMetadata>& metadata);
    void _showIncompatibleCodeAlert();
    // Accepts a member function without parameters that returns void. For example
    // &ZEBTrovikCaptureViewController::back fits, while abortPairingForEvent does not, since it
    // takes an event.
    void _setLeftButtonAction(void (ZEBTrovikCaptureViewController::*action)());
    void _scanningOn();
    void _showCaptureViews(bool shown);
    // The camera page's step is over (the next setup page covers it): the manual list goes with it.
    void _closeManualPairingForNextPage();

    bool scanningForQRCode_ = false;
    bool pairingStarted_ = false;
    bool noCameraMode_ = false;
    // The manual flow made while the page had no window yet: presented once the page appears.
    bool manualPresentationPending_ = false;
    bool registeredForCompatibilityState_ = false;
    // Starts at -1, which a plain truth test would read as set. Compare with -1 to find out
    // whether a registration was made.
    int pairingStartedNotificationToken_ = -1;
    std::shared_ptr<ZEBMagicCodeScanner> magicCodeScanner_, scannerForTesting_;
    std::shared_ptr<UXImageView> overlayiew_;
    KQTimerRef discoveryExpiryTimer_;
    KQTimerRef scannerExpiryTimer_;
    std::string scannedCode_;
    std::string versionString_, pairingVersionString_, osVersionString_, deviceSetupName_, oobIdentifier_;
    // Kept apart from pairingVersionString_, and nothing in the types ties the two together. Code
    // that stores a new version has to update both forms.
    uint64_t pairingVersion_ = 0;
    // This and the other view and controller pointers below start out null, so their getters can
    // return null until the object has been made.
    std::shared_ptr<UXLabel> instruction_, instructionDetail_;
    std::shared_ptr<UXButton> havingTroubleButton_;
    std::shared_ptr<ZEBScannerActivityView> activityView_;
    std::shared_ptr<ZEBSecurePairingFlowViewController> manualPairingController_;
    std::shared_ptr<UXViewController> internalPairingController_;
    std::shared_ptr<ZEBMLCaptureDisclosureView> disclosureView_;
    std::shared_ptr<ZEBSparwellInstructionView> userStudyInstructionView_;
    std::shared_ptr<ZEBTrovikWristSelectionView> wristSelectionView_;
    std::shared_ptr<UXNavigationBar> transparentNavigationBar_;
    std::shared_ptr<UXNotificationFeedbackGenerator> successBehavior_;
    std::shared_ptr<UXBarButtonItem> cancelItem_;
    std::shared_ptr<UXButton> cancelButton_;
    // One token per subscription. Reusing a field for a second one would overwrite the handle of
    // the first.
    KQObserverToken runtimeErrorObserver_, alternatePathObserver_, decodeObserver_, internalManualObserver_,
        activeObserver_, statusObserver_, beginPairingObserver_, pairingRequestObserver_, compatibilityObserver_;
};
