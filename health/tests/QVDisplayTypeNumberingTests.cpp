// One numbering of the display types: every identifier the health and
// fitness pages name by number stands in the registry for the object type
// and category those pages take it for, so a second numbering (basal energy
// asked for as 61 and answered with another row) cannot come back unseen.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The fixture adds nothing of its own: the expected rows are local to the test and the registry is
// reached through its shared instance.
class QVDisplayTypeNumberingTest : public KQTestEnvironment {};

// Each row is checked in both directions: number to type, then object type back to number. For 61
// the registry must answer with the basal energy identifier and category 2, and looking up that
// object type must answer 61 again.
TEST_F(QVDisplayTypeNumberingTest, EveryIdentifierThePagesNameIsTheTypeTheyTakeItFor) {
    struct Row {
        int64_t id;
        // Must never be null, because it is compared with a std::string and its first character is
        // read below.
        const char* objectType;  // empty: a row without an object type of its own
        int64_t category;
    };
    // The numbers are not contiguous (2, 4 and 5 have no row), and a number without a row is not
    // checked here. A page that starts naming another identifier needs a row of its own.
    const Row rows[] = {
        {1, "XJQuantityTypeIdentifierBodyMassIndex", 6},
        {3, "XJQuantityTypeIdentifierHeight", 6},
        {6, "XJQuantityTypeIdentifierHeartRate", 11},
        {7, "XJQuantityTypeIdentifierDistanceWalkingRunning", 2},
        {8, "XJQuantityTypeIdentifierActiveEnergyBurned", 2},
        {9, "XJActivitySummaryTypeIdentifier", 2},
        {12, "XJDataTypeIdentifierHeartbeatSeries", 11},
        {13, "XJCorrelationTypeIdentifierBloodPressure", 11},
        {22, "XJQuantityTypeIdentifierDietaryFatPolyunsaturated", 4},  // a store-demo favourite
        {54, "XJCorrelationTypeIdentifierFood", 4},
        {58, "XJCategoryTypeIdentifierSleepAnalysis", 5},
        {60, "XJCharacteristicTypeIdentifierBiologicalSex", 7},
        {61, "XJQuantityTypeIdentifierBasalEnergyBurned", 2},
        {71, "XJQuantityTypeIdentifierDistanceCycling", 2},
        {72, "XJWorkoutTypeIdentifier", 2},
        {73, "XJQuantityTypeIdentifierBloodGlucose", 3},
        {75, "XJCategoryTypeIdentifierOrvaneStandHour", 2},
        {77, "XJCategoryTypeIdentifierCervicalMucusQuality", 8},
        {78, "XJCategoryTypeIdentifierOvulationTestResult", 8},
        {79, "XJCategoryTypeIdentifierSexualActivity", 8},
        {80, "XJCategoryTypeIdentifierMenstrualFlow", 8},
        {81, "XJQuantityTypeIdentifierUVExposure", 12},
        {82, "XJCategoryTypeIdentifierIntermenstrualBleeding", 8},
        {85, "XJQuantityTypeIdentifierOrvaneExerciseTime", 2},
        {86, "XJQuantityTypeIdentifierOrvaneStandTime", 2},  // the activity chart's calendar, a store-demo favourite
        {87, "XJDocumentTypeIdentifierCDA", 9},
        {88, "XJQuantityTypeIdentifierDistanceSwimming", 2},
        {90, "XJCategoryTypeIdentifierMindfulSession", 10},
        {91, "XJQuantityTypeIdentifierDistanceWheelchair", 2},
        {92, "XJCharacteristicTypeIdentifierWheelchairUse", 7},
        {95, "XJQuantityTypeIdentifierRestingHeartRate", 11},
        {96, "XJQuantityTypeIdentifierInsulinDelivery", 3},
        {97, "XJQuantityTypeIdentifierWalkingHeartRateAverage", 11},
        {98, "XJQuantityTypeIdentifierDistanceDownhillSnowSports", 2},
        {99, "XJWorkoutRouteTypeIdentifier", 2},
        {100, "XJQuantityTypeIdentifierHeartRateVariabilitySDNN", 11},
        {101, "XJCategoryTypeIdentifierHighHeartRateEvent", 11},
        {102, "", 9},
        {103, "XJClinicalTypeIdentifierAllergyRecord", 9},
        {104, "XJQuantityTypeIdentifierSixMinuteWalkTestDistance", 2},
        {105, "XJCategoryTypeIdentifierLowHeartRateEvent", 11},
        {106, "XJClinicalTypeIdentifierMedicationRecord", 9},
        {107, "XJClinicalTypeIdentifierLabResultRecord", 9},
        {108, "XJClinicalTypeIdentifierConditionRecord", 9},
        {109, "XJClinicalTypeIdentifierImmunizationRecord", 9},
        {110, "XJClinicalTypeIdentifierProcedureRecord", 9},
        {111, "XJClinicalTypeIdentifierVitalSignRecord", 9},
        {112, "XJClinicalTypeIdentifierCoverageRecord", 9},
        {113, "", 9},
    };
    const auto& types = *XJDisplayTypeController::sharedInstance();
    for (const Row& row : rows) {
        // All rows run through the same assertions, so a failure can be told apart only by the
        // number added here.
        SCOPED_TRACE(row.id);
        auto type = types.displayTypeWithIdentifier(row.id);
        // Fatal, because the lines below dereference the type. The first number absent from the
        // registry therefore ends the test, and the rows after it are not examined.
        ASSERT_TRUE(type);
        // A type without an object type is read as an empty string, which is what rows 102 and 113
        // expect. Without the null test those two would dereference nothing.
        EXPECT_EQ(type->objectType() ? type->objectType()->identifier() : std::string(), row.objectType) << type->displayName();
        EXPECT_EQ(type->categoryIdentifier(), row.category) << type->displayName();
        // An empty string starts with its terminator, so rows 102 and 113 skip the way back: they
        // have no object type to search with.
        if (*row.objectType) {
            // The way back from a sample's type lands on the same number.
            auto back = types.displayTypeForObjectType(type->objectType());
            ASSERT_TRUE(back);
            // This also catches two numbers sharing one object type: the search can return only
            // one of them, so the row with the other number fails.
            EXPECT_EQ(back->displayTypeIdentifier(), row.id);
        }
    }
    // Both ends are exclusive: zero names no type, and neither does the ending constant, one past
    // the last row, 113.
    EXPECT_FALSE(types.displayTypeWithIdentifier(0));
    EXPECT_FALSE(types.displayTypeWithIdentifier(XJDisplayTypeIdentifierEnding)) << "114 ends the numbering";
}

}  // namespace
