// The stored data pages: the section table before and after the one query,
// a type's row and what it opens, the delete row and its confirmation, the four delete rules, the
// predicates' preconditions, this phone's privacy row and a failed delete.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/health/XJPairedDevices.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableAppearance.h"

namespace {

namespace S = XJHealthStoreTesting;

// Fixture for the stored data pages. `app` is known to the store from the start but is not
// installed; a test that needs the installed case calls `install` itself. The two facts are kept
// apart because the delete row depends on both: in these tests it is missing only when the app is
// installed and has no data.
class QVStoredDataViewControllerTest : public QVPageTest {
protected:
    void SetUp() override {
        QVPageTest::SetUp();
        S::addSource(app);
    }
    void install(const std::string& identifier) { KQApplicationTesting::installApplication(identifier); }
    // The profile is set before the push, so the page has it by the time its view loads. With
    // `settle` false the call returns before the queued work has run, which is the one moment a
    // test can see the page still waiting for its query.
    template <class Page>
    void show(const std::shared_ptr<Page>& page, bool settle = true) {
        page->setProfile(profile);
        navigation->pushViewControllerAnimated(page, false);
        if (settle) runUntilIdle();
    }
    // The source goes in before the page is shown, because building the page's predicate without
    // one is an assertion failure.
    std::shared_ptr<QVSourceStoredDataViewController> sourcePage(const XJSourceRef& source, bool settle = true) {
        auto page = QVSourceStoredDataViewController::init();
        page->setSource(source);
        show(page, settle);
        return page;
    }
    // Asks the page's own data source methods rather than the cells on screen, section by section
    // and row by row. Comparing the result with a whole vector therefore checks the number of rows
    // and their order at once: one type and a delete row give two entries, the type first.
    static std::vector<std::string> identifiers(QVStoredDataByCategoryViewController& p) {
        std::vector<std::string> out;
        auto& table = *p.tableView();
        for (int64_t s = 0; s < p.numberOfSectionsInTableView(table); ++s)
            for (int64_t r = 0; r < p.tableViewNumberOfRowsInSection(table, s); ++r)
                out.push_back(p.tableViewCellForRowAtIndexPath(table, {s, r})->reuseIdentifier());
        return out;
    }
    // `section` is where the delete row sits, and that depends on the page: 1 when a single
    // section stands before it, 2 on the phone's page, whose privacy row takes section 0. A failed
    // ASSERT in here ends only this helper and the calling test runs on, so callers check the
    // outcome for themselves.
    void confirmDelete(QVStoredDataByCategoryViewController& p, int64_t section) {
        p.tableViewDidSelectRowAtIndexPath(*p.tableView(), {section, 0});
        runUntilIdle();
        auto sheet = std::dynamic_pointer_cast<UXAlertController>(p.presentedViewController());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), KQFormat(XJHealthInterfaceLocalizedString("PERMENANTLY_DELETE_ALL_DATA_FROM_%@"), p.storedDataDisplayName()));
        ASSERT_TRUE(sheet->_tapActionTitled(XJHealthInterfaceLocalizedString("PERMENANTLY_DELETE_ALL_DATA_DELETE")));
        runUntilIdle();
    }
    // The name carries a placeholder and a bare percent sign, so a text that used the name as a
    // format string would come out different from the expected one.
    XJSourceRef app = XJSource::initWithNameBundleIdentifierIsApplication("Runner %@ 100%", "com.example.runner", true);
};

TEST_F(QVStoredDataViewControllerTest, WaitingThenCategoriesWithTheDeleteRowOrNoDataFound) {
    install("com.example.runner");
    install("com.example.quiet");
    S::addObjects({QVTestHeartRate(70, KQDate::now(), app)});
    // Not settled, so the query has not answered yet: the table holds one waiting row, under a
    // header that is a single space rather than no header. The same page is checked again after
    // `runUntilIdle`, when the header has become the category's name.
    auto page = sourcePage(app, false);
    auto& table = *page->tableView();
    EXPECT_EQ(identifiers(*page), (std::vector<std::string>{QVStoredDataWaitingCellIdentifier}));
    EXPECT_EQ(page->tableViewTitleForHeaderInSection(table, 0), " ");
    runUntilIdle();
    ASSERT_TRUE(page->queryReturned());
    EXPECT_EQ(page->navigationItem()->title(), "Runner %@ 100%");
    ASSERT_EQ(page->savedCategories().size(), 1u);
    EXPECT_EQ(page->tableViewTitleForHeaderInSection(table, 0), page->savedCategories()[0]->category->displayName());
    EXPECT_EQ(identifiers(*page), (std::vector<std::string>{QVStoredDataTypeCellIdentifier, QVStoredDataDeleteAllCellIdentifier}));
    // One heart rate sample makes one category in section 0, so the delete row is found in section
    // 1.
    const auto deleteRow = page->tableViewCellForRowAtIndexPath(table, {1, 0});
    EXPECT_EQ(deleteRow->textLabel()->text(), KQFormat(XJHealthInterfaceLocalizedString("DELETE_ALL_DATA_FOR_SOURCE_%@"), std::string("Runner %@ 100%")))
        << "the name fills the placeholder and is never read as a format";

    auto empty = sourcePage(XJSource::initWithNameBundleIdentifierIsApplication("Quiet", "com.example.quiet", true));
    EXPECT_EQ(identifiers(*empty), (std::vector<std::string>{QVStoredDataEmptyCellIdentifier})) << "installed, no data: no delete row";
    EXPECT_TRUE(UXColorEqual(empty->tableViewCellForRowAtIndexPath(*empty->tableView(), {0, 0})->textLabel()->textColor(),
                             UXColor::lightGrayColor()));
    // This source is neither installed nor given data. Compared with the quiet app above, only the
    // installation differs, and that alone brings the delete row back beneath the empty row.
    auto gone = sourcePage(XJSource::initWithNameBundleIdentifierIsApplication("Gone", "com.example.gone", true));
    EXPECT_EQ(identifiers(*gone), (std::vector<std::string>{QVStoredDataEmptyCellIdentifier, QVStoredDataDeleteAllCellIdentifier}));
}

// A type's row hyphenates its long names, opens the list of this page's samples of that type, and the page
// reloads when the display names change (the locale did).
TEST_F(QVStoredDataViewControllerTest, ATypeRowHyphenatesOpensThePagesSamplesOfItsTypeAndNameChangesReload) {
    install("com.example.runner");
    S::addObjects({QVTestHeartRate(70, KQDate::now(), app)});
    auto page = sourcePage(app);
    auto& table = *page->tableView();
    auto row = std::dynamic_pointer_cast<QVStoredDataCategoryTableViewCell>(page->tableViewCellForRowAtIndexPath(table, {0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(UXLabelHyphenationFactor(*row->textLabel()), 0.45);
    EXPECT_EQ(row->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(row->textLabel()->text(), row->displayType()->displayName());

    page->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    runUntilIdle();
    auto list = std::dynamic_pointer_cast<QVDataListViewController>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->displayType(), row->displayType());
    EXPECT_EQ(list->profile(), profile);
    ASSERT_NE(list->dataProvider(), nullptr);
    // The list must query with the very predicate of the page that opened it; otherwise it would
    // show heart rates from other sources under this source's title.
    EXPECT_EQ(list->dataProvider()->defaultQueryPredicate(), std::optional<KQPredicate>(page->storedDataPredicate()))
        << "only this page's samples";

    // Loading the page has already recorded table updates. They are cleared so that the single
    // update counted below can only come from the notification.
    table.clearUpdates();
    KQNotificationCenter::defaultCenter().postNotificationName(XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, nullptr);
    runUntilIdle();
    ASSERT_EQ(table.updates().size(), 1u);
    EXPECT_EQ(table.updates()[0].kind, UXTableViewUpdate::Kind::ReloadData);
}

TEST_F(QVStoredDataViewControllerTest, CancelChangesNothingAndTheFourDeleteRulesPopFirst) {
    auto gone = XJSource::initWithNameBundleIdentifierIsApplication("Gone", "com.example.gone", true);
    auto page = sourcePage(gone);
    // With no data the empty row fills section 0 and the delete row section 1. The sheet is
    // handled by hand here because `confirmDelete` would tap the delete action instead of cancel.
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {1, 0});
    runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->_tapActionTitled(XJHealthInterfaceLocalizedString("PERMENANTLY_DELETE_ALL_DATA_CANCEL")));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_TRUE(S::deletions().empty());

    // The same page is used again after the cancel, which also shows that cancelling leaves the
    // delete row working.
    confirmDelete(*page, 1);
    EXPECT_NE(navigation->topViewController(), page) << "the page closes before the delete";
    ASSERT_EQ(S::deletions().size(), 1u);
    EXPECT_EQ(S::deletions()[0].kind, "source") << "an uninstalled app without data loses its source";

    S::addObjects({QVTestHeartRate(70, KQDate::now(), app)});
    // `app` was never installed in this test, so this is the uninstalled case with data. The
    // temporary pointer keeps the page alive until the whole call has returned, although the
    // confirmed delete takes the page off the navigation stack on the way.
    confirmDelete(*sourcePage(app), 1);
    ASSERT_EQ(S::deletions().size(), 2u);
    EXPECT_EQ(S::deletions()[1].kind, "source") << "an uninstalled app with data goes too";

    auto phone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", "com.orvane.health.phone", false);
    // Being the local device is a separate mark on the source; the bundle identifier alone is not
    // relied on here. It is set before the source is added and before the page receives it.
    phone->_setLocalDevice(true);
    S::addSource(phone);
    S::addObjects({QVTestHeartRate(71, KQDate::now(), phone)});
    auto local = QVLocalDeviceStoredDataViewController::init();
    local->setSource(phone);
    show(local);
    // Section 0 is the privacy row, section 1 the heart rate category, so the delete row has moved
    // to section 2.
    confirmDelete(*local, 2);
    ASSERT_EQ(S::deletions().size(), 3u);
    EXPECT_EQ(S::deletions()[2].kind, "allSamples") << "this phone's samples, never its source";
    EXPECT_EQ(S::deletions()[2].options, 2u);
    EXPECT_EQ(S::deletions()[2].bundleIdentifier, "com.orvane.health.phone");

    auto device = XJDevice::initWithProperties({"Bike", "Gym Co", "", "", "", "bike-1"});
    S::addDevice(device);
    // The sample is tied to the device through its common fields and not to any source of this
    // test, so the device page has to find it by its device. It gives the page one category, which
    // puts the delete row in section 1.
    XJObject::Common common;
    common.device = device;
    S::addObjects({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 90), KQDate::now(), KQDate::now(), common)});
    auto devicePage = QVDeviceStoredDataViewController::initWithStyle(UXTableViewStyle::Grouped);
    devicePage->setDevice(device);
    devicePage->setDisplayName("Gym Co Bike");
    show(devicePage);
    EXPECT_EQ(devicePage->navigationItem()->title(), "Gym Co Bike");
    confirmDelete(*devicePage, 1);
    ASSERT_EQ(S::deletions().size(), 4u);
    EXPECT_EQ(S::deletions()[3].kind, "type") << "a device deletes per type with its predicate";
    EXPECT_FALSE(S::deletions()[3].predicate.empty());
}

TEST_F(QVStoredDataViewControllerTest, PredicatesNeedTheirSourceOrDeviceAndThePhonesPrivacyRowComesFirst) {
    // Each page is asked right after creation, before a source or device is set. The precondition
    // is checked by the predicate itself, so it holds even for a page that was never shown.
    EXPECT_THROW(QVSourceStoredDataViewController::init()->storedDataPredicate(), KQAssertionFailure);
    EXPECT_THROW(QVDeviceStoredDataViewController::initWithStyle(UXTableViewStyle::Grouped)->storedDataPredicate(), KQAssertionFailure);

    auto phone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", "com.orvane.health.phone", false);
    phone->_setLocalDevice(true);
    // The phone has no samples here, so the page has three sections of one row: privacy, empty,
    // delete. The privacy section's header is null, unlike the waiting section of a source page,
    // whose header is a space.
    auto local = QVLocalDeviceStoredDataViewController::init();
    local->setSource(phone);
    show(local);
    auto& table = *local->tableView();
    EXPECT_EQ(identifiers(*local), (std::vector<std::string>{"QVLocalDeviceStoredDataViewControllerCellIdentifier", QVStoredDataEmptyCellIdentifier,
                                                             QVStoredDataDeleteAllCellIdentifier}))
        << "this phone is no installed app, so its delete row stays";
    EXPECT_EQ(local->tableViewTitleForHeaderInSection(table, 0), std::nullopt);
    // The app that claims the `settingshost` scheme is installed before the tap, so that the
    // request recorded for the row's URL has something to open and can be marked as succeeded.
    KQApplicationTesting::installApplication("com.orvane.settings", {"settingshost"});
    local->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    runUntilIdle();
    const auto requests = KQApplicationTesting::requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().url, "settingshost:root=Privacy");
    EXPECT_TRUE(requests.back().succeeded);
}

TEST_F(QVStoredDataViewControllerTest, AFailedDeleteIsLoggedAndShownOnThePageNowVisible) {
    auto gone = XJSource::initWithNameBundleIdentifierIsApplication("Gone", "com.example.gone", true);
    auto page = sourcePage(gone);
    // Armed after the page has settled and only for delete calls, so the page's own query is
    // untouched and the failure meets the confirmed delete.
    S::failNext(XJStoreCall::Delete, S::databaseInaccessibleError());
    confirmDelete(*page, 1);
    // The page is popped before the delete runs, so by the time the error arrives it is no longer
    // visible. The alert is therefore looked for on whatever the navigation controller shows on
    // top, not on `page`.
    auto alert = std::dynamic_pointer_cast<UXAlertController>(navigation->topViewController()->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QVLocalizedString(QVStoredDataDeleteFailedKey));
    const auto lines = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().fullText.starts_with("Source com.example.gone not deleted: ")) << lines.back().fullText;
}

TEST_F(QVStoredDataViewControllerTest, AFailedQueryKeepsTheWaitingRowAndATextSizeChangeDropsTheFont) {
    // Has to be armed before the page is shown, since showing it starts the query. After the
    // failure `queryReturned` stays false, and the table goes on showing the waiting row instead
    // of claiming that no data was found.
    S::failNext(XJStoreCall::Query, S::databaseInaccessibleError());
    auto page = sourcePage(app);
    EXPECT_FALSE(page->queryReturned());
    EXPECT_EQ(identifiers(*page), (std::vector<std::string>{QVStoredDataWaitingCellIdentifier}));
    const auto lines = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().fullText.starts_with("_XJSampleTypeQuery failed with error: ")) << lines.back().fullText;

    // The font is read once before the change, so the page has one to drop. Setting the category
    // is followed by posting the notification by hand, and the page must then answer with a
    // different font.
    const auto font = page->bodyFont();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification, nullptr);
    runUntilIdle();
    EXPECT_NE(page->bodyFont(), font);
    EXPECT_TRUE(QVStoredDataByCategoryViewController::reduceCategoriesForCapturedSampleTypes({XJClinicalType::unknownRecordType()}).empty())
        << "a sample type no display type shows holds no row";
}

// Adds a fake device registry to the fixture. It starts without devices, so the watch counts as
// unpaired until a test adds a device with the same pairing identifier.
class QVWatchStoredDataViewControllerTest : public QVStoredDataViewControllerTest {
protected:
    void SetUp() override {
        QVStoredDataViewControllerTest::SetUp();
        registry = VXTestRegistry::init();
        registry->startListening();
    }
    void TearDown() override {
        // The fake registry goes first, so its connections end while the environment still runs.
        registry.reset();
        QVStoredDataViewControllerTest::TearDown();
    }
    std::shared_ptr<VXTestRegistry> registry;
    // Links the two sides: the watch source's bundle identifier is made from this value, and a
    // test gives the same value to the registry device. Members are initialised in the order they
    // are declared, so `pairing` must stay above `watch`, which reads it.
    KQUUID pairing = KQUUID::random();
    XJSourceRef watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", XJSourceBundleIdentifierForPairingID(pairing), false);
};

TEST_F(QVWatchStoredDataViewControllerTest, NoSnapshotShowsNeitherUnpairedShowsTheHeaderPairedInsertsThePrivacyRowOnce) {
    auto page = QVWatchStoredDataViewController::init();
    page->setSource(watch);
    // Shown without settling, so the pairing state is not known yet. The page then commits to
    // neither look: no unpaired header and no privacy section, just its one section.
    show(page, false);
    auto& table = *page->tableView();
    EXPECT_EQ(table.tableHeaderView(), nullptr) << "no snapshot yet";
    EXPECT_EQ(page->numberOfSectionsInTableView(table), 1);
    runUntilIdle();
    ASSERT_NE(table.tableHeaderView(), nullptr) << "not paired: the header";
    EXPECT_EQ(page->messageLabel()->text(), QVLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey("SOURCES_WATCH_UNPAIRED")));
    EXPECT_FALSE(page->watchPaired());

    VXTestRegistryDevice device;
    device.pairingID = pairing;
    registry->addDevice(device);
    runUntilIdle();
    // Cleared right before the page appears again, so the updates counted afterwards belong to the
    // change from unpaired to paired.
    table.clearUpdates();
    page->viewWillAppear(false);
    runUntilIdle();
    EXPECT_TRUE(page->watchPaired());
    EXPECT_EQ(table.tableHeaderView(), nullptr);
    ASSERT_EQ(table.updates().size(), 1u);
    // The privacy row arrives as an insertion of section 0 and not as a reload; the sections
    // already there move down by one.
    EXPECT_EQ(table.updates()[0], (UXTableViewUpdate{UXTableViewUpdate::Kind::InsertSections, {}, {0}, UXTableViewRowAnimation::Top}));
    EXPECT_EQ(page->tableViewCellForRowAtIndexPath(table, {0, 0})->reuseIdentifier(), "QVWatchStoredDataViewControllerPrivacyCellIdentifier");
    // The updates are not cleared this time. A second appearance with the same pairing state must
    // leave the count at 1; another insertion would make it 2.
    page->viewWillAppear(false);
    runUntilIdle();
    EXPECT_EQ(table.updates().size(), 1u) << "inserted once";

    KQApplicationTesting::installApplication("com.orvane.watchsettings", {"zizazi"});
    page->tableViewDidSelectRowAtIndexPath(table, {0, 0});
    runUntilIdle();
    ASSERT_FALSE(KQApplicationTesting::requests().empty());
    EXPECT_EQ(KQApplicationTesting::requests().back().url, "zizazi:root=PRIVACY_ID");
}

TEST_F(QVWatchStoredDataViewControllerTest, ATextSizeChangeGivesTheUnpairedMessageItsNewSize) {
    // Starts from a fixed size, so the comparison at the end does not depend on the size the
    // environment begins with. The watch is unpaired here, which is why there is a message label
    // to measure.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
    auto page = QVWatchStoredDataViewController::init();
    page->setSource(watch);
    show(page);
    ASSERT_NE(page->messageLabel(), nullptr);
    const double before = page->messageLabel()->font()->pointSize();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraLarge);
    KQNotificationCenter::defaultCenter().postNotificationName(UXContentSizeCategoryDidChangeNotification, nullptr);
    runUntilIdle();
    EXPECT_GT(page->messageLabel()->font()->pointSize(), before);
}

}  // namespace
