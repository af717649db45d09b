#pragma once

// An abstract portrait-only controller that offers a feature to set up on a
// card presented with the custom presentation. A feature overrides
// modalViewClass with its banner class; the two buttons reach the delegate,
// and the controller never dismisses itself.

#include <memory>

#include "health/Views/QVFeatureSetupBannerModalView.h"
#include "platform/ui/UXPresentationController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXViewController.h"

class QVFeatureSetupModalViewControllerDelegate {
public:
    virtual ~QVFeatureSetupModalViewControllerDelegate() = default;
    virtual void didTapOnboardingButton() = 0;
    virtual void didTapDismissButton() = 0;
};

class QVFeatureSetupModalViewController : public UXViewController,
                                          public QVFeatureSetupBannerModalViewDelegate,
                                          public UXViewControllerTransitioningDelegate,
                                          public UXInterfaceOrientationSource {
    KQ_CLASS(QVFeatureSetupModalViewController, UXViewController)

public:
    // The base raises the abstract-method exception.
    virtual const KQClass* modalViewClass() const;

    void loadView() override;
    std::shared_ptr<QVFeatureSetupBannerModalView> setupModalView();
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<UXViewControllerAnimatedTransitioning> animationControllerForPresentedControllerPresentingControllerSourceController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting,
        const std::shared_ptr<UXViewController>& source) override;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<UXViewController>& dismissed) override;
    std::shared_ptr<UXPresentationController> presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting,
        const std::shared_ptr<UXViewController>& source) override;

    void didTapOnboardingButton() override;
    void didTapDismissButton() override;

    std::shared_ptr<QVFeatureSetupModalViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVFeatureSetupModalViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    QVFeatureSetupModalViewController() = default;
    // The initialiser body a feature's factory calls: no layout file, the
    // custom presentation style, and itself as its transitioning delegate.
    void _init();

private:
    std::weak_ptr<QVFeatureSetupModalViewControllerDelegate> delegate_;
};
