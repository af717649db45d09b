/*
 * Checks the map from each setup page to the page that follows it, which pathmateFlowMapping()
 * puts together from a built-in order, the active watch, the camera-testing setting and the setup
 * bundles on disk. A test first puts the registry, preferences, bundle folder or mapping plist in
 * place and only then asks for the mapping. A change made after one call shows up in the next, so
 * some tests ask twice and compare. Results are read as single steps from a page to its successor,
 * and the log tells why a bundle was skipped.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include <filesystem>
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

// A stub page that another part of the app builds; registered by name. The
// finished page is one of the engine tests' stub pages in this binary.
class ZEBSOSController : public KQObject {
    KQ_CLASS(ZEBSOSController, KQObject)
};
KQ_REGISTER_CLASS(ZEBSOSController)

namespace {

// Points the main bundle at an app folder under the test root, so a plist written by
// writeMappings() lands in the bundle that the code under test sees as its own.
class ZEBSetupPageOrderTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base set-up goes first because the app path below is taken under the root it
        // provides.
        KQTestEnvironment::SetUp();
        const std::string app = pathUnderRoot("Applications/Zizazi.app");
        std::filesystem::create_directories(app);
        KQBundle::setMainBundle(KQBundle::bundleWithPath(app));
    }
    void TearDown() override {
        // The main bundle is set through a static call and would outlive the test, so it is
        // cleared before the base class takes the root down.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // Copies fixture bundle A or B into the setup bundle folder as `entry`.
    std::string installBundle(char letter, const std::string& entry) {
        // The constant is a path inside the root. It is resolved for the disk work here, while the
        // returned path stays unresolved, which is the form a mapping item's bundlePath has.
        const std::string folder = KQRoot::resolve(ZEBSetupBundlesFolder);
        // An existing folder is no error here, so a test can install several bundles in turn.
        std::filesystem::create_directories(folder);
        // A bundle is a directory, hence the recursive copy. No overwrite option is given, so an
        // entry name can be used once per test.
        std::filesystem::copy(std::string(ZEB_SETUP_FIXTURES) + "/ZEBSetupFixture" + letter + ".bundle", folder + "/" + entry,
                              std::filesystem::copy_options::recursive);
        return std::string(ZEBSetupBundlesFolder) + entry;
    }
    // Wraps the items in a dictionary under the key "items". Call it before asking for the
    // mapping, since the plist is read from the main bundle set in SetUp().
    void writeMappings(const KQArray& items) {
        writeFile("Applications/Zizazi.app/SetupBundleMappings.plist",
                  *KQPlist::dataFromValue(KQDictionary{{"items", items}}, KQPlistFormat::XML));
    }
    // Gives the successor's class name, or "(end)" when the page has no entry. That covers both
    // the last page of the flow and a page left out of the current variant, so "(end)" alone does
    // not tell the two apart.
    static std::string next(const ZEBPathmateFlowMapping& mapping, const std::string& page) {
        auto it = mapping.find(page);
        return it == mapping.end() ? "(end)" : it->second.className;
    }
};

// With no watch, bundles or preferences, what remains is the built-in order. It is not one single
// chain: two pages may lead to the same one, as the Tockset page and the migration hold page both
// lead to the finished page.
TEST_F(ZEBSetupPageOrderTests, BuiltInOrderWithoutBundles) {
    auto mapping = ZEBSetupController::pathmateFlowMapping();
    EXPECT_EQ(mapping.size(), 35u) << "no watch: the older SOS page replaces the current one";
    // Both SOS pages are listed because one slot, between payment and Tidora, takes just one of
    // them. Here the legacy page has it, so ZEBSOSController has no entry and reads "(end)".
    const std::pair<const char*, const char*> rows[] = {
        {"ZEBResetWatchNoticeViewController", "ZEBTrovikCaptureViewController"},
        {"ZEBTrovikCaptureViewController", "ZEBInitialProperyExchangeViewController"},
        {"ZEBInternalUserStudyViewController", "ZEBLOCTOptinViewController"},
        {"ZEBLOCTOptinViewController", "ZEBLocationOptinViewController"},
        {"ZEBPasscodeAdvancedViewController", "ZEBUnlockPlaceholderViewController"},
        {"ZEBPasscodeCreateViewController", "ZEBHealthChoiceViewController"},
        {"ZEBPathmateWristSelectionController", "ZEBTermsConditionsController"},
        {"ZEBHealthGoalViewController", "ZEBLaurexChoiceViewController"},
        {"ZEBPaymentSetupController", "ZEBLegacySOSController"},
        {"ZEBLegacySOSController", "ZEBTidoraChoiceViewController"},
        {"ZEBSOSController", "(end)"},
        {"ZEBRestoreSelectionViewController", "ZEBInitialProperyExchangeViewController"},
        {"ZEBTocksetAppsChoiceViewController", "ZEBSetupFinishedViewController"},
        {"ZEBMigrationHoldScreenViewController", "ZEBSetupFinishedViewController"},
        {"ZEBSetupFinishedViewController", "(end)"},
    };
    for (const auto& [page, after] : rows) EXPECT_EQ(next(mapping, page), after) << page;
    EXPECT_EQ(mapping["ZEBTocksetAppsChoiceViewController"].pageClass, KQClass::named("ZEBSetupFinishedViewController"));
    // The comparison above would also hold for two null classes, so the class itself has to be
    // shown to exist.
    EXPECT_NE(KQClass::named("ZEBSetupFinishedViewController"), nullptr);
    EXPECT_EQ(mapping["ZEBOrvaneIDSkippedBenefitsViewController"].pageClass,
              KQClass::named("ZEBInternalUserStudyViewController"))
        << "the internal study's page is found by name";
    // Nothing created the bundle folder in this test. The failed scan is logged and the built-in
    // order stands.
    EXPECT_TRUE(log().contains("Failed to scan SetupBundle path"));
}

// Builds on the app fixture because the test needs a running app object that keeps a watch of its
// own.
class ZEBSetupPageOrderAppTests : public ZEBAppTest {};

// The SOS variant follows the watch the app object keeps, not whichever record the registry flags active.
TEST_F(ZEBSetupPageOrderAppTests, TheSOSVariantFollowsTheAppObjectsActiveWatch) {
    // This watch has no capabilities, so it stands for the legacy SOS page when the registry's
    // choice is used.
    VXTestRegistryDevice plain;
    plain.pairingID = KQUUID::random();
    registry = VXTestRegistry::initListeningWithDevice(plain);
    VXTestRegistryDevice current;
    current.name = "Current";
    // Not flagged active, so that the app's choice and the registry's choice differ. If they
    // agreed, the test could not tell which one decides.
    current.active = false;
    current.capabilities = {ZEBCapabilityCurrentSOS};
    const KQUUID id = registry->addDevice(current);
    launch();
    app->updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(id));
    ASSERT_TRUE(app->activeWatch());
    EXPECT_EQ(ZEBSetupController::pathmateFlowMapping()["ZEBPaymentSetupController"].className, "ZEBSOSController");
    // With nothing kept, the choice falls back to the plain watch, and the same call now gives the
    // legacy page.
    app->updateActiveWatch(nullptr);
    EXPECT_EQ(ZEBSetupController::pathmateFlowMapping()["ZEBPaymentSetupController"].className, "ZEBLegacySOSController")
        << "without a kept watch: the registry's active one";
}

// Takes the mapping twice: first for a watch with the current SOS capability, then with camera
// testing switched on as well.
TEST_F(ZEBSetupPageOrderTests, VariantsFollowTheActiveWatchAndCameraTesting) {
    auto registry = VXTestRegistry::init();
    registry->addDevice("Watch", {ZEBCapabilityCurrentSOS});
    registry->startListening();
    auto mapping = ZEBSetupController::pathmateFlowMapping();
    EXPECT_EQ(next(mapping, "ZEBPaymentSetupController"), "ZEBSOSController");
    // The current SOS page has taken over the legacy page's slot, including its successor, and the
    // legacy page loses its entry.
    EXPECT_EQ(next(mapping, "ZEBSOSController"), "ZEBTidoraChoiceViewController");
    EXPECT_EQ(next(mapping, "ZEBLegacySOSController"), "(end)");
    EXPECT_EQ(next(mapping, "ZEBTrovikCaptureViewController"), "ZEBInitialProperyExchangeViewController");

    // Both the internal install and the testing ID are set before the second mapping is built.
    // ZEBTrovikCaptureViewController, which led to the property exchange a moment ago, then leads
    // to the study page.
    KQDeviceTesting::setInternalInstall(true);
    KQUserDefaults::standardUserDefaults()->setObjectForKey(3, "ZEBCameraUserTestingID");
    mapping = ZEBSetupController::pathmateFlowMapping();
    for (const char* page : {"ZEBTrovikCaptureViewController", "ZEBPathmateWristSelectionController",
                             "ZEBCrownOrientationChoiceViewController"})
        EXPECT_EQ(next(mapping, page), "ZEBInternalUserStudyViewController") << page;
}

TEST_F(ZEBSetupPageOrderTests, UnmappedBundlesAreAppendedInListingOrderAndSeenWhenInstalledLater) {
    // The folder exists but is empty, so the scan has nothing to add and the Tockset page still
    // leads straight to the finished page.
    std::filesystem::create_directories(KQRoot::resolve(ZEBSetupBundlesFolder));
    auto mapping = ZEBSetupController::pathmateFlowMapping();
    EXPECT_EQ(next(mapping, "ZEBTocksetAppsChoiceViewController"), "ZEBSetupFinishedViewController");

    // The number prefixes list B before A, against the order of the fixture letters, so the result
    // shows that the entry names set the order.
    installBundle('B', "1-B.bundle");
    installBundle('A', "2-A.bundle");
    // A plain file among the bundles is logged and passed over, and the two real bundles are still
    // added.
    writeFile(std::string(ZEBSetupBundlesFolder) + "3-junk", "not a bundle");
    mapping = ZEBSetupController::pathmateFlowMapping();
    // Appended pages go in just before the finished page, giving Tockset, B, A, finished.
    EXPECT_EQ(next(mapping, "ZEBTocksetAppsChoiceViewController"), "ZEBSetupFixturePageB");
    EXPECT_EQ(next(mapping, "ZEBSetupFixturePageB"), "ZEBSetupFixturePageA");
    EXPECT_EQ(next(mapping, "ZEBSetupFixturePageA"), "ZEBSetupFinishedViewController");
    EXPECT_NE(mapping["ZEBSetupFixturePageB"].pageClass, nullptr);
    EXPECT_TRUE(log().contains("Adding controller (ZEBSetupFixturePageB/com.orvane.test.setupB) to end of Setup flow"));
    EXPECT_TRUE(log().contains("Error: Mapping Bundle was missing required fields... bundle:(3-junk)"));
}

// One complete item and one without an identifier show the two ways into the flow: placement by
// the plist, and appending from the folder.
TEST_F(ZEBSetupPageOrderTests, MappedBundlesAreInsertedOnceAndIncompleteItemsSkipped) {
    const std::string a = installBundle('A', "A.bundle");
    const std::string b = installBundle('B', "B.bundle");
    writeMappings(KQArray{
        KQDictionary{{"bundlePath", a},
                     {"precedingControllerClass", "ZEBLocationOptinViewController"},
                     {"nextControllerClass", "ZEBSetupFinishedViewController"},
                     {"bundleIdentifier", "com.orvane.test.setupA"}},
        // No identifier: skipped here, then appended from the folder.
        KQDictionary{{"bundlePath", b},
                     {"precedingControllerClass", "ZEBDictationOptinViewController"},
                     {"nextControllerClass", "ZEBSetupFinishedViewController"}},
    });
    auto mapping = ZEBSetupController::pathmateFlowMapping();
    // The inserted page leads to the item's own next class. The fitness route page, which
    // otherwise follows the location page, is no longer its successor.
    EXPECT_EQ(next(mapping, "ZEBLocationOptinViewController"), "ZEBSetupFixturePageA");
    EXPECT_EQ(next(mapping, "ZEBSetupFixturePageA"), "ZEBSetupFinishedViewController");
    EXPECT_EQ(next(mapping, "ZEBDictationOptinViewController"), "ZEBDiagnosticsOptinViewController");
    EXPECT_EQ(next(mapping, "ZEBTocksetAppsChoiceViewController"), "ZEBSetupFixturePageB");
    // The folder scan meets bundle A again. It is already placed by its identifier, so it is
    // logged and not added a second time.
    EXPECT_TRUE(log().contains("Skipped adding mini-flow step (ZEBSetupFixturePageA/com.orvane.test.setupA)"));
    // The log line for the incomplete item carries its fields, which lets one find the entry in
    // the plist.
    EXPECT_TRUE(log().contains("precedingControllerClass:(ZEBDictationOptinViewController)"));
}

TEST_F(ZEBSetupPageOrderTests, UnsafeOrDanglingMappingItemsAreRefused) {
    const std::string a = installBundle('A', "A.bundle");
    // The same bundle outside the setup folders, reached by a climbing path.
    std::filesystem::create_directories(pathUnderRoot("tmp"));
    // The bundle really exists at the climbing path's target, so its absence from the flow cannot
    // come from a missing folder.
    std::filesystem::copy(std::string(ZEB_SETUP_FIXTURES) + "/ZEBSetupFixtureB.bundle", pathUnderRoot("tmp/B.bundle"),
                          std::filesystem::copy_options::recursive);
    // The first path starts with the setup folder but climbs out of it. The second bundle is in
    // the right folder, but its next page is in no flow.
    writeMappings(KQArray{
        KQDictionary{{"bundlePath", std::string(ZEBSetupBundlesFolder) + "../../../../../tmp/B.bundle"},
                     {"precedingControllerClass", "ZEBLocationOptinViewController"},
                     {"nextControllerClass", "ZEBSetupFinishedViewController"},
                     {"bundleIdentifier", "com.orvane.test.setupB"}},
        KQDictionary{{"bundlePath", a},
                     {"precedingControllerClass", "ZEBDictationOptinViewController"},
                     {"nextControllerClass", "ZEBNoSuchPageViewController"},
                     {"bundleIdentifier", "com.orvane.test.setupA"}},
    });
    auto mapping = ZEBSetupController::pathmateFlowMapping();
    EXPECT_EQ(next(mapping, "ZEBLocationOptinViewController"), "ZEBFitnessRouteOptinViewController");
    EXPECT_EQ(next(mapping, "ZEBDictationOptinViewController"), "ZEBDiagnosticsOptinViewController");
    EXPECT_EQ(mapping.count("ZEBSetupFixturePageB"), 0u);
    // Bundle A lies in the scanned folder and still is not appended, because its refused item
    // named its identifier. In the test before, the item without an identifier left its bundle
    // free to be appended.
    EXPECT_EQ(next(mapping, "ZEBTocksetAppsChoiceViewController"), "ZEBSetupFinishedViewController")
        << "both identifiers count as placed";
    EXPECT_TRUE(log().contains("Refusing setup bundle outside the setup bundle folders"));
    EXPECT_TRUE(log().contains("nextControllerClass:(ZEBNoSuchPageViewController)"));
}

}  // namespace
