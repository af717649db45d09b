/*
 * Declares the screen that shows one award and the object that animates it on and off. The
 * animator holds the screen strongly and can reach the badge through the screen's public surface:
 * the badge view, its container, badgeFrame and placeBadgeViewInContainer. Ownership runs one way,
 * since the screen has no pointer to its animator. Both classes keep their own observer token and
 * text-size handler, so a change to that handling has to be weighed in both.
 */
#pragma once

// The full-screen detail of one award: the three-dimensional badge (its back
// side carries the earning text), the title and description under it, and a
// share button. QYAchievementDetailTransitionAnimator flies the badge from
// the tapped cell into place on push and back on pop; after a text-size
// change the pop is a plain cross-fade. Main thread only.

#include <functional>
#include <memory>

#include "platform/kits/achievements/QAUIBadgeView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class UXActivityViewController;

// The screen's constraint constants, before text-size scaling.
inline constexpr double QYAchievementDetailTextInset = 16;
inline constexpr double QYAchievementDetailBaselineOffset = -12;
inline constexpr double QYAchievementDetailGuideSpacing = 24;
// Item kind of an award in the share metric.
inline constexpr int32_t QYShareItemAchievement = 2;

class QYAchievementDetailViewController : public UXViewController {
    KQ_CLASS(QYAchievementDetailViewController, UXViewController)

public:
    // The constructor is protected, so outside code gets a screen from here, already held by a
    // shared_ptr.
    static std::shared_ptr<QYAchievementDetailViewController> initWithAchievementLocProviderFormatsForFriend(
        JEHAchievementRef achievement, std::shared_ptr<QAUIAchievementLocalizationProvider> locProvider, bool formatsForFriend);
    ~QYAchievementDetailViewController() override;
    // Returns a reference, so the provider pointer has to live in storage that outlasts the call.
    // Being static, it hands out no per-screen state.
    static const std::shared_ptr<QAUIAchievementResourceProvider>& resourceProvider();

    const std::shared_ptr<UXView>& badgeContainer() const { return badgeContainer_; }
    const std::shared_ptr<UXLabel>& label() const { return label_; }
    const JEHAchievementRef& achievement() const { return achievement_; }
    bool earned() const { return earned_; }
    const std::shared_ptr<QAUIAchievementLocalizationProvider>& locProvider() const { return locProvider_; }
    const std::shared_ptr<QAUIAchievementFormatter>& formatter() const { return formatter_; }
    const UXLayoutConstraintRef& textBottomBaselineConstraint() const { return textBottomBaselineConstraint_; }
    const std::shared_ptr<QAUIBadgeView>& badgeView() const { return badgeView_; }
    GRRect badgeFrame();
    void placeBadgeViewInContainer();

    void configureBadgeView();
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void textSizeChanged(const KQNotification& notification);
    void shareTapped();
    // The sheet of the last share, for tests.
    const std::shared_ptr<UXActivityViewController>& _shareSheet() const { return shareSheet_; }

protected:
    QYAchievementDetailViewController() = default;

private:
    // The badge view is not taken to be in its container at all times: this tells, and
    // placeBadgeViewInContainer puts it there.
    bool badgeInContainer() const;
    void layOutBadgeContainer();
    // Static, so the result cannot depend on a screen's fields, just on constants and process-wide
    // settings.
    static double scaledBaselineOffset();

    std::shared_ptr<UXView> badgeContainer_;
    std::shared_ptr<UXLabel> label_;
    JEHAchievementRef achievement_;
    // False until set, so a screen under construction reads as unearned.
    bool earned_ = false;
    std::shared_ptr<QAUIAchievementLocalizationProvider> locProvider_;
    std::shared_ptr<QAUIAchievementFormatter> formatter_;
    UXLayoutConstraintRef textBottomBaselineConstraint_;
    std::shared_ptr<QAUIBadgeView> badgeView_;
    // Held strongly, so a sheet stays alive with the screen until the pointer is replaced.
    std::shared_ptr<UXActivityViewController> shareSheet_;
    // Identifies this screen's registration with the notification center and has to be kept for
    // removing it.
    KQObserverToken textSizeObserver_;
};

class QYAchievementDetailTransitionAnimator : public KQObject, public UXViewControllerAnimatedTransitioning {
    KQ_CLASS(QYAchievementDetailTransitionAnimator, KQObject)

public:
    using AlongsideBlock = std::function<void(double duration)>;
    using CompletionBlock = std::function<void(bool presented)>;
    // The alongside blocks receive the duration, which lets the caller run its own animations for
    // the same time; the completion block's flag tells a presentation from a dismissal. All three
    // are std::function objects and may be empty, and calling an empty one throws
    // std::bad_function_call.
    static std::shared_ptr<QYAchievementDetailTransitionAnimator>
    initWithPresentingViewControllerDetailViewControllerShouldPlayFlipInAnimationInitialBadgeFrameConversionViewPresentAlongsideBlockDismissAlongsideBlockCompletionBlock(
        std::shared_ptr<UXViewController> presentingViewController,
        std::shared_ptr<QYAchievementDetailViewController> detailViewController, bool shouldPlayFlipInAnimation,
        GRRect initialBadgeFrame, std::shared_ptr<UXView> conversionView, AlongsideBlock presentBlock,
        AlongsideBlock dismissBlock, CompletionBlock completionBlock);
    ~QYAchievementDetailTransitionAnimator() override;

    double transitionDuration(const UXTransitionContextRef& context) override;
    void animateTransition(const UXTransitionContextRef& context) override;
    // No field stores the direction, so it is worked out from the context passed in, and one
    // animator can serve both push and pop.
    bool isPresentingWithContext(const UXTransitionContextRef& context) const;
    void animatePresentationWithContext(const UXTransitionContextRef& context);
    void animateDismissalWithContext(const UXTransitionContextRef& context);
    void prepareForAnimationsWithContext(const UXTransitionContextRef& context);
    void textSizeDidChange(const KQNotification& notification);

    // Null once the presenting screen is gone. The returned shared_ptr keeps it alive while the
    // caller works with it, so lock once and test the result.
    std::shared_ptr<UXViewController> presentingViewController() const { return presentingViewController_.lock(); }
    const std::shared_ptr<QYAchievementDetailViewController>& detailViewController() const { return detailViewController_; }
    const std::shared_ptr<UXView>& conversionView() const { return conversionView_; }
    GRRect initialBadgeFrame() const { return initialBadgeFrame_; }
    GRPoint initialBadgeCenter() const { return initialBadgeCenter_; }
    GRPoint finalBadgeCenter() const { return finalBadgeCenter_; }
    GRAffineTransform initialBadgeTransform() const { return initialBadgeTransform_; }
    GRAffineTransform finalBadgeTransform() const { return finalBadgeTransform_; }
    GRRect finalBadgeFrame() const { return finalBadgeFrame_; }
    GRAffineTransform finalPresentingVCTransform() const { return finalPresentingVCTransform_; }
    bool shouldPlayFlipInAnimation() const { return shouldPlayFlipInAnimation_; }
    bool shouldDismissGracefullyForTextSizeChange() const { return shouldDismissGracefullyForTextSizeChange_; }

protected:
    QYAchievementDetailTransitionAnimator() = default;

private:
    // A method, in spite of the trailing underscore that the fields carry.
    std::shared_ptr<UXView> presentingView_(const UXTransitionContextRef& context) const;
    // Weak: the presenting screen keeps its animator, which must not keep it in turn.
    std::weak_ptr<UXViewController> presentingViewController_;
    // Strong, so the screen and its badge view outlive a pop for as long as this animator exists.
    std::shared_ptr<QYAchievementDetailViewController> detailViewController_;
    std::shared_ptr<UXView> conversionView_;
    GRRect initialBadgeFrame_{};
    GRPoint initialBadgeCenter_{}, finalBadgeCenter_{};
    GRAffineTransform initialBadgeTransform_{}, finalBadgeTransform_{};
    GRRect finalBadgeFrame_{};
    // 95 percent in both directions: a presenting view 400 points wide is drawn 380 wide.
    GRAffineTransform finalPresentingVCTransform_ = GRAffineTransform::scale(0.95, 0.95);
    AlongsideBlock presentBlock_, dismissBlock_;
    CompletionBlock completionBlock_;
    bool shouldPlayFlipInAnimation_ = false;
    bool shouldDismissGracefullyForTextSizeChange_ = false;
    KQObserverToken textSizeObserver_;
};
