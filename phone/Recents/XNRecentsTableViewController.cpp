/*
 * Shows the recent calls in a table, all of them or just the missed ones, and handles dialling,
 * deletion, reporting and the press-touch card for a row. The recents controller holds the data;
 * recentCalls_ is the list's own copy, and the table's row counts and lookups are answered from
 * it. A change in the model leads to inserted rows or a reload, while a deletion edits the copy
 * before the table is updated. The copy, the display mode and the table's rows must change
 * together, or a batch update finds a count it does not expect. The unread badge is separate,
 * class-wide state behind a mutex.
 */
#include "phone/Recents/XNRecentsTableViewController.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "phone/PhoneApplication.h"
#include "phone/PhoneTabBarController.h"
#include "phone/Recents/XNRecentsTableViewCell.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "phone/shared/PHTableViewController.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/ui/UXApplicationMemoryWarning.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(XNRecentsTableViewController)

namespace {

constexpr double kEmptyStateDuration = 0.3;
constexpr double kSegmentedControlWidth = 152;
constexpr int64_t kScrollPositionTop = 1;

std::string recentsText(const char* key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "PHRecents");
}

bool isMissed(const QYRecentCall& call) { return (call.callStatus() & kQYCallStatusMissed) != 0; }
// Picks the rows that come and go on a mode switch. Unknown is compared by equality, so a call
// with that status counts as normal even if it shares no bit with the mask.
bool isNormal(const QYRecentCall& call) {
    return (call.callStatus() & kQYCallStatusAllButMissed) != 0 || call.callStatus() == kQYCallStatusUnknown;
}

// The class-level badge: written by the background computation, read on
// the main queue and by the base's badge query on a default queue.
struct BadgeState {
    // Guards cached, requested and announcer. It is not recursive, so code that holds it must not
    // call badge() or anything that could lead back to it.
    std::mutex mutex;
    PHBadge cached = PHBadgeZero;
    // True from the moment a count is asked for until the next refresh; while it is true, badge()
    // hands out cached and starts no second computation.
    bool requested = false;
    // Weak, because this class-wide state must not keep a list alive. The badge is announced
    // through the list set up last, and not at all once that one is gone.
    std::weak_ptr<XNRecentsTableViewController> announcer;
};
BadgeState& shared() {
    return *KQShared<BadgeState>::get([] { return std::make_shared<BadgeState>(); });
}

std::vector<UXIndexPath> rows(const std::set<UXIndexPath>& paths) { return {paths.begin(), paths.end()}; }

// "(section-row, …)" for the log.
std::string describe(const std::vector<UXIndexPath>& paths) {
    // Rows 3 and 5 of section 0 come out as "(0-3, 0-5)", and no paths as "()".
    std::string out = "(";
    for (size_t i = 0; i < paths.size(); ++i)
        out += (i ? ", " : "") + std::to_string(paths[i].section) + "-" + std::to_string(paths[i].row);
    return out + ")";
}

}  // namespace

// Set-up is a second step because setUp calls self(), which needs a shared_ptr that already owns
// the object; inside the constructor there is none yet.
std::shared_ptr<XNRecentsTableViewController> XNRecentsTableViewController::initWithRecentsController(
    const std::shared_ptr<PHRecentsController>& controller) {
    auto list = std::shared_ptr<XNRecentsTableViewController>(new XNRecentsTableViewController());
    list->setUp(controller);
    return list;
}

std::shared_ptr<XNRecentsTableViewController> XNRecentsTableViewController::self() {
    return kq::as<XNRecentsTableViewController>(shared_from_this());
}

void XNRecentsTableViewController::setUp(const std::shared_ptr<PHRecentsController>& controller) {
    recentsController_ = controller;
    {
        auto& s = shared();
        std::lock_guard lock(s.mutex);
        // Each new list takes over as the announcer from the one set up before it. The lock is
        // confined to this block, so it is released before the base class's set-up runs.
        s.announcer = self();
    }
    _initPhoneViewController(std::nullopt, nullptr);
    auto& centre = KQNotificationCenter::defaultCenter();
    // The observers hold the list weakly. With a strong capture the registration would keep the
    // list alive, and the destructor, which is where the tokens in observers_ are removed, would
    // never run.
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    observers_.push_back(centre.addObserverForName(PHRecentsControllerRecentCallsDidChangeNotification, controller.get(),
                                                   nullptr, [weak](const KQNotification& n) {
                                                       if (auto list = weak.lock()) list->recentCallsDidChange(n);
                                                   }));
    observers_.push_back(centre.addObserverForName(PHRecentsControllerUnreadCallCountDidChangeNotification,
                                                   controller.get(), nullptr, [weak](const KQNotification& n) {
                                                       auto list = weak.lock();
                                                       if (!list) return;
                                                       KQLogDefault(PHDefaultLog(), "%{public}@ is handling <%{public}@>",
                                                                    list->className(), n.name);
                                                       list->refreshTabBarItemBadge();
                                                   }));
    observers_.push_back(centre.addObserverForName(UXAccessibilityDarkerSystemColorsStatusDidChangeNotification, nullptr,
                                                   nullptr, [weak](const KQNotification& n) {
                                                       auto list = weak.lock();
                                                       if (!list) return;
                                                       KQLogDefault(PHDefaultLog(), "%{public}@ is handling <%{public}@>",
                                                                    list->className(), n.name);
                                                       list->reloadTableView();
                                                   }));
    observers_.push_back(centre.addObserverForName(UXApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr,
                                                   [weak](const KQNotification&) {
                                                       if (auto list = weak.lock()) list->didReceiveMemoryWarning();
                                                   }));
    WXCallClassificationController::sharedController()->activateWithCompletion(nullptr);
    contentUnavailable_ = false;
    // No calls are fetched here. The flag makes the first viewWillAppear do it through
    // reloadDataSource, which then clears the flag so that later appearances do not fetch again.
    dataSourceNeedsReload_ = true;
    recentCalls_.clear();
    // Only the two known modes; anything else stored would show nothing until a tap.
    KQValue stored = PHPreferencesGetValue(XNRecentsListFilterKey);
    int64_t mode = stored.isNumber() ? stored.integerValue() : 0;
    tableViewDisplayMode_ = mode == XNRecentsTableViewDisplayModeMissed ? mode : XNRecentsTableViewDisplayModeAll;
}

XNRecentsTableViewController::~XNRecentsTableViewController() {
    // Cancelled prefetches that have not started never run. One already running does not touch
    // this object, since the blocks hold the model weakly and the call strongly, but not the list.
    if (prefetchQueue_) prefetchQueue_->cancelAllOperations();
    auto& centre = KQNotificationCenter::defaultCenter();
    for (auto& token : observers_) centre.removeObserver(token);
    centre.removeObserver(backgroundObserver_);
    centre.removeObserver(tabSelectionObserver_);
}

std::optional<std::string> XNRecentsTableViewController::tabBarIconName() const { return recentsText("RECENTS"); }

void XNRecentsTableViewController::setMetadataCache(const WXMetadataCacheRef& cache) {
    if (cache == metadataCache_) return;
    metadataCache_ = cache;
    recentsController_->setMetadataCache(cache);
}

// Replaces the copy and drops the cached index paths with it, because they are positions in the
// old one. Code that edits recentCalls_ directly has to call dropIndexPathCaches itself.
void XNRecentsTableViewController::setRecentCalls(std::vector<QYRecentCallRef> calls) {
    recentCalls_ = std::move(calls);
    dropIndexPathCaches();
}

// An empty optional means not computed yet, which differs from a computed list with no rows; the
// next query rebuilds it from recentCalls_.
void XNRecentsTableViewController::dropIndexPathCaches() {
    indexPathsForMissedCalls_.reset();
    indexPathsForNormalCalls_.reset();
}

// The view.

const std::shared_ptr<UXTableView>& XNRecentsTableViewController::tableView() {
    if (!tableView_) {
        tableView_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Plain);
        // tableView_ is assigned before view() is asked for. If that call loads the view, loadView
        // comes back into tableView(), finds the table already there and does not build a second
        // one.
        auto& root = view();
        root->addSubview(tableView_);
        // Laid out by its constraints alone, at the view's origin: a zero frame kept from autoresizing
        // would leave the list 0 × 0.
        tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        UXLayoutConstraint::activateConstraints({tableView_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
                                                 tableView_->heightAnchor().constraintEqualToAnchor(root->heightAnchor()),
                                                 tableView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
                                                 tableView_->topAnchor().constraintEqualToAnchor(root->topAnchor())});
    }
    return tableView_;
}

const std::shared_ptr<UXSegmentedControl>& XNRecentsTableViewController::tableViewDisplayModeSegmentedControl() {
    if (!segmentedControl_) {
        segmentedControl_ =
            UXSegmentedControl::initWithItems({recentsText("ALL_TOGGLE_TITLE"), recentsText("MISSED_TOGGLE_TITLE")});
        // Its own height, then the list's width.
        segmentedControl_->sizeToFit();
        GRRect frame = segmentedControl_->frame();
        frame.size.width = kSegmentedControlWidth;
        segmentedControl_->setFrame(frame);
    }
    return segmentedControl_;
}

const std::shared_ptr<UXBarButtonItem>& XNRecentsTableViewController::clearButtonItem() {
    if (!clearButtonItem_) {
        std::weak_ptr<XNRecentsTableViewController> weak = self();
        clearButtonItem_ = UXBarButtonItem::initWithTitleStyleAction(recentsText("CLEAR"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto list = weak.lock()) list->clearButtonAction();
        });
    }
    return clearButtonItem_;
}

void XNRecentsTableViewController::loadView() {
    PhoneViewController::loadView();
    auto& control = tableViewDisplayModeSegmentedControl();
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    // A raw pointer, used just for the comparison in selectedSegmentDidChangeForSender. A
    // shared_ptr in the action would make the control own itself, since the control stores the
    // action.
    const UXSegmentedControl* sender = control.get();
    control->addActionForControlEvents(
        [weak, sender](UXControl&) {
            if (auto list = weak.lock()) list->selectedSegmentDidChangeForSender(sender);
        },
        UXControlEvents::ValueChanged);
    navigationItem()->setTitleView(control);
    tableView()->_setMarginWidth(XNRecentsTableViewCell::marginWidth);
    if (UXApplication::shouldMakeUIForDefaultPNG()) makeUIForDefaultPNG();
}

void XNRecentsTableViewController::viewDidLoad() {
    PhoneViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::whiteColor());
    auto& table = tableView();
    table->setDataSource(self());
    table->setDelegate(self());
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return XNRecentsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        XNRecentsTableViewCellIdentifier);
    // Rows take their height from their own constraints; the fixed value from
    // tableViewEstimatedHeightForRowAtIndexPath serves as the estimate until a row is measured.
    table->metrics().automaticRowHeight = true;
    setContentUnavailableViewTitle(recentsText("NO_RECENTS"));
    // The mode value doubles as the segment index, so the All and Missed titles in the control
    // must stand in the order of the mode constants.
    tableViewDisplayModeSegmentedControl()->setSelectedSegmentIndex(tableViewDisplayMode_);
    // The card controller is lazy, and this set-up is skipped on a device without press touch.
    // With view() as the source view, locations arrive in its coordinates, and the hit test
    // converts them to the table's.
    if (KQDeviceAnswers::hasCapability(KQDeviceCapabilityPressTouch)) {
        avatarCardController()->setDelegate(self());
        avatarCardController()->setSourceView(view());
    }
    _loadOffsetDefaultForKey(std::string(XNRecentsOffsetKey), table.get());
}

void XNRecentsTableViewController::viewWillAppear(bool animated) {
    PhoneViewController::viewWillAppear(animated);
    auto& centre = KQNotificationCenter::defaultCenter();
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    // Appearing twice without a disappearance between would otherwise leave the first observer
    // registered with no token to remove it, and one event would be handled twice.
    centre.removeObserver(backgroundObserver_);
    backgroundObserver_ = centre.addObserverForName(UXApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                                    [weak](const KQNotification&) {
                                                        if (auto list = weak.lock()) list->markReadOnEnteringBackground();
                                                    });
    centre.removeObserver(tabSelectionObserver_);
    tabSelectionObserver_ = centre.addObserverForName(PhoneApplicationDidChangeTabBarSelectionNotification, nullptr, nullptr,
                                                      [weak](const KQNotification& n) {
                                                          if (auto list = weak.lock()) list->tabSelectionChanged(n);
                                                      });
    if (dataSourceNeedsReload_) reloadDataSource();
}

void XNRecentsTableViewController::viewDidAppear(bool animated) {
    PhoneViewController::viewDidAppear(animated);
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    KQQueue::main()->async([weak] {
        if (auto list = weak.lock(); list && list->tableView_) list->tableView_->flashScrollIndicators();
    });
}

void XNRecentsTableViewController::viewWillLayoutSubviews() {
    PhoneViewController::viewWillLayoutSubviews();
    if (tableView_) tableView_->setDirectionalLayoutMargins(systemMinimumLayoutMargins());
}

void XNRecentsTableViewController::viewWillDisappear(bool animated) {
    PhoneViewController::viewWillDisappear(animated);
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(
        kXNMissedCallsBadgeClearedNotification, KQDistributedNotificationCenter::processName(), {}, true);
    auto& centre = KQNotificationCenter::defaultCenter();
    centre.removeObserver(backgroundObserver_);
    centre.removeObserver(tabSelectionObserver_);
}

void XNRecentsTableViewController::viewDidDisappear(bool animated) {
    PhoneViewController::viewDidDisappear(animated);
    if (tableView_) {
        if (auto selected = tableView_->indexPathForSelectedRow()) tableView_->deselectRowAtIndexPathAnimated(*selected, animated);
    }
    if (editing_) setEditingAnimated(false, false);
}

// Climbs from the navigation controller to the tab bar controller and marks the calls as read if
// this list is the first page of the selected tab. It looks at the bottom of that tab's stack, not
// the top. A selected controller that is no navigation controller, or one with no pages, is
// compared directly.
void XNRecentsTableViewController::markReadOnEnteringBackground() {
    auto nav = navigationController();
    auto tabs = nav ? kq::as<UXTabBarController>(nav->parentViewController()) : nullptr;
    auto selected = tabs ? tabs->selectedViewController() : nullptr;
    if (!selected) return;
    auto selectedNav = kq::as<UXNavigationController>(selected);
    auto first = selectedNav && !selectedNav->viewControllers().empty() ? selectedNav->viewControllers().front() : selected;
    if (first.get() == this) recentsController_->markRecentCallsAsRead();
}

void XNRecentsTableViewController::tabSelectionChanged(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%{public}@ is handling <%{public}@>", className(), notification.name);
    // The posted object must be a view controller other than this one, and a direct child of the
    // same container as this list's navigation controller, or as the list itself when it has none.
    // Anything else marks nothing as read.
    auto object = std::dynamic_pointer_cast<const UXViewController>(notification.strongObject());
    if (!object || object.get() == this) return;
    auto nav = navigationController();
    auto mine = nav ? nav->parentViewController() : parentViewController();
    if (mine && object->parentViewController() == mine) recentsController_->markRecentCallsAsRead();
}

// Modes and rows.

const std::vector<UXIndexPath>& XNRecentsTableViewController::indexPathsForMissedCalls() {
    // Worked out once and kept until the calls change. The paths are positions in recentCalls_,
    // not rows of the missed table: for missed, normal, missed, normal they are rows 0 and 2.
    if (!indexPathsForMissedCalls_) {
        indexPathsForMissedCalls_.emplace();
        for (size_t i = 0; i < recentCalls_.size(); ++i)
            if (isMissed(*recentCalls_[i])) indexPathsForMissedCalls_->push_back({0, static_cast<int64_t>(i)});
    }
    return *indexPathsForMissedCalls_;
}

const std::vector<UXIndexPath>& XNRecentsTableViewController::indexPathsForNormalCalls() {
    // With the same four calls this gives rows 1 and 3, the ones setTableViewDisplayMode deletes
    // or inserts.
    if (!indexPathsForNormalCalls_) {
        indexPathsForNormalCalls_.emplace();
        for (size_t i = 0; i < recentCalls_.size(); ++i)
            if (isNormal(*recentCalls_[i])) indexPathsForNormalCalls_->push_back({0, static_cast<int64_t>(i)});
    }
    return *indexPathsForNormalCalls_;
}

// The table compares this count with its own after a batch update, so the copy and the mode must
// have their new values by then.
int64_t XNRecentsTableViewController::rowCountForCurrentTableMode() {
    if (tableViewDisplayMode_ == XNRecentsTableViewDisplayModeMissed)
        return static_cast<int64_t>(indexPathsForMissedCalls().size());
    return static_cast<int64_t>(recentCalls_.size());
}

// Turns a row into a call through the current mode. In Missed mode, with missed, normal, missed,
// normal, index 1 maps to path row 2 and so to the third call. An index outside the list gives
// null, which lets callers ask for row - 1 or row + 1 at the ends.
QYRecentCallRef XNRecentsTableViewController::recentCallAtTableViewIndex(int64_t index) {
    if (index < 0) return nullptr;
    auto at = [this](int64_t i) -> QYRecentCallRef {
        return i >= 0 && i < static_cast<int64_t>(recentCalls_.size()) ? recentCalls_[static_cast<size_t>(i)] : nullptr;
    };
    if (tableViewDisplayMode_ == XNRecentsTableViewDisplayModeAll) return at(index);
    if (tableViewDisplayMode_ == XNRecentsTableViewDisplayModeMissed) {
        const auto& missed = indexPathsForMissedCalls();
        return index < static_cast<int64_t>(missed.size()) ? at(missed[static_cast<size_t>(index)].row) : nullptr;
    }
    return nullptr;
}

void XNRecentsTableViewController::selectedSegmentDidChangeForSender(const UXSegmentedControl* sender) {
    if (sender != segmentedControl_.get()) return;
    // Editing ends before the mode changes, because the reload at the end of the switch goes
    // through reloadTableView, which does nothing while editing_ is set.
    setEditingAnimated(false, false);
    setTableViewDisplayMode(segmentedControl_->selectedSegmentIndex() != 0 ? XNRecentsTableViewDisplayModeMissed
                                                                            : XNRecentsTableViewDisplayModeAll);
}

void XNRecentsTableViewController::setTableViewDisplayMode(int64_t mode) {
    // Only the two modes: another value would leave the table's rows and the list apart.
    if (mode == tableViewDisplayMode_ ||
        (mode != XNRecentsTableViewDisplayModeAll && mode != XNRecentsTableViewDisplayModeMissed))
        return;
    // The mode changes before the batch update, as the table must get the new row count from it.
    // Before the view is loaded, storing the mode is enough: viewDidLoad reads it for the segment.
    tableViewDisplayMode_ = mode;
    if (!isViewLoaded()) return;
    // A copy, since the cache may be dropped. Both directions use the same positions in the full
    // list: with rows 1 and 3 normal out of four, Missed deletes them and the count goes from 4 to
    // 2, and All inserts them at 1 and 3 again.
    std::vector<UXIndexPath> normal = indexPathsForNormalCalls();
    auto& table = tableView();
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPathAnimated(*selected, false);
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    UXTransaction::begin();
    // Runs when the row animations are over, so the scroll and the reload do not cut them short.
    // The mode is read afresh, as another switch may have happened meanwhile, and scrolling to row
    // 0 needs at least one row.
    UXTransaction::setCompletionBlock([weak] {
        auto list = weak.lock();
        if (!list) return;
        if (list->tableViewDisplayMode_ == XNRecentsTableViewDisplayModeAll && list->rowCountForCurrentTableMode() > 0)
            list->tableView_->scrollToRowAtIndexPathAtScrollPositionAnimated({0, 0}, kScrollPositionTop, true);
        list->refreshView();
    });
    table->performBatchUpdatesCompletion(
        [&] {
            if (mode == XNRecentsTableViewDisplayModeMissed)
                table->deleteRowsAtIndexPathsWithRowAnimation(normal, UXTableViewRowAnimation::Fade);
            else
                table->insertRowsAtIndexPathsWithRowAnimation(normal, UXTableViewRowAnimation::Fade);
        },
        nullptr);
    UXTransaction::commit();
}

// Keeping in step with the model.

void XNRecentsTableViewController::reloadDataSource() {
    // A null list from the controller is treated as no calls, which leads to the empty state.
    auto calls = recentsController_->recentCalls();
    setRecentCalls(calls ? *calls : std::vector<QYRecentCallRef>{});
    refreshView();
    dataSourceNeedsReload_ = false;
}

void XNRecentsTableViewController::refreshView() {
    if (!isViewLoaded()) return;
    setContentUnavailableAnimated(rowCountForCurrentTableMode() == 0, false);
    updateNavigationItemsAnimated(false);
    reloadTableView();
}

void XNRecentsTableViewController::reloadTableView() {
    if (editing_ || !isViewLoaded()) return;
    tableView()->reloadData();
}

// Animates new rows in when the comparison finds some to insert, and otherwise falls back to a
// full reload, which also covers calls that were removed or altered.
void XNRecentsTableViewController::recentCallsDidChange(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%{public}@ is handling <%{public}@>", className(), notification.name);
    if (editing_ || !isViewLoaded()) return;
    KQLogDefault(PHDefaultLog(), "Synchronizing recents table view with recents data source");
    auto all = recentsController_->recentCalls();
    std::vector<QYRecentCallRef> fresh;
    if (all) {
        for (const auto& call : *all)
            if (tableViewDisplayMode_ != XNRecentsTableViewDisplayModeMissed || isMissed(*call)) fresh.push_back(call);
    }
    auto inserts = PHRecentsController::indexPathsToInsertIntoCachedRecentCallsFromBackingRecentCalls(recentCalls_, fresh);
    if (inserts && !inserts->empty()) {
        std::vector<UXIndexPath> paths;
        for (const auto& p : *inserts) paths.push_back({p.section, p.row});
        KQLogDefault(PHDefaultLog(), "Inserting index paths for new recent calls: %{public}@", describe(paths));
        auto& table = tableView();
        std::weak_ptr<XNRecentsTableViewController> weak = self();
        // The updates block captures locals by reference, so it relies on being run before
        // performBatchUpdatesCompletion returns. The completion may run later and captures just a
        // weak pointer.
        table->performBatchUpdatesCompletion(
            [&] {
                // The copy is replaced inside the updates block, so that the count before it
                // matches the old rows and the count after it the old rows plus the inserts.
                setRecentCalls(fresh);
                table->insertRowsAtIndexPathsWithRowAnimation(paths, UXTableViewRowAnimation::Automatic);
            },
            [weak](bool) {
                if (auto list = weak.lock()) list->setContentUnavailableAnimated(list->rowCountForCurrentTableMode() == 0, false);
            });
    } else {
        reloadDataSource();
    }
    dataSourceNeedsReload_ = false;
}

void XNRecentsTableViewController::contentSizeCategoryDidChange() {
    PhoneViewController::contentSizeCategoryDidChange();
    KQLogDefault(PHDefaultLog(), "Re-calculating table row height.");
    // An empty batch update makes the table ask for its row heights again without reloading the
    // cells.
    if (tableView_) tableView_->performBatchUpdatesCompletion({}, nullptr);
}

void XNRecentsTableViewController::savePreferences() {
    // setUp reads the mode back under this key, and viewDidLoad the offset. If the view was never
    // loaded there is no position to save, and the stored offset is left alone.
    PHPreferencesSetValueInDomain(XNRecentsListFilterKey, KQValue(tableViewDisplayMode_), std::nullopt);
    if (isViewLoaded() && tableView_) _saveOffsetDefaultForKey(std::string(XNRecentsOffsetKey), tableView_.get());
}

// The empty state.

const std::shared_ptr<UXContentUnavailableView>& XNRecentsTableViewController::contentUnavailableView() {
    if (!contentUnavailableView_) {
        // Built on first need from the title kept so far, which is why
        // setContentUnavailableViewTitle stores the title even when there is no view yet.
        contentUnavailableView_ = UXContentUnavailableView::initWithFrameTitleStyle({}, contentUnavailableViewTitle_, 1);
        contentUnavailableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto& root = view();
        root->addSubview(contentUnavailableView_);
        UXLayoutConstraint::activateConstraints(
            {contentUnavailableView_->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()),
             contentUnavailableView_->centerYAnchor().constraintEqualToAnchor(root->centerYAnchor()),
             contentUnavailableView_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
             contentUnavailableView_->heightAnchor().constraintEqualToAnchor(root->heightAnchor())});
    }
    return contentUnavailableView_;
}

void XNRecentsTableViewController::setContentUnavailableViewTitle(std::string title) {
    if (title == contentUnavailableViewTitle_) return;
    contentUnavailableViewTitle_ = std::move(title);
    if (contentUnavailableView_) contentUnavailableView_->setTitle(contentUnavailableViewTitle_);
}

// Hides the table and brings in the empty view, or the reverse. A call with the state already in
// force returns at once, so callers can pass on the outcome of a row count without checking first.
void XNRecentsTableViewController::setContentUnavailableAnimated(bool unavailable, bool animated) {
    if (unavailable == contentUnavailable_) return;
    contentUnavailable_ = unavailable;
    if (!contentUnavailableView_ && !unavailable) return;
    tableView()->setHidden(unavailable);
    auto emptyView = contentUnavailableView();
    auto changes = [emptyView, unavailable] {
        if (unavailable) emptyView->setHidden(false);
        emptyView->setAlpha(unavailable ? 1 : 0);
    };
    auto done = [emptyView, unavailable](bool finished) {
        // An interrupted fade-out reports finished as false and leaves the view unhidden, so a
        // fade-in that took its place is not undone.
        if (finished && !unavailable) emptyView->setHidden(true);
    };
    if (animated) {
        UXView::animateWithDurationDelayOptions(kEmptyStateDuration, 0, UXViewAnimationOptions::BeginFromCurrentState,
                                                changes, done);
    } else {
        changes();
        done(true);
    }
}

// Editing.

void XNRecentsTableViewController::updateNavigationItemsAnimated(bool animated) {
    auto& item = navigationItem();
    std::shared_ptr<UXBarButtonItem> left = editing_ ? clearButtonItem() : nullptr;
    if (item->leftBarButtonItem() != left) item->setLeftBarButtonItemAnimated(left, animated);
    std::shared_ptr<UXBarButtonItem> right;
    if (rowCountForCurrentTableMode() > 0) {
        // The button in place is kept and a new one is made just when there is none, so the
        // comparison below sees the same object and sets nothing. With no rows, right stays null
        // and the button is removed.
        right = item->rightBarButtonItem();
        if (!right) {
            std::weak_ptr<XNRecentsTableViewController> weak = self();
            right = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem&) {
                // editing_ is read at the tap, so the one button both enters and leaves edit mode.
                if (auto list = weak.lock()) list->setEditingAnimated(!list->editing_, true);
            });
        }
    }
    if (item->rightBarButtonItem() != right) item->setRightBarButtonItemAnimated(right, animated);
}

void XNRecentsTableViewController::setEditingAnimated(bool editing, bool animated) {
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    UXTransaction::begin();
    // The reload waits until the editing animation is over. editing_ is checked again then,
    // because a new edit session may have begun in the meantime.
    UXTransaction::setCompletionBlock([weak] {
        auto list = weak.lock();
        if (list && !list->editing_ && list->dataSourceNeedsReload_) list->reloadDataSource();
    });
    // Set first, because updateNavigationItemsAnimated chooses the left button by it. A swipe on a
    // single row also comes through here, by way of the two delegate methods below.
    editing_ = editing;
    if (isViewLoaded()) tableView()->setEditingAnimated(editing, animated);
    updateNavigationItemsAnimated(animated);
    UXTransaction::commit();
}

void XNRecentsTableViewController::tableViewWillBeginEditingRowAtIndexPath(UXTableView&, UXIndexPath) {
    setEditingAnimated(true, true);
}

void XNRecentsTableViewController::tableViewDidEndEditingRowAtIndexPath(UXTableView&, UXIndexPath) {
    setEditingAnimated(false, true);
}

void XNRecentsTableViewController::clearButtonAction() {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(std::nullopt, std::nullopt,
                                                                                  UXAlertControllerStyle::ActionSheet);
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(recentsText("CLEAR_ALL"), UXAlertActionStyle::Destructive,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto list = weak.lock()) list->removeAllRecentCalls();
                                                                }));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(recentsText("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void XNRecentsTableViewController::removeAllRecentCalls() {
    // The copy is emptied before the batch update, so the table finds 0 rows in the section that
    // replaces the old one. Deleting and inserting section 0 together keeps the section count the
    // same while its rows go in one animation.
    recentCalls_.clear();
    dropIndexPathCaches();
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    UXTransaction::begin();
    UXTransaction::setCompletionBlock([weak] {
        auto list = weak.lock();
        if (!list) return;
        // Edit mode ends before the model deletes, so a change notice that the deletion may post
        // is not turned away by the editing_ check in recentCallsDidChange.
        list->setEditingAnimated(false, true);
        list->setContentUnavailableAnimated(true, true);
        list->recentsController_->deleteAllRecentCalls();
    });
    if (isViewLoaded()) {
        auto& table = tableView();
        table->performBatchUpdatesCompletion(
            [&] {
                table->deleteSectionsWithRowAnimation({0}, UXTableViewRowAnimation::Automatic);
                table->insertSectionsWithRowAnimation({0}, UXTableViewRowAnimation::Automatic);
            },
            nullptr);
    }
    UXTransaction::commit();
}

// Deletes the given rows and, where the model agrees, merges the two neighbours a row leaves side
// by side. With A, B, C and row 1 given, a merge of A and C reloads row 0 and deletes rows 1 and
// 2, so the count goes from 3 to 1; without a merge just row 1 goes, from 3 to 2.
void XNRecentsTableViewController::removeRecentCallsAtIndexPaths(const std::vector<UXIndexPath>& paths) {
    auto& table = tableView();
    int64_t countBefore = table->numberOfSections() > 0 ? table->numberOfRowsInSection(0) : 0;
    std::vector<UXIndexPath> ordered;
    for (const auto& path : paths)
        if (std::find(ordered.begin(), ordered.end(), path) == ordered.end()) ordered.push_back(path);
    std::set<UXIndexPath> toDelete, toReload;
    std::vector<QYRecentCallRef> callsToDelete;
    // Rows are resolved against the shown list before any removal, and calls
    // leave the copy by identity: in Missed mode a row is no index of the copy.
    struct Found {
        QYRecentCallRef call, preceding, succeeding;
    };
    std::vector<Found> found;
    // These lookups need the copy and the index path caches as the table still shows them, so they
    // come before the first erase. A neighbour past either end is null.
    for (const auto& path : ordered)
        found.push_back({recentCallAtTableViewIndex(path.row), recentCallAtTableViewIndex(path.row - 1),
                         recentCallAtTableViewIndex(path.row + 1)});
    auto removeFromCopy = [this](const QYRecentCallRef& call) {
        auto at = std::find(recentCalls_.begin(), recentCalls_.end(), call);
        if (at != recentCalls_.end()) recentCalls_.erase(at);
    };
    // Walks from the last path to the first. With A to E, rows 1 and 3 given and both merges
    // accepted, row 3 merges C and E, reloading row 2 and deleting 3 and 4; row 1 then merges A
    // and C, moving row 2 from reload to delete. Rows 1 to 4 go and row 0 is reloaded.
    for (size_t i = ordered.size(); i-- > 0;) {
        const UXIndexPath& path = ordered[i];
        const Found& f = found[i];
        int64_t r = path.row;
        KQLogDefault(PHDefaultLog(), "Removing recent call at row %ld", r);
        if (toDelete.insert(path).second)
            KQLogDefault(PHDefaultLog(), "Adding call (row %ld) to set to be removed from table view", r);
        // The calls at the given rows are what deleteRecentCalls receives. A succeeding call
        // absorbed by a merge leaves the table and the copy, but is not added to this list on that
        // account.
        if (f.call && std::find(callsToDelete.begin(), callsToDelete.end(), f.call) == callsToDelete.end()) {
            callsToDelete.push_back(f.call);
            KQLogDefault(PHDefaultLog(), "Adding call (row %ld) to array to be removed from recentsController: %@", r,
                         f.call->uniqueId());
        }
        if (f.preceding && f.succeeding) {
            KQLogDefault(PHDefaultLog(),
                         "Coalescing adjacent calls at indices %ld and %ld with XNRecentsController. Preceeding call: %@. "
                         "Succeeding call: %@",
                         r - 1, r + 1, f.preceding->uniqueId(), f.succeeding->uniqueId());
            if (recentsController_->coalesceRecentCallWithRecentCall(*f.preceding, *f.succeeding)) {
                KQLogDefault(PHDefaultLog(), "Coalescing call in table view at row %ld with call at row %ld", r - 1, r + 1);
                if (toReload.insert({path.section, r - 1}).second)
                    KQLogDefault(PHDefaultLog(), "Adding preceding call (row %ld) to set to be reloaded in table view", r - 1);
                UXIndexPath next{path.section, r + 1};
                if (!toDelete.count(next)) {
                    toDelete.insert(next);
                    KQLogDefault(PHDefaultLog(), "Adding succeeding call (row %ld) to set to be removed from table view", r + 1);
                    if (toReload.erase(next))
                        KQLogDefault(PHDefaultLog(), "Removing succeeding call (row %ld) from set to be reloaded in table view",
                                     r + 1);
                    KQLogDefault(PHDefaultLog(), "Removing succeeding call from recentCalls array");
                    removeFromCopy(f.succeeding);
                }
            }
        }
        if (f.call) {
            KQLogDefault(PHDefaultLog(), "Removing call from recentCalls array: %@", f.call->uniqueId());
            removeFromCopy(f.call);
        }
    }
    // A row both deleted and reloaded is only deleted.
    for (const auto& path : toDelete) toReload.erase(path);
    recentsController_->deleteRecentCalls(callsToDelete);
    // The cached paths are positions from before the erasures. They must go before the row count
    // is read again, or Missed mode would report the old count and the batch update would not add
    // up.
    if (!toDelete.empty()) dropIndexPathCaches();
    KQLogDefault(PHDefaultLog(), "Beginning table view updates from row count %ld to %ld", countBefore,
                 rowCountForCurrentTableMode());
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    table->performBatchUpdatesCompletion(
        [&] {
            if (!toReload.empty()) {
                KQLogDefault(PHDefaultLog(), "Reloading %ld row(s): %{public}@", static_cast<int64_t>(toReload.size()),
                             describe(rows(toReload)));
                // Reloaded and deleted paths both refer to the rows as they were before the
                // update, which is how they were collected above, so neither needs shifting for
                // the other.
                table->reloadRowsAtIndexPathsWithRowAnimation(rows(toReload), UXTableViewRowAnimation::Automatic);
            }
            KQLogDefault(PHDefaultLog(), "Deleting %ld row(s): %{public}@", static_cast<int64_t>(toDelete.size()),
                         describe(rows(toDelete)));
            table->deleteRowsAtIndexPathsWithRowAnimation(rows(toDelete), UXTableViewRowAnimation::Left);
        },
        [weak](bool) {
            auto list = weak.lock();
            if (!list) return;
            int64_t left = list->rowCountForCurrentTableMode();
            KQLogDefault(PHDefaultLog(), "Completed table view updates, row count == %ld", left);
            if (left == 0) {
                list->setEditingAnimated(false, true);
                list->setContentUnavailableAnimated(true, true);
            }
        });
}

// Rows.

int64_t XNRecentsTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    return section == 0 ? rowCountForCurrentTableMode() : 0;
}

std::shared_ptr<UXTableViewCell> XNRecentsTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                              UXIndexPath path) {
    auto cell = kq::as<XNRecentsTableViewCell>(table.dequeueReusableCellWithIdentifier(XNRecentsTableViewCellIdentifier));
    if (!cell) cell = XNRecentsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                         XNRecentsTableViewCellIdentifier);
    if (auto call = recentCallAtTableViewIndex(path.row)) {
        cell->setItem(recentsController_->itemForRecentCall(call));
        // Cells are reused, so the colour has to be set in both cases; without the black branch a
        // row could keep the red of a missed call shown in it before.
        UXColorRef color = call->callStatus() == kQYCallStatusMissed
                               ? cell->accessibilityHigherContrastTintColorForColor(UXColor::systemRedColor())
                               : UXColor::blackColor();
        cell->callerNameLabel()->setTextColor(color);
        cell->callerCountLabel()->setTextColor(color);
    }
    return cell;
}

std::optional<double> XNRecentsTableViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
    return XNRecentsTableViewCell::minimumRowHeight;
}

void XNRecentsTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (auto call = recentCallAtTableViewIndex(path.row)) {
        // Two or more handles mean a group call, which is joined rather than dialled; a call with
        // no handles still goes the dial way.
        if (call->remoteParticipantHandles().size() < 2)
            recentsController_->performDialRequestForRecentCall(*call);
        else
            recentsController_->performJoinRequestForRecentCall(*call);
    }
    table.deselectRowAtIndexPathAnimated(path, false);
}

void XNRecentsTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) {
    if (auto call = recentCallAtTableViewIndex(path.row))
        showRecentCallDetailsViewControllerForRecentCallAnimated(call, true);
    else
        table.deselectRowAtIndexPathAnimated(path, false);
}

std::vector<std::shared_ptr<UXTableViewRowAction>> XNRecentsTableViewController::tableViewEditActionsForRowAtIndexPath(
    UXTableView&, UXIndexPath path) {
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    std::vector<std::shared_ptr<UXTableViewRowAction>> actions;
    // The handler uses the path passed at the tap, not the one the actions were made for, as rows
    // may have moved in between.
    actions.push_back(UXTableViewRowAction::rowActionWithStyleTitleHandler(
        UXTableViewRowActionStyle::Default, recentsText("DELETE"), [weak](UXTableViewRowAction&, UXIndexPath at) {
            if (auto list = weak.lock()) list->removeRecentCallsAtIndexPaths({at});
        }));
    auto call = recentCallAtTableViewIndex(path.row);
    // Report is offered for telephony calls while classification is available. Its handler
    // captures the call itself, so it reports the same call even if the rows shift.
    if (call && call->serviceProvider() == kQYServiceProviderTelephony &&
        WXCallClassificationController::sharedController()->isClassificationAvailable()) {
        auto report = UXTableViewRowAction::rowActionWithStyleTitleHandler(
            UXTableViewRowActionStyle::Normal, recentsText("REPORT"), [weak, call](UXTableViewRowAction&, UXIndexPath) {
                if (auto list = weak.lock()) list->showReportingExtensionForCall(call);
            });
        report->setBackgroundColor(UXColor::systemBlueColor());
        actions.push_back(report);
    }
    return actions;
}

void XNRecentsTableViewController::showReportingExtensionForCall(const QYRecentCallRef& call) {
    if (!call) return;
    WXCallClassificationRequest request;
    request.callCommunications.push_back({call->callerId(), call->date()});
    // The member keeps the host alive while its extension starts. A further report replaces it,
    // and if nothing else holds the earlier host, its completion finds it gone and presents
    // nothing.
    classificationViewController_ = WXClassificationHostViewController::unactivatedWithRequestSenderIsoCountryCode(
        request, call->callerId(), call->isoCountryCode());
    classificationViewController_->setDelegate(self());
    KQLogDefault(PHDefaultLog(), "Created classification view controller: %{public}@, waiting for ready",
                 classificationViewController_->className());
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    std::weak_ptr<WXClassificationHostViewController> host = classificationViewController_;
    classificationViewController_->activateExtensionWithCompletion([weak, host, call] {
        auto list = weak.lock();
        auto controller = host.lock();
        if (!list || !controller) return;
        KQLogDefault(PHDefaultLog(), "Presenting ClassificationViewController with communication: %@ for call: %@",
                     call->callerId(), call->uniqueId());
        list->presentViewControllerAnimatedCompletion(controller, true, nullptr);
    });
}

void XNRecentsTableViewController::controllerDidCompleteClassificationRequestWithResponse(
    WXClassificationHostViewController& controller, const WXCallClassificationRequest& request,
    const WXClassificationResponse& response) {
    std::weak_ptr<XNRecentsTableViewController> weak = self();
    std::weak_ptr<UXViewController> host = kq::as<UXViewController>(controller.shared_from_this());
    // The request and response are references that may not outlive this call, so what the later
    // block needs is copied out. A request with no communications logs an empty sender.
    std::string sender = request.callCommunications.empty() ? std::string() : request.callCommunications[0].sender;
    int64_t action = response.action;
    KQQueue::main()->async([weak, host, sender, action] {
        auto controller = host.lock();
        if (!controller) return;
        controller->dismissViewControllerAnimatedCompletion(true, [sender, action] {
            KQLogDefault(PHDefaultLog(), "Completed classification request: %@ with response: %lld", sender,
                         static_cast<long long>(action));
        });
        // Cleared just when it is still the same host: a newer report may have taken over the
        // member before this block ran.
        if (auto list = weak.lock(); list && list->classificationViewController_ == controller)
            list->classificationViewController_ = nullptr;
    });
}

// The press-touch card.

const std::shared_ptr<PCAvatarCardController>& XNRecentsTableViewController::avatarCardController() {
    if (!avatarCardController_) avatarCardController_ = PCAvatarCardController::init();
    return avatarCardController_;
}

// Returns Ignore for a touch that hits no call or comes while the table is moving, NoCard for a
// call with no contact to show, and Show once the card has been filled in.
int64_t XNRecentsTableViewController::avatarCardControllerPresentationResultForLocation(PCAvatarCardController& card,
                                                                                     GRPoint location) {
    auto& table = tableView();
    if (table->isDecelerating() || table->isDragging()) return PCAvatarCardPresentationResultIgnore;
    GRPoint point = view()->convertPointToView(location, table.get());
    std::optional<UXIndexPath> hit;
    // A row's rectangle takes in its top edge but not its bottom one. With two rows 60 high, y =
    // 60 belongs to row 1 alone, and y = 120 to neither.
    for (int64_t row = 0, rows = rowCountForCurrentTableMode(); row < rows && !hit; ++row) {
        GRRect rect = table->rectForRowAtIndexPath({0, row});
        if (point.y >= rect.minY() && point.y < rect.maxY()) hit = UXIndexPath{0, row};
    }
    auto call = hit ? recentCallAtTableViewIndex(hit->row) : nullptr;
    if (!call) return PCAvatarCardPresentationResultIgnore;
    if (auto cell = table->cellForRowAtIndexPath(*hit)) {
        card.setHighlightView(cell);
        card.setSourceRect(cell->convertRectToView(cell->bounds(), view().get()));
    }
    PCContactRef contact = recentsController_->contactForRecentCallKeyDescriptors(*call, PHRecentsControllerContactKeys());
    // When the controller finds no contact, one is made from the call itself and the metadata
    // cache, so a caller who is not in the contacts can still get a card.
    if (!contact) contact = PCMutableContactRingset::contactForRecentCallMetadataCache(*call, metadataCache_);
    if (!contact) return PCAvatarCardPresentationResultNoCard;
    card.setContact(contact);
    auto destination = WXMetadataDestinationID::destinationIDWithRecentCall(*call);
    card.setMessage(destination ? geoLocationOfDestination(*destination) : std::nullopt);
    return PCAvatarCardPresentationResultShow;
}

// Prefetching.

const std::shared_ptr<KQOperationQueue>& XNRecentsTableViewController::dataSourcePrefetchingOperationQueue() {
    if (!prefetchQueue_) {
        prefetchQueue_ = KQOperationQueue::init();
        prefetchQueue_->setMaxConcurrentOperationCount(1);
    }
    return prefetchQueue_;
}

void XNRecentsTableViewController::tableViewPrefetchRowsAtIndexPaths(UXTableView&, const std::vector<UXIndexPath>& paths) {
    auto& queue = dataSourcePrefetchingOperationQueue();
    std::weak_ptr<PHRecentsController> model = recentsController_;
    for (const auto& path : paths) {
        auto call = recentCallAtTableViewIndex(path.row);
        if (!call) continue;
        // The call is captured, not the path, because the rows may have changed by the time the
        // block runs. The returned item is dropped, so the work is of use through what the model
        // keeps of it.
        auto operation = KQOperation::blockOperationWithBlock([model, call] {
            if (auto m = model.lock()) m->itemForRecentCall(call);
        });
        // Cancelling finds the operation again by this name, which is built from the path, so it
        // is set before the operation enters the queue.
        operation->setName(PHTableViewController::prefetchOperationName(path));
        queue->addOperation(operation);
    }
}

void XNRecentsTableViewController::tableViewCancelPrefetchingForRowsAtIndexPaths(UXTableView&,
                                                                                 const std::vector<UXIndexPath>& paths) {
    PHTableViewController::cancelPrefetchOperations(*dataSourcePrefetchingOperationQueue(), paths);
}

// The badge.

PHBadge XNRecentsTableViewController::badge() const {
    auto& s = shared();
    {
        std::lock_guard lock(s.mutex);
        if (s.requested) return s.cached;
        s.requested = true;
    }
    KQQueue::global(KQQoS::Background)->async([] {
        auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication());
        auto history = app ? app->callHistoryController() : nullptr;
        if (!history) return;
        auto& state = shared();
        {
            std::lock_guard lock(state.mutex);
            state.cached = {true, history->unreadCallCount()};
        }
        KQQueue::main()->async([] {
            std::shared_ptr<XNRecentsTableViewController> announcer;
            {
                // The announcer is copied out and the lock released before PhoneBadgeChanged is
                // called, because a call to badge() from there takes the same mutex and would
                // deadlock.
                auto& st = shared();
                std::lock_guard lock(st.mutex);
                announcer = st.announcer.lock();
            }
            if (announcer) PhoneBadgeChanged(announcer.get());
        });
    });
    return PHBadgeZero;
}

void XNRecentsTableViewController::refreshTabBarItemBadge() {
    {
        // This block ends before badge() is called, as that locks the same mutex. The returned
        // value is ignored: the fresh count is announced later through PhoneBadgeChanged.
        auto& s = shared();
        std::lock_guard lock(s.mutex);
        s.requested = false;
    }
    (void)badge();
}

// Snapshots.

bool XNRecentsTableViewController::shouldSnapshot() const {
    // No snapshot is taken in edit mode or with another page on top, so a picture shows the plain
    // list.
    if (editing_) return false;
    auto nav = navigationController();
    return nav && nav->topViewController().get() == this;
}

void XNRecentsTableViewController::makeUIForDefaultPNG() {
    auto& item = navigationItem();
    item->setLeftBarButtonItemAnimated(nullptr, false);
    item->setRightBarButtonItemAnimated(nullptr, false);
    setContentUnavailableViewTitle("");
    setTabBarItem(nullptr);
    setTitle("");
    tableView()->setHidden(true);
}

std::shared_ptr<XNRecentsTableViewController> XNMakeRecentsTab() {
    auto services = XNApplicationServices::sharedInstance();
    auto model = XNRecentsController::init();
    model->setCallProviderManager(services->callProviderManager());
    model->setContactStore(services->contactStore());
    model->setSuggestedContactStore(services->suggestedContactStore());
    model->setMetadataCache(services->metadataCache());
    auto list = XNRecentsTableViewController::initWithRecentsController(model);
    // This sends the cache on to the model as well, but the list needs its own reference for the
    // contacts it makes for the press-touch card.
    list->setMetadataCache(services->metadataCache());
    return list;
}
