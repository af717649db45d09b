// The unit page: rows by name with the unit in force checked, picks written
// at once or, for types that ask for it, only after Done and the alert, and
// the footer of cautionary text.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/ZeroruZata/QVUnitPreferenceViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"

namespace {

// The tests drive the page against the unit controller of a real profile. pick() goes the way of a
// tap, names() reads what the table shows, and unitInForce() reads what has been written, so a
// choice that is only marked can be told from one that is stored. Without confirmation the two
// change together; with it they differ until the alert's change action runs.
class QVUnitPreferenceViewControllerTest : public KQTestEnvironment {
protected:
    // Declared before the profile, because members are initialized in order of declaration and the
    // profile is built from the store.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    // Height: cm, m, ft and in; in by default here.
    XJDisplayTypeRef height = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(3);

    // An empty list of units means all that are available for the type. Loading the view is not an
    // appearance, so a test that checks bar buttons must present the page or call viewWillAppear
    // itself.
    std::shared_ptr<QVUnitPreferenceViewController> page(const XJDisplayTypeRef& type, std::vector<XJUnitRef> units = {}) {
        if (units.empty()) units = XJUnitPreferenceControllerAvailableUnitsForDisplayType(*type);
        auto made = QVUnitPreferenceViewController::initWithUnitsDisplayTypeUnitController(units, type, profile->unitController());
        made->loadViewIfNeeded();
        return made;
    }
    // Reads the cells, not the page's own state, and marks the checked one with a star: "in*" is
    // the row for inches with the checkmark.
    std::vector<std::string> names(QVUnitPreferenceViewController& p) {
        std::vector<std::string> shown;
        auto table = p.tableView();
        for (int64_t row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = table->cellForRowAtIndexPath({0, row});
            shown.push_back(cell->text() + (cell->accessoryType() == UXTableViewCellAccessoryType::Checkmark ? "*" : ""));
        }
        return shown;
    }
    // The row counts in the order shown, sorted by name, not in the order in which the units were
    // passed.
    void pick(QVUnitPreferenceViewController& p, int64_t row) {
        p.tableViewDidSelectRowAtIndexPath(*p.tableView(), {0, row});
        runUntilIdle();
    }
    std::string unitInForce(const XJDisplayTypeRef& type) { return profile->unitController()->unitForDisplayType(type)->unitString(); }
};

TEST_F(QVUnitPreferenceViewControllerTest, RowsAreByNameAndAPickIsWrittenAtOnceEachTime) {
    auto p = page(height);
    EXPECT_EQ(p->navigationItem()->title(), "Unit");
    // The picks below rely on this order: row 0 is cm, 1 is ft, 2 is in and 3 is m.
    EXPECT_EQ(names(*p), (std::vector<std::string>{"cm", "ft", "in*", "m"}));
    EXPECT_FALSE(p->tableView()->titleForFooterInSection(0)) << "no cautionary text, no footer";
    p->viewWillAppear(false);
    EXPECT_FALSE(p->navigationItem()->rightBarButtonItem()) << "no bar buttons without confirmation";

    int posts = 0;
    // The observer holds a reference to the local counter, so it has to be removed before the test
    // returns.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, nullptr,
                                                                   nullptr, [&](const KQNotification&) { ++posts; });
    pick(*p, 2);
    EXPECT_EQ(posts, 0) << "the checked row writes nothing";
    pick(*p, 0);
    EXPECT_EQ(unitInForce(height), "cm");
    EXPECT_EQ(names(*p), (std::vector<std::string>{"cm*", "ft", "in", "m"}));
    // Row 2 was checked when the page opened, yet it is written now, so a pick has to be compared
    // with the current choice and not with the initial one.
    pick(*p, 2);
    EXPECT_EQ(unitInForce(height), "in") << "picking back writes again";
    // One post for in to cm and one for cm to in; the pick of the checked row added none.
    EXPECT_EQ(posts, 2);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(QVUnitPreferenceViewControllerTest, WithConfirmationDoneFollowsTheChoiceAndOnlyTheAlertsChangeWrites) {
    auto p = page(height);
    // Set before the page is presented, so that the appearance already finds it and installs both
    // bar buttons.
    p->setRequiresChangeConfirmation(true);
    auto presenter = UXViewController::init();
    auto window = UXWindow::init();
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    // A real presentation is needed here: the alert is presented on top of the page, and dismissal
    // is seen from the presenter.
    presenter->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(p), false, nullptr);
    runUntilIdle();
    EXPECT_EQ(p->navigationItem()->title(), "Height");
    ASSERT_TRUE(p->doneButton());
    EXPECT_EQ(p->navigationItem()->rightBarButtonItem(), p->doneButton());
    EXPECT_EQ(p->navigationItem()->leftBarButtonItem(), p->cancelButton());
    EXPECT_FALSE(p->doneButton()->isEnabled());
    pick(*p, 0);
    EXPECT_TRUE(p->doneButton()->isEnabled());
    EXPECT_EQ(unitInForce(height), "in") << "nothing written before Done";
    // Done compares the choice with the initial row 2: row 0 enables it, row 2 disables it again,
    // and row 3 enables it for the tap below.
    pick(*p, 2);
    EXPECT_FALSE(p->doneButton()->isEnabled()) << "back on the initial choice";
    pick(*p, 3);

    p->doneButton()->_tap();
    auto alert = kq::as<UXAlertController>(p->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "Change the unit to m?");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
    EXPECT_EQ(alert->actions()[1]->title(), "Change Unit");
    ASSERT_TRUE(alert->_tapActionTitled("Cancel"));
    runUntilIdle();
    EXPECT_EQ(unitInForce(height), "in");
    EXPECT_TRUE(presenter->presentedViewController()) << "the page stays open";
    // Cancelling the alert keeps the pending choice, so the second tap on Done needs no new pick.
    EXPECT_EQ(names(*p)[3], "m*");

    p->doneButton()->_tap();
    kq::as<UXAlertController>(p->presentedViewController())->_tapActionTitled("Change Unit");
    runUntilIdle();
    EXPECT_EQ(unitInForce(height), "m");
    EXPECT_FALSE(presenter->presentedViewController()) << "written, then dismissed";

    // The second page opens with m in force. Its own Cancel button closes it without an alert and
    // drops the pick of cm.
    auto again = page(height);
    again->setRequiresChangeConfirmation(true);
    presenter->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(again), false, nullptr);
    runUntilIdle();
    pick(*again, 0);
    again->cancelButton()->_tap();
    runUntilIdle();
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_EQ(unitInForce(height), "m") << "Cancel writes nothing";
}

TEST_F(QVUnitPreferenceViewControllerTest, AnOfferWithoutTheUnitInForceCountsItsFirstRowAsInitialAndCautionaryTextIsTheFooter) {
    // Starting from the height type's own dictionary keeps everything but the two added entries
    // the same, including the unit in force.
    KQDictionary row = height->dictionaryRepresentation();
    row.set("unitCautionaryText", "Stored values are not converted.");
    row.set("unitConfirmation", true);
    auto cautious = XJDisplayType::initFromDictionary(row);
    ASSERT_TRUE(cautious);
    // Inches are in force but not offered. The units are passed as m, cm and shown as cm, m, so
    // the first row, index 0, is cm: it is checked and counts as the initial choice, which leaves
    // Done disabled.
    auto p = page(cautious, {XJUnit::unitFromString("m"), XJUnit::unitFromString("cm")});
    p->setRequiresChangeConfirmation(true);
    p->viewWillAppear(false);
    EXPECT_EQ(names(*p), (std::vector<std::string>{"cm*", "m"}));
    EXPECT_EQ(p->initialSelectedRowIndex(), 0);
    EXPECT_FALSE(p->doneButton()->isEnabled());
    EXPECT_EQ(p->tableView()->titleForFooterInSection(0), "Stored values are not converted.");
}

}  // namespace
