#pragma once

// The tester's manual pairing page: the watch's device name and Bluetooth
// data typed in place of a scanned pairing pattern. The camera pairing page
// presents it and hears the code as if it had been scanned; under setup
// automation the page can be filled and confirmed by the automation.

#include <memory>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ui/UXBlurredBackdropView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"

class ZEBManualFlowView;

class ZEBManualFlowViewDelegate {
public:
    virtual ~ZEBManualFlowViewDelegate() = default;
    virtual void pressedCancel(ZEBManualFlowView& view) = 0;
    virtual void pressedDone(ZEBManualFlowView& view) = 0;
};

class ZEBManualFlowView : public UXView {
    KQ_CLASS(ZEBManualFlowView, UXView)

public:
    static std::shared_ptr<ZEBManualFlowView> initWithFrame(GRRect frame);
    void layoutSubviews() override;

    std::shared_ptr<ZEBManualFlowViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZEBManualFlowViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXTextField>& deviceNameTextField() const { return deviceNameTextField_; }
    const std::shared_ptr<UXTextField>& btDataTextField() const { return btDataTextField_; }
    const std::shared_ptr<UXBlurredBackdropView>& backdropView() const { return backdropView_; }
    const std::shared_ptr<UXLabel>& instructions() const { return instructions_; }
    const std::shared_ptr<UXLabel>& deviceName() const { return deviceName_; }
    const std::shared_ptr<UXLabel>& btData() const { return btData_; }
    const std::shared_ptr<UXButton>& doneButton() const { return doneButton_; }
    const std::shared_ptr<UXButton>& cancelButton() const { return cancelButton_; }

    void pressedDone(UXControl& sender);
    void pressedCancel(UXControl& sender);

protected:
    ZEBManualFlowView() = default;

private:
    std::weak_ptr<ZEBManualFlowViewDelegate> delegate_;
    std::shared_ptr<UXTextField> deviceNameTextField_;
    std::shared_ptr<UXTextField> btDataTextField_;
    std::shared_ptr<UXBlurredBackdropView> backdropView_;
    std::shared_ptr<UXLabel> instructions_;
    std::shared_ptr<UXLabel> deviceName_;
    std::shared_ptr<UXLabel> btData_;
    std::shared_ptr<UXButton> doneButton_;
    std::shared_ptr<UXButton> cancelButton_;
};

class ZEBInternalManualPairingDelegate {
public:
    virtual ~ZEBInternalManualPairingDelegate() = default;
    virtual void setManualPairingScannedCode(const std::string& code) = 0;
    virtual void processScannedCodeForManualPairing() = 0;
    virtual void doneManualPairing() = 0;
    virtual void cancelledManualPairing() = 0;
};

class ZEBInternalManualPairingViewController : public UXViewController, public ZEBManualFlowViewDelegate {
    KQ_CLASS(ZEBInternalManualPairingViewController, UXViewController)

public:
    static std::shared_ptr<ZEBInternalManualPairingViewController> init();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void tappedManualMode();
    void pressedDone(ZEBManualFlowView& view) override;
    void pressedCancel(ZEBManualFlowView& view) override;

    // Not retained: the presenting page outlives this one.
    ZEBInternalManualPairingDelegate* pairingDelegate() const { return pairingDelegate_; }
    void setPairingDelegate(ZEBInternalManualPairingDelegate* delegate) { pairingDelegate_ = delegate; }
    const std::shared_ptr<ZEBManualFlowView>& manualView() const { return manualView_; }
    void setManualView(std::shared_ptr<ZEBManualFlowView> view) { manualView_ = std::move(view); }

    static KQDictionary viewsAndActions();
    static KQArray subViews();
    static std::string documentationDescription() { return "Where we enter the TRV and BT values"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }

protected:
    ZEBInternalManualPairingViewController() = default;

private:
    ZEBInternalManualPairingDelegate* pairingDelegate_ = nullptr;
    std::shared_ptr<ZEBManualFlowView> manualView_;
};
