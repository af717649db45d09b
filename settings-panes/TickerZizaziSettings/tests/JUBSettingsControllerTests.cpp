#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQProcessAssertion.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"
#include "settings-panes/TickerZizaziSettings/JUBSettingsController.h"

namespace {

class JUBSettingsControllerTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setSystemVersion(watch, "5.0");
        QEJTesting::installWatchCopy();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(KQ_STOCKS_PANE_BUNDLE));
        KQApplicationTesting::installApplication("com.orvane.stocks");
        pane = JUBSettingsController::init();
        navigation = UXNavigationController::initWithRootViewController(pane);
    }
    // The stocks app's list: (symbol, name) pairs; a symbol "" leaves the entry without one.
    void seedStocks(const std::vector<std::pair<std::string, std::string>>& stocks, KQValue extra = KQValue()) {
        KQArray list;
        for (const auto& [symbol, name] : stocks) {
            KQDictionary entry{{"listName", name}};
            if (!symbol.empty()) entry.set("symbol", symbol);
            list.add(entry);
        }
        if (!extra.isNil()) list.add(extra);
        auto data = KQPlist::dataFromValue(KQDictionary{{"stocks", list}}, KQPlistFormat::XML);
        writeStocksFile(std::string(data->begin(), data->end()));
    }
    void writeStocksFile(const std::string& contents) {
        writeFile("/var/owner/Library/GroupContainers/group.com.orvane.stocks/Library/Preferences/group.com.orvane.stocks.plist",
                  contents);
    }
    void store(const char* key, const KQValue& value) {
        QEJDomainAccessor::initWithDomainOrNoWatch(StocksZizaziDomain)->setObjectForKey(value, key);
    }
    std::shared_ptr<JUBComplicationStockController> openChooser() {
        auto row = pane->specifierAtIndex(2);
        EXPECT_TRUE(UXTestDriver::selectRow(*pane->table(), *pane->indexPathForSpecifier(row)));
        runUntilIdle();
        return kq::as<JUBComplicationStockController>(navigation->topViewController());
    }
    static std::string checkedName(XTListController& page) {
        auto group = page.specifierAtIndex(0);
        for (int64_t i = 0; auto row = page.specifierAtIndex(i); ++i)
            if (row->isGroup() && row->propertyForKey(XTIsRadioGroupKey).boolValue()) group = row;
        auto checked = group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
        return checked ? checked->name() : "";
    }
    std::vector<std::string> names(XTListController& page) {
        std::vector<std::string> out;
        for (const auto& r : page.specifiers()) out.push_back(r->name());
        return out;
    }

    std::shared_ptr<JUBSettingsController> pane;
    std::shared_ptr<UXNavigationController> navigation;
};

TEST_F(JUBSettingsControllerTest, TheStoredChoicesShowAndOutOfRangeModesReadAsCurrentPrice) {
    for (const auto& [mode, checked] : std::vector<std::pair<KQValue, std::string>>{
             {KQValue(), "Current Price"}, {KQValue(2), "Percentage Change"}, {KQValue(7), "Current Price"}, {KQValue(-1), "Current Price"}}) {
        store(StocksDefaultComplicationKey, mode);
        pane->reloadSpecifiers();
        EXPECT_EQ(checkedName(*pane), checked);
    }
    EXPECT_EQ(pane->localizedPaneTitle(), "Stocks");
    EXPECT_EQ(names(*pane), (std::vector<std::string>{"", "", "Default Stock", "Complication Shows", "Current Price",
                                                      "Points Change", "Percentage Change", "Market Cap"}));
}

TEST_F(JUBSettingsControllerTest, TheDefaultStockRowAndTheChoosersMark) {
    seedStocks({{"AAA", "Alpha"}, {"BBB", "Beta"}, {"AAA", "Alpha again"}, {"", "No symbol"}}, KQValue("not a stock"));
    struct Case {
        KQValue stored;
        std::string row, marked;
    };
    std::vector<Case> cases{
        {KQValue(), "Last Viewed", "Last Viewed"},
        {KQValue("biggestMover"), "Biggest Mover", "Last Viewed"},
        {KQValue("stock"), "Last Viewed", "Last Viewed"},
        {KQValue("ZZZ"), "Last Viewed", "Last Viewed"},
        {KQValue(5), "Last Viewed", "Last Viewed"},
        {KQValue("AAA"), "Alpha", "Alpha again"},
        {KQValue("BBB"), "Beta", "Beta"},
    };
    for (const auto& c : cases) {
        store(StocksDefaultStockKey, c.stored);
        EXPECT_EQ(pane->_defaultStockChoice(nullptr), c.row);
        auto chooser = openChooser();
        ASSERT_TRUE(chooser);
        EXPECT_EQ(names(*chooser), (std::vector<std::string>{"Default Stock", "Last Viewed", "Alpha", "Beta", "Alpha again"}));
        EXPECT_EQ(checkedName(*chooser), c.marked);
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(JUBSettingsControllerTest, AtMostTwentyStocksAndABadFileGivesNone) {
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 25; ++i) many.emplace_back("S" + std::to_string(i), "Stock " + std::to_string(i));
    seedStocks(many);
    auto stocks = pane->_stocks();
    ASSERT_EQ(stocks.size(), 20u);
    EXPECT_EQ(stocks.back()->symbol(), "S19");
    writeStocksFile("not a property list");
    EXPECT_TRUE(pane->_stocks().empty());
    EXPECT_TRUE(log().contains("No stock list in the stocks app's group preferences"));
    EXPECT_EQ(pane->_defaultStockChoice(nullptr), "Last Viewed");
}

TEST_F(JUBSettingsControllerTest, AChoiceIsWrittenPushedAndWakesTheStocksAppUnderAnAssertion) {
    seedStocks({{"AAA", "Alpha"}, {"BBB", "Beta"}});
    auto chooser = openChooser();
    ASSERT_TRUE(chooser);
    QEJManager::clearJournal();
    KQKelpraTesting::clearPostedNames();
    ASSERT_TRUE(UXTestDriver::selectRow(*chooser->table(), *chooser->indexPathForSpecifier(chooser->specifierAtIndex(3))));
    runUntilIdle();
    EXPECT_EQ(QEJTesting::watchDomain(watch, StocksZizaziDomain).get(StocksDefaultStockKey), KQValue("BBB"));
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].keys, std::vector<std::string>{StocksDefaultStockKey});
    auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bundleIdentifier, "com.orvane.stocks");
    EXPECT_EQ(requests[0].options.get(KQOpenApplicationOptionActivateSuspended), KQValue(true));
    EXPECT_EQ(requests[0].options.get(KQOpenApplicationOptionPayloadOptions), KQValue(KQDictionary{{"Test", true}}));
    auto posted = KQKelpraTesting::postedNames();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "com.orvane.stocks.wake-watch-app"), 1);
    ASSERT_EQ(KQProcessAssertionTesting::heldAssertions().size(), 1u);
    EXPECT_EQ(KQProcessAssertionTesting::heldAssertions()[0].flags, 1u);
    EXPECT_EQ(KQProcessAssertionTesting::heldAssertions()[0].reason, 9u);
    EXPECT_TRUE(log().containsLine("Obtained assertion."));
    EXPECT_EQ(checkedName(*chooser), "Beta");
    advance(9.5);
    EXPECT_EQ(KQProcessAssertionTesting::heldAssertions().size(), 1u);
    advance(1);
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
    EXPECT_TRUE(log().containsLine("Releasing assertion."));

    // A complication mode: written and pushed alone too.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    QEJManager::clearJournal();
    ASSERT_TRUE(UXTestDriver::selectRow(*pane->table(), *pane->indexPathForSpecifier(pane->specifierForID("Market Cap"))));
    runUntilIdle();
    EXPECT_EQ(pane->preferences()->complicationDisplayMode(), 3);
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, std::vector<std::string>{StocksDefaultComplicationKey});
}

TEST_F(JUBSettingsControllerTest, AnOldWatchOrALaunchErrorIsWrittenButNotWoken) {
    registry->setSystemVersion(watch, "1.2");
    runUntilIdle();
    pane->_updateComplicationDataType(1);
    runUntilIdle();
    EXPECT_EQ(pane->preferences()->complicationDisplayMode(), 1);
    EXPECT_TRUE(KQApplicationTesting::requests().empty());

    registry->setSystemVersion(watch, "2.0");
    runUntilIdle();
    KQApplicationTesting::failNextOpen();
    pane->_updateComplicationDataType(2);
    runUntilIdle();
    EXPECT_EQ(KQApplicationTesting::requests().size(), 1u);
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
    EXPECT_TRUE(log().contains("Error launching Stocks: "));
}

}  // namespace
