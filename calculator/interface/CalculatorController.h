#pragma once

// The root controller of the calculator's window: owns the model, the
// display controller above and the keypad controller below, lays them out
// with constraints (portrait: fixed keypad height; landscape: fixed display
// height), keeps the digit limit in step with the size class, answers the
// status-bar questions and the child sizes of a rotation, and takes the
// model, keypad and display delegate roles (clicks, copy and paste, the
// locale's decimal key and the quick action).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calculator/engine/CalculatorModel.h"
#include "calculator/interface/DisplayViewController.h"
#include "calculator/interface/KelpraNotificationObserver.h"
#include "calculator/interface/KeypadViewController.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char* kSoundsPreferencesDomain = "com.orvane.preferences.sounds";
inline constexpr const char* kKeyboardAudioKey = "keyboard-audio";
inline constexpr const char* kCopyQuickActionIconName = "CopyQuickActionIcon";
inline constexpr const char* kRadiansModeText = "Rad";

// Its value once viewDidLoad has run.
extern double landscapeDisplayHeight;

class CalculatorWindow : public UXWindow {
    KQ_CLASS(CalculatorWindow, UXWindow)

public:
    static std::shared_ptr<CalculatorWindow> initWithFrame(GRRect frame);
    bool _isSecure() const override { return true; }

protected:
    CalculatorWindow() = default;
};

class CalculatorController : public UXViewController,
                             public DisplayViewControllerDelegate,
                             public CalculatorKeypadViewDelegate,
                             public CalculatorModelDelegate {
    KQ_CLASS(CalculatorController, UXViewController)

public:
    // Archive construction is not offered.
    static std::shared_ptr<CalculatorController> init();
    static std::shared_ptr<CalculatorController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                       std::shared_ptr<KQObject> bundle);
    ~CalculatorController() override;

    const std::shared_ptr<DisplayViewController>& displayController() const { return displayController_; }
    const std::shared_ptr<KeypadViewController>& keypadController() const { return keypadController_; }
    const std::shared_ptr<CalculatorModel>& model() const { return model_; }
    const std::string& soundsPreferencesDomain() const { return soundsPreferencesDomain_; }
    bool soundsEnabled() const { return soundsEnabled_; }
    bool isSizeTransitioning() const { return isSizeTransitioning_; }
    const UXLayoutConstraintRef& basicKeypadHeightConstraint() const { return basicKeypadHeightConstraint_; }
    const UXLayoutConstraintRef& displayHeightConstraint() const { return displayHeightConstraint_; }
    uint64_t maxLandscapeDigits() const { return maxLandscapeDigits_; }
    // Every constraint setupConstraints made, in order, the two height rules last.
    const std::vector<UXLayoutConstraintRef>& allConstraints() const { return constraints_; }

    void loadView() override;
    void viewDidLoad() override;
    virtual void setupConstraints();
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                          const UXTransitionCoordinatorRef& coordinator) override;
    GRSize sizeForChildContentContainerWithParentContainerSize(const UXViewController& child,
                                                               GRSize parentSize) const override;
    int64_t preferredStatusBarStyle() const override { return 1; }
    bool prefersStatusBarHidden() const override;

    virtual void savePrefs();
    virtual void resetSounds();
    virtual void resetLocale();
    virtual void updateShortcutItem();
    void updateExpressionViewWithNewDisplayValueAnimated(const DisplayValue& value, bool animated);

    // Keypad role.
    void touchDown(CalculatorKeypadView& keypad) override;
    void touchUp(CalculatorKeypadView& keypad, CalculatorButton button) override;
    // Display role.
    void displayViewSwiped() override;
    void displayViewCopy() override;
    void displayViewPaste(const std::optional<std::string>& value) override;
    // Model role.
    void calculatorModelDidUpdateDisplayValueShouldFlashDisplay(CalculatorModel& model, const DisplayValue& value,
                                                                bool shouldFlashDisplay) override;
    void calculatorModelDidUpdateActiveStateForButton(CalculatorModel& model, bool active, int64_t button) override;
    void calculatorModelDidUpdateAlternateForButton(CalculatorModel& model, bool alternate, int64_t button) override;

    // The text copy and the quick action offer: the display value within 16 digits.
    std::string copyResultText() const;

protected:
    CalculatorController() = default;

private:
    bool verticallyCompact() const;
    std::optional<std::string> modeText() const;

    std::shared_ptr<DisplayViewController> displayController_;
    std::shared_ptr<KeypadViewController> keypadController_;
    std::shared_ptr<CalculatorModel> model_;
    std::string soundsPreferencesDomain_;
    // Written on the main thread only (the sounds handler hops there).
    bool soundsEnabled_ = false;
    bool isSizeTransitioning_ = false;
    std::shared_ptr<KelpraNotificationObserver> kelpraObserver_;
    UXLayoutConstraintRef basicKeypadHeightConstraint_;
    UXLayoutConstraintRef displayHeightConstraint_;
    uint64_t maxLandscapeDigits_ = 16;
    std::vector<UXLayoutConstraintRef> constraints_;
    KQObserverToken localeObserver_;
};
