/*
 * Declares a view that moves through numbered modes and tells a weakly held delegate which choices
 * were made. Control enters through the mode setters, the choice handlers, a device property
 * callback and notification handlers, and these share one set of fields: the mode, the wrist and
 * crown flags, the observed device and the timer. Beside that runs a video side, where assets
 * become player items for a queue player and its layer. Free functions at the end supply the names
 * and paths for those videos.
 */
#pragma once

// The view shown right after pairing: the watch illustration, then, by mode,
// the update choice, the set-up-as-new-or-restore choice or the wrist choice.
// It writes the wrist (and a crown side the camera saw) into the watch's
// synced preferences, tells the watch the crown side and reports every choice
// to its delegate; its host moves the flow on. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "companion/shell/ZEBWatchOrientation.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/media/MDItemQueuePlayer.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXView.h"

// Forward declarations are enough because these types appear here only behind shared_ptr or as a
// reference. Code that calls methods on a returned label or button must include that type's own
// header.
class UXActivityIndicatorView;
class UXBarButtonItem;
class UXButton;
class UXControl;
class UXImageView;
class UXLabel;
class ZEBWatchView;

// Mode 0 is also the starting value of mode_, so a new view begins as UIHidden. The numbers matter
// because the view's interface passes modes as plain uint64_t; renumbering would change the
// meaning of any raw value passed in.
enum class ZEBTrovikSetupMode : uint64_t { UIHidden = 0, Indeterminate = 1, Update = 2, RestoreChoice = 3, WristChoice = 4 };
// The pairing phase reported for a mode ("UnknownWristSelectionMode" for others).
std::string ZEBTrovikSetupModePhase(uint64_t mode);

// Being inline, each of these arrays is one object shared by the whole program, rather than a
// separate copy per source file.
inline constexpr const char ZEBPreWristUIWaitPhase[] = "ZEBPreWristUIWaitPhase";
inline constexpr const char ZEBPostWristChoiceUserWaitPhase[] = "ZEBPostWristChoiceUserWaitPhase";
inline constexpr const char ZEBWristChoiceViewName[] = "wristChoice";
inline constexpr const char ZEBRestoreOrSetupViewName[] = "restoreOrSetup";

// All five callbacks are pure virtual, so a host must implement each one even if it uses only some
// of the modes.
class ZEBTrovikWristSelectionViewDelegate {
public:
    virtual ~ZEBTrovikWristSelectionViewDelegate() = default;
    // The only callback that carries a value: true means the left arm, false the right.
    virtual void donePickedLeftArm(bool left) = 0;
    virtual void selectedRestoreChoice() = 0;
    virtual void returnToRestoreChoice() = 0;
    virtual void proceedToRestore() = 0;
    virtual void selectedUpdateChoice() = 0;
};

// The video area inside the illustration by watch size and screen scale (zero for other sizes).
GRRect ZEBWristSelectionLayoutMetrics(int64_t watchSize, double screenScale);

// The constructor is protected, so outside code gets an instance from initWithFrame, already owned
// by a shared_ptr.
class ZEBTrovikWristSelectionView : public UXView, public VXDevicePropertyObserver {
    KQ_CLASS(ZEBTrovikWristSelectionView, UXView)

public:
    static std::shared_ptr<ZEBTrovikWristSelectionView> initWithFrame(GRRect frame);
    ~ZEBTrovikWristSelectionView() override;

    uint64_t mode() const { return mode_; }
    // Animates by default; call setModeAnimated with false to change mode without animation.
    void setMode(uint64_t mode) { setModeAnimated(mode, true); }
    // A scoped enum does not convert by itself, so callers need static_cast<uint64_t>: WristChoice
    // arrives as 4. The parameter type also accepts numbers outside 0 to 4, so an implementation
    // cannot assume a named mode.
    void setModeAnimated(uint64_t mode, bool animated);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Stored weakly, so the view does not keep its host alive; the caller must hold the delegate
    // elsewhere.
    void setDelegate(std::weak_ptr<ZEBTrovikWristSelectionViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Returns null when no delegate was set or it has been destroyed, so check the result before
    // calling it. The returned shared_ptr keeps the delegate alive while the caller uses it.
    std::shared_ptr<ZEBTrovikWristSelectionViewDelegate> delegate() const { return delegate_.lock(); }

    void madeWristSelection(UXControl& sender);
    // Both arguments are plain bools, so swapping them still compiles. Wrist comes first: (true,
    // false) means left wrist with the crown not on the right.
    void madeWristSelectionWithMLModelRightCrown(bool left, bool rightCrown);
    void selectedSetupNewDevice();
    void selectedRestoreFromBackup();
    void selectedUpdateDevice();
    void selectedSkipUpdate();
    void selectedSkipForcedUpdate();
    void enteredCompatibilityState(const KQNotification& notification);
    void abortPairing();
    void returnToRestoreSelection();
    void _moveBackwardsToWristChoice();
    // Passes the value the property changed from, so the current value has to be read from the
    // device.
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;
    void layoutSubviews() override;
    bool assetsLoaded() const { return assetsLoaded_; }
    void setAssetsLoaded(bool loaded);
    void playerItemDidReachEnd(const KQNotification& notification);
    void willBecomeActive();
    void moveOutroToInsignia();

    // A back-styled bar button: the back indicator and "BACK", calling `action`.
    static std::shared_ptr<UXBarButtonItem> _fakeBackButtonItemForDelegateWithAction(std::function<void()> action);

    bool selectedLeftWrist() const { return selectedLeftWrist_; }
    bool selectedRightCrown() const { return selectedRightCrown_; }
    bool detectedWristChoice() const { return detectedWristChoice_; }
    // Judges only by the handle being non-null. Whatever ends the timer must also clear
    // indeterminateTimer_, or this keeps reporting true.
    bool indeterminateTimerRunning() const { return indeterminateTimer_ != nullptr; }
    const std::shared_ptr<const VXDevice>& observedDevice() const { return observedDevice_; }
    // These accessors return references to the members, which are null until assigned. Copy the
    // shared_ptr to keep an object beyond the view's life or a later reassignment.
    const std::shared_ptr<UXLabel>& pairedTitleLabel() const { return pairedTitleLabel_; }
    const std::shared_ptr<UXLabel>& headlineLabel() const { return headlineLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<UXLabel>& wristTitleLabel() const { return wristTitleLabel_; }
    const std::shared_ptr<UXButton>& leftButton() const { return leftButton_; }
    const std::shared_ptr<UXButton>& rightButton() const { return rightButton_; }
    const std::shared_ptr<UXButton>& setupDevice() const { return setupDevice_; }
    const std::shared_ptr<UXButton>& setupAsNewDevice() const { return setupAsNewDevice_; }
    const std::shared_ptr<UXButton>& restoreFromBackup() const { return restoreFromBackup_; }
    const std::shared_ptr<UXButton>& updateDevice() const { return updateDevice_; }
    const std::shared_ptr<UXButton>& skipUpdate() const { return skipUpdate_; }
    const std::shared_ptr<UXButton>& skipForcedUpdate() const { return skipForcedUpdate_; }
    const std::shared_ptr<ZEBWatchView>& watchView() const { return watchView_; }
    const std::shared_ptr<UXView>& deviceInsignia() const { return deviceInsignia_; }
    const std::shared_ptr<UXImageView>& overlay() const { return overlay_; }
    const std::shared_ptr<UXLabel>& indeterminateExplanation() const { return indeterminateExplanation_; }
    const std::shared_ptr<UXActivityIndicatorView>& indeterminateSpinner() const { return indeterminateSpinner_; }
    const std::shared_ptr<MDItemQueuePlayer>& player() const { return player_; }
    const std::shared_ptr<MDItemQueuePlayerLayer>& playerLayer() const { return playerLayer_; }
    const MDPlayerItemRef& magicCodeOutro() const { return magicCodeOutro_; }
    const MDPlayerItemRef& magicCodeOutroPerMaterial() const { return magicCodeOutroPerMaterial_; }
    const std::shared_ptr<UXImageView>& genericMask() const { return genericMask_; }

protected:
    ZEBTrovikWristSelectionView() = default;

private:
    void _build();
    void _stopObserving();
    void showInsigniaAnimated(bool animated);
    void showOptionsAnimated(bool animated);
    void _showIndeterminateUI();
    void _hideIndeterminateUI();
    void _stopIndeterminateTimer();
    void _moveForwardToWristChoice(bool tellDelegate);
    void _moveBackwardsToRestoreChoice();
    void _moveFromUpdateToRestoreChoiceAnimated(bool animated);
    void _fadeInRestoreChoiceButtons();
    // Writes the stored wrist (and, when `crownToo`, the detected crown) for a watch with its data store.
    void _applyChoice(bool fastPath, bool crownToo);
    bool _checkWatchForChoice(bool detected);
    void _madeWristSelection(bool left, const std::shared_ptr<const VXDevice>& watch);
    void _madeCrownSelection(bool right, const std::shared_ptr<const VXDevice>& watch);
    void _processDetectedResults();
    void _afterChoice(bool left);
    void _stopObservingDevice();
    void _registerAutomation(const std::string& view);
    void _loadVideos();
    // The item is delivered through the completion rather than returned, so callers should do
    // dependent work there and not assume the item exists once this call returns.
    void _addItemWithURL(const KQURL& url, std::function<void(MDPlayerItemRef)> completion);
    void _maybePresentInsignia();
    void _addGenericMask();
    void _seekToEndOf(const MDPlayerItemRef& item, double before);

    bool enabled_ = false;
    // False means the right wrist but is also the starting value, so this flag alone cannot tell a
    // right-wrist choice from no choice yet. The crown flag below has the same limit.
    bool selectedLeftWrist_ = false;
    bool selectedRightCrown_ = false;
    bool detectedWristChoice_ = false;
    uint64_t mode_ = 0;
    std::weak_ptr<ZEBTrovikWristSelectionViewDelegate> delegate_;
    // Shared ownership keeps the device alive until this field is reset or replaced; the const
    // pointee allows only const access through it.
    std::shared_ptr<const VXDevice> observedDevice_;
    std::shared_ptr<UXLabel> pairedTitleLabel_, headlineLabel_, detailLabel_, wristTitleLabel_;
    std::shared_ptr<UXButton> leftButton_, rightButton_;
    std::shared_ptr<UXButton> setupDevice_, setupAsNewDevice_, restoreFromBackup_, updateDevice_, skipUpdate_,
        skipForcedUpdate_;
    std::shared_ptr<ZEBWatchView> watchView_;
    std::shared_ptr<UXView> deviceInsignia_;
    std::shared_ptr<UXImageView> overlay_;
    std::shared_ptr<UXLabel> indeterminateExplanation_;
    std::shared_ptr<UXActivityIndicatorView> indeterminateSpinner_;
    KQTimerRef indeterminateTimer_;
    KQObserverToken compatibilityObserver_;
    bool assetsLoaded_ = false;
    std::shared_ptr<MDItemQueuePlayer> player_;
    std::shared_ptr<MDItemQueuePlayerLayer> playerLayer_;
    MDPlayerItemRef magicCodeOutro_, magicCodeOutroPerMaterial_;
    std::shared_ptr<UXImageView> genericMask_;
    // Separate tokens let each registration be ended without touching the other.
    KQObserverToken itemEndObserver_, activeObserver_;
};

// Where the wrist view finds its videos: the bundle's "DeviceAssets/" and the
// downloaded assets under the user's caches; names by material, size and attributes.
std::string ZEBWristSelectionVideoName(const std::string& base, int64_t material, int64_t size, uint64_t attributes);
// Takes a video name, not a path. The next function takes the same kind of argument, so one name
// can be looked up in both places.
std::string ZEBWristSelectionBundleVideoPath(const std::string& name);
std::string ZEBWristSelectionDownloadedVideoPath(const std::string& name);
