/*
 * Runs settings pages from one flat list of rows, in which a group row opens a section and the
 * plain rows after it are its members. The table asks for sections, cells, titles and heights, and
 * the answers are worked out from that list through rows() and sections(); edits to the list go
 * through tableChanged(), which tells the table what differs. A row's value comes from its getter
 * or from stored preferences, and a change made in a cell goes back through its setter or the same
 * store. Tapping a row checks a radio item, opens a page or performs a button's action. Colours
 * are taken from the appearance values of the page's class and painted on the table and its cells.
 * The choice list and the editable list build on the same row list, with their own handling of
 * taps and deletions.
 */
#include "platform/settingskit/XTListController.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTAppListController.h"
#include "platform/settingskit/XTLinkCell.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTSecureTextCell.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXAppearanceApplying.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewScrolling.h"

KQ_REGISTER_CLASS(XTListController)
KQ_REGISTER_CLASS(XTViewController)
KQ_REGISTER_CLASS(XTSetupController)
KQ_REGISTER_CLASS(XTRootController)
KQ_REGISTER_CLASS(XTListItemsController)
KQ_REGISTER_CLASS(XTEditableListController)

namespace {

// State shared by every list in the process. Both fields are read and written under the mutex, and
// readers take copies, so no reference to them outlives the lock.
struct KitState {
    std::mutex mutex;
    XTWatchCapabilityCheck capabilityCheck;
    // The reset hook in kitState() puts back this same folder list, so the two must be changed
    // together.
    std::vector<std::string> bundleFolders{"/System/Share/VeskaPreferenceBundles/Applications"};
};

// Builds the state on first use and never frees it, so the pointer held by the reset hook stays
// good until the process ends. The initialiser of a function static runs once even when several
// threads arrive together.
KitState& kitState() {
    static KitState* s = [] {
        auto* made = new KitState();
        // The hook captures the raw pointer and does not call kitState(), because the static is
        // still being initialised at this point and entering it again from the same thread is
        // undefined.
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->capabilityCheck = nullptr;
            made->bundleFolders = {"/System/Share/VeskaPreferenceBundles/Applications"};
        });
        return made;
    }();
    return *s;
}

}  // namespace

namespace kq::settingskit {

KQ_LOG_HANDLE(log, "com.kq.settingskit", "list")

bool keepsRowForWatchCapabilities(const XTSpecifierRef& row) {
    KQValue required = row->propertyForKey(XKTRequiredWatchCapabilitiesKey);
    KQValue forbidden = row->propertyForKey(XKTForbiddenWatchCapabilitiesKey);
    // A row that names neither list is kept without the check being asked, so only rows with a
    // watch requirement depend on it.
    if (required.isNil() && forbidden.isNil()) return true;
    XTWatchCapabilityCheck check;
    {
        // The check is copied under the lock and called after it is released. The mutex is not
        // recursive, so a check that itself called XTSetCustomWatchCapabilityCheck or
        // bundleFolders() would deadlock if it ran inside.
        std::lock_guard lock(kitState().mutex);
        check = kitState().capabilityCheck;
    }
    // With no check installed, rows are kept whatever they require or forbid.
    return !check || check(required.arrayValue(), forbidden.arrayValue());
}

}  // namespace kq::settingskit

using kq::settingskit::log;

// Replaces the check for the whole process. An empty function takes it away, after which
// keepsRowForWatchCapabilities() keeps every row.
void XTSetCustomWatchCapabilityCheck(XTWatchCapabilityCheck check) {
    std::lock_guard lock(kitState().mutex);
    kitState().capabilityCheck = std::move(check);
}

// XTController

void XTController::showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) {
    // XTController is not itself a view controller, so its own navigation controller is found by a
    // cross cast. When the cast or the lookup gives nothing, the parent page's is used, and with
    // neither the page is not shown and an error is logged.
    auto self = dynamic_cast<UXViewController*>(this);
    auto navigation = self ? self->navigationController() : nullptr;
    if (!navigation)
        if (auto parent = parentController()) navigation = parent->navigationController();
    if (navigation) navigation->pushViewControllerAnimated(controller, animated);
    else KQLogError(log(), "No navigation controller shows %{public}@", controller ? controller->className() : "nothing");
}

// Stores a row's value under the domain and key the row names. A row marked per watch goes to the
// watch's accessor and returns early, so the notification at the end is posted only for ordinary
// preferences.
void XTWritePreferenceValueForSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    if (!specifier) return;
    std::string domain = specifier->propertyForKey(XTDefaultsKey).stringValue();
    std::string key = specifier->propertyForKey(XTKeyNameKey).stringValue();
    // Both names are needed to store anything. The read side accepts a row without them and
    // answers with its default.
    if (domain.empty() || key.empty()) {
        KQLogError(log(), "Row %{public}@ names no domain or key", specifier->identifier());
        return;
    }
    if (specifier->propertyForKey(XTIsPerWatchKey).boolValue()) {
        // The active watch's copy of the domain; nothing is stored without one.
        auto accessor = QEJDomainAccessor::initWithDomain(domain);
        // No accessor means there is no watch to write for. The value is dropped with a log line
        // and does not fall through to the ordinary domain.
        if (!accessor) {
            KQLogError(log(), "Row %{public}@: no watch for domain %{public}@", specifier->identifier(), domain);
            return;
        }
        accessor->setObjectForKey(value, key);
        accessor->synchronize();
        return;
    }
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(domain, key, value);
    KQValue notification = specifier->propertyForKey(XTValueChangedNotificationKey);
    // The order matters: the domain is synchronised before the post, or a listener that reads at
    // once could still find the old value. Rows without a notification name are not synchronised
    // here.
    if (notification.isString() && !notification.stringValue().empty()) {
        // Other processes read the value when they hear of it.
        prefs->synchronize(domain);
        KQKelpra::post(notification.stringValue());
    }
}

// Mirrors the write path: the watch's accessor for per-watch rows, the shared preferences for
// others. Whatever leaves the value nil, be it a missing name, no watch or nothing stored, ends in
// the row's default value, which may be nil too.
KQValue XTReadPreferenceValueForSpecifier(const XTSpecifierRef& specifier) {
    if (!specifier) return {};
    std::string domain = specifier->propertyForKey(XTDefaultsKey).stringValue();
    std::string key = specifier->propertyForKey(XTKeyNameKey).stringValue();
    KQValue value;
    if (!domain.empty() && !key.empty() && specifier->propertyForKey(XTIsPerWatchKey).boolValue()) {
        if (auto accessor = QEJDomainAccessor::initWithDomain(domain)) {
            // Synchronised before the read, so that the value is looked up after the accessor has
            // caught up with its store.
            accessor->synchronize();
            value = accessor->objectForKey(key);
        }
    } else if (!domain.empty() && !key.empty()) {
        value = KQPreferences::sharedInstance()->valueForKey(domain, key);
    }
    return value.isNil() ? specifier->propertyForKey(XTDefaultValueKey) : value;
}

void XTController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    XTWritePreferenceValueForSpecifier(value, specifier);
}

KQValue XTController::readPreferenceValue(const XTSpecifierRef& specifier) {
    return XTReadPreferenceValueForSpecifier(specifier);
}

// XTListController

std::shared_ptr<XTListController> XTListController::init() {
    // Made in two steps because weak and shared pointers to the object can be had only once a
    // shared_ptr owns it, which is not yet so inside the constructor. The other init() methods
    // here follow the same pattern.
    auto list = std::shared_ptr<XTListController>(new XTListController());
    list->_initListController();
    return list;
}

void XTListController::_initListController() { _initWithLayoutNameBundle(std::nullopt, nullptr); }

// Builds the table from the class the page names, or a grouped one when there is no class or it
// does not make a table. table_ must be set before showPalette(), which dereferences it.
void XTListController::loadView() {
    const KQClass* cls = tableViewClass();
    table_ = cls ? kq::as<UXTableView>(cls->create()) : nullptr;
    if (!table_) table_ = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 568), UXTableViewStyle::Grouped);
    // A settings row is a standard row's height unless its cell asks for another.
    if (table_->metrics().rowHeight <= 0) table_->metrics().rowHeight = 44;
    // The table gets weak pointers to the page. The page owns the table through table_, so strong
    // ones would keep both alive for ever.
    table_->setDataSource(kq::weakAs<UXTableViewDataSource>(this));
    table_->setDelegate(kq::weakAs<UXTableViewDelegate>(this));
    setView(table_);
    showPalette(palette());
}

// The fitted height can only enlarge a row. With a standard of 44, a cell that fits in 60 gets 60,
// while one that fits in 30, or gives no height, gets 44.
std::optional<double> XTListController::tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const double standard = table.metrics().rowHeight;
    return std::max(standard, table._fittedHeightForRowAtIndexPath(path).value_or(standard));
}

// Loads the view when needed, so calling it has a side effect. Code that must not force a load
// tests table_ directly, as reload() and tableChanged() do.
const std::shared_ptr<UXTableView>& XTListController::table() {
    loadViewIfNeeded();
    return table_;
}

std::vector<XTSpecifierRef> XTListController::specifiers() { return specifiers_; }

// Gives the current list, building it on first need. An overridden specifiers() may fill
// specifiers_ itself or merely return a list, and the second test stops the returned copy from
// replacing one already filled in. An empty list counts as not built, so a page without rows is
// asked again on each call. The reference is to the member, so its contents change with every
// edit.
const std::vector<XTSpecifierRef>& XTListController::rows() {
    if (specifiers_.empty()) {
        auto made = specifiers();
        if (specifiers_.empty()) specifiers_ = std::move(made);
    }
    return specifiers_;
}

// Swaps the whole list and reloads without animation; replaceAllSpecifiersAnimated() is the
// variant that works out the difference. Since empty means not built, passing an empty list makes
// the next rows() call specifiers() again.
void XTListController::setSpecifiers(std::vector<XTSpecifierRef> specifiers) {
    specifiers_ = std::move(specifiers);
    reload();
}

void XTListController::reloadSpecifiers() {
    // Cleared first because rows() builds only when the list is empty. An override that keeps its
    // list in the same member, as the choice list does, also needs this to build afresh.
    specifiers_.clear();
    rows();
    reload();
}

void XTListController::reload() {
    // Before the view is loaded there is nothing to refresh, as the table will read the current
    // list once it exists.
    if (!table_) return;
    table_->reloadData();
    // A row waited for may have come with the reload.
    if (table_->window()) applyDesiredPosition();
}

// Position

double XTListController::verticalContentOffset() {
    // One not yet taken is where the page is about to be.
    if (desiredOffset_) return *desiredOffset_;
    return table_ ? table_->contentOffset().y : 0;
}

// The offset is held until the table is in a window, and viewWillAppear() applies it otherwise.
// Setting it again before then simply replaces the earlier one.
void XTListController::setDesiredVerticalContentOffset(double offset) {
    desiredOffset_ = offset;
    if (table_ && table_->window()) applyDesiredPosition();
}

// Like the offset, but the name stays pending until a row with that identifier is found, so it can
// be set before the row has been loaded.
void XTListController::setDesiredVerticalContentOffsetItemNamed(const std::string& name) {
    desiredOffsetItemName_ = name;
    if (table_ && table_->window()) applyDesiredPosition();
}

bool XTListController::_scrollToSpecifierWithIDAnimated(const std::string& identifier, bool animated) {
    // An empty name is refused up front, since specifierForID() would otherwise match the first
    // row whose identifier is empty. Groups have no index path, so naming one also returns false.
    const auto path = identifier.empty() ? std::nullopt : indexPathForSpecifier(specifierForID(identifier));
    if (!path) return false;
    table()->scrollToRowAtIndexPathAtScrollPositionAnimated(*path, 1, animated);
    return true;
}

// Takes the waiting offset first and the waiting row second, so the row decides the final place
// when both are set. The offset is used once and dropped; the name is dropped only after a
// successful scroll, and a later reload() tries it again.
void XTListController::applyDesiredPosition() {
    if (desiredOffset_) {
        UXTableViewScrollToContentOffset(*table(), {table()->contentOffset().x, *desiredOffset_});
        desiredOffset_.reset();
    }
    if (!desiredOffsetItemName_.empty() && _scrollToSpecifierWithIDAnimated(desiredOffsetItemName_, false))
        desiredOffsetItemName_.clear();
}

void XTListController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    applyDesiredPosition();
}

void XTListController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // Opening the keyboard on arrival is left to the page's choice. The work waits for
    // viewDidAppear() because it needs the cell that the table shows.
    if (!shouldSelectResponderOnAppearance()) return;
    for (const auto& row : rows()) {
        if (row->cellType() != XTCellType::EditText && row->cellType() != XTCellTypeSecureEditText) continue;
        auto path = indexPathForSpecifier(row);
        auto cell = path ? kq::as<XTEditableTextCell>(table()->cellForRowAtIndexPath(*path)) : nullptr;
        if (cell && cell->textField()) cell->textField()->becomeFirstResponder();
        // Only the first text row is considered. When it has no cell at the moment, the loop still
        // ends here and does not move the focus to a later text row.
        return;
    }
}

// Turns the flat list into table sections, where first is the list index of a section's first row
// and count leaves the group out. For the list [a, G1, b, c, G2] it gives (none, 0, 1), (G1, 2, 2)
// and (G2, 5, 0). It is computed anew on each call, so it cannot fall out of step with the list.
std::vector<XTListController::Section> XTListController::sections() {
    std::vector<Section> result;
    const auto& list = rows();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->isGroup()) {
            result.push_back({list[i], i + 1, 0});
        } else {
            // Rows ahead of the first group get a section with a null group, which is why the
            // header and footer methods test the group before using it.
            if (result.empty()) result.push_back({nullptr, i, 0});
            ++result.back().count;
        }
    }
    return result;
}

// Searches groups as well as plain rows. When identifiers repeat, the first one in list order is
// returned.
XTSpecifierRef XTListController::specifierForID(const std::string& identifier) {
    for (const auto& row : rows())
        if (row->identifier() == identifier) return row;
    return nullptr;
}

// Any index outside the list gives null, including the -1 that the index methods return for "not
// found", so their results can be passed straight in.
XTSpecifierRef XTListController::specifierAtIndex(int64_t index) {
    const auto& list = rows();
    return index >= 0 && size_t(index) < list.size() ? list[index] : nullptr;
}

// Compares pointers, not identifiers: two rows with equal identifiers are different rows, and a
// rebuilt copy of a row is not found.
int64_t XTListController::indexOfSpecifier(const XTSpecifierRef& specifier) {
    const auto& list = rows();
    auto it = std::find(list.begin(), list.end(), specifier);
    return it == list.end() ? -1 : int64_t(it - list.begin());
}

int64_t XTListController::indexOfSpecifierID(const std::string& identifier) {
    return indexOfSpecifier(specifierForID(identifier));
}

// Maps a table position to a list index by adding the row to its section's first index. In [a, G1,
// b, c, G2], section 1 row 1 is 2 + 1 = 3, which is c. A path out of range gives -1, so a stale
// path from the table is harmless to callers that go on to specifierAtIndex().
int64_t XTListController::indexForIndexPath(UXIndexPath path) {
    auto all = sections();
    if (path.section < 0 || size_t(path.section) >= all.size() || path.row < 0 ||
        size_t(path.row) >= all[path.section].count)
        return -1;
    return int64_t(all[path.section].first) + path.row;
}

std::optional<UXIndexPath> XTListController::indexPathForIndex(int64_t index) {
    auto row = specifierAtIndex(index);
    // A group is drawn as a section's header and not as a row, so it has no path even though it
    // has an index.
    if (!row || row->isGroup()) return std::nullopt;
    auto all = sections();
    // The reverse of indexForIndexPath(): in [a, G1, b, c, G2], index 3 lies in the section that
    // starts at 2 and holds 2 rows, giving section 1, row 3 - 2 = 1.
    for (size_t s = 0; s < all.size(); ++s)
        if (size_t(index) >= all[s].first && size_t(index) < all[s].first + all[s].count)
            return UXIndexPath{int64_t(s), index - int64_t(all[s].first)};
    return std::nullopt;
}

std::optional<UXIndexPath> XTListController::indexPathForSpecifier(const XTSpecifierRef& specifier) {
    return indexPathForIndex(indexOfSpecifier(specifier));
}

XTSpecifierRef XTListController::groupSpecifierForSpecifier(const XTSpecifierRef& specifier) {
    int64_t index = indexOfSpecifier(specifier);
    const auto& list = rows();
    // Walks upwards from the row above, so a group passed in gets the group before it and not
    // itself. A row that is not in the list has index -1, the loop does not run and the result is
    // null.
    for (int64_t i = index - 1; i >= 0; --i)
        if (list[i]->isGroup()) return list[i];
    return nullptr;
}

std::vector<XTSpecifierRef> XTListController::specifiersInGroup(const XTSpecifierRef& group) {
    std::vector<XTSpecifierRef> members;
    const auto& list = rows();
    int64_t index = indexOfSpecifier(group);
    if (index < 0) return members;
    // Stops at the next group or the end of the list. An empty group and an unknown one both give
    // an empty result.
    for (size_t i = size_t(index) + 1; i < list.size() && !list[i]->isGroup(); ++i) members.push_back(list[i]);
    return members;
}

// Tells the table how the list went from before to what specifiers_ holds now, so callers copy the
// old list, change specifiers_ and then call this. Without a table there is nothing to tell.
void XTListController::tableChanged(const std::vector<XTSpecifierRef>& before) {
    if (!table_) return;
    const auto& after = specifiers_;
    // A different number of groups means a different number of sections, which row insertions and
    // deletions cannot express, so the table is reloaded in full.
    bool groupsChanged = std::count_if(before.begin(), before.end(), [](auto& r) { return r->isGroup(); }) !=
                         std::count_if(after.begin(), after.end(), [](auto& r) { return r->isGroup(); });
    if (groupsChanged) {
        table_->reloadData();
        return;
    }
    std::vector<UXIndexPath> removed, inserted;
    // A copy is needed because after refers to specifiers_ itself and would follow the swap below.
    std::vector<XTSpecifierRef> now = after;
    // Paths of the old list for rows gone, of the new list for rows added.
    auto current = specifiers_;
    // indexPathForSpecifier() works on specifiers_, so the old list is put in place while the
    // removed paths are taken and the new one is put back before the inserted paths. For [G, a, b,
    // c] becoming [G, a, c, d], b is removed at row 1 of the old list and d inserted at row 2 of
    // the new one.
    specifiers_ = before;
    for (const auto& row : before)
        if (std::find(now.begin(), now.end(), row) == now.end())
            if (auto p = indexPathForSpecifier(row)) removed.push_back(*p);
    specifiers_ = current;
    for (const auto& row : now)
        if (std::find(before.begin(), before.end(), row) == before.end())
            if (auto p = indexPathForSpecifier(row)) inserted.push_back(*p);
    // One batch: the table checks the counts once both are applied.
    table_->beginUpdates();
    if (!removed.empty()) table_->deleteRowsAtIndexPathsWithRowAnimation(removed, UXTableViewRowAnimation::Fade);
    if (!inserted.empty()) table_->insertRowsAtIndexPathsWithRowAnimation(inserted, UXTableViewRowAnimation::Fade);
    table_->endUpdates();
}

void XTListController::insertContiguousSpecifiersAtIndexAnimated(const std::vector<XTSpecifierRef>& added, int64_t index,
                                                                  bool) {
    // Makes sure the list has been built. Otherwise the added rows would land in an empty list,
    // which would then count as built, and the page's own rows would never be asked for.
    rows();
    auto before = specifiers_;
    // Keeps the insertion inside the list: with 5 rows, -1 becomes 0 and 99 becomes 5, which
    // appends.
    index = std::clamp<int64_t>(index, 0, int64_t(specifiers_.size()));
    specifiers_.insert(specifiers_.begin() + index, added.begin(), added.end());
    tableChanged(before);
}

void XTListController::insertSpecifierAtIndexAnimated(const XTSpecifierRef& specifier, int64_t index, bool animated) {
    if (specifier) insertContiguousSpecifiersAtIndexAnimated({specifier}, index, animated);
}

void XTListController::insertSpecifierAfterSpecifierAnimated(const XTSpecifierRef& specifier, const XTSpecifierRef& after,
                                                             bool animated) {
    int64_t index = indexOfSpecifier(after);
    // When the row to follow is not in the list, the new one goes to the end.
    insertSpecifierAtIndexAnimated(specifier, index < 0 ? int64_t(rows().size()) : index + 1, animated);
}

void XTListController::addSpecifierAnimated(const XTSpecifierRef& specifier, bool animated) {
    insertSpecifierAtIndexAnimated(specifier, int64_t(rows().size()), animated);
}

void XTListController::addSpecifiersAnimated(const std::vector<XTSpecifierRef>& specifiers, bool animated) {
    insertContiguousSpecifiersAtIndexAnimated(specifiers, int64_t(rows().size()), animated);
}

void XTListController::removeContiguousSpecifiersAnimated(const std::vector<XTSpecifierRef>& removed, bool) {
    rows();
    auto before = specifiers_;
    // Removes every listed row wherever it stands, by pointer, so the rows need not be next to
    // each other. Rows that are not in the list are passed over.
    std::erase_if(specifiers_, [&](const XTSpecifierRef& r) { return std::find(removed.begin(), removed.end(), r) != removed.end(); });
    // When nothing was removed the table is left alone, so removing the same row twice is
    // harmless.
    if (specifiers_.size() != before.size()) tableChanged(before);
}

void XTListController::removeSpecifierAnimated(const XTSpecifierRef& specifier, bool animated) {
    if (specifier) removeContiguousSpecifiersAnimated({specifier}, animated);
}

void XTListController::removeSpecifierAtIndexAnimated(int64_t index, bool animated) {
    // An index out of range becomes a null row, which removeSpecifierAnimated() ignores.
    removeSpecifierAnimated(specifierAtIndex(index), animated);
}

void XTListController::replaceAllSpecifiersAnimated(std::vector<XTSpecifierRef> specifiers, bool) {
    // Builds the old list if it was never asked for, so that the comparison starts from the rows
    // the table would show.
    rows();
    auto before = specifiers_;
    specifiers_ = std::move(specifiers);
    tableChanged(before);
}

void XTListController::replaceContiguousSpecifiersWithSpecifiersAnimated(const std::vector<XTSpecifierRef>& replaced,
                                                                         const std::vector<XTSpecifierRef>& with, bool animated) {
    rows();
    if (replaced.empty()) return;
    // Only the first of the replaced rows is looked up. The rest are taken to follow it directly
    // in the list, so the caller must pass a run in list order.
    auto at = std::find(specifiers_.begin(), specifiers_.end(), replaced.front());
    if (at == specifiers_.end()) return;
    auto after = specifiers_;
    auto place = after.begin() + (at - specifiers_.begin());
    // Cuts as many rows as were passed, but no further than the end of the list. Replacing {a, b}
    // with {x} in [G, a, b, c] erases two rows from index 1 and gives [G, x, c].
    place = after.erase(place, place + std::min<ptrdiff_t>(ptrdiff_t(replaced.size()), after.end() - place));
    after.insert(place, with.begin(), with.end());
    replaceAllSpecifiersAnimated(std::move(after), animated);
}

void XTListController::reloadSpecifierAnimated(const XTSpecifierRef& specifier, bool animated) {
    // Groups and rows outside the list have no path and are skipped, so this can be called for a
    // row that may already be gone.
    auto path = indexPathForSpecifier(specifier);
    if (!path || !table_) return;
    table_->reloadRowsAtIndexPathsWithRowAnimation({*path}, animated ? UXTableViewRowAnimation::Fade
                                                                     : UXTableViewRowAnimation::None);
}

// Uses the object's own class and not this one, so a page derived elsewhere finds its lists and
// cell classes in the bundle it came with.
std::shared_ptr<KQBundle> XTListController::bundle() const { return KQBundle::bundleForClass(objectClass()); }

std::vector<XTSpecifierRef> XTListController::loadSpecifiersFromPlistNameTarget(const std::string& name,
                                                                                const std::shared_ptr<KQObject>& target) {
    return loadSpecifiersFromPlistNameTargetBundle(name, target, bundle());
}

std::vector<XTSpecifierRef> XTListController::loadSpecifiersFromPlistNameTargetBundle(
    const std::string& name, const std::shared_ptr<KQObject>& target, const std::shared_ptr<KQBundle>& bundle) {
    // The list's name is passed a second time as the name of its strings table, so a list and its
    // translations share one name.
    return XTSpecifierDataSource::loadSpecifiersFromPlistInBundleTargetStringsTable(name, bundle, target, name);
}

void XTListController::setBundleFolders(std::vector<std::string> folders) {
    std::lock_guard lock(kitState().mutex);
    kitState().bundleFolders = std::move(folders);
}

// Returns a copy, so a caller can go through the folders, or add to them as
// controllerForSpecifier() does, without holding the lock or changing the shared list.
std::vector<std::string> XTListController::bundleFolders() {
    std::lock_guard lock(kitState().mutex);
    return kitState().bundleFolders;
}

// Makes the page a row opens. The sources are tried in order: the row's class, a class named by
// the row, a pane bundle, and for link lists the standard choice list. The page is then tied to
// this one and to the row.
std::shared_ptr<UXViewController> XTListController::controllerForSpecifier(const XTSpecifierRef& specifier) {
    if (!specifier) return nullptr;
    const KQClass* cls = specifier->detailControllerClass();
    KQValue detailName = specifier->propertyForKey(XTDetailClassKey);
    if (!cls && detailName.isString()) {
        auto mine = bundle();
        // A page that has a bundle looks the name up there; the global lookup serves only pages
        // without one. A name that is not found leaves cls null, so the bundle path below still
        // gets its turn.
        cls = mine ? mine->classNamed(detailName.stringValue()) : KQClass::named(detailName.stringValue());
    }
    std::shared_ptr<KQObject> made;
    if (!cls && specifier->propertyForKey(XTBundlePathKey).isString()) {
        std::string name = specifier->propertyForKey(XTBundlePathKey).stringValue() + ".bundle";
        auto folders = bundleFolders();
        // The extra folder goes on the local copy and at the end, so the ordinary folders are
        // searched first and other rows are not affected.
        if (specifier->propertyForKey(XTSearchVeskaInternalSettingsBundlePath).boolValue())
            folders.push_back(XTInternalSettingsBundleFolder);
        for (const auto& folder : folders)
            if (auto found = KQBundle::loadedBundleInFolder(KQRoot::resolve(folder), name, KQBundleKindPane)) {
                // The first folder that has the bundle decides. The search ends even when its
                // principal object could not be made, and the check below then reports the row.
                made = found->makePrincipalObject();
                break;
            }
    } else if (cls) {
        made = cls->create();
    } else if (specifier->cellType() == XTCellType::LinkList) {
        made = XTListItemsController::init();
    }
    auto controller = std::dynamic_pointer_cast<UXViewController>(made);
    auto page = std::dynamic_pointer_cast<XTController>(made);
    // A page must be both a view controller, to be shown, and an XTController, to be given its
    // parent and row. Anything else is logged and dropped.
    if (!controller || !page) {
        KQLogError(log(), "Row %{public}@ opens no page (%{public}@)", specifier->identifier(),
                   detailName.isString() ? detailName.stringValue() : (cls ? cls->name() : std::string("no class")));
        return nullptr;
    }
    auto self = std::static_pointer_cast<XTListController>(shared_from_this());
    // These links must be set before the page's rows are asked for: the choice list reads both its
    // opening row and its parent while it builds them.
    page->setParentController(self);
    page->setRootController(rootController());
    page->setSpecifier(specifier);
    // A page opened from a row is titled by the row's name until it names itself.
    if (controller->navigationItem()->title().empty()) controller->navigationItem()->setTitle(specifier->name());
    return controller;
}

void XTListController::lazyLoadBundle(const XTSpecifierRef& specifier) {
    // A row that opens no page has already been logged by controllerForSpecifier(), so nothing
    // more happens here.
    if (auto controller = controllerForSpecifier(specifier)) showControllerAnimate(controller, true);
}

void XTListController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    // Cell edits and radio picks come through this method when the row has no setter to run. The
    // qualified call reaches the base version and avoids calling itself.
    XTController::setPreferenceValueSpecifier(value, specifier);
}

KQValue XTListController::readPreferenceValue(const XTSpecifierRef& specifier) {
    return XTController::readPreferenceValue(specifier);
}

// A getter counts only when the row also has a target to ask. Otherwise the value is read from
// preferences, with the row's default behind it.
KQValue XTListController::valueForSpecifier(const XTSpecifierRef& specifier) {
    if (!specifier) return {};
    if (!specifier->getter().isEmpty() && specifier->target()) return specifier->performGetter();
    return readPreferenceValue(specifier);
}

// Collects the appearance values that apply to a class inside the given enclosing classes. A key
// nobody set leaves its colour null, and the methods that paint take null as "leave the view's own
// colour".
XTListController::Appearance XTListController::appearanceValues(const KQClass* cls, const std::vector<const KQClass*>& enclosing) {
    Appearance values;
    // Cheap way out for an app that sets no appearance values, since this runs again for each cell
    // through palette().
    if (UXAppearance::_isEmpty()) return values;
    // Resolved once and shared by the lookups below, so that all of them work on the same set of
    // values.
    const auto all = UXAppearance::_resolvedValues();
    auto value = [&](const char* key) {
        const auto* best = UXAppearance::_bestValue(all, cls, enclosing, key);
        return best ? best->value : KQValue();
    };
    auto color = [&](const char* key) { return value(key).objectAs<UXColor>(); };
    values.backgroundColor = color("backgroundColor");
    values.separatorColor = color("separatorColor");
    values.textColor = color("textColor");
    values.buttonTextColor = color("buttonTextColor");
    values.cellHighlightColor = color("cellHighlightColor");
    values.foregroundColor = color("foregroundColor");
    values.altTextColor = color("altTextColor");
    values.editableTextColor = color("editableTextColor");
    values.editablePlaceholderTextColor = color("editablePlaceholderTextColor");
    values.editableInsertionPointColor = color("editableInsertionPointColor");
    values.footerHyperlinkColor = color("footerHyperlinkColor");
    values.usesDarkTheme = value("usesDarkTheme").boolValue();
    return values;
}

XTListController::Appearance XTListController::appearance() {
    // Asked with no enclosing classes, so values set only for lists inside some container do not
    // show up here; palette() takes those into account.
    Appearance values = appearanceValues(kqClass(), {});
    // The kit's light list where the host set nothing.
    auto fallback = [](UXColorRef& color, UXColorRef light) {
        if (!color) color = std::move(light);
    };
    // The fallbacks cover six colours. The highlight, the editable field's colours and the footer
    // link colour can still be null in the result.
    fallback(values.backgroundColor, UXColor::colorWithWhiteAlpha(0.94, 1));
    fallback(values.separatorColor, UXColor::colorWithWhiteAlpha(0.78, 1));
    fallback(values.textColor, UXColor::blackColor());
    fallback(values.buttonTextColor, UXColor::colorWithRedGreenBlueAlpha(0, 0.48, 1, 1));
    fallback(values.foregroundColor, UXColor::whiteColor());
    fallback(values.altTextColor, UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 1));
    return values;
}

// The values this page actually paints, without the light fallbacks of appearance(). With nothing
// set it is all null and the views keep their own colours.
XTListController::Appearance XTListController::palette() const {
    if (!UXAppearanceHasValues()) return {};
    std::vector<const KQClass*> enclosing;
    // What encloses the page's view, less the page itself (the last).
    if (auto shown = viewIfLoaded()) {
        enclosing = UXAppearanceEnclosingClasses(*shown);
        // The page's class is already passed as the class being matched. Left in the enclosing
        // list, it would also count as a container of itself.
        if (!enclosing.empty()) enclosing.pop_back();
    }
    return appearanceValues(objectClass(), enclosing);
}

// Repaints when appearance values are about to be applied, with the enclosing classes the caller
// supplies. Cells among the table's detached subviews are visited too, so that one which returns
// to the screen does not keep the old colours.
void XTListController::_appearanceWillApply(const std::vector<const KQClass*>& enclosing) {
    if (!table_) return;
    const Appearance values = appearanceValues(objectClass(), enclosing);
    showPalette(values);
    table_->_forEachDetachedSubviewForAppearance([&](UXView& held) {
        if (auto* cell = kq::as<XTTableCell>(&held)) showPaletteInCell(values, *cell);
    });
}

void XTListController::showPalette(const Appearance& values) {
    if (values.backgroundColor) UXSetAppearanceValueOnView(*table_, "backgroundColor", KQValue(values.backgroundColor));
    if (values.separatorColor) UXSetAppearanceValueOnView(*table_, "separatorColor", KQValue(values.separatorColor));
}

// Paints one cell, both when it is made and when the appearance changes. The list's foreground
// colour becomes the cell's background, since cells lie in front of the list's own background.
void XTListController::showPaletteInCell(const Appearance& values, XTTableCell& cell) {
    if (values.foregroundColor) UXSetAppearanceValueOnView(cell, "backgroundColor", KQValue(values.foregroundColor));
    if (values.cellHighlightColor) cell._setSelectionAppearanceColor(values.cellHighlightColor);
    const auto& row = cell.specifier();
    const bool button = row && row->cellType() == XTCellType::Button;
    // A button row takes the button colour when one is set and the plain text colour otherwise.
    // The row can be null, in which case the cell counts as an ordinary one.
    cell._setBuiltInLabelAppearanceColors(button && values.buttonTextColor ? values.buttonTextColor : values.textColor, values.altTextColor);
    // On a dark list an off switch is the palette's: its track a border in the list's line colour with the row
    // showing through, not the light list's white (a tint the row or the app gave it stays).
    if (auto* control = kq::as<XTControlTableCell>(&cell); control && values.usesDarkTheme && values.separatorColor)
        if (auto toggle = control->switchControl(); toggle && !toggle->tintColor())
            UXSetAppearanceValueOnView(*toggle, "tintColor", KQValue(values.separatorColor));
    if (auto* editable = kq::as<XTEditableTextCell>(&cell)) {
        auto& field = *editable->textField();
        if (values.editableTextColor) UXSetAppearanceValueOnView(field, "textColor", KQValue(values.editableTextColor));
        if (values.editablePlaceholderTextColor)
            UXSetAppearanceValueOnView(field, "placeholderColor", KQValue(values.editablePlaceholderTextColor));
        if (values.editableInsertionPointColor) UXSetAppearanceValueOnView(field, "tintColor", KQValue(values.editableInsertionPointColor));
    }
}

// Picks the cell for a row: the row's own cell class if it names one that can be made, else a
// built-in one by the row's type. The cell's contents are filled in afterwards by
// tableViewCellForRowAtIndexPath().
std::shared_ptr<XTTableCell> XTListController::cellForSpecifier(const XTSpecifierRef& specifier) {
    // The writer is handed to cells that the page's table holds, so a strong pointer could close a
    // ring from page to table to cell and back. If the page has gone, a late edit is dropped.
    std::weak_ptr<XTListController> weak = std::static_pointer_cast<XTListController>(shared_from_this());
    auto writer = [weak](const KQValue& value, const XTSpecifierRef& row) {
        auto self = weak.lock();
        if (!self || !row) return;
        // The row's setter comes first, and the preferences are written only when no setter was
        // performed. A row therefore does not store its value twice.
        if (!row->performSetter(value)) self->setPreferenceValueSpecifier(value, row);
        // The row holds the value it shows, so a later write can tell a change.
        row->setPropertyForKey(value, XTValueKey);
    };
    KQValue className = specifier->propertyForKey(XTCellClassKey);
    if (className.isString()) {
        auto mine = bundle();
        const KQClass* cls = mine ? mine->classNamed(className.stringValue()) : KQClass::named(className.stringValue());
        if (auto cell = cls ? kq::as<XTTableCell>(cls->create()) : nullptr) return cell;
        // A class that is missing or does not make a settings cell is only logged. The row then
        // gets the built-in cell for its type and does not leave a hole in the table.
        KQLogError(log(), "No cell class %{public}@ for row %{public}@", className.stringValue(), specifier->identifier());
    }
    switch (specifier->cellType()) {
        case XTCellType::Switch:
        case XTCellType::Slider:
            return XTControlTableCell::initWithSpecifierWriter(specifier, writer);
        case XTCellType::EditText:
            return XTEditableTextCell::initWithSpecifierWriter(specifier, writer);
        case XTCellTypeSecureEditText:
            return XTSecureEditableTextCellWithSpecifier(specifier);
        case XTCellType::TitleValue:
        case XTCellType::LinkList:
            return XTTableCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Value1, "value", specifier);
        default:
            return XTTableCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Default, "plain", specifier);
    }
}

int64_t XTListController::numberOfSectionsInTableView(UXTableView&) { return int64_t(sections().size()); }

int64_t XTListController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    auto all = sections();
    // A section out of range has no rows. An empty group also gives 0 but keeps its section, so
    // its header and footer can still show.
    return section >= 0 && size_t(section) < all.size() ? int64_t(all[section].count) : 0;
}

// Makes and fills the cell for a position. The order counts: contents first, then the check mark
// and the colours, and last the link from the row to the finished cell.
std::shared_ptr<UXTableViewCell> XTListController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return nullptr;
    auto cell = cellForSpecifier(row);
    // A secret row shows nothing of a value.
    KQValue value = row->cellType() == XTCellTypeSecureEditText ? KQValue() : valueForSpecifier(row);
    // These rows carry the value they show, the same property the writer in cellForSpecifier()
    // updates after an edit. Other types are left alone, since for a list item the property is the
    // value it stands for.
    if (row->cellType() == XTCellType::Switch || row->cellType() == XTCellType::Slider ||
        row->cellType() == XTCellType::EditText)
        row->setPropertyForKey(value, XTValueKey);
    cell->refreshCellContentsWithSpecifier(row, value);
    // Every row of a radio group shows whether it is the checked one: the one the page named, else the one
    // whose value is the group's (what a pick writes, its "value" or else its identifier).
    if (auto group = groupSpecifierForSpecifier(row); group && group->propertyForKey(XTIsRadioGroupKey).boolValue()) {
        // The stored value is looked up only if the group has a getter, a key or a default. The
        // groups made by the choice list have none of these and set their checked row themselves.
        const bool holdsValue = !group->getter().isEmpty() || !group->propertyForKey(XTKeyNameKey).isNil() ||
                                !group->propertyForKey(XTDefaultValueKey).isNil();
        if (holdsValue && group->propertyForKey(XTRadioGroupCheckedSpecifierKey).isNil())
            if (KQValue current = valueForSpecifier(group); !current.isNil())
                for (const auto& item : specifiersInGroup(group)) {
                    // A row without a value of its own stands for its identifier. With a group
                    // value of "b", a row with value "b" matches, and so does one with identifier
                    // "b" and no value.
                    const KQValue own = item->propertyForKey(XTValueKey);
                    if ((own.isNil() ? KQValue(item->identifier()) : own) != current) continue;
                    // Kept on the group, so the remaining cells of the group skip the search. If
                    // two rows have the same value, the first gets the mark.
                    group->setPropertyForKey(KQValue(item), XTRadioGroupCheckedSpecifierKey);
                    break;
                }
        cell->setChecked(group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue() == row);
    }
    showPaletteInCell(palette(), *cell);
    // The row knows the cell that shows it, so a page can change that cell in place (a spinner while it loads).
    XTSetCellForSpecifier(row, cell);
    return cell;
}

std::optional<std::string> XTListController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    auto all = sections();
    // An unnamed group, like the section without a group, gives no title at all and not an empty
    // one.
    if (section < 0 || size_t(section) >= all.size() || !all[section].group || all[section].group->name().empty())
        return std::nullopt;
    return all[section].group->name();
}

std::optional<std::string> XTListController::tableViewTitleForFooterInSection(UXTableView&, int64_t section) {
    auto all = sections();
    if (section < 0 || size_t(section) >= all.size() || !all[section].group) return std::nullopt;
    KQValue text = all[section].group->propertyForKey(XTFooterTextGroupKey);
    return text.isString() ? std::optional<std::string>(text.stringValue()) : std::nullopt;
}

// Makes a view for one footer class only, the hyperlink footer. Under any other name no view is
// returned, and the group's footer text is still given by tableViewTitleForFooterInSection().
std::shared_ptr<UXView> XTListController::tableViewViewForFooterInSection(UXTableView&, int64_t section) {
    auto all = sections();
    if (section < 0 || size_t(section) >= all.size() || !all[section].group) return nullptr;
    auto group = all[section].group;
    if (group->propertyForKey(XTFooterCellClassGroupKey).stringValue() == "XTFooterHyperlinkView") {
        auto footer = XTFooterHyperlinkView::initWithSpecifier(group);
        // The colour may be null when no appearance value names one.
        footer->setLinkColor(palette().footerHyperlinkColor);
        return footer;
    }
    return nullptr;
}

// Gives a group's own header view: one the page already made, else a new one of the class the
// group names. A group with neither returns null, and its name is still offered as the title.
std::shared_ptr<UXView> XTListController::tableViewViewForHeaderInSection(UXTableView&, int64_t section) {
    auto all = sections();
    if (section < 0 || size_t(section) >= all.size() || !all[section].group) return nullptr;
    auto group = all[section].group;
    // A header view the page made for its group (XTHeaderViewKey) is shown as it is.
    if (auto made = kq::as<UXView>(group->propertyForKey(XTHeaderViewKey).objectValue());
        made && dynamic_cast<XTHeaderFooterView*>(made.get()))
        return made;
    KQValue className = group->propertyForKey(XTHeaderCellClassGroupKey);
    if (!className.isString()) return nullptr;
    auto mine = bundle();
    const KQClass* cls = mine ? mine->classNamed(className.stringValue()) : KQClass::named(className.stringValue());
    auto view = cls ? kq::as<UXView>(cls->create()) : nullptr;
    auto header = dynamic_cast<XTHeaderFooterView*>(view.get());
    if (!header) {
        KQLogError(log(), "No header view class %{public}@ for group %{public}@", className.stringValue(), group->identifier());
        return nullptr;
    }
    header->configureWithSpecifier(group);
    return view;
}

std::optional<double> XTListController::tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) {
    auto view = table.headerViewForSection(section);
    // The height depends on the table's width, since a text may wrap. A missing view or one of
    // another kind makes the cast null, and no height is given.
    if (auto* header = dynamic_cast<XTHeaderFooterView*>(view.get())) return header->preferredHeightForWidth(table.bounds().width());
    return std::nullopt;
}

std::optional<double> XTListController::tableViewHeightForFooterInSectionOfTable(UXTableView& table, int64_t section) {
    auto view = table.footerViewForSection(section);
    if (auto* footer = dynamic_cast<XTHeaderFooterView*>(view.get())) return footer->preferredHeightForWidth(table.bounds().width());
    return std::nullopt;
}

// Moves the check mark of a radio group to the picked row and then reports the pick. Rows outside
// a radio group are ignored, so a list item in an ordinary group does nothing when tapped.
void XTListController::selectRadioItem(const XTSpecifierRef& item) {
    auto group = groupSpecifierForSpecifier(item);
    if (!group || !group->propertyForKey(XTIsRadioGroupKey).boolValue()) return;
    // Read before the mark is overwritten, since the old row has to be redrawn to lose its check.
    auto previous = group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
    // Set before the reloads, because a reloaded cell decides from this property whether it is
    // checked.
    group->setPropertyForKey(KQValue(item), XTRadioGroupCheckedSpecifierKey);
    if (previous && previous != item) reloadSpecifier(previous);
    reloadSpecifier(item);
    // The group's setter hears the checked row's value.
    KQValue value = item->propertyForKey(XTValueKey);
    if (!group->performSetter(value.isNil() ? KQValue(item->identifier()) : value) && !group->propertyForKey(XTKeyNameKey).isNil())
        setPreferenceValueSpecifier(value, group);
}

void XTListController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The row is looked up before anything runs, since an action may change the list and leave the
    // path pointing at another row.
    auto row = specifierAtIndex(indexForIndexPath(path));
    // Done before the test for a disabled or missing row, so that the highlight does not stay on a
    // row that does nothing.
    table.deselectRowAtIndexPathAnimated(path, true);
    if (!row || !row->isEnabled()) return;
    switch (row->cellType()) {
        case XTCellType::ListItem:
            selectRadioItem(row);
            break;
        case XTCellType::Link:
        case XTCellType::LinkList:
            // A row with its own load action and a target decides itself what opens. Without both,
            // the page is made from the row's class or bundle.
            if (auto target = row->target(); target && !row->controllerLoadAction().isEmpty())
                KQSelectors::perform(target, row->controllerLoadAction(), KQArray{KQValue(row)});
            else
                lazyLoadBundle(row);
            break;
        case XTCellType::Button:
            if (auto confirmation = std::dynamic_pointer_cast<XTConfirmationSpecifier>(row)) {
                // The action of a confirmation row is not performed here; it waits for the sheet's
                // OK button.
                confirmSpecifier(confirmation);
                break;
            }
            if (auto target = row->target(); target && !row->buttonAction().isEmpty())
                KQSelectors::perform(target, row->buttonAction(), KQArray{KQValue(row)});
            break;
        default:
            break;
    }
}

// Asks before performing a button row's action. An empty title or prompt is left out of the sheet,
// and empty button texts become "OK" and "Cancel".
void XTListController::confirmSpecifier(const std::shared_ptr<XTConfirmationSpecifier>& row) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        row->title.empty() ? std::nullopt : std::optional<std::string>(row->title),
        row->prompt.empty() ? std::nullopt : std::optional<std::string>(row->prompt), UXAlertControllerStyle::ActionSheet);
    // The sheet holds the row weakly. If the page drops the row while the question is open, OK
    // finds nothing to perform.
    std::weak_ptr<XTConfirmationSpecifier> weakRow = row;
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        row->okButton.empty() ? std::string("OK") : row->okButton,
        row->destructive ? UXAlertActionStyle::Destructive : UXAlertActionStyle::Default, [weakRow](UXAlertAction&) {
            auto confirmed = weakRow.lock();
            auto target = confirmed ? confirmed->target() : nullptr;
            if (target && !confirmed->buttonAction().isEmpty())
                KQSelectors::perform(target, confirmed->buttonAction(), KQArray{KQValue(confirmed)});
        }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(row->cancelButton.empty() ? std::string("Cancel") : row->cancelButton,
                                                                UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

bool XTListController::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // True for every position that holds a row. Whether a row offers an editing control is decided
    // by the editing style, which is None here and comes from editingStyle_ in the editable list.
    return specifierAtIndex(indexForIndexPath(path)) != nullptr;
}

UXTableViewCellEditingStyle XTListController::tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) {
    return UXTableViewCellEditingStyle::None;
}

void XTListController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                    UXIndexPath path) {
    // Removes only the row from the list and the table; stored values are not touched.
    if (style == UXTableViewCellEditingStyle::Delete) removeSpecifierAtIndexAnimated(indexForIndexPath(path), true);
}

// Plain pages

std::shared_ptr<XTViewController> XTViewController::init() {
    auto page = std::shared_ptr<XTViewController>(new XTViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

std::shared_ptr<XTSetupController> XTSetupController::init() {
    auto page = std::shared_ptr<XTSetupController>(new XTSetupController());
    page->_initListController();
    page->setModalPresentationStyle(2);
    return page;
}

void XTSetupController::dismissAnimated(bool animated) { dismissViewControllerAnimatedCompletion(animated, nullptr); }

// The root page is an ordinary list with a class of its own, so appearance values and lookups by
// class can tell it from the pages below it.
std::shared_ptr<XTRootController> XTRootController::init() {
    auto root = std::shared_ptr<XTRootController>(new XTRootController());
    root->_initListController();
    return root;
}

// Choice lists

std::shared_ptr<XTListItemsController> XTListItemsController::init() {
    auto list = std::shared_ptr<XTListItemsController>(new XTListItemsController());
    list->_initListController();
    return list;
}

// Builds one radio group from the values and titles offered by the row that opened the page, and
// keeps it so that later calls return the same row objects. Rows are compared by pointer, so a
// fresh set on each call would break index lookups and the check mark.
std::vector<XTSpecifierRef> XTListItemsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto opening = specifier();
    // Without an opening row there is nothing to offer. The empty result is not kept, so the list
    // is built once the row has been set.
    if (!opening) return {};
    const KQArray values = opening->offeredValues(), titles = opening->offeredTitles();
    auto group = XTSpecifier::emptyGroupSpecifier();
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    std::vector<XTSpecifierRef> list{group};
    auto parent = std::dynamic_pointer_cast<XTListController>(parentController());
    // Asked through the parent, so that a getter or an override there is respected and the check
    // mark agrees with the value shown on the row that led here.
    KQValue current = parent ? parent->valueForSpecifier(opening) : readPreferenceValue(opening);
    // Values and titles are paired by position and the shorter list sets the length: 3 values with
    // 2 titles give 2 rows.
    for (size_t i = 0; i < std::min(values.count(), titles.count()); ++i) {
        auto item = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(titles.get(i).stringValue(), nullptr, {},
                                                                                  {}, nullptr, XTCellType::ListItem, nullptr);
        item->setPropertyForKey(values.get(i), XTValueKey);
        // If the current value occurs twice among the offered ones, the later row ends up checked.
        // If it does not occur, no row is.
        if (values.get(i) == current) group->setPropertyForKey(KQValue(item), XTRadioGroupCheckedSpecifierKey);
        list.push_back(item);
    }
    mutableSpecifiers() = list;
    return list;
}

// Replaces the base handling of taps: the pick is written to the row that opened the page, not to
// the group, which exists only to hold the check mark.
void XTListItemsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto item = specifierAtIndex(indexForIndexPath(path));
    table.deselectRowAtIndexPathAnimated(path, true);
    if (!item || item->cellType() != XTCellType::ListItem) return;
    auto group = groupSpecifierForSpecifier(item);
    auto previous = group ? group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>() : nullptr;
    // The old mark is read above and the new one set here before either row is reloaded, because
    // the reloaded cells read it from the group.
    if (group) group->setPropertyForKey(KQValue(item), XTRadioGroupCheckedSpecifierKey);
    if (previous && previous != item) reloadSpecifier(previous);
    reloadSpecifier(item);
    auto opening = specifier();
    if (!opening) return;
    KQValue value = item->propertyForKey(XTValueKey);
    auto parent = std::dynamic_pointer_cast<XTListController>(parentController());
    // The opening row's setter goes first. Only when none was performed is the value stored, by
    // the parent if it is a list, so that an override there sees the change, and otherwise by this
    // page.
    if (!opening->performSetter(value)) {
        if (parent) parent->setPreferenceValueSpecifier(value, opening);
        else setPreferenceValueSpecifier(value, opening);
    }
    // Comes last, so that the parent's cell is rebuilt from the new value and not the old one.
    if (parent) parent->reloadSpecifier(opening);
}

// Editable lists

std::shared_ptr<XTEditableListController> XTEditableListController::init() {
    auto list = std::shared_ptr<XTEditableListController>(new XTEditableListController());
    list->_initListController();
    return list;
}

void XTEditableListController::viewDidLoad() {
    XTListController::viewDidLoad();
    updateEditButton();
}

// Puts the right bar button in line with the current state, and so must be called after each
// change to the fields it reads. A hidden button or an editing style of None takes it away without
// ending an edit in progress.
void XTEditableListController::updateEditButton() {
    if (editButtonHidden_ || editingStyle_ == XTEditingStyle::None) {
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
        return;
    }
    // The page holds the navigation item, which holds the button and its handler, so a strong
    // pointer in the handler would keep the page alive for ever.
    std::weak_ptr<XTEditableListController> weak = std::static_pointer_cast<XTEditableListController>(shared_from_this());
    auto item = UXBarButtonItem::initWithBarButtonSystemItemAction(
        editing_ ? UXBarButtonSystemItem::Done : UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->setEditingAnimated(!self->editing_, true);
        });
    navigationItem()->setRightBarButtonItemAnimated(item, false);
}

void XTEditableListController::setEditingAnimated(bool editing, bool animated) {
    // Set before updateEditButton(), which chooses between Done and Edit from it, and before the
    // table is switched, so that anything the table asks in reply sees the new state.
    editing_ = editing;
    if (auto t = table()) t->setEditingAnimated(editing, animated);
    updateEditButton();
}

void XTEditableListController::setEditingButtonHiddenAnimated(bool hidden, bool) {
    editButtonHidden_ = hidden;
    updateEditButton();
}

UXTableViewCellEditingStyle XTEditableListController::tableViewEditingStyleForRowAtIndexPath(UXTableView&,
                                                                                             UXIndexPath path) {
    // Positions that hold no row get no control, whatever style the page has.
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return UXTableViewCellEditingStyle::None;
    // A plain conversion by number, which holds only as long as the two enumerations keep the same
    // values for the same styles.
    return static_cast<UXTableViewCellEditingStyle>(static_cast<int64_t>(editingStyle_));
}

void XTEditableListController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                            UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    // The page's own style must allow deletion too, so a delete that arrives after the style has
    // changed does nothing.
    if (!row || style != UXTableViewCellEditingStyle::Delete || editingStyle_ != XTEditingStyle::Delete) return;
    // The page performs its deletion first, and the row leaves the list only if that succeeds. The
    // local pointer keeps the row alive meanwhile, and if the action already took it out of the
    // list, the removal finds nothing and leaves the table alone.
    if (performDeletionActionForSpecifier(row)) removeSpecifierAnimated(row, true);
}
