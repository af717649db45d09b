#pragma once

// The page that takes the six-digit pairing code of a watch paired by hand:
// a hidden secure number-pad field takes the keystrokes, the pin key view
// shows a dash or a digit per position, and the sixth digit hands the code
// to enteredPasskey (empty here; the secure pairing page gives it to the
// registry). The code itself is never logged or kept by this page.

#include <memory>
#include <string>
#include <vector>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

class ZEBPinKeyView : public UXView {
    KQ_CLASS(ZEBPinKeyView, UXView)

public:
    static constexpr int64_t expectedPinLength = 6;
    static std::shared_ptr<ZEBPinKeyView> initWithFrame(GRRect frame);

    const std::vector<std::shared_ptr<UXLabel>>& dashLayers() const { return dashLayers_; }
    const std::vector<std::shared_ptr<UXLabel>>& digitLayers() const { return digitLayers_; }
    const std::string& digits() const { return digits_; }
    void setDigits(std::string digits) { digits_ = std::move(digits); }
    void setCodeLength(int64_t length);
    void layoutSubviews() override;

protected:
    ZEBPinKeyView() = default;

private:
    std::vector<std::shared_ptr<UXLabel>> dashLayers_;
    std::vector<std::shared_ptr<UXLabel>> digitLayers_;
    std::string digits_;
};

class ZEBPasskeyEntryViewController : public UXViewController, public UXTextFieldDelegate {
    KQ_CLASS(ZEBPasskeyEntryViewController, UXViewController)

public:
    static std::shared_ptr<ZEBPasskeyEntryViewController> init();
    ~ZEBPasskeyEntryViewController() override;

    const std::shared_ptr<UXLabel>& instructionLabel() const { return instructionLabel_; }
    const std::shared_ptr<ZEBPinKeyView>& pinKeyView() const { return pinKeyView_; }
    const std::shared_ptr<UXActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<UXTextField>& passkeyField() const { return passkeyField_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void textDidChange();
    // Told exactly once per entry, with the six digits.
    virtual void enteredPasskey(const std::string& passkey) { (void)passkey; }
    // Clears the entry and takes input again, for a new attempt.
    void returnToPasskeyEntry();
    bool isObservingTextChanges() const { return observing_; }

protected:
    ZEBPasskeyEntryViewController() = default;
    void _initPasskeyEntry();

private:
    void observeTextChanges();
    void stopObservingTextChanges();

    std::shared_ptr<UXLabel> instructionLabel_;
    std::shared_ptr<ZEBPinKeyView> pinKeyView_;
    std::shared_ptr<UXActivityIndicatorView> activityView_;
    std::shared_ptr<UXTextField> passkeyField_;
    KQObserverToken textObserver_;
    bool observing_ = false;
};
