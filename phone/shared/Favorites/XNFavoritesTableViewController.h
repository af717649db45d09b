/*
 * Declares the screen behind the Favorites tab, its row cell and two string constants. The screen
 * is its table's data source and the delegate of both pickers, so taps, edits and picks all come
 * back to one object. It keeps its own optional list of entries, where a row number is an index
 * into the list, and a contact cache keyed by a string made from the entry. The favourites
 * controller is passed in at creation; loading the view, then appearing, brings the list on
 * screen.
 */
#pragma once

// The Favorites tab: the favourites controller's entries in one section.
// A tap performs the entry, the info button opens the contact's card, and
// reordering, deleting and adding (a contact, then one way of reaching it)
// change the tab's own copy first, then tell the controller, so its change
// notification finds nothing new. A change is applied only while the table
// is at rest and only when it alters the count, a visible entry or a visible
// entry's contact. Main thread only, but for the row prefetching.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/PHBadge.h"
#include "phone/PhoneBaseViewController.h"
#include "phone/shared/Contacts/PHContactTableViewCell.h"
#include "phone/shared/PHTableViewController.h"
#include "platform/contactsinterface/PCAvatarViewController.h"
#include "platform/contactsinterface/PCContactPickerViewController.h"
#include "platform/core/KQCache.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"

// Posted through the distributed centre, once when the tab appears and again when the application
// returns to the foreground while the tab is hidden.
inline constexpr const char PCContactsClientDidDisplayFavoritesNotification[] =
    "com.orvane.contacts.clientDidDisplayFavorites";
// Used as the contact picker's enabling predicate. One non-empty kind is enough: a contact with
// just an email address can be chosen, one with just a name cannot. The two literals are joined as
// they stand, so the space after the last OR keeps it apart from socialProfiles.
inline constexpr const char XNFavoritesContactPickerPredicate[] =
    "emailAddresses.@count > 0 OR instantMessageAddresses.@count > 0 OR phoneNumbers.@count > 0 OR "
    "socialProfiles.@count > 0";

// Declares no state or overrides of its own beyond the base cell; the protected constructor leaves
// the factory as the way for callers to get one.
class XNFavoritesTableViewCell : public PHContactTableViewCell {
    KQ_CLASS(XNFavoritesTableViewCell, PHContactTableViewCell)

public:
    static std::shared_ptr<XNFavoritesTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                 std::string reuseIdentifier);

protected:
    XNFavoritesTableViewCell() = default;
};

class XNFavoritesTableViewController : public PHTableViewController,
                                       public UXTableViewDataSource,
                                       public PhoneTabViewController,
                                       public PhoneBadgeable,
                                       public PhoneSnapshotting,
                                       public PhoneFavoritesScreen,
                                       public PHTabBarSystemItemProtocol,
                                       public PCContactPickerDelegate,
                                       public PCUIFavoritesEntryPickerDelegate,
                                       public PCAvatarViewControllerDelegate {
    KQ_CLASS(XNFavoritesTableViewController, PHTableViewController)

public:
    using Entries = std::vector<PCFavoritesEntryRef>;
    static std::shared_ptr<XNFavoritesTableViewController> initWithFavoritesController(KJFavoritesControllerRef controller);
    static std::shared_ptr<XNFavoritesTableViewController> initWithStyleFavoritesController(UXTableViewStyle style,
                                                                                          KJFavoritesControllerRef controller);
    // Not available: each raises the unrecognised-selector error.
    [[noreturn]] static std::shared_ptr<XNFavoritesTableViewController> init();
    // Redeclaring these names hides any base factory of the same name, so the tab can't be made
    // through them without a favourites controller. A body must throw: returning from a
    // [[noreturn]] function is undefined behaviour.
    [[noreturn]] static std::shared_ptr<XNFavoritesTableViewController> initWithCoder();
    [[noreturn]] static std::shared_ptr<XNFavoritesTableViewController> initWithLayoutNameBundle();
    [[noreturn]] static std::shared_ptr<XNFavoritesTableViewController> initWithStyle();
    ~XNFavoritesTableViewController() override;

    // Tab identity.
    int64_t tabViewType() const override { return PhoneTabViewTypeFavorites; }
    int64_t tabBarSystemItemTag() const override { return 1; }
    int64_t tabBarSystemItem() const override { return 1; }
    std::optional<std::string> tabBarSystemItemTitle() const override;
    static std::string tabBarIconName();
    // A constant, whatever the list holds.
    PHBadge badge() const override { return PHBadge{true, 0}; }
    std::shared_ptr<PCFavoritesEntry> firstFavoritesEntry() const override;
    std::shared_ptr<UXScrollView> scrollViewForTesting() const override;
    bool shouldSnapshot() const override;

    const KJFavoritesControllerRef& favoritesController() const { return favoritesController_; }
    // Refers to the live member, so its contents change with the next edit or reload; copy it to
    // keep a snapshot. An unset value differs from an empty list.
    const std::optional<Entries>& favoritesEntries() const { return favoritesEntries_; }
    KQCache<std::string, PCContactRef>& contactCache() { return contactCache_; }
    bool shouldShowAddButtonItem() const { return shouldShowAddButtonItem_; }
    // Forwards to the animated form, so both setters share one path.
    void setShouldShowAddButtonItem(bool shows) { setShouldShowAddButtonItemAnimated(shows, false); }
    void setShouldShowAddButtonItemAnimated(bool shows, bool animated);
    const std::shared_ptr<UXBarButtonItem>& addButtonItem();
    // The contact picker doesn't close by itself, because a chosen contact leads on to the entry
    // picker.
    const std::shared_ptr<PCContactPickerViewController>& contactPickerViewController();
    // Null until a contact has been chosen, and null again once an entry has been picked, even a
    // duplicate.
    const std::shared_ptr<PCUIFavoritesEntryPicker>& favoritesEntryPicker() const { return favoritesEntryPicker_; }
    const PCAvatarViewControllerSettings& avatarViewControllerSettings() const { return avatarSettings_; }

    // Null when the index is negative or past the end: with three entries, -1 and 3 both give
    // null.
    PCFavoritesEntryRef favoritesEntryAtIndex(int64_t index) const;
    // Needs just the entry, so a caller can work out the key for contactCache() without a tab.
    static std::string contactCacheKeyForFavoritesEntry(const PCFavoritesEntry& entry);
    // Leaves the input list untouched. The optional lets it report no result without that being
    // taken for an empty list.
    static std::optional<Entries> moveObjectAtIndexToIndexInArray(int64_t from, int64_t to, const Entries& list);
    void removeFavoriteEntryAtIndexPath(UXIndexPath path);
    void reloadDataSource();
    void refreshView();
    void reloadDataIfNeeded();
    void setNavigationItemsForEditingAnimated(bool editing, bool animated);
    bool isEditing() const { return editing_; }
    void setEditingAnimated(bool editing, bool animated);
    void addButtonAction();
    // Gives back the same contact if it already has the keys the entry picker needs. Otherwise it
    // fetches those keys together with the ones the contact came with: one picked with a name and
    // birthday gains its phone numbers and keeps the birthday.
    PCContactRef favoritesEntryPickerContactForContactContactStore(const PCContactRef& contact, const PCContactStoreRef& store);
    void postPCContactsClientDidDisplayFavoritesNotification();
    std::shared_ptr<UXViewController> presentingViewControllerForAvatarViewController(PCAvatarViewController&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void handleUXApplicationWillEnterForegroundNotification() override;
    // After the base's, the separators take the new text size's inset once the table has re-measured.
    void handleUXContentSizeCategoryDidChangeNotification(const KQNotification& notification) override;
    void handleKJFavoritesControllerFavoritesEntriesDidChangeNotification(const KQNotification& notification);

    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Rows can be dragged in editing mode alone, judged by the tab's own flag.
    bool tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath) override { return editing_; }
    // Deleting the last entry also ends editing.
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                     UXIndexPath path) override;
    // The destination is the entry's final index: moving 0 to 2 turns a, b, c into b, c, a. A move
    // onto itself or out of range isn't passed to the controller.
    void tableViewMoveRowAtIndexPathToIndexPath(UXTableView& table, UXIndexPath from, UXIndexPath to) override;
    void tableViewPrefetchRowsAtIndexPaths(UXTableView& table, const std::vector<UXIndexPath>& paths) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidEndDisplayingCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    // With an entry, the row stays selected until the action answers; without one, it is
    // deselected at once and a warning is logged.
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) override;

    void contactPickerDidCancel(PCContactPickerViewController& picker) override;
    void contactPickerDidSelectContact(PCContactPickerViewController& picker, const PCContactRef& contact) override;
    void favoritesEntryPickerDidPickEntry(PCUIFavoritesEntryPicker& picker, const PCFavoritesEntryRef& entry) override;

protected:
    XNFavoritesTableViewController() = default;

private:
    std::shared_ptr<XNFavoritesTableViewController> self();
    void dismissPickers();

    KJFavoritesControllerRef favoritesController_;
    std::optional<Entries> favoritesEntries_;
    KQCache<std::string, PCContactRef> contactCache_;
    PCAvatarViewControllerSettings avatarSettings_;
    bool shouldShowAddButtonItem_ = false;
    bool editing_ = false;
    std::shared_ptr<UXBarButtonItem> addButtonItem_, editButtonItem_;
    std::shared_ptr<PCContactPickerViewController> contactPicker_;
    std::shared_ptr<PCUIFavoritesEntryPicker> favoritesEntryPicker_;
    // Members are destroyed in reverse order, so this token goes before the list, cache and
    // pickers declared above it.
    KQObserverToken changes_;
};

// The Favorites tab over the application services' favourites controller.
std::shared_ptr<XNFavoritesTableViewController> XNMakeFavoritesTab();
