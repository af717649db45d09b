// Which series shows which display type at which scope: levels shared by
// scopes, replaced identifier entries, the first-level order of all types,
// reset versus never-used levels, and the scope that is a programming error.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVGraphSeriesConfigurationManager.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Fills a manager with chart configurations at various time scopes and looks them up again by
// display type, by series and as whole lists. A scope is first turned into a zoom level, and
// everything is stored per level, so scopes with the same level see the same entries. Within a
// level there are two ways in, by type identifier and by series, and the tests check where these
// agree and where they part. Each test starts with a new manager.
class QVGraphSeriesConfigurationManagerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVGraphSeriesConfigurationManager> manager = QVGraphSeriesConfigurationManager::init();

    // Gives a new object on each call, so a lookup with a second type(1) finds the stored entry
    // only because identifiers are compared, not objects.
    static XJDisplayTypeRef type(int64_t identifier) {
        auto row = KQDictionary{{XJDisplayTypeLookupKeyIdentifier, KQValue(identifier)},
                                {XJDisplayTypeLookupKeyDisplayName, KQValue("Type " + std::to_string(identifier))},
                                {XJDisplayTypeLookupKeyKind, KQValue("none")}};
        return XJDisplayType::initFromDictionary(row);
    }
    // Each configuration gets a series of its own, so two for the same type can still be told
    // apart by series.
    static QVGraphSeriesConfigurationRef configuration(const XJDisplayTypeRef& displayType) {
        auto made = QVGraphSeriesConfiguration::init();
        made->setDisplayType(displayType);
        made->setGraphSeries(XJGraphSeries::init());
        return made;
    }
};

TEST_F(QVGraphSeriesConfigurationManagerTest, ZoomLevelKeysPerScope) {
    // Scopes 0 to 4 count down as 5 minus the scope, so 0 gives 5 and 4 gives 1. The outsiders 7
    // and -1 fall back to 3, the level of scope 2.
    const std::vector<std::pair<XJTimeScope, int64_t>> table{{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {7, 3}, {-1, 3}};
    for (auto [scope, level] : table) EXPECT_EQ(QVGraphSeriesConfigurationManager::_zoomLevelForGraphZoom(scope), level) << scope;
    // Caught by hand because the reason text is checked too. Scope 5 is refused, although 7 is
    // accepted.
    try {
        manager->addConfigurationZoom(configuration(type(1)), 5);
        FAIL() << "scope 5 accepted";
    } catch (const KQAssertionFailure& failure) {
        EXPECT_NE(failure.reason().find("Invalid zoom level provided"), std::string::npos) << failure.reason();
    }
}

TEST_F(QVGraphSeriesConfigurationManagerTest, WeekAndUnknownScopesShareOneLevel) {
    auto steps = configuration(type(1)), energy = configuration(type(2));
    manager->addConfigurationZoom(steps, XJTimeScopeWeek);
    manager->addConfigurationZoom(energy, 7);
    // Each configuration is looked up under the scope that the other was stored with, which shows
    // the sharing in both directions.
    EXPECT_EQ(manager->configurationForDisplayTypeZoom(*type(2), XJTimeScopeWeek), energy);
    EXPECT_EQ(manager->configurationForGraphSeriesZoom(*steps->graphSeries(), 7), steps);
    EXPECT_EQ(manager->allGraphSeriesForZoom(XJTimeScopeWeek),
              (std::vector<XJGraphSeriesRef>{steps->graphSeries(), energy->graphSeries()}));
    EXPECT_EQ(manager->configurationForDisplayTypeZoom(*type(1), XJTimeScopeDay), nullptr);
}

TEST_F(QVGraphSeriesConfigurationManagerTest, SecondConfigurationReplacesIdentifierEntryOnly) {
    auto first = configuration(type(1)), second = configuration(type(1));
    manager->addConfigurationZoom(first, XJTimeScopeDay);
    manager->addConfigurationZoom(second, XJTimeScopeDay);
    // The identifier leads to the newest configuration, while each series still leads to its own.
    // The level therefore lists two series for one type.
    EXPECT_EQ(manager->configurationForDisplayTypeZoom(*type(1), XJTimeScopeDay), second);
    EXPECT_EQ(manager->configurationForGraphSeriesZoom(*first->graphSeries(), XJTimeScopeDay), first);
    EXPECT_EQ(manager->configurationForGraphSeriesZoom(*second->graphSeries(), XJTimeScopeDay), second);
    EXPECT_EQ(manager->allGraphSeriesForZoom(XJTimeScopeDay)->size(), 2u);

    // Removal follows the identifier entry, so it takes out the second configuration and its
    // series. The first, already replaced under the identifier, stays reachable through its series
    // and in the list.
    manager->removeConfigurationsForDisplayType(*type(1));
    EXPECT_EQ(manager->configurationForDisplayTypeZoom(*type(1), XJTimeScopeDay), nullptr);
    EXPECT_EQ(manager->configurationForGraphSeriesZoom(*second->graphSeries(), XJTimeScopeDay), nullptr);
    EXPECT_EQ(manager->configurationForGraphSeriesZoom(*first->graphSeries(), XJTimeScopeDay), first);
    EXPECT_EQ(manager->allGraphSeriesForZoom(XJTimeScopeDay), (std::vector<XJGraphSeriesRef>{first->graphSeries()}));
    manager->removeConfigurationsForDisplayType(*type(9));  // not stored: nothing happens
}

TEST_F(QVGraphSeriesConfigurationManagerTest, AllDisplayTypesListsEachOnceAtItsFirstLevel) {
    manager->addConfigurationZoom(configuration(type(3)), XJTimeScopeHour);
    manager->addConfigurationZoom(configuration(type(1)), XJTimeScopeDay);
    manager->addConfigurationZoom(configuration(type(2)), XJTimeScopeMonth);
    manager->addConfigurationZoom(configuration(type(1)), XJTimeScopeMonth);
    manager->addConfigurationZoom(configuration(type(3)), XJTimeScopeDay);
    std::vector<int64_t> identifiers;
    for (const auto& each : manager->allDisplayTypes()) identifiers.push_back(each->displayTypeIdentifier());
    // Month holds 2 and 1, Day holds 1 and 3, Hour holds 3. Going from Month to Hour and keeping
    // each type's first appearance gives 2, 1, 3, whatever the order of adding.
    EXPECT_EQ(identifiers, (std::vector<int64_t>{2, 1, 3}));
}

TEST_F(QVGraphSeriesConfigurationManagerTest, ResetEmptiesLevelsAndLeavesUnusedOnesNil) {
    manager->addConfigurationZoom(configuration(type(1)), XJTimeScopeYear);
    manager->reset();
    // A level that was used keeps an empty list after the reset, whereas one never used has no
    // list at all. Callers have to tell the two apart before dereferencing.
    ASSERT_TRUE(manager->allDisplayTypesForZoom(XJTimeScopeYear).has_value());
    EXPECT_TRUE(manager->allDisplayTypesForZoom(XJTimeScopeYear)->empty());
    EXPECT_TRUE(manager->allGraphSeriesForZoom(XJTimeScopeYear)->empty());
    EXPECT_FALSE(manager->allDisplayTypesForZoom(XJTimeScopeHour).has_value());
    EXPECT_FALSE(manager->allGraphSeriesForZoom(XJTimeScopeHour).has_value());
}

TEST_F(QVGraphSeriesConfigurationManagerTest, SeriesListIsASnapshot) {
    manager->addConfigurationZoom(configuration(type(1)), XJTimeScopeWeek);
    auto walked = *manager->allGraphSeriesForZoom(XJTimeScopeWeek);
    manager->reset();
    manager->addConfigurationZoom(configuration(type(2)), XJTimeScopeWeek);
    manager->addConfigurationZoom(configuration(type(3)), XJTimeScopeWeek);
    // The level now holds two series, so a list that followed the manager would show 2 here.
    EXPECT_EQ(walked.size(), 1u) << "a list handed out must not follow later changes";
}

}  // namespace
