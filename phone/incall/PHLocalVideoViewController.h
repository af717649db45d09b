#pragma once

// The front camera's live picture across the whole screen, behind the phone
// app's content: bound to the telephony camera through a layer of its own,
// kept upright as the device turns, faded in on the first frame, paused
// while the system's in-call screen is in front, and covered by a blurred
// overlay while another client has the camera.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/PhoneBaseViewController.h"
#include "platform/device/KQDisplayLayout.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXViewController.h"

class PHStatusBarGradientView;

// The overlay shown while the camera is taken: one backdrop view of style 2030 over its bounds.
class PHLocalVideoDisabledOverlayView : public UXView {
    KQ_CLASS(PHLocalVideoDisabledOverlayView, UXView)

public:
    static constexpr int64_t kBackdropStyle = 2030;
    static std::shared_ptr<PHLocalVideoDisabledOverlayView> initWithFrame(GRRect frame);

protected:
    PHLocalVideoDisabledOverlayView() = default;
};

class PHLocalVideoViewController : public UXViewController,
                                   public KQDisplayLayoutObserver,
                                   public PhoneLocalVideoControlling {
    KQ_CLASS(PHLocalVideoViewController, UXViewController)

public:
    // The camera error that says another client took the camera.
    static constexpr int64_t kCameraPreemptedErrorCode = 32023;

    static std::shared_ptr<PHLocalVideoViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                std::shared_ptr<KQObject> bundle);
    // What the root gets when it makes the preview by class name.
    static std::shared_ptr<PHLocalVideoViewController> init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }
    ~PHLocalVideoViewController() override;

    void layoutMonitorDidUpdateDisplayLayoutWithContext(const std::shared_ptr<KQDisplayLayoutMonitor>& monitor,
                                                        const KQDisplayLayout& layout, const KQValue& context) override;
    static bool _isQuelvanShowingInDisplayLayout(const KQDisplayLayout& layout);
    bool shouldDisableEdgeClip() const { return false; }
    void fadeOutAnimated(bool animated) override;
    void fadeInAnimated(bool animated) override;
    void associateLocalVideoLayers();
    void _dissociateVideoLayers();
    void _ensureVideoLayersExist();
    void viewDidLayoutSubviews() override;
    void updateLocalVideoToMatchScreen();
    void _setupVideoLayers();
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void _applicationDidBecomeActive();
    void _applicationWillResignActive();
    int64_t preferredWhitePointAdaptivityStyle() const { return 3; }
    static bool _isValidOcutelOrientation(int64_t orientation) { return orientation >= 1 && orientation <= 4; }
    void _adjustForOrientationAnimated(bool animated);
    static int64_t _wxVideoDeviceOrientationForDeviceOrientation(int64_t orientation);
    void _updateLocalVideoOrientationAnimated(bool animated);
    void _applyAutoRotationCorrectionForOrientationWithTransitionCoordinator(
        int64_t orientation, const UXViewControllerTransitionCoordinator* coordinator);
    void updateViewControllerForOrientation(int64_t orientation) override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    void startPreview() override;
    void stopPreview() override;
    void _fadeInLocalVideo();
    void _autoFadeInLocalVideo() { _fadeInLocalVideo(); }
    void _ensureLocalVideoWillBecomeVisible();
    void _avFirstPreviewFrameArrived();
    void _handleOrientationDidChangeNotification();
    void _handleLocalCameraErrorNotification(const KQNotification& notification);
    void _handleLocalCameraAvailableNotification();
    void _handleVideoPreviewDidStartNotification();
    void _updateLocalPreviewStatusBarGradient();
    // All four orientations.
    uint64_t supportedInterfaceOrientations() const { return 30; }
    static bool _shouldForwardViewWillTransitionToSize() { return true; }

    bool localVideoAlwaysMatchesScreen() const { return localVideoAlwaysMatchesScreen_; }
    void setLocalVideoAlwaysMatchesScreen(bool v) { localVideoAlwaysMatchesScreen_ = v; }
    bool supportsAutoRotation() const { return supportsAutoRotation_; }
    void setSupportsAutoRotation(bool v) { supportsAutoRotation_ = v; }
    bool showsLocalPreviewStatusBarGradient() const { return showsLocalPreviewStatusBarGradient_; }
    void setShowsLocalPreviewStatusBarGradient(bool v) { showsLocalPreviewStatusBarGradient_ = v; }
    bool waitingForLocalVideoFirstFrame() const { return waitingForLocalVideoFirstFrame_; }
    void setWaitingForLocalVideoFirstFrame(bool v) { waitingForLocalVideoFirstFrame_ = v; }
    const std::shared_ptr<UXButton>& videoGroupView() const { return videoGroupView_; }
    const std::shared_ptr<UXView>& localVideoView() const { return localVideoView_; }
    const std::shared_ptr<PHStatusBarGradientView>& localVideoStatusBarGradientView() const { return gradientView_; }
    const std::shared_ptr<PHLocalVideoDisabledOverlayView>& disabledOverlayView() const { return disabledOverlayView_; }
    int64_t lastKnownOrientation() const { return lastKnownOrientation_; }
    void setLastKnownOrientation(int64_t v) { lastKnownOrientation_ = v; }
    const std::shared_ptr<KQDisplayLayoutMonitor>& displayLayoutMonitor() const { return displayLayoutMonitor_; }

protected:
    PHLocalVideoViewController() = default;

private:
    void removeDisabledOverlay();
    bool localVideoAlwaysMatchesScreen_ = false;
    bool supportsAutoRotation_ = false;
    bool showsLocalPreviewStatusBarGradient_ = false;
    bool waitingForLocalVideoFirstFrame_ = false;
    std::shared_ptr<UXButton> videoGroupView_;
    std::shared_ptr<UXView> localVideoView_;
    std::shared_ptr<PHStatusBarGradientView> gradientView_;
    std::shared_ptr<PHLocalVideoDisabledOverlayView> disabledOverlayView_;
    int64_t lastKnownOrientation_ = 0;
    std::shared_ptr<KQDisplayLayoutMonitor> displayLayoutMonitor_;
    std::vector<KQObserverToken> observers_;
};
