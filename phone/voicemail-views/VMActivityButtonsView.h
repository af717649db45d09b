#pragma once

// The action and info buttons at the trailing edge of a voicemail row: side
// by side 24 points apart, bottom-aligned, the info button centred and flush
// trailing. Either fades out or in by type (1 action, 2 info) without
// leaving its place; taps go to the delegate by type. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXButton.h"

inline constexpr uint64_t VMActivityButtonTypeAction = 1;
inline constexpr uint64_t VMActivityButtonTypeInfo = 2;

class VMActivityButtonsView;

class VMActivityButtonsViewDelegate {
public:
    virtual ~VMActivityButtonsViewDelegate() = default;
    virtual void activityButtonsViewHandleActionForButtonTypeEvent(VMActivityButtonsView& view, uint64_t buttonType,
                                                                   const UXEvent* event)
    {
        (void)view;
        (void)buttonType;
        (void)event;
    }
};

class VMActivityButtonsView : public KJView {
    KQ_CLASS(VMActivityButtonsView, KJView)

public:
    static std::shared_ptr<VMActivityButtonsView> init();
    static constexpr double kFadeDuration = 0.3;

    std::shared_ptr<VMActivityButtonsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMActivityButtonsViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KJActionButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<UXButton>& infoButton() const { return infoButton_; }

    // Fades type 1 or 2 to alpha 1 (enabled) or 0; every call asks for a constraints pass.
    void setButtonTypeEnabled(uint64_t buttonType, bool enabled);
    void handleActionForButtonSenderEvent(UXControl& sender, const UXEvent* event);

    void commonInit() override;
    void loadView();
    void loadConstraints() override;
    void updateConstraintsConstants() override;

    double actionButtonLeadingLayoutConstraintConstant() const { return 0; }
    double actionButtonTopLayoutConstraintConstant() const { return 0; }
    double actionButtonBottomLayoutConstraintConstant() const { return 0; }
    double actionButtonTrailingLayoutConstraintConstant() const { return 24; }
    double infoButtonLeadingLayoutConstraintConstant() const { return actionButtonTrailingLayoutConstraintConstant(); }
    double infoButtonTopLayoutConstraintConstant() const { return 0; }
    double infoButtonBottomLayoutConstraintConstant() const { return 0; }
    double infoButtonTrailingLayoutConstraintConstant() const { return 0; }

    UXLayoutConstraintRef actionButtonLeadingLayoutConstraint, actionButtonTrailingLayoutConstraint,
        actionButtonTopLayoutConstraint, actionButtonBottomLayoutConstraint, infoButtonLeadingLayoutConstraint,
        infoButtonTrailingLayoutConstraint, infoButtonTopLayoutConstraint, infoButtonBottomLayoutConstraint,
        infoButtonCenterYLayoutConstraint;

protected:
    VMActivityButtonsView() = default;

private:
    std::weak_ptr<VMActivityButtonsViewDelegate> delegate_;
    std::shared_ptr<KJActionButton> actionButton_;
    std::shared_ptr<UXButton> infoButton_;
};
