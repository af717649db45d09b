#pragma once

// The camera page's overlay during a camera user test: the phase's picture
// and instruction from the study bundle. Four taps end the app, so a tester
// can leave the study at any point.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class ZEBSparwellInstructionView : public UXView {
    KQ_CLASS(ZEBSparwellInstructionView, UXView)

public:
    // A zero frame; the camera page sizes it.
    static std::shared_ptr<ZEBSparwellInstructionView> initWithWithUserStudyPhase(int64_t phase);
    // None outside the phases or without the study bundle.
    static UXImageRef imageForPhase(int64_t phase);
    // The phase's text of the bundle's "User_Study" table; empty outside the phases.
    static std::string descriptionForPhase(int64_t phase);
    void bailOut(UXGestureRecognizer& recognizer);

    const std::shared_ptr<UXImageView>& instructionView() const { return instructionView_; }
    void setInstructionView(std::shared_ptr<UXImageView> view) { instructionView_ = std::move(view); }
    const std::shared_ptr<UXLabel>& instructionDetail() const { return instructionDetail_; }
    void setInstructionDetail(std::shared_ptr<UXLabel> label) { instructionDetail_ = std::move(label); }
    void layoutSubviews() override;

protected:
    ZEBSparwellInstructionView() = default;

private:
    std::shared_ptr<UXImageView> instructionView_;
    std::shared_ptr<UXLabel> instructionDetail_;
};
