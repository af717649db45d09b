#pragma once

// The compass page: the turning dial, the smoothed heading with its
// direction, the place name, the coordinates and the elevation, with
// haptic ticks, a screen kept awake while the heading moves, reverse
// geocoding about once a minute or kilometre, maps on tap and a copy menu.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compass/CompassView.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/location/KQLocation.h"
#include "platform/motion/KQMotionManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXFeedbackGenerator.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXViewController.h"

class CompassPageViewController : public UXViewController {
    KQ_CLASS(CompassPageViewController, UXViewController)

public:
    static std::shared_ptr<CompassPageViewController> init();
    ~CompassPageViewController() override;

    void viewDidLoad() override;
    // Spaces the dial and the readout out as the guides' constraints ask (see the .cpp).
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    int64_t preferredStatusBarStyle() const override { return 1; }

    void addConstraints();
    void activateConstraintSetForFontSize(double size);
    void preferredFontSizeDidChange();
    void localeDidChange();
    void userDefaultsChanged();
    void startMotionManager();

    void setSharedLocationManager(std::shared_ptr<KQLocationManager> manager) { sharedLocationManager_ = std::move(manager); }
    const std::shared_ptr<KQLocationManager>& sharedLocationManager() const { return sharedLocationManager_; }
    const std::shared_ptr<KQLocation>& userLocation() const { return userLocation_; }
    void setUserLocation(const std::shared_ptr<KQLocation>& location);

    void updateDisplay();
    void setCompassToAngleForce(double angle, bool force);
    void setCrosshairLevelForData(KQVector3 gravity);
    void updateConsole();
    void _openMaps();
    void _forceCalibration();

    // For tests and the host.
    double currentCompassAngle() const { return currentCompassAngle_; }
    double headingFilter() const { return headingFilter_; }
    bool usesTrueNorth() const { return usesTrueNorth_; }
    bool hasCalibration() const { return hasCalibration_; }
    bool hapticsEnabled() const { return enableHaptics_; }
    const std::shared_ptr<CompassView>& compassView() const { return compassView_; }
    const std::shared_ptr<UXLabel>& degreesLabel() const { return degreesLabel_; }
    const std::shared_ptr<UXLabel>& degreesSymbolLabel() const { return degreesSymbolLabel_; }
    const std::shared_ptr<UXLabel>& directionLabel() const { return directionLabel_; }
    const std::shared_ptr<CompassCopyableLabel>& coordinatesLabel() const { return coordinatesLabel_; }
    const std::shared_ptr<UXLabel>& placeLabel() const { return placeLabel_; }
    const std::shared_ptr<UXLabel>& altitudeLabel() const { return altitudeLabel_; }
    const std::shared_ptr<UXLabel>& consoleLabel() const { return consoleLabel_; }
    const std::shared_ptr<UXStackView>& labelStackView() const { return labelStackView_; }
    const std::vector<UXLayoutConstraintRef>& constraints() const { return constraints_; }
    const std::shared_ptr<KQMotionManager>& motionManager() const { return manager_; }

    // Whether a new page has the elevation line: the device's elevation answer, else "DisplayAltitude"
    // (read when each page is made, not once per process, so tests can vary it).
    static bool displaysElevation();

private:
    CompassPageViewController() = default;
    void _updateHeadingLabels(bool force);
    void _updateDegreesLabel(bool force);
    void _updateDirectionLabel();
    void _updatePlaceLabelLayout();
    void _updatePlaceLabels();
    void _geocodeIfNecessaryForTimeDistance(double seconds, double metres);
    void _updateCoordinateLabel();
    void _enableIdleTimer();
    void placemarksArrived(const std::vector<std::shared_ptr<KQPlacemark>>& placemarks, const KQErrorRef& error);
    void stopObserving();

    std::shared_ptr<UXView> compassContainer_;
    std::shared_ptr<CompassView> compassView_;
    std::shared_ptr<UXView> labelContainer_;
    std::shared_ptr<UXLabel> degreesLabel_, degreesSymbolLabel_, directionLabel_;
    std::shared_ptr<UXStackView> labelStackView_;
    std::shared_ptr<CompassCopyableLabel> coordinatesLabel_;
    std::shared_ptr<UXLabel> placeLabel_, altitudeLabel_;
    std::shared_ptr<KQLocation> userLocation_;
    // The fix the last place lookup was made for.
    std::shared_ptr<KQLocation> geocodedLocation_;
    std::shared_ptr<UXLayoutGuide> compassToTopLayoutGuide_, labelsToCompassLayoutGuide_, bottomToLabelsLayoutGuide_;
    std::vector<UXLayoutConstraintRef> constraints_;
    // The room above the dial, worked out at each layout.
    UXLayoutConstraintRef compassSpacing_;
    double currentCompassAngle_ = 0;
    double previousCompassAngle_ = 0;
    std::shared_ptr<KQMotionManager> manager_;
    int64_t currentDisplayHeading_ = -1;
    double headingFilter_ = 0.85;
    KQTimerRef compassIdleTimer_;
    // Whole degree, or -1 for "uncalibrated", to the readout text.
    std::map<int, std::string> formattedDegreeText_;
    bool usesTrueNorth_ = false;
    bool hasCalibration_ = false;
    std::shared_ptr<KQLocationManager> sharedLocationManager_;
    bool enableHaptics_ = false;
    std::shared_ptr<UXImpactFeedbackGenerator> heavyImpact_, lightImpact_;
    std::shared_ptr<UXLabel> consoleLabel_;
    std::shared_ptr<UXTapGestureRecognizer> mapsRecognizer_;
    std::shared_ptr<UXLongPressGestureRecognizer> calibrationRecognizer_;
    std::vector<KQObserverToken> observers_;
};

// "kCompassHeadingFilterKey" as the page reads it: clamped to 0…0.99, 0.85 for not-a-number.
double CompassHeadingFilterFromDefaults();
