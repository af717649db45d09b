#pragma once

// An abstract card inviting the user to set something up: a white rounded
// card with a picture, an optional title, a body and one tinted button, laid
// out on text baselines and rescaled with the user's text size. A concrete
// card supplies the picture and the texts and calls _initWithFrame from its
// own factory. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class QVOverviewOnboardingSetupViewDelegate {
public:
    virtual ~QVOverviewOnboardingSetupViewDelegate() = default;
    virtual void didTapOnboardingButton() = 0;
};

class QVOverviewOnboardingSetupView : public UXView {
    KQ_CLASS(QVOverviewOnboardingSetupView, UXView)

public:
    // The four texts and the picture: each raises KQInternalInconsistencyException
    // "… must be overridden" in the base. A card whose title is none has no title.
    virtual std::shared_ptr<UXView> createHeroView();
    virtual std::optional<std::string> titleString();
    virtual std::string bodyString();
    virtual std::string buttonTitleString();

    void _setUpConstraints();
    void _updateConstraintConstants();
    void _didTapOnboardingButton();
    // Runs the constant update only when the text size differs from `previousContentSizeCategory`.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    std::shared_ptr<QVOverviewOnboardingSetupViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVOverviewOnboardingSetupViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXView>& roundedBackgroundView() const { return roundedBackgroundView_; }
    const std::shared_ptr<UXView>& heroView() const { return heroView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& bodyLabel() const { return bodyLabel_; }
    const std::shared_ptr<UXButton>& onboardingButton() const { return onboardingButton_; }
    const UXLayoutConstraintRef& imageBottomToTitleFirstBaseline() const { return imageBottomToTitleFirstBaseline_; }
    const UXLayoutConstraintRef& titleLastBaselineToBodyFirstBaseline() const { return titleLastBaselineToBodyFirstBaseline_; }
    const UXLayoutConstraintRef& bodyLastBaselineToButtonTop() const { return bodyLastBaselineToButtonTop_; }
    const UXLayoutConstraintRef& imageBottomToBodyFirstBaseline() const { return imageBottomToBodyFirstBaseline_; }

protected:
    QVOverviewOnboardingSetupView() = default;
    // Builds the card; call once, right after making the object.
    void _initWithFrame(GRRect frame);

private:
    std::weak_ptr<QVOverviewOnboardingSetupViewDelegate> delegate_;
    std::shared_ptr<UXView> roundedBackgroundView_;
    std::shared_ptr<UXView> heroView_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXLabel> bodyLabel_;
    std::shared_ptr<UXButton> onboardingButton_;
    UXLayoutConstraintRef imageBottomToTitleFirstBaseline_;
    UXLayoutConstraintRef titleLastBaselineToBodyFirstBaseline_;
    UXLayoutConstraintRef bodyLastBaselineToButtonTop_;
    UXLayoutConstraintRef imageBottomToBodyFirstBaseline_;
};
