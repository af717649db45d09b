/*
 * Drives the change between the page and card presentations of one collection view, either from a
 * timed animation or from a pinch. Both paths go through _prepareTransition, which sets up the
 * layouts and offsets and starts an interactive layout transition, then through
 * _setTransitionProgress with values from 0 to 1, and end in _endTransitionImmediately. The
 * collection view's completion then runs _cleanUpTransitionEndMode, which clears the shared state
 * and settles both controllers. A non-null transitionLayout_ marks a transition in progress. The
 * mode, the pivot city and the type have to be set before each start, since clean-up resets all
 * three.
 */
#include "weather/shell/YBCollectionViewTransitionManager.h"

#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "weather/citypage/YBWeatherCollectionFooterViewCell.h"

KQ_REGISTER_CLASS(YBCollectionViewTransitionManager)

std::shared_ptr<YBCollectionViewTransitionManager> YBCollectionViewTransitionManager::init()
{
    // The layout takes this object as its delegate through a shared pointer, so the wiring has to
    // wait until the manager is owned by one.
    auto made = std::shared_ptr<YBCollectionViewTransitionManager>(new YBCollectionViewTransitionManager());
    made->transitionCardLayout_ = YBTransitionCardLayout::init();
    made->transitionCardLayout_->setLayoutDelegate(made);
    return made;
}

void YBCollectionViewTransitionManager::setCollectionView(const std::shared_ptr<UXCollectionView>& view)
{
    // Setting the same view again changes nothing. Otherwise the recognizer leaves the old view
    // before a new one is made, so one manager never listens to two views.
    if (view == collectionView_) return;
    if (pinchRecognizer_ && collectionView_) collectionView_->removeGestureRecognizer(pinchRecognizer_);
    collectionView_ = view;
    // The manager holds the recognizer, so a strong capture in its action would form a cycle and
    // keep both alive.
    std::weak_ptr<YBCollectionViewTransitionManager> weak = manager();
    pinchRecognizer_ = UXPinchGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handlePinch(static_cast<UXPinchGestureRecognizer&>(recognizer));
    });
    if (collectionView_) collectionView_->addGestureRecognizer(pinchRecognizer_);
}

std::optional<UXIndexPath> YBCollectionViewTransitionManager::pivotIndexPath() const
{
    // The not-found index is the largest int64_t, so it must become an empty path here before
    // anything uses it as an item number.
    if (pivotCityIndex_ == YBNotFoundIndex) return std::nullopt;
    return UXIndexPath{0, pivotCityIndex_};
}

double YBCollectionViewTransitionManager::transitionProgress() const
{
    return transitionLayout_ ? transitionLayout_->transitionProgress() : 0;
}

// MARK: - The navigation transition

double YBCollectionViewTransitionManager::transitionDuration(const UXTransitionContextRef&) { return kDuration; }

// Common start for both kinds of transition. The context is stored first because
// _prepareTransition reads the destination controller from it.
void YBCollectionViewTransitionManager::beginTransition(const UXTransitionContextRef& context, bool interactive)
{
    KQTracePoint(kYBTraceTransitionBegan, 0, 0, 0, 0);
    transitionContext_ = context;
    if (_prepareTransition()) return;
    // Nothing started, so nothing would ever complete it.
    KQLogError(YBLogForCategory(0), "A %@ transition was refused; its navigation transition ends unfinished",
               std::string(interactive ? "pinch" : "non-interactive"));
    transitionContext_.reset();
    if (context) context->completeTransition(false);
}

void YBCollectionViewTransitionManager::startInteractiveTransition(const UXTransitionContextRef& context)
{
    beginTransition(context, true);
}

void YBCollectionViewTransitionManager::animateTransition(const UXTransitionContextRef& context)
{
    beginTransition(context, false);
    // Without a layout the start was refused and the context already completed, so there is
    // nothing to animate.
    if (!transitionLayout_) return;
    // Clean-up sets the type back to immediate, so an animated run needs its type set anew each
    // time.
    if (transitionType_ == kTypeImmediate) {
        UXView::performWithoutAnimation([&] {
            _setTransitionProgress(1);
            _endTransitionImmediately(true, true);
        });
        return;
    }
    // Touches stay off while the animation runs. The completion lifts this before it checks
    // whether the manager still exists, so the begin and end calls stay paired even if the manager
    // is gone.
    auto app = UXApplication::sharedApplication();
    app->beginIgnoringInteractionEvents();
    animation_ = YBAnimation::initWithTarget(nullptr);
    // The animation has no target; its progress arrives through animationDidUpdateProgress, which
    // passes it on to the layout.
    animation_->setYb_delegate(manager());
    animation_->animationDuration = kDuration;
    animation_->setDuration(kDuration);
    std::weak_ptr<YBCollectionViewTransitionManager> weak = manager();
    animation_->setCompletion([weak](bool) {
        UXApplication::sharedApplication()->endIgnoringInteractionEvents();
        auto self = weak.lock();
        if (!self) return;
        self->animation_.reset();
        // Sets exactly 1 before ending, so the final state does not depend on where the last
        // animation step landed.
        self->_setTransitionProgress(1);
        self->_endTransitionImmediately(true, true);
    });
    if (cardController_) cardController_->showKeyLine(false);
    animation_->startAnimation();
}

void YBCollectionViewTransitionManager::animationDidUpdateProgress(YBAnimation&, double progress)
{
    _setTransitionProgress(progress);
}

void YBCollectionViewTransitionManager::handlePinch(UXPinchGestureRecognizer& pinch)
{
    if (!collectionView_) return;
    switch (pinch.state()) {
    case UXGestureRecognizerState::Began: {
        // A pinch that starts between cells has no item, and the delegate is then asked about
        // index 0. With no delegate, or when it declines, the recognizer fails.
        auto item = collectionView_->indexPathForItemAtPoint(pinch.locationInView(collectionView_.get()));
        auto delegate = delegate_.lock();
        if (delegate && delegate->collectionViewTransitionManagerCanStartPinchingCityAtIndexWithPinchGesture(
                            *this, item ? item->item() : 0, pinch))
            initialScale_ = pinch.scale();
        else
            pinch.fail();
        break;
    }
    case UXGestureRecognizerState::Changed: {
        const double scale = pinch.scale();
        // A scale or an initial scale of 0 gives no ratio, so no progress.
        double ratio = 1;
        // Pinching in moves pages towards cards, and pinching out moves cards towards a page. From
        // an initial scale of 1, a scale of 0.6 in the first mode gives ratio 0.6 and progress
        // 0.4; a scale of 2 in the second gives ratio 0.5 and progress 0.5. Moving the opposite
        // way gives a ratio above 1, which is held at progress 0.
        if (transitionMode_ == kModePageToCardList) {
            if (initialScale_ != 0) ratio = scale / initialScale_;
        } else if (scale != 0) {
            ratio = initialScale_ / scale;
        }
        const double progress = ratio < 1 ? 1 - ratio : 0;
        if (cardController_) cardController_->showKeyLine(false);
        _setTransitionProgress(progress);
        break;
    }
    case UXGestureRecognizerState::Ended:
        // Letting go at half way or beyond finishes the transition, and anything less rolls back.
        // A cancelled gesture rolls back whatever its progress.
        _endTransitionImmediately(transitionProgress() >= 0.5, false);
        break;
    case UXGestureRecognizerState::Cancelled: _endTransitionImmediately(false, false); break;
    default: break;
    }
}

// MARK: - What the layouts and controllers ask

std::shared_ptr<UXCollectionView> YBCollectionViewTransitionManager::collectionViewForLayout(const YBCardLayout&)
{
    return collectionView_;
}

uint64_t YBCollectionViewTransitionManager::transitionModeForCollectionViewController(YBAbstractCollectionViewController&)
{
    return transitionMode_;
}

std::optional<UXIndexPath> YBCollectionViewTransitionManager::transitionPivotIndexPathForCollectionViewController(
    YBAbstractCollectionViewController&)
{
    return pivotIndexPath();
}

// Gives the parallax for one cell during a transition, or YBParallaxOffsetInvalid when no
// transition mode is set or there is no card controller. Frames come from the card layout in both
// directions, so the two directions mirror each other.
double YBCollectionViewTransitionManager::transitionalParallaxOffsetForCellAtItemIndex(uint64_t index)
{
    if ((transitionMode_ != kModePageToCardList && transitionMode_ != kModeCardListToPage) || !cardController_)
        return YBParallaxOffsetInvalid;
    const GRRect frame = cardController_->cardLayout()->frameForItem(int64_t(index));
    auto parallax = [&](double offset) { return YBWeatherCellParallaxOffset(frame, offset); };
    const auto pivot = transitionCardLayout_->pivotIndexPath();
    // Cells other than the pivot keep one fixed parallax, computed for the card list's scroll
    // offset: the start offset when leaving the cards, the end offset when going to them.
    if (!pivot || uint64_t(pivot->item()) != index)
        return transitionMode_ == kModeCardListToPage ? parallax(transitionStartOffset_) : parallax(transitionEndOffset_);
    // The pivot moves linearly between no parallax on the page and its card value. With a card
    // value of -40 and progress 0.25, going to the cards gives -10 and going to the page gives
    // -30.
    const double q = transitionProgress();
    const double from = transitionMode_ == kModePageToCardList ? 0 : parallax(transitionStartOffset_);
    const double to = transitionMode_ == kModePageToCardList ? parallax(transitionEndOffset_) : 0;
    return from + (to - from) * q;
}

void YBCollectionViewTransitionManager::collectionViewControllerConfigureTransitionLayoutForCellIndexPath(
    YBAbstractCollectionViewController&, YBWeatherCollectionViewCell& cell, UXIndexPath indexPath)
{
    const auto pivot = transitionCardLayout_->pivotIndexPath();
    const bool isPivot = transitionMode_ != kModeNone && pivot && indexPath.item() == pivot->item();
    if (isPivot) {
        // The first pivot cell met is kept until clean-up, which needs it to take the extra views
        // off again.
        if (!pivotCell_) pivotCell_ = kq::as<YBWeatherCollectionViewCell>(cell.shared_from_this());
        // A cell can be configured many times in one transition; the empty check keeps the extra
        // views from being added twice. The page's own background is hidden at the same time and
        // gets its alpha back in clean-up.
        if (cell.extraViews().empty() && pageController_) {
            pageController_->addExtraViewsToCellAtIndexPathTransitionMode(cell, indexPath, transitionMode_);
            if (const auto& background = pageController_->conditionBackgroundView()) background->setAlpha(0);
        }
    }
    const double offset = transitionalParallaxOffsetForCellAtItemIndex(uint64_t(indexPath.item()));
    if (offset != YBParallaxOffsetInvalid) cell.setParallaxOffsetIsTransitionOffset(offset, pivot && pivot->item() != 0);
    if (isPivot) cell.setTransitionProgress(transitionProgress());
    cell.setTextTopMargin(transitionCardLayout_->textTopMarginForItemAtIndexPath(indexPath));
}

// MARK: - Running a transition

bool YBCollectionViewTransitionManager::_prepareTransition()
{
    // Refuses to start without a mode, without either controller or the collection view, or while
    // another transition layout is still held.
    if (transitionMode_ == kModeNone || transitionLayout_ || !pageController_ || !cardController_ || !collectionView_)
        return false;
    auto destination = transitionContext_ ? transitionContext_->toViewController() : nullptr;
    // The destination's background is cleared for the length of the transition and put back in
    // clean-up. A transition without a context skips this step.
    if (destination) {
        if (const auto& container = transitionContext_->containerView()) container->addSubview(destination->view());
        savedEndViewControllerBackgroundColor_ = destination->view()->backgroundColor();
        destination->view()->setBackgroundColor(UXColor::clearColor());
    }
    auto pageLayout = pageController_->pageLayout();
    const auto& cardLayout = cardController_->cardLayout();
    auto self = manager();
    pageController_->setTransitionDelegate(self);
    cardController_->setTransitionDelegate(self);
    if (auto navigation = cardController_->navigationController())
        cardController_->view()->setFrame(navigation->view()->bounds());

    // The layouts receive the pivot as it is, possibly empty, while the frame lookups below fall
    // back to item 0.
    const auto pivot = pivotIndexPath();
    const int64_t pivotItem = pivot ? pivot->item() : 0;
    transitionCardLayout_->setPivotIndexPath(pivot);
    if (pageLayout) pageLayout->setTargetIndexPath(pivot);
    const GRSize footer{collectionView_->bounds().size.width, YBWeatherCollectionFooterViewCell::preferredHeight()};
    transitionCardLayout_->setFooterReferenceSize(footer);
    cardLayout->setFooterReferenceSize(footer);

    int64_t finishedEnd = kEndModePages, cancelledEnd = kEndModeCardList;
    if (transitionMode_ == kModeCardListToPage) {
        // The lists are copied only when they differ.
        if (cardController_->cities() != pageController_->cities()) {
            pageController_->setCities(cardController_->cities());
            pageController_->reloadData();
        }
        // Leaving the cards starts from wherever the list is scrolled now and ends with the pivot
        // card's top at the top of the view.
        transitionStartOffset_ = collectionView_->contentOffset().y;
        transitionEndOffset_ = cardLayout->frameForItem(pivotItem).minY();
    } else {
        if (pageController_->cities() != cardController_->cities()) {
            cardController_->setCities(pageController_->cities());
            cardController_->reloadData();
        }
        // The order matters: the pivot is set, the layout invalidated and then prepared, so that
        // the frame and the target offset read next reflect the current cities and pivot.
        cardLayout->setPivotIndexPath(pivot);
        cardLayout->invalidateLayout();
        cardLayout->_prepareIfNeeded();
        transitionStartOffset_ = cardLayout->frameForItem(pivotItem).minY();
        transitionEndOffset_ = cardLayout->targetContentOffsetForProposedContentOffset({0, 0}).y;
        // The view is switched without animation from the page layout to the transition card
        // layout, which then serves as the starting point of the interactive change to the card
        // layout.
        UXView::performWithoutAnimation([&] { collectionView_->setCollectionViewLayout(transitionCardLayout_); });
        finishedEnd = kEndModeCardList;
        cancelledEnd = kEndModePages;
    }
    // Going to the cards ends in the real card layout. Going to a page ends in the transition card
    // layout, which clean-up replaces with a fresh page layout.
    std::shared_ptr<UXCollectionViewLayout> target =
        transitionMode_ == kModePageToCardList ? std::static_pointer_cast<UXCollectionViewLayout>(cardLayout)
                                               : std::static_pointer_cast<UXCollectionViewLayout>(transitionCardLayout_);
    std::weak_ptr<YBCollectionViewTransitionManager> weak = self;
    auto started = collectionView_->startInteractiveTransitionToCollectionViewLayoutCompletion(
        target, [weak, finishedEnd, cancelledEnd](bool finished) {
            if (auto manager = weak.lock()) manager->_cleanUpTransitionEndMode(finished, finished ? finishedEnd : cancelledEnd);
        });
    transitionLayout_ = kq::as<YBCollectionViewTransitionLayout>(started);
    if (!transitionLayout_) {
        // A layout of another kind cannot be driven here; put the view back as it was.
        if (started) collectionView_->cancelInteractiveTransitionAnimated(false);
        return false;
    }
    transitionLayout_->setPivotIndexPath(pivot);
    if (auto collection = kq::as<YBAbstractCollectionViewController>(destination)) collection->orderSubviews();
    // Applies the starting state to the chrome, the layout and the context before the first real
    // progress value arrives.
    _setTransitionProgress(0);
    return true;
}

void YBCollectionViewTransitionManager::_setTransitionProgress(double progress)
{
    if (pageController_) pageController_->setChromeAlphaWithProgressTransitionMode(progress, transitionMode_);
    if (transitionLayout_) {
        transitionLayout_->setTransitionProgress(progress);
        // Layout attributes depend on the progress, so they have to be asked for again after each
        // change.
        transitionLayout_->invalidateLayout();
    }
    if (transitionContext_) transitionContext_->updateInteractiveTransition(progress);
}

void YBCollectionViewTransitionManager::_endTransitionImmediately(bool finished, bool immediately)
{
    // Returning before touches are turned off matters, because the matching call is in clean-up,
    // which runs when the layout transition completes.
    if (!transitionLayout_) return;
    UXApplication::sharedApplication()->beginIgnoringInteractionEvents();
    // Clean-up sets the mode to none, so the value is copied for the chrome fade below, which may
    // run after that.
    const uint64_t mode = transitionMode_;
    if (immediately && pageController_) pageController_->setChromeAlphaWithProgressTransitionMode(finished ? 1 : 0, mode);
    auto collection = collectionView_;
    if (finished) collection->finishInteractiveTransitionAnimated(!immediately);
    else collection->cancelInteractiveTransitionAnimated(!immediately);
    // Checked again here because clean-up, if it has already run, has reset the context.
    if (transitionContext_) transitionContext_->finishInteractiveTransition();
    if (!immediately) {
        std::weak_ptr<YBPageCollectionViewController> page = pageController_;
        UXView::animateWithDuration(0.25, [page, finished, mode] {
            if (auto controller = page.lock()) controller->setChromeAlphaWithProgressTransitionMode(finished ? 1 : 0, mode);
        });
    }
    KQTracePoint(kYBTraceTransitionEnded, 0, 0, 0, 0);
}

void YBCollectionViewTransitionManager::_cleanUpTransitionEndMode(bool finished, int64_t endMode)
{
    // Keeps the manager alive to the end of this method, even if the context or the completion
    // drops the last outside reference.
    auto keep = manager();
    auto context = transitionContext_;
    auto destination = context ? context->toViewController() : nullptr;
    if (destination) destination->view()->setBackgroundColor(savedEndViewControllerBackgroundColor_);
    // The view ends on pages either by finishing the way to a page or by cancelling the way to the
    // cards. In both cases it is left on the transition card layout, which has to give way to a
    // real page layout.
    const bool onPages = (transitionMode_ == kModePageToCardList && !finished) ||
                         (transitionMode_ == kModeCardListToPage && finished);
    if (onPages && collectionView_) {
        auto layout = YBPageCollectionViewController::setupNewPageLayout();
        layout->itemSize = collectionView_->bounds().size;
        UXView::performWithoutAnimation([&] { collectionView_->setCollectionViewLayout(layout); });
    }
    transitionMode_ = kModeNone;
    const auto pivot = transitionCardLayout_->pivotIndexPath();
    // The pivot becomes the active city when pages are shown. The bounds check covers a city list
    // that has become shorter than the pivot index.
    if (pivot && endMode == kEndModePages && pageController_ && pivot->item() < int64_t(pageController_->cities().size()))
        pageController_->setActiveCity(pageController_->cities()[size_t(pivot->item())]);
    if (pivotCell_) {
        if (pageController_) {
            pageController_->removeExtraViewsFromCell(*pivotCell_);
            if (endMode == kEndModePages) pageController_->putBackConditionViewFromCell(pivotCell_.get());
        }
        pivotCell_->setCityAndMode(pivotCell_->city(), endMode != kEndModePages ? 1 : 0);
        if (auto collection = kq::as<YBAbstractCollectionViewController>(destination)) {
            // A destination that has already appeared gets its visible cells updated now.
            // Otherwise the end mode is stored with a flag, for the controller to apply later.
            if (collection->hasViewAppeared()) {
                if (auto* view = collection->collectionViewIfLoaded())
                    for (const auto& cell : view->visibleCells())
                        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell))
                            weather->setCityAndMode(weather->city(), endMode);
            } else {
                collection->setUpdateIsNeeded(true);
                collection->setEndMode(endMode);
            }
        }
        pivotCell_.reset();
    }
    if (cardController_) cardController_->cardLayout()->setPivotIndexPath(std::nullopt);
    transitionCardLayout_->setPivotIndexPath(std::nullopt);
    if (pageController_)
        if (auto pageLayout = pageController_->pageLayout()) pageLayout->setTargetIndexPath(std::nullopt);
    pivotCityIndex_ = YBNotFoundIndex;
    transitionType_ = kTypeImmediate;
    // The member is cleared before the context is told, so code called from completeTransition
    // does not find the old context here; the local copy still serves the call.
    transitionContext_.reset();
    if (context) context->completeTransition(finished);
    if (pageController_)
        if (const auto& background = pageController_->conditionBackgroundView())
            background->setAlpha(endMode == kEndModeCardList ? 0 : 1);
    // Stores which presentation is showing, 1 for the card list and 0 for pages, also after a
    // cancelled transition.
    WeatherPreferences::sharedPreferences()->writeDefaultValueForKey(
        KQValue(int64_t(endMode == kEndModeCardList ? 1 : 0)), kShowingCardListKey);
    // The layout change can leave the cells with transition offsets, so the scroll handler is run
    // once by hand for the final position.
    if (collectionView_)
        if (auto* scroll = dynamic_cast<UXScrollViewDelegate*>(collectionView_->delegate().get()))
            scroll->scrollViewDidScroll(*collectionView_);
    // The completion is moved out and the member cleared before the call, so a completion that
    // installs a new one does not have it wiped.
    if (auto completion = std::move(transitionCompletion_)) {
        transitionCompletion_ = nullptr;
        completion();
    }
    UXApplication::sharedApplication()->endIgnoringInteractionEvents();
    // Released after the completion has run, so a transition started from inside the completion is
    // still refused by _prepareTransition.
    transitionLayout_.reset();
    if (pageController_) pageController_->orderSubviews();
}
