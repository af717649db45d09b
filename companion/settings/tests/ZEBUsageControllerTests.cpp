/*
 * Drives the usage pane, its bundle page and its storage header with made-up answers from the
 * watch. An answer comes in either through JUSManagerTesting, which replies to the request that
 * init sends, or straight through handleUsageResponseError. Scripted answers have to be set before
 * open(), because creating the pane already asks for the usage. Callbacks run inside runUntilIdle,
 * so checks made before that call see the state while a request is still pending.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/settings/usage/ZEBUsageController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTBarButtonSpinnerView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Reads the same string table as the pane, so the expected texts follow the strings file instead
// of being copied here.
std::string usageText(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBUsageTable);
}

KQDictionary app(const std::string& name, const std::string& id, double size) {
    return KQDictionary{{"name", name}, {"bundleIdentifier", id}, {"totalSize", size}};
}

// Uses ZEBSoftwareUpdateBundleID because confirmDeletion opens its sheet for that bundle alone.
// isPurgeable makes the row a link to the detail page, and the category of size 0 gives that page
// a row reading NO_DATA.
KQDictionary softwareUpdate() {
    return KQDictionary{{"name", "Update"},
                        {"bundleIdentifier", ZEBSoftwareUpdateBundleID},
                        {"totalSize", 500.0e6},
                        {"isPurgeable", true},
                        {"categories", KQArray{KQDictionary{{"name", "Files"}, {"size", 0.0}}}}};
}

// An answer with gaps on purpose: there is no podcasts identifier, so no podcasts row appears, and
// the photos identifier comes without sizes. The usage time is 3 * 86400 + 4 * 3600 = 273600
// seconds, shown as 3 days, 4 hours, 0 minutes.
KQDictionary usage(bool trusted = true, bool partiallyCharged = false) {
    return KQDictionary{
        {kJUSUsageAppsKey, KQArray{app("Small", "com.a.small", 1.0e6), app("Empty", "com.a.empty", 0.0)}},
        {kJUSUsageBundlesKey, KQArray{softwareUpdate()}},
        {kJUSUsageUsedStorageKey, 3.0e9},
        {kJUSUsageAvailableStorageKey, 5.0e9},
        {kJUSUsageUsageKey, double(3 * 86400 + 4 * 3600)},
        {kJUSUsageStandbyKey, 60.0},
        {kJUSUsageBatteryTrustedKey, trusted},
        {kJUSUsagePartiallyChargedKey, partiallyCharged},
        {kJUSUsageSongsKey, 100.0e6},
        {kJUSUsageAudiobooksKey, 200.0e6},
        {kJUSUsageAudioCoursesKey, 300.0e6},
        {kJUSUsageMusicBundleIdKey, "com.orvane.music"},
        // No photo sizes at all: the row has no size.
        {kJUSUsagePhotosBundleIdKey, "com.orvane.photos"},
    };
}

class ZEBUsageControllerTests : public ZEBSettingsListTestBase {
protected:
    // Puts the pane above a root list, so that leaving the page has something to pop back to. The
    // call to specifiers() builds the rows, which also sets usageSpecifier() and its siblings.
    std::shared_ptr<ZEBUsageController> open() {
        auto pane = ZEBUsageController::init();
        nav_ = UXNavigationController::initWithRootViewController(XTListController::init());
        nav_->pushViewControllerAnimated(pane, false);
        pane->specifiers();
        return pane;
    }
    // The software update's page, pushed over the pane; nil without its row.
    std::shared_ptr<ZEBUsageBundleDetailController> openUpdate(ZEBUsageController& pane) {
        auto row = pane.specifierForID("app.com.orvane.VeskaSettings");
        auto detail = row ? kq::as<ZEBUsageBundleDetailController>(pane.controllerForSpecifier(row)) : nullptr;
        if (!detail) return nullptr;
        // The detail page finds both its bundle record and the usage pane through this row, so it
        // must be set before the page builds its rows.
        detail->setSpecifier(row);
        nav_->pushViewControllerAnimated(detail, false);
        return detail;
    }
    // Runs the row's getter by its selector, so a value is right only if the method is registered
    // under the name the row uses.
    static std::string value(const XTSpecifierRef& row) { return row->performGetter().stringValue(); }
    // Keeps the navigation stack alive for the test; each open() replaces it.
    std::shared_ptr<UXNavigationController> nav_;
};

TEST_F(ZEBUsageControllerTests, RowsWaitWithDashesThenFollowTheAnswerLargestFirst) {
    startWatch();
    JUSManagerTesting::setTimeout(5);
    auto pane = open();
    // Nothing scripted and nothing on the link: still waiting.
    EXPECT_EQ(ids(pane->specifiers()),
              (std::vector<std::string>{"[StorageGroup]", "", "[BatteryGroup]", "USAGE", "STANDBY", "[EcoModeGroup]", "ECO_MODE"}));
    EXPECT_EQ(pane->specifiers()[1]->cellType(), XTCellType::Spinner);
    for (const auto& row : {pane->usageSpecifier(), pane->standbySpecifier(), pane->ecoModeSpecifier()})
        EXPECT_EQ(value(row), ZEBUsageController::dash());
    // The size passed in does not matter yet: storageString gives a dash until an answer with data
    // has come.
    EXPECT_EQ(pane->storageString(1), ZEBUsageController::dash());

    // Hands the answer straight to the handler that the request's callback would call, so no
    // scripted reply is needed.
    pane->handleUsageResponseError(usage(), nullptr);
    const auto rows = pane->specifiers();
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"[StorageGroup]", "app.com.orvane.music", "app.com.orvane.VeskaSettings",
                                                   "app.com.a.small", "app.com.a.empty", "app.com.orvane.photos",
                                                   "[BatteryGroup]", "USAGE", "STANDBY", "[EcoModeGroup]", "ECO_MODE"}));
    // Music is the sum of songs, audiobooks and audio courses: 100 + 200 + 300 = 600 million
    // bytes, which puts it above the update's 500 million.
    EXPECT_EQ(value(rows[1]), KQByteCountFormatter::stringFromByteCount(600000000));
    EXPECT_EQ(rows[2]->cellType(), XTCellType::LinkList);
    // An app of size 0 reads NO_DATA, while photos, with no size at all, read as a dash and sort
    // below it.
    EXPECT_EQ(value(rows[4]), usageText("NO_DATA"));
    EXPECT_EQ(value(rows[5]), ZEBUsageController::dash());
    EXPECT_EQ(rows[5]->name(), usageText("PHOTO"));
    EXPECT_EQ(value(pane->usageSpecifier()), "3 days, 4 hours, 0 minutes");
    EXPECT_EQ(value(pane->ecoModeSpecifier()), usageText("ECO_MODE_SUCCESS"));
    EXPECT_FALSE(pane->specifierForID("BatteryGroup")->propertyForKey(XTFooterTextGroupKey).isString());
}

TEST_F(ZEBUsageControllerTests, TheBatteryFooterAndTimesFollowTheTrustFlags) {
    startWatch();
    struct Case {
        bool trusted, partial;
        const char* footer;  // nullptr: none
    };
    // The second case sets both conditions and expects BAD_VALUES, so distrust wins over the
    // partial charge.
    for (const Case& c : {Case{false, false, "BAD_VALUES"}, Case{false, true, "BAD_VALUES"}, Case{true, true, "CHARGING"}}) {
        auto pane = open();
        pane->handleUsageResponseError(usage(c.trusted, c.partial), nullptr);
        pane->specifiers();
        EXPECT_EQ(pane->specifierForID("BatteryGroup")->propertyForKey(XTFooterTextGroupKey).stringValue(),
                  usageText(c.footer));
        // The times turn into dashes exactly when the battery values are not trusted; a partial
        // charge changes the footer alone.
        EXPECT_EQ(value(pane->usageSpecifier()) == ZEBUsageController::dash(), !c.trusted);
    }
}

TEST_F(ZEBUsageControllerTests, TheWatchsAnswerArrivesOnceAndAFailureAlertsAndPops) {
    startWatch();
    JUSManagerTesting::scriptAnswer(JUSMessageUsage, usage());
    auto pane = open();
    runUntilIdle();
    EXPECT_TRUE(pane->specifierForID("app.com.a.small"));
    // One request comes from init; pushing the pane and building its rows must not send another.
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessageUsage), 1);

    JUSManagerTesting::scriptAnswer(JUSMessageUsage, std::nullopt, KQError::errorWithDomain(JUSErrorDomain, 1));
    auto failed = open();
    runUntilIdle();
    EXPECT_TRUE(failed->hasFetchedUsage());
    // A failure counts as fetched but brings no data, so the row under the storage group is still
    // the spinner.
    EXPECT_EQ(failed->specifiers()[1]->cellType(), XTCellType::Spinner);
    auto alert = kq::as<UXAlertController>(failed->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().value_or("").find("Usage Loading"), std::string::npos);
    ASSERT_TRUE(alert->_tapActionTitled("OK"));
    runUntilIdle();
    EXPECT_NE(nav_->topViewController(), failed);
}

TEST_F(ZEBUsageControllerTests, APurgeRemovesTheBundleAndPopsAFailedOneAlertsAndKeepsIt) {
    VXTestRegistryDevice device;
    // The device gets a system build version up front. The update marker recorded for it below is
    // asserted before the purge, so the last checks can tell a cleared marker from one that was
    // never set.
    device.properties.set(VXDevicePropertySystemBuildVersion, std::string("15A100"));
    registry = VXTestRegistry::initListeningWithDevice(device);
    // Each round opens a fresh pane, so the bundle kept by the failed purge does not carry over
    // into the successful one.
    for (const bool fails : {true, false}) {
        JUSManagerTesting::scriptAnswer(JUSMessageUsage, usage());
        JUSManagerTesting::scriptAnswer(JUSMessagePurgeUsageBundle, fails ? std::nullopt : std::optional<KQDictionary>(KQDictionary{}),
                                        fails ? KQError::errorWithDomain(JUSErrorDomain, 1) : nullptr);
        auto pane = open();
        runUntilIdle();
        auto window = UXWindow::init();
        // deleteBundle blocks touches on the window that holds its view, so the pages must sit in
        // a real window for the hit tests to notice.
        window->setRootViewController(nav_);
        window->makeKeyAndVisible();
        const GRPoint centre(window->bounds().midX(), window->bounds().midY());
        auto detail = openUpdate(*pane);
        ASSERT_TRUE(detail);
        // The four rows are an empty group, the single category, a second empty group and the
        // delete button.
        ASSERT_EQ(detail->specifiers().size(), 4u);
        EXPECT_EQ(detail->specifiers()[1]->propertyForKey(XTValueKey).stringValue(), usageText("NO_DATA"));
        auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
        ZEBRecordBuildWatchIsUpdatingFrom(watch);
        ASSERT_TRUE(ZEBIsWatchUpdateInProgress(watch));
        ASSERT_TRUE(window->hitTestWithEvent(centre, nullptr));
        // Called directly, without the confirmation sheet, which has a test of its own.
        detail->deleteBundle();
        EXPECT_TRUE(detail->isDeleting());
        // While the watch purges: no touches, and the bar's spinner turns.
        EXPECT_FALSE(window->hitTestWithEvent(centre, nullptr));
        // Taken while the purge runs, because the item is replaced when the spinner stops and the
        // checks below still need the old one.
        const auto spinner = detail->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(spinner && XTBarButtonSpinnerView::spinnerOf(*spinner));
        EXPECT_TRUE(XTBarButtonSpinnerView::spinnerOf(*spinner)->isAnimating());
        EXPECT_TRUE(XTBarButtonSpinnerView::isAnimatingForIdentifier(ZEBSoftwareUpdateDeletionSpinnerID));
        runUntilIdle();
        EXPECT_FALSE(detail->isDeleting()) << fails;
        EXPECT_TRUE(window->hitTestWithEvent(centre, nullptr)) << fails;
        EXPECT_FALSE(XTBarButtonSpinnerView::spinnerOf(*spinner)->isAnimating()) << fails;
        EXPECT_NE(detail->navigationItem()->rightBarButtonItem(), spinner) << fails;
        EXPECT_EQ(bool(pane->specifierForID("app.com.orvane.VeskaSettings")), fails);
        // The stored list must shrink along with the row, or the next rebuild would bring the
        // bundle back.
        EXPECT_EQ(pane->bundleUsages().size(), fails ? 1u : 0u);
        EXPECT_EQ(ZEBIsWatchUpdateInProgress(watch), fails) << "the build marker is cleared on success only";
        EXPECT_EQ(nav_->topViewController() == detail, fails);
        auto alert = kq::as<UXAlertController>(detail->presentedViewController());
        EXPECT_EQ(bool(alert), fails);
        if (alert) { EXPECT_NE(alert->message().value_or("").find("Usage Bundle Controller Loading"), std::string::npos); }
    }
}

}  // namespace

namespace {

// The sheet is shown by the delete row's own action and keeps working after it returns.
TEST_F(ZEBUsageControllerTests, TheDeleteRowsSheetPurgesOnItsConfirmButtonAndNotOnCancel) {
    startWatch();
    JUSManagerTesting::scriptAnswer(JUSMessageUsage, usage());
    JUSManagerTesting::scriptAnswer(JUSMessagePurgeUsageBundle, KQDictionary{});
    auto pane = open();
    runUntilIdle();
    auto detail = openUpdate(*pane);
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->specifiers().back()->identifier(), "DELETE_BUTTON");
    // CANCEL comes first because a confirmed purge pops the page. The count of 0 at the top of the
    // second pass is what proves that cancelling sent nothing.
    for (const char* answer : {"CANCEL", "DELETE_CONFIRMATION_BUTTON"}) {
        SCOPED_TRACE(answer);
        // Section 1, row 0 is the delete button; section 0 holds the categories.
        ASSERT_TRUE(UXTestDriver::selectRow(*detail->table(), {1, 0}));
        runUntilIdle();
        auto alert = kq::as<UXAlertController>(detail->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessagePurgeUsageBundle), 0);
        ASSERT_TRUE(alert->_tapActionTitled(usageText(answer)));
        runUntilIdle();
    }
    EXPECT_EQ(JUSManagerTesting::requestCount(JUSMessagePurgeUsageBundle), 1);
    EXPECT_FALSE(pane->specifierForID("app.com.orvane.VeskaSettings"));
}

TEST_F(ZEBUsageControllerTests, ALongStandbyThatDoesNotFitAbbreviatesBothTimes) {
    startWatch();
    auto pane = open();
    pane->view()->setFrame(GRRect(0, 0, 320, 480));
    KQDictionary answer = usage();
    // 400 * 86400 + 23 * 3600 + 59 * 60 = 34646340 seconds. The pane keeps times as float, which
    // steps by 4 at this size; the number is a multiple of 4, so the minutes come out exact.
    answer.set(kJUSUsageStandbyKey, double(400 * 86400 + 23 * 3600 + 59 * 60));
    pane->handleUsageResponseError(answer, nullptr);
    EXPECT_TRUE(pane->usesAbbreviatedTimes());
    // The short usage time is abbreviated too: one of the two not fitting is enough to switch
    // both.
    EXPECT_EQ(value(pane->usageSpecifier()), "3d 4h 0m");
    EXPECT_EQ(value(pane->standbySpecifier()), "400d 23h 59m");
    // A wide list shows both in full.
    pane->view()->setFrame(GRRect(0, 0, 1000, 480));
    // The getter measures the width on each call, so the new frame takes effect without rebuilding
    // the rows.
    EXPECT_EQ(value(pane->usageSpecifier()), "3 days, 4 hours, 0 minutes");
}

TEST_F(ZEBUsageControllerTests, TheHeaderKeepsFittingWidthsAndSharesATightLineByTheirProportion) {
    auto header = ZEBUsageTotalUsedHeader::initWithFrame(GRRect(0, 0, 320, 80));
    header->setName("STORAGE");
    header->setAvailable("5.0 GB Available");
    header->setUsed("3.0 GB Used");
    const double title = header->titleLabel()->bounds().height();
    // The height is the title, the taller of the two lower labels, 22 for the spacing and the top
    // margin of 15.
    EXPECT_DOUBLE_EQ(header->height(), title + std::max(header->availableLabel()->bounds().height(), header->usedLabel()->bounds().height()) + 22 + 15);
    EXPECT_DOUBLE_EQ(header->preferredHeightForWidth(1), header->height());
    header->layoutSubviews();
    const double a = header->availableLabel()->sizeThatFits(GRSize(1e6, 1e6)).width, u = header->usedLabel()->sizeThatFits(GRSize(1e6, 1e6)).width;
    EXPECT_DOUBLE_EQ(header->titleLabel()->frame().y(), 15);
    EXPECT_DOUBLE_EQ(header->availableLabel()->frame().y(), 15 + title + 11);
    EXPECT_DOUBLE_EQ(header->availableLabel()->frame().x(), 15);
    EXPECT_DOUBLE_EQ(header->availableLabel()->frame().width(), a);
    EXPECT_DOUBLE_EQ(header->usedLabel()->frame().x(), 320 - 15 - u);

    // Too narrow for both: the line is shared by their fitted widths.
    const double narrow = 15 * 2 + (a + u) * 0.8;
    header->setFrame(GRRect(0, 0, narrow, 80));
    header->layoutSubviews();
    // Already without the gap of 6 between the labels, so the two widths add up to exactly this
    // value.
    const double inner = narrow - 30 - 6;
    EXPECT_DOUBLE_EQ(header->availableLabel()->frame().width(), std::floor(inner * a / (a + u)));
    EXPECT_DOUBLE_EQ(header->usedLabel()->frame().width(), inner - std::floor(inner * a / (a + u)));
    EXPECT_DOUBLE_EQ(header->usedLabel()->frame().x(), narrow - 15 - u);
}

}  // namespace

namespace {

TEST_F(ZEBUsageControllerTests, RowsStartWithTheBlankIconAndTakeTheFerrysIconWhenItComes) {
    startWatch();
    auto pane = open();
    pane->handleUsageResponseError(usage(), nullptr);
    auto row = pane->specifierForID("app.com.a.small");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->propertyForKey(XTIconImageKey).objectAs<UXImage>(), XTTableCell::blankIcon());
    // Made from the blank icon but compared as an object of its own, so the checks can tell it
    // from the one the row started with.
    auto icon = XTTableCell::blankIcon()->imageFlippedForRightToLeftLayoutDirection(XTTableCell::blankIcon());
    pane->handleIconForBundleIdentifier("com.a.small", icon);
    EXPECT_EQ(pane->specifierForID("app.com.a.small")->propertyForKey(XTIconImageKey).objectAs<UXImage>(), icon);
    // The rebuild creates new rows, so the icon has to come from the pane's own store and not from
    // the old row.
    pane->reloadSpecifiers();
    EXPECT_EQ(pane->specifierForID("app.com.a.small")->propertyForKey(XTIconImageKey).objectAs<UXImage>(), icon);
    pane->handleIconForBundleIdentifier("com.a.empty", nullptr);
    EXPECT_TRUE(log().contains("No usage icon for com.a.empty"));
}

}  // namespace
