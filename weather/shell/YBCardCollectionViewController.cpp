/*
 * Runs the list of city cards: it builds the gestures, supplies cells and footer, keeps a
 * one-second clock and offers page previews. Cities enter through setCities, while choosing,
 * adding and deleting a city are passed to a weakly held delegate. Whether a delete confirmation
 * is open is read from the visible cells through _isEditing, and taps, swipes and mode transitions
 * ask it first and close the confirmation before doing anything else. A width or height change
 * goes through willTransitionToSize, animateTransitionToSize and didTransitionToSize in that
 * order. Several methods can run before the view is loaded and then return early or do nothing.
 */
#include "weather/shell/YBCardCollectionViewController.h"

#include <algorithm>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "weather/citypage/YBWeatherCityView.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

namespace {
double statusBarHeight() { return UXApplication::sharedApplication()->statusBarFrame().height(); }
}  // namespace

// MARK: - Creation

std::shared_ptr<YBCardCollectionViewController> YBCardCollectionViewController::init()
{
    // The layout exists before the base initializer runs, and it gets its delegate only
    // afterwards, once the controller is set up. YBNotFoundIndex marks that no drag has begun.
    auto made = std::shared_ptr<YBCardCollectionViewController>(new YBCardCollectionViewController());
    made->cardLayout_ = YBReorderableCardLayout::init();
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->cardLayout_->setLayoutDelegate(made);
    made->initialDragIndex_ = YBNotFoundIndex;
    return made;
}

// Stops whatever may still be running, because the controller can be destroyed without
// viewWillDisappear having ended the clock. The observer is removed here as well, matching its
// registration in viewDidLoad.
YBCardCollectionViewController::~YBCardCollectionViewController()
{
    if (heartbeat_) heartbeat_->invalidate();
    _stopAutoscrollTimer();
    KQNotificationCenter::defaultCenter().removeObserver(resignObserver_);
}

// Reordering begun this way starts with item 0 as the initial drag index, whichever card is
// concerned.
void YBCardCollectionViewController::_setReordering(bool reordering)
{
    if (reordering) cardLayout_->beginReorderingWithInitialDragIndex(0);
    else cardLayout_->endReordering();
}

// MARK: - View lifecycle

void YBCardCollectionViewController::viewDidLoad()
{
    YBAbstractCollectionViewController::viewDidLoad();
    // False means that the application's background style has not been set for this appearance.
    // viewWillAppear sets it and raises the flag, and viewDidAppear makes up for it if the flag is
    // still down.
    backgroundSetupComplete_ = false;
    // The list's window background (style 5) stands behind the cards: the toolkit keeps the style as
    // data, so the list draws it, dark, itself.
    view()->setBackgroundColor(UXColor::blackColor());
    auto self = cardSelf();
    // The controller owns the recognizers and each recognizer owns its action, so a strong
    // reference in an action would form a cycle and keep the controller alive for good. Every
    // action locks the weak pointer and does nothing once the controller is gone.
    std::weak_ptr<YBCardCollectionViewController> weak = self;
    auto& root = *view();
    tap_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto controller = weak.lock()) controller->tappedOverviewCell(recognizer);
    });
    // Makes gestureRecognizerShouldReceiveTouch decide which touches reach the tap, so that an
    // open delete button can keep its own.
    tap_->setDelegate(std::static_pointer_cast<UXGestureRecognizerDelegate>(self));
    root.addGestureRecognizer(tap_);
    deleteSwipe_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto controller = weak.lock()) controller->deleteSwiping(recognizer);
    });
    // Opening a confirmation takes a horizontal pan, while the recognizer that closes it in
    // deleteSwiping takes a vertical one, which keeps the two gestures apart.
    deleteSwipe_->setAxis(UXPanGestureRecognizer::Axis::Horizontal);
    root.addGestureRecognizer(deleteSwipe_);
    longPress_ = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto controller = weak.lock()) controller->longTapped(recognizer);
    });
    root.addGestureRecognizer(longPress_);
    // A hairline half a point high at the lower edge of the status bar. It starts transparent, and
    // scrollViewDidScroll fades it in once cards have moved under the bar. The mask lets it follow
    // the view's width while its distance from the top stays fixed.
    keyLine_ = UXView::initWithFrame({0, statusBarHeight(), root.bounds().width(), 0.5});
    keyLine_->setAutoresizingMask(static_cast<UXViewAutoresizing>(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                                  uint64_t(UXViewAutoresizing::FlexibleBottomMargin)));
    keyLine_->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, 0.33));
    keyLine_->setAlpha(0);
    root.addSubview(keyLine_);
    resignObserver_ = KQNotificationCenter::defaultCenter().addObserver<YBCardCollectionViewController>(
        weak, UXApplicationWillResignActiveNotification, nullptr, nullptr,
        [](YBCardCollectionViewController& controller, const KQNotification&) { controller.screenLocked(); });
    configureCollectionView();
}

void YBCardCollectionViewController::viewWillAppear(bool animated)
{
    UXApplication::sharedApplication()->_setBackgroundStyle(kYBCardListBackgroundStyle);
    backgroundSetupComplete_ = true;
    YBAbstractCollectionViewController::viewWillAppear(animated);
}

// Does the work that must wait until the list is on screen: a late background style, the preview
// registration, and a mode change left over from earlier.
void YBCardCollectionViewController::viewDidAppear(bool animated)
{
    if (!backgroundSetupComplete_) {
        UXApplication::sharedApplication()->_setBackgroundStyle(kYBCardListBackgroundStyle);
        backgroundSetupComplete_ = true;
    }
    YBAbstractCollectionViewController::viewDidAppear(animated);
    // Registration happens once, at the first appearance. The context is kept across later ones,
    // so the list does not register twice for the same view.
    if (!previewing_)
        previewing_ = UXPreviewingContext::registerForPreviewing(
            std::static_pointer_cast<UXViewControllerPreviewingDelegate>(cardSelf()), view());
    // An end mode of -1 means that nothing is pending. Otherwise the visible cells that have a
    // city are given that city again with the end mode, and both marks are cleared so that the
    // next appearance does not repeat it.
    if (updateIsNeeded() && endMode() >= 0) {
        for (const auto& cell : collectionView()->visibleCells())
            if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->city())
                weather->setCityAndMode(weather->city(), endMode());
        setUpdateIsNeeded(false);
        setEndMode(-1);
    }
}

void YBCardCollectionViewController::viewWillDisappear(bool animated)
{
    YBAbstractCollectionViewController::viewWillDisappear(animated);
    // The confirmation is closed without animation, as the list is already leaving the screen.
    _cancelDeletion(false);
    endClockUpdates();
}

void YBCardCollectionViewController::viewDidDisappear(bool animated)
{
    YBAbstractCollectionViewController::viewDidDisappear(animated);
    // Gives back the plain style 0. Lowering the flag makes the next appearance set the list's
    // style again.
    UXApplication::sharedApplication()->_setBackgroundStyle(0);
    backgroundSetupComplete_ = false;
}

void YBCardCollectionViewController::viewWillLayoutSubviews()
{
    YBAbstractCollectionViewController::viewWillLayoutSubviews();
    // The footer is as wide as the view, so its size is renewed on each layout pass and not just
    // at creation.
    cardLayout_->setFooterReferenceSize({view()->bounds().width(), YBWeatherCollectionFooterViewCell::preferredHeight()});
}

// MARK: - Collection view

void YBCardCollectionViewController::configureCollectionView()
{
    YBAbstractCollectionViewController::configureCollectionView();
    if (auto* collection = collectionViewIfLoaded()) {
        collection->setDelegate(cardSelf());
        collection->setAlwaysBounceHorizontal(false);
        collection->setAlwaysBounceVertical(true);
        collection->setPagingEnabled(false);
        (void)collection->panGestureRecognizer();
    }
    // Harmless when this method runs again, since beginClockUpdates keeps a timer that already
    // exists.
    beginClockUpdates();
}

void YBCardCollectionViewController::orderSubviews()
{
    YBAbstractCollectionViewController::orderSubviews();
    auto& root = *view();
    // Raises the shadow first and the key line second, so the line ends up above the shadow. Each
    // is moved only while it is a direct child of the root view.
    if (statusBarShadow() && statusBarShadow()->superview().get() == &root) root.bringSubviewToFront(statusBarShadow());
    if (keyLine_ && keyLine_->superview().get() == &root) root.bringSubviewToFront(keyLine_);
}

std::shared_ptr<UXCollectionViewCell> YBCardCollectionViewController::collectionViewCellForItemAtIndexPath(
    UXCollectionView& view, UXIndexPath indexPath)
{
    auto cell = YBAbstractCollectionViewController::collectionViewCellForItemAtIndexPath(view, indexPath);
    if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell)) {
        // The city view is given the safe area of the controller's whole view, since a single card
        // does not cover the screen and cannot stand for it.
        if (weather->cityView()) weather->cityView()->setSafeAreaLayoutFrame(this->view()->safeAreaLayoutGuide()->layoutFrame());
        weather->setTextTopMargin(cardLayout_->textTopMarginForItemAtIndexPath(indexPath));
        weather->setShouldStackView(shouldStackCityInCard());
    }
    return cell;
}

void YBCardCollectionViewController::configureCellWithLayoutAttributes(YBWeatherCollectionViewCell& cell,
                                                                       const UXLayoutAttributesRef& attributes)
{
    if (cell.cityView()) cell.cityView()->setSafeAreaLayoutFrame(view()->safeAreaLayoutGuide()->layoutFrame());
    YBAbstractCollectionViewController::configureCellWithLayoutAttributes(cell, attributes);
    cell.setShouldStackView(shouldStackCityInCard());
    // Without attributes there is no index path to ask the layout about, so only the safe area,
    // the base configuration and the stacking are applied.
    if (!attributes) return;
    cell.setTextTopMargin(cardLayout_->textTopMarginForItemAtIndexPath(attributes->indexPath()));
    // During a reorder the parallax follows the item's frame in the layout and the current scroll
    // offset. The final false marks the value as an ordinary offset, not one belonging to a
    // transition.
    if (cardLayout_->isReordering())
        cell.setParallaxOffsetIsTransitionOffset(
            YBWeatherCellParallaxOffset(cardLayout_->frameForItem(attributes->indexPath().item()), collectionView()->contentOffset().y),
            false);
}

std::shared_ptr<UXCollectionReusableView> YBCardCollectionViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UXCollectionView& view, const std::string& kind, UXIndexPath indexPath)
{
    auto supplementary = YBAbstractCollectionViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(view, kind, indexPath);
    if (auto footer = kq::as<YBWeatherCollectionFooterViewCell>(supplementary); footer && kind == UXCollectionElementKindSectionFooter) {
        footer->setDelegate(std::static_pointer_cast<YBWeatherCollectionFooterViewCellDelegate>(cardSelf()));
        // updateAddButtonState does nothing while there is no footer, so a change in the number of
        // cities may have passed the button by. Setting it whenever a footer is supplied brings it
        // up to date.
        updateAddButtonState();
    }
    return supplementary;
}

std::shared_ptr<UXCollectionView> YBCardCollectionViewController::collectionViewForLayout(const YBCardLayout&)
{
    // The layout may ask before the view is loaded. It then gets null, and the question does not
    // reach collectionView().
    return isViewLoaded() ? collectionView() : nullptr;
}

// Chooses a cell's mode from the running transition and from whether the cell is its pivot. With
// the pivot at item 3, transition mode 1 gives item 3 mode 2 and the others 0, and transition mode
// 2 gives item 3 mode 3 and the others 1. With no transition the answer is 1. Without a delegate
// or a pivot, no cell counts as the pivot.
int64_t YBCardCollectionViewController::weatherModeForCellAtIndexPath(YBWeatherCollectionViewCell&, UXIndexPath indexPath)
{
    const uint64_t mode = transitionMode();
    auto delegate = transitionDelegate();
    auto pivot = delegate ? delegate->transitionPivotIndexPathForCollectionViewController(*this) : std::nullopt;
    const bool isPivot = pivot && pivot->item() == indexPath.item();
    if (mode == 1) return isPivot ? 2 : 0;
    if (mode == 2) return isPivot ? 3 : 1;
    return 1;
}

void YBCardCollectionViewController::setCities(CityList list)
{
    // The count is taken before the base class replaces the list, as it could not be compared
    // afterwards. Replacing cities by equally many others leaves the add button alone, but
    // stacking and insets are worked out each time.
    const size_t before = cities().size();
    YBAbstractCollectionViewController::setCities(std::move(list));
    if (cities().size() != before) updateAddButtonState();
    cardLayout_->setShouldStackCityView(shouldStackCityInCard());
    updateCollectionViewInsets();
}

std::shared_ptr<YBWeatherCollectionFooterViewCell> YBCardCollectionViewController::footer() const
{
    return kq::as<YBWeatherCollectionFooterViewCell>(footerCell());
}

void YBCardCollectionViewController::setFooterEnabled(bool enabled)
{
    if (auto cell = footer()) cell->setUserInteractionEnabled(enabled);
}

void YBCardCollectionViewController::updateAddButtonState()
{
    // The comparison is strict: with one city fewer than the maximum the button still works, and
    // on reaching the maximum it is disabled. The size is cast so that both sides are signed.
    if (auto cell = footer(); cell && cell->addButton())
        cell->addButton()->setEnabled(int64_t(cities().size()) < kMaxAllowedCitiesCount);
}

void YBCardCollectionViewController::updateCollectionViewInsets()
{
    if (!isViewLoaded()) return;
    // An empty list is pushed down by the height of the status bar. As soon as there is a city the
    // inset is zero, and the cards reach the top of the view.
    collectionView()->setContentInset(cities().empty() ? UXEdgeInsets{statusBarHeight(), 0, 0, 0} : UXEdgeInsets{});
}

void YBCardCollectionViewController::scrollViewDidScroll(UXView&)
{
    YBAbstractCollectionViewController::scrollViewDidScroll();
    // The key line keeps its present state while the list is empty or a transition runs, because
    // the scroll offset then says nothing useful about cards under the status bar.
    if (cities().empty() || transitionMode() != 0 || !keyLine_) return;
    const double alpha = keyLine_->alpha();
    if (UXApplication::sharedApplication()->isStatusBarHidden()) {
        if (alpha > 0) showKeyLine(false);
        return;
    }
    // The line belongs to offsets of 20 points and more: 20 shows it, 19.5 hides it. The alpha
    // tests skip the animation when the line is already there, so at offset 300 with alpha 1
    // nothing is started.
    const float y = float(collectionView()->contentOffset().y);
    if (y >= 20.0f && alpha < 1) showKeyLine(true);
    else if (y < 20.0f && alpha > 0) showKeyLine(false);
}

void YBCardCollectionViewController::showKeyLine(bool show)
{
    // The animation captures this copy, which keeps the line itself alive and does not depend on
    // the controller.
    auto line = keyLine_;
    if (!line) return;
    UXView::animateWithDurationDelayOptions(0.2, 0,
                                            UXViewAnimationOptions::BeginFromCurrentState |
                                                UXViewAnimationOptions::AllowUserInteraction,
                                            [line, show] { line->setAlpha(show ? 1 : 0); });
}

// MARK: - Clock

void YBCardCollectionViewController::beginClockUpdates()
{
    if (heartbeat_) return;
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    // Run-loop timers fire while the list scrolls too.
    heartbeat_ = KQTimer::scheduledTimer(1.0, true, [weak](const KQTimerRef&) {
        if (auto controller = weak.lock()) controller->updateTimeLabels();
    });
}

void YBCardCollectionViewController::endClockUpdates()
{
    if (heartbeat_) heartbeat_->invalidate();
    // Clearing the pointer matters as much as stopping the timer, because beginClockUpdates takes
    // a non-null heartbeat_ for a running clock and would not start another.
    heartbeat_.reset();
}

void YBCardCollectionViewController::updateTimeLabels()
{
    KQNotificationCenter::defaultCenter().postNotificationName(kYBUpdateClockNotifications, this);
}

// MARK: - Size changes

void YBCardCollectionViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                                       const UXTransitionCoordinatorRef& coordinator)
{
    YBAbstractCollectionViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    auto window = view()->window();
    // Without a coordinator there is nothing to animate alongside, and a window that already has
    // the new size needs no change. In both cases only the base class has been told.
    if (!coordinator || (window && window->bounds().size == size)) return;
    willTransitionToSize(size);
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    coordinator->animateAlongsideTransitionCompletion(
        [weak, size](const UXViewControllerTransitionCoordinator&) {
            if (auto controller = weak.lock()) {
                controller->animateTransitionToSize(size);
                controller->updateCollectionViewInsets();
            }
        },
        [weak, size](const UXViewControllerTransitionCoordinator&) {
            if (auto controller = weak.lock()) controller->didTransitionToSize(size);
        });
}

// Runs inside the coordinator's animation. The visible cells get layout options and backgrounds
// for the new size first, and then the layout is thrown away and rebuilt.
void YBCardCollectionViewController::animateTransitionToSize(GRSize size)
{
    auto& collection = *collectionView();
    for (const auto& cell : collection.visibleCells())
        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell)) {
            if (weather->cityView())
                weather->cityView()->setLayoutOptions(YBWeatherCityViewLayoutOptions::initWithViewSize(size, traitCollection()));
            if (weather->background()) weather->background()->transitionToSize(size);
        }
    cardLayout_->invalidateLayout();
    // Laying out at once places the new card frames within the running animation. Left to a later
    // pass, they would change outside it.
    collection.layoutIfNeeded();
    // The new layout can leave the list at another offset, so the key line is judged again.
    scrollViewDidScroll(collection);
}

void YBCardCollectionViewController::restack()
{
    // Calls the base version by name to set the same cities again. The override would also refresh
    // the add button and the insets, which the unchanged list does not need here.
    YBAbstractCollectionViewController::setCities(cities());
    cardLayout_->setShouldStackCityView(shouldStackCityInCard());
}

void YBCardCollectionViewController::didTransitionToSize(GRSize)
{
    restack();
    cardLayout_->setFooterReferenceSize({view()->bounds().width(), YBWeatherCollectionFooterViewCell::preferredHeight()});
    cardLayout_->invalidateLayout();
}

// MARK: - Touches and deletion

bool YBCardCollectionViewController::_isEditing()
{
    // There is no separate editing flag: the list counts as editing while a visible cell shows its
    // delete confirmation. A cell that is not visible does not count.
    if (!isViewLoaded()) return false;
    for (const auto& cell : collectionView()->visibleCells())
        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->isShowingDeleteUI()) return true;
    return false;
}

void YBCardCollectionViewController::tappedOverviewCell(UXGestureRecognizer& recognizer)
{
    auto& collection = *collectionView();
    auto path = collection.indexPathForItemAtPoint(recognizer.locationInView(&collection));
    // While a confirmation is open, a tap only closes it. The recognizer is failed and no city is
    // shown, even if the tap hit a card.
    if (_isEditing()) {
        _cancelDeletion(true);
        recognizer.fail();
        return;
    }
    if (!path) return;
    if (auto delegate = delegate_.lock()) delegate->cardCollectionViewControllerShowCityAtIndex(*this, path->item());
}

bool YBCardCollectionViewController::gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer& recognizer,
                                                                         const UXTouch& touch) const
{
    // Only the tap is filtered; other recognizers that ask get every touch. With a confirmation
    // open, touches outside its delete button still go to the tap, so that tappedOverviewCell can
    // close it.
    if (&recognizer != tap_.get()) return true;
    auto* collection = collectionViewIfLoaded();
    if (!collection) return true;
    auto self = const_cast<YBCardCollectionViewController*>(this);
    if (!self->_isEditing()) return true;
    auto path = collection->indexPathForItemAtPoint(touch.locationInView(collection));
    if (!path) return true;
    auto cell = kq::as<YBWeatherCollectionViewCell>(collection->cellForItemAtIndexPath(*path));
    // The open confirmation's delete button takes its own tap.
    return !(cell && cell->deleteButton() && touch.view() == cell->deleteButton());
}

// Follows one swipe from start to end. Began records the start point and the item, Changed moves
// that cell, and the end either leaves the confirmation open with a way to cancel it or closes the
// cell again.
void YBCardCollectionViewController::deleteSwiping(UXGestureRecognizer& recognizer)
{
    auto& collection = *collectionView();
    switch (recognizer.state()) {
    case UXGestureRecognizerState::Began: {
        const GRPoint point = recognizer.locationInView(&collection);
        auto path = collection.indexPathForItemAtPoint(point);
        // A swipe that starts beside the cards is given row 0. With local weather enabled it is
        // therefore refused like one on the first card. Otherwise it goes on with an empty
        // swipingIndexPath_, and Changed returns without moving anything.
        const int64_t row = path ? path->item() : 0;
        // With local weather enabled the first row cannot be swiped away. A swipe during an open
        // confirmation closes that one and does not begin another.
        if (_isEditing() || (WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled() && row == 0)) {
            _cancelDeletion(true);
            recognizer.fail();
            return;
        }
        swipePoint_ = point;
        swipingIndexPath_ = path;
        if (path)
            if (auto cell = kq::as<YBWeatherCollectionViewCell>(collection.cellForItemAtIndexPath(*path))) cell->beginTracking();
        break;
    }
    case UXGestureRecognizerState::Changed: {
        if (!swipingIndexPath_) return;
        if (auto cell = kq::as<YBWeatherCollectionViewCell>(collection.cellForItemAtIndexPath(*swipingIndexPath_))) {
            cell->setDelegate(cardSelf());
            // The offset is measured from the start point and not from the last report: a finger
            // that went down at x 300 and is now at 220 gives -80.
            cell->swipeByOffset(recognizer.locationInView(&collection).x - swipePoint_.x);
        }
        break;
    }
    case UXGestureRecognizerState::Ended:
    case UXGestureRecognizerState::Cancelled: {
        auto cell = swipingIndexPath_ ? kq::as<YBWeatherCollectionViewCell>(collection.cellForItemAtIndexPath(*swipingIndexPath_))
                                      : nullptr;
        // The cell itself says whether the swipe went far enough to open the confirmation. A
        // cancelled gesture is judged the same way as a finished one.
        if (cell && cell->isShowingDeleteUI()) {
            // The vertical pan is created once and reused. It is attached to the list only while a
            // confirmation is open, so that ordinary scrolling is not watched by it.
            if (!cancelDelete_) {
                std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
                cancelDelete_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& pan) {
                    if (auto controller = weak.lock()) controller->cancelDeletion(pan);
                });
                cancelDelete_->setAxis(UXPanGestureRecognizer::Axis::Vertical);
            }
            collection.addGestureRecognizer(cancelDelete_);
            // The footer is blocked while the confirmation is open. Each path that closes it must
            // enable the footer again, as _cancelDeletion does.
            setFooterEnabled(false);
        } else {
            if (cell) cell->showDeleteUIAnimated(false, true);
            if (cancelDelete_) collection.removeGestureRecognizer(cancelDelete_);
            setFooterEnabled(true);
        }
        // Forgets the item, so that the path of a finished swipe cannot be applied to a list that
        // has changed since.
        swipingIndexPath_.reset();
        break;
    }
    default: break;
    }
}

void YBCardCollectionViewController::cancelDeletion(UXGestureRecognizer&) { _cancelDeletion(true); }

// Closes the open confirmation and undoes what deleteSwiping set up for it. The recognizer and the
// footer are restored even when no visible cell shows a confirmation, for instance after the cell
// has scrolled away.
void YBCardCollectionViewController::_cancelDeletion(bool animated)
{
    if (!isViewLoaded()) return;
    auto& collection = *collectionView();
    // Stopping at the first match is enough, because deleteSwiping does not begin a swipe while a
    // visible confirmation is open.
    for (const auto& cell : collection.visibleCells())
        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->isShowingDeleteUI()) {
            weather->showDeleteUIAnimated(false, animated);
            break;
        }
    if (cancelDelete_) collection.removeGestureRecognizer(cancelDelete_);
    setFooterEnabled(true);
}

void YBCardCollectionViewController::animateDeletionOfRowWithCell(YBWeatherCollectionViewCell& cell)
{
    auto collection = collectionView();
    auto path = collection->indexPathForCell(cell);
    if (!path) return;
    // The layout has to know which item is going before the batch update starts, since it is asked
    // for positions during the update.
    cardLayout_->setDeleteIndexPath(path);
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    const int64_t row = path->item();
    // The city is removed by the delegate inside the update block, so the change of data and the
    // animation belong together. The row was stored beforehand, as the cell's index path may no
    // longer hold by then. The completion restores the footer, the button and the key line for the
    // shorter list.
    collection->performBatchUpdatesCompletion(
        [weak, row] {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate_.lock()) delegate->cardCollectionViewControllerDeleteCityAtIndex(*self, row);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            self->setFooterEnabled(true);
            self->updateAddButtonState();
            self->_cancelDeletion(true);
            self->scrollViewDidScroll(*self->collectionView());
        });
}

void YBCardCollectionViewController::animateShowingLocationPicker()
{
    if (auto delegate = delegate_.lock()) delegate->cardCollectionViewControllerShowCityPickerAnimated(*this, true);
}

bool YBCardCollectionViewController::canStartTransitionToMode(uint64_t mode)
{
    // The attempt that meets an open confirmation is spent on closing it. A later attempt goes on
    // to the base class's own conditions.
    if (_isEditing()) {
        _cancelDeletion(true);
        return false;
    }
    return YBAbstractCollectionViewController::canStartTransitionToMode(mode);
}

// MARK: - Previews

void YBCardCollectionViewController::setPreviewRecognizerEnabled(bool enabled)
{
    // Before the first viewDidAppear there is no previewing context, so a call made that early has
    // no effect and is not remembered.
    if (previewing_) previewing_->previewingGestureRecognizer()->setEnabled(enabled);
}

std::shared_ptr<UXViewController> YBCardCollectionViewController::previewingContextViewControllerForLocation(
    UXPreviewingContext&, GRPoint location)
{
    auto& collection = *collectionView();
    auto path = collection.indexPathForItemAtPoint(view()->convertPointToView(location, &collection));
    if (!path) return nullptr;
    auto preview = previewViewControllerForItemAtIndexPath(*path);
    // Remembered for previewingContextWillPresentViewController, which is not told the item. A
    // refused preview clears it, so no earlier path stays behind.
    previewIndexPath_ = preview ? path : std::nullopt;
    return preview;
}

std::shared_ptr<YBPageCollectionViewController> YBCardCollectionViewController::previewViewControllerForItemAtIndexPath(
    UXIndexPath indexPath)
{
    auto cell = kq::as<YBWeatherCollectionViewCell>(collectionView()->cellForItemAtIndexPath(indexPath));
    if (!cell || !cell->city()) return nullptr;
    // Builds a page holding just this cell's city. The views and the collection view are set up
    // before the city is handed over. previewingContextCommitViewController later finds the city
    // again at the front of this one-item list.
    previewViewController_ = YBPageCollectionViewController::init();
    previewViewController_->setupViews();
    previewViewController_->configureCollectionView();
    previewViewController_->resetAssetLoaderDelegate();
    previewViewController_->setCities({cell->city()});
    previewViewController_->setActiveCity(cell->city());
    return previewViewController_;
}

void YBCardCollectionViewController::setConditionAnimationsPaused(bool paused)
{
    for (const auto& cell : collectionView()->visibleCells())
        if (auto weather = kq::as<YBWeatherCollectionViewCell>(cell); weather && weather->background())
            weather->background()->setConditionAnimationPaused(paused);
}

void YBCardCollectionViewController::willPresentPreviewViewControllerForItemAtIndexPath(const std::shared_ptr<UXViewController>&,
                                                                                       UXIndexPath)
{
    setConditionAnimationsPaused(true);
}

void YBCardCollectionViewController::previewingContextWillPresentViewController(UXPreviewingContext&,
                                                                                const std::shared_ptr<UXViewController>& preview)
{
    willPresentPreviewViewControllerForItemAtIndexPath(preview, previewIndexPath_.value_or(UXIndexPath{}));
}

void YBCardCollectionViewController::previewingContextCommitViewController(UXPreviewingContext&,
                                                                           const std::shared_ptr<UXViewController>& preview)
{
    auto page = kq::as<YBPageCollectionViewController>(preview);
    // The city is taken from the page and looked up in the current list, so the index is right
    // even if the order changed while the preview was showing.
    std::shared_ptr<City> city = page && !page->cities().empty() ? page->cities().front() : nullptr;
    previewViewController_.reset();
    const int64_t index = YBIndexOfCity(cities(), city);
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    // Showing the city waits for a later turn of the main queue, after this callback has returned.
    // The controller may be gone by then, hence the weak pointer.
    KQQueue::main()->async([weak, index] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->cardCollectionViewControllerShowCityAtIndexAnimated(*self, index, false);
    });
}

void YBCardCollectionViewController::previewingContextDidDismissViewControllerCommitting(
    UXPreviewingContext&, const std::shared_ptr<UXViewController>&, bool committing)
{
    setConditionAnimationsPaused(false);
    // The call above reaches only the visible cells of the list. A card being dragged is drawn by
    // its own view, so its background has to be resumed separately.
    if (isReordering() && draggedView_ && draggedView_->backgroundView())
        draggedView_->backgroundView()->setConditionAnimationPaused(false);
    if (auto delegate = delegate_.lock()) delegate->cardCollectionViewControllerPreviewDidDismiss();
    // After a commit the page was already released in previewingContextCommitViewController; only
    // a plain dismissal still has to drop it.
    if (!committing) previewViewController_.reset();
}

KQ_REGISTER_CLASS(YBCardCollectionViewController)
