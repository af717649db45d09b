/*
 * Tests the parts under the Dock page: the two app sources, the sort order of apps, the lazy icon
 * cell and the icon cache beneath it. The sources are loaded through load(), which also checks
 * that the answer comes once and on the main queue. An icon travels from the icon server to a cell
 * and then into the cache, which keeps it in memory and as a file. The cell tests follow that path
 * from the request on, while the cache tests store and read icons directly.
 */
#include <filesystem>
#include <set>

#include "../../tests/PaneTestSupport.h"
#include "../ZMKApp.h"
#include "../ZMKCell.h"
#include "../ZMKIconCache.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/testing/KQHostileInputs.h"
#include "platform/testing/KQTestWatchAppRegistry.h"
#include "platform/testing/QIWTestWorkspaceServer.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class DockPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        installPane(ZMK_TEST_PANE_RESOURCES, "com.orvane.internal.DockPaneSettings");
        workspace = QIWTestWorkspaceServer::init();
        workspace->startListening();
        installer = KQTestWatchAppRegistry::init();
        installer->startListening();
        icons = VeskaTestIconServer::init();
        icons->startListening();
    }
    void TearDown() override {
        icons->invalidate();
        installer->invalidate();
        workspace->invalidate();
        PaneTest::TearDown();
    }

    // Hiding is expressed as one more tag beside those passed in, so an app can be hidden and
    // still carry a tag that brings it back, as Maps does below.
    static QIWApplicationRef builtIn(const std::string& id, bool hidden = false, bool restricted = false,
                                     std::vector<std::string> tags = {}) {
        auto app = QIWApplication::initWithApplicationIdentifier(id);
        if (hidden) tags.push_back(QIWHiddenAppTag);
        app->setAppTags(std::move(tags));
        app->setAppState(QIWApplicationState::initWithRestrictedRemovedSystemApp(restricted, false));
        return app;
    }
    static KQValue installed(const std::string& container, bool shown) {
        auto info = KQTestWatchAppRegistry::appInfo(2, container, std::nullopt, 2, std::nullopt);
        info.set(KQValue(KQWatchAppInfoShowOnWatchKey), KQValue(shown));
        return KQValue(info);
    }
    // The lambda writes to locals by reference, so the wait must finish the load before this
    // returns. The count catches a source that answers twice or not at all.
    ZMKAppsByID load(ZMKAppDataProvider& provider) {
        ZMKAppsByID apps;
        int calls = 0;
        provider.loadAppsWithCompletion([&](ZMKAppsByID answer) {
            EXPECT_EQ(KQQueue::current(), KQQueue::main());
            ++calls;
            apps = std::move(answer);
        });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return apps;
    }
    static std::vector<std::string> keys(const ZMKAppsByID& apps) {
        std::vector<std::string> out;
        for (const auto& [id, app] : apps) out.push_back(id);
        return out;
    }
    // A row with its cell, as the dock list makes them.
    std::shared_ptr<ZMKCell> cellFor(const std::string& appID) {
        auto row = XTSpecifier::init();
        row->setName("App");
        // The identifier must be on the row before the refresh, since that is where the cell finds
        // which icon to ask for.
        row->setPropertyForKey(KQValue(appID), XTLazyIconAppID);
        auto cell = ZMKCell::init();
        cell->refreshCellContentsWithSpecifier(row, KQValue());
        rows.push_back(row);
        return cell;
    }

    std::shared_ptr<QIWTestWorkspaceServer> workspace;
    std::shared_ptr<KQTestWatchAppRegistry> installer;
    std::shared_ptr<VeskaTestIconServer> icons;
    std::vector<XTSpecifierRef> rows;
};

class Delegate : public ZMKAppDataProviderDelegate {
public:
    void dataProviderDidChange(ZMKAppDataProvider&) override { ++changes; }
    int changes = 0;
};

}  // namespace

TEST_F(DockPaneTest, RegistrySourceListsEligibleBuiltInAppsWithTheirNames) {
    // Two of the six remain. Mail is plain, and Maps is hidden but its tag overrules that. Home is
    // hidden without the tag, Camera is restricted, and the last two aren't in the table of known
    // apps: the match is exact, so a known identifier with a suffix doesn't count.
    workspace->setApplications({
        builtIn("com.orvane.VeskaMail"),
        builtIn("com.orvane.VeskaMaps", /*hidden*/ true, false, {"showInDockSettings"}),
        builtIn("com.orvane.VeskaHome", /*hidden*/ true),
        builtIn("com.orvane.VeskaCamera", false, /*restricted*/ true),
        builtIn("com.orvane.VeskaMaps.extra"),
        builtIn("com.example.notInTable"),
    });
    auto source = ZMKVeskaAppRegistryAppDataProvider::init();
    auto delegate = std::make_shared<Delegate>();
    source->setDelegate(delegate);
    auto apps = load(*source);
    EXPECT_TRUE(workspace->lastAskedForHidden());
    EXPECT_EQ(keys(apps), (Names{"com.orvane.VeskaMail", "com.orvane.VeskaMaps"}));
    EXPECT_EQ(apps["com.orvane.VeskaMaps"]->name(), "Maps");
    EXPECT_FALSE(apps["com.orvane.VeskaMaps"]->icon());
    EXPECT_EQ(ZMKVeskaAppRegistryAppDataProvider::_nameForWatchBundleID("com.orvane.VeskaHeartRhythm"), "ECG_APP_NAME");

    workspace->postApplicationsChanged();
    runUntilIdle();
    EXPECT_EQ(delegate->changes, 1);
    // A released source must stop listening: the notice posted after this leaves the count at 1.
    source.reset();
    workspace->postApplicationsChanged();
    runUntilIdle();
    EXPECT_EQ(delegate->changes, 1);
}

TEST_F(DockPaneTest, OtherDevelopersSourceListsShownAppsNamedAfterTheirPhoneApp) {
    KQApplicationTesting::installApplication("com.example.notes");
    KQApplicationWorkspaceTesting::setApplicationTypeAndName("com.example.notes", "User", "Notes Pro");
    KQApplicationTesting::installApplication("com.orvane.systemthing");
    KQApplicationWorkspaceTesting::setApplicationTypeAndName("com.orvane.systemthing", "System", "System Thing");
    // Each entry after the first fails for its own reason: the second isn't shown on the watch,
    // the third belongs to a system app, and the fourth names a phone app that isn't installed.
    KQDictionary answer;
    answer.set(KQValue("com.example.notes.watchapp"), installed("com.example.notes", true));
    answer.set(KQValue("com.example.notes.hidden"), installed("com.example.notes", false));
    answer.set(KQValue("com.orvane.systemthing.watchapp"), installed("com.orvane.systemthing", true));
    answer.set(KQValue("com.example.gone.watchapp"), installed("com.example.gone", true));
    installer->setInstalledApplications(answer);

    auto source = ZMKTocksetAppDataProvider::init();
    auto delegate = std::make_shared<Delegate>();
    source->setDelegate(delegate);
    auto apps = load(*source);
    EXPECT_EQ(keys(apps), (Names{"com.example.notes.watchapp"}));
    EXPECT_EQ(apps["com.example.notes.watchapp"]->name(), "Notes Pro");

    installer->postApplicationsUpdated();
    runUntilIdle();
    EXPECT_EQ(delegate->changes, 1);

    // No answer at all: an empty list, still on the main queue.
    installer->setInstalledApplications(std::nullopt);
    EXPECT_TRUE(load(*source).empty());
}

TEST_F(DockPaneTest, AppsSortByNameIgnoringCaseThenByIdentifier) {
    // These two names differ only in case, so the identifier decides and com.A comes before com.b.
    auto a = ZMKApp::appWithBundleIDNameIcon("com.b", "mail", nullptr);
    auto b = ZMKApp::appWithBundleIDNameIcon("com.A", "Mail", nullptr);
    auto c = ZMKApp::appWithBundleIDNameIcon("com.c", "Maps", nullptr);
    EXPECT_EQ(b->compare(*a), -1);
    EXPECT_EQ(a->compare(*b), 1);
    // "mail" against "Maps" is settled at the third letter, i before p. By byte value the capital
    // M would come first.
    EXPECT_EQ(a->compare(*c), -1);
    EXPECT_EQ(a->compare(*a), 0);
    // Names sort in the user's language: an accented capital beside its letter, not after z.
    auto eclair = ZMKApp::appWithBundleIDNameIcon("com.e", "\xC3\x89" "clair", nullptr);
    auto zoo = ZMKApp::appWithBundleIDNameIcon("com.z", "zoo", nullptr);
    auto eddy = ZMKApp::appWithBundleIDNameIcon("com.d", "eddy", nullptr);
    // Compared by bytes this would come out the other way, as 0xC3 is greater than the code of z.
    EXPECT_EQ(eclair->compare(*zoo), -1);
    EXPECT_EQ(eddy->compare(*eclair), 1) << "\xC3\xA9" "c before ed";
}

TEST_F(DockPaneTest, CellAsksOnceByScaleAndStoresTheIconInBothLayers) {
    // The icon variant asked for follows the screen scale: 47 at 2x and 48 at 3x.
    for (auto [scale, variant] : {std::pair{2.0, 47}, std::pair{3.0, 48}}) {
        UXScreenTesting::configureMainScreen({375, 667}, scale);
        // Each round has its own identifier, so the second isn't answered from the icon cached by
        // the first.
        std::string id = "com.example.scale" + std::to_string(variant);
        icons->setIcon(id, variant, VeskaTestIconServer::solidIcon(29, scale));
        icons->setHoldsAnswers(true);
        auto cell = cellFor(id);
        EXPECT_EQ(cell->icon(), XTTableCell::blankIcon());
        EXPECT_FALSE(cell->getLazyIcon());
        runUntilIdle();
        EXPECT_TRUE(cell->requestInProgress());
        EXPECT_EQ(icons->requestCount(), 1u) << "one fetch per cell at a time";
        icons->setHoldsAnswers(false);
        icons->releaseHeld();
        runUntilIdle();
        EXPECT_FALSE(cell->requestInProgress());
        ASSERT_TRUE(cell->icon() && cell->icon()->bitmap());
        EXPECT_EQ(cell->icon()->scale(), scale);
        auto asked = icons->requests().back();
        EXPECT_EQ(asked.variant, variant);
        EXPECT_EQ(asked.timeout, 60);
        EXPECT_TRUE(std::filesystem::exists(ZMKIconCache::_pathForIconName(id)));
        // A second cell for the same identifier gets the very same image, and the request count
        // stays at 1.
        EXPECT_EQ(cellFor(id)->getLazyIcon(), cell->icon()) << "from memory";
        EXPECT_EQ(icons->requestCount(), 1u);
        // A new server starts its request count at 0, which the exact counts of the next round
        // need.
        icons->invalidate();
        icons = VeskaTestIconServer::init();
        icons->startListening();
    }
}

TEST_F(DockPaneTest, AFailedFetchOnlyClearsTheFlagAndTheNextAsksAgain) {
    // The server has no icon for this name, so the fetch fails. If the flag stayed up, no later
    // fetch could start and the count would stop at 1.
    auto cell = cellFor("com.example.none");
    runUntilIdle();
    EXPECT_FALSE(cell->requestInProgress());
    EXPECT_EQ(cell->icon(), XTTableCell::blankIcon());
    EXPECT_FALSE(cell->getLazyIcon());
    runUntilIdle();
    EXPECT_EQ(icons->requestCount(), 2u);
}

TEST_F(DockPaneTest, AReopenedPaneShowsTheFileIconAtOnceAndStillAsksTheWatch) {
    auto icon = VeskaTestIconServer::solidIcon(29, 2, 0xff00ff00u);
    ASSERT_TRUE(std::filesystem::create_directories(ZMKIconCache::_path()));
    ASSERT_TRUE(KQBitmapWriteToFile(icon, ZMKIconCache::_pathForIconName("com.example.disk")));
    auto cell = cellFor("com.example.disk");
    ASSERT_TRUE(cell->icon() && cell->icon()->bitmap());
    EXPECT_EQ(*cell->icon()->bitmap(), icon) << "the file's icon as the placeholder";
    EXPECT_EQ(ZMKIconCache::sharedIconCache()->memoryCount(), 0u) << "a file's icon is not put in memory";
    runUntilIdle();
    EXPECT_EQ(icons->requestCount(), 1u);
}

TEST_F(DockPaneTest, MemoryLayerHoldsFiftyIconsAndFilesOutliveIt) {
    auto cache = ZMKIconCache::init();
    auto icon = UXImage::imageWithBitmap(std::make_shared<KQBitmap>(VeskaTestIconServer::solidIcon(2, 1)));
    // More icons go in than memory holds. The oldest leave first, so app0 is gone and app59 stays.
    for (int i = 0; i < 60; ++i) cache->setIconForName(icon, "app" + std::to_string(i));
    runUntilIdle();
    EXPECT_EQ(cache->memoryCount(), ZMKIconCache::kMemoryLimit);
    EXPECT_FALSE(cache->iconForNameFallBackToPersistentStoreIfNecessary("app0", false));
    EXPECT_TRUE(cache->iconForNameFallBackToPersistentStoreIfNecessary("app59", false));
    auto reopened = ZMKIconCache::init();
    // A new cache has an empty memory, so app0 can only come from its file. The next line shows
    // that reading the file didn't put the icon in memory.
    EXPECT_TRUE(reopened->iconForNameFallBackToPersistentStoreIfNecessary("app0", true));
    EXPECT_FALSE(reopened->iconForNameFallBackToPersistentStoreIfNecessary("app0", false));
    EXPECT_FALSE(reopened->iconForNameFallBackToPersistentStoreIfNecessary("missing", true));
}

TEST_F(DockPaneTest, HostileIconNamesNeverLeaveTheCacheFolder) {
    auto cache = ZMKIconCache::init();
    auto icon = UXImage::imageWithBitmap(std::make_shared<KQBitmap>(VeskaTestIconServer::solidIcon(2, 1)));
    // The explicit length keeps the zero byte inside the name. "a/b" and "a%2Fb" would collide if
    // the slash were escaped but the percent sign were not, and 600 characters is more than common
    // file systems allow for one name.
    std::vector<std::string> names = {"../../escape", "/abs/path", ".hidden", "..", ".", "", std::string("a\0b", 3),
                                      "a/b", "a%2Fb", std::string(600, 'x')};
    for (const auto& name : names) cache->setIconForName(icon, name);
    runUntilIdle();
    std::string folder = ZMKIconCache::_path();
    std::set<std::string> files;
    // Searches the whole test root and not just the cache folder, so a file that landed elsewhere
    // is found.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pathUnderRoot("/"))) {
        if (!entry.is_regular_file() || entry.path().extension() != ".iconbitmap") continue;
        EXPECT_EQ(entry.path().parent_path().string() + "/", folder) << entry.path();
        EXPECT_NE(entry.path().filename().string()[0], '.');
        files.insert(entry.path().filename().string());
    }
    // The files share one folder, so two names mapped to the same file would leave the set smaller
    // than the list of names.
    EXPECT_EQ(files.size(), names.size()) << "each name its own file";
    for (const auto& name : names) {
        EXPECT_TRUE(cache->iconForNameFallBackToPersistentStoreIfNecessary(name, false)) << "memory by plain name";
        // A new cache for each name, so memory can't answer and the name has to lead to the same
        // file again.
        EXPECT_TRUE(ZMKIconCache::init()->iconForNameFallBackToPersistentStoreIfNecessary(name, true));
    }
}
