/*
 * Shows one achievement as a badge above its text, and animates the badge between a thumbnail in
 * another screen and its place here. The controller creates the badge view at once and lends it to
 * the animator, which moves it into the transition's container and hands it back through
 * placeBadgeViewInContainer. While the badge is away, the controller's layout passes leave it
 * alone. Presentation measures both ends of the flight and stores them, and dismissal plays them
 * backwards, so a presentation has to come first. A change of text size updates the text and makes
 * the next dismissal a plain fade.
 */
#include "fitness/awards/QYAchievementDetailViewController.h"

#include <algorithm>
#include <cfloat>

#include "fitness/shell/DizoridIrirorevorAruvararur.h"
#include "fitness/shell/FitnessOWDReporter.h"
#include "fitness/shell/FitnessShareImages.h"
#include "platform/ui/UXActivityViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYAchievementDetailViewController)
KQ_REGISTER_CLASS(QYAchievementDetailTransitionAnimator)

std::shared_ptr<QYAchievementDetailViewController> QYAchievementDetailViewController::initWithAchievementLocProviderFormatsForFriend(
    JEHAchievementRef achievement, std::shared_ptr<QAUIAchievementLocalizationProvider> locProvider, bool formatsForFriend) {
    auto self = std::shared_ptr<QYAchievementDetailViewController>(new QYAchievementDetailViewController());
    self->achievement_ = std::move(achievement);
    // Without an achievement the badge counts as not earned.
    self->earned_ = self->achievement_ && !self->achievement_->unearned();
    self->locProvider_ = std::move(locProvider);
    // Reads the members, because the parameters have been moved from by now.
    self->formatter_ = QAUIAchievementFormatter::initWithStyleAchievementLocalizationProvider(1, self->achievement_, self->locProvider_);
    // Has to precede configureBadgeView, which takes the backside texts from this formatter.
    self->formatter_->setFormatsForFriend(formatsForFriend);
    // Made here rather than in viewDidLoad, so the badge exists before the view is loaded.
    self->badgeView_ = QAUIBadgeView::initUsingEarnedShader(self->earned_);
    self->badgeView_->setOpaque(false);
    self->badgeView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    self->configureBadgeView();
    self->textSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYAchievementDetailViewController>(
        self, UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
        [](QYAchievementDetailViewController& me, const KQNotification& n) { me.textSizeChanged(n); });
    // The button belongs to the controller's own navigation item, so a strong capture would be a
    // cycle that keeps the controller alive for good.
    std::weak_ptr<QYAchievementDetailViewController> weak = self;
    self->navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Action,
                                                           [weak](UXBarButtonItem&) {
                                                               if (auto me = weak.lock()) me->shareTapped();
                                                           }),
        false);
    return self;
}

QYAchievementDetailViewController::~QYAchievementDetailViewController() {
    KQNotificationCenter::defaultCenter().removeObserver(textSizeObserver_);
}

const std::shared_ptr<QAUIAchievementResourceProvider>& QYAchievementDetailViewController::resourceProvider() {
    // Created on the first call and shared by every controller from then on.
    static const auto provider = QAUIAchievementResourceProvider::init();
    return provider;
}

// Needs the formatter and the badge view to exist. Without an achievement the badge keeps its
// default look.
void QYAchievementDetailViewController::configureBadgeView() {
    if (!achievement_) return;
    badgeView_->setConfiguration(resourceProvider()->badgeConfigurationForAchievement(*achievement_));
    badgeView_->setBadgeBacksideIcon(resourceProvider()->backSideIconImageForAchievement(*achievement_));
    auto backside = formatter_->localizedAttributedBacksideString();
    // With a null or empty text neither the full nor the shortened string is set.
    if (backside && backside->length() > 0) {
        badgeView_->setBadgeBacksideAttributedString(backside);
        auto shortened = formatter_->localizedAttributedShortenedBacksideString();
        // The closure holds the finished string and not the controller, so the badge view may keep
        // it without an ownership cycle.
        badgeView_->setShortenedBadgeBacksideStringProvider([shortened] { return shortened; });
    }
}

// The offset grows with the footnote font, so it has to be asked for again whenever the text size
// changes.
double QYAchievementDetailViewController::scaledBaselineOffset() {
    return UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote)->_scaledValueForValue(QYAchievementDetailBaselineOffset);
}

void QYAchievementDetailViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    navigationItem()->setLargeTitleDisplayMode(2);
    auto& root = view();
    root->setBackgroundColor(UXColor::blackColor());
    badgeContainer_ = UXView::initWithFrame({});
    badgeContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(badgeContainer_);
    label_ = UXLabel::initWithFrame({});
    label_->setNumberOfLines(0);
    // Priority 1000 is the required level, and axis 1 is the vertical one. The text thus keeps its
    // natural height and the badge gets whatever room is left.
    label_->setContentCompressionResistancePriorityForAxis(1000, 1);
    label_->setContentHuggingPriorityForAxis(1000, 1);
    label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(label_);
    label_->setAttributedText(formatter_->localizedAttributedCombinedString());

    const auto& safe = root->safeAreaLayoutGuide();
    // Kept as a member because textSizeChanged rewrites its constant and layOutBadgeContainer
    // reads it.
    textBottomBaselineConstraint_ = label_->lastBaselineAnchor().constraintEqualToAnchor(safe->bottomAnchor(), scaledBaselineOffset());
    auto guide = UXLayoutGuide::init();
    root->addLayoutGuide(guide);
    auto badgeWidth = badgeContainer_->widthAnchor().constraintEqualToAnchor(guide->widthAnchor());
    // Below the required level, so that the width gives way when the height limit further down
    // applies; otherwise the two would conflict under a tall text.
    badgeWidth->setPriority(750);
    UXLayoutConstraint::activateConstraints({
        label_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), QYAchievementDetailTextInset),
        label_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -QYAchievementDetailTextInset),
        textBottomBaselineConstraint_,
        guide->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor(), QYAchievementDetailTextInset),
        guide->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor(), -QYAchievementDetailTextInset),
        guide->topAnchor().constraintEqualToAnchor(safe->topAnchor(), QYAchievementDetailGuideSpacing),
        guide->bottomAnchor().constraintEqualToAnchor(label_->topAnchor(), -QYAchievementDetailGuideSpacing),
        badgeContainer_->centerXAnchor().constraintEqualToAnchor(guide->centerXAnchor()),
        badgeContainer_->centerYAnchor().constraintEqualToAnchor(guide->centerYAnchor()),
        badgeWidth,
        badgeContainer_->heightAnchor().constraintEqualToAnchorMultiplier(badgeContainer_->widthAnchor(),
                                                                          1.0 / QAUIBadgeView::badgeAspectRatio()),
        badgeContainer_->heightAnchor().constraintLessThanOrEqualToAnchor(guide->heightAnchor()),
    });
    badgeContainer_->addSubview(badgeView_);
}

// False before the view is loaded and while the badge flies in a transition's container.
bool QYAchievementDetailViewController::badgeInContainer() const {
    return badgeContainer_ && badgeView_->superview() == badgeContainer_;
}

// Loads and lays out first, so the frame is current even before the first layout pass. It is in
// the coordinates of this controller's view.
GRRect QYAchievementDetailViewController::badgeFrame() {
    loadViewIfNeeded();
    layOutBadgeContainer();
    return badgeContainer_->frame();
}

void QYAchievementDetailViewController::placeBadgeViewInContainer() {
    loadViewIfNeeded();
    // Adding the badge here also takes it out of the transition's container, since a view has one
    // superview.
    badgeContainer_->addSubview(badgeView_);
    // The transform is reset before the frame is set, because a frame has no dependable meaning
    // under any other transform.
    badgeView_->setTransform(GRAffineTransform::identity());
    badgeView_->setFrame(badgeContainer_->bounds());
    badgeView_->setCenter({badgeContainer_->bounds().midX(), badgeContainer_->bounds().midY()});
}

void QYAchievementDetailViewController::viewWillLayoutSubviews() {
    UXViewController::viewWillLayoutSubviews();
    if (badgeInContainer()) badgeView_->setFrame(badgeContainer_->bounds());
}

// Works from the bottom up: the text first, then the room above it, then the largest container of
// the badge's proportions that fits there. It needs a loaded view.
void QYAchievementDetailViewController::layOutBadgeContainer() {
    // The toolkit resolves neither plain guides nor baselines: place the text
    // and the container as their constraints say, the container centred in
    // the room between the safe top and the text.
    const auto& root = view();
    const GRRect safe = root->safeAreaLayoutGuide()->layoutFrame();
    const double inset = QYAchievementDetailTextInset, spacing = QYAchievementDetailGuideSpacing;
    const double textWidth = std::max(0.0, root->bounds().size.width - 2 * inset);
    const double textHeight = label_->sizeThatFits({textWidth, 0}).height;
    // The constraint holds the text's last baseline, so the descent below it stays inside the safe area.
    label_->setFrame({{inset, 0}, {textWidth, textHeight}});
    // The frame before this gives the label its size, so that its baseline can be measured; this
    // one moves it into place. With a safe bottom of 800, a constant of -20 and a baseline 90
    // below the label's top, the top lands at 690 and the baseline at 780.
    label_->setFrame({{inset, safe.maxY() + textBottomBaselineConstraint_->constant() - label_->lastLineBaseline()}, {textWidth, textHeight}});
    // With a safe top of 50, a spacing of 10 and the text starting at 690, the room begins at 60
    // and is 620 high. A text too tall to leave room gives a height of 0, not a negative one.
    const GRRect guide{{inset, safe.minY() + spacing},
                       {std::max(0.0, root->bounds().size.width - 2 * inset),
                        std::max(0.0, label_->frame().minY() - spacing - (safe.minY() + spacing))}};
    // The ratio is width divided by height.
    const double ratio = QAUIBadgeView::badgeAspectRatio();
    double width = guide.size.width, height = width / ratio;
    // Full width is tried first and the height decides only when that is too tall. At a ratio of
    // 0.8, a room of 300 by 200 would need a height of 375, so the container becomes 160 by 200.
    if (height > guide.size.height) {
        height = guide.size.height;
        width = height * ratio;
    }
    badgeContainer_->setFrame({{guide.midX() - width / 2, guide.midY() - height / 2}, {width, height}});
}

void QYAchievementDetailViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // Comes before the badge is touched, as the badge is centred in the container's new bounds.
    layOutBadgeContainer();
    // During a transition the animator places the badge, and moving it here would disturb the
    // flight.
    if (!badgeInContainer()) return;
    badgeView_->setCenter({badgeContainer_->bounds().midX(), badgeContainer_->bounds().midY()});
    badgeView_->resizeBadgeForCurrentViewSize();
    badgeView_->setFixedBadgeAngle(0);
}

void QYAchievementDetailViewController::textSizeChanged(const KQNotification&) {
    // Nothing is lost by returning early: viewDidLoad reads the current text size itself.
    if (!isViewLoaded()) return;
    textBottomBaselineConstraint_->setConstant(scaledBaselineOffset());
    label_->setAttributedText(formatter_->localizedAttributedCombinedString());
    // The new text changes the room left for the badge, so the layout has to finish before the
    // container's bounds are read.
    view()->layoutIfNeeded();
    badgeView_->setFrame(badgeContainer_->bounds());
    badgeView_->resizeBadgeForCurrentViewSize();
}

void QYAchievementDetailViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // A missing navigation controller or one of another type gives null, and nothing is detached.
    if (auto history = dynamic_cast<RizarerOruziraVuruvudoziVurarororo*>(navigationController().get())) history->detachPalette();
}

void QYAchievementDetailViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    if (auto history = std::dynamic_pointer_cast<DizoridIrirorevorAruvararur>(navigationController()))
        history->attachPaletteIfNeededExpanded(true);
}

void QYAchievementDetailViewController::shareTapped() {
    if (!achievement_ || !locProvider_) return;
    auto image = AchievementShareImage(*achievement_);
    auto text = locProvider_->shareDescriptionForAchievement(*achievement_);
    // Both the picture and the text are needed; if either is missing, no sheet appears.
    if (!image || !text) return;
    auto sheet = UXActivityViewController::initWithActivityItemsApplicationActivities({{*text, nullptr}, {std::nullopt, image}});
    sheet->setExcludedActivityTypes(ShareSheetExcludedActivityTypes());
    // The handler captures nothing, so it does not keep the controller alive. It ignores whether
    // the sharing was completed and passes the activity type on either way, even when there is
    // none.
    sheet->setCompletionWithItemsHandler([](const std::optional<std::string>& activityType, bool) {
        if (auto reporter = FitnessOWDReporter::sharedOWDReporter())
            reporter->reportSharingItemActivityType(QYShareItemAchievement, activityType);
    });
    shareSheet_ = sheet;
    std::shared_ptr<UXViewController> presenter;
    // Inside a navigation controller this screen presents the sheet itself; otherwise the root
    // controller of the key window does. With neither, nothing is shown.
    if (navigationController()) {
        presenter = std::static_pointer_cast<UXViewController>(shared_from_this());
    } else if (auto window = UXApplication::sharedApplication()->keyWindow()) {
        presenter = window->rootViewController();
    }
    if (presenter) presenter->presentViewControllerAnimatedCompletion(sheet, true, {});
}

// ---- animator

std::shared_ptr<QYAchievementDetailTransitionAnimator>
QYAchievementDetailTransitionAnimator::initWithPresentingViewControllerDetailViewControllerShouldPlayFlipInAnimationInitialBadgeFrameConversionViewPresentAlongsideBlockDismissAlongsideBlockCompletionBlock(
    std::shared_ptr<UXViewController> presentingViewController, std::shared_ptr<QYAchievementDetailViewController> detailViewController,
    bool shouldPlayFlipInAnimation, GRRect initialBadgeFrame, std::shared_ptr<UXView> conversionView, AlongsideBlock presentBlock,
    AlongsideBlock dismissBlock, CompletionBlock completionBlock) {
    auto self = std::shared_ptr<QYAchievementDetailTransitionAnimator>(new QYAchievementDetailTransitionAnimator());
    // Held weakly, so the animator does not keep this screen alive; presentingView_ copes with its
    // absence.
    self->presentingViewController_ = std::move(presentingViewController);
    self->detailViewController_ = std::move(detailViewController);
    self->conversionView_ = std::move(conversionView);
    // Given in the coordinates of the conversion view, or of the transition's container when there
    // is no such view.
    self->initialBadgeFrame_ = initialBadgeFrame;
    self->presentBlock_ = std::move(presentBlock);
    self->dismissBlock_ = std::move(dismissBlock);
    self->completionBlock_ = std::move(completionBlock);
    self->shouldPlayFlipInAnimation_ = shouldPlayFlipInAnimation;
    self->textSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYAchievementDetailTransitionAnimator>(
        self, UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
        [](QYAchievementDetailTransitionAnimator& me, const KQNotification& n) { me.textSizeDidChange(n); });
    return self;
}

QYAchievementDetailTransitionAnimator::~QYAchievementDetailTransitionAnimator() {
    KQNotificationCenter::defaultCenter().removeObserver(textSizeObserver_);
}

// In seconds. A dismissal may use the length of the badge's flip instead.
double QYAchievementDetailTransitionAnimator::transitionDuration(const UXTransitionContextRef&) { return 0.5; }

// The direction is read from the context each time and not stored, so one animator serves both
// ways.
bool QYAchievementDetailTransitionAnimator::isPresentingWithContext(const UXTransitionContextRef& context) const {
    return context && context->toViewController() == detailViewController_;
}

void QYAchievementDetailTransitionAnimator::animateTransition(const UXTransitionContextRef& context) {
    if (isPresentingWithContext(context)) animatePresentationWithContext(context);
    else animateDismissalWithContext(context);
}

void QYAchievementDetailTransitionAnimator::textSizeDidChange(const KQNotification&) {
    // The layout around the thumbnail may have changed with the text, so the stored start frame
    // can no longer be relied on as a target. No method here clears the flag again.
    shouldDismissGracefullyForTextSizeChange_ = true;
}

std::shared_ptr<UXView> QYAchievementDetailTransitionAnimator::presentingView_(const UXTransitionContextRef& context) const {
    // Without a presenting screen the one the transition leaves stands in.
    auto presenting = presentingViewController_.lock();
    // On the way in that is the screen being left, on the way out the one being returned to.
    if (!presenting) presenting = isPresentingWithContext(context) ? context->fromViewController() : context->toViewController();
    return presenting->view();
}

// Computes both ends of the flight and keeps them in members. Only the presentation calls it, so
// the dismissal flies back to the place measured then.
void QYAchievementDetailTransitionAnimator::prepareForAnimationsWithContext(const UXTransitionContextRef& context) {
    // The flying badge starts a little larger than the cell's thumbnail, whose art has a margin.
    const double outset = UXScreen::mainScreen()->scale() == 3 ? 4.666666666666667 : 3;
    GRRect start = conversionView_ ? conversionView_->convertRectToView(initialBadgeFrame_, context->containerView().get())
                                   : initialBadgeFrame_;
    // Grows on all four sides, so the centre stays put: with an outset of 3, a width of 60 becomes
    // 66.
    start = {{start.origin.x - outset, start.origin.y - outset}, {start.size.width + 2 * outset, start.size.height + 2 * outset}};
    // The detail view has to fill the container already, since its coordinates are used as the
    // container's from here on.
    GRRect end = detailViewController_->badgeFrame();
    // A start width of 66 and an end width of 330 give a scale of 0.2. An end without width gives
    // 1 and avoids dividing by zero.
    const double s = end.size.width > 0 ? start.size.width / end.size.width : 1;
    initialBadgeTransform_ = GRAffineTransform::scale(s, s);
    finalBadgeTransform_ = GRAffineTransform::identity();
    initialBadgeCenter_ = {start.midX(), start.midY()};
    finalBadgeCenter_ = {end.midX(), end.midY()};
    finalBadgeFrame_ = end;
}

void QYAchievementDetailTransitionAnimator::animatePresentationWithContext(const UXTransitionContextRef& context) {
    const auto& container = context->containerView();
    auto presentingView = presentingView_(context);
    auto detailView = detailViewController_->view();
    presentingView->setAlpha(1);
    detailView->setAlpha(0);
    container->addSubview(presentingView);
    container->addSubview(detailView);
    detailView->setFrame(container->bounds());
    // Lays the detail view out at its final size before the badge's end frame is measured.
    detailView->layoutIfNeeded();

    auto badge = detailViewController_->badgeView();
    // On top of both screens, so the badge stays visible while they fade. It also leaves the
    // controller's container, which turns the controller's own badge layout off.
    container->addSubview(badge);
    prepareForAnimationsWithContext(context);
    // The badge is sized for its final frame first and then scaled down, so that during the flight
    // only the transform and the centre change.
    badge->setFrame(finalBadgeFrame_);
    badge->layoutIfNeeded();
    badge->resizeBadgeForCurrentViewSize();
    badge->setTransform(initialBadgeTransform_);
    badge->setCenter(initialBadgeCenter_);

    const double d = transitionDuration(context);
    if (shouldPlayFlipInAnimation_) badge->playFlipInAnimation();
    if (presentBlock_) presentBlock_(d);
    // The completion holds this reference, which keeps the animator alive until the animation has
    // ended.
    auto self = std::static_pointer_cast<QYAchievementDetailTransitionAnimator>(shared_from_this());
    UXView::animateKeyframesWithDurationDelayOptions(
        d, 0, UXViewAnimationOptions::CurveEaseOut,
        [&] {
            // The times are fractions of the duration. At 0.5 seconds the old screen is gone after
            // 0.2, the detail view fades in from 0.3 to 0.5, and the badge moves all the way
            // through.
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 0.4, [&] {
                presentingView->setTransform(finalPresentingVCTransform_);
                presentingView->setAlpha(0);
            });
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0.6, 0.4, [&] { detailView->setAlpha(1); });
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 1, [&] {
                badge->setTransform(GRAffineTransform::identity());
                badge->setCenter(finalBadgeCenter_);
            });
        },
        [self, context](bool) {
            // The badge goes back to its controller before the transition is reported as complete,
            // so whoever reacts to that finds it in place. The completion block gets true for a
            // presentation and false for a dismissal.
            self->detailViewController_->placeBadgeViewInContainer();
            context->completeTransition(true);
            if (self->completionBlock_) self->completionBlock_(true);
        });
}

void QYAchievementDetailTransitionAnimator::animateDismissalWithContext(const UXTransitionContextRef& context) {
    const auto& container = context->containerView();
    auto presentingView = presentingView_(context);
    auto detailView = detailViewController_->view();
    presentingView->setAlpha(0);
    detailView->setAlpha(1);
    // The presentation left this view transformed, and its frame can only be set sensibly after a
    // reset.
    presentingView->setTransform(GRAffineTransform::identity());
    presentingView->setFrame(container->bounds());
    container->addSubview(presentingView);
    container->addSubview(detailView);
    auto badge = detailViewController_->badgeView();

    // Read once, so that a text size change halfway through cannot mix the two kinds of dismissal.
    const bool graceful = shouldDismissGracefullyForTextSizeChange_;
    double d = transitionDuration(context);
    if (!graceful) {
        container->addSubview(badge);
        badge->setCenter(finalBadgeCenter_);
        badge->setTransform(finalBadgeTransform_);
        const double flip = badge->playFlipOutAnimation();
        // The flip sets the pace when it reports a length, and a result of 0 keeps the 0.5
        // seconds. With a flip of 0.8 seconds the returning screen fades in from 0.48 to 0.8.
        if (flip >= DBL_EPSILON) d = flip;
    }
    // Starts the returning screen in the state the presentation left it in, from which the
    // keyframes bring it back to normal.
    presentingView->setTransform(finalPresentingVCTransform_);
    if (dismissBlock_) dismissBlock_(d);

    auto self = std::static_pointer_cast<QYAchievementDetailTransitionAnimator>(shared_from_this());
    // A plain fade calls the block before the animation and a flight calls it after the end, so it
    // runs once in either case.
    if (graceful && completionBlock_) completionBlock_(false);
    UXView::animateKeyframesWithDurationDelayOptions(
        d, 0, UXViewAnimationOptions::LayoutSubviews,
        [&] {
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 0.4, [&] {
                detailView->setAlpha(0);
                // In a plain fade the badge was not moved to the container, so it fades where it
                // is instead of flying.
                if (graceful) badge->setAlpha(0);
            });
            UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0.6, 0.4, [&] {
                presentingView->setTransform(GRAffineTransform::identity());
                presentingView->setAlpha(1);
            });
            if (!graceful) {
                UXView::addKeyframeWithRelativeStartTimeRelativeDuration(0, 1, [&] {
                    // The reverse of the presentation: back to the enlarged thumbnail's centre and
                    // scale.
                    badge->setCenter(initialBadgeCenter_);
                    badge->setTransform(initialBadgeTransform_);
                });
            }
        },
        [self, context, badge, graceful](bool) {
            // Applies to both kinds: after a flight the badge would otherwise stay behind in the
            // container.
            badge->removeFromSuperview();
            context->completeTransition(true);
            if (!graceful && self->completionBlock_) self->completionBlock_(false);
        });
}
