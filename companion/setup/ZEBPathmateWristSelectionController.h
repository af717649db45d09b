#pragma once

// The setup page that hosts the wrist-selection view away from the camera:
// it turns the view's choices into flow steps (a right wrist leads to the
// crown page, a restore to the restore page) and offers to start setup over
// when the user goes back past it.

#include <memory>

#include "companion/setup/ZEBPathmateController.h"
#include "companion/setup/ZEBTrovikWristSelectionView.h"
#include "platform/ui/UXViewController.h"

class ZEBPathmateWristSelectionController : public UXViewController,
                                            public ZEBPathmateController,
                                            public ZEBTrovikWristSelectionViewDelegate {
    KQ_CLASS(ZEBPathmateWristSelectionController, UXViewController)

public:
    static std::shared_ptr<ZEBPathmateWristSelectionController> init();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateLayout();
    void returnToBackupRestoreChoice();
    void returnToWristSelection();
    void back();

    void donePickedLeftArm(bool left) override;
    void selectedRestoreChoice() override;
    void returnToRestoreChoice() override;
    void proceedToRestore() override;
    void selectedUpdateChoice() override {}

    const std::shared_ptr<ZEBTrovikWristSelectionView>& wristSelectionView() const { return wristSelectionView_; }
    void setWristSelectionView(std::shared_ptr<ZEBTrovikWristSelectionView> view) { wristSelectionView_ = std::move(view); }

protected:
    ZEBPathmateWristSelectionController() = default;

private:
    std::shared_ptr<ZEBPathmateControllerDelegate> engine() const;

    std::shared_ptr<ZEBTrovikWristSelectionView> wristSelectionView_;
};
