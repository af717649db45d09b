#pragma once

// The child controller that owns the basic and the scientific keypad, shows
// the one that fits the shape of its view, cross-fades between them on a
// size change, and forwards key states to both.

#include <memory>
#include <optional>
#include <string>

#include "calculator/interface/CalculatorKeypadView.h"
#include "platform/ui/UXViewController.h"

class KeypadViewController : public UXViewController {
    KQ_CLASS(KeypadViewController, UXViewController)

public:
    // Archive construction is not offered.
    static std::shared_ptr<KeypadViewController> init();
    static std::shared_ptr<KeypadViewController> initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                       std::shared_ptr<KQObject> bundle);

    const std::shared_ptr<CalculatorKeypadView>& basicKeypad() const { return basicKeypad_; }
    void setBasicKeypad(std::shared_ptr<CalculatorKeypadView> keypad) { basicKeypad_ = std::move(keypad); }
    const std::shared_ptr<CalculatorKeypadView>& scientificKeypad() const { return scientificKeypad_; }
    void setScientificKeypad(std::shared_ptr<CalculatorKeypadView> keypad) { scientificKeypad_ = std::move(keypad); }
    bool showingScientificKeypad() const { return showingScientificKeypad_; }
    void setShowingScientificKeypad(bool showing) { showingScientificKeypad_ = showing; }
    const std::shared_ptr<CalculatorKeypadView>& activeKeypad() const;

    std::shared_ptr<CalculatorKeypadViewDelegate> keypadDelegate() const { return keypadDelegate_.lock(); }
    // Also the delegate of each keypad that exists.
    void setKeypadDelegate(const std::weak_ptr<CalculatorKeypadViewDelegate>& delegate);
    bool usingCommaForDecimal() const { return usingCommaForDecimal_; }
    // The decimal key of both keypads shows the comma.
    void setUsingCommaForDecimal(bool usingComma);
    bool keypadInteractionEnabled() const { return keypadInteractionEnabled_; }
    void setKeypadInteractionEnabled(bool enabled);

    // The active keypad's answer; before the first layout the basic keypad's.
    double preferredHeightFor(double width) const;
    // On both keypads, skipping one that does not exist yet.
    void setShowingActiveForButton(bool active, CalculatorButton button);
    void setShowingAlternateForButton(bool alternate, CalculatorButton button);

    // Where the basic keypad's columns lie inside a scientific keypad of `scientific` size.
    GRRect basicKeypadTransitionFrame(GRSize basic, GRSize scientific) const;
    // Where a scientific keypad of `scientific` size stands, stretched, so
    // that its four right columns cover a basic keypad of `basic` size.
    GRRect scientificKeypadTransitionFrame(GRSize basic, GRSize scientific) const;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                          const UXTransitionCoordinatorRef& coordinator) override;

protected:
    KeypadViewController() = default;

private:
    std::shared_ptr<CalculatorKeypadView> basicKeypad_;
    std::shared_ptr<CalculatorKeypadView> scientificKeypad_;
    std::weak_ptr<CalculatorKeypadViewDelegate> keypadDelegate_;
    bool showingScientificKeypad_ = false;
    bool usingCommaForDecimal_ = false;
    bool keypadInteractionEnabled_ = true;
    bool initialLayout_ = true;
};
