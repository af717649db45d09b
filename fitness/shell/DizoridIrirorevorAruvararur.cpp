/*
 * Builds the strip's palette on first demand and chooses the animation for each push and pop. The
 * first attach creates palette, strip and animator together; later calls only reattach, expand or
 * detach them. Month and day pager transitions share that one animator, turned by its reverse
 * flag. Transitions between the day pager and an achievement detail are handed to the day page on
 * display, and other pairs get null.
 */
#include "fitness/shell/DizoridIrirorevorAruvararur.h"

#include "fitness/shell/FitnessTextHelpers.h"

KQ_REGISTER_CLASS(DizoridIrirorevorAruvararur)

namespace {

constexpr int64_t kPaletteEdge = 2;
constexpr GRFloat kPaletteHeight = 70;

}  // namespace

std::shared_ptr<DizoridIrirorevorAruvararur> DizoridIrirorevorAruvararur::initWithDateCache(std::shared_ptr<FitnessDateCache> dateCache) {
    return initWithRootViewControllerDateCache(nullptr, std::move(dateCache));
}

std::shared_ptr<DizoridIrirorevorAruvararur> DizoridIrirorevorAruvararur::initWithRootViewControllerDateCache(
    const std::shared_ptr<UXViewController>& root, std::shared_ptr<FitnessDateCache> dateCache) {
    // The constructor is protected, so make_shared needs a local subclass that it can construct.
    struct Made : DizoridIrirorevorAruvararur {};
    auto navigation = std::make_shared<Made>();
    // The date cache and the delegate are set before the root goes in, so they are ready for
    // whatever installing it triggers.
    navigation->_setUp(std::move(dateCache));
    navigation->_initWithRootViewController(root);
    return navigation;
}

void DizoridIrirorevorAruvararur::_setUp(std::shared_ptr<FitnessDateCache> dateCache) {
    dateCache_ = std::move(dateCache);
    // shared_from_this works only once a shared_ptr owns the object, so this can't move into the
    // constructor.
    setDelegate(std::static_pointer_cast<DizoridIrirorevorAruvararur>(shared_from_this()));
}

void DizoridIrirorevorAruvararur::attachPaletteToViewController(const std::shared_ptr<UXViewController>&) {
    // A palette that was made and later detached also stops here; attachPaletteIfNeededExpanded is
    // what puts it back.
    if (palette_) return;
    const GRFloat width = view()->bounds().size.width;
    palette_ = paletteForEdgeSize(kPaletteEdge, GRSize{width, kPaletteHeight});
    paletteVC_ = PaletteViewController::initWithNavigationPaletteDateCache(palette_, dateCache_);
    paletteVC_->view()->setFrame(GRRect{0, 0, width, kPaletteHeight});
    palette_->addSubview(paletteVC_->view());
    attachPaletteIsPinned(palette_, true);
    animator_ = MonthDayAnimator::initWithPaletteVC(paletteVC_);
}

void DizoridIrirorevorAruvararur::attachPaletteIfNeededExpanded(bool expanded) {
    // The strip is made by the first day pager only: before that the month calendar shows none and its
    // first push takes the standard animation.
    if (palette_ && !palette_->isAttached()) attachPaletteIsPinned(palette_, true);
    setPaletteExpanded(expanded);
}

void DizoridIrirorevorAruvararur::setPaletteExpanded(bool expanded) {
    if (paletteVC_) paletteVC_->setIsExpandedCollapseDayMarkers(expanded, false);
}

void DizoridIrirorevorAruvararur::detachPalette() {
    // The palette is kept after detaching, so the same strip can be attached again. The qualified
    // name selects the toolkit's overload that takes a palette.
    if (palette_) UXNavigationController::detachPalette(palette_);
}

std::shared_ptr<UXViewControllerAnimatedTransitioning>
DizoridIrirorevorAruvararur::navigationControllerAnimatorForOperationFromViewControllerToViewController(
    UXNavigationController& navigationController, UXNavigationControllerOperation operation,
    const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to) {
    auto fromPager = std::dynamic_pointer_cast<DayPagingViewController>(from);
    auto toPager = std::dynamic_pointer_cast<DayPagingViewController>(to);
    if (std::dynamic_pointer_cast<MonthViewController>(from) && toPager) {
        // The animator is reused in both directions, so the flag must be set each time or a push
        // would inherit the last pop's direction. Before the first attach it is null, and so is
        // the result.
        if (animator_) animator_->setReverse(false);
        return animator_;
    }
    if (fromPager && std::dynamic_pointer_cast<MonthViewController>(to)) {
        if (animator_) animator_->setReverse(true);
        return animator_;
    }
    if (fromPager && qy::detail::isKindOfClassNamed(to.get(), "QYAchievementDetailViewController")) {
        auto page = fromPager->currentlyDisplayedDayViewController();
        if (!page) return nullptr;
        // The page receives the strip before it is asked for its animation controller, so it can
        // use it there.
        page->setPaletteVC(paletteVC_);
        return page->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(navigationController,
                                                                                                           operation, from, to);
    }
    if (toPager && qy::detail::isKindOfClassNamed(from.get(), "QYAchievementDetailViewController")) {
        auto page = toPager->currentlyDisplayedDayViewController();
        return page ? page->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
                          navigationController, operation, from, to)
                    : nullptr;
    }
    return nullptr;
}

bool DizoridIrirorevorAruvararur::_navigationControllerShouldUseBuiltinInteractionController(UXNavigationController& navigationController) {
    return qy::detail::isKindOfClassNamed(navigationController.topViewController().get(), "QYWorkoutDetailViewController");
}
