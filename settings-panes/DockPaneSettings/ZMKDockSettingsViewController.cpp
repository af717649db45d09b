/*
 * Runs the dock page: it lets the user choose between recent-use order and a list of favourites,
 * and edit that list up to a limit. Loading reads the stored favourites, merges the apps of both
 * providers and splits them into an active and an inactive list, from which the rows are built.
 * Edits change these lists first, then the table, and are then stored and synchronized to the
 * watch. Notifications about settings, apps or management all lead to a full reload, and callbacks
 * hold the page weakly so that it can go away in between.
 */
#include "ZMKDockSettingsViewController.h"

#include <algorithm>
#include <regex>

#include "ZMKCell.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZMKDockSettingsViewController)
KQ_REGISTER_METHOD(ZMKDockSettingsViewController, "_setActiveState:forSpecifier:",
                   [](ZMKDockSettingsViewController& self, const KQArray& args) {
                       // The first argument is the wanted state, the second the row. Rows name
                       // these two methods by string, so the registered names must match those in
                       // _appSpecifier.
                       self._setActiveStateForSpecifier(args.get(0).boolValue(), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })
KQ_REGISTER_METHOD(ZMKDockSettingsViewController, "_activeStateForSpecifier:",
                   [](ZMKDockSettingsViewController& self, const KQArray& args) {
                       return KQValue(self._activeStateForSpecifier(args.get(0).objectAs<XTSpecifier>()));
                   })

namespace {

constexpr uint32_t kMRUOptionVersion = 0x40000;  // watch system 4.0
constexpr char kAddCounter[] = "com.orvane.Loopra.DockAdd.Zizazi";
constexpr char kRemoveCounter[] = "com.orvane.Loopra.DockRemove.Zizazi";
constexpr char kReorderedCounter[] = "com.orvane.Loopra.DockReordered.Zizazi";

KQ_LOG_HANDLE(dockLog, "com.orvane.DockPaneSettings", "dock")

std::shared_ptr<QEJDomainAccessor> freshAccessor() {
    // A new accessor is made and synchronized for each use instead of one being kept with the
    // page.
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(ZMKDockDomain);
    accessor->synchronize();
    return accessor;
}

// Removes all equal entries and does nothing when there is none, so callers need not check first.
void eraseID(std::vector<std::string>& list, const std::string& id) { std::erase(list, id); }

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// An empty result means the row stands for no app, as with group headers, the ordering choices and
// the spinner. The editing methods use that to leave such rows alone.
std::string appIDOf(const XTSpecifierRef& row) {
    auto app = row ? ZMKSpecifierApp(*row) : nullptr;
    return app ? app->bundleID() : std::string();
}

}  // namespace

// With a limit of 10, "Up to %lld apps" becomes "Up to 10 apps", and in "%d of %d" only the first
// is replaced. The replacement is digits only, so it holds no $ that the regex formatter would
// interpret.
std::string ZMKLimitMessage(const std::string& format, int64_t limit) {
    // The text is a resource, yet it is never used as a printf format: only
    // its first integer or object conversion is replaced.
    static const std::regex conversion("%(lld|lli|ld|li|d|i|@)");
    return std::regex_replace(format, conversion, std::to_string(limit), std::regex_constants::format_first_only);
}

std::shared_ptr<ZMKDockSettingsViewController> ZMKDockSettingsViewController::init() {
    auto page = std::shared_ptr<ZMKDockSettingsViewController>(new ZMKDockSettingsViewController());
    page->_initListController();
    std::weak_ptr<ZMKDockSettingsViewController> weak = page;
    // The order matters: _loadAppsWithCompletion treats the first provider as the source of the
    // built-in apps. The page owns the providers and they refer back to it weakly, so no ownership
    // cycle arises.
    page->appDataProviders_ = {ZMKVeskaAppRegistryAppDataProvider::init(), ZMKTocksetAppDataProvider::init()};
    for (const auto& provider : page->appDataProviders_)
        provider->setDelegate(std::static_pointer_cast<ZMKAppDataProviderDelegate>(page));
    page->syncManager_ = QEJManager::init();
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // Worked out once, here. Without a paired device, or with a watch below the required version,
    // the page offers no ordering choice and works with favourites only.
    page->canDisplayMRUOption_ =
        device && VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(device), kMRUOptionVersion);
    KQKelpraCenter::sharedCenter().addObserver(page.get(), ZMKDockSettingsChangedNotification, [weak](const std::string&) {
        if (auto self = weak.lock()) self->_settingsDidChange();
    });
    page->effectiveSettingsObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KQDeviceManagementEffectiveSettingsChangedNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->profileConnectionDidReceiveEffectiveSettingsChangedNotification();
        });
    return page;
}

ZMKDockSettingsViewController::~ZMKDockSettingsViewController() {
    // The two observers were registered differently: the first is removed by the page's pointer,
    // the second by the token that adding it returned.
    KQKelpraCenter::sharedCenter().removeEveryObserver(this);
    if (effectiveSettingsObserver_) KQNotificationCenter::defaultCenter().removeObserver(effectiveSettingsObserver_);
}

void ZMKDockSettingsViewController::viewDidLoad() {
    XTEditableListController::viewDidLoad();
    std::weak_ptr<ZMKDockSettingsViewController> weak =
        std::static_pointer_cast<ZMKDockSettingsViewController>(shared_from_this());
    // The answer comes later, so the page first appears with whatever rows can be built without
    // it, and is rebuilt once the lists are filled.
    _loadDataWithCompletion([weak] {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
}

void ZMKDockSettingsViewController::viewWillAppear(bool animated) {
    XTEditableListController::viewWillAppear(animated);
    reloadSpecifiers();
    navigationItem()->setTitle(ZMKLocalized("DOCK_GROUP_NAME"));
}

void ZMKDockSettingsViewController::dataProviderDidChange(ZMKAppDataProvider&) { _settingsDidChange(); }

void ZMKDockSettingsViewController::profileConnectionDidReceiveEffectiveSettingsChangedNotification() {
    _settingsDidChange();
}

// The common end of the three change signals. It reads the store and asks the providers again
// instead of patching the lists, so the caller need not know what changed.
void ZMKDockSettingsViewController::_settingsDidChange() {
    std::weak_ptr<ZMKDockSettingsViewController> weak =
        std::static_pointer_cast<ZMKDockSettingsViewController>(shared_from_this());
    _loadDataWithCompletion([weak] {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
}

// Rebuilds both lists from the store and the providers. The stored favourites and the limit are
// read at once, but the lists are replaced only when the apps have arrived, so the old rows stay
// usable until then.
void ZMKDockSettingsViewController::_loadDataWithCompletion(std::function<void()> completion) {
    auto accessor = freshAccessor();
    std::vector<std::string> stored;
    for (const auto& id : accessor->arrayForKey(ZMKFavoriteApplicationsKey))
        if (id.isString()) stored.push_back(id.stringValue());
    maximumActiveBundleIDs_ = accessor->integerForKey(ZMKMaximumFavoriteApplicationsKey);
    std::weak_ptr<ZMKDockSettingsViewController> weak =
        std::static_pointer_cast<ZMKDockSettingsViewController>(shared_from_this());
    _loadAppsWithCompletion([weak, stored, completion = std::move(completion)](ZMKAppsByID apps) {
        auto self = weak.lock();
        if (!self) return;
        self->apps_ = std::move(apps);
        // With stored A, B, A, X and offered apps A, B, C, the active list becomes A, B: the
        // second A is a duplicate and X is not offered. C goes to the inactive list.
        self->activeBundleIDs_.clear();
        // A favourite no longer offered is dropped here, so the next save forgets it.
        for (const auto& id : stored)
            if (self->apps_.count(id) && !contains(self->activeBundleIDs_, id)) self->activeBundleIDs_.push_back(id);
        std::vector<ZMKAppRef> others;
        // Together the two lists now hold each offered app exactly once and no other ID.
        // _prepareSpecifiers depends on this when it looks up records with at(), which throws for
        // an unknown ID.
        for (const auto& [id, app] : self->apps_)
            if (!contains(self->activeBundleIDs_, id)) others.push_back(app);
        // _indexForAppWhenDeactivated looks for an insertion point by the same comparison, so it
        // gives the right place only while this list stays sorted.
        std::sort(others.begin(), others.end(), [](const ZMKAppRef& a, const ZMKAppRef& b) { return a->compare(*b) < 0; });
        self->inactiveBundleIDs_.clear();
        for (const auto& app : others) self->inactiveBundleIDs_.push_back(app->bundleID());
        if (completion) completion();
    });
}

// Asks all providers at once and calls back a single time with the merged map, after the last one
// has answered. An empty answer counts as well. The shared state needs no lock, because providers
// complete on the main queue.
void ZMKDockSettingsViewController::_loadAppsWithCompletion(std::function<void(ZMKAppsByID)> completion) {
    struct Merge {
        ZMKAppsByID apps;
        size_t pending = 0;
        std::function<void(ZMKAppsByID)> completion;
    };
    // Shared by the callbacks, since the answers can arrive after this method has returned.
    auto merge = std::make_shared<Merge>();
    // Set to the full number before the first request, so an early answer cannot bring the count
    // to zero while others are still to be asked.
    merge->pending = appDataProviders_.size();
    merge->completion = std::move(completion);
    for (size_t i = 0; i < appDataProviders_.size(); ++i) {
        bool isRegistry = i == 0;
        // The result does not depend on who answers first: another source overwrites a built-in
        // entry that is already there, and a built-in entry arriving later is skipped.
        appDataProviders_[i]->loadAppsWithCompletion([merge, isRegistry](ZMKAppsByID answer) {
            // Built-in apps never replace another source's entry of the same identifier.
            for (auto& [id, app] : answer)
                if (!isRegistry || answer.size() == 0 || !merge->apps.count(id)) merge->apps[id] = app;
            if (--merge->pending == 0 && merge->completion) merge->completion(merge->apps);
        });
    }
}

// Rows are built only when there are none; later calls return the same list, including rows that
// were moved in it since.
std::vector<XTSpecifierRef> ZMKDockSettingsViewController::specifiers() {
    if (!hasSpecifiers()) mutableSpecifiers() = _prepareSpecifiers();
    return mutableSpecifiers();
}

XTSpecifierRef ZMKDockSettingsViewController::_appSpecifier(const ZMKAppRef& app) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        app->name(), std::static_pointer_cast<KQObject>(shared_from_this()), "_setActiveState:forSpecifier:",
        "_activeStateForSpecifier:", nullptr, XTCellType::Default, nullptr);
    // The cell class is given by name and has to match the class registered for the cell.
    row->setPropertyForKey(KQValue("ZMKCell"), XTCellClassKey);
    ZMKSpecifierSetApp(*row, app);
    // The bundle ID is both the row's identifier and, in the property below, the ID for which
    // ZMKCell fetches the icon.
    row->setIdentifier(app->bundleID());
    row->setPropertyForKey(KQValue(app->bundleID()), XTLazyIconAppID);
    row->setPropertyForKey(KQValue(true), XTLazyIconLoading);
    return row;
}

// Builds the rows in the order ordering choice, active apps, inactive apps, leaving out what does
// not apply. It also renews the row pointers that the table callbacks compare against, so rows of
// an earlier build no longer match them.
std::vector<XTSpecifierRef> ZMKDockSettingsViewController::_prepareSpecifiers() {
    std::vector<XTSpecifierRef> rows;
    groupSpecifiers_.clear();
    favoritesListSpecifiers_.clear();
    orderingGroupSpecifier_ = favoritesOrderingSpecifier_ = MRUOrderingSpecifier_ = nullptr;
    if (canDisplayMRUOption_) {
        auto accessor = freshAccessor();
        bool exists = false;
        bool stored = accessor->boolForKeyKeyExistsAndHasValidFormat(ZMKMRUBasedDockLayoutKey, &exists);
        // Without a valid stored choice the default follows the favourites: an empty list means
        // recent-use order, while one or more stored entries mean the user's own order.
        useMRUOrdering_ = exists ? stored : accessor->arrayForKey(ZMKFavoriteApplicationsKey).count() == 0;
        orderingGroupSpecifier_ = XTSpecifier::groupSpecifierWithID("OrderingOptionGroup");
        orderingGroupSpecifier_->setName(ZMKLocalized("DOCK_ORDERING_GROUP_NAME"));
        orderingGroupSpecifier_->setPropertyForKey(KQValue(true), XTIsRadioGroupKey);
        // One key serves as the title's text key and as the row's identifier. The row has no
        // target, because tableViewDidSelectRowAtIndexPath handles the choice.
        auto choice = [](const std::string& key) {
            auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(ZMKLocalized(key), nullptr, {}, {},
                                                                                      nullptr, XTCellType::ListItem, nullptr);
            row->setIdentifier(key);
            return row;
        };
        favoritesOrderingSpecifier_ = choice("DOCK_ORDERING_FAVORITES");
        MRUOrderingSpecifier_ = choice("DOCK_ORDERING_MRU");
        // The checked row has to be set before the footer is updated below, since the footer text
        // is chosen from this property.
        orderingGroupSpecifier_->setPropertyForKey(
            KQValue(std::static_pointer_cast<KQObject>(useMRUOrdering_ ? MRUOrderingSpecifier_ : favoritesOrderingSpecifier_)),
            XTRadioGroupCheckedSpecifierKey);
        rows = {orderingGroupSpecifier_, MRUOrderingSpecifier_, favoritesOrderingSpecifier_};
        _updateOrderingFooterForSelectedSpecifier();
    } else {
        useMRUOrdering_ = false;
    }
    // Made on each build even if it is not shown, as tableViewCanEditRowAtIndexPath compares rows
    // with it.
    spinnerSpecifier_ = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", nullptr, {}, {}, nullptr,
                                                                                      XTCellType::Spinner, nullptr);
    if (!useMRUOrdering_) {
        auto active = XTSpecifier::groupSpecifierWithID("ActiveGroup");
        active->setName(ZMKLocalized("DOCK_FAVORITES_INCLUDED_SECTION_HEADER"));
        groupSpecifiers_.push_back(active);
        favoritesListSpecifiers_.push_back(active);
        // Until the settings are there, only the first header and the spinner are shown. The
        // inactive group does not exist then, and its section index is -1.
        if (!_hasSettings()) {
            favoritesListSpecifiers_.push_back(spinnerSpecifier_);
        } else {
            for (const auto& id : activeBundleIDs_) favoritesListSpecifiers_.push_back(_appSpecifier(apps_.at(id)));
            auto inactive = XTSpecifier::groupSpecifierWithID("InactiveGroup");
            inactive->setName(ZMKLocalized("DOCK_DO_NOT_INCLUDE_HEADER"));
            groupSpecifiers_.push_back(inactive);
            favoritesListSpecifiers_.push_back(inactive);
            for (const auto& id : inactiveBundleIDs_) favoritesListSpecifiers_.push_back(_appSpecifier(apps_.at(id)));
        }
        rows.insert(rows.end(), favoritesListSpecifiers_.begin(), favoritesListSpecifiers_.end());
    }
    // In recent-use order, or while loading, there is no list to edit, so the button is hidden.
    setEditingButtonHiddenAnimated(useMRUOrdering_ || !_hasSettings(), false);
    return rows;
}

// Compares row objects, not identifiers. If the checked row is neither of the two choices, the
// footer is emptied.
void ZMKDockSettingsViewController::_updateOrderingFooterForSelectedSpecifier() {
    if (!orderingGroupSpecifier_) return;
    auto checked = orderingGroupSpecifier_->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
    std::string footer = checked == favoritesOrderingSpecifier_ ? ZMKLocalized("DOCK_ORDERING_FAVORITES_SELECTED_FOOTER")
                         : checked == MRUOrderingSpecifier_      ? ZMKLocalized("DOCK_ORDERING_MRU_SELECTED_FOOTER")
                                                                 : std::string();
    orderingGroupSpecifier_->setPropertyForKey(KQValue(footer), XTFooterTextGroupKey);
}

void ZMKDockSettingsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Looked up before the base class handles the tap, while the path still refers to the list as
    // it was shown.
    auto row = specifierAtIndex(indexForIndexPath(path));
    XTEditableListController::tableViewDidSelectRowAtIndexPath(table, path);
    // The pointer is null when the watch offers no ordering choice; taps on app rows also stop
    // here.
    if (row && orderingGroupSpecifier_ && groupSpecifierForSpecifier(row) == orderingGroupSpecifier_) {
        didSelectOrderingSpecifier(row);
        _updateOrderingFooterForSelectedSpecifier();
    }
}

void ZMKDockSettingsViewController::didSelectOrderingSpecifier(const XTSpecifierRef& row) {
    bool wanted = row == MRUOrderingSpecifier_;
    // Tapping the choice already in force neither writes nor sends anything.
    if (wanted == useMRUOrdering_) return;
    useMRUOrdering_ = wanted;
    auto accessor = freshAccessor();
    accessor->setBoolForKey(wanted, ZMKMRUBasedDockLayoutKey);
    // The choice must be stored before the reload below, because _prepareSpecifiers reads it back
    // from the store and would otherwise show the old one. Only the changed key is synchronized to
    // the watch.
    accessor->synchronize();
    syncManager_->synchronizeVeskaDomainKeys(ZMKDockDomain, KQSet{std::string(ZMKMRUBasedDockLayoutKey)});
    reloadSpecifiers();
}

// With the ordering choice shown, the active group is section 1 and the inactive group section 2;
// without it they are 0 and 1. That is why the number is counted afresh each time. A group that is
// not shown gives -1.
int64_t ZMKDockSettingsViewController::_sectionOfGroup(const std::string& identifier) {
    // Each group row starts a section; the list always begins with one.
    int64_t section = -1;
    for (const auto& row : rows()) {
        if (row->cellType() == XTCellType::Group) ++section;
        if (row->cellType() == XTCellType::Group && row->identifier() == identifier) return section;
    }
    return -1;
}

int64_t ZMKDockSettingsViewController::activeGroupSectionIndex() { return _sectionOfGroup("ActiveGroup"); }
int64_t ZMKDockSettingsViewController::inactiveGroupSectionIndex() { return _sectionOfGroup("InactiveGroup"); }

// With a limit of 10, nine favourites leave room and ten do not. A limit of 0 counts as full even
// when the list is empty.
bool ZMKDockSettingsViewController::_hasMaximumNumberOfActiveApps() const {
    // A list already longer than a lowered limit is full too.
    return _hasSettings() && int64_t(activeBundleIDs_.size()) >= maximumActiveBundleIDs_;
}

bool ZMKDockSettingsViewController::_isAppActiveWithBundleID(const std::string& bundleID) const {
    return contains(activeBundleIDs_, bundleID);
}

bool ZMKDockSettingsViewController::_activeStateForSpecifier(const XTSpecifierRef& row) const {
    return _isAppActiveWithBundleID(appIDOf(row));
}

UXTableViewCellEditingStyle ZMKDockSettingsViewController::tableViewEditingStyleForRowAtIndexPath(UXTableView&,
                                                                                                   UXIndexPath path) {
    if (!isEditing()) return UXTableViewCellEditingStyle::None;
    auto id = appIDOf(specifierAtIndex(indexForIndexPath(path)));
    if (id.empty()) return UXTableViewCellEditingStyle::None;
    // The style follows the list the app is in now: active apps offer removal, the others offer
    // adding.
    return _isAppActiveWithBundleID(id) ? UXTableViewCellEditingStyle::Delete : UXTableViewCellEditingStyle::Insert;
}

bool ZMKDockSettingsViewController::tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    // The null check comes first because the ordering pointers are null when no choice is offered,
    // and a missing row would compare equal to them.
    if (row && (row == MRUOrderingSpecifier_ || row == favoritesOrderingSpecifier_ || row == spinnerSpecifier_)) return false;
    return XTEditableListController::tableViewCanEditRowAtIndexPath(table, path);
}

std::optional<std::string> ZMKDockSettingsViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UXTableView&, UXIndexPath) {
    return ZMKLocalized("DOCK_REMOVE");
}

void ZMKDockSettingsViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&,
                                                                                 UXTableViewCellEditingStyle style,
                                                                                 UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto id = appIDOf(row);
    if (id.empty()) return;
    // _setActiveStateForSpecifierUpdateTable checks the limit too, but it does not report a
    // refusal. Checking here keeps a refused app from being counted as added.
    if (style == UXTableViewCellEditingStyle::Insert && _hasMaximumNumberOfActiveApps()) {
        _showLimitReached(row);
        return;
    }
    // The row moves to its new place here, so the kit's own delete (which drops the row) is not run.
    _setActiveStateForSpecifierUpdateTable(!_isAppActiveWithBundleID(id), row, true);
    // The style only picks the counter; the new state itself was taken from the list the app was
    // in.
    KQAggregateCounters::addValue(style == UXTableViewCellEditingStyle::Delete ? kRemoveCounter : kAddCounter, 1);
}

// Gives no path when the inactive group is not shown, so the caller can leave the row where it
// was.
std::optional<UXIndexPath> ZMKDockSettingsViewController::_tableIndexPathForAppWhenDeactivated(const ZMKApp& app) {
    int64_t section = inactiveGroupSectionIndex();
    if (section < 0) return std::nullopt;
    return UXIndexPath{section, _indexForAppWhenDeactivated(app)};
}

// Decides where a dragged row may land. Within the favourites the user's place is kept. A
// favourite dragged over the other apps is sent to its sorted place whatever row it hovers over,
// and all other targets send the row back to its start.
UXIndexPath ZMKDockSettingsViewController::tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
    UXTableView&, UXIndexPath from, UXIndexPath proposed) {
    int64_t favorites = activeGroupSectionIndex(), others = inactiveGroupSectionIndex();
    if (proposed.section == favorites) return proposed;
    if (proposed.section != others || from.section == others) return from;
    auto app = ZMKSpecifierApp(*specifierAtIndex(indexForIndexPath(from)));
    // With the others being Alarm, Maps and Phone, a dragged Mail goes to row 1, before Maps, even
    // if it is held over Phone.
    auto place = app ? _tableIndexPathForAppWhenDeactivated(*app) : std::nullopt;
    return place ? *place : from;
}

void ZMKDockSettingsViewController::tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from,
                                                                          UXIndexPath to) {
    int64_t favorites = activeGroupSectionIndex();
    auto row = specifierAtIndex(indexForIndexPath(from));
    auto id = appIDOf(row);
    if (id.empty()) return;
    // Only an app that is new to the favourites can hit the limit; reordering a full list stays
    // possible.
    if (from.section != favorites && to.section == favorites && _hasMaximumNumberOfActiveApps()) {
        // No row is passed, so closing the alert reloads the whole list and the dropped row
        // returns to its old place.
        _showLimitReached(nullptr);
        return;
    }
    if (to.section == favorites) {
        // Erased before the position is worked out, as the target row counts the list without the
        // moved app. Moving A to row 2 in A, B, C leaves B, C, and inserting at 2 gives B, C, A.
        eraseID(activeBundleIDs_, id);
        eraseID(inactiveBundleIDs_, id);
        // Keeps the position between 0 and the list's length, so the insertion stays within the
        // list.
        size_t at = std::min(size_t(std::max<int64_t>(to.row, 0)), activeBundleIDs_.size());
        activeBundleIDs_.insert(activeBundleIDs_.begin() + int64_t(at), id);
        _saveSettings();
        KQAggregateCounters::addValue(from.section == favorites ? kReorderedCounter : kAddCounter, 1);
    } else {
        // The table is not updated row by row here, since the reload below rebuilds it from the
        // lists.
        _setActiveStateForSpecifierUpdateTable(false, row, false);
        // A drop inside the inactive group is not a removal and is not counted.
        if (from.section != to.section) KQAggregateCounters::addValue(kRemoveCounter, 1);
    }
    reloadSpecifiers();
}

void ZMKDockSettingsViewController::_setActiveStateForSpecifier(bool active, const XTSpecifierRef& row) {
    _setActiveStateForSpecifierUpdateTable(active, row, true);
    reloadSpecifiers();
}

// Moves an app between the lists, optionally moves its row, then saves. Rows without an app are
// ignored. An app that is already active passes the limit check even when the list is full, as it
// takes no new place.
void ZMKDockSettingsViewController::_setActiveStateForSpecifierUpdateTable(bool active, const XTSpecifierRef& row,
                                                                           bool updateTable) {
    auto app = row ? ZMKSpecifierApp(*row) : nullptr;
    if (!app) return;
    const std::string& id = app->bundleID();
    if (active && !_isAppActiveWithBundleID(id) && _hasMaximumNumberOfActiveApps()) {
        _showLimitReached(row);
        return;
    }
    if (active) {
        eraseID(inactiveBundleIDs_, id);
        // A newly added app goes to the end of the favourites, and one that is already there keeps
        // its place.
        if (!contains(activeBundleIDs_, id)) activeBundleIDs_.push_back(id);
    } else {
        eraseID(activeBundleIDs_, id);
        if (!contains(inactiveBundleIDs_, id))
            inactiveBundleIDs_.insert(inactiveBundleIDs_.begin() + _indexForAppWhenDeactivated(*app), id);
    }
    if (updateTable) {
        // The row has to go before the index is computed. With rows Active, A, B, Inactive, C,
        // removing A puts the Inactive header at 2, and A, first in its new list, belongs at 2 + 0
        // + 1 = 3. With the old row still there the header would be at 3 and the result 4, one too
        // far.
        removeSpecifierAnimated(row, true);
        int64_t index = _indexOfAppWithBundleID(id);
        if (index < 0)
            KQLogError(dockLog(), "Could not find destination index for setting specifier: %@ to active: %@",
                       row->identifier(), KQValue(active).description());
        else
            insertSpecifierAtIndexAnimated(row, index, true);
    }
    // Runs even if no place was found for the row, since the lists are what is stored.
    _saveSettings();
}

// Returns the place of the first app that sorts after this one, or the end of the list. Among
// Alarm, Mail and Phone, Maps gets 2. The app itself must already be out of the list or not yet in
// it.
int64_t ZMKDockSettingsViewController::_indexForAppWhenDeactivated(const ZMKApp& app) const {
    for (size_t i = 0; i < inactiveBundleIDs_.size(); ++i) {
        auto other = apps_.find(inactiveBundleIDs_[i]);
        if (other != apps_.end() && app.compare(*other->second) < 0) return int64_t(i);
    }
    return int64_t(inactiveBundleIDs_.size());
}

// Turns a place in one of the two lists into a place among all rows. The lists must already hold
// the new state.
int64_t ZMKDockSettingsViewController::_indexOfAppWithBundleID(const std::string& bundleID) {
    auto position = [&](const std::vector<std::string>& list) -> int64_t {
        auto found = std::find(list.begin(), list.end(), bundleID);
        return found == list.end() ? -1 : int64_t(found - list.begin());
    };
    int64_t index = position(activeBundleIDs_);
    std::string group = "ActiveGroup";
    if (index < 0) {
        index = position(inactiveBundleIDs_);
        group = "InactiveGroup";
    }
    if (index < 0) return -1;
    int64_t groupIndex = indexOfSpecifierID(group);
    // The extra one steps over the group's header row. If the header is not found, the place
    // within the list is returned as it is.
    return groupIndex < 0 ? index : index + groupIndex + 1;
}

void ZMKDockSettingsViewController::_saveSettings() {
    // With a limit of zero nothing is written, so the stored favourites are left as they were.
    if (maximumActiveBundleIDs_ == 0) return;
    KQArray favorites;
    for (const auto& id : activeBundleIDs_) favorites.add(KQValue(id));
    auto accessor = freshAccessor();
    accessor->setObjectForKey(KQValue(favorites), ZMKFavoriteApplicationsKey);
    accessor->synchronize();
    // Called after the value is stored, and only for the favourites key. The order of the array is
    // the order on the page.
    syncManager_->synchronizeVeskaDomainKeys(ZMKDockDomain, KQSet{std::string(ZMKFavoriteApplicationsKey)});
}

void ZMKDockSettingsViewController::_showLimitReached(const XTSpecifierRef& row) {
    _showAlertWithTitleMessageSpecifier(ZMKLocalized("DOCK_LIMIT_TITLE"),
                                        ZMKLimitMessage(ZMKLocalized("DOCK_LIMIT_MESSAGE"), maximumActiveBundleIDs_), row);
}

void ZMKDockSettingsViewController::_showAlertWithTitleMessageSpecifier(const std::string& title,
                                                                        const std::string& message,
                                                                        const XTSpecifierRef& row) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message,
                                                                                  UXAlertControllerStyle::Alert);
    std::weak_ptr<ZMKDockSettingsViewController> weak =
        std::static_pointer_cast<ZMKDockSettingsViewController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(ZMKLocalized("DOCK_OK"), UXAlertActionStyle::Cancel,
                                                                [weak, row](UXAlertAction&) {
                                                                    auto self = weak.lock();
                                                                    if (!self) return;
                                                                    // Closing the alert redraws the row in question, or
                                                                    // the whole list when none was given, so that the
                                                                    // display again matches the unchanged lists.
                                                                    if (row) self->reloadSpecifierAnimated(row, true);
                                                                    else self->reloadSpecifiers();
                                                                }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
