// View-demo mode: the launch argument, the two-row list, the current-value
// demo's three sources and their value strings, and a listed view without a
// demo screen.

#include <gtest/gtest.h>

#include "health/Internal/QVViewDemo.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVCurrentValueTableViewCell.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

namespace {

// Follows the demo mode from the command line to the screen: the delegate class that the launch
// arguments select, what the list opens, and what the value demo puts in its cells. The tests call
// the controllers' table methods directly and put them in a real window, with a navigation stack
// where a push is expected. One profile built on its own health store supplies the controllers'
// data, and runUntilIdle() lets pushes finish before the result is read.
class QVViewDemoTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
};

TEST_F(QVViewDemoTest, OnlyTheLaunchArgumentAsksForTheDemoAndIsTakenOut) {
    // Writable arrays, because the function takes a vector of char*. The comparisons below compare
    // pointers, so the arguments that remain must be the very same entries in the same order.
    char program[] = "Rivora", session[] = "--session", path[] = "x.json", demo[] = "-QVViewDemo";
    std::vector<char*> plain = {program, session, path};
    EXPECT_STREQ(QVTakeLaunchDelegateClassName(plain), "QVAppDelegate");
    EXPECT_EQ(plain, (std::vector<char*>{program, session, path}));

    // The demo argument stands between two others, so taking it out has to close the gap and leave
    // path last.
    std::vector<char*> asked = {program, session, demo, path};
    EXPECT_STREQ(QVTakeLaunchDelegateClassName(asked), "QVViewDemoAppDelegate");
    EXPECT_EQ(asked, (std::vector<char*>{program, session, path})) << "the toolkit is not handed the demo argument";

    // Index 0 is the program's name. The search for the argument has to start after it.
    std::vector<char*> named = {demo};
    EXPECT_STREQ(QVTakeLaunchDelegateClassName(named), "QVAppDelegate") << "the program's own name is not an argument";
}

TEST_F(QVViewDemoTest, TheListShowsTwoRowsAndOpensOnlyTheDemoThatExists) {
    auto list = QVViewDemoTableViewController::initWithProfile(profile);
    // The list needs a navigation controller around it, because selecting a row is expected to
    // push a screen.
    auto navigation = UXNavigationController::initWithRootViewController(list);
    auto window = UXWindow::init();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    auto table = list->tableView();
    ASSERT_EQ(list->tableViewNumberOfRowsInSection(*table, 0), 2);
    EXPECT_EQ(list->tableViewCellForRowAtIndexPath(*table, {0, 0})->text(), "QVCurrentValueTableViewCell");
    EXPECT_EQ(list->tableViewCellForRowAtIndexPath(*table, {0, 1})->text(), "QVHeartRateContextView");

    // Row 1 has no demo screen, so the stack must stay as it is and one line is logged. It is
    // selected first, while the list is still on top, so a wrong push would show.
    list->tableViewDidSelectRowAtIndexPath(*table, {0, 1});
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), list) << "no demo screen, nothing opens";
    EXPECT_EQ(log().count("No demo screen for QVHeartRateContextView"), 1u);

    list->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVCurrentValueTVCDemoViewController>(navigation->topViewController()));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVViewDemoVCProtocol>(navigation->topViewController())) << "a demo screen adopts the demo protocol";
}

TEST_F(QVViewDemoTest, TheCurrentValueDemoShowsThreeMadeUpValues) {
    auto demo = QVCurrentValueTVCDemoViewController::initWithProfile(profile);
    const auto& sources = demo->dataSources();
    ASSERT_EQ(sources.size(), 3u);
    // Two clearly different sizes, so the fonts in the text show where the number ends and the
    // unit begins.
    auto valueFont = UXFont::systemFontOfSize(30), unitFont = UXFont::systemFontOfSize(15);
    struct Case {
        std::string name, text;
        // False for the value without a unit, whose value font must run to the last character.
        bool unitFontAtEnd;
    } cases[] = {{"Schritte", "18.625 Schritte", true}, {"Steps", "10,000 steps", true}, {"Ovulation Test Result", "Indeterminate", false}};
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(sources[i]->displayType()->displayName(), c.name);
        EXPECT_EQ(sources[i]->displayCategory(), profile->displayCategoryController()->allDisplayCategories().front());
        EXPECT_EQ(sources[i]->marginMode, 1u);
        EXPECT_FALSE(sources[i]->lastUpdated());
        auto value = sources[i]->mostRecentValueWithValueFontUnitFont(valueFont, unitFont);
        EXPECT_EQ(value->string(), c.text) << "no trailing space without a unit";
        EXPECT_EQ(value->attributesAtIndex(0).font, valueFont);
        // Looks at the last character: in "10,000 steps" index 11 lies in the unit, in
        // "Indeterminate" index 12 still belongs to the value.
        EXPECT_EQ(value->attributesAtIndex(c.text.size() - 1).font, c.unitFontAtEnd ? unitFont : valueFont);
    }
    auto window = UXWindow::init();
    window->setRootViewController(demo);
    window->makeKeyAndVisible();
    runUntilIdle();
    auto cell = kq::as<QVCurrentValueTableViewCell>(demo->tableViewCellForRowAtIndexPath(*demo->tableView(), {0, 2}));
    ASSERT_TRUE(cell);
    // The cell must hold the very source object from the demo's list. The cast brings it to the
    // type the cell returns, so that the two pointers can be compared.
    EXPECT_EQ(cell->primaryValueSource(), std::static_pointer_cast<QVDashboardCellPrimaryValueSource>(sources[2]));
    EXPECT_EQ(cell->marginMode(), 1u);
    EXPECT_EQ(demo->tableViewHeightForRowAtIndexPath(*demo->tableView(), {0, 0}), QVCurrentValueTableViewCell::preferredHeight());
}

}  // namespace
