#include <gtest/gtest.h>

#include "companion/settings/ZEBCoreScoutraIndexer.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "platform/settingskit/XTSettingsKitStrings.h"
#include "platform/ui/UXGraphics.h"

namespace fs = std::filesystem;

namespace {

class ZEBSettingsSearchTests : public ZEBSettingsListTestBase {
protected:
    std::shared_ptr<ZEBSettingsListController> shownList() {
        auto list = ZEBSettingsListController::init();
        list->loadViewIfNeeded();
        list->specifiers();
        runUntilIdle();
        return list;
    }
    std::vector<std::string> categories(const std::shared_ptr<ZEBSettingsListController>& list) {
        std::vector<std::string> out;
        for (const auto& section : list->scoutraResultsController()->sections()) out.push_back(section.category);
        return out;
    }
    // A bundle folder with a manifest under `folder`.
    void bundleAt(const std::string& folder, const std::string& name, const std::string& id) {
        const std::string path = pathUnderRoot(folder) + "/" + name + ".bundle";
        fs::create_directories(path);
        KQPlist::write(KQDictionary{{KQBundleIdentifierKey, id}}, path + "/Bundle.plist", KQPlistFormat::XML);
    }
};

TEST_F(ZEBSettingsSearchTests, TheIndexerHasTheAppsIdentifiersAndLeavesTwentyPagesOut) {
    auto indexer = ZEBCoreScoutraIndexer::sharedInstance();
    EXPECT_EQ(indexer->searchIndexIdentifier(), "com.orvane.Zizazi.SearchableIndex");
    EXPECT_EQ(indexer->scoutraIndexQueueIdentifier(), "com.orvane.Zizazi.scoutraIndexQueue");
    EXPECT_EQ(indexer->queue()->label(), "com.orvane.Zizazi.scoutraIndexQueue");
    EXPECT_EQ(indexer->searchableItemClassIdentifier(), "com.orvane.Zizazi");
    EXPECT_EQ(indexer->searchableItemAttributeSetClassIdenfitier(), "com.orvane.Zizazi.url");
    const auto excluded = indexer->blacklistedControllers();
    ASSERT_EQ(excluded.size(), 20u);
    EXPECT_EQ(excluded.front(), "ZEBLegalController");
    EXPECT_EQ(excluded.back(), "ZOLTExertionMetricSettingViewController");
    // Pages fed by the watch stay out of the index: the watch's profile list is one of them.
    auto row = [](const std::string& name, const std::string& detail) {
        auto made = XTSpecifier::init();
        made->setName(name);
        made->setIdentifier(name);
        made->setPropertyForKey(detail, XTDetailClassKey);
        return made;
    };
    const std::vector<XTSpecifierRef> rows{row("Profiles", "ZEBProfilesController"), row("Legal", "ZEBLegalController"),
                                           row("Brightness", "ZEBDisplayAndBrightnessController")};
    indexer->indexSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(rows, KQBundle::mainBundle(), "test", true, nullptr);
    std::vector<std::string> indexed;
    for (const auto& item : indexer->indexedItems())
        if (item.url.rfind("test:", 0) == 0) indexed.push_back(item.title);
    EXPECT_EQ(indexed, std::vector<std::string>{"Brightness"});
    indexer->deleteSpecifiersBundleWithURLPrefixWaitForCompletionCompletion(rows, KQBundle::mainBundle(), "test", true, nullptr);
}

TEST_F(ZEBSettingsSearchTests, ARowsTextsComeFromTheGeneralThenTheApplicationsFolderAndUnsafeNamesFromNeither) {
    bundleAt(ZEBSearchGeneralBundleRoot, "Both", "general.both");
    bundleAt(ZEBSearchApplicationsBundleRoot, "Both", "apps.both");
    bundleAt(ZEBSearchApplicationsBundleRoot, "AppsOnly", "apps.only");
    auto indexer = ZEBCoreScoutraIndexer::sharedInstance();
    auto parent = KQBundle::bundleWithPath(pathUnderRoot(ZEBSearchApplicationsBundleRoot) + "/AppsOnly.bundle");
    auto named = [](const std::string& name) {
        auto row = XTSpecifier::init();
        if (!name.empty()) row->setPropertyForKey(name, XTBundlePathKey);
        return row;
    };
    struct Case {
        const char* name;
        std::string identifier;  // of the bundle answered
    };
    const Case cases[] = {
        {"Both", "general.both"},
        {"AppsOnly", "apps.only"},
        {"Missing", KQBundle::mainBundle()->bundleIdentifier()},
        {"../Both", KQBundle::mainBundle()->bundleIdentifier()},
        {"", "apps.only"},  // no bundle name: the parent's
    };
    for (const auto& c : cases) {
        auto bundle = indexer->_bundleForSpecifierParentBundle(named(c.name), parent);
        ASSERT_TRUE(bundle) << c.name;
        EXPECT_EQ(bundle->bundleIdentifier(), c.identifier) << c.name;
    }
    // A bundle linked out of its folder is none of the folder's.
    const std::string outside = pathUnderRoot("/tmp") + "/Out.bundle";
    fs::create_directories(outside);
    KQPlist::write(KQDictionary{{KQBundleIdentifierKey, std::string("evil")}}, outside + "/Bundle.plist", KQPlistFormat::XML);
    fs::create_directory_symlink(outside, pathUnderRoot(ZEBSearchGeneralBundleRoot) + "/Linked.bundle");
    EXPECT_EQ(indexer->_bundleForSpecifierParentBundle(named("Linked"), parent)->bundleIdentifier(),
              KQBundle::mainBundle()->bundleIdentifier());
}

TEST_F(ZEBSettingsSearchTests, TheListIsIndexedAndResultsComeInListOrderWithMissingRowsLast) {
    startWatch();
    pane("Alpha", "com.example.alpha");
    auto list = shownList();
    auto search = list->scoutraSearchController();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->searchBar()->placeholder(), "Search");
    EXPECT_EQ(search->additionalSafeAreaInsets().top, 20);
    search->setSearchText("a");  // General, Privacy, Pairing, Passcode, App Layout, Alpha, Partner Edition, ...
    runUntilIdle();
    auto order = categories(list);
    ASSERT_GE(order.size(), 3u);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(list->indexOfSpecifierID(order[i - 1]), list->indexOfSpecifierID(order[i])) << order[i];
    EXPECT_EQ(list->searchResultsControllerSortCategory1SortCategory2(*list->scoutraResultsController(), "GONE", "GENERAL_LINK"), 1);

    search->setSearchText("ALPHA");
    runUntilIdle();
    EXPECT_EQ(categories(list), std::vector<std::string>{"com.example.alpha"});
    EXPECT_EQ(list->scoutraResultsController()->sections()[0].items[0].url, "zizazi:root=com.example.alpha");
}

// Rows the app list adds are indexed with the settings kit's bundle as their texts' parent: a row's search file
// without a bundle of its own is read from the kit, not from the app.
TEST_F(ZEBSettingsSearchTests, RowsTheAppListAddsTakeTheirSearchFileFromTheSettingsKit) {
    startWatch();
    const std::string kit = pathUnderRoot(XTSettingsKitBundlePath);
    fs::create_directories(kit);
    KQPlist::write(KQDictionary{{KQBundleIdentifierKey, std::string("com.kq.settingskit")}}, kit + "/Bundle.plist", KQPlistFormat::XML);
    KQPlist::write(KQDictionary{{"items", KQArray{KQDictionary{{XTTitleKey, std::string("Deep Row")}, {XTIDKey, std::string("DEEP")}}}}},
                   kit + "/ZedSearch.plist", KQPlistFormat::XML);
    auto list = shownList();
    auto row = XTSpecifier::init();
    row->setName("Zed");
    row->setIdentifier("com.example.zed");
    row->setPropertyForKey(std::string("ZedSearch"), XTSpecifierSearchPlistKey);
    list->insertContiguousSpecifiersForIndexing({row});
    runUntilIdle();
    list->scoutraSearchController()->setSearchText("Deep");
    runUntilIdle();
    EXPECT_EQ(categories(list), std::vector<std::string>{"com.example.zed"});
}

TEST_F(ZEBSettingsSearchTests, TheSearchKeyOpensTheSelectedResultAndANullRootClosesTheSearch) {
    startWatch();
    auto list = shownList();
    auto search = list->scoutraSearchController();
    search->setSearchText("General");
    runUntilIdle();
    EXPECT_TRUE(list->searchBarShouldEndEditing(*search->searchBar())) << "nothing selected";
    list->scoutraResultsController()->selectResult(0, 0);
    {
        KQLogCapture log;
        EXPECT_FALSE(list->searchBarShouldEndEditing(*search->searchBar()));
        EXPECT_TRUE(log.contains("[url absoluteString] -> zizazi:root=GENERAL_LINK"));
    }
    EXPECT_TRUE(search->isActive());
    list->searchResultsControllerDidSelectURL(*list->scoutraResultsController(), "zizazi:root=(null)&path=X");
    runUntilIdle();
    EXPECT_FALSE(search->isActive());
}

TEST_F(ZEBSettingsSearchTests, ACategoryIconFallsBackToTheMemoryCacheWhenTheIconServiceIsSilent) {
    startWatch();
    pane("Maps", "com.orvane.VeskaMapsZizaziSettings");
    auto list = shownList();
    auto cached = UXImage::imageWithDataScale({}, 2);
    UXGraphicsBeginImageContextWithOptions(GRSize{2, 2}, false, 1);
    cached = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    ZEBLinkCell::_iconCache().setObjectForKey(cached, "com.orvane.VeskaMaps");
    EXPECT_EQ(list->searchResultsControllerIconForCategory(*list->scoutraResultsController(), "com.orvane.VeskaMapsZizaziSettings"), cached);
    EXPECT_EQ(list->searchResultsControllerIconForCategory(*list->scoutraResultsController(), "NO_SUCH_ROW"), nullptr);
}

}  // namespace
