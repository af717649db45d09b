#include <gtest/gtest.h>

#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"
#include "settings-panes/CareSettings/ZOLTCareSettings.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Pane = ZOLTCareSettingsController;
using Values = XJCharacteristicValues;
using XJHealthStoreTesting::writes;

class CarePaneTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(ZOLT_TEST_CARE_BUNDLE));
        KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
        KQIntlTesting::setSystemTimeZoneName("UTC");
    }
    void TearDown() override {
        pane.reset();
        navigation.reset();
        KQIntlTesting::resetSystemTimeZone();
        PaneTest::TearDown();
    }
    void open(const Values& stored = {}, bool wheelchairWatch = true) {
        XJHealthStoreTesting::setCharacteristics(stored);
        registry->setCapabilities(watch, wheelchairWatch ? std::set<std::string>{ZOLTWheelchairCapability}
                                                         : std::set<std::string>{});
        pane = Pane::init();
        navigation = UXNavigationController::initWithRootViewController(pane);
        pane->view();
        pane->viewWillAppear(false);
    }
    std::string textOf(Pane::Row row) { return pane->cell(row)->detailText(); }
    bool tapRow(Pane::Row row) { return UXTestDriver::selectRow(*pane->table(), {0, row}); }
    void tapRight() { ASSERT_TRUE(UXTestDriver::tapBarButton(*pane->navigationItem()->rightBarButtonItem())); }
    void pick(Pane::Row row, int64_t value, int64_t component = 0) {
        ASSERT_TRUE(pane->picker(row)->_userSelectRowInComponent(value, component));
    }
    std::shared_ptr<UXAlertController> alert() { return kq::as<UXAlertController>(pane->presentedViewController()); }

    std::shared_ptr<Pane> pane;
};

}  // namespace

TEST_F(CarePaneTest, TheWheelchairRowAndFooterNeedTheWatchCapability) {
    for (bool capable : {false, true}) {
        SCOPED_TRACE(capable);
        open({}, capable);
        EXPECT_EQ(pane->tableViewNumberOfRowsInSection(*pane->table(), 0), capable ? 5 : 4);
        EXPECT_EQ(has(*pane, "WHEELCHAIR_USE_DESCRIPTION_FOOTER_ID"), capable);
        if (capable) {
            EXPECT_EQ(footer(*pane, "WHEELCHAIR_USE_DESCRIPTION_FOOTER_ID"),
                      "With wheelchair use on, your watch tracks pushes instead of steps.");
        }
    }
    EXPECT_EQ(textOf(Pane::BirthDate), "Not Set");
    EXPECT_EQ(textOf(Pane::BiologicalSex), "Not Set");
    EXPECT_EQ(pane->navigationItem()->rightBarButtonItem()->title(), "Edit");
    EXPECT_FALSE(tapRow(Pane::Height)) << "read-only until Edit";
    for (int64_t row = 0; row < Pane::RowCount; ++row)
        EXPECT_EQ(pane->cell(Pane::Row(row))->selectionStyle(), UXTableViewCellSelectionStyle::None) << "no tap highlight";
}

TEST_F(CarePaneTest, PickerRangesAndPositionsFollowTheLocale) {
    struct Case {
        const char* locale;
        double storedCm;
        std::vector<int64_t> heightRows;      // per component
        std::vector<int64_t> selectedRows;    // per component
        int64_t minWeight, maxWeight;
        std::string heightText;
    } cases[] = {
        {"de_DE", 20, {246}, {0}, 0, 454, "20 cm"},
        {"de_DE", 290, {246}, {245}, 0, 454, "290 cm"},
        {"en_US", 10 * 30.48 + 3 * 2.54, {9, 12}, {8, 3}, 1, 1000, "10\u2032 3\u2033"},
        {"en_US", 20, {9, 12}, {0, 8}, 1, 1000, "0\u2032 8\u2033"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.storedCm));
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        open({.heightInCentimeters = c.storedCm});
        auto height = pane->picker(Pane::Height);
        ASSERT_EQ(height->numberOfComponents(), int64_t(c.heightRows.size()));
        for (size_t i = 0; i < c.heightRows.size(); ++i) {
            EXPECT_EQ(height->numberOfRowsInComponent(int64_t(i)), c.heightRows[i]);
            EXPECT_EQ(height->selectedRowInComponent(int64_t(i)), c.selectedRows[i]);
        }
        EXPECT_EQ(textOf(Pane::Height), c.heightText);
        EXPECT_EQ(pane->minWeightInLocaleUnit(), c.minWeight);
        EXPECT_EQ(pane->maxWeightInLocaleUnit(), c.maxWeight);
        EXPECT_EQ(pane->picker(Pane::Weight)->numberOfRowsInComponent(0), c.maxWeight - c.minWeight + 1);
    }
    // Picking builds the height back from the wheels.
    ASSERT_NO_FATAL_FAILURE(tapRight());
    pick(Pane::Height, 4, 0);
    pick(Pane::Height, 11, 1);
    EXPECT_EQ(pane->height()->doubleValueForUnit(*XJUnit::inchUnit()), 71);
    EXPECT_EQ(textOf(Pane::Height), "5\u2032 11\u2033");
    EXPECT_EQ(pane->picker(Pane::Weight)->attributedTitleForRowForComponent(0, 0)->string(), "1 lb");
}

TEST_F(CarePaneTest, AStoredWeightRoundingToZeroLeavesTextAndPicker) {
    open({.bodyMassInKilograms = 70.4});
    EXPECT_EQ(textOf(Pane::Weight), "70 kg");
    EXPECT_EQ(pane->picker(Pane::Weight)->selectedRowInComponent(0), 70);
    XJHealthStoreTesting::setCharacteristics({.bodyMassInKilograms = 0.3});
    pane->applicationWillEnterForeground();
    EXPECT_EQ(textOf(Pane::Weight), "70 kg");
    EXPECT_EQ(pane->picker(Pane::Weight)->selectedRowInComponent(0), 70);
}

TEST_F(CarePaneTest, DoneWritesSexAlwaysAndTheRestOnlyWhenThere) {
    open();
    ASSERT_NO_FATAL_FAILURE(tapRight());
    EXPECT_EQ(pane->navigationItem()->rightBarButtonItem()->title(), "Done");
    EXPECT_EQ(pane->navigationItem()->leftBarButtonItem()->title(), "Cancel");
    ASSERT_TRUE(tapRow(Pane::Height));
    EXPECT_EQ(pane->selectedCell(), pane->cell(Pane::Height));
    EXPECT_TRUE(pane->cell(Pane::Height)->isEditingValue());
    EXPECT_EQ(pane->picker(Pane::Height)->selectedRowInComponent(0), 162 - 30) << "162 cm shown, nothing stored";
    ASSERT_TRUE(tapRow(Pane::Weight));
    EXPECT_FALSE(pane->cell(Pane::Height)->isEditingValue());
    EXPECT_EQ(pane->picker(Pane::Weight)->selectedRowInComponent(0), 72) << "159 lb in kilograms";
    ASSERT_TRUE(tapRow(Pane::Weight));
    EXPECT_FALSE(pane->selectedCell()) << "a second tap only closes the picker";
    ASSERT_NO_FATAL_FAILURE(tapRight());
    EXPECT_EQ(writes(), std::vector<XJCharacteristic>{XJCharacteristic::BiologicalSex});
    EXPECT_EQ(XJHealthStoreTesting::characteristics().biologicalSex, 0);
    EXPECT_EQ(pane->navigationItem()->rightBarButtonItem()->title(), "Edit");
    EXPECT_FALSE(pane->navigationItem()->leftBarButtonItem());

    ASSERT_NO_FATAL_FAILURE(tapRight());
    ASSERT_TRUE(tapRow(Pane::BirthDate));
    pane->datePicker()->_userSetDate(KQDate(0));  // 2001-01-01
    pick(Pane::Weight, 80);
    pick(Pane::BiologicalSex, 3);
    pick(Pane::WheelchairUse, 0);  // what is stored already: no change
    ASSERT_NO_FATAL_FAILURE(tapRight());
    auto stored = XJHealthStoreTesting::characteristics();
    EXPECT_EQ(stored.dateOfBirth, (XJDateComponents{2001, 1, 1}));
    EXPECT_EQ(stored.bodyMassInKilograms, 80);
    EXPECT_EQ(stored.biologicalSex, 3);
    EXPECT_FALSE(stored.wheelchairUse);
    EXPECT_EQ(textOf(Pane::Weight), "80 kg");
}

TEST_F(CarePaneTest, TheWheelchairPromptShowsForAFinalYesUntilAnswered) {
    open({.wheelchairUse = 1});
    ASSERT_NO_FATAL_FAILURE(tapRight());
    pick(Pane::WheelchairUse, 2);
    pick(Pane::WheelchairUse, 1);
    pick(Pane::WheelchairUse, 1);
    pick(Pane::WheelchairUse, 2);
    EXPECT_TRUE(pane->wheelchairUseChanged());
    ASSERT_NO_FATAL_FAILURE(tapRight());
    EXPECT_EQ(XJHealthStoreTesting::characteristics().wheelchairUse, 2) << "written at once, the alert does not wait";
    EXPECT_FALSE(pane->wheelchairUseChanged());
    auto prompt = alert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title(), "Share Wheelchair Data?");

    ASSERT_TRUE(UXTestDriver::tapAlertAction(*prompt, "More Info"));
    runUntilIdle();
    auto shown = kq::as<UXNavigationController>(pane->presentedViewController());
    ASSERT_TRUE(shown);
    auto explanation = kq::as<ZOLTTextViewController>(shown->topViewController());
    ASSERT_TRUE(explanation);
    EXPECT_EQ(explanation->text(), "Shared data is used only to improve wheelchair features.");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*explanation->navigationItem()->rightBarButtonItem()));
    runUntilIdle();
    prompt = alert();
    ASSERT_TRUE(prompt) << "asked again after the explanation";
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*prompt, "Don\u2019t Allow"));
    runUntilIdle();
    auto management = KQDeviceManagement::sharedConnection();
    EXPECT_TRUE(management->hasWheelchairDataSubmissionAllowedBeenSet());
    EXPECT_FALSE(management->isWheelchairDataSubmissionAllowed());

    ASSERT_NO_FATAL_FAILURE(tapRight());
    pick(Pane::WheelchairUse, 1);
    pick(Pane::WheelchairUse, 2);
    ASSERT_NO_FATAL_FAILURE(tapRight());
    EXPECT_FALSE(alert()) << "answered for good";
}

TEST_F(CarePaneTest, NoPromptForANoOrWhenDiagnosticsAreOff) {
    for (bool diagnosticsOff : {false, true}) {
        SCOPED_TRACE(diagnosticsOff);
        if (diagnosticsOff)
            KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission,
                                            int32_t(KQRestrictionValue::Forbidden));
        open({.wheelchairUse = diagnosticsOff ? 1 : 2});
        ASSERT_NO_FATAL_FAILURE(tapRight());
        pick(Pane::WheelchairUse, diagnosticsOff ? 2 : 1);
        ASSERT_NO_FATAL_FAILURE(tapRight());
        EXPECT_FALSE(alert());
    }
}

TEST_F(CarePaneTest, CancelBringsBackWhatIsStored) {
    open({.biologicalSex = 1, .heightInCentimeters = 170});
    ASSERT_NO_FATAL_FAILURE(tapRight());
    pick(Pane::BiologicalSex, 2);
    pick(Pane::Height, 0);
    EXPECT_EQ(textOf(Pane::BiologicalSex), "Male");
    ASSERT_TRUE(UXTestDriver::tapBarButton(*pane->navigationItem()->leftBarButtonItem()));
    EXPECT_EQ(textOf(Pane::BiologicalSex), "Female");
    EXPECT_EQ(textOf(Pane::Height), "170 cm");
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(pane->isEditingForm());
    EXPECT_EQ(pane->navigationItem()->rightBarButtonItem()->title(), "Edit");
}

TEST_F(CarePaneTest, CancelledPicksWithNothingStoredAreNotWrittenLater) {
    open();
    ASSERT_NO_FATAL_FAILURE(tapRight());
    pick(Pane::Weight, 80);
    pick(Pane::Height, 0);
    ASSERT_TRUE(UXTestDriver::tapBarButton(*pane->navigationItem()->leftBarButtonItem()));
    EXPECT_EQ(textOf(Pane::Weight), "Not Set");
    ASSERT_NO_FATAL_FAILURE(tapRight());
    ASSERT_NO_FATAL_FAILURE(tapRight());
    EXPECT_EQ(writes(), std::vector<XJCharacteristic>{XJCharacteristic::BiologicalSex});
    EXPECT_FALSE(XJHealthStoreTesting::characteristics().bodyMassInKilograms);
    EXPECT_FALSE(XJHealthStoreTesting::characteristics().heightInCentimeters);
}

TEST_F(CarePaneTest, StoreFailuresAreLoggedAndChangeNothingElse) {
    auto failure = KQError::make(XJCharacteristicErrorDomain, 7);
    XJHealthStoreTesting::failReads(XJCharacteristic::BiologicalSex, failure);
    XJHealthStoreTesting::failReads(XJCharacteristic::Height, failure, /*withValue*/ true);
    open({.biologicalSex = 2, .heightInCentimeters = 180, .bodyMassInKilograms = 60});
    EXPECT_EQ(textOf(Pane::BiologicalSex), "Not Set");
    EXPECT_EQ(textOf(Pane::Height), "180 cm") << "a value that comes with the error is used";
    EXPECT_TRUE(log().contains("[ZOLT] Failed to get biological sex:"));
    EXPECT_TRUE(log().contains("Failed to get height characteristic:"));

    XJHealthStoreTesting::failReads(XJCharacteristic::BiologicalSex, nullptr);
    for (auto c : {XJCharacteristic::BiologicalSex, XJCharacteristic::Height, XJCharacteristic::BodyMass})
        XJHealthStoreTesting::failWrites(c, failure);
    ASSERT_NO_FATAL_FAILURE(tapRight());
    pick(Pane::Height, 0);
    ASSERT_NO_FATAL_FAILURE(tapRight());
    for (const char* operation : {"_setBiologicalSex:error: error:", "_setHeightCharacteristicQuantity: error:",
                                  "_setBodyMassCharacteristicQuantity: error:"})
        EXPECT_TRUE(log().contains(operation)) << operation;
    EXPECT_EQ(XJHealthStoreTesting::characteristics().heightInCentimeters, 180) << "the store keeps its value";
    EXPECT_EQ(textOf(Pane::Height), "30 cm") << "until the next refresh";
    pane->applicationWillEnterForeground();
    EXPECT_EQ(textOf(Pane::Height), "180 cm");
}
