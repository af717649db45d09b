// The feature-setup card: its custom presentation (card, dimming, spring,
// motion), the banner's geometry per screen class and text size, the switch
// between a still and a scrolling banner, the two buttons and the abstract
// operations.

#include <gtest/gtest.h>

#include "health/ViewControllers/QVCustomModalPresentationAnimator.h"
#include "health/ViewControllers/QVCustomModalPresentationController.h"
#include "health/ViewControllers/QVFeatureSetupModalViewController.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXDeviceClass.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXMotionEffect.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

namespace {

// One mutable text shared by the TestBanner objects. SetUp puts the short text back, so a value
// set by one test does not reach the next.
std::string& bodyText() {
    static std::string text = "Short body.";
    return text;
}

// A complete banner: it overrides all six operations that a concrete banner has to supply. The
// constructor is protected, so tests obtain one through its class object, either from the modal or
// from bannerOfClass.
class TestBanner : public QVFeatureSetupBannerModalView {
    KQ_CLASS(TestBanner, QVFeatureSetupBannerModalView)

public:
    std::string titleString() override { return "Title"; }
    std::string subtitleString() override { return "Subtitle"; }
    std::string bodyString() override { return bodyText(); }
    std::string onboardingButtonTitleString() override { return "Set Up"; }
    std::string dismissButtonTitleString() override { return "Not Now"; }
    std::shared_ptr<UXView> createHeroView() override { return UXView::initWithFrame({0, 0, 120, 80}); }

protected:
    TestBanner() = default;
};

// Leaves one operation to the base.
template <int Missing>
class PartialBanner : public TestBanner {
public:
    // Missing numbers the operations from 0 for the title to 5 for the hero view. The qualified
    // call skips TestBanner's override and runs the version in QVFeatureSetupBannerModalView,
    // which raises. Every other operation returns a value, so just the chosen one can fail.
    std::string titleString() override { return Missing == 0 ? QVFeatureSetupBannerModalView::titleString() : "T"; }
    std::string subtitleString() override {
        return Missing == 1 ? QVFeatureSetupBannerModalView::subtitleString() : "S";
    }
    std::string bodyString() override { return Missing == 2 ? QVFeatureSetupBannerModalView::bodyString() : "B"; }
    std::string onboardingButtonTitleString() override {
        return Missing == 3 ? QVFeatureSetupBannerModalView::onboardingButtonTitleString() : "O";
    }
    std::string dismissButtonTitleString() override {
        return Missing == 4 ? QVFeatureSetupBannerModalView::dismissButtonTitleString() : "D";
    }
    std::shared_ptr<UXView> createHeroView() override {
        return Missing == 5 ? QVFeatureSetupBannerModalView::createHeroView() : UXView::initWithFrame({});
    }
};
// Gives each variant a class name of its own, which kqClass() and KQ_REGISTER_CLASS need. The
// parent named to KQ_CLASS is TestBanner and not the C++ base PartialBanner<N>, because the
// template has no KQ_CLASS of its own.
#define PARTIAL(N, NAME)                                  \
    class NAME : public PartialBanner<N> {                \
        KQ_CLASS(NAME, TestBanner)                        \
    protected:                                            \
        NAME() = default;                                 \
    };
PARTIAL(0, NoTitleBanner)
PARTIAL(1, NoSubtitleBanner)
PARTIAL(2, NoBodyBanner)
PARTIAL(3, NoOnboardingTitleBanner)
PARTIAL(4, NoDismissTitleBanner)
PARTIAL(5, NoHeroBanner)

class TestModal : public QVFeatureSetupModalViewController {
    KQ_CLASS(TestModal, QVFeatureSetupModalViewController)

public:
    // The banner class is set before _init(), so modalViewClass() already gives the right answer
    // if it is asked during initialisation. Plain new is used because make_shared cannot reach the
    // protected constructor.
    static std::shared_ptr<TestModal> init(const KQClass* bannerClass = TestBanner::kqClass()) {
        auto made = std::shared_ptr<TestModal>(new TestModal());
        made->bannerClass_ = bannerClass;
        made->_init();
        return made;
    }
    // A null banner class passes the call on to the base, which raises. The last case of the
    // abstract method test relies on this.
    const KQClass* modalViewClass() const override {
        return bannerClass_ ? bannerClass_ : QVFeatureSetupModalViewController::modalViewClass();
    }
    const KQClass* bannerClass_ = nullptr;

protected:
    TestModal() = default;
};

// Records the delegate calls in order, so a tap that should be ignored shows up as an extra word.
struct Taps : QVFeatureSetupModalViewControllerDelegate {
    std::vector<std::string> heard;
    void didTapOnboardingButton() override { heard.push_back("onboarding"); }
    void didTapDismissButton() override { heard.push_back("dismiss"); }
};

}  // namespace

// Registration stands at global scope, so the unnamed namespace is closed for it and opened again
// below. Its names can still be used here. TestModal is not in the list because the tests make it
// directly through init().
KQ_REGISTER_CLASS(TestBanner)
KQ_REGISTER_CLASS(NoTitleBanner)
KQ_REGISTER_CLASS(NoSubtitleBanner)
KQ_REGISTER_CLASS(NoBodyBanner)
KQ_REGISTER_CLASS(NoOnboardingTitleBanner)
KQ_REGISTER_CLASS(NoDismissTitleBanner)
KQ_REGISTER_CLASS(NoHeroBanner)

namespace {

class QVFeatureSetupModalTest : public KQTestEnvironment {
protected:
    // The base set-up runs first. The root then goes into a visible key window, which gives the
    // modals a hierarchy to be presented in.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        bodyText() = "Short body.";
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Starts an animated presentation and returns without running the queue, so a caller can
    // inspect the recorded animations before they finish. The result is null if the modal has some
    // other kind of presentation controller.
    std::shared_ptr<QVCustomModalPresentationController> present(const std::shared_ptr<TestModal>& modal) {
        root->presentViewControllerAnimatedCompletion(modal, true, nullptr);
        return std::dynamic_pointer_cast<QVCustomModalPresentationController>(UXViewControllerPresentationController(*modal));
    }
    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXViewController> root = UXViewController::init();
};

TEST_F(QVFeatureSetupModalTest, TheModalIsItsOwnCustomTransitioningDelegateAndPortraitOnly) {
    auto modal = TestModal::init();
    EXPECT_EQ(modal->modalPresentationStyle(), UXModalPresentationStyleCustom);
    // The cast turns the modal's pointer into one to its delegate part. With several bases that
    // part may lie at another address, so the comparison has to be made on the delegate type.
    EXPECT_EQ(UXViewControllerTransitioningDelegateOf(*modal).get(),
              static_cast<UXViewControllerTransitioningDelegate*>(modal.get()));
    EXPECT_EQ(modal->supportedInterfaceOrientations(), UXInterfaceOrientationMask::Portrait);
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(modal), UXInterfaceOrientationMask::Portrait);
    auto presenting = std::dynamic_pointer_cast<QVCustomModalPresentationAnimator>(
        modal->animationControllerForPresentedControllerPresentingControllerSourceController(modal, root, root));
    auto dismissing = std::dynamic_pointer_cast<QVCustomModalPresentationAnimator>(
        modal->animationControllerForDismissedController(modal));
    ASSERT_TRUE(presenting && dismissing);
    EXPECT_TRUE(presenting->isPresenting());
    EXPECT_FALSE(dismissing->isPresenting());
    // The duration is asked for with a null context, so it must not depend on the transition.
    EXPECT_DOUBLE_EQ(presenting->transitionDuration(nullptr), 0.808);
    EXPECT_TRUE(std::dynamic_pointer_cast<TestBanner>(modal->setupModalView()));
}

TEST_F(QVFeatureSetupModalTest, PresentingPutsTheControllerInAWhiteRoundedClippingCardOverADimmedScreen) {
    auto modal = TestModal::init();
    // Clearing the records first lets the size checks below count this presentation alone.
    UXAnimationTesting::clearRecords();
    auto presentation = present(modal);
    ASSERT_TRUE(presentation);
    auto card = presentation->presentationWrappingView();
    auto dimming = presentation->dimmingView();
    ASSERT_TRUE(card && dimming);
    // The card stands in for the controller's view as the presented view, and the controller's
    // view sits inside it. That is why the animation and frame checks here look at the card.
    EXPECT_EQ(presentation->presentedView(), card);
    EXPECT_EQ(modal->view()->superview(), card);
    EXPECT_TRUE(UXColorEqual(card->backgroundColor(), UXColor::whiteColor()));
    EXPECT_EQ(card->cornerRadius(), XJUIViewDefaultCornerRadius);
    EXPECT_TRUE(card->clipsToBounds());
    EXPECT_TRUE(UXColorEqual(dimming->backgroundColor(), UXColor::blackColor()));
    EXPECT_EQ(dimming->frame(), presentation->containerView()->bounds());

    // The spring of the card, from 1.2 and transparent to identity and opaque.
    auto scale = UXAnimationTesting::recordsChanging(*card, "transform");
    // The scale and the fade of the card share one record, so they run under the same spring. A
    // second record for the transform would mean that two animations compete.
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_DOUBLE_EQ(scale[0].duration, 0.808);
    EXPECT_EQ(scale[0].springDamping, std::optional<double>(600));
    EXPECT_EQ(std::get<GRAffineTransform>(scale[0].changeOf(*card, "transform")->from), GRAffineTransform::scale(1.2, 1.2));
    EXPECT_EQ(std::get<GRAffineTransform>(scale[0].changeOf(*card, "transform")->to), GRAffineTransform::identity());
    EXPECT_EQ(std::get<double>(scale[0].changeOf(*card, "alpha")->from), 0);
    EXPECT_EQ(std::get<double>(scale[0].changeOf(*card, "alpha")->to), 1);
    // The dimming alongside it.
    auto dim = UXAnimationTesting::recordsChanging(*dimming, "alpha");
    ASSERT_EQ(dim.size(), 1u);
    EXPECT_DOUBLE_EQ(dim[0].duration, 0.808);
    EXPECT_EQ(std::get<double>(dim[0].changeOf(*dimming, "alpha")->from), 0);
    EXPECT_EQ(std::get<double>(dim[0].changeOf(*dimming, "alpha")->to), 0.4);

    // The checks above read the animations as they were started. From here on the transition has
    // run to its end.
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(card->superview(), presentation->containerView());
    // Motion effects once the presentation is over: ±10 on both axes.
    auto effects = UXViewMotionEffects(*card);
    ASSERT_EQ(effects.size(), 1u);
    auto group = std::dynamic_pointer_cast<UXMotionEffectGroup>(effects[0]);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->motionEffects().size(), 2u);
    const std::pair<const char*, UXInterpolatingMotionEffectType> expected[] = {
        {"center.x", UXInterpolatingMotionEffectType::TiltAlongHorizontalAxis},
        {"center.y", UXInterpolatingMotionEffectType::TiltAlongVerticalAxis}};
    for (size_t i = 0; i < 2; ++i) {
        // The effects are matched by position, so their order within the group counts: horizontal
        // first, vertical second.
        auto effect = std::dynamic_pointer_cast<UXInterpolatingMotionEffect>(group->motionEffects()[i]);
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->keyPath(), expected[i].first);
        EXPECT_EQ(effect->type(), expected[i].second);
        EXPECT_EQ(effect->minimumRelativeValue(), KQValue(-10.0));
        EXPECT_EQ(effect->maximumRelativeValue(), KQValue(10.0));
    }

    // The container's layout places dimming and card; a size change of the presented controller asks for it.
    auto container = presentation->containerView();
    container->setFrame({0, 0, 320, 568});
    container->setNeedsLayout();
    container->layoutIfNeeded();
    EXPECT_EQ(dimming->frame(), (GRRect{0, 0, 320, 568}));
    EXPECT_EQ(card->frame(), presentation->frameOfPresentedViewInContainerView());
    // 320 less a margin of 16 on either side is 288.
    EXPECT_EQ(card->frame().size.width, 288);
    // The root is not the presented controller, so its size change must leave the layout alone. It
    // is tried first, while the flag is still clear from layoutIfNeeded; after the modal's call
    // the flag would be set anyway.
    presentation->preferredContentSizeDidChangeForChildContentContainer(*root);
    EXPECT_FALSE(container->needsLayout());
    presentation->preferredContentSizeDidChangeForChildContentContainer(*modal);
    EXPECT_TRUE(container->needsLayout());
}

TEST_F(QVFeatureSetupModalTest, DismissingFadesCardAndDimmingAndDropsThem) {
    auto modal = TestModal::init();
    auto presentation = present(modal);
    runUntilIdle();
    // Local references keep both views alive after the presentation lets go of them, so their
    // superviews can still be checked at the end.
    auto card = presentation->presentationWrappingView();
    auto dimming = presentation->dimmingView();
    // Drops the records of the presentation, which also changed the alpha of the card and of the
    // dimming.
    UXAnimationTesting::clearRecords();
    modal->dismissViewControllerAnimatedCompletion(true, nullptr);
    auto fade = UXAnimationTesting::recordsChanging(*card, "alpha");
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].springDamping, std::optional<double>(600));
    EXPECT_EQ(std::get<double>(fade[0].changeOf(*card, "alpha")->from), 1);
    EXPECT_EQ(std::get<double>(fade[0].changeOf(*card, "alpha")->to), 0);
    // A scale of 1.0: no size change.
    EXPECT_FALSE(fade[0].changeOf(*card, "transform"));
    EXPECT_EQ(card->transform(), GRAffineTransform::identity());
    auto undim = UXAnimationTesting::recordsChanging(*dimming, "alpha");
    ASSERT_EQ(undim.size(), 1u);
    EXPECT_EQ(std::get<double>(undim[0].changeOf(*dimming, "alpha")->to), 0);
    runUntilIdle();
    EXPECT_FALSE(root->presentedViewController());
    // Two things are checked for each view: the presentation no longer holds it, and it has left
    // the view hierarchy.
    EXPECT_FALSE(presentation->presentationWrappingView());
    EXPECT_FALSE(presentation->dimmingView());
    EXPECT_FALSE(card->superview());
    EXPECT_FALSE(dimming->superview());
}

// Cancelled presentation and completed dismissal drop; the other two keep.
TEST_F(QVFeatureSetupModalTest, TheEndOfEachTransitionKeepsOrDropsCardAndDimming) {
    struct Case {
        bool presentation;
        bool completed;
        bool kept;
    } cases[] = {{true, false, false}, {true, true, true}, {false, true, false}, {false, false, true}};
    for (const auto& c : cases) {
        auto modal = TestModal::init();
        auto presentation = present(modal);
        runUntilIdle();
        // The end callbacks are called by hand on a presentation that has already finished, which
        // reaches the cancelled outcomes without interrupting a real transition.
        if (c.presentation) presentation->presentationTransitionDidEnd(c.completed);
        else presentation->dismissalTransitionDidEnd(c.completed);
        EXPECT_EQ(presentation->presentationWrappingView() != nullptr, c.kept) << c.presentation << c.completed;
        EXPECT_EQ(presentation->dimmingView() != nullptr, c.kept) << c.presentation << c.completed;
        // Clears the root without animation, so the next case can present its own modal.
        root->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
}

TEST_F(QVFeatureSetupModalTest, AnInterruptedSpringCompletesTheTransitionAsNotFinished) {
    auto modal = TestModal::init();
    auto presentation = present(modal);
    runUntilIdle();
    auto card = presentation->presentationWrappingView();
    // Starts empty, so the check can tell a completion that reported false from one that never
    // came.
    std::optional<bool> completed;
    // A context made by hand around the real container and card. Its completion goes to the
    // lambda, so the test sees exactly what the animator reports.
    auto context = UXViewControllerContextTransitioning::initWithContainerView(
        presentation->containerView(), modal, root, false, [&](bool done) { completed = done; });
    context->_setViews(card, nullptr);
    // The animator is a temporary that the test lets go at the end of this statement, so the
    // spring has to complete without the caller holding on to it.
    QVCustomModalPresentationAnimator::initForPresenting(false)->animateTransition(context);
    // Removing the animations before the queue runs cuts the spring short. Its completion then
    // arrives as not finished, and the animator has to pass that on.
    card->removeAllAnimations();
    runUntilIdle();
    EXPECT_EQ(completed, std::optional<bool>(false));
    // The card is taken out of its superview although the transition reported false.
    EXPECT_FALSE(card->superview());
}

TEST_F(QVFeatureSetupModalTest, CardAndBannerFollowTheScreenClass) {
    struct Case {
        bool small;
        double cardHeight;
        double topSpacing;
        const char* titleStyle;
        bool shortHero;
    } cases[] = {{true, 504, 44, UXFontTextStyleTitle2, true}, {false, 595, 50, UXFontTextStyleTitle1, false}};
    for (const auto& c : cases) {
        // The screen class is set before the modal is made, so the card and the banner are both
        // built for it. The last case leaves it at the larger class.
        UXDeviceClassTesting::setHas4InchScreen(c.small);
        auto modal = TestModal::init();
        auto presentation = present(modal);
        const GRRect bounds = presentation->containerView()->bounds();
        // The width is 375 less twice 16, which is 343, while the height is fixed per screen
        // class. A controller other than the presented one gets the parent's size back unchanged,
        // as the root shows below.
        EXPECT_EQ(presentation->sizeForChildContentContainerWithParentContainerSize(*modal, {375, 667}),
                  (GRSize{343, c.cardHeight}));
        EXPECT_EQ(presentation->sizeForChildContentContainerWithParentContainerSize(*root, {375, 667}), (GRSize{375, 667}));
        // The card is centred vertically. In a container 667 high, a card of 595 would start at 36
        // and one of 504 at 81.5.
        EXPECT_EQ(presentation->frameOfPresentedViewInContainerView(),
                  (GRRect{16, (bounds.height() - c.cardHeight) / 2, bounds.width() - 32, c.cardHeight}));
        auto banner = modal->setupModalView();
        // Of the four spacings just the top one depends on the screen class. These are the
        // unscaled values, which hold at the default text size.
        EXPECT_DOUBLE_EQ(banner->topToTitleFirstBaseline()->constant(), c.topSpacing);
        EXPECT_DOUBLE_EQ(banner->titleLastBaselineToImageTop()->constant(), 24);
        EXPECT_DOUBLE_EQ(banner->imageBottomToSubtitleFirstBaseline()->constant(), 34);
        EXPECT_DOUBLE_EQ(banner->subtitleLastBaselineToBodyFirstBaseline()->constant(), 24);
        EXPECT_EQ(banner->titleLabel()->font()->fontDescriptor().textStyle, c.titleStyle);
        EXPECT_EQ(banner->titleLabel()->font()->fontDescriptor().symbolicTraits,
                  UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading);
        EXPECT_EQ(banner->subtitleLabel()->font()->fontDescriptor().symbolicTraits, UXFontDescriptorTraitBold);
        // The larger screen has no height constraint for the hero view at all, so the constant may
        // be read in the small case alone.
        EXPECT_EQ(banner->heroHeightConstraint() != nullptr, c.shortHero);
        if (c.shortHero) {
            EXPECT_DOUBLE_EQ(banner->heroHeightConstraint()->constant(), 60);
        }
        root->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
}

TEST_F(QVFeatureSetupModalTest, SpacingsAndFontsFollowTheTextSizeOnlyWhenItChanges) {
    auto banner = QVFeatureSetupBannerModalView::bannerOfClass(TestBanner::kqClass());
    auto app = UXApplication::sharedApplication();
    const std::string before = app->preferredContentSizeCategory();
    app->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraSmall);
    // The argument is the traits from before the change. They name the size now in force, so
    // nothing has changed and the spacing stays at 50, although the application already uses the
    // smaller text.
    banner->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = UXContentSizeCategoryExtraSmall});
    EXPECT_DOUBLE_EQ(banner->topToTitleFirstBaseline()->constant(), 50);
    // Now the earlier size differs from the current one, so spacings and fonts are worked out
    // again for the extra small text.
    banner->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = before});
    // The factor is the current point size of a style over its default one. With 25 points against
    // a default of 28, a spacing of 50 would become about 44.6.
    const double title1 = UXFont::pointSizeForTextStyle(UXFontTextStyleTitle1) /
                          UXFont::defaultPointSizeForTextStyle(UXFontTextStyleTitle1);
    const double body = UXFont::pointSizeForTextStyle(UXFontTextStyleBody) /
                        UXFont::defaultPointSizeForTextStyle(UXFontTextStyleBody);
    EXPECT_DOUBLE_EQ(banner->topToTitleFirstBaseline()->constant(), 50 * title1);
    // Each spacing follows the text style it belongs to: the one above the title scales with
    // Title1, the one above the subtitle with Body.
    EXPECT_DOUBLE_EQ(banner->imageBottomToSubtitleFirstBaseline()->constant(), 34 * body);
    EXPECT_DOUBLE_EQ(banner->titleLabel()->font()->pointSize(), UXFont::pointSizeForTextStyle(UXFontTextStyleTitle1));
    // The size goes back before the last call, which then has to return the spacing to 50. It also
    // matters beyond this test, because the application object is shared.
    app->_setPreferredContentSizeCategory(before);
    banner->traitCollectionDidChange(UXTraitCollection{});  // traits without a text size of their own
    EXPECT_DOUBLE_EQ(banner->topToTitleFirstBaseline()->constant(), 50);
}

// The switch comes exactly where the content reaches the space above the buttons.
TEST_F(QVFeatureSetupModalTest, ScrollingAndBlurSwitchWhenTheContentReachesTheButtons) {
    auto banner = QVFeatureSetupBannerModalView::bannerOfClass(TestBanner::kqClass());
    banner->setFrame({0, 0, 343, 595});
    banner->setNeedsLayout();
    banner->layoutIfNeeded();
    // Both heights are measured and not written down as numbers, so the limits below still hold if
    // fonts or texts change.
    const double buttons = banner->stackedButtonView()->bounds().height();
    const double content = banner->scrollView()->contentSize().height;
    ASSERT_GT(content, 0);
    ASSERT_GT(buttons, 0);
    // The bottom inset equals the height of the buttons, so the end of the text can be scrolled
    // clear of them. The indicator also starts one corner radius down, below the rounded corner.
    EXPECT_EQ(banner->scrollView()->contentInset(), (UXEdgeInsets{0, 0, buttons, 0}));
    EXPECT_EQ(banner->scrollView()->scrollIndicatorInsets(), (UXEdgeInsets{XJUIViewDefaultCornerRadius, 0, buttons, 0}));
    struct Case {
        double height;
        bool scrolls;
    } cases[] = {{content + buttons + 1, false}, {content + buttons, true}, {content + buttons - 1, true}};
    for (const auto& c : cases) {
        banner->setFrame({0, 0, 343, c.height});
        banner->setNeedsLayout();
        banner->layoutIfNeeded();
        // Called directly because a new height alone need not change the content size, and a
        // layout that finds nothing changed leaves the insets as they are.
        banner->updateScrollViewContentInset();
        EXPECT_EQ(banner->scrollView()->isScrollEnabled(), c.scrolls) << c.height;
        // Blur and scrolling go together: the blur shows exactly when content can pass beneath the
        // buttons.
        EXPECT_EQ(banner->stackedButtonView()->isBlurHidden(), !c.scrolls) << c.height;
    }
    // A layout with nothing changed leaves the insets alone.
    banner->scrollView()->setContentInset({});
    banner->setNeedsLayout();
    banner->layoutIfNeeded();
    EXPECT_EQ(banner->scrollView()->contentInset(), UXEdgeInsets{});
    EXPECT_EQ(banner->lastScrollViewContentSize(), banner->scrollView()->contentSize());
}

TEST_F(QVFeatureSetupModalTest, OnlyButtonsZeroAndOneReachTheDelegate) {
    auto modal = TestModal::init();
    auto taps = std::make_shared<Taps>();
    modal->setDelegate(taps);
    auto banner = modal->setupModalView();
    // The position in this list is the index that a tap reports: 0 is the onboarding button, 1 the
    // dismiss button.
    EXPECT_EQ(banner->stackedButtonView()->buttonStyles(), (std::vector<int64_t>{1, 0}));
    EXPECT_EQ(banner->stackedButtonView()->buttons()[0]->titleForState(UXControlState::Normal), "Set Up");
    EXPECT_FALSE(banner->stackedButtonView()->footerLabel());
    // -1, 2 and 7 leave no trace. 1 and 0 give "dismiss" and "onboarding", and the real button
    // press below adds the second "dismiss".
    for (int64_t index : {-1, 2, 7, 1, 0}) banner->stackedButtonViewDidTapButtonAtIndex(*banner->stackedButtonView(), index);
    banner->stackedButtonView()->buttons()[1]->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->heard, (std::vector<std::string>{"dismiss", "onboarding", "dismiss"}));
    // Nothing dismisses the modal by itself.
    present(modal);
    runUntilIdle();
    // Even the dismiss button just tells the delegate. Closing the modal is left to the delegate,
    // and Taps does not do it.
    banner->stackedButtonViewDidTapButtonAtIndex(*banner->stackedButtonView(), 1);
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), modal);
}

TEST_F(QVFeatureSetupModalTest, EachMissingOverrideRaisesTheAbstractMethodExceptionWhenBuilt) {
    // Pairs each incomplete banner with the operation it lacks. The null class leaves out
    // modalViewClass of the controller itself.
    const std::pair<const KQClass*, const char*> cases[] = {
        {NoTitleBanner::kqClass(), "titleString"},
        {NoSubtitleBanner::kqClass(), "subtitleString"},
        {NoBodyBanner::kqClass(), "bodyString"},
        {NoOnboardingTitleBanner::kqClass(), "onboardingButtonTitleString"},
        {NoDismissTitleBanner::kqClass(), "dismissButtonTitleString"},
        {NoHeroBanner::kqClass(), "createHeroView"},
        {nullptr, "modalViewClass"},
    };
    for (const auto& [bannerClass, selector] : cases) {
        // The modal is made outside the try block, so init() has to succeed even for an incomplete
        // banner. The exception is expected when the view is loaded.
        auto modal = TestModal::init(bannerClass);
        try {
            modal->loadViewIfNeeded();
            // Reached when nothing was thrown. Without it a missing exception would let the case
            // pass unnoticed.
            ADD_FAILURE() << selector << " did not raise";
        } catch (const KQException& e) {
            EXPECT_EQ(e.name(), KQAbstractMethodException) << selector;
            // The space before the name and the bracket after it make the match exact. Without the
            // space, "titleString" would also be found inside "subtitleString".
            EXPECT_NE(e.reason().find(std::string(" ") + selector + "]"), std::string::npos) << e.reason();
        }
    }
}

}  // namespace
