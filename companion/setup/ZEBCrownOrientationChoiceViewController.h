#pragma once

// The crown side page: a watch illustration with a left and a right crown
// pill (a tap on either half of the illustration chooses too). The choice goes
// to the watch at once and into its synced "invertUI" (YES: crown on the
// left), later when the watch's pairing data store is not there yet.

#include <memory>

#include "companion/setup/ZEBPathmateController.h"
#include "companion/shell/ZEBWatchOrientation.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXViewController.h"

class UXButton;
class UXControl;
class UXGestureRecognizer;
class UXLabel;
class UXScrollView;
class UXTapGestureRecognizer;
class ZEBWatchView;

// Writes `key` into the watch's synced "com.orvane.veska"; nothing for a
// watch without pairing ID or pairing data store.
void ZEBWriteWatchBool(const std::shared_ptr<const VXDevice>& watch, const char* key, bool value);

class ZEBCrownOrientationChoiceViewController : public UXViewController,
                                                public ZEBPathmateController,
                                                public VXDevicePropertyObserver {
    KQ_CLASS(ZEBCrownOrientationChoiceViewController, UXViewController)

public:
    static std::shared_ptr<ZEBCrownOrientationChoiceViewController> init();
    ~ZEBCrownOrientationChoiceViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void contentSizeCategoryDidChange();
    void madeCrownSelection(UXControl& sender);
    void tappedCrownImage(UXGestureRecognizer& recognizer);
    // YES when `x` (in the illustration) is right of its middle.
    bool tapChoosesRightCrown(double x) const;
    void selectedCrownOnRight(bool right);
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;

    bool selectedRightCrown() const { return selectedRightCrown_; }
    const std::shared_ptr<const VXDevice>& observedDevice() const { return observedDevice_; }
    const std::shared_ptr<UXButton>& leftCrownButton() const { return leftCrownButton_; }
    const std::shared_ptr<UXButton>& rightCrownButton() const { return rightCrownButton_; }
    const std::shared_ptr<ZEBWatchView>& crownChoiceView() const { return crownChoiceView_; }
    const std::shared_ptr<UXLabel>& crownTitleLabel() const { return crownTitleLabel_; }
    const std::shared_ptr<UXLabel>& crownTitleDetailLabel() const { return crownTitleDetailLabel_; }
    const std::shared_ptr<UXLabel>& crownDetailLabel() const { return crownDetailLabel_; }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }

protected:
    ZEBCrownOrientationChoiceViewController() = default;

private:
    // Writes for `watch` (the active one, or the one whose data store just arrived).
    void _selectedCrownOnRight(bool right, const std::shared_ptr<const VXDevice>& watch);
    void _stopObserving();
    void _applyFonts();

    bool selectedRightCrown_ = false;
    std::shared_ptr<const VXDevice> observedDevice_;
    std::shared_ptr<UXLabel> crownTitleLabel_;
    std::shared_ptr<UXLabel> crownTitleDetailLabel_;
    std::shared_ptr<UXButton> leftCrownButton_;
    std::shared_ptr<UXButton> rightCrownButton_;
    std::shared_ptr<ZEBWatchView> crownChoiceView_;
    std::shared_ptr<UXTapGestureRecognizer> crownTapRecognizer_;
    std::shared_ptr<UXLabel> crownDetailLabel_;
    std::shared_ptr<UXScrollView> scrollView_;
    KQObserverToken sizeObserver_;
};
