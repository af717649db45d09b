/*
 * Checks when the page for choosing which watches to move is offered, what its continue button
 * consents to, how the page is laid out, and how version bounds are compared. The page tests go
 * through show(), which fills a fresh test registry, builds the page on it and fetches the picker
 * row into cell. Consent is read back through XKTMigrationDevices(): a consented watch drops out
 * of that list, so the tests look at what is left. The registry has to be filled and the queue
 * drained before the page is built.
 */
#include <gtest/gtest.h>

#include "companion/setup/ZEBMigrationChoiceSetupController.h"
#include "companion/setup/ZEBSetupController.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/companionsettings/XKTMigration.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupColors.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXTableViewHighlighting.h"

namespace {

// Stands in for the setup flow as the page's delegate. It counts the calls instead of keeping a
// flag, so a test can tell one finish from two on the same page.
struct Engine : XKTPathmateControllerDelegate {
    int done = 0;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { ++done; }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override {}
};

// A registry with `count` watches of another phone that can move here.
std::shared_ptr<VXTestRegistry> registryWithMigratableWatches(int count) {
    auto registry = VXTestRegistry::init();
    for (int i = 0; i < count; ++i) {
        VXTestRegistryDevice other;
        // The index goes into both the name and the cloud identifier, so no two watches share
        // either.
        other.name = "Watch " + std::to_string(i);
        other.paired = false;
        other.active = false;
        other.properties.set(VXDevicePropertyMigrationQLXCloudIdentifier, "cloud-" + std::to_string(i));
        registry->addDevice(other);
    }
    // Listening starts after the loop, so the registry goes live with the full count.
    registry->startListening();
    return registry;
}

class ZEBMigrationChoiceTests : public KQTestEnvironment {
protected:
    void TearDown() override {
        // The page and cell go first and the queue is drained while the registry still exists, so
        // work they left pending does not run after the registry is gone.
        page.reset();
        cell.reset();
        runUntilIdle();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    // Can be called repeatedly in one test: the previous page, cell and registry are dropped and
    // the queue drained before the new registry is made. The engine is kept, so its count carries
    // on across calls.
    void show(int count) {
        page.reset();
        cell.reset();
        registry.reset();
        runUntilIdle();
        registry = registryWithMigratableWatches(count);
        runUntilIdle();
        page = ZEBMigrationChoiceSetupController::init();
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
        page->tableView()->layoutIfNeeded();
        // The page may not hold a list cell yet; the data source is then asked for the first row
        // directly. The cast gives null for any other cell type, which is why tests that use cell
        // assert it first.
        cell = page->listCell();
        if (!cell) cell = std::dynamic_pointer_cast<ZEBMigrationChoiceDevicePickerViewCell>(
                   page->tableViewCellForRowAtIndexPath(*page->tableView(), {0, 0}));
    }
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    std::shared_ptr<ZEBMigrationChoiceSetupController> page;
    std::shared_ptr<ZEBMigrationChoiceDevicePickerViewCell> cell;
};

TEST_F(ZEBMigrationChoiceTests, OnlyMoreThanOneMigratableWatchOffersTheChoice) {
    for (int count : {0, 1, 2, 3}) {
        registry.reset();
        runUntilIdle();
        registry = registryWithMigratableWatches(count);
        runUntilIdle();
        // The page's own check and the kit's function must agree: false for 0 and 1 watches, true
        // for 2 and 3.
        EXPECT_EQ(ZEBMigrationChoiceSetupController::controllerNeedsToRun(), count > 1) << count;
        EXPECT_EQ(XKTTestMultipleMigrationChoice(), count > 1) << count;
    }
}

TEST_F(ZEBMigrationChoiceTests, ContinueMigratesTheTickedWatchesAndAnEmptySelectionStillFinishes) {
    show(3);
    ASSERT_NE(cell, nullptr);
    page->userTappedContinue(*page->footerView());
    runUntilIdle();
    EXPECT_EQ(XKTMigrationDevices().size(), 3u) << "nothing ticked: no watch consented";
    EXPECT_EQ(engine->done, 1);

    auto picker = cell->migrationPickerView();
    // Index 2 is ticked, index 0 is ticked and unticked again, and index 7 lies past the three
    // watches and must be ignored. That leaves exactly one ticked watch.
    picker->toggleDeviceAtIndex(2);
    picker->toggleDeviceAtIndex(0);
    picker->toggleDeviceAtIndex(0);
    picker->toggleDeviceAtIndex(7);
    // Taken before the tap, because its pairing ID is needed afterwards to show that neither of
    // the two remaining watches is the ticked one.
    const auto ticked = picker->selectedMigrationDevices();
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0]->pairingID(), picker->migratableDevices()[2]->pairingID());
    // This tap enters through the footer view instead of the page's handler, so it also covers the
    // way from the footer to the page.
    page->footerView()->tappedContinue();
    runUntilIdle();
    const auto left = XKTMigrationDevices();
    EXPECT_EQ(left.size(), 2u) << "the ticked watch consented";
    for (const auto& device : left) EXPECT_NE(device->pairingID(), ticked[0]->pairingID());
    EXPECT_EQ(engine->done, 2);
}

// The engine's migration mode: internal installs with several watches offer the choice and consent
// nothing yet; otherwise every watch that can move is consented and the hold page shown.
TEST_F(ZEBMigrationChoiceTests, TheEngineOffersTheChoiceOnlyOnInternalInstallsElseMigratesEveryWatch) {
    // Answers null, false or nothing, so the outcome of each case comes from the registry, the
    // mode and the kind of install.
    struct Host : ZEBSetupControllerHost {
        std::shared_ptr<QDRZizaziController> zizaziController() override { return nullptr; }
        VXPairedDeviceRegistry::DeviceRef activeWatch() override { return nullptr; }
        bool isUpdatingTrovikInSetupFlow() override { return false; }
        void setIsUpdatingTrovikInSetupFlow(bool) override {}
        void setIsLanguageAndLocaleFinished(bool) override {}
        void resetSetupFlowAnimatedForEvent(bool, uint64_t) override {}
    };
    struct Case {
        int watches;
        bool internal;
        const char* firstPage;
        size_t consented;
    };
    // A single watch goes straight to the hold page even on an internal install, since there is
    // nothing to choose between.
    const Case cases[] = {{2, true, "ZEBMigrationChoiceSetupController", 0},
                          {2, false, "ZEBMigrationHoldScreenViewController", 2},
                          {1, true, "ZEBMigrationHoldScreenViewController", 1}};
    auto host = std::make_shared<Host>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.watches << (c.internal ? " internal" : " customer"));
        // Called for the registry it sets up; the engine makes its own pages.
        show(c.watches);
        KQDeviceTesting::setInternalInstall(c.internal);
        auto setup = ZEBSetupController::initWithMode(4, host);
        setup->run();
        runUntilIdle();
        ASSERT_EQ(setup->pathmateControllers().size(), 1u);
        EXPECT_EQ(setup->pathmateControllers()[0]->className(), c.firstPage);
        // Consent is counted as what has left the list: 2 watches with 0 remaining gives 2, and 2
        // with 2 remaining gives 0.
        EXPECT_EQ(size_t(c.watches) - XKTMigrationDevices().size(), c.consented);
        // The engine is released and its pending work drained before the next case replaces the
        // registry.
        setup.reset();
        runUntilIdle();
    }
    // The override is static and would outlive this test, so it is cleared for the ones that
    // follow.
    KQDeviceTesting::setInternalInstall(std::nullopt);
}

TEST_F(ZEBMigrationChoiceTests, TheRowIsAsTallAsThePickerUpTo300Points) {
    // Two watches take 120 points, under the limit. At that rate eight would take 480, so the row
    // stops at 300.
    for (auto [count, height] : {std::pair{2, 120.0}, std::pair{8, 300.0}}) {
        show(count);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(*page->tableView(), {0, 0}), std::optional<double>(height)) << count;
    }
}

TEST_F(ZEBMigrationChoiceTests, TheHeaderAndFooterStandOnTheSetupBackground) {
    show(2);
    for (const std::shared_ptr<UXView>& view : std::vector<std::shared_ptr<UXView>>{page->headerView(), page->footerView()}) {
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->backgroundColor(), nullptr);
        EXPECT_TRUE(view->backgroundColor()->isEqual(*XKTSetupBackgroundColor()));
    }
    ASSERT_TRUE(page->footerView()->continueButton()->tintColor());
    EXPECT_TRUE(page->footerView()->continueButton()->tintColor()->isEqual(*UXColor::whiteColor()));
    // The continue button is the kit's style-1 pill with its title drawn on it, not a titled background.
    auto continueButton = page->footerView()->continueButton();
    auto image = continueButton->imageForState(UXControlState::Normal);
    ASSERT_TRUE(image);
    // The expected pill comes from the same kit call with the same title key and widths. Only the
    // image sizes are compared, not the pixels.
    auto expected = XKTPillButtonImage(KQBundle::mainBundle()->localizedStringForKey("WENLOW_CONTINUE_BUTTON", {}, "Localizable"), 1, 0,
                                       XKTScreenValueGetRelevantValue({288, 288, 270, 270, 270}));
    EXPECT_EQ(image->size().width, expected->size().width);
    EXPECT_EQ(image->size().height, expected->size().height);
    EXPECT_FALSE(continueButton->titleForState(UXControlState::Normal).has_value());
    // Laid out at the pill's size, so a finger can reach it.
    EXPECT_EQ(continueButton->frame().size.width, expected->size().width);
    EXPECT_EQ(continueButton->frame().size.height, expected->size().height);
}

TEST_F(ZEBMigrationChoiceTests, AFingerOnThePickerRowNeverHighlightsIt) {
    show(2);
    // The press itself must be refused, and no row may be left highlighted after it.
    EXPECT_FALSE(UXTableViewPressRow(*page->tableView(), {0, 0}));
    EXPECT_TRUE(page->tableView()->_indexPathsForHighlightedRows().empty());
}

TEST_F(ZEBMigrationChoiceTests, VersionCompatibilityHonoursBothBounds) {
    struct Case {
        const char* version;
        const char* minimum;
        const char* maximum;
        bool compatible;
    };
    // The minimum is inclusive and the maximum exclusive: 3.0 meets a minimum of 3, while 10.0
    // fails a maximum of 10. Parts compare as numbers, because as text 9.1 would sort after 10. An
    // empty bound sets no limit, but an empty version fails a minimum of 2.
    const Case cases[] = {{"3.0", "3", "", true},     {"2.2.1", "3", "", false}, {"9.1", "2", "10", true},
                          {"10.0", "2", "10", false}, {"", "2", "", false},      {"1.0", "", "", true}};
    for (const Case& c : cases)
        EXPECT_EQ(XKTIsVersionCompatibleWithVersions(c.version, c.minimum, c.maximum), c.compatible)
            << c.version << " in [" << c.minimum << ", " << c.maximum << ")";
}

}  // namespace
