/*
 * Keeps a list screen in step with its table, the application's state and the text size.
 * Notifications reach handler methods through weakly bound observers, some of which are registered
 * according to whether the screen is showing. A full reload waits behind a flag until a caller
 * asks again with the table at rest, while a row reload raises a second flag that blocks both
 * kinds until a later main-queue turn. Row heights are kept while their cells are displayed and
 * serve as estimates. The empty state is the table's background view, faded in and out.
 */
#include "phone/shared/PHTableViewController.h"

#include <functional>

#include "phone/shared/PHPreferences.h"
#include "platform/core/KQSelector.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXApplicationMemoryWarning.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(PHTableViewController)
// A table screen answers its "table" by name (the performance-test hooks ask for it).
KQ_REGISTER_METHOD(PHTableViewController, "table", [](PHTableViewController& self, const KQArray&) {
    return KQValue(std::static_pointer_cast<KQObject>(self.tableView()));
})

namespace {
// The application's own, until the toolkit posts one.
constexpr const char kDidEnterBackgroundNotification[] = "UXApplicationDidEnterBackgroundNotification";
}  // namespace

std::shared_ptr<PHTableViewController> PHTableViewController::initWithStyle(UXTableViewStyle style) {
    auto controller = std::shared_ptr<PHTableViewController>(new PHTableViewController());
    controller->_initTableViewController(style);
    return controller;
}

void PHTableViewController::_initTableViewController(UXTableViewStyle style) {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    style_ = style;
    contentUnavailable_ = false;
    needsReloadData_ = true;
    rowHeightCache_.clear();
    whitePointAdaptivityStyle_ = 0;
    observe(becameActive_, UXApplicationDidBecomeActiveNotification,
            &PHTableViewController::handleUXApplicationDidBecomeActiveNotification);
    observe(memoryWarning_, UXApplicationDidReceiveMemoryWarningNotification, &PHTableViewController::didReceiveMemoryWarning);
    // The object is fully constructed by now, so the lookup sees the protocols a subclass adopts.
    // One that adopts neither gets a null item.
    setTabBarItem(PHTabBarItemForController(this));
}

PHTableViewController::~PHTableViewController() {
    // Tests the member directly, because the accessor would create a queue just to cancel it.
    if (prefetchQueue_) prefetchQueue_->cancelAllOperations();
    auto& centre = KQNotificationCenter::defaultCenter();
    for (auto* token : {&becameActive_, &enteredBackground_, &willEnterForeground_, &contentSize_, &memoryWarning_})
        centre.removeObserver(*token);
}

// Dropping the old token first keeps repeated calls, as on each appearance, from stacking
// observers. The weak capture matters: a strong one would keep the controller alive, and its
// destructor, which unregisters, would not run. Calls through the member pointer still dispatch
// virtually, so subclass overrides of the virtual handlers are used.
void PHTableViewController::observe(KQObserverToken& token, const char* name, void (PHTableViewController::*handler)()) {
    auto& centre = KQNotificationCenter::defaultCenter();
    centre.removeObserver(token);
    std::weak_ptr<PHTableViewController> weak = kq::as<PHTableViewController>(shared_from_this());
    token = centre.addObserverForName(name, nullptr, nullptr, [weak, handler](const KQNotification&) {
        if (auto self = weak.lock()) ((*self).*handler)();
    });
}

void PHTableViewController::loadView() {
    table_ = UXTableView::initWithFrameStyle({}, style_);
    setView(table_);
}

// The first call loads the view, which runs loadView and viewDidLoad; viewDidLoad itself uses
// table_ directly.
const std::shared_ptr<UXTableView>& PHTableViewController::tableView() {
    loadViewIfNeeded();
    return table_;
}

void PHTableViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    table_->setDelegate(kq::as<PHTableViewController>(shared_from_this()));
    auto& centre = KQNotificationCenter::defaultCenter();
    centre.removeObserver(contentSize_);
    std::weak_ptr<PHTableViewController> weak = kq::as<PHTableViewController>(shared_from_this());
    contentSize_ = centre.addObserverForName(UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
                                             [weak](const KQNotification& notification) {
                                                 if (auto self = weak.lock())
                                                     self->handleUXContentSizeCategoryDidChangeNotification(notification);
                                             });
}

// Once the screen has appeared, one of two observers is active: entering the background while it
// shows, returning to the foreground after it disappears. Before the first appearance neither is.
void PHTableViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    observe(enteredBackground_, kDidEnterBackgroundNotification,
            &PHTableViewController::handleUXApplicationDidEnterBackgroundNotification);
    KQNotificationCenter::defaultCenter().removeObserver(willEnterForeground_);
    willEnterForeground_ = nullptr;
}

void PHTableViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    observe(willEnterForeground_, UXApplicationWillEnterForegroundNotification,
            &PHTableViewController::handleUXApplicationWillEnterForegroundNotification);
    KQNotificationCenter::defaultCenter().removeObserver(enteredBackground_);
    enteredBackground_ = nullptr;
}

void PHTableViewController::didReceiveMemoryWarning() {
    KQLogDefault(PHDefaultLog(), "%@ received memory warning, purging variables that can be dynamically restored.",
                 className());
}

void PHTableViewController::handleUXContentSizeCategoryDidChangeNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    // Heights measured at the old text size would be wrong estimates, so every row falls back to
    // automatic until it is displayed again.
    rowHeightCache_.clear();
}

// Prefetching.

const std::shared_ptr<KQOperationQueue>& PHTableViewController::dataSourcePrefetchingOperationQueue() {
    if (!prefetchQueue_) {
        prefetchQueue_ = KQOperationQueue::init();
        prefetchQueue_->setMaxConcurrentOperationCount(1);
    }
    return prefetchQueue_;
}

// Operations have to be enqueued under this name for cancelling to find them. Section 2, row 5
// gives "67" (2 * 31 + 5) where std::hash returns integers unchanged.
std::string PHTableViewController::prefetchOperationName(UXIndexPath path) {
    size_t hash = std::hash<int64_t>{}(path.section) * 31 + std::hash<int64_t>{}(path.row);
    return std::to_string(hash);
}

void PHTableViewController::tableViewPrefetchRowsAtIndexPaths(UXTableView&, const std::vector<UXIndexPath>&) {}

// The search does not stop at the first match, so several operations sharing a name are all
// cancelled. A row with no matching operation is passed over.
void PHTableViewController::cancelPrefetchOperations(KQOperationQueue& queue, const std::vector<UXIndexPath>& paths) {
    for (const auto& path : paths) {
        std::string name = prefetchOperationName(path);
        for (const auto& operation : queue.operations())
            if (operation->name() == name) operation->cancel();
    }
}

void PHTableViewController::tableViewCancelPrefetchingForRowsAtIndexPaths(UXTableView&,
                                                                          const std::vector<UXIndexPath>& paths) {
    cancelPrefetchOperations(*dataSourcePrefetchingOperationQueue(), paths);
}

// Reloading.

bool PHTableViewController::tableViewCanPerformReloadData(UXTableView& table) {
    return !(reloadingData_ || table.isEditing() || table.isDragging() || table.isDecelerating() || table.isTracking());
}

void PHTableViewController::reloadDataIfNeeded() {
    auto& table = tableView();
    // needsReloadData_ stays set when the table is busy. This method does not schedule a retry, so
    // a caller has to ask again once scrolling or editing ends.
    if (needsReloadData_ && tableViewCanPerformReloadData(*table)) {
        table->reloadData();
        needsReloadData_ = false;
    }
}

void PHTableViewController::tableViewPerformReloadRowsAtIndexPathsWithRowAnimationCompletion(
    UXTableView& table, const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation animation,
    std::function<void()> completion) {
    if (!tableViewCanPerformReloadData(table)) return;
    // Raised before the updates begin so that a reload requested from inside them is refused.
    reloadingData_ = true;
    UXTransaction::begin();
    table.beginUpdates();
    table.reloadRowsAtIndexPathsWithRowAnimation(paths, animation);
    table.endUpdates();
    UXTransaction::commit();
    // The transaction's completion: after its animations, on the next main-queue turn.
    std::weak_ptr<PHTableViewController> weak = kq::as<PHTableViewController>(shared_from_this());
    KQQueue::main()->async([weak, completion = std::move(completion)] {
        // The flag drops before the completion runs, so the completion can start another reload.
        // The completion runs even if the controller has gone.
        if (auto self = weak.lock()) self->reloadingData_ = false;
        if (completion) completion();
    });
}

// Editing and row heights.

void PHTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                         UXIndexPath path) {
    if (style == UXTableViewCellEditingStyle::Delete) rowHeightCache_.erase(path);
}

void PHTableViewController::tableViewWillBeginEditingRowAtIndexPath(UXTableView&, UXIndexPath) { editingRow_ = true; }

void PHTableViewController::tableViewDidEndEditingRowAtIndexPath(UXTableView&, UXIndexPath) { editingRow_ = false; }

void PHTableViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell,
                                                                      UXIndexPath path) {
    // The entry lives until the cell stops being displayed: a row shown at 72 points is estimated
    // at 72 while on screen and has no estimate after that.
    rowHeightCache_[path] = cell.bounds().size.height;
}

void PHTableViewController::tableViewDidEndDisplayingCellForRowAtIndexPath(UXTableView&, UXTableViewCell&,
                                                                           UXIndexPath path) {
    rowHeightCache_.erase(path);
}

std::optional<double> PHTableViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&,
                                                                                      UXIndexPath path) {
    auto found = rowHeightCache_.find(path);
    if (found == rowHeightCache_.end()) return std::nullopt;
    return found->second;
}

// The empty state.

const std::shared_ptr<UXContentUnavailableView>& PHTableViewController::contentUnavailableView() {
    if (!contentUnavailableView_) {
        // Picks up a title set earlier, and starts transparent and hidden so that the first
        // showing can fade in. Reading the table's colour loads the view.
        contentUnavailableView_ = UXContentUnavailableView::initWithFrameTitleStyle({}, contentUnavailableViewTitle_, 1);
        contentUnavailableView_->setAlpha(0);
        contentUnavailableView_->setBackgroundColor(tableView()->backgroundColor());
        contentUnavailableView_->setHidden(true);
    }
    return contentUnavailableView_;
}

void PHTableViewController::setContentUnavailableViewTitle(std::string title) {
    if (title == contentUnavailableViewTitle_) return;
    // Kept even when there is no view yet; contentUnavailableView() reads it on creation.
    contentUnavailableViewTitle_ = std::move(title);
    if (contentUnavailableView_) contentUnavailableView_->setTitle(contentUnavailableViewTitle_);
}

void PHTableViewController::setContentUnavailableAnimated(bool unavailable, bool animated) {
    if (unavailable == contentUnavailable_) return;
    // Recorded before any animation starts, because the completion checks the latest request, not
    // the one it was made for.
    contentUnavailable_ = unavailable;
    auto view = contentUnavailableView();
    if (!unavailable && !view->superview() && tableView()->backgroundView() != view) return;
    auto table = tableView();
    auto animations = [view, table, unavailable] {
        if (unavailable) {
            view->setHidden(false);
            view->setAlpha(1);
            table->setBackgroundView(view);
            table->metrics().separatorStyle = 0;
        } else {
            // Hiding changes just the alpha here. Detaching the view now would cut the fade short,
            // so that waits for the completion.
            view->setAlpha(0);
        }
    };
    std::weak_ptr<PHTableViewController> weak = kq::as<PHTableViewController>(shared_from_this());
    auto completion = [weak, view, table](bool finished) {
        auto self = weak.lock();
        // A showing ends here with nothing to clean up, and so does a hiding overtaken by a new
        // showing. If the state goes false and then true within the 0.3 seconds, the old
        // completion sees true and leaves the view attached.
        if (!finished || !self || self->contentUnavailable_) return;
        view->setHidden(true);
        table->setBackgroundView(nullptr);
        table->metrics().separatorStyle = 1;
    };
    if (animated) {
        UXView::animateWithDurationDelayOptions(PHContentUnavailableAnimationDuration, 0,
                                                UXViewAnimationOptions::BeginFromCurrentState, animations, completion);
    } else {
        animations();
        completion(true);
    }
}

void PHTableViewController::setWhitePointAdaptivityStyle(int64_t style) {
    if (style == whitePointAdaptivityStyle_) return;
    whitePointAdaptivityStyle_ = style;
    // Counts real changes: setting 1, 1 and 2 in turn, starting from 0, adds two.
    ++whitePointUpdates_;
}

// The launch image gets no titles, bar buttons, tab item or rows. Nothing in this method restores
// them, so outside that mode it must return before touching the screen.
void PHTableViewController::makeUIForDefaultPNG() {
    if (!UXApplication::shouldMakeUIForDefaultPNG()) return;
    auto& item = navigationItem();
    item->setLeftBarButtonItemAnimated(nullptr, false);
    item->setRightBarButtonItemAnimated(nullptr, false);
    item->setTitleView(nullptr);
    item->setTitle("");
    setContentUnavailableViewTitle("");
    setTabBarItem(nullptr);
    tableView()->setHidden(true);
}
