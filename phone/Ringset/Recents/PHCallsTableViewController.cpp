/*
 * Shows recent calls in two table controllers that differ in where their rows come from. The first
 * takes them from a search: a notification or an appearance without results starts it, one shared
 * completion moves the answer to the main queue, and the stored results feed the table. The second
 * copies its calls from a recents controller, and a change only marks that copy as stale until the
 * table can reload. In both, a deletion leaves the local data and the table first, and the
 * underlying store hears of it once the animation has ended. Blocks that may run later hold their
 * controller weakly.
 */
#include "phone/Ringset/Recents/PHCallsTableViewController.h"

#include <algorithm>

#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/core/KQException.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(PHCallsTableViewController)
KQ_REGISTER_CLASS(PHRecentsTableViewController)

// The search-results list.

std::shared_ptr<PHCallsTableViewController> PHCallsTableViewController::initWithStyle(UXTableViewStyle style) {
    // The constructor is protected, which rules out make_shared. setUp runs only once a shared_ptr
    // owns the object, because it calls shared_from_this.
    auto controller = std::shared_ptr<PHCallsTableViewController>(new PHCallsTableViewController());
    controller->setUp(style);
    return controller;
}

void PHCallsTableViewController::setUp(UXTableViewStyle style) {
    // No layout is named, so the view comes from loadView. That method reads style_, so the style
    // must be set before the view is first asked for.
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    style_ = style;
    std::weak_ptr<PHCallsTableViewController> weak = kq::as<PHCallsTableViewController>(shared_from_this());
    using Handler = void (PHCallsTableViewController::*)(const KQNotification&);
    auto& center = KQNotificationCenter::defaultCenter();
    for (auto [name, handler] : std::initializer_list<std::pair<const char*, Handler>>{
             {WXCallHistoryControllerRecentCallsDidChangeNotification, &PHCallsTableViewController::recentCallsDidChange},
             {WXMetadataCacheDidFinishUpdatingNotification, &PHCallsTableViewController::metadataCacheDidFinishUpdating},
             {QLXServiceAvailabilityDidChangeNotification, &PHCallsTableViewController::qlxStatusChanged},
         }) {
        // A lambda cannot capture a structured binding before C++20, so the member pointer is
        // first copied into a plain local.
        Handler bound = handler;
        // The tokens are kept because the destructor needs each one to remove its observer.
        observers_.push_back(center.addObserver<PHCallsTableViewController>(
            weak, name, nullptr, nullptr, [bound](PHCallsTableViewController& c, const KQNotification& n) { (c.*bound)(n); }));
    }
}

// Undoes setUp and viewDidLoad. The table's links are cleared because the table can outlive the
// controller if something else still holds it; a controller whose view never loaded has no table
// to unhook.
PHCallsTableViewController::~PHCallsTableViewController() {
    auto& center = KQNotificationCenter::defaultCenter();
    for (const auto& token : observers_) center.removeObserver(token);
    if (table_) {
        table_->setDataSource({});
        table_->setDelegate({});
    }
}

WXCallHistoryControllerRef PHCallsTableViewController::callHistoryController() const {
    return history_ ? history_ : WXCallHistoryController::sharedController();
}

void PHCallsTableViewController::loadView() {
    table_ = UXTableView::initWithFrameStyle({}, style_);
    setView(table_);
}

const std::shared_ptr<UXTableView>& PHCallsTableViewController::tableView() {
    // Loading the view runs loadView, so the table is set even on the first call. Code that must
    // not force the view to load tests table_ directly instead.
    loadViewIfNeeded();
    return table_;
}

void PHCallsTableViewController::setEditingAnimated(bool editing, bool animated) {
    // The flag is kept even without a table; the view is not loaded just to change the mode.
    editing_ = editing;
    if (table_) table_->setEditingAnimated(editing, animated);
}

void PHCallsTableViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    auto self = kq::as<PHCallsTableViewController>(shared_from_this());
    table_->setDataSource(self);
    table_->setDelegate(self);
    // Results that arrived before the view loaded were stored but not drawn, as refreshView
    // returns early without a view. They are drawn here.
    if (searchResults_) refreshView();
}

void PHCallsTableViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // Only an appearance without results starts a search; after that the call-history notification
    // keeps the list current.
    if (searchResults_) return;
    std::weak_ptr<PHCallsTableViewController> weak = kq::as<PHCallsTableViewController>(shared_from_this());
    // Queued rather than called directly, so the search does not start in the middle of the
    // appearance pass. The controller may be gone by the time the block runs.
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->fetchCalls();
    });
}

void PHCallsTableViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    if (auto selected = table_ ? table_->indexPathForSelectedRow() : std::nullopt)
        table_->deselectRowAtIndexPathAnimated(*selected, animated);
    // Editing ends without animation, since the view is already off screen.
    setEditingAnimated(false, false);
}

void PHCallsTableViewController::fetchCalls() { WXSearchController::sharedInstance()->recentsWithCompletion(searchCompletion()); }

const PHCallsTableViewController::SearchCompletion& PHCallsTableViewController::searchCompletion() {
    // One cached completion serves each search. The controller stores this function, so a strong
    // capture of the controller in it would form a cycle and neither would be freed.
    if (searchCompletion_) return searchCompletion_;
    std::weak_ptr<PHCallsTableViewController> weak = kq::as<PHCallsTableViewController>(shared_from_this());
    searchCompletion_ = [weak](bool success, WXSearchResultsRef results) {
        if (!success) {
            KQLogError(PHDefaultLog(), "Recent calls search failed to complete successfully");
            return;
        }
        KQLogDefault(PHDefaultLog(), "Recent calls search completed successfully");
        // The table may be touched only on the main queue, so the results are carried there. The
        // controller is looked up after the hop, not before it.
        KQQueue::main()->async([weak, results] {
            if (auto self = weak.lock()) self->reloadTableDataWithResults(results);
        });
    };
    return searchCompletion_;
}

void PHCallsTableViewController::reloadTableDataWithResults(WXSearchResultsRef results) {
    searchResults_ = std::move(results);
    refreshView();
}

void PHCallsTableViewController::refreshView() {
    // Before the view loads table_ is null, and before the first results there is nothing to draw.
    // The delegate is not told in either case, so its message means that the table has just been
    // reloaded.
    if (!isViewLoaded() || !searchResults_) return;
    table_->reloadData();
    if (auto delegate = controllerDelegate_.lock()) delegate->callsTableViewControllerDidRefresh(*this);
}

std::shared_ptr<KQObject> PHCallsTableViewController::searchResultAtIndexPath(UXIndexPath path) const {
    // A path outside the results gives null instead of an out-of-range read.
    // removeRecentCallsAtIndexPaths depends on this when it asks for the rows around a deletion:
    // above row 0 it passes row -1, and below the last of 5 rows it passes row 5.
    if (!searchResults_ || path.section < 0 || path.row < 0) return nullptr;
    auto groups = searchResults_->resultGroups();
    if (path.section >= static_cast<int64_t>(groups.size())) return nullptr;
    const auto& results = groups[path.section].results;
    return path.row < static_cast<int64_t>(results.size()) ? results[path.row] : nullptr;
}

int64_t PHCallsTableViewController::numberOfSectionsInTableView(UXTableView&) {
    return searchResults_ ? searchResults_->numberOfSections() : 0;
}

int64_t PHCallsTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (!searchResults_ || section < 0) return 0;
    // Reads the same groups as searchResultAtIndexPath, so a row counted here is in range there.
    auto groups = searchResults_->resultGroups();
    return section < static_cast<int64_t>(groups.size()) ? static_cast<int64_t>(groups[section].results.size()) : 0;
}

std::shared_ptr<UXTableViewCell> PHCallsTableViewController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) {
    WXAssertionFailure(KQFormat("%s must be overridden by subclass", "-[PHCallsTableViewController tableView:cellForRowAtIndexPath:]"));
    return nullptr;
}

void PHCallsTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                             UXIndexPath path) {
    // A single row's delete goes through the batch method with one path, so it gets the same
    // merging of neighbours.
    if (style == UXTableViewCellEditingStyle::Delete) removeRecentCallsAtIndexPaths({path});
}

void PHCallsTableViewController::deleteRecentCalls(const std::vector<QYRecentCallRef>& calls) {
    if (!calls.empty()) callHistoryController()->deleteRecentCalls(calls);
}

// Gathers what goes while the results are still whole, takes it out of the results, then deletes
// the rows in a transaction. Take rows A, B, C under the Collapsing strategy, with B at row 1
// deleted and A and C able to merge: doomed holds B, merged holds C, doomedPaths holds rows 1 and
// 2, and {1, 2} is returned. The history is later told to delete B alone, as C was joined with A.
std::set<int64_t> PHCallsTableViewController::removeRecentCallsAtIndexPaths(const std::vector<UXIndexPath>& paths) {
    std::set<int64_t> rows;
    std::vector<UXIndexPath> doomedPaths;
    std::vector<WXProxyRecentCallRef> doomed;
    std::vector<std::shared_ptr<KQObject>> merged;
    auto history = callHistoryController();
    auto contains = [](const auto& list, const auto& item) { return std::find(list.begin(), list.end(), item) != list.end(); };
    for (const auto& path : paths) {
        rows.insert(path.row);
        auto proxy = kq::as<WXProxyRecentCall>(searchResultAtIndexPath(path));
        // A repeated path, or a second path to the same proxy, is taken once, because a table does
        // not accept the same row twice in one deletion.
        if (!contains(doomedPaths, path) && proxy && !contains(doomed, proxy)) {
            doomed.push_back(proxy);
            doomedPaths.push_back(path);
        }
        if (history->coalescingStrategy() != WXCallHistoryCoalescingStrategy::Collapsing) continue;
        // Nothing has been removed yet, so row - 1 and row + 1 are still the neighbours as
        // displayed. The first and last rows of a section lack one of them and merge nothing; a
        // neighbour is not sought in another section.
        auto before = kq::as<WXProxyRecentCall>(searchResultAtIndexPath({path.section, path.row - 1}));
        auto after = kq::as<WXProxyRecentCall>(searchResultAtIndexPath({path.section, path.row + 1}));
        if (!before || !after || !before->recentCall() || !after->recentCall()) continue;
        // coalesceCallWithCall is reached only for a pair that canCoalesceCallWithCall accepts. If
        // either says no, the row below keeps its place.
        if (!history->canCoalesceCallWithCall(*before->recentCall(), *after->recentCall()) ||
            !history->coalesceCallWithCall(*before->recentCall(), *after->recentCall()))
            continue;
        rows.insert(path.row + 1);
        UXIndexPath next{path.section, path.row + 1};
        if (!contains(doomedPaths, next)) doomedPaths.push_back(next);
        merged.push_back(after);
    }
    // The results must shrink before the table is told, since a table checks its new row counts
    // against the data source. searchResults_ is set whenever either list has an item, as the
    // items come from it.
    for (const auto& item : doomed) searchResults_->removeSearchItem(item);
    for (const auto& item : merged) searchResults_->removeSearchItem(item);
    std::vector<QYRecentCallRef> calls;
    for (const auto& item : doomed) calls.push_back(item->recentCall());
    UXTransaction::begin();
    if (!calls.empty()) {
        std::weak_ptr<PHCallsTableViewController> weak = kq::as<PHCallsTableViewController>(shared_from_this());
        // Set before the deletion so that it covers the deletion's animation. Holding the history
        // back until then keeps a change notification, and the reload that follows it, from
        // cutting into the moving rows.
        UXTransaction::setCompletionBlock([weak, calls] {
            if (auto self = weak.lock()) self->deleteRecentCalls(calls);
        });
    }
    tableView()->deleteRowsAtIndexPathsWithRowAnimation(doomedPaths, UXTableViewRowAnimation::Automatic);
    UXTransaction::commit();
    return rows;
}

void PHCallsTableViewController::recentCallsDidChange(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@", notification.name);
    // The notification serves only as a signal: the whole search runs again and its results
    // replace the old ones.
    fetchCalls();
}

void PHCallsTableViewController::metadataCacheDidFinishUpdating(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@", notification.name);
    // The list of calls has not changed, so the results already held are redrawn without a new
    // search.
    refreshView();
}

void PHCallsTableViewController::qlxStatusChanged(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@", notification.name);
    // Reloads the table alone, with no search and no word to the delegate; without a table there
    // is nothing to do.
    if (table_) table_->reloadData();
}

// The recents-model list.

std::shared_ptr<PHRecentsTableViewController> PHRecentsTableViewController::initWithRecentsController(
    PHRecentsControllerRef controller) {
    auto list = std::shared_ptr<PHRecentsTableViewController>(new PHRecentsTableViewController());
    list->_initTableViewController(UXTableViewStyle::Plain);
    // The model is stored before the observer is added, because its address is passed as the
    // sender to listen to.
    list->recentsController_ = std::move(controller);
    std::weak_ptr<PHRecentsTableViewController> weak = list;
    list->changes_ = KQNotificationCenter::defaultCenter().addObserver<PHRecentsTableViewController>(
        weak, PHRecentsControllerRecentCallsDidChangeNotification, list->recentsController_.get(), nullptr,
        [](PHRecentsTableViewController& l, const KQNotification& n) { l.handlePHRecentsControllerRecentCallsDidChangeNotification(n); });
    return list;
}

std::shared_ptr<PHRecentsTableViewController> PHRecentsTableViewController::init() {
    KQDoesNotRecognizeSelector("PHRecentsTableViewController", "init");
}
std::shared_ptr<PHRecentsTableViewController> PHRecentsTableViewController::initWithCoder() {
    KQDoesNotRecognizeSelector("PHRecentsTableViewController", "initWithCoder:");
}
std::shared_ptr<PHRecentsTableViewController> PHRecentsTableViewController::initWithLayoutNameBundle() {
    KQDoesNotRecognizeSelector("PHRecentsTableViewController", "initWithLayoutName:bundle:");
}
std::shared_ptr<PHRecentsTableViewController> PHRecentsTableViewController::initWithStyle() {
    KQDoesNotRecognizeSelector("PHRecentsTableViewController", "initWithStyle:");
}

PHRecentsTableViewController::~PHRecentsTableViewController() { KQNotificationCenter::defaultCenter().removeObserver(changes_); }

bool PHRecentsTableViewController::_cardShowsKnownContact(const QYRecentCall&, const PCContact& contact) const {
    auto store = recentsController_ ? recentsController_->contactStore() : nullptr;
    // Only whether the contact exists matters, so the identifier is the one key fetched. No
    // contact back, no store or no model all read as not known.
    return store && store->unifiedContactWithIdentifierKeysToFetchError(contact.identifier(), {PCContactIdentifierKey}, nullptr);
}

WXMetadataCacheRef PHRecentsTableViewController::_cardMetadataCache() const {
    return recentsController_ ? recentsController_->metadataCache() : nullptr;
}

PCContactStoreRef PHRecentsTableViewController::_cardSuggestedContactStore() const {
    return recentsController_ ? recentsController_->suggestedContactStore() : nullptr;
}

std::shared_ptr<PHRecentCallCards> PHRecentsTableViewController::_cardOwner() {
    return kq::as<PHRecentsTableViewController>(shared_from_this());
}

namespace {
std::string recentsText(const char* key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "PHRecents") : std::string();
}
}  // namespace

void PHRecentsTableViewController::viewDidLoad() {
    PHTableViewController::viewDidLoad();
    tableView()->setDataSource(kq::as<PHRecentsTableViewController>(shared_from_this()));
    // Lets several rows be marked while editing; tableViewDidSelectRowAtIndexPath leaves such taps
    // alone.
    tableView()->setAllowsMultipleSelectionDuringEditing(true);
    setContentUnavailableViewTitle(recentsText("NO_RECENTS"));
    navigationItem()->setTitle(recentsText("RECENTS"));
    if (UXApplication::shouldMakeUIForDefaultPNG()) makeUIForDefaultPNG();
}

void PHRecentsTableViewController::viewWillAppear(bool animated) {
    PHTableViewController::viewWillAppear(animated);
    // loaded_ is set by the first reload that goes through. From then on the change notification
    // and the end of an editing change ask for reloads.
    if (!loaded_) reloadDataIfNeeded();
    // Chosen after the reload above, so that it follows the calls just taken: 2 for an empty list,
    // 1 otherwise.
    navigationItem()->setLargeTitleDisplayMode(recentCalls_.empty() ? 2 : 1);
}

void PHRecentsTableViewController::viewWillDisappear(bool animated) {
    PHTableViewController::viewWillDisappear(animated);
    if (editing_) setEditingAnimated(false, animated);
    // The list must have been made with a non-null recents controller; this call and the one in
    // reloadDataIfNeeded do not test for it.
    recentsController_->markRecentCallsAsRead();
}

void PHRecentsTableViewController::handleUXApplicationDidEnterBackgroundNotification() {
    PHTableViewController::handleUXApplicationDidEnterBackgroundNotification();
    // Going to the background does not make the view disappear, so viewWillDisappear does not run
    // and the calls are marked here.
    recentsController_->markRecentCallsAsRead();
}

void PHRecentsTableViewController::setEditingAnimated(bool editing, bool animated) {
    std::weak_ptr<PHRecentsTableViewController> weak = kq::as<PHRecentsTableViewController>(shared_from_this());
    UXTransaction::begin();
    // A change that came while the table could not reload left its mark set; this picks it up once
    // the editing animation has finished.
    UXTransaction::setCompletionBlock([weak] {
        if (auto self = weak.lock()) self->reloadDataIfNeeded();
    });
    editing_ = editing;
    tableView()->setEditingAnimated(editing, animated);
    updateNavigationItemsForEditingAnimated(editing, animated);
    UXTransaction::commit();
}

void PHRecentsTableViewController::handlePHRecentsControllerRecentCallsDidChangeNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    // Marking and reloading are separate steps so that no change is lost when the table is busy:
    // the mark stays until a later reloadDataIfNeeded goes through.
    setNeedsReloadData(true);
    reloadDataIfNeeded();
}

void PHRecentsTableViewController::reloadDataIfNeeded() {
    if (!needsReloadData() || !tableViewCanPerformReloadData(*tableView())) return;
    auto calls = recentsController_->recentCalls();
    // A copy rather than a reference to the model's list, so row numbers stay valid when the model
    // changes. A null list counts as empty.
    recentCalls_ = calls ? *calls : std::vector<QYRecentCallRef>{};
    loaded_ = true;
    updateView();
    // Cleared last, once the new calls are in place; the early return above leaves it set.
    setNeedsReloadData(false);
}

void PHRecentsTableViewController::updateView() {
    if (!isViewLoaded()) return;
    setContentUnavailableAnimated(recentCalls_.empty(), false);
    updateNavigationItemsForEditingAnimated(editing_, false);
    tableView()->reloadData();
}

QYRecentCallRef PHRecentsTableViewController::recentCallAtIndex(int64_t index) const {
    // With 3 calls, indexes 0 to 2 give a call, while -1 and 3 give null, which callers must test
    // for.
    return index >= 0 && index < static_cast<int64_t>(recentCalls_.size()) ? recentCalls_[index] : nullptr;
}

void PHRecentsTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                               UXIndexPath path) {
    if (style == UXTableViewCellEditingStyle::Delete) removeRecentCallAtIndexPath(path);
}

void PHRecentsTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // While editing a tap only marks the row.
    if (table.isEditing()) return;
    if (auto call = recentCallAtIndexPath(path)) {
        // One remote participant or none means a dial request; with two or more the group call is
        // joined.
        if (call->remoteParticipantHandles().size() < 2) recentsController_->performDialRequestForRecentCall(*call);
        else recentsController_->performJoinRequestForRecentCall(*call);
    }
    // Runs even if no call was found, so the row does not stay highlighted.
    table.deselectRowAtIndexPathAnimated(path, false);
}

void PHRecentsTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) {
    if (auto call = recentCallAtIndexPath(path)) showRecentCallDetailsViewControllerForRecentCallAnimated(call, true);
    table.deselectRowAtIndexPathAnimated(path, false);
}

void PHRecentsTableViewController::removeRecentCallsAtIndexPaths(const std::vector<UXIndexPath>& paths) {
    std::vector<QYRecentCallRef> calls;
    std::set<int64_t> rows;
    for (const auto& path : paths) {
        auto call = recentCallAtIndexPath(path);
        if (!call) continue;
        rows.insert(path.row);
        if (std::find(calls.begin(), calls.end(), call) == calls.end()) calls.push_back(call);
    }
    auto table = tableView();
    std::weak_ptr<PHRecentsTableViewController> weak = kq::as<PHRecentsTableViewController>(shared_from_this());
    // The first block captures locals by reference and so must run before this method returns. The
    // second runs after the animation and holds its own copies.
    table->performBatchUpdatesCompletion(
        [&] {
            // Filtering by old row number in one pass avoids the shift that erasing one by one
            // would cause: from A, B, C, D with rows {1, 3}, A and C are kept. It happens inside
            // the batch so that the table's count before and after differs by the deleted rows.
            std::vector<QYRecentCallRef> kept;
            for (size_t i = 0; i < recentCalls_.size(); ++i)
                if (!rows.count(static_cast<int64_t>(i))) kept.push_back(recentCalls_[i]);
            recentCalls_ = std::move(kept);
            table->deleteRowsAtIndexPathsWithRowAnimation(paths, UXTableViewRowAnimation::Automatic);
        },
        [weak, calls](bool finished) {
            auto self = weak.lock();
            if (!self) return;
            // An interrupted animation is only logged. The rows have already left recentCalls_, so
            // the steps below run either way.
            if (!finished)
                KQLogDefault(PHDefaultLog(), "The delete animations were interrupted before they could complete successfully.");
            if (self->recentCalls_.empty()) {
                self->setEditingAnimated(false, true);
                self->setContentUnavailableAnimated(true, true);
            }
            // The model is told last: a change it announces calls for a reload, which would
            // disturb rows that are still moving.
            if (!calls.empty()) {
                std::string described;
                for (const auto& call : calls) described += (described.empty() ? "" : ", ") + call->description();
                KQLogDefault(PHDefaultLog(), "Removing recent calls %@.", described);
                self->recentsController_->deleteRecentCalls(calls);
            }
        });
}
