// Validation of hand-entered values from the registry's ranges.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJManualEntryValidationController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XJManualEntryValidationControllerTest : public KQTestEnvironment {
protected:
    // GoogleTest builds a new fixture object for each test, so the two tests do not share a
    // validator.
    std::shared_ptr<XJManualEntryValidationController> validation = XJManualEntryValidationController::init();
    static XJQuantityRef q(const char* unit, double value) {
        return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value);
    }
};

TEST_F(XJManualEntryValidationControllerTest, ValuesAreAcceptableOutOfRangeOrRejected) {
    struct Case {
        const char* type;
        const char* unit;
        double value;
        // 0 is acceptable, 1 is out of range and 2 is rejected, in the order the test's name gives
        // them.
        int64_t result;
    };
    // Heart rate walks through the three answers: 72 gives 0, 250 gives 1 and 500 gives 2. The
    // bounds work downwards too, as 0 is rejected. A unit that does not fit the type (72 kg as a
    // heart rate) and a type the registry does not know are answered with 2 instead of failing.
    const Case cases[] = {
        {XJQuantityTypeIdentifierHeartRate, "count/min", 72, 0},
        {XJQuantityTypeIdentifierHeartRate, "count/min", 250, 1},
        {XJQuantityTypeIdentifierHeartRate, "count/min", 500, 2},
        {XJQuantityTypeIdentifierHeartRate, "count/min", 0, 2},
        {XJQuantityTypeIdentifierHeartRate, "kg", 72, 2},
        {XJQuantityTypeIdentifierBodyMass, "lb", 154, 0},
        {XJQuantityTypeIdentifierBodyMass, "lb", 800, 1},
        {XJQuantityTypeIdentifierBloodPressureSystolic, "mmHg", 120, 0},
        {XJQuantityTypeIdentifierBloodPressureDiastolic, "mmHg", 500, 2},
        {XJQuantityTypeIdentifierBodyTemperature, "degF", 98.6, 0},
        {"XJQuantityTypeIdentifierNoSuchThing", "count", 1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validation->validateQuantityOfType(*q(c.unit, c.value), c.type), c.result) << c.type << " " << c.value;
    // Workout values have methods of their own and take no type identifier.
    EXPECT_EQ(validation->validateWorkoutDistance(*q("km", 10)), 0);
    EXPECT_EQ(validation->validateWorkoutDistance(*q("km", 6000)), 2);
    EXPECT_EQ(validation->validateWorkoutEnergyBurned(*q("kcal", 6000)), 1);
}

TEST_F(XJManualEntryValidationControllerTest, SupportedTypesAndScriptedAnswers) {
    const auto& supported = validation->supportedQuantityTypes();
    EXPECT_TRUE(supported.count(XJQuantityTypeIdentifierBloodPressureSystolic));
    EXPECT_TRUE(supported.count(XJQuantityTypeIdentifierHeight));
    EXPECT_FALSE(supported.count(XJCategoryTypeIdentifierSleepAnalysis));
    // A scripted answer takes the place of the range check: 72 count/min would give 0 but now
    // gives 2. Workout energy has no type in its method, so its script is filed under a key of its
    // own.
    XJHealthInterfaceTesting::setValidationResult(XJQuantityTypeIdentifierHeartRate, 2);
    XJHealthInterfaceTesting::setValidationResult(XJHealthInterfaceTesting::kWorkoutEnergy, 1);
    EXPECT_EQ(validation->validateQuantityOfType(*q("count/min", 72), XJQuantityTypeIdentifierHeartRate), 2);
    EXPECT_EQ(validation->validateWorkoutEnergyBurned(*q("kcal", 1)), 1);
    // Passing nullopt withdraws the script, and the same validator goes back to its ranges at the
    // next call.
    XJHealthInterfaceTesting::setValidationResult(XJQuantityTypeIdentifierHeartRate, std::nullopt);
    EXPECT_EQ(validation->validateQuantityOfType(*q("count/min", 72), XJQuantityTypeIdentifierHeartRate), 0);
}

}  // namespace
