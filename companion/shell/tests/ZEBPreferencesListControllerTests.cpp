/*
 * Exercises the preferences list and its link cells against a temporary file tree, a test device
 * registry and a test icon service. The list tests write pane bundles to disk, create a list, fill
 * its hook vectors and then ask for its rows. That order matters, because the rows are built on
 * the first request and kept. The cell tests bind a row to a cell and run the queued work, then
 * look at the cell's icon, the memory cache, the disk cache and the requests the service received.
 * Each fixture builds on KQTestEnvironment, which supplies the root folder, the log and the run
 * loop helpers used throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/shell/ZEBIconCachePrivacyHelper.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/settingskit/XTSettingsKitStrings.h"
#include "platform/ui/UXGraphics.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXApplication.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/settingskit/XTSearchModel.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreenTesting.h"

namespace fs = std::filesystem;

namespace {

// A list with the subclass hooks filled in.
class ZEBTestSettingsList : public ZEBPreferencesListController {
    KQ_CLASS(ZEBTestSettingsList, ZEBPreferencesListController)

public:
    // Setup runs once the object is fully constructed and owned by a shared_ptr. Called from a
    // base constructor instead, virtual hooks would not yet reach the overrides below. Tests
    // assign hardcoded and additional after this returns, so they must do so before anything asks
    // for rows.
    static std::shared_ptr<ZEBTestSettingsList> init() {
        auto list = std::shared_ptr<ZEBTestSettingsList>(new ZEBTestSettingsList());
        list->_initPreferencesList();
        return list;
    }
    std::vector<XTSpecifierRef> hardcodedSpecifiers() override { return hardcoded; }
    std::vector<XTSpecifierRef> additionalSpecifiers() override { return additional; }
    // The prefix makes it visible which names went through this hook. A pane without a display
    // name in NoName.bundle shows up as "L:NoName", while a pane with its own title keeps it
    // unchanged.
    std::optional<std::string> localizedPrefsStringForString(const std::string& name) override { return "L:" + name; }
    int64_t indexOfGeneralController() override { return generalIndex; }
    // Lets the will-become-active notification trigger a reload, which
    // BecomingActiveReloadsAndTellsTheSearchModel depends on.
    bool reloadsWhenBecomingActive() override { return true; }
    std::vector<XTSpecifierRef> hardcoded, additional;
    // Tests that select General set this to 1, since index 0 is taken by the app group header and
    // the first hardcoded row comes right after it.
    int64_t generalIndex = INT64_MAX;
    std::vector<std::string> shown;
};

// Without an id the name doubles as the identifier, so namedRow("Activity") can be looked up as
// "Activity".
XTSpecifierRef namedRow(const std::string& name, const std::string& id = {}) {
    auto row = XTSpecifier::init();
    row->setName(name);
    row->setCellType(XTCellType::Link);
    row->setIdentifier(id.empty() ? name : id);
    return row;
}

class ZEBPreferencesListControllerTests : public KQTestEnvironment {
protected:
    // Ends in a slash because callers append entry names by plain string concatenation.
    std::string paneFolder() const { return pathUnderRoot(ZEBWatchPaneFolder) + "/"; }
    // A pane bundle folder with a manifest and a stand-in executable.
    void pane(const std::string& entry, KQDictionary info, bool executable = true) {
        const std::string folder = paneFolder() + entry;
        fs::create_directories(folder);
        // The executable and the principal class are filled in just when the caller left them out,
        // so a test can supply its own. The kind is set regardless. The dictionary arrives by
        // value, so none of this touches the caller's copy.
        if (!info.contains(KQBundleExecutableKey)) info.set(KQBundleExecutableKey, std::string("libPane.so"));
        if (!info.contains(KQPrincipalClassKey)) info.set(KQPrincipalClassKey, std::string("PaneController"));
        info.set(KQBundleKindKey, std::string(KQBundleKindPane));
        KQPlist::write(info, folder + "/Bundle.plist", KQPlistFormat::XML);
        // The file name is read back from the manifest, which keeps the two in agreement even when
        // a test names its own executable. With executable false the manifest names a file that
        // does not exist, which is how NoCode.bundle is made.
        if (executable) writeFile(folder + "/" + info.get(KQBundleExecutableKey).stringValue(), std::string("elf"));
    }
    // Appends ".bundle" to the base, so a base of "Symbols.bundle" creates "Symbols.bundle.bundle"
    // and an empty base creates ".bundle". Tests wanting another extension rename the folder
    // afterwards.
    void simplePane(const std::string& base, const std::string& id, const std::string& title) {
        pane(base + ".bundle", {{KQBundleIdentifierKey, id}, {KQBundleDisplayNameKey, title}});
    }
    // Groups are written as their identifier in brackets and other rows as their name, so a single
    // vector comparison covers the order, the grouping and the titles together.
    static std::vector<std::string> names(const std::vector<XTSpecifierRef>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row->isGroup() ? "[" + row->identifier() + "]" : row->name());
        return out;
    }
};

// Mixes entries that should give rows with entries that should not, then compares the complete
// list, so an unwanted row fails the test just as a missing one does.
TEST_F(ZEBPreferencesListControllerTests, PaneRowsAreSortedWithHardcodedRowsAfterTheAppGroup) {
    simplePane("Zoo", "com.example.zoo", "Zoo");
    simplePane("Cal", "com.example.calendar", "calendar");
    simplePane("Eclair", "com.example.eclair", "Éclair");
    // A missing display name here and an empty one on the next entry must be treated alike: both
    // fall back to the folder name without its extension, passed through the localizing hook.
    pane("NoName.bundle", {{KQBundleIdentifierKey, std::string("com.example.noname")}});
    pane("Empty.bundle", {{KQBundleIdentifierKey, std::string("com.example.empty")}, {KQBundleDisplayNameKey, std::string()}});
    simplePane("Symbols.bundle", "com.example.sym", "Symbols");
    // The contents stay a valid pane; just the name changes. If the row disappears, it is the
    // folder's extension that ruled it out and not its manifest. The ".hidden" and ".plugin"
    // renames below work the same way.
    fs::rename(paneFolder() + "Symbols.bundle.bundle", paneFolder() + "Symbols.dbgsym");
    simplePane("", "com.example.blank", "Blank");
    fs::rename(paneFolder() + ".bundle", paneFolder() + ".hidden");
    pane("NoID.bundle", {{KQBundleDisplayNameKey, std::string("No identifier")}});
    pane("NoCode.bundle", {{KQBundleIdentifierKey, std::string("com.example.nocode")}}, false);
    writeFile(paneFolder() + "stray.txt", std::string("not a bundle"));
    simplePane("Extra", "com.example.plugin", "Plugin");
    fs::rename(paneFolder() + "Extra.bundle", paneFolder() + "Extra.plugin");  // loadable, but not a pane's name
    // A link that leaves the pane folder gives no row either.
    fs::create_directories(pathUnderRoot("/var/elsewhere"));
    // The copy is a complete pane, so the symlink to it would give a row if the link's target were
    // not checked. It also repeats Zoo's identifier, and the expected list has Zoo once.
    fs::copy(paneFolder() + "Zoo.bundle", pathUnderRoot("/var/elsewhere/Outside.bundle"), fs::copy_options::recursive);
    fs::create_symlink(pathUnderRoot("/var/elsewhere/Outside.bundle"), paneFolder() + "Outside.bundle");

    auto list = ZEBTestSettingsList::init();
    list->hardcoded = {namedRow("Activity")};
    list->additional = {namedRow("More")};
    // Hook rows keep their places around the sorted panes: "Activity" follows the group header and
    // "More" comes last, although by name it would sort before "Zoo". The fallback names sort by
    // their localized form, so "L:Empty" lands after "Éclair".
    const auto rows = list->specifiers();
    // By the locale's collation: an accented letter sorts with its base letter.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"[ORVANE_APP_GROUP_ID]", "Activity", "calendar", "Éclair", "L:Empty",
                                                     "L:NoName", "Zoo", "More"}));
    auto zoo = list->specifierForID("com.example.zoo");
    ASSERT_NE(zoo, nullptr);
    EXPECT_EQ(zoo->cellType(), XTCellType::Link);
    // The stored path is relative to the pane folder and lacks the extension: "Zoo", not
    // "Zoo.bundle".
    EXPECT_EQ(zoo->propertyForKey(XTBundlePathKey).stringValue(), "Zoo");
    EXPECT_TRUE(zoo->propertyForKey(XTBundleIsControllerKey).boolValue());
    EXPECT_TRUE(zoo->propertyForKey(XTBundleHasIconKey).boolValue());
    EXPECT_EQ(zoo->propertyForKey(XTTableCellClassKey).stringValue(), "XTLinkCell");
    EXPECT_TRUE(log().contains("Skipping pane NoID.bundle"));
    EXPECT_TRUE(log().contains("Skipping pane NoCode.bundle"));
    EXPECT_TRUE(log().contains("Skipping pane Outside.bundle: it resolves outside the pane folder"));
    EXPECT_EQ(list->specifiers().size(), rows.size()) << "built once";
}

TEST_F(ZEBPreferencesListControllerTests, WithoutPaneFolderOrUnderSimOnlyTheRightRowsStay) {
    auto list = ZEBTestSettingsList::init();
    list->hardcoded = {namedRow("Hard")};
    list->additional = {namedRow("More")};
    // The pane folder has not been created at this point, and its absence must not cost the list
    // its header or its hook rows.
    EXPECT_EQ(names(list->specifiers()), (std::vector<std::string>{"[ORVANE_APP_GROUP_ID]", "Hard", "More"}));

    simplePane("Zoo", "com.example.zoo", "Zoo");
    // Set before the second list is created, with a valid pane now on disk. The expected result
    // shows that the setting removes the header, the hardcoded rows and the panes, and leaves the
    // additional rows.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "SuppressUIForSim");
    auto sim = ZEBTestSettingsList::init();
    sim->hardcoded = {namedRow("Hard")};
    sim->additional = {namedRow("More")};
    EXPECT_EQ(names(sim->specifiers()), (std::vector<std::string>{"More"}));
}

TEST_F(ZEBPreferencesListControllerTests, CapabilityKeysAreCopiedAndTheFilterDropsRows) {
    pane("Needs.bundle", {{KQBundleIdentifierKey, std::string("com.example.needs")},
                          {KQBundleDisplayNameKey, std::string("Needs")},
                          {XKTRequiredWatchCapabilitiesKey, KQArray{std::string("CAP-A")}},
                          {XTDataSourceClassKey, std::string("NeedsSource")}});
    // The value is a string where the other pane has an array. It is expected back as the same
    // string, so the manifest value is carried over without conversion or type checking.
    pane("Forbids.bundle", {{KQBundleIdentifierKey, std::string("com.example.forbids")},
                            {KQBundleDisplayNameKey, std::string("Forbids")},
                            {XKTForbiddenWatchCapabilitiesKey, std::string("as found")}});
    simplePane("Plain", "com.example.plain", "Plain");
    auto list = ZEBTestSettingsList::init();
    auto needs = list->specifierForID("com.example.needs");
    ASSERT_NE(needs, nullptr);
    EXPECT_EQ(needs->propertyForKey(XKTRequiredWatchCapabilitiesKey), KQValue(KQArray{std::string("CAP-A")}));
    EXPECT_EQ(needs->propertyForKey(XTDataSourceClassKey).stringValue(), "NeedsSource");
    EXPECT_EQ(list->specifierForID("com.example.forbids")->propertyForKey(XKTForbiddenWatchCapabilitiesKey).stringValue(),
              "as found");
    EXPECT_TRUE(list->specifierForID("com.example.plain")->propertyForKey(XKTRequiredWatchCapabilitiesKey).isNil());

    // Returning false drops the row. The check refuses a required list containing CAP-A, so
    // "Needs" goes, while "Forbids" and "Plain" have no such requirement and stay.
    XTSetCustomWatchCapabilityCheck([](const KQArray& required, const KQArray&) {
        return !required.contains(KQValue(std::string("CAP-A")));
    });
    // A second list is needed because the first has already built its rows and would not apply the
    // new check to them.
    auto filtered = ZEBTestSettingsList::init();
    EXPECT_EQ(names(filtered->specifiers()), (std::vector<std::string>{"[ORVANE_APP_GROUP_ID]", "Forbids", "Plain"}));
}

// Walks through the four combinations of watch capability and installed pane. Either condition
// alone is not enough for the row.
TEST_F(ZEBPreferencesListControllerTests, CarrierRowNeedsCellularWatchAndTheInternalPane) {
    struct Case {
        bool cellular, paneInstalled;
        bool row;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    installLibraryBundles();
    auto registry = VXTestRegistry::init();
    const KQUUID watch = registry->addDevice("Watch");
    registry->startListening();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cellular " << c.cellular << " pane " << c.paneInstalled);
        // Cleared for each case so that the log check further down cannot be satisfied by a line
        // from an earlier case.
        log().clear();
        registry->setCapabilities(watch, c.cellular ? std::set<std::string>{ZEBCapabilityCellularData} : std::set<std::string>{});
        // Delivers the capability change before the list is created, so that the rows are built
        // from this case's state.
        runUntilIdle();
        std::error_code ignored;
        // Removes what the previous case may have installed. The error code overload reports
        // failure through its argument instead of throwing.
        fs::remove_all(pathUnderRoot(ZEBInternalCarrierSettingsPane), ignored);
        if (c.paneInstalled) fs::create_directories(pathUnderRoot(ZEBInternalCarrierSettingsPane));
        auto list = ZEBTestSettingsList::init();
        auto rows = list->specifiers();
        auto carrier = list->specifierForID("CARRIER_SETTINGS");
        EXPECT_EQ(carrier != nullptr, c.row);
        // The flags are logged as digits. For a cellular watch without the pane the expected text
        // is "Cellular Capable: 1 Carrier Settings 0", and it is expected even in the cases that
        // give no row.
        EXPECT_TRUE(log().contains("Cellular Capable: " + std::to_string(int(c.cellular)) + " Carrier Settings " +
                                   std::to_string(int(c.paneInstalled))));
        if (carrier) {
            // This list has no panes and no hook rows, so the entry before the last is expected to
            // be the group header directly above the carrier row.
            EXPECT_TRUE(rows[rows.size() - 2]->isGroup());
            EXPECT_EQ(carrier->name(), "Carrier Settings");
            EXPECT_EQ(carrier->propertyForKey(XTSpecifierSearchPlistKey).stringValue(), "Carrier Settings");
            // The settings kit's own "CarrierSettings" image.
            auto icon = carrier->propertyForKey(XTIconImageKey).objectAs<UXImage>();
            ASSERT_TRUE(icon);
            EXPECT_FALSE(icon->isPlaceholder());
            // Loaded at the row icon's own scale. A different scale could select another
            // rendering, and the PNG comparison would then fail for the same image.
            auto kits = UXImage::imageFileNamedInBundleScale("CarrierSettings", XTSettingsKitBundle(), icon->scale());
            ASSERT_TRUE(kits);
            EXPECT_EQ(UXImagePNGRepresentation(icon), UXImagePNGRepresentation(kits));
        }
    }
}

TEST_F(ZEBPreferencesListControllerTests, TheCarrierRowOpensTheInternalPane) {
    auto registry = VXTestRegistry::init();
    const KQUUID watch = registry->addDevice("Watch");
    registry->startListening();
    registry->setCapabilities(watch, {ZEBCapabilityCellularData});
    runUntilIdle();
    // A recursive copy creates the destination folder but not its missing parents, so those have
    // to exist first. The carrier path itself is left for the copy to create.
    fs::create_directories(fs::path(pathUnderRoot(ZEBInternalCarrierSettingsPane)).parent_path());
    fs::copy(KQ_TEST_PANE_BUNDLE, pathUnderRoot(ZEBInternalCarrierSettingsPane), fs::copy_options::recursive);
    auto list = ZEBTestSettingsList::init();
    auto carrier = list->specifierForID("CARRIER_SETTINGS");
    ASSERT_NE(carrier, nullptr);
    // Unlike the empty folder that is enough to make the row appear, opening it needs a real
    // bundle, since the controller comes from that bundle's code.
    auto page = list->controllerForSpecifier(carrier);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->className(), "ZEBFixturePaneController");
}

TEST_F(ZEBPreferencesListControllerTests, SpecifierForBundleMatchesTheWholeLastComponent) {
    auto list = ZEBTestSettingsList::init();
    auto exact = namedRow("Exact");
    exact->setPropertyForKey(std::string("/Apps/com.example.app"), XTAppSettingsBundleIDKey);
    auto longer = namedRow("Longer");
    longer->setPropertyForKey(std::string("/Apps/com.example.app.extra"), XTAppSettingsBundleIDKey);
    // The longer path is placed first on purpose: a search by prefix or substring would stop there
    // and return the wrong row. Looking up "example" then confirms that part of the last component
    // does not match.
    list->additional = {longer, exact};
    EXPECT_EQ(list->specifierForBundle("com.example.app"), exact);
    EXPECT_EQ(list->specifierForBundle("example"), nullptr);
}

TEST_F(ZEBPreferencesListControllerTests, GeneralIsSelectedOnlyWhenNothingIsPresentedUnlessForced) {
    auto list = ZEBTestSettingsList::init();
    list->hardcoded = {namedRow("General")};
    auto navigation = UXNavigationController::initWithRootViewController(list);
    list->setRootNavigationController(navigation);
    list->generalIndex = 1;
    // Something has to be presented for the unforced call to be refused. The same state is kept
    // for the forced call, so the flag is the one difference between the two outcomes.
    navigation->topViewController()->presentViewControllerAnimatedCompletion(UXViewController::init(), false, nullptr);
    runUntilIdle();
    list->selectGeneralCategoryForcedShowController(false, false);
    EXPECT_FALSE(list->table()->indexPathForSelectedRow());
    list->selectGeneralCategoryForcedShowController(true, false);
    ASSERT_TRUE(list->table()->indexPathForSelectedRow());
    EXPECT_EQ(list->indexForIndexPath(*list->table()->indexPathForSelectedRow()), 1);

    // Not found: nothing happens, and the base hook says it wants overriding.
    auto base = ZEBPreferencesListController::init();
    base->selectGeneralCategoryForced(true);
    EXPECT_TRUE(log().contains("-[ZEBPreferencesListController indexOfGeneralController] should be overridden by subclasses"));
}

TEST_F(ZEBPreferencesListControllerTests, ViewDidAppearSelectsGeneralOnceAtRegularWidth) {
    auto list = ZEBTestSettingsList::init();
    list->hardcoded = {namedRow("General")};
    list->generalIndex = 1;
    auto navigation = UXNavigationController::initWithRootViewController(list);
    // The size class is overridden through the parent, so the list must already be the navigation
    // controller's child.
    navigation->setOverrideTraitCollectionForChildViewController(
        UXTraitCollection{.horizontalSizeClass = UXUserInterfaceSizeClass::Compact}, list);
    list->viewDidAppear(false);
    // An appearance at compact width must not use up the first load. If it did, the later
    // appearance at regular width would no longer select General.
    EXPECT_FALSE(list->didFirstLoad());
    navigation->setOverrideTraitCollectionForChildViewController(
        UXTraitCollection{.horizontalSizeClass = UXUserInterfaceSizeClass::Regular}, list);
    list->viewDidAppear(false);
    EXPECT_TRUE(list->didFirstLoad());
    ASSERT_TRUE(list->table()->indexPathForSelectedRow());
    // Clearing the selection by hand makes a repeated selection visible. Otherwise the row would
    // still be selected from the earlier call, and the last check could not tell the difference.
    list->table()->deselectRowAtIndexPathAnimated(*list->table()->indexPathForSelectedRow(), false);
    list->viewDidAppear(false);
    EXPECT_FALSE(list->table()->indexPathForSelectedRow()) << "once";
    runUntilIdle();
}

TEST_F(ZEBPreferencesListControllerTests, BecomingActiveReloadsAndTellsTheSearchModel) {
    simplePane("Zoo", "com.example.zoo", "Zoo");
    auto list = ZEBTestSettingsList::init();
    // Builds the rows while the pane still exists. Without this call the reload would have no old
    // Zoo row to compare with, and no removal to report to the search model.
    list->specifiers();
    fs::remove_all(paneFolder() + "Zoo.bundle");
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBPreferencesWillBecomeActiveNotification);
    EXPECT_EQ(list->specifierForID("com.example.zoo"), nullptr);
    // The comparison covers order as well as content: the reload of the app group is recorded
    // first, then the removal of the vanished pane's identifier.
    EXPECT_EQ(XTSearchModel::sharedInstance().records(),
              (std::vector<XTSearchModel::Record>{{XTSearchModel::Change::Reload, ZEBAppGroupID},
                                                    {XTSearchModel::Change::Remove, "com.example.zoo"}}));
}

TEST_F(ZEBPreferencesListControllerTests, OpeningAPaneRowShowsItsPrincipalClass) {
    fs::create_directories(paneFolder());
    fs::copy(KQ_TEST_PANE_BUNDLE, paneFolder() + "ZEBFixturePane.bundle", fs::copy_options::recursive);
    auto list = ZEBTestSettingsList::init();
    auto navigation = UXNavigationController::initWithRootViewController(list);
    auto row = list->specifierForID("com.kq.test.fixturepane");
    ASSERT_NE(row, nullptr);
    // Goes through the table's selection callback, as a tap would, instead of asking for the
    // controller directly. The navigation controller set up above is what receives the new page.
    list->tableViewDidSelectRowAtIndexPath(*list->table(), *list->indexPathForSpecifier(row));
    runUntilIdle();
    ASSERT_NE(navigation->topViewController(), list);
    EXPECT_EQ(navigation->topViewController()->className(), "ZEBFixturePaneController");
}

}  // namespace

// Placed between the two unnamed namespace blocks, at file scope. The class name still resolves
// here because members of an unnamed namespace are visible in the rest of their translation unit.
KQ_REGISTER_CLASS(ZEBTestSettingsList)

namespace {

class ZEBLinkCellTests : public KQTestEnvironment {
protected:
    // The base environment comes up first, and the device answer is in place before the icon
    // service starts. TearDown goes the other way and stops the service while the environment
    // still exists.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setAnswer(KQDeviceAnswerUniqueDeviceID, std::string("device-1"));
        icons = VeskaTestIconServer::init();
        icons->startListening();
    }
    void TearDown() override {
        icons->invalidate();
        KQTestEnvironment::TearDown();
    }
    // The identifier serves as the app's bundle identifier in the icon requests and as the key in
    // the memory cache. The icon flag marks the row as one that has an icon to load.
    static XTSpecifierRef appRow(const std::string& id) {
        auto row = namedRow(id, id);
        row->setPropertyForKey(true, XTBundleHasIconKey);
        return row;
    }
    // Makes a new cell on each call, so anything carried over between two calls comes from the
    // caches and not from the cell. Running until idle lets the load finish, so callers see the
    // final icon. Tests of the placeholder bind the cell themselves instead.
    std::shared_ptr<ZEBLinkCell> show(const XTSpecifierRef& row) {
        auto cell = ZEBLinkCell::init();
        cell->refreshCellContentsWithSpecifier(row, {});
        runUntilIdle();
        return cell;
    }
    std::shared_ptr<VeskaTestIconServer> icons;
};

TEST_F(ZEBLinkCellTests, TheServiceGetsTheVariantAndTimeOutAndAFailedAnswerCachesNothing) {
    icons->setIcon("com.example.app", 47, VeskaTestIconServer::solidIcon(29, 2));
    auto cell = show(appRow("com.example.app"));
    // Asserted, not just expected, because the lines below index the first request.
    ASSERT_EQ(icons->requests().size(), 1u);
    EXPECT_EQ(icons->requests()[0].variant, VeskaIconVariantForScale(ZEBLinkCell::scale()));
    EXPECT_EQ(icons->requests()[0].timeout, 60);
    ASSERT_NE(cell->icon(), nullptr);
    EXPECT_NE(cell->icon(), XTBlankIconImage());
    EXPECT_NE(ZEBLinkCell::_iconCache().objectForKey("com.example.app"), nullptr);
    show(appRow("com.example.app"));
    EXPECT_EQ(icons->requests().size(), 1u) << "the memory cache answers";

    // The service was given no icon for this identifier. The cell keeps the blank icon, and the
    // failure leaves no entry in memory or on disk that could later pass for a real icon.
    auto unknown = show(appRow("com.example.unknown"));
    EXPECT_EQ(unknown->icon(), XTBlankIconImage());
    EXPECT_EQ(ZEBLinkCell::_iconCache().objectForKey("com.example.unknown"), nullptr);
    EXPECT_FALSE(fileExists(ZEBIconCachePathForKey("com.example.unknown")));
}

TEST_F(ZEBLinkCellTests, SquareIconRowsAndPerformanceTestRowsNeverAskTheService) {
    auto square = appRow("com.example.square");
    square->setPropertyForKey(std::string("MissingSquareIcon"), ZEBSquareIconNameKey);
    auto cell = show(square);
    // The square icon's name replaces the row's identifier as the key, even though no such icon is
    // available.
    EXPECT_EQ(cell->iconKey(), "MissingSquareIcon");
    // Until its load has had its turn, a shipped square icon with nothing cached shows the kit's blank icon;
    // the load then puts the shipped one in the memory cache, which the next placeholder takes.
    auto shipped = appRow("com.orvane.reminders");
    shipped->setPropertyForKey(std::string("reminders"), ZEBSquareIconNameKey);
    // Bound by hand because show() would run the queue, and the checks below need the state before
    // the load.
    auto early = ZEBLinkCell::init();
    early->refreshCellContentsWithSpecifier(shipped, {});
    EXPECT_EQ(early->blankIcon(), XTBlankIconImage());
    EXPECT_EQ(early->icon(), XTBlankIconImage());
    runUntilIdle();
    auto loaded = ZEBLinkCell::_iconCache().objectForKey("reminders");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->size(), (GRSize{29, 29}));
    // Compares pointers: the placeholder is the very image held in the memory cache, not an equal
    // copy.
    EXPECT_EQ(early->blankIcon(), loaded);

    UXApplication::sharedApplication()->_setLaunchedToTest(true);
    auto test = show(appRow("com.orvane.foobar.ppt.row"));
    EXPECT_NE(test->icon(), XTBlankIconImage()) << "a drawn colour";
    // The flag lives on the shared application object, so it is put back to keep later cells from
    // getting drawn colours.
    UXApplication::sharedApplication()->_setLaunchedToTest(false);
    // Counted over the whole test, so it covers the missing icon, the shipped icon and the
    // performance test row together.
    EXPECT_EQ(icons->requestCount(), 0u);
}

TEST_F(ZEBLinkCellTests, AnIconCacheFolderThatCannotBeMadeIsLoggedAndTheIconStaysInMemory) {
    KQLogCapture capture;
    // A plain file occupies the path where the cache folder belongs, so creating the folder fails.
    // The capture above is already in place to catch the message.
    writeFile(pathUnderRoot("/var/owner/Library/Caches/ZizaziIconCache"), std::string("a file, not a folder"));
    // An app no other test shows: its icon is loaded, not taken from the process's memory cache.
    const std::string app = "com.example.folderless";
    icons->setIcon(app, VeskaIconVariantForScale(ZEBLinkCell::scale()), VeskaTestIconServer::solidIcon(29, 2));
    show(appRow(app));
    runUntilQuiet(10);
    EXPECT_TRUE(capture.contains("Failed to create (")) << "the folder and the error are logged";
    EXPECT_NE(ZEBLinkCell::_iconCache().objectForKey(app), nullptr);
}

TEST_F(ZEBLinkCellTests, AnEvictedIconsPlaceholderComesFromDisk) {
    // The bound is inclusive, so the loop shows one app more than the cache holds: with a limit of
    // N the identifiers run from app0 to appN, which makes N + 1 entries. The first one shown is
    // expected to be pushed out of memory, while its file stays on disk.
    for (size_t i = 0; i <= ZEBLinkCell::kIconCacheCountLimit; ++i) {
        const std::string id = "com.example.app" + std::to_string(i);
        icons->setIcon(id, VeskaIconVariantForScale(ZEBLinkCell::scale()), VeskaTestIconServer::solidIcon(29, 2));
        show(appRow(id));
    }
    EXPECT_EQ(ZEBLinkCell::_iconCache().objectForKey("com.example.app0"), nullptr) << "evicted";
    EXPECT_TRUE(fileExists(ZEBIconCachePathForKey("com.example.app0")));
    auto cell = ZEBLinkCell::init();
    // No queued work runs between this call and the checks, so the icon seen here is the
    // placeholder taken from disk and not the result of a new load.
    cell->refreshCellContentsWithSpecifier(appRow("com.example.app0"), {});
    ASSERT_NE(cell->icon(), nullptr);
    EXPECT_NE(cell->icon(), XTBlankIconImage());
    ASSERT_NE(cell->icon()->bitmap(), nullptr);
    EXPECT_EQ(*cell->icon()->bitmap(), VeskaTestIconServer::solidIcon(29, 2));
    // Lets the load started by the binding finish before the fixture stops the icon service.
    runUntilIdle();
}

TEST_F(ZEBLinkCellTests, DisplayIconsAreAppIconRenderingsForTheScreenScale) {
    auto source = UXImage::imageWithBitmap(std::make_shared<KQBitmap>(VeskaTestIconServer::solidIcon(10, 1)));
    for (double screen : {2.0, 3.0}) {
        // Must come before the rendering, which takes its scale from the main screen. The source
        // is smaller than the result, so the image is really redrawn: 29 points give 58 pixels at
        // scale 2 and 87 at scale 3.
        UXScreenTesting::configureMainScreen({414, 896}, screen);
        auto icon = ZEBIconImageForDisplay(source);
        ASSERT_TRUE(icon && icon->bitmap());
        EXPECT_EQ(icon->scale(), screen);
        EXPECT_EQ(icon->bitmap()->width, uint32_t(29 * screen));
        EXPECT_EQ(icon->bitmap()->pixels[3], 0) << "the corner of an app icon";
        EXPECT_FALSE(icon->flipsForRightToLeftLayoutDirection());
    }
    // The redrawn image has to keep the source's right-to-left flag. The loop above covers the
    // opposite case, where an unflagged source stays unflagged.
    EXPECT_TRUE(ZEBIconImageForDisplay(UXImage::imageFlippedForRightToLeftLayoutDirection(source))
                    ->flipsForRightToLeftLayoutDirection());
    EXPECT_EQ(ZEBIconImageForDisplay(nullptr), nullptr);
}

}  // namespace
