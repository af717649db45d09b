/*
 * Drives the tab with a real favourites controller and a seeded contact store, calling the table,
 * picker and view callbacks by hand. Work is deferred, so the usual rhythm is to act, run the
 * queue until idle, then compare the tab's own list with the controller's. Claims about reloading
 * rest on counting ReloadData records in the table's update log, which is cleared just before the
 * step being measured. The fixture makes the controller at set-up but the tab in show(), so a test
 * can add favourites before the tab exists.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "phone/shared/Favorites/XNFavoritesTableViewController.h"
#include "phone/shared/PhoneViewController.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/core/KQException.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/ui/UXApplication.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"

namespace {

// The first argument serves as both name and contact identifier, and the number also forms the
// value's identifier: entry("a", "111") gets "lv-111". Different arguments therefore make distinct
// entries, without any contact being seeded.
PCFavoritesEntryRef entry(const std::string& contact, const std::string& number) {
    return PCFavoritesEntry::initWithNameProperty(contact, {contact, PCContactPhoneNumbersKey, "lv-" + number, number, "mobile"},
                                                  PCActionTypeAudioCall, "com.orvane.callwright");
}

class XNFavoritesTableViewControllerTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        // The tables go in before the bundle at the same path is opened and made the main one.
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Applications/Callwright.app"));
        controller_ = KJFavoritesController::initWithPrefetchCount(0);
    }
    // Everything the test holds is dropped before the base tears down. The navigation controller
    // was given the tab as its root, so both handles are reset.
    void TearDown() override {
        list_ = nullptr;
        nav_ = nullptr;
        controller_ = nullptr;
        PhoneTest::TearDown();
    }
    // Follows the order of a real appearance: wrap in a navigation controller, load the view, then
    // appear. The final run lets deferred work finish. Appearing also posts one display
    // announcement, which later counts include.
    void show() {
        list_ = XNFavoritesTableViewController::initWithFavoritesController(controller_);
        nav_ = PhoneNavigationController::initWithRootViewController(list_);
        list_->loadViewIfNeeded();
        list_->viewWillAppear(false);
        runUntilIdle();
    }
    // An unset list counts as 0 here, so zero rows doesn't tell unset from empty.
    size_t rows() { return list_->favoritesEntries() ? list_->favoritesEntries()->size() : 0; }
    KJFavoritesControllerRef controller_;
    std::shared_ptr<XNFavoritesTableViewController> list_;
    std::shared_ptr<PhoneNavigationController> nav_;
};

TEST_F(XNFavoritesTableViewControllerTest, EmptyTabHasNoEditButtonNeverLargeTitlesAndAddsOnlyWhenTheControllerCan) {
    show();
    EXPECT_EQ(rows(), 0u);
    EXPECT_TRUE(list_->isContentUnavailable());
    EXPECT_EQ(list_->contentUnavailableViewTitle(), "No Favorites");
    EXPECT_FALSE(list_->navigationItem()->rightBarButtonItem());
    // The mode is 2 with no entries; the moves test below sees 1 with three.
    EXPECT_EQ(list_->navigationItem()->largeTitleDisplayMode(), 2);
    EXPECT_EQ(list_->navigationItem()->leftBarButtonItem(), list_->addButtonItem()) << "the controller can add";
    EXPECT_EQ(list_->badge(), (PHBadge{true, 0}));
    EXPECT_EQ(list_->tabBarSystemItem(), 1);
    EXPECT_EQ(list_->tabBarSystemItemTitle(), "Favorites");
    // The braces need four pointers of one type, which works because these factories share a
    // signature.
    for (auto refused : {&XNFavoritesTableViewController::init, &XNFavoritesTableViewController::initWithCoder,
                         &XNFavoritesTableViewController::initWithLayoutNameBundle, &XNFavoritesTableViewController::initWithStyle})
        EXPECT_THROW(refused(), KQException);

    auto picker = list_->contactPickerViewController();
    // The text is spelled out instead of using the header's constant, so an edit to that constant
    // fails here.
    EXPECT_EQ(picker->predicateForEnablingContact,
              "emailAddresses.@count > 0 OR instantMessageAddresses.@count > 0 OR phoneNumbers.@count > 0 OR "
              "socialProfiles.@count > 0");
    EXPECT_EQ(picker->mode, 2);
    EXPECT_FALSE(picker->autoCloses);
    EXPECT_EQ(picker->prompt, "Choose a contact to add to Favorites");
}

TEST_F(XNFavoritesTableViewControllerTest, ATextSizeChangeGivesTheSeparatorsTheNewSizesInset) {
    show();
    EXPECT_EQ(list_->tableView()->metrics().separatorInset.left, 65);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    // The new inset arrives through a notification and a fresh measurement, so the queue has to
    // run before it is read.
    runUntilIdle();
    EXPECT_EQ(list_->tableView()->metrics().separatorInset.left, 16) << "no avatar column at accessibility sizes";
}

// Goes through the whole adding path twice with the same contact and the same choice: the first
// round adds an entry, the second meets it as a duplicate.
TEST_F(XNFavoritesTableViewControllerTest, AddingThroughBothPickersSkipsADuplicateButClosesThem) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"5551234"})});
    PCContactStoreTesting::seedContacts({ann});
    show();
    list_->addButtonAction();
    auto picker = list_->contactPickerViewController();
    ASSERT_EQ(nav_->presentedViewController(), picker);
    picker->_selectContact(ann);
    ASSERT_TRUE(list_->favoritesEntryPicker());
    // The contact picker's selection has been cleared, and the second round picks the same contact
    // in that same picker.
    EXPECT_EQ(picker->invalidatedSelections(), 1);
    list_->favoritesEntryPicker()->_pickEntryAtIndex(0);
    runUntilIdle();
    EXPECT_EQ(rows(), 1u);
    EXPECT_FALSE(list_->isContentUnavailable());
    // The tab changes its own copy first, so the controller's list is checked separately to show
    // it was told.
    EXPECT_EQ(controller_->favoritesEntries().size(), 1u);
    EXPECT_FALSE(list_->favoritesEntryPicker()) << "dismissed";

    list_->addButtonAction();
    picker->_selectContact(ann);
    list_->favoritesEntryPicker()->_pickEntryAtIndex(0);
    runUntilIdle();
    EXPECT_EQ(rows(), 1u);
    // A row count of 1 would also hold if the second pick had been lost; the log line shows that
    // it reached the duplicate check.
    EXPECT_TRUE(log().contains("Not adding favorites entry as it exists already"));
    EXPECT_FALSE(list_->favoritesEntryPicker()) << "the pickers close all the same";
}

TEST_F(XNFavoritesTableViewControllerTest, APickedContactIsFetchedWithTheEntryPickersKeysAndKeepsItsOwn) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setBirthday(PCDateComponents{});
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"5551234"})});
    PCContactStoreTesting::seedContacts({ann});
    auto store = PCContactStore::init();
    // Picked with its name and a key the entry picker does not need, but not its numbers.
    auto picked = ann->copyWithKeys({PCContactIdentifierKey, PCContactGivenNameKey, PCContactBirthdayKey});
    auto required = PCUIFavoritesEntryPicker::descriptorForRequiredKeys();
    // Guards the test itself: had the partial contact held these keys, it would come straight back
    // and nothing would be fetched.
    ASSERT_FALSE(picked->areKeysAvailable(required));
    show();
    auto fetched = list_->favoritesEntryPickerContactForContactContactStore(picked, store);
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->areKeysAvailable(required));
    EXPECT_TRUE(fetched->isKeyAvailable(PCContactBirthdayKey)) << "the picked contact's own keys stay";
    // One that has the keys already comes back as it is.
    EXPECT_EQ(list_->favoritesEntryPickerContactForContactContactStore(fetched, store), fetched);
}

// Follows one list through every step: a, b, c becomes b, c, a after the move, then b, c, a, d
// after the addition, and is then deleted down to nothing.
TEST_F(XNFavoritesTableViewControllerTest, MovesDeletesAndChangeNotifications) {
    for (const auto& e : {entry("a", "111"), entry("b", "222"), entry("c", "333")}) controller_->addEntry(e);
    runUntilIdle();
    show();
    ASSERT_EQ(rows(), 3u);
    EXPECT_EQ(list_->navigationItem()->largeTitleDisplayMode(), 1);
    auto table = list_->tableView();
    int notices = 0;
    // Registered after the three additions have been delivered, so the count starts at zero and
    // grows only with later changes.
    KQNotificationCenter::defaultCenter().addObserverForName(KJFavoritesControllerFavoritesEntriesDidChangeNotification,
                                                             nullptr, nullptr, [&](const KQNotification&) { ++notices; });
    // With three rows, these are a move onto itself, a target one past the last index, and a
    // negative source. The controller announces its changes, so no notice means it was not asked
    // to move anything.
    for (auto [from, to] : {std::pair{1, 1}, std::pair{0, 3}, std::pair{-1, 0}}) list_->tableViewMoveRowAtIndexPathToIndexPath(*table, {0, from}, {0, to});
    runUntilIdle();
    EXPECT_EQ(notices, 0) << "onto itself or out of range: the controller hears nothing";
    // A valid move for contrast. Taking out a leaves b, c, and putting it back at index 2 places
    // it last.
    list_->tableViewMoveRowAtIndexPathToIndexPath(*table, {0, 0}, {0, 2});
    runUntilIdle();
    EXPECT_EQ(list_->favoritesEntryAtIndex(2)->name(), "a");
    EXPECT_EQ(controller_->favoritesEntries()[2]->name(), "a");
    // -1 and 3 are the nearest indexes outside the valid range of 0 to 2.
    EXPECT_FALSE(list_->favoritesEntryAtIndex(-1));
    EXPECT_FALSE(list_->favoritesEntryAtIndex(3));

    // Only the tab's own controller is heard, and an unchanged list reloads nothing.
    auto other = KJFavoritesController::initWithPrefetchCount(0);
    // Reads the table's log afresh at each call, so one lambda serves both checks below.
    auto reloads = [&] {
        return std::count_if(table->updates().begin(), table->updates().end(),
                             [](const UXTableViewUpdate& u) { return u.kind == UXTableViewUpdate::Kind::ReloadData; });
    };
    // Drops the updates recorded while the tab was being shown and rearranged.
    table->clearUpdates();
    auto& center = KQNotificationCenter::defaultCenter();
    // The first post comes from a controller the tab doesn't use. The second comes from its own,
    // but the list still holds the same three entries.
    center.postNotificationName(KJFavoritesControllerFavoritesEntriesDidChangeNotification, other.get());
    center.postNotificationName(KJFavoritesControllerFavoritesEntriesDidChangeNotification, controller_.get());
    runUntilIdle();
    EXPECT_EQ(reloads(), 0);
    // Added behind the tab's back, so the change notification is what brings it in: the count goes
    // from 3 to 4.
    controller_->addEntry(entry("d", "444"));
    runUntilIdle();
    EXPECT_EQ(reloads(), 1) << "a new count reloads";
    EXPECT_EQ(rows(), 4u);

    list_->setEditingAnimated(true, false);
    // Row 0 is right each time, because the remaining rows move up after a deletion. Passing i
    // instead would remove b, then a, and at i = 2 point past the two entries left.
    for (int i = 0; i < 4; ++i) list_->tableViewCommitEditingStyleForRowAtIndexPath(*table, UXTableViewCellEditingStyle::Delete, {0, 0});
    runUntilIdle();
    EXPECT_EQ(rows(), 0u);
    EXPECT_FALSE(list_->isEditing()) << "deleting the last entry ends editing";
    EXPECT_TRUE(list_->isContentUnavailable());
    EXPECT_TRUE(controller_->favoritesEntries().empty());
}

}  // namespace

namespace {

// The posts are held in a local so that both iterators come from the same list.
size_t displayPosts() {
    auto posts = KQDistributedNotificationTesting::posts();
    return std::count_if(posts.begin(), posts.end(), [](const std::string& post) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test and allows for any text after the name.
        return post.rfind(PCContactsClientDidDisplayFavoritesNotification, 0) == 0;
    });
}

TEST_F(XNFavoritesTableViewControllerTest, DisplayIsAnnouncedOnAppearanceAndOnForegroundOnlyWhileHidden) {
    controller_->addEntry(entry("a", "111"));
    runUntilIdle();
    show();
    EXPECT_EQ(displayPosts(), 1u);
    auto& center = KQNotificationCenter::defaultCenter();
    center.postNotificationName(UXApplicationWillEnterForegroundNotification);
    runUntilIdle();
    EXPECT_EQ(displayPosts(), 1u) << "shown: the foreground says nothing";
    // Disappearing is all that changes between the two foreground posts, so the second
    // announcement comes from the tab being hidden.
    list_->viewWillDisappear(false);
    center.postNotificationName(UXApplicationWillEnterForegroundNotification);
    runUntilIdle();
    EXPECT_EQ(displayPosts(), 2u);

    // A tap performs the entry and the row is deselected on main when it answers.
    auto table = list_->tableView();
    // The callback is called by hand, so the row has to be selected first for its deselection to
    // show.
    table->selectRowAtIndexPath({0, 0});
    list_->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    runUntilIdle();
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The list has one entry, so row 5 has none. The queue isn't run before the check, which means
    // the deselection must happen within the call.
    table->selectRowAtIndexPath({0, 5});
    list_->tableViewDidSelectRowAtIndexPath(*table, {0, 5});
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "no entry: deselected at once";
    EXPECT_TRUE(log().contains("[WARN] Could not retrieve a favorite at index path"));
}

}  // namespace

namespace {

TEST_F(XNFavoritesTableViewControllerTest, AChangedContactOfAVisibleRowReloadsOnceAndAnUnchangedOneNever) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("mobile", {"5551234"})});
    PCContactStoreTesting::seedContacts({ann});
    // Uses the seeded contact's own identifiers, unlike entry(), so the favourite can be matched
    // to a contact in the store.
    auto annEntry = PCFavoritesEntry::initWithNameProperty(
        "Ann", {ann->identifier(), PCContactPhoneNumbersKey, ann->phoneNumbers()[0].identifier, "5551234", "mobile"},
        PCActionTypeAudioCall, "com.orvane.callwright");
    controller_->addEntry(annEntry);
    runUntilIdle();
    show();
    auto table = list_->tableView();
    auto cell = list_->tableViewCellForRowAtIndexPath(*table, {0, 0});
    // The cell is made and displayed by hand, after which the row's contact is in the cache,
    // giving later fetches something to be compared with.
    list_->tableViewWillDisplayCellForRowAtIndexPath(*table, *cell, {0, 0});
    EXPECT_TRUE(list_->contactCache().objectForKey(XNFavoritesTableViewController::contactCacheKeyForFavoritesEntry(*annEntry)));
    auto reloads = [&] {
        return std::count_if(table->updates().begin(), table->updates().end(),
                             [](const UXTableViewUpdate& u) { return u.kind == UXTableViewUpdate::Kind::ReloadData; });
    };
    table->clearUpdates();
    auto& center = KQNotificationCenter::defaultCenter();
    center.postNotificationName(KJFavoritesControllerFavoritesEntriesDidChangeNotification, controller_.get());
    runUntilIdle();
    EXPECT_EQ(reloads(), 0) << "the same contact, fetched again";

    advance(60);
    // Same identifier and given name, with a second number added. The contact differs in its
    // numbers alone, so comparing names would miss the change.
    auto renamed = PCMutableContact::init();
    renamed->setIdentifier(ann->identifier());
    renamed->setGivenName("Ann");
    // The first number is carried over whole, identifier included, so the favourite still points
    // at an existing value.
    renamed->setPhoneNumbers({ann->phoneNumbers()[0], PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("work", {"5559876"})});
    PCContactStoreTesting::seedContacts({renamed});
    runUntilIdle();
    // Cleared after the queue has run, so a reload caused by the seeding itself isn't counted.
    table->clearUpdates();
    // Two posts before the queue runs must still give one reload, not one each.
    center.postNotificationName(KJFavoritesControllerFavoritesEntriesDidChangeNotification, controller_.get());
    center.postNotificationName(KJFavoritesControllerFavoritesEntriesDidChangeNotification, controller_.get());
    runUntilIdle();
    EXPECT_EQ(reloads(), 1) << "a changed contact reloads once";
}

}  // namespace
