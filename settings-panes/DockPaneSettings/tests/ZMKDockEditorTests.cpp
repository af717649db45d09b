/*
 * Runs the Dock settings page against test servers for built-in apps, other developers' apps and
 * icons, and checks what it shows, stores and pushes to the watch. A test writes its starting
 * preferences with store(), builds the page with open(), then acts on it through UXTestDriver or
 * the table's own calls. Results are read from the page's lists, the stored domain, the watch's
 * copy of that domain and the journal of pushes. Effects that travel through a queue are checked
 * after runUntilIdle().
 */
#include "../../tests/PaneTestSupport.h"
#include "../ZMKDockSettingsViewController.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/testing/KQTestWatchAppRegistry.h"
#include "platform/testing/QIWTestWorkspaceServer.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {

constexpr char kMail[] = "com.orvane.VeskaMail";
constexpr char kMaps[] = "com.orvane.VeskaMaps";
constexpr char kPhone[] = "com.orvane.VeskaPhone";
constexpr char kWeather[] = "com.orvane.weather.watchapp";
constexpr char kNotes[] = "com.example.notes.watchapp";

// Fixture with five known apps. By shown name they sort as Mail, Maps, Notes Pro, Phone, Weather,
// and the expected lists in the tests rely on that order.
class DockEditorTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        QEJManager::clearJournal();
        KQDiagnosticsTesting::reset();
        installPane(ZMK_TEST_PANE_RESOURCES, "com.orvane.internal.DockPaneSettings");
        workspace = QIWTestWorkspaceServer::init();
        std::vector<QIWApplicationRef> builtIn;
        for (const char* id : {kMail, kMaps, kPhone, kWeather}) builtIn.push_back(QIWApplication::initWithApplicationIdentifier(id));
        workspace->setApplications(builtIn);
        workspace->startListening();
        installer = KQTestWatchAppRegistry::init();
        // The watch app takes its shown name from this phone app, so the phone app has to be
        // installed with a type and a name.
        KQApplicationTesting::installApplication("com.example.notes");
        KQApplicationWorkspaceTesting::setApplicationTypeAndName("com.example.notes", "User", "Notes Pro");
        offer({{kNotes, "com.example.notes"}});
        installer->startListening();
        icons = VeskaTestIconServer::init();
        icons->startListening();
        registry->setSystemVersion(watch, "4.0");
    }
    // The page goes first, while the servers it talks to still exist; the base class goes last
    // because SetUp began with it.
    void TearDown() override {
        page.reset();
        navigation.reset();
        icons->invalidate();
        installer->invalidate();
        workspace->invalidate();
        KQDiagnosticsTesting::reset();
        PaneTest::TearDown();
    }
    // Replaces the installer's whole answer, so a test that adds one app must name the earlier
    // ones again. Each app is marked as shown on the watch, since others aren't listed.
    void offer(const std::vector<std::pair<std::string, std::string>>& apps) {
        KQDictionary answer;
        for (const auto& [id, container] : apps) {
            auto info = KQTestWatchAppRegistry::appInfo(2, container, std::nullopt, 2, std::nullopt);
            info.set(KQValue(KQWatchAppInfoShowOnWatchKey), KQValue(true));
            answer.set(KQValue(id), KQValue(info));
        }
        installer->setInstalledApplications(answer);
    }
    // An argument that is nullopt leaves its key as it stands, while an empty favourites list is
    // written as an empty array. The domain is written without a push, so the journal stays empty
    // until the page itself saves.
    void store(std::optional<int64_t> limit, std::optional<Names> favorites, std::optional<bool> mru = std::nullopt) {
        auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(ZMKDockDomain);
        if (limit) accessor->setIntegerForKey(*limit, ZMKMaximumFavoriteApplicationsKey);
        if (favorites) {
            KQArray list;
            for (const auto& id : *favorites) list.add(KQValue(id));
            accessor->setObjectForKey(KQValue(list), ZMKFavoriteApplicationsKey);
        }
        if (mru) accessor->setBoolForKey(*mru, ZMKMRUBasedDockLayoutKey);
        accessor->synchronize();
    }
    // Uses a new accessor on each call and shows what was saved, which can differ from the list
    // the page holds in memory.
    Names storedFavorites() {
        Names out;
        for (const auto& id : QEJDomainAccessor::initWithDomainOrNoWatch(ZMKDockDomain)->arrayForKey(ZMKFavoriteApplicationsKey))
            out.push_back(id.stringValue());
        return out;
    }
    // Replaces the page of an earlier round. The wait at the end lets the app lists arrive; until
    // then the rows are not complete.
    void open() {
        page = ZMKDockSettingsViewController::init();
        navigation = UXNavigationController::initWithRootViewController(page);
        page->view();
        page->viewWillAppear(false);
        runUntilIdle();
    }
    // The row must be on the page, as the result is dereferenced unchecked. Edits and drags shift
    // the rows, so ask again instead of keeping a path.
    UXIndexPath pathOf(const std::string& id) { return *page->indexPathForSpecifier(page->specifierForID(id)); }
    // A tap on the row's edit control; for a delete, then on the delete button it uncovers.
    bool commit(const std::string& id, UXTableViewCellEditingStyle style) {
        auto& table = *page->table();
        // The result tells only whether the control could be tapped: an insert refused by a full
        // Dock still gives true.
        const bool done = style == UXTableViewCellEditingStyle::Delete ? UXTestDriver::swipeDelete(table, pathOf(id))
                                                                        : UXTestDriver::tapEditControl(table, pathOf(id));
        runUntilIdle();
        return done;
    }
    std::shared_ptr<UXAlertController> alert() { return kq::as<UXAlertController>(page->presentedViewController()); }
    static int64_t counter(const char* key) { return KQDiagnosticsTesting::counterValue(key).value_or(0); }
    // Flattens the journal to "domain:key" in push order and keeps repeats, so two saves of the
    // favourites give the same entry twice.
    static Names pushedKeys() {
        Names keys;
        for (const auto& r : QEJManager::journal())
            for (const auto& k : r.keys) keys.push_back(r.domain + ":" + k);
        return keys;
    }

    std::shared_ptr<QIWTestWorkspaceServer> workspace;
    std::shared_ptr<KQTestWatchAppRegistry> installer;
    std::shared_ptr<VeskaTestIconServer> icons;
    std::shared_ptr<ZMKDockSettingsViewController> page;
    std::shared_ptr<UXNavigationController> navigation;
};

}  // namespace

// The cases share one fixture and run in order, so each has to overwrite the preferences and the
// watch state left by the one before.
TEST_F(DockEditorTest, OrderingRowsFollowTheWatchAndTheStoredChoice) {
    struct Case {
        const char* what;
        std::optional<std::string> version;  // none: no active watch
        std::optional<int64_t> limit;
        std::optional<Names> favorites;
        std::optional<bool> mru;
        Names rows;
    } cases[] = {
        {"old watch edits favourites", "3.2", 5, std::nullopt, std::nullopt,
         {"ActiveGroup", "InactiveGroup", kMail, kMaps, kNotes, kPhone, kWeather}},
        {"no watch: no ordering rows, nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         {"ActiveGroup", ""}},
        {"recent use by default", "4.0", 5, std::nullopt, std::nullopt,
         {"OrderingOptionGroup", "DOCK_ORDERING_MRU", "DOCK_ORDERING_FAVORITES"}},
        {"favourites when some are stored", "4.0", 5, Names{kPhone}, std::nullopt,
         {"OrderingOptionGroup", "DOCK_ORDERING_MRU", "DOCK_ORDERING_FAVORITES", "ActiveGroup", kPhone, "InactiveGroup",
          kMail, kMaps, kNotes, kWeather}},
        {"the stored choice wins", "4.0", 5, Names{kPhone}, true,
         {"OrderingOptionGroup", "DOCK_ORDERING_MRU", "DOCK_ORDERING_FAVORITES"}},
        {"no limit yet: the waiting row", "4.0", 0, Names{kPhone}, false,
         {"OrderingOptionGroup", "DOCK_ORDERING_MRU", "DOCK_ORDERING_FAVORITES", "ActiveGroup", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.version) {
            registry->setActiveDevice(watch);
            registry->setSystemVersion(watch, *c.version);
        }
        store(c.limit.value_or(0), c.favorites.value_or(Names{}), c.mru);
        // store() skips an absent choice, which would let a value from an earlier case decide the
        // ordering.
        if (!c.mru) QEJDomainAccessor::initWithDomainOrNoWatch(ZMKDockDomain)->removeObjectForKey(ZMKMRUBasedDockLayoutKey);
        if (!c.version) registry->setActiveDevice(std::nullopt);
        runUntilIdle();
        open();
        EXPECT_EQ(ids(*page), c.rows);
        if (page->canDisplayMRUOption()) {
            EXPECT_EQ(checked(*page, "OrderingOptionGroup")->identifier(),
                      page->useMRUOrdering() ? "DOCK_ORDERING_MRU" : "DOCK_ORDERING_FAVORITES");
        }
        EXPECT_TRUE(QEJManager::journal().empty());
    }
}

TEST_F(DockEditorTest, ChoosingFavouritesStoresAndPushesTheLayoutKeyOnly) {
    store(5, Names{});
    open();
    EXPECT_EQ(footer(*page, "OrderingOptionGroup"), "The Dock shows the apps you used most recently.");
    ASSERT_TRUE(select(*page, page->specifierForID("DOCK_ORDERING_FAVORITES")));
    runUntilIdle();
    EXPECT_FALSE(page->useMRUOrdering());
    EXPECT_EQ(pushedKeys(), Names{"com.orvane.Loopra:MRUBasedDockLayout"});
    // Choosing favourites is stored as false under the recent-use key, and the watch's copy must
    // receive that same value.
    EXPECT_EQ(QEJTesting::watchDomain(watch, ZMKDockDomain).get(ZMKMRUBasedDockLayoutKey), KQValue(false));
    EXPECT_EQ(footer(*page, "OrderingOptionGroup"), "The Dock shows your favorite apps, in the order you choose.");
    EXPECT_TRUE(has(*page, "ActiveGroup"));
    // The same choice again changes nothing.
    ASSERT_TRUE(select(*page, page->specifierForID("DOCK_ORDERING_FAVORITES")));
    EXPECT_EQ(QEJManager::journal().size(), 1u);
}

TEST_F(DockEditorTest, InsertAppendsDeleteReturnsToTheSortedPlaceAndEachSavePushesFavouritesOnly) {
    // Weather before Mail is not name order: favourites keep their stored order, and the other
    // apps are the sorted ones.
    store(5, Names{kWeather, kMail}, false);
    open();
    page->setEditingAnimated(true, false);
    auto& table = *page->table();
    EXPECT_EQ(table._editingStyleForRow(pathOf(kMail)), UXTableViewCellEditingStyle::Delete);
    EXPECT_EQ(table._editingStyleForRow(pathOf(kPhone)), UXTableViewCellEditingStyle::Insert);
    // The ordering options are neither favourites nor candidates, so they have no edit control and
    // the tap on the next line finds nothing to hit.
    EXPECT_EQ(table._editingStyleForRow(pathOf("DOCK_ORDERING_MRU")), UXTableViewCellEditingStyle::None);
    EXPECT_FALSE(UXTestDriver::tapEditControl(table, pathOf("DOCK_ORDERING_MRU")));
    EXPECT_EQ(table._titleForDeleteConfirmationButtonForRow(pathOf(kMail)), "Remove");

    // A new favourite goes to the end: [Weather, Mail] plus Phone gives [Weather, Mail, Phone],
    // and the list is saved at once.
    ASSERT_TRUE(commit(kPhone, UXTableViewCellEditingStyle::Insert));
    EXPECT_EQ(page->activeBundleIDs(), (Names{kWeather, kMail, kPhone}));
    EXPECT_EQ(storedFavorites(), (Names{kWeather, kMail, kPhone}));
    // With Phone gone, the other apps are Maps and Notes; Weather returns by name after both of
    // them, not at the top.
    ASSERT_TRUE(commit(kWeather, UXTableViewCellEditingStyle::Delete));
    EXPECT_EQ(page->inactiveBundleIDs(), (Names{kMaps, kNotes, kWeather}));
    Names rows = ids(*page);
    EXPECT_EQ(Names(rows.begin() + 3, rows.end()),
              (Names{"ActiveGroup", kMail, kPhone, "InactiveGroup", kMaps, kNotes, kWeather}));
    EXPECT_EQ(pushedKeys(), (Names{"com.orvane.Loopra:FavoriteApplications", "com.orvane.Loopra:FavoriteApplications"}));
    EXPECT_EQ(QEJTesting::watchDomain(watch, ZMKDockDomain).get(ZMKFavoriteApplicationsKey),
              KQValue(KQArray{KQValue(kMail), KQValue(kPhone)}));
    EXPECT_EQ(counter("com.orvane.Loopra.DockAdd.Zizazi"), 1);
    EXPECT_EQ(counter("com.orvane.Loopra.DockRemove.Zizazi"), 1);

    // The bound switch getter tells favourites apart.
    EXPECT_EQ(page->valueForSpecifier(page->specifierForID(kMail)), KQValue(true));
    EXPECT_EQ(page->valueForSpecifier(page->specifierForID(kMaps)), KQValue(false));
}

TEST_F(DockEditorTest, AFullDockRefusesNewFavouritesButStillReorders) {
    // The first round fills the Dock exactly, 2 of 2. The second has 3 favourites against a limit
    // of 2, which a check for equality with the limit would let through.
    for (bool overfull : {false, true}) {
        SCOPED_TRACE(overfull ? "limit lowered below the list" : "at the limit");
        // Both rounds expect exactly one push and one reorder, so the totals of the first must not
        // carry over.
        QEJManager::clearJournal();
        KQDiagnosticsTesting::reset();
        store(2, overfull ? Names{kMail, kMaps, kPhone} : Names{kMail, kMaps}, false);
        open();
        Names before = page->activeBundleIDs();
        page->setEditingAnimated(true, false);
        ASSERT_TRUE(commit(kWeather, UXTableViewCellEditingStyle::Insert));
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "Dock Is Full");
        EXPECT_EQ(alert()->message(), "The Dock holds up to 2 favorites. Remove one to add another.");
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert(), "OK"));
        runUntilIdle();
        // The first alert must be gone, or it would satisfy the check for an alert after the drag
        // below.
        page->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();

        auto favorites = page->activeGroupSectionIndex();
        // Dragging is the other way to add a favourite and must be refused too. The driver reports
        // true although the row doesn't stay there.
        ASSERT_TRUE(UXTestDriver::dragRow(*page->table(), pathOf(kWeather), UXIndexPath{favorites, 0}));
        runUntilIdle();
        EXPECT_TRUE(alert());
        EXPECT_EQ(page->activeBundleIDs(), before);
        EXPECT_TRUE(QEJManager::journal().empty());
        page->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();

        // Moving Maps above Mail leaves the count alone, so the limit doesn't apply, not even with
        // 3 favourites against 2.
        ASSERT_TRUE(UXTestDriver::dragRow(*page->table(), pathOf(kMaps), UXIndexPath{favorites, 0}));
        runUntilIdle();
        EXPECT_EQ(page->activeBundleIDs()[0], kMaps);
        EXPECT_EQ(counter("com.orvane.Loopra.DockReordered.Zizazi"), 1);
        EXPECT_EQ(pushedKeys(), Names{"com.orvane.Loopra:FavoriteApplications"});
    }
}

TEST_F(DockEditorTest, DraggingRowsLandsThemInTheirPlaces) {
    // Weather is the one favourite, which leaves Mail, Maps, Notes and Phone as rows 0 to 3 of the
    // other group.
    store(5, Names{kWeather}, false);
    open();
    auto favorites = page->activeGroupSectionIndex(), others = page->inactiveGroupSectionIndex();
    // Within the other apps a row goes back; a favourite dragged out lands in its sorted place.
    EXPECT_EQ(page->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
                  *page->table(), pathOf(kMail), UXIndexPath{others, 3}),
              pathOf(kMail));
    // Row 0 is proposed, but four apps sort before Weather, so the answer is row 4, the end of the
    // group.
    EXPECT_EQ(page->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
                  *page->table(), pathOf(kWeather), UXIndexPath{others, 0}),
              (UXIndexPath{others, 4}));
    EXPECT_EQ(page->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
                  *page->table(), pathOf(kMail), UXIndexPath{0, 0}),
              pathOf(kMail));
    ASSERT_TRUE(UXTestDriver::dragRow(*page->table(), pathOf(kWeather), UXIndexPath{others, 0}));
    runUntilIdle();
    EXPECT_TRUE(page->activeBundleIDs().empty());
    EXPECT_EQ(page->inactiveBundleIDs().back(), kWeather);
    EXPECT_EQ(counter("com.orvane.Loopra.DockRemove.Zizazi"), 1);
    // The favourites group is empty now but keeps its section, so the index read at the start
    // still fits.
    ASSERT_TRUE(UXTestDriver::dragRow(*page->table(), pathOf(kMaps), UXIndexPath{favorites, 0}));
    runUntilIdle();
    EXPECT_EQ(page->activeBundleIDs(), Names{kMaps});
    EXPECT_EQ(counter("com.orvane.Loopra.DockAdd.Zizazi"), 1);
}

TEST_F(DockEditorTest, StaleFavouritesAreDroppedAndDuplicatesTakeTheOtherDevelopersName) {
    // This app is offered under the same identifier as the built-in Mail, so both sources answer
    // for one key.
    KQApplicationTesting::installApplication("com.example.mailplus");
    KQApplicationWorkspaceTesting::setApplicationTypeAndName("com.example.mailplus", "User", "Mail Plus");
    offer({{kNotes, "com.example.notes"}, {kMail, "com.example.mailplus"}});
    // Neither source offers the first favourite. The page leaves it out of its own list, but
    // loading alone doesn't rewrite the stored one.
    store(5, Names{"com.example.gone", kMail}, false);
    open();
    EXPECT_EQ(page->activeBundleIDs(), Names{kMail});
    EXPECT_EQ(page->specifierForID(kMail)->name(), "Mail Plus");
    EXPECT_EQ(storedFavorites(), (Names{"com.example.gone", kMail})) << "kept until the next save";
    page->setEditingAnimated(true, false);
    // An edit saves the page's own list, [Mail] plus Maps, and that is what removes the stale
    // entry from the store.
    ASSERT_TRUE(commit(kMaps, UXTableViewCellEditingStyle::Insert));
    EXPECT_EQ(storedFavorites(), (Names{kMail, kMaps}));
}

TEST_F(DockEditorTest, ChangeNoticesReloadTheList) {
    store(5, Names{kMail}, false);
    open();
    EXPECT_FALSE(has(*page, "com.orvane.VeskaPhotos"));
    // Maps is missing from the new answer as well, so the reload has to remove rows as well as add
    // them.
    workspace->setApplications({QIWApplication::initWithApplicationIdentifier(kMail),
                                QIWApplication::initWithApplicationIdentifier("com.orvane.VeskaPhotos")});
    workspace->postApplicationsChanged();
    runUntilIdle();
    EXPECT_TRUE(has(*page, "com.orvane.VeskaPhotos"));
    EXPECT_FALSE(has(*page, kMaps));
    store(5, Names{kMail, "com.orvane.VeskaPhotos"});
    KQKelpraCenter::sharedCenter().postNotification(ZMKDockSettingsChangedNotification);
    runUntilIdle();
    EXPECT_EQ(page->activeBundleIDs(), (Names{kMail, "com.orvane.VeskaPhotos"}));
    // Only %lld is filled in. The other % sequences must come through as plain text, which rules
    // out handing the whole text to a printf-style function.
    EXPECT_EQ(ZMKLimitMessage("up to %lld, %d and %@", 7), "up to 7, %d and %@");
}
