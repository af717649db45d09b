/*
 * Shows the favorites in an editable table that works on its own copy of the entries and passes
 * edits on to the favorites controller. The copy is nullopt until the first load, and a change
 * notification is compared with it to decide whether to reload. Deletes, moves and additions alter
 * the copy first and the controller after, so the two agree again when the controller reports the
 * edit. A reload the table cannot perform yet stays pending and is tried again later, for instance
 * when an editing transition ends. Adding goes through two pickers, one for the contact and one
 * for the entry.
 */
#include "phone/shared/Favorites/XNFavoritesTableViewController.h"

#include <algorithm>

#include "phone/shared/PHApplicationServices.h"
#include "phone/shared/PHPreferences.h"
#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(XNFavoritesTableViewCell)
KQ_REGISTER_CLASS(XNFavoritesTableViewController)

namespace {
std::string favoritesText(const char* key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Favorites") : std::string();
}

// Prefetching and cell building both branch on this answer, so that a contact is prefetched with
// the same keys the cell will ask for.
bool pressTouchAvailable() { return UXTraitCollection{}.pressTouchCapability == 2; }

// Registration and dequeuing both take the identifier from here; if the two differed, the table
// would not find the factory for the cell.
std::string cellIdentifier() { return PHTableViewCell::reuseIdentifierForClassName("XNFavoritesTableViewCell"); }

// Each fetch from the store makes a new contact object, so the same contact unchanged is the same
// identifier with the same values of the keys both were fetched with.
bool sameContactVersion(const PCContactRef& a, const PCContactRef& b) {
    // Null matches only null, so a contact compared with an empty cache slot counts as changed.
    if (!a || !b) return a == b;
    if (a == b) return true;
    if (a->identifier() != b->identifier()) return false;
    // A key that only one of the two was fetched with is left out. If one contact carries phone
    // numbers and the other was fetched without them, the difference lies in the fetch and says
    // nothing about the contact.
    auto both = [&](const char* key) { return a->isKeyAvailable(key) && b->isKeyAvailable(key); };
    if (both(PCContactPhoneNumbersKey) && a->phoneNumbers() != b->phoneNumbers()) return false;
    if (both(PCContactEmailAddressesKey) && a->emailAddresses() != b->emailAddresses()) return false;
    if (both("givenName") && a->givenName() != b->givenName()) return false;
    if (both("familyName") && a->familyName() != b->familyName()) return false;
    return true;
}
}  // namespace

std::shared_ptr<XNFavoritesTableViewCell> XNFavoritesTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                              std::string reuseIdentifier) {
    auto cell = std::shared_ptr<XNFavoritesTableViewCell>(new XNFavoritesTableViewCell());
    cell->commonInit(style, std::move(reuseIdentifier));
    return cell;
}

// Creation.

std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::initWithFavoritesController(
    KJFavoritesControllerRef controller) {
    return initWithStyleFavoritesController(UXTableViewStyle::Plain, std::move(controller));
}

std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::initWithStyleFavoritesController(
    UXTableViewStyle style, KJFavoritesControllerRef controller) {
    auto list = std::shared_ptr<XNFavoritesTableViewController>(new XNFavoritesTableViewController());
    list->_initTableViewController(style);
    list->favoritesController_ = std::move(controller);
    std::weak_ptr<XNFavoritesTableViewController> weak = list;
    // The observer listens to this one controller as sender and holds the list weakly, so the
    // observation does not keep the list alive. Without a controller nothing is observed and the
    // list loads as empty.
    if (list->favoritesController_)
        list->changes_ = KQNotificationCenter::defaultCenter().addObserver<XNFavoritesTableViewController>(
            weak, KJFavoritesControllerFavoritesEntriesDidChangeNotification, list->favoritesController_.get(), nullptr,
            [](XNFavoritesTableViewController& l, const KQNotification& n) { l.handleKJFavoritesControllerFavoritesEntriesDidChangeNotification(n); });
    return list;
}

// This creator and the three after it do not produce a list: each ends in the
// unrecognized-selector call. A list is made through the creators above, which take the favorites
// controller.
std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::init() {
    KQDoesNotRecognizeSelector("XNFavoritesTableViewController", "init");
}
std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::initWithCoder() {
    KQDoesNotRecognizeSelector("XNFavoritesTableViewController", "initWithCoder:");
}
std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::initWithLayoutNameBundle() {
    KQDoesNotRecognizeSelector("XNFavoritesTableViewController", "initWithLayoutName:bundle:");
}
std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::initWithStyle() {
    KQDoesNotRecognizeSelector("XNFavoritesTableViewController", "initWithStyle:");
}

// Ends the observation that was started when the list was created.
XNFavoritesTableViewController::~XNFavoritesTableViewController() { KQNotificationCenter::defaultCenter().removeObserver(changes_); }

std::shared_ptr<XNFavoritesTableViewController> XNFavoritesTableViewController::self() {
    return kq::as<XNFavoritesTableViewController>(shared_from_this());
}

std::optional<std::string> XNFavoritesTableViewController::tabBarSystemItemTitle() const { return favoritesText("FAVORITES_TITLE"); }
std::string XNFavoritesTableViewController::tabBarIconName() { return favoritesText("FAVORITES_TITLE"); }

// Gives null when the list is not loaded or is empty. Otherwise the result is the very entry the
// list holds, with const removed, and not a copy of it.
std::shared_ptr<PCFavoritesEntry> XNFavoritesTableViewController::firstFavoritesEntry() const {
    return std::const_pointer_cast<PCFavoritesEntry>(favoritesEntryAtIndex(0));
}

std::shared_ptr<UXScrollView> XNFavoritesTableViewController::scrollViewForTesting() const {
    return const_cast<XNFavoritesTableViewController*>(this)->tableView();
}

// A snapshot is wanted only of the plain list: not while editing, and not when a card has been
// pushed on top of it or there is no navigation controller.
bool XNFavoritesTableViewController::shouldSnapshot() const {
    auto nav = navigationController();
    return !editing_ && nav && nav->topViewController().get() == this;
}

// Entries.

PCFavoritesEntryRef XNFavoritesTableViewController::favoritesEntryAtIndex(int64_t index) const {
    // Covers the list that is not loaded yet as well as rows below zero or past the end, so
    // callers can pass a table's row straight in and test only for null.
    if (!favoritesEntries_ || index < 0 || index >= static_cast<int64_t>(favoritesEntries_->size())) return nullptr;
    return (*favoritesEntries_)[index];
}

// The key depends on the entry and not on its row, so a cached contact still belongs to its entry
// after rows have moved.
std::string XNFavoritesTableViewController::contactCacheKeyForFavoritesEntry(const PCFavoritesEntry& entry) {
    return std::to_string(entry.hash());
}

std::optional<XNFavoritesTableViewController::Entries> XNFavoritesTableViewController::moveObjectAtIndexToIndexInArray(
    int64_t from, int64_t to, const Entries& list) {
    int64_t count = static_cast<int64_t>(list.size());
    // Nullopt stands for a move with no effect, either because an index is out of range or because
    // both are the same. Callers then leave both lists alone.
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) return std::nullopt;
    Entries moved = list;
    auto entry = moved[from];
    moved.erase(moved.begin() + from);
    // The target is the index in the finished list. Moving 0 to 2 in [a, b, c] first leaves [b,
    // c], whose size is 2, so a is appended and gives [b, c, a]. Moving 2 to 0 leaves [a, b] and
    // inserts c in front, giving [c, a, b].
    if (to < static_cast<int64_t>(moved.size())) moved.insert(moved.begin() + to, entry);
    else moved.push_back(entry);
    return moved;
}

void XNFavoritesTableViewController::reloadDataSource() {
    // Even without a controller the copy becomes an empty list and is no longer nullopt, which
    // viewWillAppear takes to mean that nothing has been loaded.
    favoritesEntries_ = favoritesController_ ? favoritesController_->favoritesEntries() : Entries{};
    shouldShowAddButtonItem_ = favoritesController_ && favoritesController_->canAddEntry();
}

// Redraws from what is already stored and fetches nothing, so reloadDataSource has to run first.
// Before the view is loaded it does nothing.
void XNFavoritesTableViewController::refreshView() {
    if (!isViewLoaded()) return;
    setContentUnavailableAnimated(!favoritesEntries_ || favoritesEntries_->empty(), false);
    setNavigationItemsForEditingAnimated(editing_, false);
    tableView()->reloadData();
}

void XNFavoritesTableViewController::reloadDataIfNeeded() {
    // When the table cannot reload now, the pending mark is left set and a later call does the
    // work. It is cleared only after the data and the view have both been refreshed.
    if (!needsReloadData() || !tableViewCanPerformReloadData(*tableView())) return;
    reloadDataSource();
    refreshView();
    setNeedsReloadData(false);
}

// The buttons follow the editing_ member and not the first argument, so setEditingAnimated stores
// the new state before it calls this.
void XNFavoritesTableViewController::setNavigationItemsForEditingAnimated(bool, bool animated) {
    if (!isViewLoaded()) return;
    auto& item = navigationItem();
    std::shared_ptr<UXBarButtonItem> left = !editing_ && shouldShowAddButtonItem_ ? addButtonItem() : nullptr;
    // A button is set only when it differs from the one in place, so repeated calls do not animate
    // the same button again. This works because both buttons are made once and kept.
    if (item->leftBarButtonItem() != left) item->setLeftBarButtonItemAnimated(left, animated);
    std::shared_ptr<UXBarButtonItem> right;
    // With no entries there is nothing to edit, so the right side stays empty.
    if (favoritesEntries_ && !favoritesEntries_->empty()) {
        if (!editButtonItem_) {
            // The list owns the button and the button owns this handler, so a strong reference
            // here would keep all of them alive forever.
            std::weak_ptr<XNFavoritesTableViewController> weak = self();
            editButtonItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem&) {
                if (auto list = weak.lock()) list->setEditingAnimated(!list->editing_, true);
            });
        }
        right = editButtonItem_;
    }
    if (item->rightBarButtonItem() != right) item->setRightBarButtonItemAnimated(right, animated);
}

void XNFavoritesTableViewController::setShouldShowAddButtonItemAnimated(bool shows, bool animated) {
    // Leaving early on an unchanged value lets the notification handler call this on every change
    // without touching the navigation bar.
    if (shows == shouldShowAddButtonItem_) return;
    shouldShowAddButtonItem_ = shows;
    setNavigationItemsForEditingAnimated(editing_, animated);
}

const std::shared_ptr<UXBarButtonItem>& XNFavoritesTableViewController::addButtonItem() {
    if (!addButtonItem_) {
        std::weak_ptr<XNFavoritesTableViewController> weak = self();
        addButtonItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Add, [weak](UXBarButtonItem&) {
            if (auto list = weak.lock()) list->addButtonAction();
        });
    }
    return addButtonItem_;
}

void XNFavoritesTableViewController::setEditingAnimated(bool editing, bool animated) {
    std::weak_ptr<XNFavoritesTableViewController> weak = self();
    UXTransaction::begin();
    // The block is set before the animated changes below so that it runs once they are done. A
    // reload held back in the meantime gets its next chance there.
    UXTransaction::setCompletionBlock([weak] {
        if (auto list = weak.lock()) list->reloadDataIfNeeded();
    });
    editing_ = editing;
    tableView()->setEditingAnimated(editing, animated);
    setNavigationItemsForEditingAnimated(editing, animated);
    UXTransaction::commit();
}

// View events.

void XNFavoritesTableViewController::viewDidLoad() {
    PHTableViewController::viewDidLoad();
    auto table = tableView();
    table->setDataSource(self());
    table->metrics().automaticRowHeight = true;
    table->metrics().separatorInset = PHContactTableViewCell::separatorInsetForContentSizeCategory(
        UXApplication::sharedApplication()->preferredContentSizeCategory());
    // The factory must be registered before the first row is asked for, because
    // tableViewCellForRowAtIndexPath only dequeues and makes no cell itself.
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return XNFavoritesTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        cellIdentifier());
    setContentUnavailableViewTitle(favoritesText("FAVORITES_CONTENT_UNAVAILABLE_VIEW_TITLE"));
    navigationItem()->setTitle(favoritesText("FAVORITES_TITLE"));
    if (UXApplication::shouldMakeUIForDefaultPNG()) {
        makeUIForDefaultPNG();
        if (!favoritesEntries_ || favoritesEntries_->empty()) setContentUnavailableViewTitle("");
    }
}

void XNFavoritesTableViewController::viewWillAppear(bool animated) {
    PHTableViewController::viewWillAppear(animated);
    // Nullopt means that nothing has been loaded yet. Later changes come in through the
    // notification handler, so returning to a loaded list fetches nothing here.
    if (!favoritesEntries_) reloadDataIfNeeded();
    // The title mode depends on whether there are entries, so it has to be chosen after the load
    // above.
    navigationItem()->setLargeTitleDisplayMode(favoritesEntries_ && !favoritesEntries_->empty() ? 1 : 2);
    postPCContactsClientDidDisplayFavoritesNotification();
}

void XNFavoritesTableViewController::viewWillDisappear(bool animated) {
    PHTableViewController::viewWillDisappear(animated);
    // Editing does not outlive the screen. Ending it through setEditingAnimated also brings back
    // the normal buttons and retries a pending reload.
    if (editing_) setEditingAnimated(false, animated);
}

void XNFavoritesTableViewController::handleUXApplicationWillEnterForegroundNotification() {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), std::string(UXApplicationWillEnterForegroundNotification));
    PHTableViewController::handleUXApplicationWillEnterForegroundNotification();
    postPCContactsClientDidDisplayFavoritesNotification();
}

void XNFavoritesTableViewController::handleUXContentSizeCategoryDidChangeNotification(const KQNotification& notification) {
    PHTableViewController::handleUXContentSizeCategoryDidChangeNotification(notification);
    if (!isViewLoaded()) return;
    std::weak_ptr<XNFavoritesTableViewController> weak = self();
    // The notification carries no category here: the application's current one is the new one.
    tableView()->performBatchUpdatesCompletion({}, [weak](bool) {
        // The batch carries no changes of its own and the inset is written in its completion. The
        // list or the application may be gone by then, so both are checked.
        auto list = weak.lock();
        auto app = UXApplication::sharedApplication();
        if (list && app)
            list->tableView()->metrics().separatorInset =
                PHContactTableViewCell::separatorInsetForContentSizeCategory(app->preferredContentSizeCategory());
    });
}

void XNFavoritesTableViewController::postPCContactsClientDidDisplayFavoritesNotification() {
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(PCContactsClientDidDisplayFavoritesNotification, "", {}, true);
}

std::shared_ptr<UXViewController> XNFavoritesTableViewController::presentingViewControllerForAvatarViewController(
    PCAvatarViewController&) {
    return navigationController();
}

// Changes.

void XNFavoritesTableViewController::handleKJFavoritesControllerFavoritesEntriesDidChangeNotification(
    const KQNotification& notification) {
    // The entries are read from the sender itself. If it no longer exists or is of another type,
    // the notification is dropped.
    auto sender = std::dynamic_pointer_cast<const KJFavoritesController>(notification.strongObject());
    if (!sender) return;
    // Whether an entry can be added is handled apart from the rows, since it can matter even when
    // no row needs a reload.
    setShouldShowAddButtonItem(sender->canAddEntry());
    auto fresh = sender->favoritesEntries();
    // A list that was never loaded or has another length settles the question at once, and no rows
    // are compared.
    if (!favoritesEntries_ || fresh.size() != favoritesEntries_->size()) {
        setNeedsReloadData(true);
    } else {
        for (const auto& path : tableView()->indexPathsForVisibleRows()) {
            // Both lists have the same length in this branch, so this one bound covers the lookups
            // in each of them.
            if (path.row < 0 || path.row >= static_cast<int64_t>(fresh.size())) continue;
            const auto& shown = (*favoritesEntries_)[path.row];
            const auto& now = fresh[path.row];
            if (!shown->isEqual(*now)) {
                setNeedsReloadData(true);
                break;
            }
            std::string key = contactCacheKeyForFavoritesEntry(*now);
            auto contact = sender->contactForFavoritesEntry(*now);
            // An equal entry can still have a contact that was edited. Suppose three rows are
            // visible and the second contact has a new phone number: row 0 matches, row 1 differs
            // and marks the reload, and row 2 is not looked at. The new contact is cached at once,
            // so the next notification is compared with it and not with the old one.
            if (contact && !sameContactVersion(contact, contactCache_.objectForKey(key))) {
                setNeedsReloadData(true);
                contactCache_.setObjectForKey(contact, key);
                break;
            }
        }
    }
    reloadDataIfNeeded();
}

// Table.

int64_t XNFavoritesTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    return favoritesEntries_ ? static_cast<int64_t>(favoritesEntries_->size()) : 0;
}

std::shared_ptr<UXTableViewCell> XNFavoritesTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier());
    auto row = kq::as<XNFavoritesTableViewCell>(cell);
    auto entry = favoritesEntryAtIndex(path.row);
    // A row without an entry gets the dequeued cell back unfilled, since the table still needs a
    // cell to show.
    if (!row || !entry) return cell;
    // A reused cell keeps its avatar controller, so one is made only for a new cell and just the
    // contact is replaced below.
    if (!row->avatarViewController()) {
        auto avatar = PCAvatarViewController::initWithSettings(avatarSettings_);
        avatar->setDelegate(self());
        row->setAvatarViewController(avatar);
    }
    bool pressTouch = pressTouchAvailable();
    row->avatarViewController()->setPressTouchEnabled(pressTouch);
    PCContactRef contact = pressTouch ? favoritesController_->contactForFavoritesEntryKeyDescriptors(
                                            *entry, PCAvatarViewController::descriptorForRequiredKeys())
                                      : favoritesController_->contactForFavoritesEntry(*entry);
    // An empty contact stands in when none is found; otherwise a reused cell would go on showing
    // the avatar of its previous row.
    if (!contact) contact = PCMutableContact::init();
    row->avatarViewController()->setContacts({contact});
    row->setActionType(entry->actionType());
    row->titleLabel()->setText(entry->name());
    row->subtitleLabel()->setText(favoritesController_->transportNameForFavoritesEntry(*entry));
    return cell;
}

void XNFavoritesTableViewController::tableViewPrefetchRowsAtIndexPaths(UXTableView&, const std::vector<UXIndexPath>& paths) {
    // The operation holds the controller and the entry, not the list, so it can still run after
    // the list has gone or has loaded other entries.
    auto controller = favoritesController_;
    for (const auto& path : paths) {
        auto entry = favoritesEntryAtIndex(path.row);
        if (!entry) continue;
        // The results are dropped. These are the same lookups the cell makes when it is built,
        // with the same choice of keys.
        auto operation = KQOperation::blockOperationWithBlock([controller, entry] {
            if (pressTouchAvailable())
                controller->contactForFavoritesEntryKeyDescriptors(*entry, PCAvatarViewController::descriptorForRequiredKeys());
            else
                controller->contactForFavoritesEntry(*entry);
            controller->transportNameForFavoritesEntry(*entry);
        });
        operation->setName(prefetchOperationName(path));
        dataSourcePrefetchingOperationQueue()->addOperation(operation);
    }
}

void XNFavoritesTableViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell,
                                                                               UXIndexPath path) {
    PHTableViewController::tableViewWillDisplayCellForRowAtIndexPath(table, cell, path);
    auto entry = favoritesEntryAtIndex(path.row);
    if (!entry) return;
    // Records the contact a row is displayed with, which is what the change handler later compares
    // a freshly fetched one against.
    if (auto contact = favoritesController_->contactForFavoritesEntry(*entry))
        contactCache_.setObjectForKey(contact, contactCacheKeyForFavoritesEntry(*entry));
}

void XNFavoritesTableViewController::tableViewDidEndDisplayingCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell,
                                                                                    UXIndexPath path) {
    PHTableViewController::tableViewDidEndDisplayingCellForRowAtIndexPath(table, cell, path);
    // The record goes when the row leaves the screen and is written again the next time the row is
    // displayed.
    if (auto entry = favoritesEntryAtIndex(path.row)) contactCache_.removeObjectForKey(contactCacheKeyForFavoritesEntry(*entry));
}

void XNFavoritesTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // This row value is turned away before anything else, without the deselection and the warning
    // that other unknown rows get.
    if (path.row == INT64_MAX) return;
    auto entry = favoritesEntryAtIndex(path.row);
    if (!entry) {
        table.deselectRowAtIndexPathAnimated(path, false);
        KQLogDefault(PHDefaultLog(), "[WARN] Could not retrieve a favorite at index path (%@).",
                     KQFormat("%ld-%ld", path.section, path.row));
        return;
    }
    std::weak_ptr<UXTableView> weakTable = std::static_pointer_cast<UXTableView>(table.shared_from_this());
    // The row stays selected until the action has finished and is deselected whether or not it
    // succeeded. The table is held weakly because it may be gone by then, and the hop to the main
    // queue keeps view work there whichever thread the completion arrives on.
    entry->performActionWithCompletion([weakTable, path, entry](bool success) {
        KQQueue::main()->async([weakTable, path, entry, success] {
            if (auto table = weakTable.lock()) table->deselectRowAtIndexPathAnimated(path, false);
            if (!success)
                KQLogError(PHDefaultLog(), "Could not open the specified favorite (%@) due to an error (%@).",
                           entry->description(), std::string("the action failed"));
        });
    });
}

void XNFavoritesTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) {
    auto entry = favoritesEntryAtIndex(path.row);
    if (!entry) return;
    // The contact is fetched with the keys the card requires, because the one fetched for the row
    // may lack some of them.
    auto contact = favoritesController_->contactForFavoritesEntryKeyDescriptors(*entry, PCContactViewController::descriptorForRequiredKeys());
    auto card = contact ? PCContactViewController::viewControllerForContact(contact) : nullptr;
    if (!card) return;
    card->setAllowsActions(true);
    // The bit is added to the actions the card already has, which stay as they were.
    card->setActions(card->actions() | 128);
    card->setContactStore(favoritesController_->contactStore());
    if (auto nav = navigationController()) nav->pushViewControllerAnimated(card, true);
}

void XNFavoritesTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style,
                                                                                 UXIndexPath path) {
    if (style == UXTableViewCellEditingStyle::Delete) removeFavoriteEntryAtIndexPath(path);
}

void XNFavoritesTableViewController::tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from, UXIndexPath to) {
    if (!favoritesEntries_) return;
    auto moved = moveObjectAtIndexToIndexInArray(from.row, to.row, *favoritesEntries_);
    if (!moved) return;
    // The copy takes the new order before the controller is told, so a notification about this
    // move finds matching rows and causes no reload. Both use the same pair of indexes.
    favoritesEntries_ = std::move(*moved);
    favoritesController_->moveEntryAtIndexToIndex(static_cast<size_t>(from.row), static_cast<size_t>(to.row));
}

void XNFavoritesTableViewController::removeFavoriteEntryAtIndexPath(UXIndexPath path) {
    if (!favoritesEntryAtIndex(path.row)) return;
    auto table = tableView();
    std::weak_ptr<XNFavoritesTableViewController> weak = self();
    int64_t row = path.row;
    table->performBatchUpdatesCompletion(
        [&] {
            favoritesEntries_->erase(favoritesEntries_->begin() + row);
            table->deleteRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::Automatic);
        },
        [weak, row](bool finished) {
            auto list = weak.lock();
            if (!list) return;
            // An interrupted animation is only logged. The entry has already left the copy, so the
            // controller must be told in any case or the two lists would stay different.
            if (!finished)
                KQLogDefault(PHDefaultLog(), "The delete animations were interrupted before they could complete successfully.");
            // After the last row has gone, ending the editing state also removes the Edit button,
            // since the copy is already empty, and the placeholder takes the table's place.
            if (list->favoritesEntries_->empty()) {
                list->setEditingAnimated(false, true);
                list->setContentUnavailableAnimated(true, true);
            }
            // The index was taken before the deletion and still fits the controller's list.
            // Deleting row 1 of [a, b, c] leaves [a, c] in the copy, while in the controller 1
            // still names b.
            list->favoritesController_->removeEntriesAtIndexes({static_cast<size_t>(row)});
        });
}

// Adding.

const std::shared_ptr<PCContactPickerViewController>& XNFavoritesTableViewController::contactPickerViewController() {
    // The picker is made at the first use and then kept, so its settings are applied once and the
    // same picker is presented each time.
    if (!contactPicker_) {
        contactPicker_ = PCContactPickerViewController::init();
        contactPicker_->allowsEditing = false;
        // The picker has to stay open after a choice, because the entry picker is presented on top
        // of it.
        contactPicker_->autoCloses = false;
        contactPicker_->setDelegate(self());
        contactPicker_->hidesSearchableSources = true;
        contactPicker_->mode = 2;
        contactPicker_->onlyRealContacts = true;
        contactPicker_->predicateForEnablingContact = XNFavoritesContactPickerPredicate;
        contactPicker_->prompt = favoritesText("FAVORITES_CONTACT_PICKER_VIEW_CONTROLLER_PROMPT");
        contactPicker_->definesPresentationContext = false;
    }
    return contactPicker_;
}

void XNFavoritesTableViewController::addButtonAction() {
    auto nav = navigationController();
    if (!nav) return;
    std::shared_ptr<UXViewController> presenter = nav;
    // If the navigation controller is already presenting another one, that one has to present the
    // picker, since a controller can present only one at a time.
    if (auto presented = kq::as<UXNavigationController>(nav->presentedViewController())) presenter = presented;
    presenter->presentViewControllerAnimatedCompletion(contactPickerViewController(), true, {});
}

PCContactRef XNFavoritesTableViewController::favoritesEntryPickerContactForContactContactStore(const PCContactRef& contact,
                                                                                              const PCContactStoreRef& store) {
    if (!contact) return nullptr;
    auto keys = PCUIFavoritesEntryPicker::descriptorForRequiredKeys();
    // A contact that already has every key the entry picker needs is used as it is. Otherwise it
    // is fetched again, and null means that there was no contact, no store or no successful fetch.
    if (contact->areKeysAvailable(keys)) return contact;
    // The keys the picked contact already carried stay readable on the fetched one.
    for (const auto& key : contact->availableKeys())
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    KQErrorRef error;
    auto fetched = store ? store->unifiedContactWithIdentifierKeysToFetchError(contact->identifier(), keys, &error) : nullptr;
    if (!fetched)
        KQLogError(PHDefaultLog(), "Could not retrieve a compatible contact using contact (%@) and contact store (%@) due to an error (%@).",
                   contact->description(), store ? store->description() : std::string("(null)"),
                   error ? error->description() : std::string("(null)"));
    return fetched;
}

void XNFavoritesTableViewController::contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) {
    // The selection is cleared before anything can fail, so the contact's row is not left selected
    // when no compatible contact is found.
    picker.invalidateSelectionAnimated(true);
    auto compatible = favoritesEntryPickerContactForContactContactStore(contact, favoritesController_->contactStore());
    if (!compatible) return;
    // The member keeps the entry picker alive while its view is on screen. It is released when the
    // pickers are dismissed or the contact picker is cancelled.
    favoritesEntryPicker_ = PCUIFavoritesEntryPicker::initWithContact(compatible);
    favoritesEntryPicker_->setDelegate(self());
    picker.presentViewControllerAnimatedCompletion(favoritesEntryPicker_->viewController(), true, {});
}

void XNFavoritesTableViewController::dismissPickers() {
    std::weak_ptr<XNFavoritesTableViewController> weak = self();
    // The entry picker is released only once the dismissal has completed, so it does not go away
    // while its view is still being animated out.
    dismissViewControllerAnimatedCompletion(true, [weak] {
        if (auto list = weak.lock()) list->favoritesEntryPicker_ = nullptr;
    });
}

void XNFavoritesTableViewController::contactPickerDidCancel(PCContactPickerViewController&) {
    auto nav = navigationController();
    std::weak_ptr<XNFavoritesTableViewController> weak = self();
    auto clear = [weak] {
        if (auto list = weak.lock()) list->favoritesEntryPicker_ = nullptr;
    };
    // Without a navigation controller there is nothing to dismiss here, but the entry picker still
    // has to be released.
    if (nav) nav->dismissViewControllerAnimatedCompletion(true, clear);
    else clear();
}

void XNFavoritesTableViewController::favoritesEntryPickerDidPickEntry(PCUIFavoritesEntryPicker&, const PCFavoritesEntryRef& entry) {
    KQLogDefault(PHDefaultLog(), "Favorite was picked: %@", entry->description());
    // An entry can be picked before anything was loaded; the empty list gives the search and the
    // row number below something to work on.
    if (!favoritesEntries_) favoritesEntries_ = Entries{};
    bool exists = std::any_of(favoritesEntries_->begin(), favoritesEntries_->end(),
                              [&](const PCFavoritesEntryRef& e) { return e->isEqual(*entry); });
    // An entry that equals one in the copy is not added a second time, but the pickers close just
    // as they do after a successful addition.
    if (exists) {
        KQLogDefault(PHDefaultLog(), "Not adding favorites entry as it exists already: %@", entry->description());
        dismissPickers();
        return;
    }
    // The placeholder for an empty list is taken down first, so that the new row is inserted into
    // a table that can be seen.
    if (isContentUnavailable()) {
        setContentUnavailableAnimated(false, false);
        setNavigationItemsForEditingAnimated(editing_, false);
    }
    auto table = tableView();
    std::weak_ptr<XNFavoritesTableViewController> weak = self();
    // The size before the append is the index of the new row: with three entries in rows 0 to 2,
    // the new one becomes row 3.
    int64_t row = static_cast<int64_t>(favoritesEntries_->size());
    table->performBatchUpdatesCompletion(
        [&] {
            favoritesEntries_->push_back(entry);
            table->insertRowsAtIndexPathsWithRowAnimation({{0, row}}, UXTableViewRowAnimation::Automatic);
        },
        [weak, entry](bool finished) {
            auto list = weak.lock();
            if (!list) return;
            if (!finished)
                KQLogDefault(PHDefaultLog(), "The insert animations were interrupted before they could complete successfully.");
            // The controller is told after the animation, even an interrupted one. The copy
            // already holds the entry by then, so a notification about this addition compares
            // lists of equal length. Closing the pickers comes last.
            list->favoritesController_->addEntry(entry);
            list->dismissPickers();
        });
}

std::shared_ptr<XNFavoritesTableViewController> XNMakeFavoritesTab() {
    return XNFavoritesTableViewController::initWithFavoritesController(XNApplicationServices::sharedInstance()->favoritesController());
}
