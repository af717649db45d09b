/*
 * Declares the card list's controller and the interface through which it asks its owner to act on
 * the cities. The controller holds one reorderable layout, returns that same object from
 * makeLayout and reads the drag state from it. A long press enters at longTapped and runs through
 * private steps that share the floating copy, its two position constraints, the last finger
 * position and the autoscroll timer. Those steps do not reorder the cities themselves: each change
 * of slot goes to the delegate while the drag is still running.
 */
#pragma once

// The saved cities as a vertical list of cards with the add-city footer: it
// turns taps, swipes to delete and the footer's add button into requests to
// the container, runs the once-a-second clock, keeps the key line under the
// status bar and the window background style of the list.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXPreviewing.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "weather/citypage/YBWeatherCollectionFooterViewCell.h"
#include "weather/shell/YBCardLayouts.h"
#include "weather/shell/YBCollectionControllers.h"
#include "weather/shell/YBPageCollectionViewController.h"

class YBCardCollectionViewController;

class YBCardCollectionViewControllerDelegate {
public:
    virtual ~YBCardCollectionViewControllerDelegate() = default;
    virtual void cardCollectionViewControllerShowCityAtIndex(YBCardCollectionViewController& controller, int64_t index) = 0;
    virtual void cardCollectionViewControllerShowCityAtIndexAnimated(YBCardCollectionViewController& controller,
                                                                     int64_t index, bool animated) = 0;
    virtual void cardCollectionViewControllerShowCityPickerAnimated(YBCardCollectionViewController& controller,
                                                                    bool animated) = 0;
    // Can arrive many times in one drag, once for each slot the card takes. a is the slot it
    // leaves and b the one it takes, so a fast finger may send 1 and 4 with nothing for the slots
    // between.
    virtual void cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(YBCardCollectionViewController& controller,
                                                                                int64_t a, int64_t b) = 0;
    // Sent after the layout has left reorder mode and the floating copy is gone, and only if the
    // card rests in another slot than the one it was lifted from.
    virtual void cardCollectionViewControllerDidFinishReorder(YBCardCollectionViewController& controller) = 0;
    virtual void cardCollectionViewControllerDeleteCityAtIndex(YBCardCollectionViewController& controller, int64_t index) = 0;
    virtual void cardCollectionViewControllerPreviewDidDismiss() = 0;
};

// The application's window background style while the list is on screen.
inline constexpr int64_t kYBCardListBackgroundStyle = 5;

class YBCardCollectionViewController : public YBAbstractCollectionViewController,
                                       public YBCardLayoutDelegate,
                                       public YBWeatherCollectionFooterViewCellDelegate,
                                       public UXGestureRecognizerDelegate,
                                       public UXScrollViewDelegate,
                                       public UXViewControllerPreviewingDelegate {
    KQ_CLASS(YBCardCollectionViewController, YBAbstractCollectionViewController)

public:
    static std::shared_ptr<YBCardCollectionViewController> init();
    ~YBCardCollectionViewController() override;

    std::shared_ptr<YBCardCollectionViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Only a weak reference is kept, so the caller must own the delegate. Once it is gone the drag
    // steps skip their reports and carry on.
    void setDelegate(const std::shared_ptr<YBCardCollectionViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<YBReorderableCardLayout>& cardLayout() const { return cardLayout_; }
    // A card drag in progress.
    bool isReordering() const { return cardLayout_->isReordering(); }
    void _setReordering(bool reordering);
    const std::shared_ptr<UXView>& multiCityKeyLine() const { return keyLine_; }
    const KQTimerRef& timeHeartbeat() const { return heartbeat_; }
    const std::shared_ptr<UXTapGestureRecognizer>& tapRecognizer() const { return tap_; }
    const std::shared_ptr<UXPanGestureRecognizer>& deleteSwipeRecognizer() const { return deleteSwipe_; }
    const std::shared_ptr<UXPanGestureRecognizer>& cancelDeleteRecognizer() const { return cancelDelete_; }
    bool shouldStackCityInCell() const { return shouldStackCityInCard(); }

    void setCities(CityList cities) override;
    void updateAddButtonState();
    void updateCollectionViewInsets();
    void showKeyLine(bool show);
    void beginClockUpdates();
    void endClockUpdates();
    void updateTimeLabels();
    int64_t weatherModeForCellAtIndexPath(YBWeatherCollectionViewCell& cell, UXIndexPath indexPath) override;
    bool canStartTransitionToMode(uint64_t mode) override;

    // Touches and deletion.
    void tappedOverviewCell(UXGestureRecognizer& recognizer);
    void deleteSwiping(UXGestureRecognizer& recognizer);
    void cancelDeletion(UXGestureRecognizer& recognizer);
    void _cancelDeletion(bool animated);
    bool _isEditing();
    void animateDeletionOfRowWithCell(YBWeatherCollectionViewCell& cell) override;
    void animateShowingLocationPicker() override;
    // Reordering by long press.
    void longTapped(UXGestureRecognizer& recognizer);
    void _swapCellsIfNecessary();
    void _autoscroll(const KQTimerRef& timer);
    void _stopAutoscrollTimer();
    // With animated false the card is dropped within the call and the press is cancelled; with
    // true the handover waits for the settling animation to complete.
    void endDragGestureAnimated(UXGestureRecognizer& recognizer, bool animated);
    // A screen lock drops a dragged card at once.
    void screenLocked();
    const std::shared_ptr<UXLongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }
    const std::shared_ptr<YBPlaceholderCell>& draggedView() const { return draggedView_; }
    const KQTimerRef& autoscrollTimer() const { return autoscrollTimer_; }
    int64_t initialDragIndex() const { return initialDragIndex_; }

    // Previews.
    std::shared_ptr<YBPageCollectionViewController> previewViewControllerForItemAtIndexPath(UXIndexPath indexPath);
    void willPresentPreviewViewControllerForItemAtIndexPath(const std::shared_ptr<UXViewController>& preview, UXIndexPath indexPath);
    const std::shared_ptr<UXPreviewingContext>& previewing() const { return previewing_; }
    const std::shared_ptr<YBPageCollectionViewController>& previewViewController() const { return previewViewController_; }
    std::shared_ptr<UXViewController> previewingContextViewControllerForLocation(UXPreviewingContext& context,
                                                                                GRPoint location) override;
    void previewingContextWillPresentViewController(UXPreviewingContext& context,
                                                    const std::shared_ptr<UXViewController>& preview) override;
    void previewingContextCommitViewController(UXPreviewingContext& context,
                                               const std::shared_ptr<UXViewController>& preview) override;
    void previewingContextDidDismissViewControllerCommitting(UXPreviewingContext& context,
                                                            const std::shared_ptr<UXViewController>& preview,
                                                            bool committing) override;

    // Size changes.
    void willTransitionToSize(GRSize size) { (void)size; }
    void animateTransitionToSize(GRSize size);
    void didTransitionToSize(GRSize size);

    // Toolkit overrides.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& coordinator) override;
    void configureCollectionView() override;
    void orderSubviews() override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath indexPath) override;
    void configureCellWithLayoutAttributes(YBWeatherCollectionViewCell& cell, const UXLayoutAttributesRef& attributes) override;
    std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UXCollectionView& view, const std::string& kind, UXIndexPath indexPath) override;
    // Lets the card layout find its view while it is not installed in one;
    // YBCardLayout::collectionView asks here only then.
    std::shared_ptr<UXCollectionView> collectionViewForLayout(const YBCardLayout& layout) override;
    void scrollViewDidScroll(UXView& scrollView) override;
    bool gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer& recognizer, const UXTouch& touch) const override;

protected:
    YBCardCollectionViewController() = default;
    bool horizontal() const override { return false; }
    std::shared_ptr<UXCollectionViewLayout> makeLayout() override { return cardLayout_; }

private:
    // Relies on shared_from_this, so the object must already be held by a shared_ptr: do not call
    // it from the constructor or destructor. The drag code turns the result into a weak reference,
    // so that its timer and animation blocks do not keep the controller alive.
    std::shared_ptr<YBCardCollectionViewController> cardSelf()
    {
        return std::static_pointer_cast<YBCardCollectionViewController>(shared_from_this());
    }
    std::shared_ptr<YBWeatherCollectionFooterViewCell> footer() const;
    void setFooterEnabled(bool enabled);
    void restack();
    // Switched off as a press begins and back on when that press is refused or ends, so the
    // preview gesture does not compete with a drag.
    void setPreviewRecognizerEnabled(bool enabled);
    void setConditionAnimationsPaused(bool paused);
    void pressBegan(UXGestureRecognizer& recognizer);
    void pressChanged();
    void placeDraggedView(GRPoint centre);
    GRPoint draggedCentreForPanPoint(GRPoint point);

    std::weak_ptr<YBCardCollectionViewControllerDelegate> delegate_;
    // Must be set before isReordering or a drag step runs, as they use it directly. The drag code
    // and the collection view have to act on this one object, or their indices would part.
    std::shared_ptr<YBReorderableCardLayout> cardLayout_;
    std::shared_ptr<UXView> keyLine_;
    KQTimerRef heartbeat_;
    std::shared_ptr<UXTapGestureRecognizer> tap_;
    std::shared_ptr<UXPanGestureRecognizer> deleteSwipe_;
    std::shared_ptr<UXPanGestureRecognizer> cancelDelete_;
    GRPoint swipePoint_;
    std::optional<UXIndexPath> swipingIndexPath_;
    std::shared_ptr<UXPreviewingContext> previewing_;
    std::shared_ptr<YBPageCollectionViewController> previewViewController_;
    std::optional<UXIndexPath> previewIndexPath_;
    std::shared_ptr<UXLongPressGestureRecognizer> longPress_;
    // Set from the lift until the card has settled; the animation blocks test it to see whether
    // there is still a card to move. Meanwhile it holds the background and city view taken from
    // the cell.
    std::shared_ptr<YBPlaceholderCell> draggedView_;
    // Their constants are the copy's centre, measured from the left and top of the controller's
    // view. Made and dropped together with draggedView_.
    UXLayoutConstraintRef draggedViewXPositionConstraint_;
    UXLayoutConstraintRef draggedViewYPositionConstraint_;
    // Null means that no autoscroll is running; pressChanged starts a timer only then.
    KQTimerRef autoscrollTimer_;
    // Last finger position in the list's own coordinates, so it goes stale as soon as the list
    // scrolls under a still finger.
    GRPoint panPoint_;
    // True for a press that was refused or has already been finished without animation; its later
    // reports then only turn the gestures back on. Cleared as the next press begins.
    bool longPressWasCancelled_ = false;
    // The item under the press, stored even when the press is then refused. The layout keeps its
    // own start index, and that one decides whether a finished reorder is reported.
    int64_t initialDragIndex_ = YBNotFoundIndex;
    bool backgroundSetupComplete_ = false;
    KQObserverToken resignObserver_;
};
