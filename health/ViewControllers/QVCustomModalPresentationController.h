#pragma once

// The custom presentation of a centred card: the presented controller's view
// sits in a white rounded card over a black dimming view that fades to 0.4
// alongside the presentation and back to 0 alongside the dismissal; the card
// shifts up to 10 points as the device tilts. The animator scales and fades
// the card in and out with a spring. Touches on the dimmed area do nothing.

#include <memory>

#include "platform/ui/UXPresentationController.h"
#include "platform/ui/UXView.h"

class QVCustomModalPresentationController : public UXPresentationController {
    KQ_CLASS(QVCustomModalPresentationController, UXPresentationController)

public:
    static constexpr double kDimmedAlpha = 0.4;
    static constexpr double kMotionAmplitude = 10;

    static std::shared_ptr<QVCustomModalPresentationController> initWithPresentedViewControllerPresentingViewController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting);

    // The card, so the transition moves it rather than the bare presented view.
    std::shared_ptr<UXView> presentedView() const override { return presentationWrappingView_; }
    void presentationTransitionWillBegin() override;
    void presentationTransitionDidEnd(bool completed) override;
    void dismissalTransitionWillBegin() override;
    void dismissalTransitionDidEnd(bool completed) override;
    // The presented controller's card: parent width − 32, 504 high on a 4-inch screen, else 595.
    GRSize sizeForChildContentContainerWithParentContainerSize(const UXViewController& child, GRSize parentSize) override;
    GRRect frameOfPresentedViewInContainerView() override;
    void preferredContentSizeDidChangeForChildContentContainer(const UXViewController& child) override;
    void containerViewWillLayoutSubviews() override;
    void _setUpMotionEffects();

    const std::shared_ptr<UXView>& dimmingView() const { return dimmingView_; }
    const std::shared_ptr<UXView>& presentationWrappingView() const { return presentationWrappingView_; }

protected:
    QVCustomModalPresentationController() = default;

private:
    std::shared_ptr<UXView> dimmingView_;
    std::shared_ptr<UXView> presentationWrappingView_;
};
