#include <gtest/gtest.h>

#include <filesystem>

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/fs/KQBundle.h"
#include "companion/shell/tests/ZEBFakeAgentConnection.h"
#include "platform/kits/passes/QAFCompanionAgentPaySettings.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/plist/KQPlist.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"

namespace fs = std::filesystem;

namespace {

class ZEBSettingsListInAppTests : public ZEBAppTest {
protected:
    void SetUp() override {
        ZEBAppTest::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        launch();
    }
    std::shared_ptr<ZEBSettingsListController> list() {
        return std::dynamic_pointer_cast<ZEBSettingsListController>(app->settingsController()->rootListController());
    }
    KQUUID watch;
};

TEST_F(ZEBSettingsListInAppTests, GeneralCarriesTheUpdateBadgeExactlyWhileTheFlagIsSet) {
    auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(kZizaziDomain, watch, registry->pairingDataStorePath(watch));
    auto badge = [this] { return list()->specifierForID("GENERAL_LINK")->propertyForKey(XTBadgeNumberKey); };
    ASSERT_TRUE(list());
    EXPECT_TRUE(badge().isNil());
    domain->setBoolForKey(true, ZEBBadgedForSoftwareUpdateKey);
    domain->synchronize();
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBBadgeUpdateNotification);
    runUntilIdle();
    EXPECT_EQ(badge().integerValue(), 1);
    domain->setBoolForKey(false, ZEBBadgedForSoftwareUpdateKey);
    domain->synchronize();
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBBadgeUpdateNotification);
    runUntilIdle();
    EXPECT_TRUE(badge().isNil());
}

TEST_F(ZEBSettingsListInAppTests, ANameChangeReloadsOnlyTheWatchRowWhileTheBadgeNotificationRebuilds) {
    auto general = list()->specifierForID("GENERAL_LINK");
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBAboutControllerUserDidChangeDeviceNameNotification);
    runUntilIdle();
    EXPECT_EQ(list()->specifierForID("GENERAL_LINK"), general) << "the rows stay";
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBBadgeUpdateNotification);
    runUntilIdle();
    EXPECT_NE(list()->specifierForID("GENERAL_LINK"), general) << "rebuilt";
}

TEST_F(ZEBSettingsListInAppTests, TheComplexScrollTestListsAHundredMadeUpApps) {
    app->testPrepOptions("TopLevelFPSComplex", {});
    runUntilIdle();
    int made = 0;
    for (const auto& row : list()->specifiers())
        if (row->identifier().rfind("com.orvane.foobar.ppt.", 0) == 0) {
            ++made;
            EXPECT_EQ(row->name(), row->identifier());
            EXPECT_EQ(row->propertyForKey(ZEBHandmoteAppTeamIDKey).stringValue(), row->identifier());
            EXPECT_EQ(row->propertyForKey(ZEBHandmoteTocksetVersionKey).stringValue(), "2");
            const int64_t state = row->propertyForKey(ZEBHandmoteInstallationState).integerValue();
            EXPECT_TRUE(state >= 0 && state <= 14) << state;
        }
    EXPECT_EQ(made, 100);
    app->testPrepOptions("WelcomeFPS", {});
    runUntilIdle();
}

TEST_F(ZEBSettingsListInAppTests, TheSoftwareUpdateURLOpensGeneralAndItsUpdatePageFromSearchOrNot) {
    for (const bool fromSearch : {false, true}) {
        SCOPED_TRACE(fromSearch ? "from search" : "from another program");
        app->settingsController()->setViewControllersAnimated({}, false);
        app->processURLAnimatedFromSearch("zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK", true, fromSearch);
        runUntilIdle();
        std::vector<std::string> shown;
        for (const auto& page : app->settingsController()->viewControllers()) shown.push_back(page->className());
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[shown.size() - 2], "ZEBGeneralSettingsController");
        EXPECT_EQ(shown.back(), "ZEBSoftwareUpdateController");
    }
}

TEST_F(ZEBSettingsListInAppTests, TheScrollStepBringsARowBelowTheFoldBetweenTheBars) {
    auto settings = list();
    auto scroll = KQSessionSteps::handlerFor("settingsScroll");
    ASSERT_TRUE(scroll);
    auto& table = *settings->table();
    table.setFrame({0, 0, 375, 667});
    const std::string far = settings->specifiers().back()->identifier();
    ASSERT_EQ((*scroll)(KQDictionary{{"id", far}, {"root", true}}), std::nullopt);
    const GRRect row = table.rectForRowAtIndexPath(*settings->indexPathForSpecifier(settings->specifierForID(far)));
    const UXEdgeInsets bars = table.adjustedContentInset();
    const double offset = table.contentOffset().y;
    EXPECT_GT(offset, 0) << "scrolled";
    EXPECT_GE(row.minY() - offset, 0);
    EXPECT_LE(row.maxY() - offset, table.bounds().height() - bars.top - bars.bottom) << "the row shows";
    EXPECT_TRUE((*scroll)(KQDictionary{{"id", "NO_SUCH_ROW"}, {"root", true}})) << "an unknown row is an error";
}

TEST_F(ZEBSettingsListInAppTests, TheCellularPlanAnswerEndsTheSpinnerOfTheWaitingRow) {
    auto settings = list();
    auto cellular = settings->specifierForID("CELLULAR_ID");
    settings->tableViewDidSelectRowAtIndexPath(*settings->table(), *settings->indexPathForSpecifier(cellular));
    EXPECT_EQ(settings->loadingSpecifier(), cellular);
    KQCellularPlanTesting::setPlans(KQArray{}, true);
    KQNotificationCenter::defaultCenter().postNotificationName(KQCellularPlanInfoDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(settings->loadingSpecifier(), nullptr);
    // A second answer with nothing waiting changes nothing.
    KQNotificationCenter::defaultCenter().postNotificationName(KQCellularPlanInfoDidChangeNotification);
    runUntilIdle();
    EXPECT_EQ(settings->loadingSpecifier(), nullptr);
}

TEST_F(ZEBSettingsListInAppTests, AZizaziURLWithACustomRootShowsTheBundlesPage) {
    const std::string layout = pathUnderRoot(ZEBAppLayoutBundlePath);
    fs::create_directories(fs::path(layout).parent_path());
    fs::copy(KQ_TEST_PANE_BUNDLE, layout, fs::copy_options::recursive);
    ASSERT_TRUE(list());
    app->processURLAnimatedFromSearch("zizazi:root=APP_LAYOUT_ID", false, false);
    runUntilIdle();
    auto pages = app->settingsController()->viewControllers();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back()->className(), "ZEBFixturePaneController");
}

TEST_F(ZEBSettingsListInAppTests, ThePaymentPaneIsRenamedOnTheMainQueueWhenTheRegionAnswerArrives) {
    kq::detail::ClassRegistrar registrar(FakeAgentConnection::kqClass(), &makeFake);
    FakeAgentConnection::pending.clear();
    const std::string folder = pathUnderRoot(ZEBWatchPaneFolder) + "/Ledgra.bundle";
    fs::create_directories(folder);
    KQPlist::write(KQDictionary{{KQBundleIdentifierKey, std::string("com.orvane.VeskaLedgraZizaziSettings")},
                                {KQBundleDisplayNameKey, std::string("Pay")},
                                {KQBundleExecutableKey, std::string("libPane.so")},
                                {KQPrincipalClassKey, std::string("PaneController")},
                                {KQBundleKindKey, std::string(KQBundleKindPane)}},
                   folder + "/Bundle.plist", KQPlistFormat::XML);
    writeFile(folder + "/libPane.so", std::string("elf"));
    KQUserDefaults::standardUserDefaults()->setObjectForKey(false, "ledgraRegistrationSupportedInRegion");
    auto settings = list();
    settings->reloadSpecifiers();
    auto row = settings->specifierForID("com.orvane.VeskaLedgraZizaziSettings");
    ASSERT_EQ(row->identifier(), "com.orvane.VeskaLedgraZizaziSettings");
    EXPECT_EQ(row->name(), "Wallet") << "the stored NO names it at once";
    ASSERT_FALSE(FakeAgentConnection::pending.empty());
    // The agent answers on its own queue.
    auto answer = FakeAgentConnection::pending.back();
    KQQueue::global()->async([answer] { answer(true); });
    runUntilIdle();
    EXPECT_EQ(settings->specifierForID("com.orvane.VeskaLedgraZizaziSettings")->name(), "Wallet and Pay");
    FakeAgentConnection::pending.clear();
}

}  // namespace
