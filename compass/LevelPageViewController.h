/*
 * Declares the level page's controller and the state it carries from frame to frame. updateDisplay
 * is the frame entry: it refreshes the current angles, lets _updateForRotationShiftAngle update
 * orientation and level count, and records what was drawn. toggleHold fills or releases the held
 * fields, which the next updateDisplay measures against. The zero range follows the user defaults
 * while the page is on screen.
 */
#pragma once

// The spirit level: the tilt of the phone from its attitude, a level state
// after 30 in-range frames with one haptic detent, a held reference on tap,
// and the colours that show it. The page host drives updateDisplay once a frame.

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/motion/KQMotionManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXFeedbackGenerator.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXViewController.h"

class LevelPageViewController : public UXViewController {
    KQ_CLASS(LevelPageViewController, UXViewController)

public:
    // Farther from a real angle than any redraw threshold, so storing it as the previous shift
    // forces the next frame to draw.
    static constexpr double kNotDrawn = std::numeric_limits<double>::max();
    // Displayed readings stay within ±360, so the first one differs from this and gets written.
    static constexpr int64_t kNoDisplayedDegrees = std::numeric_limits<int64_t>::max();

    static std::shared_ptr<LevelPageViewController> initWithLayoutNameBundle(std::optional<std::string> name,
                                                                            std::shared_ptr<KQObject> bundle);
    ~LevelPageViewController() override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }

    void updateDisplay();
    void toggleHold();
    void userDefaultsChanged();
    void updateTicsForOrientation(int64_t orientation);
    void updateColors();

    std::shared_ptr<KQAttitude> holdAttitude() const { return holdAttitude_; }
    // Stores the reference without entering the held state. updateDisplay applies a non-null
    // attitude whatever isHeld says.
    void setHoldAttitude(std::shared_ptr<KQAttitude> attitude) { holdAttitude_ = std::move(attitude); }

    // For tests and the session report.
    int64_t orientation() const { return orientation_; }
    int64_t rotationOrientation() const { return rotationOrientation_; }
    int64_t framesLevel() const { return framesLevel_; }
    bool isLevel() const { return isLevel_; }
    bool isHeld() const { return isHeld_; }
    double zeroRange() const { return zeroRange_; }
    const std::shared_ptr<UXLabel>& degreesLabel() const { return degreesLabel_; }
    const std::shared_ptr<KQMotionManager>& motionManager() const { return manager_; }
    const std::shared_ptr<UXLayer>& levelBottom() const { return levelBottom_; }
    const std::shared_ptr<UXLayer>& heldLevelBottom() const { return heldLevelBottom_; }
    const std::shared_ptr<UXLayer>& divergenceLevelBottom() const { return divergenceLevelBottom_; }
    const std::shared_ptr<UXLayer>& heldLevelBottomBacking() const { return heldLevelBottomBacking_; }
    const std::shared_ptr<UXLayer>& leftLevelTic() const { return leftLevelTic_; }
    const std::shared_ptr<UXView>& ticContainer() const { return ticContainer_; }
    std::shared_ptr<UXLayer> circle(int index) const;  // bottom outer, bottom inner, top outer, top inner
    const std::shared_ptr<UXImpactFeedbackGenerator>& impactGenerator() const { return impactGenerator_; }

protected:
    LevelPageViewController() = default;

private:
    bool _updateForRotationShiftAngle(double rotation, double shift);
    // Takes the offset from level, not the raw tilt; a value that is not finite or is beyond ±360
    // leaves the label as it was.
    void _updateOffsetLabel(double degrees);
    void _enableIdleTimer();
    void playLevelDetent();

    std::shared_ptr<UXLayer> levelBottom_, heldLevelBottom_, divergenceLevelBottom_, heldLevelBottomBacking_;
    std::shared_ptr<UXView> filterContainer_, levelContainer_, levelHoldContainer_, bubbleContainer_, ticContainer_;
    std::shared_ptr<UXLabel> degreesLabel_;
    std::shared_ptr<KQMotionManager> manager_;
    std::shared_ptr<UXLayer> bottomOuterCircle_, bottomInnerCircle_, topOuterCircle_, topInnerCircle_;
    std::shared_ptr<UXLayer> leftLevelTic_, rightLevelTic_;
    // The latest readings in radians, before smoothing; an upright hold copies them.
    double currentShift_ = 0, currentRotation_ = 0;
    // The values last drawn, which a new frame is compared with.
    double previousShift_ = kNotDrawn, previousRotation_ = kNotDrawn;
    bool isLevel_ = false;
    // The offset in degrees at the last change of the level state, from which the 0.75° margin for
    // leaving it is measured.
    double lastLevelChange_ = kNotDrawn;
    int64_t orientation_ = 1;
    // The last clear quarter turn, 1 to 4. It is kept while the phone lies flat, unlike
    // orientation_, which also takes 5 and 6.
    int64_t rotationOrientation_ = 1;
    // Has meaning only while isHeld_ is true.
    int64_t heldOrientation_ = 1;
    int64_t previousOrientation_ = 1;
    // Set by a flat hold and null in an upright one, which uses the angle and shift below instead.
    std::shared_ptr<KQAttitude> holdAttitude_;
    bool isHeld_ = false;
    double holdAngle_ = 0, holdShift_ = 0;
    std::shared_ptr<UXTapGestureRecognizer> holdRecognizer_;
    int64_t lastDisplayDegrees_ = kNoDisplayedDegrees;
    // Consecutive in-range frames, 0 to 30; 30 means level.
    int64_t framesLevel_ = 0;
    double zeroRange_ = 0.5;
    // Non-null while the 60-second countdown to sleep is running.
    KQTimerRef levelIdleTimer_;
    std::shared_ptr<UXImpactFeedbackGenerator> impactGenerator_;
    std::shared_ptr<UXImpactFeedbackConfiguration> impactConfig_;
    // Non-null between appearing and disappearing; viewWillAppear uses it to avoid registering
    // twice.
    KQObserverToken defaultsObserver_;
};

// "kLevelZeroRange" as the page reads it: 0.5 when negative or not a number.
double LevelZeroRangeFromDefaults();
