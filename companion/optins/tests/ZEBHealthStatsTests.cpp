/*
 * Drives the health stats page through its table controller: the rows and footer, the row editor
 * with its Done and Cancel buttons, the question about sharing wheelchair data, and the commit on
 * Continue. The fixture seeds the health store and the watch's capabilities, then table() builds a
 * page and hands back the inner controller. Tests act by calling the table's delegate methods
 * rather than by touches, and read the result from the edited settings, the store or the recorded
 * engine calls. Capabilities and restrictions are set before the page they concern is built.
 */
#include <gtest/gtest.h>

#include <set>

#include "companion/optins/ZEBHealthHeaderView.h"
#include "companion/optins/ZEBHealthStatsViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/settings/ZEBAboutTextViewController.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

namespace {

class ZEBHealthStatsTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        // The tests' edited weights, 65 and 72, differ from this 60, so a seeded value can't pass
        // for an edit. Wheelchair use isn't named here, and the Cancel test relies on it starting
        // at 0.
        XJHealthStoreTesting::setCharacteristics({.biologicalSex = 1, .heightInCentimeters = 170, .bodyMassInKilograms = 60});
        // On by default because row 4, which several tests select, exists only with the
        // capability.
        useWheelchairCapability(true);
    }
    // Replaces the watch's whole capability set, so false leaves it with none. Queued work is run
    // before returning, so that a page built next sees the change settled.
    void useWheelchairCapability(bool present) {
        registry->setCapabilities(watch, present ? std::set<std::string>{ZEBCapabilityWheelchair} : std::set<std::string>{});
        runUntilIdle();
    }
    // Builds a new page on every call and replaces the one held before. The view() call is there
    // for its effect: it loads the view, so the table view exists before a test uses it.
    std::shared_ptr<ZEBHealthStatsTableViewController> table() {
        page = show<ZEBHealthStatsViewController>();
        auto controller = std::dynamic_pointer_cast<ZEBHealthStatsTableViewController>(page->viewController());
        controller->view();
        return controller;
    }
    static void select(const std::shared_ptr<ZEBHealthStatsTableViewController>& controller, int64_t row) {
        controller->tableViewDidSelectRowAtIndexPath(*controller->tableView(), {0, row});
    }
    // Tests compare the returned pointer with selectedCell() and editingCell(), which works only
    // while the controller gives the same cell object for a row each time it is asked.
    static std::shared_ptr<UXTableViewCell> cell(const std::shared_ptr<ZEBHealthStatsTableViewController>& controller,
                                                 int64_t row) {
        return controller->tableViewCellForRowAtIndexPath(*controller->tableView(), {0, row});
    }
    // Wheelchair use edited to yes, then Done.
    static void keepWheelchairUse(const std::shared_ptr<ZEBHealthStatsTableViewController>& controller) {
        // Row 4 is the fifth and last row, so the controller must have been built with the
        // wheelchair capability. Ending the edit through _done() is what can bring up the alert.
        select(controller, 4);
        controller->careSettingsDataSource()->editedSettingsController()->setWheelchairUse(2);
        controller->_done();
    }
    // table() returns only the inner controller; this holds the page around it for the length of
    // the test.
    std::shared_ptr<ZEBHealthStatsViewController> page;
};

TEST_F(ZEBHealthStatsTests, TheWheelchairRowAndFooterButtonFollowTheCapability) {
    for (bool capability : {true, false}) {
        SCOPED_TRACE(capability ? "wheelchair capability" : "none");
        useWheelchairCapability(capability);
        auto controller = table();
        auto tableView = controller->tableView();
        EXPECT_EQ(controller->showWheelchair(), capability);
        EXPECT_EQ(controller->careSettingsDataSource()->showWheelchair(), capability);
        // Rows 0 to 3 are there in both passes; the capability adds row 4 behind them, so the
        // other indices don't shift.
        EXPECT_EQ(controller->tableViewNumberOfRowsInSection(*tableView, 0), capability ? 5 : 4);
        EXPECT_EQ(bool(controller->tableViewViewForFooterInSection(*tableView, 0)), capability);
        // The table asks the page for the footer's height: the button's fitting height over the screen's width.
        const double footer = tableView->rectForFooterInSection(0).height();
        if (capability)
            EXPECT_EQ(footer, ZEBHealthButtonFittingHeight(*controller->sectionFooterView(), UXScreen::mainScreen()->bounds().size.width));
        else
            EXPECT_EQ(footer, 0);
        EXPECT_EQ(tableView->tableHeaderView(), controller->headerView());
        EXPECT_EQ(controller->continueButton()->frame().origin, (GRPoint{20, 26}));
    }
}

TEST_F(ZEBHealthStatsTests, SelectingRowsMovesTheEditorAndReselectingOrDoneKeepsWhileCancelDiscards) {
    auto controller = table();
    // Held through the whole test: the checks after keeping and after cancelling read this same
    // object, so a discard has to restore the values in it rather than swap in another one.
    auto settings = controller->careSettingsDataSource()->editedSettingsController();
    auto item = controller->navigationItem();
    // The first selection starts editing, which puts Done on the right of the bar and Cancel on
    // the left. Both disappear when editing ends, so their absence further down shows that the
    // edit is over.
    select(controller, 2);
    EXPECT_EQ(controller->selectedCell(), cell(controller, 2));
    ASSERT_TRUE(item->rightBarButtonItem());
    EXPECT_EQ(item->rightBarButtonItem()->style(), UXBarButtonItemStyle::Done);
    EXPECT_EQ(item->leftBarButtonItem()->style(), UXBarButtonItemStyle::Plain);
    EXPECT_TRUE(controller->careSettingsDataSource()->isEditing());
    select(controller, 3);
    EXPECT_EQ(controller->selectedCell(), cell(controller, 3));
    EXPECT_EQ(controller->careSettingsDataSource()->editingCell(), cell(controller, 3));
    EXPECT_TRUE(controller->careSettingsDataSource()->isEditing()) << "the editor moves, editing goes on";
    settings->setWeight(XJQuantity::quantityWithUnitDoubleValue(XJUnit::gramUnitWithMetricPrefixKilo(), 65));
    select(controller, 3);  // the edited row again: kept
    EXPECT_FALSE(controller->selectedCell());
    EXPECT_FALSE(item->rightBarButtonItem());
    EXPECT_FALSE(item->leftBarButtonItem());
    EXPECT_EQ(settings->weight()->doubleValueForUnit(*XJUnit::gramUnitWithMetricPrefixKilo()), 65);

    // Cancel discards, and never asks about wheelchair data even for a yes.
    select(controller, 4);
    settings->setWheelchairUse(2);
    // The weight is cleared although the wheelchair row is the one being edited. Cancel must
    // therefore undo every change since editing began, not just that row's. The weight returns to
    // 65, the value kept by the earlier reselect, and not to the seeded 60.
    settings->setWeight(nullptr);
    ASSERT_TRUE(item->leftBarButtonItem()->_tap());
    EXPECT_EQ(settings->wheelchairUse(), 0);
    EXPECT_EQ(settings->weight()->doubleValueForUnit(*XJUnit::gramUnitWithMetricPrefixKilo()), 65);
    EXPECT_FALSE(controller->presentedViewController());
}

TEST_F(ZEBHealthStatsTests, TheWheelchairAlertComesOnlyWhenDiagnosticsAreAllowedAndNoChoiceWasMade) {
    // The alert needs both conditions: diagnostics not forbidden and no wheelchair choice yet.
    // Diagnostics that were never set count as allowed, which is why the first case expects the
    // alert, while the third has the same diagnostics value and is stopped by the earlier answer
    // alone.
    struct Case {
        const char* name;
        KQRestrictionValue diagnostics, wheelchairChoice;
        bool alert;
    };
    for (const Case& c : std::vector<Case>{{"never asked", KQRestrictionValue::NotSet, KQRestrictionValue::NotSet, true},
                                           {"no diagnostics", KQRestrictionValue::Forbidden, KQRestrictionValue::NotSet, false},
                                           {"answered", KQRestrictionValue::NotSet, KQRestrictionValue::Allowed, false}}) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission, int32_t(c.diagnostics));
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowWheelchairDataSubmission, int32_t(c.wheelchairChoice));
        // A new controller for each case, so an alert left over the previous one isn't counted
        // here.
        auto controller = table();
        keepWheelchairUse(controller);
        EXPECT_EQ(bool(alertOver(controller)), c.alert);
    }
}

TEST_F(ZEBHealthStatsTests, MoreInfoShowsTheExplanationAndThenTheAlertAgainUntilAnswered) {
    // The alert is due only while the choice is unset, so a stored answer would end the test at
    // the first assertion.
    KQDeviceTesting::clearRestriction(KQDeviceManagementSettingAllowWheelchairDataSubmission);
    auto controller = table();
    keepWheelchairUse(controller);
    auto alert = alertOver(controller);
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    // Action 1 opens the explanation and action 2 denies. The title is read from the action
    // itself, so the test depends on the order of the three actions and not on their wording.
    ASSERT_TRUE(alert->_tapActionTitled(alert->actions()[1]->title()));
    runUntilIdle();
    auto about = std::dynamic_pointer_cast<ZEBAboutTextViewController>(controller->presentedViewController());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->titleString(), "Wheelchair Data");
    about->donePressed();
    runUntilIdle();
    alert = alertOver(controller);
    ASSERT_TRUE(alert) << "the alert again once the explanation is closed";
    ASSERT_TRUE(alert->_tapActionTitled(alert->actions()[2]->title()));  // deny
    runUntilIdle();
    // Having answered and having allowed are separate facts. After a denial the first is true and
    // the second false, and it is the first that keeps the alert from coming back below.
    EXPECT_TRUE(KQDeviceManagement::sharedConnection()->hasWheelchairDataSubmissionAllowedBeenSet());
    EXPECT_FALSE(KQDeviceManagement::sharedConnection()->isWheelchairDataSubmissionAllowed());
    keepWheelchairUse(controller);
    EXPECT_FALSE(alertOver(controller)) << "answered: not asked again";
}

TEST_F(ZEBHealthStatsTests, ContinueCommitsTheEditsAndNamesTheMoveGoalPageEvenWhenTheCommitFails) {
    auto controller = table();
    select(controller, 3);
    controller->careSettingsDataSource()->editedSettingsController()->setWeight(
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::gramUnitWithMetricPrefixKilo(), 72));
    // Done only ends the edit on the page; the store is checked after Continue has been pressed.
    controller->_done();
    controller->continueButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(XJHealthStoreTesting::characteristics().bodyMassInKilograms, 72);
    // The second press commits again, this time with the weight write failing. The error is only
    // logged and the page still reports that it is done, so a store failure can't hold up setup.
    XJHealthStoreTesting::failWrites(XJCharacteristic::BodyMass, KQError::make("test", 7));
    controller->continueButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Takes the injected failure away again, so that it doesn't outlast this test.
    XJHealthStoreTesting::failWrites(XJCharacteristic::BodyMass, nullptr);
    EXPECT_TRUE(log().contains("Committing the activity settings failed with error"));
    // One entry for each press, the same for the successful and the failed commit. The name in the
    // entry is the page to show next.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"done ZEBHealthGoalViewController", "done ZEBHealthGoalViewController"}));
}

}  // namespace
