#pragma once

// The content of a feature-setup card: a scrolling column of title,
// illustration, subtitle and body above two stacked buttons (set up,
// dismiss). A feature subclasses it for its texts and illustration; the base
// raises the abstract-method exception for each. A subclass's factory makes
// the object and calls _initWithFrame. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJStackedButtonView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXScrollView.h"

class QVFeatureSetupBannerModalViewDelegate {
public:
    virtual ~QVFeatureSetupBannerModalViewDelegate() = default;
    virtual void didTapOnboardingButton() = 0;
    virtual void didTapDismissButton() = 0;
};

class QVFeatureSetupBannerModalView : public UXView, public XJStackedButtonViewDelegate {
    KQ_CLASS(QVFeatureSetupBannerModalView, UXView)

public:
    // A banner of `viewClass` (a registered subclass) built with a zero frame.
    static std::shared_ptr<QVFeatureSetupBannerModalView> bannerOfClass(const KQClass* viewClass);

    virtual std::string titleString();
    virtual std::string subtitleString();
    virtual std::string bodyString();
    virtual std::string onboardingButtonTitleString();
    virtual std::string dismissButtonTitleString();
    virtual std::shared_ptr<UXView> createHeroView();

    void stackedButtonViewDidTapButtonAtIndex(XJStackedButtonView& view, int64_t index) override;
    void layoutSubviews() override;
    void updateScrollViewContentInset();
    // Runs the constant and font updates when the text size differs from `previousContentSizeCategory` (none: always).
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    std::shared_ptr<QVFeatureSetupBannerModalViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVFeatureSetupBannerModalViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    // The scroll view's content: everything above the buttons.
    const std::shared_ptr<UXView>& contentView() const { return contentView_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXView>& heroView() const { return heroView_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UXLabel>& bodyLabel() const { return bodyLabel_; }
    const std::shared_ptr<XJStackedButtonView>& stackedButtonView() const { return stackedButtonView_; }
    const UXLayoutConstraintRef& topToTitleFirstBaseline() const { return topToTitleFirstBaseline_; }
    const UXLayoutConstraintRef& titleLastBaselineToImageTop() const { return titleLastBaselineToImageTop_; }
    const UXLayoutConstraintRef& imageBottomToSubtitleFirstBaseline() const { return imageBottomToSubtitleFirstBaseline_; }
    const UXLayoutConstraintRef& subtitleLastBaselineToBodyFirstBaseline() const {
        return subtitleLastBaselineToBodyFirstBaseline_;
    }
    // On a 4-inch screen only.
    const UXLayoutConstraintRef& heroHeightConstraint() const { return heroHeight_; }
    GRSize lastScrollViewContentSize() const { return lastScrollViewContentSize_; }
    GRRect lastStackedButtonViewBounds() const { return lastStackedButtonViewBounds_; }

    void _setUpConstraints();
    void _updateConstraintConstants();
    void _updateFonts();
    void _layOutContent();

protected:
    QVFeatureSetupBannerModalView() = default;
    // Builds the banner; reads the texts and the illustration once.
    void _initWithFrame(GRRect frame);

private:
    std::weak_ptr<QVFeatureSetupBannerModalViewDelegate> delegate_;
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<UXView> contentView_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXView> heroView_;
    std::shared_ptr<UXLabel> subtitleLabel_;
    std::shared_ptr<UXLabel> bodyLabel_;
    std::shared_ptr<XJStackedButtonView> stackedButtonView_;
    UXLayoutConstraintRef topToTitleFirstBaseline_;
    UXLayoutConstraintRef titleLastBaselineToImageTop_;
    UXLayoutConstraintRef imageBottomToSubtitleFirstBaseline_;
    UXLayoutConstraintRef subtitleLastBaselineToBodyFirstBaseline_;
    UXLayoutConstraintRef heroHeight_;
    GRSize lastScrollViewContentSize_;
    GRRect lastStackedButtonViewBounds_;
};
