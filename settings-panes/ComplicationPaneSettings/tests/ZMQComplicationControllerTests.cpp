#include <filesystem>

#include "../../tests/PaneTestSupport.h"
#include "../XTSpecifierComplication.h"
#include "../ZMQComplicationController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/complications/YDWSettingsManagerTesting.h"
#include "platform/testing/VeskaTestIconServer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using Seed = YDWSettingsManagerTesting::Seed;
using Stored = std::vector<std::pair<std::string, bool>>;

class ComplicationPaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(ZMQ_TEST_PANE_BUNDLE));
        icons = VeskaTestIconServer::init();
        icons->startListening();
    }
    void TearDown() override {
        page.reset();
        navigation.reset();
        icons->invalidate();
        PaneTest::TearDown();
    }
    void open(const std::optional<std::vector<Seed>>& seeds) {
        page.reset();
        navigation.reset();
        if (seeds) YDWSettingsManagerTesting::setDefinitions(*seeds);
        runUntilIdle();
        page = ZMQComplicationController::init();
        navigation = UXNavigationController::initWithRootViewController(page);
        page->view();
        page->viewWillAppear(false);
        page->table()->numberOfSections();  // the table asks for its rows
        runUntilIdle();
    }
    UXIndexPath pathOf(const std::string& id) { return *page->indexPathForSpecifier(page->specifierForID(id)); }
    UXTableViewCellEditingStyle styleOf(const std::string& id) {
        return page->tableViewEditingStyleForRowAtIndexPath(*page->table(), pathOf(id));
    }
    void commit(const std::string& id, UXTableViewCellEditingStyle style) {
        page->tableViewCommitEditingStyleForRowAtIndexPath(*page->table(), style, pathOf(id));
        runUntilIdle();
    }
    bool hasEditButton() { return page->navigationItem()->rightBarButtonItem() != nullptr; }
    Stored managerOrder() {
        Stored out;
        for (const auto& d : page->settingsManager()->complicationDefinitions())
            out.emplace_back(d->complicationIdentifier(), d->isActive());
        return out;
    }

    std::shared_ptr<VeskaTestIconServer> icons;
    std::shared_ptr<ZMQComplicationController> page;
};

}  // namespace

TEST_F(ComplicationPaneTest, IncludedThenOthersEachSortedByNameThenUnnamedByIdentifier) {
    open(std::vector<Seed>{
        {"z.unnamed", std::nullopt, true},
        {"b.lower", "banana", true},
        {"a.unnamed", std::nullopt, true},
        {"a.upper", "Apricot", true},
        {"c.off", "cherry", false},
        {"d.off", "Date", false},
    });
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "a.upper", "b.lower", "a.unnamed", "z.unnamed", "InactiveGroup", "c.off",
                                 "d.off"}));
    EXPECT_EQ(page->navigationItem()->title(), "Complications");
    EXPECT_EQ(page->specifierForID("InactiveGroup")->name(), "Do Not Include");
    EXPECT_EQ(page->groupSpecifiers().size(), 2u);
    EXPECT_TRUE(hasEditButton());
    auto row = page->specifierForID("b.lower");
    EXPECT_EQ(XTSpecifierComplication(*row)->complicationIdentifier(), "b.lower");
    EXPECT_TRUE(page->valueForSpecifier(row).boolValue());
    EXPECT_FALSE(page->valueForSpecifier(page->specifierForID("c.off")).boolValue());
}

TEST_F(ComplicationPaneTest, EveryDefinitionIncludedLeavesAnEmptyUntitledSecondGroup) {
    open(std::vector<Seed>{{"b", "B", true}, {"a", "A", true}});
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "a", "b", "InactiveGroup"}));
    EXPECT_EQ(page->specifierForID("InactiveGroup")->name(), "");
    EXPECT_TRUE(hasEditButton());
}

TEST_F(ComplicationPaneTest, WithoutSettingsOrDefinitionsOnlyTheFooterShowsUntilTheManagerReloads) {
    for (bool sentNothing : {true, false}) {
        SCOPED_TRACE(sentNothing ? "no settings" : "no definitions");
        if (sentNothing) YDWSettingsManagerTesting::removeSettings();
        open(sentNothing ? std::nullopt : std::optional<std::vector<Seed>>(std::vector<Seed>{}));
        EXPECT_EQ(ids(*page), (Names{"ActiveGroup"}));
        EXPECT_EQ(footer(*page, "ActiveGroup"), "None of your watch apps offer complications.");
        EXPECT_FALSE(hasEditButton());

        YDWSettingsManagerTesting::setDefinitions({{"a", "A", true}});
        runUntilIdle();
        EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "a", "InactiveGroup"})) << "rebuilt on the manager's reload";
        EXPECT_TRUE(hasEditButton());
        YDWSettingsManagerTesting::removeSettings();
        runUntilIdle();
    }
}

TEST_F(ComplicationPaneTest, IncludingMovesTheDefinitionToTheEndAndTheRowToTheEndOfTheFirstGroup) {
    open(std::vector<Seed>{{"x", "X", false}, {"a", "A", true}, {"y", "Y", false}, {"b", "B", true}});
    ASSERT_TRUE(page->specifierForID("x")->performSetter(KQValue(true)));
    runUntilIdle();
    EXPECT_EQ(managerOrder(), (Stored{{"a", true}, {"y", false}, {"b", true}, {"x", true}}));
    EXPECT_EQ(YDWSettingsManagerTesting::storedDefinitions(), managerOrder()) << "kept by the manager";
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "a", "b", "x", "InactiveGroup", "y"}));
}

TEST_F(ComplicationPaneTest, RemovingTheOnlyIncludedMovesItToTheFirstNotIncludedPlace) {
    open(std::vector<Seed>{{"x", "X", false}, {"m", "M", true}, {"y", "Y", false}});
    page->setEditingAnimated(true, false);
    EXPECT_EQ(styleOf("m"), UXTableViewCellEditingStyle::Delete);
    EXPECT_EQ(styleOf("x"), UXTableViewCellEditingStyle::Insert);
    EXPECT_EQ(page->tableViewEditingStyleForRowAtIndexPath(*page->table(), {1, 0}), UXTableViewCellEditingStyle::Insert);
    EXPECT_EQ(page->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*page->table(), pathOf("m")), "Remove");

    commit("m", UXTableViewCellEditingStyle::Delete);
    EXPECT_EQ(managerOrder(), (Stored{{"m", false}, {"x", false}, {"y", false}}));
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "InactiveGroup", "m", "x", "y"}));

    commit("y", UXTableViewCellEditingStyle::Insert);
    EXPECT_EQ(managerOrder(), (Stored{{"m", false}, {"x", false}, {"y", true}}));
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "y", "InactiveGroup", "m", "x"}));
    page->setActiveStateForSpecifierSave(false, page->specifierForID("y"), true);
    EXPECT_EQ(managerOrder(), (Stored{{"y", false}, {"m", false}, {"x", false}}));
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "InactiveGroup", "y", "m", "x"})) << "at the top until rebuilt";
}

TEST_F(ComplicationPaneTest, APositionOfTheNthDefinitionOfAState) {
    open(std::vector<Seed>{{"a", "A", true}, {"b", "B", false}, {"c", "C", true}, {"d", "D", false}});
    constexpr int64_t kNotFound = ZMQComplicationController::kNotFound;
    struct Case {
        int64_t n;
        bool active;
        int64_t position;
    } cases[] = {{0, true, 0}, {1, true, 2}, {2, true, 3}, {kNotFound, true, 3}, {0, false, 1}, {1, false, 3}, {5, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.active ? " included" : " not included"));
        EXPECT_EQ(page->findIndexOfNthComplicationWithActiveState(c.n, c.active), c.position);
    }
    EXPECT_EQ(page->findIndexOfComplicationWithIdentifier("c"), 2);
    EXPECT_EQ(page->findIndexOfComplicationWithIdentifier("missing"), kNotFound);
}

TEST_F(ComplicationPaneTest, ARowWhoseDefinitionLeftTheListMovesNothingAndStillReloads) {
    open(std::vector<Seed>{{"a", "A", true}, {"b", "B", false}});
    auto stale = page->specifierForID("a");
    // The watch's list changes under the shown rows, before the pane hears of it.
    YDWSettingsManagerTesting::setDefinitions({{"b", "B", false}, {"c", "C", false}});
    page->settingsManager()->reloadComplications();
    ASSERT_TRUE(stale->performSetter(KQValue(false)));
    EXPECT_EQ(managerOrder(), (Stored{{"b", false}, {"c", false}}));
    EXPECT_EQ(ids(*page), (Names{"ActiveGroup", "InactiveGroup", "b", "c"})) << "reloaded from the manager";

    YDWSettingsManagerTesting::setDefinitions({});
    runUntilIdle();
    XTSpecifierSetComplication(*stale, YDWComplicationDefinition::initWithIdentifier("a", "A", false, {}, {}));
    page->setActiveStateForSpecifierSave(true, stale, true);
    EXPECT_TRUE(managerOrder().empty()) << "an empty list moves nothing";
}

TEST_F(ComplicationPaneTest, IconsByScaleFromTheStandaloneAppFirstAskedUntilOneArrives) {
    for (auto [scale, variant] : {std::pair{2.0, 47}, std::pair{3.0, 48}}) {
        SCOPED_TRACE(scale);
        UXScreenTesting::configureMainScreen({375, 667}, scale);
        auto icon = VeskaTestIconServer::solidIcon(29, scale);
        icons->setIcon("com.example.weather.watchapp", variant, icon);
        icons->setIcon("com.example.weather", variant, VeskaTestIconServer::solidIcon(29, scale, 0xffff0000u));
        size_t before = icons->requestCount();
        open(std::vector<Seed>{
            {"w", "Weather", true, "com.example.weather", "com.example.weather.watchapp"},
            {"n", "Notes", true, "com.example.notes", std::nullopt},
            {"bare", "Bare", false, std::nullopt, std::nullopt},
        });
        auto asked = icons->requests();
        ASSERT_EQ(asked.size() - before, 2u) << "none for a definition without an app";
        for (size_t i = before; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].variant, variant);
            EXPECT_LT(asked[i].timeout, 0) << "the service's own time-out";
        }
        auto shown = page->_iconForSpecifier(page->specifierForID("w"));
        ASSERT_TRUE(shown && shown->bitmap());
        EXPECT_EQ(*shown->bitmap(), icon) << "the stand-alone app's icon";
        auto cell = std::dynamic_pointer_cast<XTTableCell>(page->tableViewCellForRowAtIndexPath(*page->table(), pathOf("w")));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->icon(), shown);
        EXPECT_FALSE(page->_iconForSpecifier(page->specifierForID("n"))) << "no icon, nothing cached";

        page->reloadSpecifiers();
        runUntilIdle();
        EXPECT_EQ(icons->requestCount() - before, 3u) << "asked again only for the one without an icon";
        EXPECT_EQ(page->_iconForSpecifier(page->specifierForID("w")), shown);
    }
}
