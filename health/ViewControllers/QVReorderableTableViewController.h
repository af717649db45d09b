#pragma once

// A one-section table whose rows the user reorders directly: press and hold
// a row, a lifted snapshot follows the finger, the row moves one place at a
// time as the finger passes, and the table scrolls by itself near its top and
// bottom edges. The data behind the rows is the delegate's: it hears the
// start, every move (before the table moves the rows) and the end. Row
// heights are the table delegate's. Main thread.

#include <memory>
#include <optional>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXFeedbackGenerator.h"
#include "platform/ui/UXGestureRecognizer.h"

class QVReorderableTableViewController;

class QVReorderableTableViewControllerDelegate {
public:
    virtual ~QVReorderableTableViewControllerDelegate() = default;
    virtual void tableViewControllerReorderingDidBeginAtIndexPath(QVReorderableTableViewController& controller,
                                                                 UXIndexPath indexPath) = 0;
    virtual void tableViewControllerRowDidMoveFromIndexPathToIndexPath(QVReorderableTableViewController& controller,
                                                                      UXIndexPath from, UXIndexPath to) = 0;
    virtual void reorderingDidFinishForTableViewController(QVReorderableTableViewController& controller) = 0;
};

class QVReorderableTableViewController : public XJTableViewController {
    KQ_CLASS(QVReorderableTableViewController, XJTableViewController)

public:
    // The edge zones are this part of the table's height; the speed there is at most this many points a frame.
    static constexpr double kEdgeZoneFraction = 0.2;
    static constexpr double kSpeedScale = 20;
    static constexpr double kMaximumSpeed = 15;
    // How far below the content's end the snapshot still follows.
    static constexpr double kFollowMargin = 50;
    static constexpr double kLiftDuration = 0.25, kSettleDuration = 0.3, kHoldDuration = 0.15;
    static constexpr double kLiftScale = 1.05;

    static std::shared_ptr<QVReorderableTableViewController> initWithStyle(UXTableViewStyle style);
    // Raises KQInvalidArgumentException "The -%@ method is not available on %@".
    static std::shared_ptr<QVReorderableTableViewController> initWithLayoutNameBundle(std::optional<std::string> name,
                                                                                     std::shared_ptr<KQObject> bundle);
    // The base's initialiser only: no recogniser, so no reordering.
    static std::shared_ptr<QVReorderableTableViewController> initWithCoder();

    virtual void willBeginReordering() {}
    virtual void didEndReordering() {}
    void setReordering(bool reordering);
    bool isReordering() const { return reordering_; }
    std::shared_ptr<QVReorderableTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVReorderableTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    double draggingViewOpacity() const { return draggingViewOpacity_; }
    void setDraggingViewOpacity(double opacity) { draggingViewOpacity_ = opacity; }

    const std::shared_ptr<UXLongPressGestureRecognizer>& longPressRecognizer() const { return longPressRecognizer_; }
    const std::shared_ptr<UXDisplayLink>& scrollTimer() const { return scrollTimer_; }
    const std::shared_ptr<UXView>& draggingView() const { return draggingView_; }
    double scrollSpeed() const { return scrollSpeed_; }
    const std::optional<UXIndexPath>& currentIndexPath() const { return currentIndexPath_; }

    // The steps, in the order a drag takes them. Locations are the touch's, in
    // the table's content (the view's coordinates plus the content offset).
    void _longPressFired(UXGestureRecognizer& recognizer);
    void _beginPressAndHoldGestureWithRecognizer(UXGestureRecognizer& recognizer);
    void _recognizerPanned(UXGestureRecognizer& recognizer);
    void _recognizerEnded(UXGestureRecognizer& recognizer);
    void _cancelLongPress();
    void _scrollTimerFired(UXDisplayLink& link);
    void _activateScrollTimer();
    void _deactivateScrollTimer();
    int64_t _numberOfRows();
    UXIndexPath _targetIndexPathWithHeightYPosition(double height, double y);
    double _heightForRowAtIndexPath(UXIndexPath path);
    void _updateCurrentIndexIfNecessary(GRPoint location);
    void _performTableViewUpdatesWithBlock(const std::function<void()>& block);
    void _alertDelegateDidBeginReordering(UXIndexPath path);
    void _alertDelegateDidMoveFromIndexPathToIndexPath(UXIndexPath from, UXIndexPath to);
    void _alertDelegateDidEndReordering();
    // Where the recogniser's touch is in the table's content.
    GRPoint _touchLocation(const UXGestureRecognizer& recognizer);

protected:
    QVReorderableTableViewController() = default;
    void _initReorderableWithStyle(UXTableViewStyle style);

private:
    std::shared_ptr<UXLongPressGestureRecognizer> longPressRecognizer_;
    std::shared_ptr<UXDisplayLink> scrollTimer_;
    std::shared_ptr<UXView> draggingView_;
    double scrollSpeed_ = 0;
    std::optional<UXIndexPath> currentIndexPath_;
    bool reordering_ = false;
    std::weak_ptr<QVReorderableTableViewControllerDelegate> delegate_;
    double draggingViewOpacity_ = 1.0;
};
