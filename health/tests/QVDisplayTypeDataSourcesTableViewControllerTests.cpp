// The data sources and access page over the store's test face: the merge of
// the saved order with the writers and the records, the first load and later
// ones, the order written when editing ends, moves, write and read toggles
// with their failures, headers and footers, and taps.

#include <gtest/gtest.h>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/Views/TableView Cells/QVDataProviderTableViewCell.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJErrorTableViewCell.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

namespace T = XJHealthStoreTesting;
using Page = QVDisplayTypeDataSourcesTableViewController;
using Kind = UXTableViewUpdate::Kind;

// Runs the data sources page against a store filled by the fixture, then reads the page's two
// lists, the updates its table recorded and the writes the store received. Section 0 lists the
// apps that asked to read the type and section 1 its writers, in priority order. The fixture's
// records, samples and saved order feed both lists, so changing one of them shifts the rows that
// several tests name by number. Taps mean different things by mode: while editing they toggle
// write access, otherwise they open the source's data. Bundle identifiers are built from the
// names, so a write for Alpha shows up as com.example.Alpha.
XJSourceRef app(const std::string& name) {
    return XJSource::initWithNameBundleIdentifierIsApplication(name, "com.example." + name, true);
}

class QVDisplayTypeDataSourcesTableViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Marks the phone as the device's own source, whose row must not toggle when tapped while
        // editing.
        phone->_setLocalDevice(true);
        // A stored sample is what makes these four writers in the store's eyes; the records set
        // below add what they may do.
        for (const auto& source : {alpha, beta, gamma, phone}) {
            T::addSource(source);
            T::addObjects({QVTestHeartRate(70, KQDate::now(), source)});
        }
        // Gone has neither a sample nor a record. The saved order alone names it, which is why the
        // page drops it.
        T::addSource(gone);
        // The status says what is granted, and the two flags what was asked for: writing, then
        // reading. Gamma asked for both but holds reading alone, so it counts as a disabled
        // writer. Zed never asked to write and is no writer at all.
        T::setAuthorizationRecord(alpha, kType, XJAuthorizationStatusSharingAndReadingAllowed, true, true);
        T::setAuthorizationRecord(beta, kType, XJAuthorizationStatusSharingAllowed, true, false);
        T::setAuthorizationRecord(gamma, kType, XJAuthorizationStatusReadingAllowed, true, true);  // writing off
        T::setAuthorizationRecord(keeper, kType, XJAuthorizationStatusSharingAllowed, true, false);  // no samples
        T::setAuthorizationRecord(zed, kType, XJAuthorizationStatusReadingAllowed, false, true);  // reads only
        // Leaves out Gamma, Phone and Keeper so the merge has to place them. The store counts this
        // write too, so the order tests start from one write and not from zero.
        store->updateOrderedSourcesForObjectTypeCompletion({beta, gone, alpha}, heartRate->objectType(), nullptr);
        runUntilIdle();
    }
    // Returns once the first load has been answered. A second call pushes another page on top of
    // the earlier one, which stays in the stack.
    std::shared_ptr<Page> page(XJDisplayTypeRef type = nullptr) {
        auto made = Page::initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(type ? type : heartRate, nullptr,
                                                                                       profile->sourceOrderController(), profile);
        navigation->pushViewControllerAnimated(made, false);
        runUntilIdle();
        return made;
    }
    static std::vector<std::string> names(const std::vector<XJSourceRef>& sources) {
        std::vector<std::string> shown;
        for (const auto& s : sources) shown.push_back(s->name());
        return shown;
    }
    // Compares by isEqual, since the page's source objects need not be the fixture's own. The
    // result is -1 for a source not listed, and tapWriter passes it on unchecked, so callers must
    // name a listed writer.
    int64_t rowOf(Page& p, const XJSourceRef& source) {
        const auto& order = p.dataProviderSourcesOrdered();
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->isEqual(*source)) return int64_t(i);
        return -1;
    }
    void tapWriter(Page& p, const XJSourceRef& source) {
        // The row is looked up at each tap, so a toggle or move that reorders the list does not
        // send the next tap to the wrong source.
        UXTestDriver::selectRow(*p.tableView(), {1, rowOf(p, source)});
        runUntilIdle();
    }

    static constexpr const char* kType = XJQuantityTypeIdentifierHeartRate;
    XJDisplayTypeRef heartRate = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(6);
    // Must stay above the profile: members are initialized in the order they are declared, and the
    // profile is built from this store.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    std::shared_ptr<UXNavigationController> navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    std::shared_ptr<UXWindow> window = UXWindow::init();
    XJSourceRef alpha = app("Alpha"), beta = app("Beta"), gamma = app("Gamma"), gone = app("Gone"), keeper = app("Keeper"), zed = app("Zed");
    std::shared_ptr<XJSource> phone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", "com.example.phone", false);
};

TEST_F(QVDisplayTypeDataSourcesTableViewControllerTest, TheSavedOrderMergesWithWritersAndRecordsAndTheFirstLoadFades) {
    auto p = page();
    ASSERT_TRUE(p->isLoaded());
    const auto order = names(p->dataProviderSourcesOrdered());
    ASSERT_EQ(order.size(), 5u) << "gone dropped, the record without samples kept";
    EXPECT_EQ(order[0], "Beta");
    EXPECT_EQ(order[1], "Alpha");
    EXPECT_EQ(order.back(), "Gamma") << "the disabled writer last";
    EXPECT_EQ(order[2], "Phone") << "a writer missing from the saved order follows the ordered ones";
    EXPECT_EQ(order[3], "Keeper") << "a record's writer after the store's writers";
    // Beta and Keeper are missing because they never asked to read, even though both may write.
    // Gamma is listed here and among the writers.
    EXPECT_EQ(names(p->sharingSources()), (std::vector<std::string>{"Alpha", "Gamma", "Zed"})) << "apps that asked to read, by name";
    EXPECT_EQ(p->navigationItem()->rightBarButtonItem(), p->editButtonItem());

    const auto& updates = p->tableView()->updates();
    // Looks for a faded update that touches the given path. Before the first load each section has
    // one row, so that load reloads row 0 and inserts the rest: three readers reach row 2 and five
    // writers reach row 4.
    auto has = [&](Kind kind, UXIndexPath path) {
        return std::any_of(updates.begin(), updates.end(), [&](const UXTableViewUpdate& u) {
            return u.kind == kind && u.animation == UXTableViewRowAnimation::Fade &&
                   std::find(u.indexPaths.begin(), u.indexPaths.end(), path) != u.indexPaths.end();
        });
    };
    EXPECT_TRUE(has(Kind::ReloadRows, {0, 0}));
    EXPECT_TRUE(has(Kind::ReloadRows, {1, 0}));
    EXPECT_TRUE(has(Kind::InsertRows, {0, 2}));
    EXPECT_TRUE(has(Kind::InsertRows, {1, 4}));
    // The three answers are combined once: a second combination would have reloaded the table.
    EXPECT_EQ(std::count_if(updates.begin(), updates.end(), [](const UXTableViewUpdate& u) { return u.kind == Kind::ReloadData; }), 0)
        << "one refresh for the three answers";
    EXPECT_EQ(std::count_if(updates.begin(), updates.end(),
                            [](const UXTableViewUpdate& u) { return u.kind == Kind::ReloadRows && !u.indexPaths.empty() && u.indexPaths[0] == UXIndexPath{0, 0}; }),
              1);
    // Cleared so that the checks below see the second load's updates and not those of the first.
    p->tableView()->clearUpdates();
    // Becoming active again is what makes the page fetch anew.
    p->applicationDidBecomeActive();
    runUntilIdle();
    ASSERT_FALSE(p->tableView()->updates().empty());
    EXPECT_EQ(p->tableView()->updates().back().kind, Kind::ReloadData) << "later loads reload";

    EXPECT_EQ(p->tableView()->titleForHeaderInSection(0), "ALLOW THESE APPS TO READ DATA");
    EXPECT_EQ(p->tableView()->titleForHeaderInSection(1), "DATA SOURCES");
    EXPECT_EQ(p->tableView()->titleForFooterInSection(0), "These apps can read your Heart Rate data.");
    EXPECT_EQ(p->tableView()->tableHeaderView(), p->headerView()) << "the type's name and icon head the table";
    EXPECT_GT(p->headerView()->frame().height(), 0);
    // A disabled writer's row is taller by its line; the others are standard rows.
    auto& table = *p->tableView();
    // Row 4 is Gamma, the disabled writer. The extra height is measured from the cell's own label
    // at the table's width, so the expected value follows the font and the text instead of a fixed
    // number.
    const auto line = kq::as<QVDataProviderTableViewCell>(p->tableViewCellForRowAtIndexPath(table, {1, 4}))->inactiveLabel()->sizeThatFits(
        GRSize(table.bounds().width(), 0));
    EXPECT_EQ(p->tableViewHeightForRowAtIndexPath(table, {1, 0}), std::optional<double>(XJTableViewDefaultRowHeight));
    ASSERT_TRUE(p->tableViewHeightForRowAtIndexPath(table, {1, 4}));
    EXPECT_DOUBLE_EQ(*p->tableViewHeightForRowAtIndexPath(table, {1, 4}), XJTableViewDefaultRowHeight + line.height);
    EXPECT_FALSE(p->tableViewHeightForRowAtIndexPath(table, {0, 0})) << "a reader's row sizes itself";

    // A reader gone from the fresh records stays listed until the page is opened again.
    T::setAuthorizationRecord(zed, kType, XJAuthorizationStatusNeitherAllowed, false, false);
    p->applicationDidBecomeActive();
    runUntilIdle();
    EXPECT_EQ(names(p->sharingSources()), (std::vector<std::string>{"Alpha", "Gamma", "Zed"}));
    // A new page has no earlier list to hold on to, so it shows what the records say now, and
    // Zed's record no longer asks for reading.
    EXPECT_EQ(names(page()->sharingSources()), (std::vector<std::string>{"Alpha", "Gamma"}));
}

TEST_F(QVDisplayTypeDataSourcesTableViewControllerTest, TheOrderIsWrittenOnceWhenEditingEndsAndNeverBelowADisabledSource) {
    auto p = page();
    auto reader = p->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(reader, nullptr);
    // The passes switch editing on and then off without a move, which also sets up the check after
    // the loop. The records are cleared in each pass so that exactly one animation is expected.
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "entering" : "leaving");
        UXAnimationTesting::clearRecords();
        p->setEditingAnimated(editing, false);
        // A reader row dims and stops taking touches over a quarter second, even when the table switches at once.
        EXPECT_EQ(reader->contentView()->alpha(), editing ? 0.6 : 1.0);
        EXPECT_EQ(reader->isUserInteractionEnabled(), !editing);
        const auto records = UXAnimationTesting::recordsChanging(*reader->contentView(), "alpha");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].duration, 0.25);
    }
    // Ending an edit that moved nothing must not write the order.
    EXPECT_TRUE(T::orderWrites().size() == 1u) << "only the fixture's own write";

    p->setEditingAnimated(true, false);
    auto table = p->tableView();
    // Gamma sits in row 4, the start of the disabled block, so this is the first target an enabled
    // source may not take.
    const UXIndexPath gammaRow{1, rowOf(*p, gamma)};
    EXPECT_FALSE(p->tableViewCanMoveRowAtIndexPath(*table, gammaRow)) << "a disabled source cannot move";
    // Answering with the starting path is how a move is refused: the row drops back to where it
    // was.
    EXPECT_EQ(p->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(*table, {1, 0}, gammaRow), (UXIndexPath{1, 0}))
        << "the disabled block refuses an enabled source";
    // The same answer keeps a writer from being dragged into the readers' section.
    EXPECT_EQ(p->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(*table, {1, 0}, {0, 0}), (UXIndexPath{1, 0}));
    // Beta in row 0 and Alpha in row 1 change places, so the order to be written starts with
    // Alpha, then Beta.
    p->tableViewMoveRowAtIndexPathToIndexPath(*table, {1, 0}, {1, 1});
    // The moved order lives in the page until editing ends; with the back button hidden, the page
    // cannot be left that way before the write.
    EXPECT_TRUE(p->navigationItem()->hidesBackButton());
    EXPECT_EQ(T::orderWrites().size(), 1u) << "nothing written while editing";
    p->setEditingAnimated(false, false);
    runUntilIdle();
    const auto writes = T::orderWrites();
    // One more than the fixture's own write: the whole edit is sent once, when it ends.
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_GE(writes.back().second.size(), 2u);
    EXPECT_EQ(writes.back().second[0], "com.example.Alpha");
    EXPECT_EQ(writes.back().second[1], "com.example.Beta");
    EXPECT_FALSE(p->navigationItem()->hidesBackButton());
}

TEST_F(QVDisplayTypeDataSourcesTableViewControllerTest, WriteTogglesKeepReadAccessAndFailedWritesRestoreTheRecord) {
    auto p = page();
    // Editing has to be on, or the taps below would open the sources' data instead of switching
    // their write access.
    p->setEditingAnimated(true, false);
    tapWriter(*p, alpha);
    ASSERT_FALSE(T::statusWrites().empty());
    EXPECT_EQ(T::statusWrites().back().bundleIdentifier, "com.example.Alpha");
    // One status covers both rights, so switching writing must carry the reading part over. Alpha
    // goes from both to reading alone.
    EXPECT_EQ(T::statusWrites().back().statuses.at(kType), XJAuthorizationStatusReadingAllowed) << "reading kept";
    tapWriter(*p, beta);
    // Beta had writing and no reading, so taking writing away leaves neither.
    EXPECT_EQ(T::statusWrites().back().statuses.at(kType), XJAuthorizationStatusNeitherAllowed);
    tapWriter(*p, gamma);
    // Gamma goes the other way: it had reading, and gaining writing gives it both.
    EXPECT_EQ(T::statusWrites().back().statuses.at(kType), XJAuthorizationStatusSharingAndReadingAllowed);
    // The count is compared because the last write would still be Gamma's and could not show that
    // the phone's tap wrote nothing.
    const size_t written = T::statusWrites().size();
    tapWriter(*p, phone);
    EXPECT_EQ(T::statusWrites().size(), written) << "the device's own source while editing does nothing";

    // Another identity is refused by the store: the record goes back.
    T::setCallerBundleIdentifier("com.example.intruder");
    // Keeper has not been toggled yet, so this is the status given by the fixture. The tap below
    // waits until the store's refusal has come back before the record is compared.
    const int64_t before = p->recordForSource(keeper)->status();
    tapWriter(*p, keeper);
    EXPECT_EQ(p->recordForSource(keeper)->status(), before);
    // Readers are sorted by name, Alpha, Gamma, Zed, so the write toggles above have not moved Zed
    // from row 2.
    auto readCell = kq::as<XJSwitchTableViewCell>(p->tableView()->cellForRowAtIndexPath({0, 2}));  // Zed
    ASSERT_TRUE(readCell);
    EXPECT_TRUE(readCell->isOn());
    // The page is still being edited and its reader rows take no touches, so the handler is called
    // directly with the new value.
    p->switchCellValueChanged(*readCell, false);
    runUntilIdle();
    EXPECT_EQ(p->recordForSource(zed)->status(), XJAuthorizationStatusReadingAllowed) << "a failed read switch is restored too";
    // The cell is asked for again, since the one held from before may no longer be the cell shown
    // in that row.
    EXPECT_TRUE(kq::as<XJSwitchTableViewCell>(p->tableView()->cellForRowAtIndexPath({0, 2}))->isOn());
    // Clears the foreign identity so that the same switch now succeeds. Zed had reading alone, so
    // turning it off leaves neither right.
    T::setCallerBundleIdentifier(std::nullopt);
    p->switchCellValueChanged(*kq::as<XJSwitchTableViewCell>(p->tableView()->cellForRowAtIndexPath({0, 2})), false);
    runUntilIdle();
    EXPECT_EQ(T::statusWrites().back().statuses.at(kType), XJAuthorizationStatusNeitherAllowed);
}

TEST_F(QVDisplayTypeDataSourcesTableViewControllerTest, ATapOpensTheSourcesListAndAClosedPageIsNotUpdated) {
    QVDisplayTypeFactories::beginTestingOverrides();
    // The provider is looked up by a class name that depends on the hierarchical flag. Both names
    // are registered, so the tap finds the test provider whichever one applies.
    for (bool hierarchical : {false, true})
        QVDisplayTypeFactories::registerProvider(_qv_listViewControllerDataProviderClassName(heartRate, hierarchical),
                                                 [this](const XJDisplayTypeRef& t, const QVProfileRef&) {
                                                     return QVTestSampleListProvider::make(t, profile, {kType});
                                                 });
    auto p = page();
    // The page is not being edited, so the tap opens the list.
    tapWriter(*p, beta);
    auto list = kq::as<QVDataListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->navigationItem()->title(), "Beta");
    // The list must be limited to the tapped source; without this predicate it would show every
    // writer's samples under Beta's title.
    EXPECT_EQ(list->dataProvider()->defaultQueryPredicate(), XJQuery::predicateForObjectsFromSource(*beta));
    // Popping to the root removes the page along with the list. The local pointer keeps the page
    // alive, so the later answers reach a page that exists but is closed.
    navigation->popToRootViewControllerAnimated(false);
    runUntilIdle();
    p->tableView()->clearUpdates();
    p->applicationDidBecomeActive();
    runUntilIdle();
    EXPECT_TRUE(p->tableView()->updates().empty()) << "closed: logged and dropped";
}

TEST_F(QVDisplayTypeDataSourcesTableViewControllerTest, FixedOrdersAndEmptyListsHaveNoEditButtonAndActivityRowsNeverOpen) {
    // Copies heart rate's own description and changes one key, so the missing edit button is due
    // to the fixed order and not to a lack of writers.
    KQDictionary row = heartRate->dictionaryRepresentation();
    row.set("fixedSourceOrder", true);
    auto fixed = page(XJDisplayType::initFromDictionary(row));
    EXPECT_FALSE(fixed->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(fixed->tableViewCanEditRowAtIndexPath(*fixed->tableView(), {1, 0}));

    // The fixture's samples and records are for heart rate, so this type has no writers or
    // readers. Each section then still has one row, saying "None".
    auto activity = page(XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(9));
    EXPECT_FALSE(activity->navigationItem()->rightBarButtonItem()) << "no writers";
    EXPECT_EQ(activity->tableView()->cellForRowAtIndexPath({1, 0})->text(), "None");
    EXPECT_EQ(activity->tableView()->cellForRowAtIndexPath({0, 0})->text(), "None");
    // A section number outside the page's two gives an error cell that names the page's class,
    // instead of a missing cell.
    auto other = kq::as<XJErrorTableViewCell>(activity->tableViewCellForRowAtIndexPath(*activity->tableView(), {2, 0}));
    ASSERT_TRUE(other) << "a section the page does not have";
    EXPECT_EQ(other->madeByClassName(), "QVDisplayTypeDataSourcesTableViewController");
    // The row refuses both the highlight and the selection, so a tap on it neither lights up nor
    // opens a page.
    EXPECT_FALSE(activity->tableViewShouldHighlightRowAtIndexPath(*activity->tableView(), {1, 0}));
    EXPECT_FALSE(activity->tableViewWillSelectRowAtIndexPath(*activity->tableView(), {1, 0}));

    // This type has its own heading for the readers' section in place of the general one checked
    // for heart rate.
    auto documents = page(XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(87));
    EXPECT_EQ(documents->tableView()->titleForHeaderInSection(0), "SHARE CLINICAL DOCUMENTS");
}

}  // namespace
