// The specific forms: height in feet and inches, the workout list, its
// distance row and its saves (also when attaching the samples fails), the
// insulin reason, menstruation's cycle start, sexual activity's protection,
// blood pressure's correlation and messages, UV exposure's Add and blood
// glucose's meal time.

#include <gtest/gtest.h>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/AddData/QVWorkoutAddDataViewController.h"
#include "health/tests/QVAddDataTestSupport.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/stores/health/XJEntryMetadataKeys.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Each test opens forms through the app's own dispatch, types into their cells or turns their
// wheels, and then looks at the result in one of two places. Some ask the form for the objects it
// would save, which stores nothing. Others tap Add and count what the store holds. The store,
// profile and presenter belong to the fixture, so a unit preference set on the profile reaches
// forms opened later in the same test. The presenter shows whether a form is still open, while
// alerts are presented by the form page itself.
class QVSpecificAddDataFormsTest : public QVDaylightSavingZoneTest {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    // Members are initialised in declaration order, so the store has to stay declared above the
    // profile that takes it.
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    std::shared_ptr<UXViewController> presenter = UXViewController::init();

    static XJDisplayTypeRef type(int64_t identifier) { return QVTestDisplayType(identifier); }
    // Through the dispatch, presented in a navigation controller.
    template <class Form>
    std::shared_ptr<Form> form(int64_t identifier) {
        // The cast yields null when the dispatch picks another class for the identifier, so every
        // use of this helper also checks that choice.
        auto page = kq::as<Form>(qv_addDataViewControllerWithProfileUnitControllerInitialStartDate(type(identifier), profile,
                                                                                                 profile->unitController(), KQDate::now()));
        EXPECT_TRUE(page) << identifier;
        // The ASSERT macros can't be used here because they return without a value; the failure is
        // recorded by EXPECT and the helper returns by hand.
        if (!page) return nullptr;
        // Presented without animation and with its view loaded at once; running until idle then
        // lets queued work finish before the test reads rows or cells.
        presenter->presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(page), false, nullptr);
        page->loadViewIfNeeded();
        runUntilIdle();
        return page;
    }
    // Replaces the whole text of the item's first cell as a user would, so an empty string clears
    // the field. Editing begins first, as it does on a real tap.
    static void type(const QVAddDataManualEntryItemRef& item, const std::string& text) {
        auto cell = kq::as<QVManualDataEntryTableViewCell>(item->tableViewCells().at(0));
        cell->beginEditing();
        cell->valueField()->_userReplaceText(text);
    }
    static KQDictionary metadataOf(const XJObjectRef& object) { return kq::as<const XJSample>(object)->metadata(); }
    // Tells three outcomes apart: the alert's text, nullopt for an alert that has no message, and
    // "(no alert)" when the page presents none. A failed comparison then prints which one it was.
    static std::optional<std::string> alertMessage(UXViewController& page) {
        auto alert = kq::as<UXAlertController>(page.presentedViewController());
        return alert ? alert->message() : std::optional<std::string>("(no alert)");
    }
};

TEST_F(QVSpecificAddDataFormsTest, HeightTakesFeetAndInchesOnAPickerOnlyWhenTheUnitIsTheFoot) {
    auto metric = form<QVHeightAddDataViewController>(3);
    EXPECT_TRUE(kq::as<QVManualDataEntryTableViewCell>(metric->valueFieldManualEntryItem()->tableViewCells()[0])->inputView() == nullptr)
        << "a typed number";

    // The preference is changed before the second form is made, because the choice between typing
    // and the picker is checked on a freshly opened form.
    profile->unitController()->updatePreferredUnitForDisplayType(XJUnit::footUnit(), *type(3));
    auto feet = form<QVHeightAddDataViewController>(3);
    auto cell = kq::as<QVManualDataEntryTableViewCell>(feet->valueFieldManualEntryItem()->tableViewCells()[0]);
    ASSERT_TRUE(kq::as<UXPickerView>(cell->inputView()));
    EXPECT_EQ(cell->displayName(), profile->unitController()->localizedDisplayNameForUnit(*XJUnit::footUnit(), *type(3)));
    auto sample = kq::as<const XJQuantitySample>(feet->generateXJObjects().at(0));
    // Nothing has been picked yet, so this is the picker's opening position: 5 feet 4 inches,
    // which is 5 + 4/12 or about 5.333 feet in the single quantity that gets saved.
    EXPECT_DOUBLE_EQ(sample->quantity()->doubleValueForUnit(*XJUnit::footUnit()), 5 + 4 / 12.0);
}

TEST_F(QVSpecificAddDataFormsTest, TheWorkoutListSortsByNameEndsWithOtherAndOpensOnRunning) {
    auto page = form<QVWorkoutAddDataViewController>(72);
    const auto& pairs = page->workoutActivityTypePairs();
    // With at least three pairs the sorting loop below makes at least one comparison and can't
    // pass by doing nothing.
    ASSERT_GT(pairs.size(), 2u);
    EXPECT_EQ(pairs.back().first, XJWorkoutActivityTypeOther);
    // The bound i + 1 < size leaves out the last pair, since Other stands at the end whatever its
    // name. With four pairs, i takes 1 and 2 and only the first three names are compared.
    for (size_t i = 1; i + 1 < pairs.size(); ++i) EXPECT_LE(pairs[i - 1].second, pairs[i].second);
    EXPECT_EQ(page->activityTypeEntryItem()->entryCell()->value(), "Running");
    EXPECT_EQ(page->_indexOfActivityType(9999), -1);
    // -1 is also what the lookup above returns for a type that isn't listed. Given to the item, it
    // must leave Running selected rather than clear the choice.
    page->activityTypeEntryItem()->setValue(KQValue(int64_t(-1)));
    EXPECT_EQ(page->_selectedActivityType(), XJWorkoutActivityTypeRunning) << "a missing type changes nothing";
}

TEST_F(QVSpecificAddDataFormsTest, TheDistanceRowComesAndGoesAsRowTwoOfTheFirstSection) {
    auto page = form<QVWorkoutAddDataViewController>(72);
    auto& table = *page->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3) << "running has a distance";
    // The row is compared with the item's own cell, so a third row of some other kind would not
    // do.
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 2}), page->distanceEntryItem()->tableViewCells()[0]);
    const std::string runningTitle = page->distanceEntryItem()->title();
    // Drops the updates recorded while the form was opening, so the count below covers the change
    // of activity alone.
    table.clearUpdates();
    auto wheel = page->activityTypeEntryItem()->pickerView();
    // The wheel takes a row, not an activity code, so the code is first turned into its index in
    // the sorted list.
    wheel->_userSelectRowInComponent(page->_indexOfActivityType(57), 0);  // yoga
    ASSERT_EQ(table.updates().size(), 1u);
    EXPECT_EQ(table.updates()[0], (UXTableViewUpdate{UXTableViewUpdate::Kind::DeleteRows, {{0, 2}}, {}, UXTableViewRowAnimation::Automatic}));
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    // The item still exists and accepts text after its row is deleted. The total has to depend on
    // whether the activity has a distance, not on whether the field is filled, or a yoga workout
    // would be saved with 5 miles.
    type(page->distanceEntryItem(), "5");
    EXPECT_FALSE(page->_totalDistance()) << "a hidden distance counts for nothing";

    wheel->_userSelectRowInComponent(page->_indexOfActivityType(46), 0);  // swimming
    // The log was not cleared after the deletion, so the insertion is its last entry, not its only
    // one.
    EXPECT_EQ(table.updates().back(), (UXTableViewUpdate{UXTableViewUpdate::Kind::InsertRows, {{0, 2}}, {}, UXTableViewRowAnimation::Automatic}));
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_NE(page->distanceEntryItem()->title(), runningTitle) << "retitled with the swimming unit";
    EXPECT_EQ(page->_displayTypeForDistanceType(page->distanceType())->displayTypeIdentifier(), 88);
    EXPECT_EQ(page->activityTypeEntryItem()->entryCell()->value(), "Swimming");

    // A unit change retitles the rows.
    const std::string swimmingTitle = page->distanceEntryItem()->title();
    // The preference is changed for display type 88, the one the swimming distance uses, and the
    // title is read only after the pending work has run.
    profile->unitController()->updatePreferredUnitForDisplayType(XJUnit::meterUnit(), *type(88));
    runUntilIdle();
    EXPECT_NE(page->distanceEntryItem()->title(), swimmingTitle);

    // The distance types' codes name their display types.
    struct Case {
        const char* identifier;
        int64_t displayType;
    };
    const Case cases[] = {{XJQuantityTypeIdentifierDistanceCycling, 71}, {XJQuantityTypeIdentifierDistanceSwimming, 88},
                          {XJQuantityTypeIdentifierDistanceWheelchair, 91}, {"XJQuantityTypeIdentifierDistanceDownhillSnowSports", 98},
                          {XJQuantityTypeIdentifierDistanceWalkingRunning, 7}};
    // The page still has swimming selected throughout, so the answer must come from the type
    // passed in and not from the current activity.
    for (const auto& c : cases)
        EXPECT_EQ(page->_displayTypeForDistanceType(XJQuantityType::quantityTypeForIdentifier(c.identifier))->displayTypeIdentifier(),
                  c.displayType)
            << c.identifier;
}

TEST_F(QVSpecificAddDataFormsTest, AWorkoutIsSavedAloneOrWithItsSamplesAndOutOfRangeValuesAreNamedDistanceFirst) {
    struct Case {
        const char* name;
        const char* energy;
        const char* distance;
        // The workout itself counts as one object and each filled value adds one sample: energy
        // alone gives 2, energy and distance give 3.
        size_t stored;
    };
    const Case cases[] = {{"neither", "", "", 1}, {"energy only", "300", "", 2}, {"both", "300", "5", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the database before each case; otherwise the second case would count the first
        // one's workout as well.
        XJHealthStoreTesting::resetDatabase();
        auto page = form<QVWorkoutAddDataViewController>(72);
        type(page->activeEnergyEntryItem(), c.energy);
        type(page->distanceEntryItem(), c.distance);
        page->addButton()->_tap();
        runUntilIdle();
        EXPECT_EQ(XJHealthStoreTesting::objectCount(), c.stored);
        // A successful save closes the form, which also leaves the presenter free to present the
        // next case's form.
        EXPECT_FALSE(presenter->presentedViewController());
    }

    auto page = form<QVWorkoutAddDataViewController>(72);
    // A result of 1 still lets Add be tapped but brings up a question first; a result of 2, set
    // further down, disables Add.
    XJHealthInterfaceTesting::setValidationResult(XJHealthInterfaceTesting::kWorkoutDistance, 1);
    XJHealthInterfaceTesting::setValidationResult(XJHealthInterfaceTesting::kWorkoutEnergy, 1);
    type(page->activeEnergyEntryItem(), "300");
    type(page->distanceEntryItem(), "5");
    page->addButton()->_tap();
    const auto message = alertMessage(*page);
    ASSERT_TRUE(message);
    // Searching backwards from position 0 matches only at the start, so this is a prefix test.
    // Energy was typed first, yet the distance leads the message; the wording after "and" is left
    // open.
    EXPECT_EQ(message->rfind("5 mi and ", 0), 0u) << *message;
    XJHealthInterfaceTesting::setValidationResult(XJHealthInterfaceTesting::kWorkoutEnergy, 2);
    // The value is changed from 300 to 301 so that the form validates again under the new result.
    type(page->activeEnergyEntryItem(), "301");
    EXPECT_FALSE(page->savingEnabled()) << "a rejected energy";
    // These results are set through static calls and not on the page, so the test takes both back
    // before it ends.
    XJHealthInterfaceTesting::setValidationResult(XJHealthInterfaceTesting::kWorkoutDistance, std::nullopt);
    XJHealthInterfaceTesting::setValidationResult(XJHealthInterfaceTesting::kWorkoutEnergy, std::nullopt);
}

TEST_F(QVSpecificAddDataFormsTest, WhenOnlyAttachingFailsTheNextAddAttachesToTheStoredWorkout) {
    auto page = form<QVWorkoutAddDataViewController>(72);
    type(page->activeEnergyEntryItem(), "300");
    // The workout's save is held so that the failure can be set up after that call has been made.
    // Set before the tap, the failure would hit the workout itself instead of the attaching of its
    // samples.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Save, XJCallAnswer::Hold);
    page->addButton()->_tap();
    XJHealthStoreTesting::failNext(XJStoreCall::Save, KQError::errorWithDomain("test", 3));
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Save, XJCallAnswer::AtOnce);
    // Letting the held save succeed starts the attaching, which is the next save and so the one
    // that fails.
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Save);
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 1u) << "the workout stays stored";
    // The form stays open with its alert, so the same page, which knows the stored workout, can
    // try again.
    EXPECT_TRUE(presenter->presentedViewController());
    kq::as<UXAlertController>(page->presentedViewController())->_tapActionTitled("OK");
    page->addButton()->_tap();
    runUntilIdle();
    // Saving the workout again along with its energy would have made this 3.
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 2u) << "the energy attached, no second workout";
    EXPECT_FALSE(presenter->presentedViewController());
}

TEST_F(QVSpecificAddDataFormsTest, InsulinOpensOnBolusAndWritesTheReasonAlways) {
    auto page = form<QVInsulinDeliveryAddDataViewController>(96);
    auto& table = *page->tableView();
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.numberOfRowsInSection(0), 4) << "start, end, value, reason";
    EXPECT_EQ(table.titleForFooterInSection(0), "Basal insulin is taken to keep blood sugar steady; bolus insulin is taken with meals or to correct high blood sugar.");
    EXPECT_EQ(page->deliveryReasonEntryItem()->entryCell()->value(), XJUIStringForInsulinDeliveryReason(2));
    type(page->valueFieldManualEntryItem(), "4.5");
    EXPECT_TRUE(page->savingEnabled());
    auto objects = page->generateXJObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(metadataOf(objects[0]).get(KQValue(XJMetadataKeyInsulinDeliveryReason)).integerValue(), 2);
    // Row 0 writes 1, so the stored reason is not simply the row index. Generating again picks up
    // the new choice without the form being reopened.
    page->deliveryReasonEntryItem()->pickerView()->_userSelectRowInComponent(0, 0);
    EXPECT_EQ(metadataOf(page->generateXJObjects()[0]).get(KQValue(XJMetadataKeyInsulinDeliveryReason)).integerValue(), 1);
}

TEST_F(QVSpecificAddDataFormsTest, MenstruationAlwaysWritesTheCycleStartAndSexualActivityWritesProtectionWhenSaid) {
    auto flow = form<QVMenstruationAddDataViewController>(80);
    auto& table = *flow->tableView();
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.titleForHeaderInSection(0), XJHealthInterfaceLocalizedString("MENSTRUAL_FLOW"));
    EXPECT_EQ(table.numberOfRowsInSection(2), 1) << "one date";
    auto sample = flow->generateXJObjects().at(0);
    // An untouched form writes an explicit false; a missing key would read as nil and fail here.
    EXPECT_EQ(metadataOf(sample).get(KQValue(XJMetadataKeyMenstrualCycleStart)), KQValue(false));
    flow->isStartOfCycleEntryItem()->pickerView()->_userSelectRowInComponent(1, 0);
    EXPECT_EQ(metadataOf(flow->generateXJObjects().at(0)).get(KQValue(XJMetadataKeyMenstrualCycleStart)), KQValue(true));

    auto activity = form<QVSexualActivityAddDataViewController>(79);
    struct Case {
        int64_t row;
        KQValue written;  // nil: no key
    };
    const Case cases[] = {{0, KQValue()}, {1, KQValue(true)}, {2, KQValue(false)}};
    for (const auto& c : cases) {
        // Protection is chosen by tapping one of three table rows, not on a wheel. Row 0 leaves
        // the key out, which is different from row 2 writing false.
        UXTestDriver::selectRow(*activity->tableView(), {0, c.row});
        auto object = kq::as<const XJCategorySample>(activity->generateXJObjects().at(0));
        // The category value stays 0 in all three cases; the answer is carried by the metadata
        // alone.
        EXPECT_EQ(object->value(), 0);
        EXPECT_EQ(object->startDate(), object->endDate());
        EXPECT_EQ(object->metadata().get(KQValue(XJMetadataKeySexualActivityProtectionUsed)), c.written) << c.row;
    }
}

TEST_F(QVSpecificAddDataFormsTest, BloodPressureNeedsBothValuesNamesWhatIsOutOfRangeAndSavesACorrelationAtOneInstant) {
    auto page = form<QVBloodPressureAddDataViewController>(13);
    EXPECT_FALSE(page->savingEnabled());
    type(page->systolicEntryItem(), "120");
    EXPECT_FALSE(page->savingEnabled()) << "diastolic empty";
    type(page->diastolicEntryItem(), "160");
    EXPECT_TRUE(page->savingEnabled()) << "160 is out of the plausible range, not rejected";
    page->addButton()->_tap();
    // Only the diastolic value is named, because 120 is within range.
    EXPECT_EQ(alertMessage(*page), "160 mmHg is outside the usual range. Do you want to save it?");
    // Cancelling keeps the form and its systolic 120, so only the diastolic value has to be typed
    // again.
    kq::as<UXAlertController>(page->presentedViewController())->_tapActionTitled("Cancel");
    type(page->diastolicEntryItem(), "80");
    const auto objects = page->generateXJObjects();
    ASSERT_EQ(objects.size(), 3u);
    auto correlation = kq::as<const XJCorrelation>(objects[0]);
    ASSERT_TRUE(correlation);
    EXPECT_EQ(correlation->objects().size(), 2u);
    // The correlation is among these objects too. Comparing the end dates with its start date also
    // proves that all three have no duration.
    for (const auto& object : objects) {
        EXPECT_EQ(kq::as<const XJSample>(object)->startDate(), correlation->startDate());
        EXPECT_EQ(kq::as<const XJSample>(object)->endDate(), correlation->startDate());
    }
    EXPECT_EQ(kq::as<const XJQuantitySample>(objects[2])->quantityType()->identifier(), XJQuantityTypeIdentifierBloodPressureDiastolic);
}

TEST_F(QVSpecificAddDataFormsTest, UVExposureFollowsItsValueAndBloodGlucoseWritesAMealTimeOnlyWhenGiven) {
    auto uv = form<QVUVExposureAddDataViewController>(81);
    EXPECT_FALSE(uv->savingEnabled());
    type(uv->valueEntryItem(), "7");
    EXPECT_TRUE(uv->savingEnabled());
    // Clearing the field must disable Add again, so the button follows the current text and not
    // the fact that something was once typed.
    type(uv->valueEntryItem(), "");
    EXPECT_FALSE(uv->savingEnabled());

    auto glucose = form<QVBloodGlucoseAddDataViewController>(73);
    EXPECT_EQ(glucose->tableView()->numberOfRowsInSection(0), 4) << "date, time, value, meal time";
    type(glucose->valueFieldManualEntryItem(), "95");
    // Asks for the key itself, since an unanswered meal time must leave no entry at all.
    EXPECT_FALSE(metadataOf(glucose->generateXJObjects().at(0)).contains(KQValue(XJMetadataKeyBloodGlucoseMealTime)));
    // Here row 2 writes 2, so row and stored value agree, unlike the insulin reason's wheel.
    glucose->mealTimeEntryItem()->pickerView()->_userSelectRowInComponent(2, 0);
    EXPECT_EQ(metadataOf(glucose->generateXJObjects().at(0)).get(KQValue(XJMetadataKeyBloodGlucoseMealTime)).integerValue(), 2);
}

}  // namespace
