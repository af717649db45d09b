/*
 * These tests drive the list page of paired watches against a test registry and check its rows,
 * its cells and the requests that reach the registry. Most of them fill the registry through
 * start(), which also launches the app and pushes the page. They then act through UXTestDriver or
 * the page itself, let pending work finish with runUntilIdle(), and compare rows, log text and
 * recorded requests. The registry has to be filled and listening before the app launches, and rows
 * have to be fetched again after a change, because the page rebuilds them. The last tests cover
 * the session step, the drawn check images, UI automation and the fake watches.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "companion/shell/ZEBPairedDeviceList.h"
#include "platform/ui/UXAutomationManager.h"
#include "companion/shell/ZEBPairingController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTBarButtonSpinnerView.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTableAppearance.h"
#include "platform/ui/UXTableViewHighlighting.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// The registry, the app, launch(), log() and runUntilIdle() come from the base fixture; this class
// adds the page and helpers that read its rows. The helpers look at the page afresh on each call
// and cache nothing.
class ZEBPairedDeviceListTests : public ZEBAppTest {
protected:
    // Watches paired at the given seconds after the reference date (none: no date); the first is active.
    void start(const std::vector<std::optional<double>>& pairedAt, std::optional<bool> magicSwitch = std::nullopt) {
        // pairedAt needs at least one entry, because watches.front() is read below without a
        // check.
        registry = VXTestRegistry::init();
        for (size_t i = 0; i < pairedAt.size(); ++i) {
            VXTestRegistryDevice device;
            device.name = "Watch " + std::to_string(i);
            device.active = i == 0;
            // Product types alternate by index: three watches get Wrist1,1, Wrist1,2 and Wrist1,1.
            // The size text in a cell depends on this.
            device.properties.set(VXDevicePropertyProductType, i % 2 ? std::string("Wrist1,2") : std::string("Wrist1,1"));
            // Without a value the property stays absent, which is a different case from a date of
            // 0 seconds.
            if (pairedAt[i]) device.properties.set(VXDevicePropertyPairedDate, KQDate(*pairedAt[i]));
            device.properties.set(VXDevicePropertySystemBuildVersion, std::string("15A100"));
            watches.push_back(registry->addDevice(device));
        }
        registry->setActiveDevice(watches.front());
        // Left out, the preference is not written and the default applies, which is automatic
        // switching on. Tests that tap a row to switch pass false here, before the app launches.
        if (magicSwitch)
            KQPreferences::sharedInstance()->setValueForKey(VXPairedDeviceRegistryPreferencesDomain, "EnableMagicSwitch",
                                                            *magicSwitch);
        registry->startListening();
        // Status 2 with compatibility state 4 is the ready state of the active watch; it is
        // published before launch so the app starts with it.
        registry->publishStatus(watches.front(), 2, 4);
        launch();
        open();
    }
    void open() {
        // Each call makes a new page and puts it on the settings stack. The view is loaded and
        // told to appear by hand, because the settings root is not on screen in these tests. The
        // final runUntilIdle() lets work queued by those calls finish before a test reads the
        // rows.
        page = ZEBPairedDeviceListViewController::init();
        app->settingsController()->pushViewControllerAnimated(page, false);
        page->loadViewIfNeeded();
        page->viewWillAppear(false);
        runUntilIdle();
    }
    void TearDown() override {
        // The fixture gives up its page before the base class takes the app down, so no page is
        // held here past the app's end.
        page.reset();
        ZEBAppTest::TearDown();
    }
    // Identifier of each row; groups as "-".
    std::vector<std::string> rows() {
        // One watch, for example, gives "-", the active watch's identifier, "-", "Pair New Watch".
        // Comparing the whole list checks the order and the section breaks at once.
        std::vector<std::string> ids;
        for (const auto& row : page->specifiers()) ids.push_back(row->isGroup() ? "-" : row->identifier());
        return ids;
    }
    // A watch row is recognised by the device attached to it, so switch, group and pairing rows
    // drop out. The result is in display order. It holds the specifiers of the moment: after a
    // reload, call this again instead of keeping the old vector.
    std::vector<XTSpecifierRef> watchRows() {
        std::vector<XTSpecifierRef> found;
        for (const auto& row : page->specifiers())
            if (!row->propertyForKey(ZEBAssociatedDeviceKey).isNil()) found.push_back(row);
        return found;
    }
    // The row must belong to the page's current list, since the lookup result is dereferenced
    // unchecked.
    UXIndexPath pathOf(const XTSpecifierRef& row) { return *page->indexPathForSpecifier(row); }
    // The cell is requested from the page as the table's data source, so the row need not be
    // visible. Layout is run by hand to bring the constraint constants up to date before a test
    // reads them. A row with another kind of cell gives null.
    std::shared_ptr<ZEBPairedDeviceListTableCell> cellOf(const XTSpecifierRef& row) {
        auto cell = std::dynamic_pointer_cast<ZEBPairedDeviceListTableCell>(
            page->tableViewCellForRowAtIndexPath(*page->table(), pathOf(row)));
        if (cell) cell->layoutSubviews();
        return cell;
    }
    // Reads the name from the device attached to the row, not from the cell, so it tells which
    // watch a row stands for whatever the cell displays.
    std::string nameOf(const XTSpecifierRef& row) {
        auto device = std::dynamic_pointer_cast<const VXDevice>(row->propertyForKey(ZEBAssociatedDeviceKey).objectValue());
        return VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue();
    }
    std::vector<std::string> switches() {
        std::vector<std::string> found;
        // The registry records requests of several kinds as text. rfind with position 0 matches at
        // the very start only, so "switch <UUID>" is kept and a request that merely contains the
        // word is not.
        for (const auto& r : registry->pairingRequests())
            if (r.rfind("switch ", 0) == 0) found.push_back(r);
        return found;
    }
    std::shared_ptr<UXViewController> top() { return app->settingsController()->topViewController(); }

    // In order of creation, not of display: watches[2] is "Watch 2" even when that watch is the
    // first row.
    std::vector<KQUUID> watches;
    // The page made by the latest open(); null until then.
    std::shared_ptr<ZEBPairedDeviceListViewController> page;
};

// With a single watch there is nothing to choose between, so the list has no "Auto-Switch" row,
// the check is hidden and a tap on the row has no effect.
TEST_F(ZEBPairedDeviceListTests, OneWatchIsTheOnlyRowWithoutSwitchOrCheckAndItsDetailButtonOpensItsPage) {
    start({100});
    EXPECT_EQ(rows(), (std::vector<std::string>{"-", ZEBActiveWatchItemID, "-", "Pair New Watch"}));
    EXPECT_EQ(XJHealthStoreTesting::lastChanceForcedSyncCount(), 1u) << "the last-chance sync before any switch";
    auto row = watchRows().at(0);
    EXPECT_EQ(row->propertyForKey(ZEBDeviceStateKey).integerValue(), ZEBDeviceStateOnly);
    auto cell = cellOf(row);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->checkmark()->isHidden()) << "no round image without another watch to choose";
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DetailButton);
    // With the check hidden the leading space is 18; the test with several watches expects 16.
    EXPECT_EQ(cell->leadingSpaceConstraint()->constant(), 18);
    EXPECT_EQ(cell->watchName()->text(), "Watch 0");
    // Watch 0 has product type Wrist1,1, which reads as the compact size.
    EXPECT_EQ(cell->watchSize()->text(), "Compact Case");
    EXPECT_EQ(cell->watchMaterial()->text(), "") << "no case material known";

    UXTestDriver::selectRow(*page->table(), pathOf(row));
    runUntilIdle();
    EXPECT_TRUE(switches().empty());
    EXPECT_EQ(top(), page) << "tapping the only watch does nothing";
    ASSERT_TRUE(UXTestDriver::tapAccessoryButton(*page->table(), pathOf(row)));
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<ZEBPairingController>(top());
    ASSERT_TRUE(detail);
    // The very same specifier object is handed on, so the detail page works on the row that was
    // tapped and not on a copy.
    EXPECT_EQ(detail->specifier(), row);
    EXPECT_EQ(detail->parentController(), page);
    // The watch's page is titled by the watch; the list's title is its back button.
    detail->specifiers();
    EXPECT_EQ(page->navigationItem()->title(), "All Watches");
    EXPECT_EQ(detail->navigationItem()->title(), "Watch 0");
}

// Rows are sorted by paired date, latest first: 5000, 100 and the missing date counted as 0 give
// Watch 2, Watch 0, Watch 1. Being active does not move a watch to the top.
TEST_F(ZEBPairedDeviceListTests, NewestPairedFirstAndAutomaticSwitchingLocksTheRowsUntilTurnedOff) {
    // The second watch has no paired date: it counts as paired at the reference date.
    start({100, std::nullopt, 5000});
    // Watch 0 is active and stands in the middle, so the active identifier lies between two
    // inactive ones.
    EXPECT_EQ(rows(), (std::vector<std::string>{"-", "Auto-Switch", "-", ZEBInactiveWatchItemID, ZEBActiveWatchItemID,
                                                ZEBInactiveWatchItemID, "-", "Pair New Watch"}));
    auto list = watchRows();
    EXPECT_EQ(nameOf(list[0]), "Watch 2");
    EXPECT_EQ(nameOf(list[1]), "Watch 0");
    EXPECT_EQ(nameOf(list[2]), "Watch 1");
    for (const auto& row : list) EXPECT_EQ(row->propertyForKey(ZEBDeviceStateKey).integerValue(), ZEBDeviceStateOneOfSeveral);
    auto group = page->groupSpecifierForSpecifier(list[0]);
    ASSERT_TRUE(group);
    // The check is kept by the radio group, which points to the row of the active watch; the cells
    // are expected to agree with it.
    EXPECT_EQ(group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue(), list[1]);
    EXPECT_TRUE(cellOf(list[1])->checkmark()->isChecked());
    EXPECT_FALSE(cellOf(list[0])->checkmark()->isChecked());
    EXPECT_EQ(cellOf(list[0])->leadingSpaceConstraint()->constant(), 16);

    // Switching on (the default): a finger on a row neither highlights nor selects it.
    EXPECT_FALSE(UXTableViewPressRow(*page->table(), pathOf(list[0])));
    EXPECT_TRUE(page->table()->_indexPathsForHighlightedRows().empty());
    // selectRow returns whether the selection was allowed, so false means the tap was refused
    // before it could reach the registry.
    EXPECT_FALSE(UXTestDriver::selectRow(*page->table(), pathOf(list[0])));
    runUntilIdle();
    EXPECT_TRUE(switches().empty());

    // The switch row writes the registry's setting and its notification reloads the list.
    auto toggle = page->specifierForID("Auto-Switch");
    ASSERT_TRUE(toggle);
    // The preference was not written by start(), so true here is the default.
    EXPECT_TRUE(toggle->performGetter().boolValue());
    EXPECT_TRUE(toggle->performSetter(false));
    runUntilIdle();
    EXPECT_FALSE(ZEBIsMagicSwitchEnabled());
    // Changing the setting reloaded the list, so the rows are fetched again before their index
    // paths are used.
    list = watchRows();
    EXPECT_TRUE(UXTableViewPressRow(*page->table(), pathOf(list[0])));
    // The press is held, not released: the row stays highlighted, and nothing has been selected
    // yet.
    EXPECT_EQ(page->table()->_indexPathsForHighlightedRows().size(), 1u);

    // A tap switches: the registry makes the watch active and the check follows.
    auto chosen = list[0]->propertyForKey(ZEBAssociatedDeviceKey).objectAs<VXDevice>();
    // The device is kept from before the switch because its description is compared with the log
    // afterwards.
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(UXTestDriver::selectRow(*page->table(), pathOf(list[0])));
    runUntilIdle();
    EXPECT_EQ(switches(), (std::vector<std::string>{"switch " + watches[2].UUIDString()}));
    EXPECT_TRUE(log().contains("Switched to Device -> " + chosen->description()));
    // The order is still by paired date, so the chosen watch stays at index 0 and only the
    // identifiers and the check change places.
    list = watchRows();
    EXPECT_EQ(list[0]->identifier(), ZEBActiveWatchItemID);
    EXPECT_TRUE(cellOf(list[0])->checkmark()->isChecked());
    EXPECT_FALSE(cellOf(list[1])->checkmark()->isChecked());
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem(), nullptr) << "the back button is back";
}

// Among several watches too every row's detail button opens that watch's own page (where unpairing is); the
// round image alone marks the active one.
TEST_F(ZEBPairedDeviceListTests, EveryWatchRowsDetailButtonOpensThatWatchsPage) {
    // Automatic switching is left on here: it blocks selecting a row, yet the detail button has to
    // keep working.
    start({100, 200});
    for (const auto& row : watchRows()) {
        SCOPED_TRACE(nameOf(row));
        // The table is laid out first so that it has a cell for the row; the next line
        // dereferences that cell without a check.
        page->view()->layoutIfNeeded();
        EXPECT_EQ(page->table()->cellForRowAtIndexPath(pathOf(row))->accessoryType(), UXTableViewCellAccessoryType::DetailButton);
        ASSERT_TRUE(UXTestDriver::tapAccessoryButton(*page->table(), pathOf(row)));
        runUntilIdle();
        auto detail = std::dynamic_pointer_cast<ZEBPairingController>(top());
        ASSERT_TRUE(detail);
        // Comparing with the row from before the loop's pushes and pops also shows that opening a
        // page does not rebuild the list.
        EXPECT_EQ(detail->specifier(), row);
        // Back to the list, so that the next tap starts from it and top() cannot return the page
        // of the previous watch.
        app->settingsController()->popViewControllerAnimated(false);
        runUntilIdle();
    }
    EXPECT_TRUE(switches().empty()) << "a detail button opens, it does not switch";
}

TEST_F(ZEBPairedDeviceListTests, AFailedSwitchKeepsTheActiveWatchCheckedAndAlerts) {
    start({100, 200}, false);
    // The registry still records the request but answers it with this error, so the failure comes
    // after sending and not from a refused tap.
    registry->setPairingAnswer(vxGetPairingError(5));
    auto list = watchRows();
    // Watch 1 was paired at 200 and Watch 0 at 100, so the inactive watch comes first and is the
    // one to tap.
    ASSERT_EQ(nameOf(list[0]), "Watch 1");
    EXPECT_TRUE(UXTestDriver::selectRow(*page->table(), pathOf(list[0])));
    runUntilIdle();
    // One request: a failed switch is not repeated.
    EXPECT_EQ(switches().size(), 1u);
    EXPECT_TRUE(log().contains("Failed to Switch Devices!"));
    // Rows fetched before the failure are out of date, as the page rebuilds them to undo the check
    // that the tap had moved.
    list = watchRows();
    EXPECT_EQ(list[1]->identifier(), ZEBActiveWatchItemID);
    EXPECT_TRUE(cellOf(list[1])->checkmark()->isChecked()) << "the rows are rebuilt, the check returns";
    EXPECT_FALSE(cellOf(list[0])->checkmark()->isChecked());
    auto alert = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Unable to Switch Watches");
    // The log line is written by the button's handler, so the alert has to be answered before it
    // can appear.
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*alert, "OK"));
    EXPECT_TRUE(log().contains("Dismissed Quick Watch Switch Failure Alert"));
}

TEST_F(ZEBPairedDeviceListTests, ASwitchDuringAnUpdateWarnsAndStillSwitches) {
    start({100, 200}, false);
    // Recording a build for the active watch is what makes an update count as in progress, which
    // the next line confirms before the test relies on it.
    ZEBRecordBuildWatchIsUpdatingFrom(ZEBActiveDevice());
    ASSERT_TRUE(ZEBIsWatchUpdateInProgress(app->activeWatch()));
    auto list = watchRows();
    EXPECT_TRUE(UXTestDriver::selectRow(*page->table(), pathOf(list[0])));
    runUntilIdle();
    // The request has gone out although nobody has answered the alert: the warning informs and
    // does not hold the switch back.
    EXPECT_EQ(switches().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController()));
    // Removes the record made above, so that it does not outlast this test.
    ZEBClearBuildWatchIsUpdatingFrom(nullptr);
}

TEST_F(ZEBPairedDeviceListTests, WatchesWaitingForMigrationHaveTheirOwnSectionAndOpenTheirPage) {
    // start() makes paired watches with one pattern of properties, so the registry is put together
    // by hand here. The order is the same: add devices, start listening, launch, open.
    registry = VXTestRegistry::init();
    watches.push_back(registry->addDevice("Here"));
    KQUUID elsewhere;
    // The first round adds "Elsewhere" without consent, the second "Pending" with it. Both are
    // unpaired and carry a cloud identifier; consent is the property that separates the two
    // states.
    for (bool consent : {false, true}) {
        VXTestRegistryDevice other;
        other.name = consent ? "Pending" : "Elsewhere";
        other.paired = false;
        other.active = false;
        other.properties.set(VXDevicePropertyMigrationQLXCloudIdentifier, std::string(consent ? "cloud-2" : "cloud-1"));
        if (consent) other.properties.set(VXDevicePropertyMigrationConsent, true);
        KQUUID id = registry->addDevice(other);
        // Kept so that the end of the test can ask the registry about the watch that still lacked
        // consent.
        if (!consent) elsewhere = id;
    }
    registry->startListening();
    launch();
    open();
    // Migration rows are identified by their names. There is no "Auto-Switch" row, because only
    // one of the three watches is paired.
    EXPECT_EQ(rows(), (std::vector<std::string>{"-", ZEBActiveWatchItemID, "-", "Elsewhere", "Pending", "-",
                                                "Pair New Watch"}));
    auto requiring = page->specifierForID("Elsewhere");
    auto pending = page->specifierForID("Pending");
    EXPECT_EQ(requiring->propertyForKey(ZEBDeviceStateKey).integerValue(), ZEBDeviceStateRequiresMigration);
    EXPECT_EQ(pending->propertyForKey(ZEBDeviceStateKey).integerValue(), ZEBDeviceStateMigrationPending);
    EXPECT_TRUE(requiring->propertyForKey(ZEBPairedDeviceListTableCellEnabledKey).isNil());
    EXPECT_EQ(cellOf(requiring)->watchMessage()->text(), "Move this watch to this phone");
    EXPECT_EQ(cellOf(pending)->watchMessage()->text(), "Moving to this phone…");
    EXPECT_TRUE(cellOf(requiring)->checkmark()->isHidden());

    // Selecting a migration row opens its page, whereas selecting a paired watch asks for a
    // switch.
    EXPECT_TRUE(UXTestDriver::selectRow(*page->table(), pathOf(requiring)));
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<ZEBPairingController>(top());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->migrationDevice());

    // Granting consent moves the watch that requires migration to the pending ones.
    auto source = std::dynamic_pointer_cast<ZEBPairedDeviceListDataSource>(page->dataSource());
    ASSERT_TRUE(source);
    // The call names no watch. Consent is expected on "Elsewhere", whose page was just opened and
    // which was the one without it.
    source->tappedMigrate();
    runUntilIdle();
    EXPECT_TRUE(log().contains("MultiDevicePane Granting Migration Consent!"));
    EXPECT_EQ(registry->migrationConsent(elsewhere), true);
}

TEST_F(ZEBPairedDeviceListTests, ActiveDeviceDetailsOpenTheActiveWatchsPageOrNothing) {
    start({100, 200});
    page->pushActiveDeviceDetails();
    runUntilIdle();
    auto detail = std::dynamic_pointer_cast<ZEBPairingController>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->specifier()->identifier(), ZEBActiveWatchItemID);

    // No active watch: no row to open; the spinner stands in for the back button.
    app->settingsController()->popViewControllerAnimated(false);
    // With no active watch the list has no row to look up, so pushActiveDeviceDetails() must leave
    // the stack as it is instead of failing.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    page->pushActiveDeviceDetails();
    runUntilIdle();
    EXPECT_EQ(top(), page);
    auto left = page->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(left);
    // The spinner is the left bar button item itself. After a completed switch that item is
    // expected to be null again, which brings the back button back.
    ASSERT_TRUE(XTBarButtonSpinnerView::spinnerOf(*left));
    EXPECT_TRUE(XTBarButtonSpinnerView::spinnerOf(*left)->isAnimating());
}

TEST_F(ZEBPairedDeviceListTests, TheActiveWatchURLOpensTheListAndItsSpecialCaseTheActiveWatchsPage) {
    start({100, 200});
    // The page pushed by start() is removed, so that a list found later must have been opened by
    // the URL.
    app->settingsController()->popViewControllerAnimated(false);
    auto rootList = app->settingsController()->rootListController();
    // The root list gets a single row with the identifier that the URL's root part names. Its
    // detail class is the list page, so following root=ActiveWatch creates that page; the path
    // part then leads on from the list to the active watch.
    auto row = XTSpecifier::init();
    row->setName("ActiveWatch");
    row->setIdentifier("ActiveWatch");
    row->setCellType(XTCellType::Link);
    row->setDetailControllerClass(ZEBPairedDeviceListViewController::kqClass());
    rootList->setSpecifiers({row});
    app->processURLAnimatedFromSearch("zizazi:root=ActiveWatch&path=ActiveWatchSpecialCase", false, false);
    runUntilIdle();
    const auto& pages = app->settingsController()->viewControllers();
    // Must stop the test on failure: with fewer than two pages, size() - 2 would wrap around and
    // index far outside the vector.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZEBPairedDeviceListViewController>(pages[pages.size() - 2]));
    auto detail = std::dynamic_pointer_cast<ZEBPairingController>(pages.back());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->specifier()->identifier(), ZEBActiveWatchItemID);
}

// A row's texts stand together, centred beside the illustration: the lines a watch has no text for (here its
// material, edition and message) take no room.
TEST_F(ZEBPairedDeviceListTests, ARowsTextsStandTogetherCentredWithoutTheLinesTheWatchLacks) {
    start({100, 200});
    // A fixed size makes the geometry below reproducible. The view is laid out before the table is
    // asked for the cell, since its real on-screen frame is needed.
    page->view()->setFrame({0, 0, 375, 667});
    UXTestDriver::layout(*page->view());
    auto cell = std::dynamic_pointer_cast<ZEBPairedDeviceListTableCell>(page->table()->cellForRowAtIndexPath(pathOf(watchRows()[0])));
    ASSERT_TRUE(cell);
    const std::string watchName = nameOf(watchRows()[0]);
    UXTestDriver::layout(*cell);
    std::vector<std::shared_ptr<UXView>> shown;
    // A line without text is hidden rather than left blank, because a stack view gives hidden
    // arranged views no room.
    for (const auto& label : cell->labelStack()->arrangedSubviews())
        if (!label->isHidden()) shown.push_back(label);
    ASSERT_EQ(shown.size(), 2u) << "the name and the size";
    auto name = std::dynamic_pointer_cast<UXLabel>(shown[0]), size = std::dynamic_pointer_cast<UXLabel>(shown[1]);
    EXPECT_EQ(name->text(), watchName);
    EXPECT_FALSE(size->text().value_or("").empty());
    // The label stack lies inside the horizontal stack, so its bounds are converted to the content
    // view's coordinates before the two middles are compared.
    const GRRect stack = cell->labelStack()->convertRectToView(cell->labelStack()->bounds(), cell->contentView().get());
    const GRRect row = cell->contentView()->bounds();
    // sizeThatFits at the present width gives the natural height of the texts; a stack stretched
    // to fill the row would be taller than that.
    EXPECT_NEAR(stack.height(), cell->labelStack()->sizeThatFits({stack.width(), 0}).height, 0.5) << "not stretched over the row";
    EXPECT_NEAR(stack.midY(), row.midY(), 1) << "centred in it";
    // The distance is measured between baselines, not frames: if the name's last baseline were at
    // 20 and the spacing 18, the size's first baseline would have to be at 38.
    EXPECT_NEAR(size->frame().y() + size->firstBaseline(), name->frame().y() + name->lastLineBaseline() + cell->spacingAfterWatchName(), 1)
        << "the size right under the name";
    // An illustration 80 points high, for example, would need a row of 80 + 46 = 126.
    EXPECT_EQ(page->table()->_layoutHeightForRow(pathOf(watchRows()[0])), cell->watchView()->sizeThatFits({}).height + 2 * 23)
        << "the row: the illustration with its room above and below";
    const GRRect watch = cell->watchView()->frame();
    EXPECT_NEAR(cell->labelStack()->frame().x(), watch.maxX() + 24, 0.5) << "the texts 24 points after the illustration";
    EXPECT_NEAR(cell->horizontalStack()->frame().maxX(), cell->contentView()->bounds().maxX() + 8, 0.5)
        << "into the margin before the detail button, not over it";
    // The stack has to end at least 37 points before the cell's edge, so in a cell 375 wide it may
    // reach 338.
    EXPECT_LE(cell->horizontalStack()->frame().maxX(), cell->bounds().width() - 15 - 22);
    // The lines below the name may be hyphenated when they wrap; a factor of 0 keeps the name from
    // being broken that way.
    for (const auto& label : {cell->watchMaterial(), cell->watchBehavior(), cell->watchSize(), cell->watchMessage()})
        EXPECT_EQ(UXLabelHyphenationFactor(*label), 0.6);
    EXPECT_EQ(UXLabelHyphenationFactor(*cell->watchName()), 0);
}

TEST_F(ZEBPairedDeviceListTests, LargeAccessibilitySizesMoveTheIllustrationAboveTheNameAndTheCheckOutOfTheRow) {
    start({100, 200});
    // The same cell object is kept through both changes of text size, so it has to rearrange its
    // views itself without being made anew.
    auto cell = cellOf(watchRows()[0]);
    EXPECT_EQ(cell->watchView()->superview(), cell->horizontalStack());
    EXPECT_EQ(cell->horizontalStack()->arrangedSubviews().front(), cell->checkmark());
    EXPECT_EQ(cell->spacingAfterWatchView(), 24);
    // The new category reaches the cell through pending work, hence the runUntilIdle() after each
    // change.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    runUntilIdle();
    EXPECT_EQ(cell->watchView()->superview(), cell->labelStack());
    EXPECT_EQ(cell->labelStack()->arrangedSubviews().front(), cell->watchView());
    // The check leaves the horizontal stack for the content view, so it no longer takes width from
    // the texts.
    EXPECT_EQ(cell->checkmark()->superview(), cell->contentView());
    // One step smaller but still an accessibility size, which pins the limit: the layout changes
    // at extra large, not at the first accessibility size.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilIdle();
    EXPECT_EQ(cell->watchView()->superview(), cell->horizontalStack()) << "below extra large: back in the row";
    EXPECT_EQ(cell->checkmark()->superview(), cell->horizontalStack());
}

TEST_F(ZEBPairedDeviceListTests, TheSessionStepTurnsAutomaticSwitchingOffAndSwitchesUntilTheCheckFollows) {
    start({100, 200});
    // The step takes a dictionary of wishes and returns no value on success; a returned value
    // reports why it failed.
    auto step = KQSessionSteps::handlerFor("pairedDeviceList");
    ASSERT_TRUE(step);
    EXPECT_EQ((*step)(KQDictionary{{"rows", KQArray{std::string("Watch 1 1"), std::string("Watch 0 1 checked")}}}),
              std::nullopt);
    EXPECT_NE((*step)(KQDictionary{{"select", std::string("Watch 1")}, {"seconds", 1}}), std::nullopt)
        << "automatic switching is on: the row does not select";
    // One call combines the three keys: switching is turned off first, or the selection would be
    // refused, and the rows are compared after the switch has taken effect.
    EXPECT_EQ((*step)(KQDictionary{{"automaticSwitching", false},
                                   {"select", std::string("Watch 1")},
                                   {"rows", KQArray{std::string("Watch 1 1 checked"), std::string("Watch 0 1")}}}),
              std::nullopt);
    // A single request in total, so the earlier failed attempt sent none.
    EXPECT_EQ(switches(), (std::vector<std::string>{"switch " + watches[1].UUIDString()}));
    EXPECT_TRUE(log().contains("Paired device list: Watch 1 1 checked, Watch 0 1"));
    // An unknown key is an error and is not ignored, so a misspelt step cannot pass unnoticed.
    EXPECT_NE((*step)(KQDictionary{{"bogus", true}}), std::nullopt);
}

// Premultiplied native-endian ARGB at a point of the image.
uint32_t pixelAt(const UXImageRef& image, double x, double y) {
    const auto& bitmap = image->bitmap();
    // Points become pixels by the scale and are cut down to whole numbers: at scale 2 the point
    // (13, 21) is pixel (26, 42). The point must lie inside the image, as nothing here checks it.
    const uint32_t px = uint32_t(x * bitmap->scale), py = uint32_t(y * bitmap->scale);
    uint32_t value = 0;
    // Rows follow each other without padding, four bytes to a pixel. In an image 64 pixels wide,
    // pixel (26, 42) starts at (42 * 64 + 26) * 4 = 10856. memcpy reads the value without
    // depending on the alignment of the byte buffer.
    std::memcpy(&value, bitmap->pixels.data() + (size_t(py) * bitmap->width + px) * 4, 4);
    return value;
}

TEST_F(ZEBPairedDeviceListTests, CheckImagesAreATintedDiscWithAWhiteTickOrAnOutlineOnly) {
    auto checked = ZEBPairedDeviceListCheckmark::checkedImage();
    auto unchecked = ZEBPairedDeviceListCheckmark::uncheckedImage();
    ASSERT_TRUE(checked && checked->bitmap());
    ASSERT_TRUE(unchecked && unchecked->bitmap());
    // Both calls return the same object, so cells can share one image; the last check of this test
    // relies on that too.
    EXPECT_EQ(checked, ZEBPairedDeviceListCheckmark::checkedImage()) << "drawn once";
    EXPECT_EQ(checked->size(), (GRSize{32, 32}));
    auto tint = XKTZizaziTintColor();
    // The centre is (16, 16), so this point is about 11 from it: inside the radius of 16 and clear
    // of the tick.
    const uint32_t disc = pixelAt(checked, 24, 24);
    EXPECT_EQ(disc >> 24, 0xffu);
    // The pixel is opaque, so the premultiplied channels equal the plain colour and can be
    // compared directly; 2 allows for rounding.
    EXPECT_NEAR(double((disc >> 16) & 0xff), tint->red() * 255, 2);
    EXPECT_NEAR(double(disc & 0xff), tint->blue() * 255, 2);
    EXPECT_EQ(pixelAt(checked, 13, 21), 0xffffffffu) << "the tick's corner is white";
    // About 22 from the centre, hence outside the circle though still inside the square image.
    EXPECT_EQ(pixelAt(checked, 0.25, 0.25) >> 24, 0u) << "transparent outside the circle";
    EXPECT_EQ(pixelAt(unchecked, 16, 16) >> 24, 0u) << "no fill, no tick";
    // 15 from the centre, where the outline runs.
    EXPECT_GT(pixelAt(unchecked, 16, 1) >> 24, 0u) << "the outline";

    auto mark = ZEBPairedDeviceListCheckmark::init();
    EXPECT_EQ(mark->intrinsicContentSize(), (GRSize{32, 32}));
    mark->setChecked(true);
    EXPECT_EQ(mark->image(), checked);
}

TEST_F(ZEBPairedDeviceListTests, UnderAutomationTheShownListOffersItsInfoButtonLeadingToAWatchsPage) {
    // Turned on before start(), so that it already holds when the page is made and shown.
    UXAutomationManager::sharedManager()->setAutomatedTesting(true);
    start({100, 200});
    // The page registers its actions when it appears; without this hand-made transition the info
    // button would not be listed.
    page->beginAppearanceTransition(true, false);  // the settings root is not on screen here
    page->endAppearanceTransition();
    const std::string path = "ZEBPairedDeviceListViewController:DefaultView";
    EXPECT_EQ(UXAutomationManager::sharedManager()->actionNamesForViewPath(path), std::vector<std::string>{"info"});
    EXPECT_TRUE(UXAutomationManager::sharedManager()->performActionFromViewPath("info", path));
    const KQDictionary described = UXAutomationManager::descriptionOfClassNamed("ZEBPairedDeviceListViewController");
    EXPECT_EQ(described.get(UXAutomationDocumentationDescriptionSelector).stringValue(), "From here, go to unpair");
    // The documentation is nested: views, then the default view, its buttons, the button's name
    // and finally its destination.
    EXPECT_EQ(described.get(UXAutomationViewsAndActionsSelector)
                  .dictionaryValue()[UXAutomationDefaultView]
                  .dictionaryValue()[UXAutomationButtonsKey]
                  .dictionaryValue()["info"]
                  .dictionaryValue()[UXAutomationDestinationKey]
                  .stringValue(),
              "ZEBPairingController:DefaultView");
    EXPECT_EQ(described.get(UXAutomationSubViewsSelector).arrayValue(), KQArray{path});
}

TEST_F(ZEBPairedDeviceListTests, AutomatedInterfaceTestsSeeTenFakeWatchesNewestFirst) {
    // emplace_back returns a reference to the new element, so the identifier is stored in watches
    // and given to the registry in one step.
    registry = VXTestRegistry::initListeningWithWatch(watches.emplace_back());
    launch();
    // The flag is set after the launch but before the page is made, because the list looks at it
    // when it builds its rows.
    UXApplication::sharedApplication()->_setLaunchedToTest(true);
    open();
    auto list = watchRows();
    // Guards the reads at index 0 and 9 below.
    ASSERT_EQ(list.size(), 10u);
    // The apostrophe is U+02BC and some of the spaces are no-break spaces, so the text has to
    // match exactly; a plain space would fail. The number counts down from 9 to 0 along the list.
    EXPECT_EQ(nameOf(list[0]), "Some User\u02BCs Orvane\u00A0Watch\u00A0Edition 9");
    EXPECT_EQ(nameOf(list[9]), "Some User\u02BCs Orvane\u00A0Watch 0");
    EXPECT_EQ(list[9]->identifier(), ZEBActiveWatchItemID);
    auto fake = std::dynamic_pointer_cast<const VXDevice>(list[0]->propertyForKey(ZEBAssociatedDeviceKey).objectValue());
    EXPECT_EQ(VXDeviceValueForProperty(fake, VXDevicePropertyProductType).stringValue(), "Wrist1,2");
    // The application object is shared, so the flag is put back for later tests.
    UXApplication::sharedApplication()->_setLaunchedToTest(false);
}

}  // namespace
