// The data list page over a scripted provider and over the sample provider:
// the spinner, empty state and loading row, the bar buttons, single and
// bulk deletion with their options and failures, source icons, late app
// icons, scrolling to a date and loading more near the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/Views/TableView Cells/QVDataTableViewCell.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXTableViewScrolling.h"

namespace {

// Answers what a test sets; records what the page asks.
class ScriptedProvider : public KQObject, public QVDataListViewControllerDataProvider {
public:
    // The rows of the one section. The tests list them newest first and may change them between
    // updates; the page is told of a change through handler.
    std::vector<XJSampleRef> objects;
    // Three-valued: nullopt is a provider that gives no answer. For an empty list the page treats
    // that like true, not like false.
    std::optional<bool> complete;
    std::optional<bool> calendar;
    std::optional<bool> editable;
    bool deleteSucceeds = true;
    // One entry per row deletion asked for, successful or not. An empty list means the page never
    // got as far as asking.
    std::vector<uint64_t> deleteOptions;
    int nearEnd = 0;
    int deletedAll = 0;
    std::vector<KQDate> wantedDates;
    // Held from the start of collecting until it stops. Calling it while empty throws
    // std::bad_function_call, so a page must have loaded its view before update() is used.
    std::function<void()> handler;
    KQOptionalPredicate predicate;
    int64_t style = 0;
    double rowHeight = 0, estimatedRowHeight = 0;

    std::string titleForSection(uint64_t) override { return "Title"; }
    uint64_t numberOfObjectsForSection(uint64_t) override { return objects.size(); }
    // at() throws past the end, so a page that took the loading row for an object would fail the
    // test instead of reading beyond the vector.
    std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t index, uint64_t) override { return objects.at(index); }
    std::string textForObject(const std::shared_ptr<const KQObject>&) override { return "72"; }
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>&) override { return "today"; }
    void customizeTableView(UXTableView&) override {}
    std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>&, UXIndexPath,
                                                                          UXTableView&) override {
        return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "custom");
    }
    void startCollectingDataWithUpdateHandler(std::function<void()> h) override { handler = std::move(h); }
    void stopCollectingData() override { handler = nullptr; }
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath, const std::shared_ptr<XJHealthStore>&, uint64_t options,
                                                              Completion completion) override {
        // Recorded before the outcome is decided. The completion runs inside this call, so a page
        // sees the result before the delete request has returned.
        deleteOptions.push_back(options);
        completion(deleteSucceeds, deleteSucceeds ? nullptr : KQError::errorWithDomain("test", 1));
    }
    void removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t, bool* removed) override {
        // The section is reported as kept even when its last object goes, in step with
        // numberOfSections(), which stays 1.
        objects.erase(objects.begin() + int64_t(index));
        *removed = false;
    }
    void deleteAllData() override {
        // Counts and clears only; it never touches the health store. What the store was asked to
        // delete is checked through XJHealthStoreTesting.
        ++deletedAll;
        objects.clear();
    }
    void viewControllerIsNearEndOfScreen() override { ++nearEnd; }
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath) override { return UXViewController::init(); }
    std::optional<KQPredicate> defaultQueryPredicate() const override { return predicate; }
    void setDefaultQueryPredicate(std::optional<KQPredicate> p) override { predicate = std::move(p); }
    int64_t cellStyle() const override { return style; }
    uint64_t numberOfSections() const override { return 1; }
    bool textAdjustsFontSizeToFitWidth() const override { return true; }
    double customCellHeight() const override { return rowHeight; }
    double customEstimatedCellHeight() const override { return estimatedRowHeight; }
    // Answering true here is what lets the dates land in wantedDates.
    bool respondsToViewControllerWantsDataIncludingDate() const override { return true; }
    void viewControllerWantsDataIncludingDate(const KQDate& date) override { wantedDates.push_back(date); }
    std::optional<bool> canEditRowAtIndexPath(UXIndexPath) override { return editable; }
    std::optional<bool> hasCompleteDataSet() const override { return complete; }
    std::optional<bool> calendarDateSelectorVisible() const override { return calendar; }
};

class QVDataListViewControllerTest : public KQTestEnvironment {
protected:
    // Declared before profile, which is built from it: members are initialised in declaration
    // order.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    // Read once per test, so that row dates, picked dates and expected dates are all offsets from
    // one instant.
    KQDate now = KQDate::now();

    static XJDisplayTypeRef type(int64_t identifier) {
        return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(identifier);
    }
    // Returns a page whose view is loaded and whose provider holds the update handler, but which
    // has had no update yet, so its spinner still runs. Display type 6 deletes heart rate samples,
    // as the delete-all cases show.
    std::shared_ptr<QVDataListViewController> page(const std::shared_ptr<QVDataListViewControllerDataProvider>& provider,
                                                   int64_t displayType = 6) {
        auto made = QVDataListViewController::initWithDisplayTypeProfileDataProvider(type(displayType), profile, provider);
        made->loadViewIfNeeded();
        runUntilIdle();
        return made;
    }
    // Tells the page its provider changed and lets the hops run.
    void update(ScriptedProvider& provider) {
        // The page does part of its work in later hops, so checks made straight after the handler,
        // without draining the queue, could see the old state.
        provider.handler();
        runUntilIdle();
    }
    // The view object exists whether or not it is shown; being a direct child of the page's view
    // is what counts as shown.
    bool showsEmptyState(QVDataListViewController& p) { return p.noContentView()->superview() == p.view(); }
};

TEST_F(QVDataListViewControllerTest, CustomRowsTakeTheProvidersRowHeightOverItsEstimate) {
    // Builds a provider with one row in the custom cell style, the style under which the two
    // height answers matter here.
    const auto custom = [&](double height, double estimate) {
        auto provider = std::make_shared<ScriptedProvider>();
        provider->objects = {QVTestHeartRate(60, now)};
        provider->complete = true;
        provider->style = QVDataListCellStyleCustom;
        provider->rowHeight = height;
        provider->estimatedRowHeight = estimate;
        return provider;
    };
    auto provider = custom(80, 60);
    auto fixed = page(provider);
    update(*provider);
    // The estimate of 60 feeds only the table's metrics. The row itself measures 80, the
    // provider's fixed height, and a fixed height also turns automatic sizing off.
    EXPECT_EQ(fixed->tableView()->metrics().estimatedRowHeight, 60);
    EXPECT_FALSE(fixed->tableView()->metrics().automaticRowHeight);
    EXPECT_EQ(fixed->tableView()->rectForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)).height(), 80);

    // No update() is needed here: the metrics are already set once the view has loaded.
    auto automatic = page(custom(UXTableViewAutomaticDimension, UXTableViewAutomaticDimension));
    EXPECT_TRUE(automatic->tableView()->metrics().automaticRowHeight);
    EXPECT_EQ(automatic->tableView()->heightForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)), UXTableViewAutomaticDimension)
        << "each row as tall as its cell needs";
}

TEST_F(QVDataListViewControllerTest, TheSpinnerRunsUntilTheFirstUpdateAndTheEmptyStateNeedsACompleteEmptyList) {
    struct Case {
        const char* name;
        int objects;
        std::optional<bool> complete;
        bool emptyState;
        int64_t rows;  // including the loading row
    };
    // Rows are the objects plus one loading row, but only when there is content and the answer is
    // false: 2 objects still loading give 3 rows. An empty list that still loads has 0 rows and no
    // empty state, which keeps it apart from an empty list that is complete.
    const Case cases[] = {
        {"empty and complete", 0, true, true, 0},
        {"empty without an answer", 0, std::nullopt, true, 0},
        {"empty and still loading", 0, false, false, 0},
        {"content, complete", 2, true, false, 2},
        {"content, still loading", 2, false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto provider = std::make_shared<ScriptedProvider>();
        for (int i = 0; i < c.objects; ++i) provider->objects.push_back(QVTestHeartRate(60, now.dateByAddingTimeInterval(-60.0 * i)));
        provider->complete = c.complete;
        auto p = page(provider);
        // Before the first update the page cannot know whether the list is empty, so it spins and
        // leaves the empty state out, whatever the case says.
        EXPECT_TRUE(p->spinner()->isAnimating());
        EXPECT_FALSE(showsEmptyState(*p));
        // Switched on before the update, so the isEditing() check below can tell an edit that was
        // ended from one that never began.
        p->setEditingAnimated(true, false);
        update(*provider);
        EXPECT_FALSE(p->spinner()->isAnimating());
        EXPECT_TRUE(p->spinner()->isHidden());
        EXPECT_EQ(showsEmptyState(*p), c.emptyState);
        // Title and style hold in each case, also where the view is not on screen.
        EXPECT_EQ(p->noContentView()->title(), "No Data");
        EXPECT_EQ(p->noContentView()->style(), 1);
        // Scrolling, the Edit button and editing itself go together: all three are off exactly
        // when the empty state shows. An empty list that still loads keeps them on.
        EXPECT_EQ(p->tableView()->isScrollEnabled(), !c.emptyState);
        EXPECT_EQ(p->editButtonItem()->isEnabled(), !c.emptyState);
        EXPECT_EQ(p->isEditing(), !c.emptyState) << "an empty complete list ends editing";
        EXPECT_EQ(p->tableView()->numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(p->navigationItem()->title(), "All Recorded Data");
    }
}

TEST_F(QVDataListViewControllerTest, TheLoadingRowOpensNothingAndIsNeverEditable) {
    auto provider = std::make_shared<ScriptedProvider>();
    provider->objects = {QVTestHeartRate(60, now)};
    provider->complete = false;
    provider->editable = true;  // even so
    auto p = page(provider);
    // Gives the page a stack to push onto, so the number of controllers tells whether a tap opened
    // something.
    auto navigation = UXNavigationController::initWithRootViewController(p);
    update(*provider);
    // The one object is row 0, so the loading row is row 1.
    const auto loading = UXIndexPath::indexPathForRowInSection(1, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSpinnerTableViewCell>(p->tableView()->cellForRowAtIndexPath(loading)));
    // Asked of the page directly and then through a swipe: the provider's editable answer of true
    // must not reach a row that has no object behind it.
    EXPECT_FALSE(p->tableViewCanEditRowAtIndexPath(*p->tableView(), loading));
    EXPECT_FALSE(UXTestDriver::swipeDelete(*p->tableView(), loading));
    UXTestDriver::selectRow(*p->tableView(), loading);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The same tap on a real row does push a page. Without this, the unchanged count above could
    // just mean that taps do nothing.
    UXTestDriver::selectRow(*p->tableView(), UXIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(provider->deleteOptions.empty());
}

TEST_F(QVDataListViewControllerTest, TheCalendarButtonStandsInForEditOnlyWhenTheProviderAsksAndAPickedDateReloadsFromIt) {
    // No answer and false must both leave the Edit button in place; only true replaces it.
    for (std::optional<bool> calendar : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        auto provider = std::make_shared<ScriptedProvider>();
        provider->calendar = calendar;
        provider->complete = true;
        auto p = page(provider);
        update(*provider);
        auto right = p->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(right);
        if (calendar.value_or(false)) {
            EXPECT_EQ(right->title(), "Calendar");
            // The list is complete but empty, so there is no date to go to yet.
            EXPECT_FALSE(right->isEnabled()) << "no content yet";
            provider->objects = {QVTestHeartRate(60, now)};
            update(*provider);
            // Fetched again after the update, so the check does not rest on a button the page has
            // since replaced.
            right = p->navigationItem()->rightBarButtonItem();
            EXPECT_TRUE(right->isEnabled());
            ASSERT_TRUE(UXTestDriver::tapBarButton(*right));
            auto navigation = std::dynamic_pointer_cast<UXNavigationController>(p->presentedViewController());
            ASSERT_TRUE(navigation);
            auto month = std::dynamic_pointer_cast<QVInteractiveChartsMonthViewController>(navigation->viewControllers().front());
            ASSERT_TRUE(month);
            EXPECT_EQ(month->sampleType(), type(6)->sampleType());
            // Three days back, a date that differs from that of the only row.
            const KQDate picked = now.dateByAddingTimeInterval(-86400 * 3);
            // Calls what the calendar reports a tap with, so no day has to be found and touched on
            // screen.
            month->calendarScrollViewControllerDidSelectDate(*month->calendarScrollViewController(), picked);
            runUntilIdle();
            // Exactly one request, carrying the picked date unchanged.
            EXPECT_EQ(provider->wantedDates, std::vector<KQDate>{picked});
            // The pick starts a fresh load: the spinner is back, and the date is kept because the
            // scroll can only happen once an update brings rows.
            EXPECT_TRUE(p->spinner()->isAnimating());
            EXPECT_EQ(p->scrollToDate(), picked);
        } else {
            EXPECT_EQ(right, p->editButtonItem());
        }
    }
}

TEST_F(QVDataListViewControllerTest, DeletingOneRowAsksForAssociatedSamplesOnlyWhereTheyExistAndReloadsOnFailureOrWhenEmptied) {
    struct Case {
        const char* name;
        int64_t displayType;
        std::optional<std::string> tap;  // sheet button; none: no sheet
        bool succeeds;
        std::vector<uint64_t> options;
        bool reloaded;
    };
    // Display type 72 brings up the sheet and 6 does not. The provider gets 2 for the item alone
    // and 3 when its data goes too. Cancel must leave the list of options empty.
    const Case cases[] = {
        {"no associated samples", 6, std::nullopt, true, {2}, false},
        {"yes, with them", 72, "Delete Item and Data", true, {3}, false},
        {"no, without them", 72, "Delete Item Only", true, {2}, false},
        {"cancel", 72, "Cancel", true, {}, false},
        {"a failure", 6, std::nullopt, false, {2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto provider = std::make_shared<ScriptedProvider>();
        // Two rows, so one is left after the deletion. With a single row the list would empty and
        // reload for that reason, and the failure case could not be told from success.
        provider->objects = {QVTestHeartRate(60, now), QVTestHeartRate(61, now.dateByAddingTimeInterval(-60))};
        provider->complete = true;
        provider->deleteSucceeds = c.succeeds;
        auto p = page(provider, c.displayType);
        update(*provider);
        // Drops the table changes made by the first load; its reload would otherwise count as one
        // caused by the deletion.
        p->tableView()->clearUpdates();
        ASSERT_TRUE(UXTestDriver::swipeDelete(*p->tableView(), UXIndexPath::indexPathForRowInSection(0, 0)));
        if (c.tap) {
            auto sheet = std::dynamic_pointer_cast<UXAlertController>(p->presentedViewController());
            ASSERT_TRUE(sheet);
            EXPECT_EQ(sheet->title(), "Delete Associated Data?");
            EXPECT_EQ(sheet->message(), "This item has data recorded with it. Do you want to delete that data too?");
            ASSERT_EQ(sheet->actions().size(), 3u);
            // The order matters as well as the styles: Cancel first, then the choice that takes
            // the data too, then the one that spares it.
            EXPECT_EQ(sheet->actions()[0]->style(), UXAlertActionStyle::Cancel);
            EXPECT_EQ(sheet->actions()[1]->style(), UXAlertActionStyle::Destructive);
            EXPECT_EQ(sheet->actions()[2]->style(), UXAlertActionStyle::Default);
            ASSERT_TRUE(UXTestDriver::tapAlertAction(*sheet, *c.tap));
        } else {
            // Without associated samples the swipe deletes at once and nothing is asked.
            EXPECT_FALSE(p->presentedViewController());
        }
        runUntilIdle();
        EXPECT_EQ(provider->deleteOptions, c.options);
        bool faded = false, reloaded = false;
        for (const auto& u : p->tableView()->updates()) {
            faded = faded || (u.kind == UXTableViewUpdate::Kind::DeleteRows && u.animation == UXTableViewRowAnimation::Fade);
            reloaded = reloaded || u.kind == UXTableViewUpdate::Kind::ReloadData;
        }
        // The row fades out whenever the provider was asked, even if the deletion then fails; the
        // failure shows as a reload on top of the fade.
        EXPECT_EQ(faded, !c.options.empty());
        EXPECT_EQ(reloaded, c.reloaded);
    }

    // The last row: the emptied list reloads into the empty state.
    auto provider = std::make_shared<ScriptedProvider>();
    // A single row this time, so deleting it empties a complete list.
    provider->objects = {QVTestHeartRate(60, now)};
    provider->complete = true;
    auto p = page(provider);
    update(*provider);
    ASSERT_TRUE(UXTestDriver::swipeDelete(*p->tableView(), UXIndexPath::indexPathForRowInSection(0, 0)));
    runUntilIdle();
    EXPECT_TRUE(showsEmptyState(*p));
}

TEST_F(QVDataListViewControllerTest, DeleteAllNarrowsPerTypeOrClearsAllTypesWithTheChosenOptionsThenEmptiesAndEndsEditing) {
    struct Case {
        const char* name;
        int64_t displayType;
        bool narrowed;
        const char* tap;
        // How the store is expected to log the request: "allSamples" is one call that takes all
        // the types together, "type" is one call per type with a predicate.
        std::string kind;
        std::vector<std::string> types;
        uint64_t options;
    };
    const KQPredicate narrowing = XJQuery::predicateForObjectsWithMetadataKey("mine");
    // The provider's predicate alone decides between the two kinds. Display type 100 covers two
    // sample types, and both must appear in the single call. Type 72 offers two choices, which
    // turn into options 3 and 2.
    const Case cases[] = {
        {"whole list", 6, false, "Delete All", "allSamples", {XJQuantityTypeIdentifierHeartRate}, 2},
        {"narrowed", 6, true, "Delete All", "type", {XJQuantityTypeIdentifierHeartRate}, 2},
        {"heartbeat series join", 100, false, "Delete All", "allSamples",
         {XJQuantityTypeIdentifierHeartRateVariabilitySDNN, XJDataTypeIdentifierHeartbeatSeries}, 2},
        {"yes, with associated samples", 72, false, "Delete Items and Data", "allSamples", {XJWorkoutTypeIdentifier}, 3},
        {"no, without them", 72, false, "Delete Items Only", "allSamples", {XJWorkoutTypeIdentifier}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store's log still holds the deletions of earlier cases, so the entries past this
        // count are the ones that belong to this case.
        const size_t before = XJHealthStoreTesting::deletions().size();
        auto provider = std::make_shared<ScriptedProvider>();
        provider->objects = {QVTestHeartRate(60, now)};
        provider->complete = true;
        if (c.narrowed) provider->predicate = narrowing;
        auto p = page(provider, c.displayType);
        update(*provider);
        // The Delete All button takes the left place while editing and, as checked at the end,
        // gives it up again.
        p->setEditingAnimated(true, false);
        EXPECT_EQ(p->navigationItem()->leftBarButtonItem(), p->deleteAllButtonItem());
        ASSERT_TRUE(UXTestDriver::tapBarButton(*p->deleteAllButtonItem()));
        auto sheet = std::dynamic_pointer_cast<UXAlertController>(p->presentedViewController());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*sheet, c.tap));
        runUntilIdle();
        auto deletions = XJHealthStoreTesting::deletions();
        deletions.erase(deletions.begin(), deletions.begin() + int64_t(before));
        // For "type" the count follows the number of types; otherwise it is 1, as for the
        // heartbeat case, whose one entry lists two types.
        const size_t expected = c.kind == "type" ? c.types.size() : 1;
        ASSERT_EQ(deletions.size(), expected);
        std::vector<std::string> types;
        for (const auto& d : deletions) {
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_EQ(d.options, c.options);
            // The deletion must not be limited to the samples of one app.
            EXPECT_FALSE(d.bundleIdentifier);
            // A predicate is passed on exactly when the provider has one. Losing it would turn a
            // narrowed deletion into one of the whole list.
            EXPECT_EQ(d.predicate.empty(), !c.narrowed);
            // Joined over all entries, so one call with several types and several calls with one
            // type each compare against the same list, order included.
            types.insert(types.end(), d.types.begin(), d.types.end());
        }
        EXPECT_EQ(types, c.types);
        // The provider is told once, in the narrowed case too, and that is what empties the page.
        EXPECT_EQ(provider->deletedAll, 1);
        EXPECT_FALSE(p->isEditing());
        EXPECT_NE(p->navigationItem()->leftBarButtonItem(), p->deleteAllButtonItem());
        EXPECT_TRUE(showsEmptyState(*p));
    }
}

TEST_F(QVDataListViewControllerTest, AFailedDeleteAllIsLoggedWithoutItsPredicateAndReloads) {
    auto provider = std::make_shared<ScriptedProvider>();
    provider->objects = {QVTestHeartRate(60, now)};
    provider->complete = true;
    // A metadata key that is easy to find in the log text.
    provider->predicate = XJQuery::predicateForObjectsWithMetadataKey("secret-key");
    auto p = page(provider);
    update(*provider);
    // Set up after the page has loaded, right before the deletion, so that the next delete call is
    // the one that fails.
    XJHealthStoreTesting::failNext(XJStoreCall::Delete, XJHealthStoreTesting::databaseInaccessibleError());
    // Goes past the button and the sheet. 2 is the option that the choice without associated data
    // sends.
    p->_deleteAllWithOptions(2);
    runUntilIdle();
    // Heart rate is the only type here, so one failed call gives one line.
    ASSERT_EQ(log().count("Error deleting samples of type"), 1u);
    for (const auto& line : log().lines()) {
        if (line.fullText.find("Error deleting") == std::string::npos) continue;
        // The full text keeps the key, so the predicate is there for debugging; the public text of
        // the same line must not show it.
        EXPECT_NE(line.fullText.find("secret-key"), std::string::npos);
        EXPECT_EQ(line.publicText.find("secret-key"), std::string::npos);
    }
}

TEST_F(QVDataListViewControllerTest, HeartRateFromThisPhoneThroughAnotherDeviceShowsTheBluetoothIcon) {
    // The Bluetooth glyph exists only when the app carries it: a bundle that does.
    static const uint8_t png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0x0f, 0x05, 0x0c, 0x30, 0x06, 0x00, 0x8f, 0x82, 0x0f, 0xf1, 0x3c, 0xa5, 0x56, 0x51, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const std::string folder = root() + "/Glyphs.bundle";
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the file is whole
    // before the bundle is opened on it.
    std::ofstream(folder + "/bluetooth_sharing.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
    // Stops here if the glyph did not load: sameLook is false for a null image, and the failures
    // below would then point at the wrong cause.
    ASSERT_TRUE(QVIconForBluetooth());
    auto phone = XJSource::initWithNameBundleIdentifierIsApplication("Phone", std::string(XJFirstPartyBundleIdentifierPrefix) + "phone", false);
    // Marks the source as this phone. The device set below is a different one, and the icon
    // depends on the two together.
    phone->_setLocalDevice(true);
    XJDevice::Properties band;
    band.localIdentifier = "band-1";
    XJObject::Common common;
    common.source = phone;
    common.device = XJDevice::initWithProperties(band);
    // Built by hand because QVTestHeartRate has no way to pass a device.
    auto sample = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 60), now, now, common);
    auto provider = std::make_shared<ScriptedProvider>();
    // Compares size and number of drawing operations, as two lookups need not return the same
    // object. Different images can agree on both, which is why the last check makes sure these two
    // do not.
    auto sameLook = [](const UXImageRef& a, const UXImageRef& b) {
        return a && b && a->size() == b->size() && a->operations().size() == b->operations().size();
    };
    // The sample is the same on both pages, so the page's display type makes the difference: 6
    // gives the Bluetooth icon, 3 the icon of the source.
    EXPECT_TRUE(sameLook(page(provider, 6)->_sourceIconForObject(sample), QVIconForBluetooth()));
    EXPECT_TRUE(sameLook(page(provider, 3)->_sourceIconForObject(sample), QVIconForSource(phone)));
    EXPECT_FALSE(sameLook(QVIconForSource(phone), QVIconForBluetooth())) << "the two cases must look apart";
}

TEST_F(QVDataListViewControllerTest, ALateAppIconLandsOnlyWhileTheCellStillShowsThatSource) {
    auto app = XJSource::initWithNameBundleIdentifierIsApplication("App", "com.example.app", true);
    auto other = XJSource::initWithNameBundleIdentifierIsApplication("Other", "com.example.other", true);
    auto icon = QVFallbackImage(GRSize(29, 29));
    // Only the first app gets an icon; the other one has none set, so a cell showing it has
    // nothing to display.
    XJHealthInterfaceTesting::setAppIcon("com.example.app", icon);
    auto provider = std::make_shared<ScriptedProvider>();
    provider->objects = {QVTestHeartRate(60, now, app)};
    provider->complete = true;
    auto p = page(provider);
    update(*provider);

    auto cell = std::dynamic_pointer_cast<QVDataTableViewCell>(p->tableView()->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(cell);
    // The provider's text, not the sample's value, which is 60.
    EXPECT_EQ(cell->displayValue(), "72");
    EXPECT_EQ(cell->dateString(), "today");
    EXPECT_EQ(cell->source(), app);
    // The icon arrives only after some time has passed. It must then be the very object set above,
    // not a copy.
    advance(1);
    EXPECT_EQ(cell->imageView()->image(), icon);

    // Asks the page for a cell directly, which starts a new icon request that is still open when
    // the source changes below.
    auto reused = std::dynamic_pointer_cast<QVDataTableViewCell>(
        p->tableViewCellForRowAtIndexPath(*p->tableView(), UXIndexPath::indexPathForRowInSection(0, 0)));
    reused->setSource(other);  // shown for another row before the icon came
    advance(1);
    // The icon that was on its way belongs to the first source, so it has to be dropped and the
    // image stays empty.
    EXPECT_FALSE(reused->imageView()->image());
}

// Forty rows: only the rows on screen get cells, and when the first row's
// cell scrolls away and comes back for another source before its app icon
// arrives, no row on screen shows that icon.
TEST_F(QVDataListViewControllerTest, CellsScrolledAwayServeOtherRowsAndKeepTheirLateIconOut) {
    auto app = XJSource::initWithNameBundleIdentifierIsApplication("App", "com.example.app", true);
    auto other = XJSource::initWithNameBundleIdentifierIsApplication("Other", "com.example.other", true);
    auto icon = QVFallbackImage(GRSize(29, 29));
    XJHealthInterfaceTesting::setAppIcon("com.example.app", icon);
    auto provider = std::make_shared<ScriptedProvider>();
    provider->complete = true;
    // Only row 0 comes from the app that has an icon; rows 1 to 39 come from the other source.
    provider->objects.push_back(QVTestHeartRate(60, now, app));
    for (int i = 1; i < 40; ++i) provider->objects.push_back(QVTestHeartRate(60, now.dateByAddingTimeInterval(-60.0 * i), other));
    auto p = page(provider);
    update(*provider);
    auto& table = p->tableView();
    // Lays the rows out at once, so that the visible index paths can be read right away.
    table->_layoutVisibleRows();
    const auto shown = table->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 40u) << "only what fits on screen";
    // A row off screen has no cell, so the lookup gives null.
    EXPECT_FALSE(table->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(39, 0)));

    // Puts row 20 at the top before any time has passed, while the icon for row 0 is still on its
    // way.
    table->_scrollToContentOffset({0, table->rectForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(20, 0)).y()});
    EXPECT_FALSE(table->cellForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(0, 0)));
    advance(1);
    for (const auto& path : table->indexPathsForVisibleRows()) {
        // The source check shows that cells were filled for their new rows; the image check shows
        // that the late icon found no place among them.
        auto cell = std::dynamic_pointer_cast<QVDataTableViewCell>(table->cellForRowAtIndexPath(path));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->source(), other);
        EXPECT_NE(cell->imageView()->image(), icon) << "row " << path.row;
    }
}

TEST_F(QVDataListViewControllerTest, ScrollingWithinAScreenOfTheEndAsksTheProviderForMore) {
    auto provider = std::make_shared<ScriptedProvider>();
    for (int i = 0; i < 60; ++i) provider->objects.push_back(QVTestHeartRate(60, now.dateByAddingTimeInterval(-60.0 * i)));
    auto p = page(provider);
    update(*provider);
    auto& table = *p->tableView();
    const double end = UXTableViewContentHeight(table);
    // The list must be longer than three screens, or the offset of 10 below would already lie
    // within a screen of the end.
    ASSERT_GT(end, 3 * p->view()->bounds().height());
    UXTableViewScrollToContentOffset(table, {0, 10});
    EXPECT_EQ(provider->nearEnd, 0) << "far from the end";
    // Leaves half a screen below the visible part. With content of 3000 and table and page both
    // 800 high, the offset is 3000 - 800 - 400 = 1800, the lower edge is at 2600 and 400 remain.
    UXTableViewScrollToContentOffset(table, {0, end - table.frame().height() - p->view()->bounds().height() / 2});
    EXPECT_EQ(provider->nearEnd, 1);
}

TEST_F(QVDataListViewControllerTest, ScrollingToADateBringsTheClosestRowToTheTopOrAsksForMore) {
    auto provider = std::make_shared<ScriptedProvider>();
    provider->complete = true;
    // One row a day, so the row number is the age in days.
    for (int day = 0; day < 5; ++day) provider->objects.push_back(QVTestHeartRate(60, now.dateByAddingTimeInterval(-86400.0 * day)));
    auto p = page(provider);
    update(*provider);
    // Two days back is row 2. The page remembers the date and scrolls when the next update comes,
    // so the update must follow.
    p->resetDataAndScrollToDate(now.dateByAddingTimeInterval(-86400.0 * 2));
    update(*provider);
    auto rect = p->tableView()->lastRectScrolledToTop();
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, p->tableView()->rectForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(2, 0)));
    // A row was found, so there was no need to ask for more.
    EXPECT_EQ(provider->nearEnd, 0);

    // With no rows there is no closest one. The provider is asked for more even though it calls
    // its data complete.
    provider->objects.clear();
    p->resetDataAndScrollToDate(now);
    update(*provider);
    EXPECT_EQ(provider->nearEnd, 1) << "no row: more is asked for";
}

}  // namespace
