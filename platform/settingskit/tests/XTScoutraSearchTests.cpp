#include <gtest/gtest.h>

#include "platform/settingskit/XTLinkCell.h"
#include "platform/settingskit/XTScoutraSearch.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XTTestIndexer : public XTCoreScoutraIndexer {
    KQ_CLASS(XTTestIndexer, XTCoreScoutraIndexer)

public:
    std::vector<std::string> blacklistedControllers() const override { return {"XTHiddenPage"}; }
};

class XTScoutraSearchTests : public KQTestEnvironment {
protected:
    static XTSpecifierRef row(const std::string& id, const std::string& name, const std::string& detail = {}) {
        auto r = XTSpecifier::init();
        r->setIdentifier(id);
        r->setName(name);
        r->setCellType(XTCellType::Link);
        if (!detail.empty()) r->setPropertyForKey(detail, XTDetailClassKey);
        return r;
    }
    std::vector<std::string> search(const std::string& text) {
        std::vector<std::string> urls;
        bool done = false;
        XTCoreScoutraIndexer::sharedInstance<XTTestIndexer>()->topHitSearchForStringKeyboardLanguageFoundItemsHandlerCompletionHandler(
            text, "en", [&](const std::vector<XTScoutraItem>& items) {
                for (const auto& item : items) urls.push_back(item.url);
            },
            [&] { done = true; });
        runUntilIdle();
        EXPECT_TRUE(done);
        return urls;
    }
};

TEST_F(XTScoutraSearchTests, RowsAreFoundIgnoringCaseAndDiacriticsAndBlacklistedPagesNever) {
    auto indexer = XTCoreScoutraIndexer::sharedInstance<XTTestIndexer>();
    EXPECT_EQ(indexer, XTCoreScoutraIndexer::sharedInstance<XTTestIndexer>()) << "one per class";
    EXPECT_NE(std::static_pointer_cast<XTCoreScoutraIndexer>(indexer), XTCoreScoutraIndexer::sharedInstance<XTCoreScoutraIndexer>());
    EXPECT_FALSE(indexer->hasIndexed());
    indexer->reindexSpecifiersIfNeededBundleWithURLPrefixWaitForCompletionSetHasIndexedCompletion(
        {XTSpecifier::groupSpecifierWithName("Café group"), row("CAFE", "Café Settings"), row("HIDDEN", "Cafeteria", "XTHiddenPage"),
         row("SOUNDS", "Sounds")},
        nullptr, "zizazi", false, true, nullptr);
    runUntilIdle();
    EXPECT_TRUE(indexer->hasIndexed());
    EXPECT_EQ(search("cafe"), std::vector<std::string>{"zizazi:root=CAFE"});
    EXPECT_EQ(search("SOUND"), std::vector<std::string>{"zizazi:root=SOUNDS"});
    EXPECT_TRUE(search("nothing").empty());

    indexer->indexSpecifiersBundleWithURLPrefixWaitForCompletionCompletion({row("APP", "Cafe App")}, nullptr, "zizazi", true, nullptr);
    EXPECT_EQ(search("cafe").size(), 2u);
    indexer->deleteSpecifiersBundleWithURLPrefixWaitForCompletionCompletion({row("APP", "Cafe App")}, nullptr, "zizazi", true, nullptr);
    EXPECT_EQ(search("cafe"), std::vector<std::string>{"zizazi:root=CAFE"});
}

struct Delegate : XTScoutraSearchResultsControllerDelegate {
    void searchResultsControllerDidSelectURL(XTScoutraSearchResultsController&, const std::string& url) override { opened.push_back(url); }
    int64_t searchResultsControllerSortCategory1SortCategory2(XTScoutraSearchResultsController&, const std::string& a,
                                                             const std::string& b) override {
        return a > b ? -1 : a < b ? 1 : 0;  // reverse order
    }
    std::vector<std::string> opened;
};

struct Editing : XTSearchBarEditingDelegate {
    bool searchBarShouldEndEditing(UXSearchBar&) override {
        if (!results->hasSelectedResult()) return true;
        results->showSelectedSearchResult();
        return false;
    }
    void searchBarTextDidEndEditing(UXSearchBar&) override { ++ended; }
    std::shared_ptr<XTScoutraSearchResultsController> results;
    int ended = 0;
};

TEST_F(XTScoutraSearchTests, ResultsGroupByCategoryInTheDelegatesOrderAndTheSearchKeyOpensASelection) {
    auto results = XTScoutraSearchResultsController::init();
    auto delegate = std::make_shared<Delegate>();
    results->setDelegate(delegate);
    results->searchQueryStarted();
    results->searchQueryFoundItems({{"a1", "u:a1", "A"}, {"b1", "u:b1", "B"}, {"a2", "u:a2", "A"}});
    results->searchQueryCompleted();
    ASSERT_EQ(results->sections().size(), 2u);
    EXPECT_EQ(results->sections()[0].category, "B");
    EXPECT_EQ(results->sections()[1].items.size(), 2u);

    auto search = XTKeyboardNavigationSearchController::initWithSearchResultsController(results);
    auto editing = std::make_shared<Editing>();
    editing->results = results;
    search->setEditingDelegate(editing);
    search->searchBarSearchButtonClicked(*search->searchBar());
    EXPECT_EQ(editing->ended, 1) << "nothing selected: editing ends";
    results->selectResult(1, 1);
    search->searchBarSearchButtonClicked(*search->searchBar());
    EXPECT_EQ(delegate->opened, std::vector<std::string>{"u:a2"});
    EXPECT_EQ(editing->ended, 1);
}

}  // namespace
