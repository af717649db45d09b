/*
 * Builds and serves the catalogue of health data types, along with smaller tables for workout
 * activities, log handles and interface strings. A static list of rows is turned, on the first
 * lookup, into shared type objects held in two maps, one by identifier and one by code, behind one
 * mutex. The typed lookups all go through the plain identifier lookup and narrow its result with a
 * dynamic cast, so they give null when the object is of another class. An identifier not met
 * before is added to the identifier map, while the code map stays as first built. Workout
 * activities name their distance type by identifier and resolve it along the same path.
 */
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJCalorieGoal.h"

#include "platform/stores/health/XJCDADocument.h"

#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJUIStrings.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

KQ_REGISTER_CLASS(XJObjectType)
KQ_REGISTER_CLASS(XJSampleType)
KQ_REGISTER_CLASS(XJQuantityType)
KQ_REGISTER_CLASS(XJCategoryType)
KQ_REGISTER_CLASS(XJCorrelationType)
KQ_REGISTER_CLASS(XJWorkoutType)
KQ_REGISTER_CLASS(XJSeriesType)
KQ_REGISTER_CLASS(XJActivitySummaryType)

namespace {

using Agg = XJQuantityAggregationStyle;

// One line of the catalogue, plain data from which make() builds a type object. The trailing
// fields have defaults, so a row spells out only what its kind needs: a characteristic stops after
// the name, a category passes a null unit and Discrete just to reach its values.
struct Row {
    int64_t code;
    const char* identifier;
    // Selects the class make() instantiates, and so which of the fields below are read at all.
    XJObjectKind kind;
    const char* name;
    const char* unit = nullptr;  // quantity types: the canonical unit
    // Read for quantity rows only; a row that leaves it out, such as Heart Rate, is Discrete.
    Agg aggregation = Agg::Discrete;
    std::vector<int64_t> values = {};            // category types
    std::vector<std::string> members = {};       // correlation types
};

// The one table of codes and identifiers.
const std::vector<Row>& rows() {
    using K = XJObjectKind;
    // Row order has no effect on lookups, since both maps sort by their own key. Codes and
    // identifiers must each be unique, because a later row would replace an earlier one in the
    // map. Names may repeat: codes 16, 17 and 80 are all "Blood Pressure", so a name cannot serve
    // as a key.
    static const std::vector<Row> table{
        {0, XJQuantityTypeIdentifierBodyMassIndex, K::Quantity, "Body Mass Index", "count"},
        {1, XJQuantityTypeIdentifierBodyFatPercentage, K::Quantity, "Body Fat Percentage", "%"},
        {2, XJQuantityTypeIdentifierHeight, K::Quantity, "Height", "m"},
        {3, XJQuantityTypeIdentifierBodyMass, K::Quantity, "Weight", "kg"},
        {4, XJQuantityTypeIdentifierLeanBodyMass, K::Quantity, "Lean Body Mass", "kg"},
        {5, XJQuantityTypeIdentifierHeartRate, K::Quantity, "Heart Rate", "count/s"},
        {7, XJQuantityTypeIdentifierStepCount, K::Quantity, "Steps", "count", Agg::Cumulative},
        {8, XJQuantityTypeIdentifierDistanceWalkingRunning, K::Quantity, "Walking + Running Distance", "m", Agg::Cumulative},
        {9, XJQuantityTypeIdentifierBasalEnergyBurned, K::Quantity, "Resting Energy", "kcal", Agg::Cumulative},
        {10, XJQuantityTypeIdentifierActiveEnergyBurned, K::Quantity, "Active Energy", "kcal", Agg::Cumulative},
        {67, XJQuantityTypeIdentifierCalorieGoal, K::Quantity, "Calorie Goal", "kcal"},
        {12, XJQuantityTypeIdentifierFlightsClimbed, K::Quantity, "Flights Climbed", "count", Agg::Cumulative},
        {14, XJQuantityTypeIdentifierOxygenSaturation, K::Quantity, "Oxygen Saturation", "%"},
        {15, XJQuantityTypeIdentifierBloodGlucose, K::Quantity, "Blood Glucose", "mg/dL"},
        {16, XJQuantityTypeIdentifierBloodPressureSystolic, K::Quantity, "Blood Pressure", "mmHg"},
        {17, XJQuantityTypeIdentifierBloodPressureDiastolic, K::Quantity, "Blood Pressure", "mmHg"},
        {62, XJQuantityTypeIdentifierBodyTemperature, K::Quantity, "Body Temperature", "degC"},
        {61, XJQuantityTypeIdentifierRespiratoryRate, K::Quantity, "Respiratory Rate", "count/s"},
        {25, XJQuantityTypeIdentifierDietaryEnergyConsumed, K::Quantity, "Dietary Energy", "kcal", Agg::Cumulative},
        {63, XJCategoryTypeIdentifierSleepAnalysis, K::Category, "Sleep Analysis", nullptr, Agg::Discrete, {0, 1, 2}},
        {64, XJCharacteristicTypeIdentifierBiologicalSex, K::Characteristic, "Sex"},
        {65, XJCharacteristicTypeIdentifierDateOfBirth, K::Characteristic, "Date of Birth"},
        {66, XJCharacteristicTypeIdentifierBloodType, K::Characteristic, "Blood Type"},
        {70, XJCategoryTypeIdentifierOrvaneStandHour, K::Category, "Stand Hours", nullptr, Agg::Discrete, {0, 1}},
        {75, XJQuantityTypeIdentifierOrvaneExerciseTime, K::Quantity, "Exercise Minutes", "s", Agg::Cumulative},
        {79, XJWorkoutTypeIdentifier, K::Workout, "Workouts"},
        {80, XJCorrelationTypeIdentifierBloodPressure, K::Correlation, "Blood Pressure", nullptr, Agg::Discrete, {},
         {XJQuantityTypeIdentifierBloodPressureSystolic, XJQuantityTypeIdentifierBloodPressureDiastolic}},
        {81, XJCorrelationTypeIdentifierFood, K::Correlation, "Food", nullptr, Agg::Discrete, {},
         {XJQuantityTypeIdentifierDietaryEnergyConsumed}},
        {83, XJQuantityTypeIdentifierDistanceCycling, K::Quantity, "Cycling Distance", "m", Agg::Cumulative},
        {88, XJCharacteristicTypeIdentifierFitzpatrickSkinType, K::Characteristic, "Skin Type"},
        {89, XJQuantityTypeIdentifierUVExposure, K::Quantity, "UV Index", "count"},
        {95, XJCategoryTypeIdentifierMenstrualFlow, K::Category, "Menstruation", nullptr, Agg::Discrete, {1, 2, 3, 4}},
        {97, XJCategoryTypeIdentifierSexualActivity, K::Category, "Sexual Activity", nullptr, Agg::Discrete, {0}},
        {99, XJCategoryTypeIdentifierMindfulSession, K::Category, "Mindful Minutes", nullptr, Agg::Discrete, {0}},
        {100, XJActivitySummaryTypeIdentifier, K::ActivitySummary, "Activity"},
        {101, XJQuantityTypeIdentifierPushCount, K::Quantity, "Pushes", "count", Agg::Cumulative},
        {102, XJWorkoutRouteTypeIdentifier, K::Series, "Workout Routes"},
        {113, XJQuantityTypeIdentifierDistanceWheelchair, K::Quantity, "Wheelchair Distance", "m", Agg::Cumulative},
        {110, XJQuantityTypeIdentifierDistanceSwimming, K::Quantity, "Swimming Distance", "m", Agg::Cumulative},
        {111, XJQuantityTypeIdentifierSwimmingStrokeCount, K::Quantity, "Swimming Strokes", "count", Agg::Cumulative},
        {106, XJCharacteristicTypeIdentifierWheelchairUse, K::Characteristic, "Wheelchair"},
        {118, XJQuantityTypeIdentifierRestingHeartRate, K::Quantity, "Resting Heart Rate", "count/s"},
        {125, XJQuantityTypeIdentifierInsulinDelivery, K::Quantity, "Insulin Delivery", "count", Agg::Cumulative},
        {137, XJQuantityTypeIdentifierWalkingHeartRateAverage, K::Quantity, "Walking Heart Rate Average", "count/s"},
        {256, XJDataTypeIdentifierHeartbeatSeries, K::Series, "Heartbeat Series"},
        {139, XJQuantityTypeIdentifierHeartRateVariabilitySDNN, K::Quantity, "Heart Rate Variability", "s"},
        {140, XJCategoryTypeIdentifierHighHeartRateEvent, K::Category, "High Heart Rate Notifications", nullptr, Agg::Discrete, {0}},
        {141, XJCategoryTypeIdentifierLowHeartRateEvent, K::Category, "Low Heart Rate Notifications", nullptr, Agg::Discrete, {0}},
        // Our own codes from 200 on.
        {200, "XJQuantityTypeIdentifierDietaryFatTotal", K::Quantity, "Total Fat", "g", Agg::Cumulative},
        {201, "XJQuantityTypeIdentifierDietaryFatPolyunsaturated", K::Quantity, "Polyunsaturated Fat", "g", Agg::Cumulative},
        {202, "XJQuantityTypeIdentifierDietaryFatMonounsaturated", K::Quantity, "Monounsaturated Fat", "g", Agg::Cumulative},
        {203, "XJQuantityTypeIdentifierDietaryFatSaturated", K::Quantity, "Saturated Fat", "g", Agg::Cumulative},
        {204, "XJQuantityTypeIdentifierDietaryCholesterol", K::Quantity, "Cholesterol", "mg", Agg::Cumulative},
        {205, "XJQuantityTypeIdentifierDietarySodium", K::Quantity, "Sodium", "mg", Agg::Cumulative},
        {206, "XJQuantityTypeIdentifierDietaryCarbohydrates", K::Quantity, "Carbohydrates", "g", Agg::Cumulative},
        {207, "XJQuantityTypeIdentifierDietaryFiber", K::Quantity, "Fibre", "g", Agg::Cumulative},
        {208, "XJQuantityTypeIdentifierDietarySugar", K::Quantity, "Sugar", "g", Agg::Cumulative},
        {209, "XJQuantityTypeIdentifierDietaryProtein", K::Quantity, "Protein", "g", Agg::Cumulative},
        {210, "XJQuantityTypeIdentifierDietaryVitaminA", K::Quantity, "Vitamin A", "mcg", Agg::Cumulative},
        {211, "XJQuantityTypeIdentifierDietaryVitaminB6", K::Quantity, "Vitamin B6", "mg", Agg::Cumulative},
        {212, "XJQuantityTypeIdentifierDietaryVitaminB12", K::Quantity, "Vitamin B12", "mcg", Agg::Cumulative},
        {213, "XJQuantityTypeIdentifierDietaryVitaminC", K::Quantity, "Vitamin C", "mg", Agg::Cumulative},
        {214, "XJQuantityTypeIdentifierDietaryVitaminD", K::Quantity, "Vitamin D", "mcg", Agg::Cumulative},
        {215, "XJQuantityTypeIdentifierDietaryVitaminE", K::Quantity, "Vitamin E", "mg", Agg::Cumulative},
        {216, "XJQuantityTypeIdentifierDietaryVitaminK", K::Quantity, "Vitamin K", "mcg", Agg::Cumulative},
        {217, "XJQuantityTypeIdentifierDietaryCalcium", K::Quantity, "Calcium", "mg", Agg::Cumulative},
        {218, "XJQuantityTypeIdentifierDietaryIron", K::Quantity, "Iron", "mg", Agg::Cumulative},
        {219, "XJQuantityTypeIdentifierDietaryThiamin", K::Quantity, "Thiamin", "mg", Agg::Cumulative},
        {220, "XJQuantityTypeIdentifierDietaryRiboflavin", K::Quantity, "Riboflavin", "mg", Agg::Cumulative},
        {221, "XJQuantityTypeIdentifierDietaryNiacin", K::Quantity, "Niacin", "mg", Agg::Cumulative},
        {222, "XJQuantityTypeIdentifierDietaryFolate", K::Quantity, "Folate", "mcg", Agg::Cumulative},
        {223, "XJQuantityTypeIdentifierDietaryBiotin", K::Quantity, "Biotin", "mcg", Agg::Cumulative},
        {224, "XJQuantityTypeIdentifierDietaryPantothenicAcid", K::Quantity, "Pantothenic Acid", "mg", Agg::Cumulative},
        {225, "XJQuantityTypeIdentifierDietaryPhosphorus", K::Quantity, "Phosphorus", "mg", Agg::Cumulative},
        {226, "XJQuantityTypeIdentifierDietaryIodine", K::Quantity, "Iodine", "mcg", Agg::Cumulative},
        {227, "XJQuantityTypeIdentifierDietaryMagnesium", K::Quantity, "Magnesium", "mg", Agg::Cumulative},
        {228, "XJQuantityTypeIdentifierDietaryZinc", K::Quantity, "Zinc", "mg", Agg::Cumulative},
        {229, "XJQuantityTypeIdentifierDietarySelenium", K::Quantity, "Selenium", "mcg", Agg::Cumulative},
        {230, "XJQuantityTypeIdentifierDietaryCopper", K::Quantity, "Copper", "mg", Agg::Cumulative},
        {231, "XJQuantityTypeIdentifierDietaryManganese", K::Quantity, "Manganese", "mg", Agg::Cumulative},
        {232, "XJQuantityTypeIdentifierDietaryChromium", K::Quantity, "Chromium", "mcg", Agg::Cumulative},
        {233, "XJQuantityTypeIdentifierDietaryMolybdenum", K::Quantity, "Molybdenum", "mcg", Agg::Cumulative},
        {234, "XJQuantityTypeIdentifierDietaryChloride", K::Quantity, "Chloride", "mg", Agg::Cumulative},
        {235, "XJQuantityTypeIdentifierDietaryPotassium", K::Quantity, "Potassium", "mg", Agg::Cumulative},
        {236, "XJQuantityTypeIdentifierDietaryCaffeine", K::Quantity, "Caffeine", "mg", Agg::Cumulative},
        {87, "XJQuantityTypeIdentifierDietaryWater", K::Quantity, "Water", "mL", Agg::Cumulative},
        {18, "XJQuantityTypeIdentifierBloodAlcoholContent", K::Quantity, "Blood Alcohol Content", "%"},
        {19, "XJQuantityTypeIdentifierPeripheralPerfusionIndex", K::Quantity, "Peripheral Perfusion Index", "%"},
        {240, "XJQuantityTypeIdentifierElectrodermalActivity", K::Quantity, "Electrodermal Activity", "count"},
        {71, "XJQuantityTypeIdentifierForcedVitalCapacity", K::Quantity, "Forced Vital Capacity", "L"},
        {72, "XJQuantityTypeIdentifierForcedExpiratoryVolume1", K::Quantity, "Forced Expiratory Volume, 1 sec", "L"},
        {73, "XJQuantityTypeIdentifierPeakExpiratoryFlowRate", K::Quantity, "Peak Expiratory Flow Rate", "L/min"},
        {244, "XJQuantityTypeIdentifierInhalerUsage", K::Quantity, "Inhaler Usage", "count", Agg::Cumulative},
        {245, "XJQuantityTypeIdentifierNumberOfTimesFallen", K::Quantity, "Number of Times Fallen", "count", Agg::Cumulative},
        {246, "XJQuantityTypeIdentifierBasalBodyTemperature", K::Quantity, "Basal Body Temperature", "degC"},
        {247, "XJQuantityTypeIdentifierWaistCircumference", K::Quantity, "Waist Circumference", "m"},
        {251, "XJQuantityTypeIdentifierOrvaneStandTime", K::Quantity, "Stand Minutes", "s", Agg::Cumulative},
        {252, "XJQuantityTypeIdentifierWalkingSpeed", K::Quantity, "Walking Speed", "m/s"},
        {254, "XJQuantityTypeIdentifierVO2Max", K::Quantity, "VO2 Max", "mL/(kg*min)"},
        {138, "XJQuantityTypeIdentifierDistanceDownhillSnowSports", K::Quantity, "Downhill Snow Sports Distance", "m", Agg::Cumulative},
        {257, "XJQuantityTypeIdentifierSixMinuteWalkTestDistance", K::Quantity, "Six-Minute Walk", "m"},
        {91, "XJCategoryTypeIdentifierCervicalMucusQuality", K::Category, "Cervical Mucus Quality", nullptr, Agg::Discrete, {1, 2, 3, 4, 5}},
        {92, "XJCategoryTypeIdentifierOvulationTestResult", K::Category, "Ovulation Test Result", nullptr, Agg::Discrete, {1, 2, 3}},
        {96, "XJCategoryTypeIdentifierIntermenstrualBleeding", K::Category, "Spotting", nullptr, Agg::Discrete, {0}},
        {253, "XJCategoryTypeIdentifierToothbrushing", K::Category, "Toothbrushing", nullptr, Agg::Discrete, {0}},
        {255, "XJCategoryTypeIdentifierHandwashing", K::Category, "Handwashing", nullptr, Agg::Discrete, {0}},
    };
    return table;
}

}  // namespace

// Owner of all type objects. It is a friend of the type classes, which lets it call for their
// construction and fill their protected fields; everyone else receives pointers to const.
struct XJObjectTypeTable {
    // Guards both maps after they are built. It is not recursive, so code that holds it must not
    // call typeForIdentifier or any lookup built on it.
    std::mutex mutex;
    // Holds every type, including those without a code, and gains an entry for each unknown
    // identifier asked for.
    std::map<std::string, XJObjectTypeRef> byIdentifier;
    // Holds just the types that come from rows(); each is the same object that byIdentifier holds.
    // Nothing is added after the build.
    std::map<int64_t, XJObjectTypeRef> byCode;

    // Creates an instance of a type class whose constructor is protected. The result is still
    // non-const, so the caller can fill in the fields before sharing it.
    template <class T>
    static std::shared_ptr<T> makeOf() {
        // std::make_shared needs a constructor it can reach. A derived struct may call the
        // protected one of its base, and its own implicit constructor is public.
        struct Made : T {};
        // The object's real class is Made, but it derives from T, so later dynamic casts to T
        // succeed.
        return std::make_shared<Made>();
    }

    // Turns a row into an object in two steps: the switch picks the class and fills the fields
    // only that class has, then the fields common to all are set through the base pointer.
    static XJObjectTypeRef make(const Row& row) {
        std::shared_ptr<XJObjectType> type;
        switch (row.kind) {
            case XJObjectKind::Quantity: {
                auto q = makeOf<XJQuantityType>();
                // Set through q, as the base pointer used after the switch does not know this
                // field.
                q->aggregation_ = row.aggregation;
                // Every quantity row must carry a unit string, for example "kg" for Weight,
                // because the pointer is passed on without a null test.
                q->canonicalUnit_ = XJUnit::unitFromString(row.unit);
                type = q;
                break;
            }
            case XJObjectKind::Category: {
                auto c = makeOf<XJCategoryType>();
                // Copies the allowed values, so allowsValue works on the type's own list.
                c->values_ = row.values;
                type = c;
                break;
            }
            case XJObjectKind::Correlation: {
                auto c = makeOf<XJCorrelationType>();
                // Copies identifiers, not type objects: make() runs while shared() is still
                // building the table, and a lookup from here would re-enter that initialization.
                c->members_ = row.members;
                type = c;
                break;
            }
            case XJObjectKind::Workout: type = makeOf<XJWorkoutType>(); break;
            case XJObjectKind::Series: type = makeOf<XJSeriesType>(); break;
            case XJObjectKind::ActivitySummary: type = makeOf<XJActivitySummaryType>(); break;
            // Characteristics have no class of their own and end up here as plain XJObjectType,
            // which is why isSampleType is false for them.
            default: type = makeOf<XJObjectType>(); break;
        }
        type->identifier_ = row.identifier;
        type->code_ = row.code;
        // For a characteristic this is the only field that records what it is, since its class is
        // the plain base.
        type->kind_ = row.kind;
        type->name_ = row.name;
        // Converts to a pointer to const, so this is the last point at which the fields can be set
        // through the result.
        return type;
    }

    // The clinical identifiers, used both to fill the table and, by position, to serve the
    // XJClinicalType accessors.
    static const std::vector<const char*>& clinicalIdentifiers() {
        // The order is a contract: clinicalAt(0) to clinicalAt(9) index into this list. Inserting
        // an entry in the middle would shift every accessor after it, so add new ones at the end.
        static const std::vector<const char*> identifiers{
            "XJClinicalTypeIdentifierMedicationOrder",      "XJClinicalTypeIdentifierMedicationDispenseRecord",
            "XJClinicalTypeIdentifierMedicationRecord",     "XJClinicalTypeIdentifierDiagnosticTestReport",
            "XJClinicalTypeIdentifierLabResultRecord",      "XJClinicalTypeIdentifierConditionRecord",
            "XJClinicalTypeIdentifierProcedureRecord",      "XJClinicalTypeIdentifierVaccinationRecord",
            "XJClinicalTypeIdentifierAllergyRecord",        "XJClinicalTypeIdentifierUnknownRecord",
        };
        return identifiers;
    }

    // Gives the single table, built on the first call. C++ runs the initializer of a
    // function-local static once even when several threads arrive together, so the build itself
    // needs no lock.
    static XJObjectTypeTable& shared() {
        static XJObjectTypeTable* table = [] {
            // Allocated and never deleted, so the table and its types stay usable while other
            // static objects are being destroyed at exit.
            auto* t = new XJObjectTypeTable();
            for (const auto& row : rows()) {
                auto type = make(row);
                // One object goes into both maps, so a lookup by code and a lookup by identifier
                // give the same pointer. For example, code 7 and the step count identifier share
                // one object.
                t->byIdentifier[row.identifier] = type;
                t->byCode[row.code] = type;
            }
            // Clinical types get only an identifier. Their code stays -1, their kind stays Other
            // and their name stays empty, which xj_localizedName has to allow for.
            for (const char* identifier : clinicalIdentifiers()) {
                auto type = makeOf<XJClinicalType>();
                type->identifier_ = identifier;
                t->byIdentifier[identifier] = type;
            }
            // The document type is entered by identifier alone, so neither dataTypeWithCode nor
            // allTypes can reach it.
            auto documents = makeOf<XJDocumentType>();
            documents->identifier_ = XJDocumentTypeIdentifierCDA;
            t->byIdentifier[XJDocumentTypeIdentifierCDA] = documents;
            return t;
        }();
        return *table;
    }
};

// Never returns null. A known identifier gives its catalogue object; any other string, even an
// empty one, gives a plain type that is kept and returned again on the next call with the same
// string.
XJObjectTypeRef XJObjectType::typeForIdentifier(const std::string& identifier) {
    auto& table = XJObjectTypeTable::shared();
    std::lock_guard lock(table.mutex);
    // operator[] inserts a null pointer when the key is absent, so one search serves both the
    // lookup and the insertion. The lock must cover this and the fill below, or another thread
    // could see the empty slot or create a second object.
    auto& slot = table.byIdentifier[identifier];
    if (!slot) {
        // An unknown type has only its identifier: code -1, kind Other, no name. As it is a plain
        // XJObjectType, the typed lookups return null for it.
        auto type = XJObjectTypeTable::makeOf<XJObjectType>();
        type->identifier_ = identifier;
        slot = type;
    }
    // Copies the pointer out before the lock is released, so the caller never holds a reference
    // into the map.
    return slot;
}

// Looks only at rows from the catalogue. Code 7 gives Steps; 6 has no row and gives null, as does
// -1, the code that types outside the catalogue carry.
XJObjectTypeRef XJObjectType::dataTypeWithCode(int64_t code) {
    auto& table = XJObjectTypeTable::shared();
    std::lock_guard lock(table.mutex);
    // find rather than operator[], so that asking for an unknown code does not leave a null entry
    // for allTypes to return.
    auto found = table.byCode.find(code);
    return found == table.byCode.end() ? nullptr : found->second;
}

// Returns a snapshot made under the lock. Clinical, document and unknown types are absent because
// they are not in byCode.
std::vector<XJObjectTypeRef> XJObjectType::allTypes() {
    auto& table = XJObjectTypeTable::shared();
    std::lock_guard lock(table.mutex);
    std::vector<XJObjectTypeRef> out;
    // The map iterates by ascending key, so the result runs from code 0 to code 257 whatever the
    // order of the rows.
    for (const auto& [code, type] : table.byCode) out.push_back(type);
    return out;
}

namespace {
// Maps a position in clinicalIdentifiers() to its shared type. The index is not range-checked and
// must be below the size of that list, now ten.
XJClinicalTypeRef clinicalAt(size_t index) {
    // The cast succeeds because shared() has stored an XJClinicalType under each of these
    // identifiers before any lookup can run.
    return std::dynamic_pointer_cast<const XJClinicalType>(
        XJObjectType::typeForIdentifier(XJObjectTypeTable::clinicalIdentifiers()[index]));
}
}  // namespace

// The number in each of these accessors is the position in clinicalIdentifiers(); change the two
// together.
XJClinicalTypeRef XJClinicalType::medicationOrderType() { return clinicalAt(0); }
XJClinicalTypeRef XJClinicalType::medicationDispenseRecordType() { return clinicalAt(1); }
XJClinicalTypeRef XJClinicalType::medicationRecordType() { return clinicalAt(2); }
XJClinicalTypeRef XJClinicalType::diagnosticTestReportType() { return clinicalAt(3); }
// Position 4 holds the LabResultRecord identifier, so the accessor's name and the identifier
// differ here.
XJClinicalTypeRef XJClinicalType::diagnosticTestResultType() { return clinicalAt(4); }
XJClinicalTypeRef XJClinicalType::conditionRecordType() { return clinicalAt(5); }
XJClinicalTypeRef XJClinicalType::procedureRecordType() { return clinicalAt(6); }
XJClinicalTypeRef XJClinicalType::vaccinationRecordType() { return clinicalAt(7); }
XJClinicalTypeRef XJClinicalType::allergyRecordType() { return clinicalAt(8); }
XJClinicalTypeRef XJClinicalType::unknownRecordType() { return clinicalAt(9); }

// Walks the list by position, so an identifier appended there shows up here without further
// change. Each step takes and releases the table's mutex by itself.
std::vector<XJClinicalTypeRef> XJClinicalType::allTypes() {
    std::vector<XJClinicalTypeRef> types;
    for (size_t i = 0; i < XJObjectTypeTable::clinicalIdentifiers().size(); ++i) types.push_back(clinicalAt(i));
    return types;
}

// Decided by class, not by kind. Quantity, category, correlation, workout, series and clinical
// types qualify; characteristics, the activity summary and unknown identifiers do not.
bool XJObjectType::isSampleType() const { return dynamic_cast<const XJSampleType*>(this) != nullptr; }

// Tests the identifier's prefix, not the class: rfind with position 0 can match only at the start.
// An unknown identifier with this prefix therefore counts as clinical although its object is a
// plain XJObjectType and a cast to XJClinicalType gives null.
bool XJObjectType::isClinicalType() const { return identifier_.rfind("XJClinicalTypeIdentifier", 0) == 0; }

// Two types are equal when their identifiers are, whatever their class, code or name. An object
// that is not a type at all compares unequal.
bool XJObjectType::isEqual(const KQObject& other) const {
    auto* type = dynamic_cast<const XJObjectType*>(&other);
    return type && type->identifier_ == identifier_;
}

// Uses the identifier alone, in step with isEqual, so that equal types have equal hashes. A field
// added to one must not break that.
uint64_t XJObjectType::hash() const { return std::hash<std::string>()(identifier_); }

// Tries three sources in turn: the catalogue name, the short clinical list, then the identifier
// itself, so the result is empty only if the identifier is.
std::string XJObjectType::xj_localizedName() const {
    // Clinical types carry no name_, so the display names for some of them live here. The others,
    // such as the condition record, show their identifier.
    static const std::map<std::string, std::string> clinical{
        {"XJClinicalTypeIdentifierAllergyRecord", "Allergies"},
        {"XJClinicalTypeIdentifierMedicationRecord", "Medications"},
        {"XJClinicalTypeIdentifierLabResultRecord", "Lab Results"},
    };
    if (!name_.empty()) return name_;
    auto found = clinical.find(identifier_);
    return found == clinical.end() ? identifier_ : found->second;
}

// Null when the identifier belongs to another class or is unknown; the blood pressure correlation
// identifier, for instance, gives null here. An unknown one is still added to the table by the
// lookup.
XJQuantityTypeRef XJQuantityType::quantityTypeForIdentifier(const std::string& identifier) {
    return std::dynamic_pointer_cast<const XJQuantityType>(typeForIdentifier(identifier));
}

// Narrows the shared lookup to category types, so callers must be ready for null with any
// identifier that has no category row.
XJCategoryTypeRef XJCategoryType::categoryTypeForIdentifier(const std::string& identifier) {
    return std::dynamic_pointer_cast<const XJCategoryType>(typeForIdentifier(identifier));
}

// A linear search, as the lists hold five values at most. An empty list allows nothing. For
// menstrual flow, with 1 to 4, the value 4 passes and 0 does not.
bool XJCategoryType::allowsValue(int64_t value) const { return std::find(values_.begin(), values_.end(), value) != values_.end(); }

// Gives a result for the two correlation rows, codes 80 and 81, and null otherwise.
XJCorrelationTypeRef XJCorrelationType::correlationTypeForIdentifier(const std::string& identifier) {
    return std::dynamic_pointer_cast<const XJCorrelationType>(typeForIdentifier(identifier));
}

// Not null as long as the row for this identifier keeps kind Workout, since the kind decides the
// class the cast looks for.
std::shared_ptr<const XJWorkoutType> XJWorkoutType::workoutType() {
    return std::dynamic_pointer_cast<const XJWorkoutType>(typeForIdentifier(XJWorkoutTypeIdentifier));
}

// Depends on row 102 having kind Series; with another kind the cast would give null.
std::shared_ptr<const XJSeriesType> XJSeriesType::workoutRouteType() {
    return std::dynamic_pointer_cast<const XJSeriesType>(typeForIdentifier(XJWorkoutRouteTypeIdentifier));
}

// Depends in the same way on row 256, whose identifier starts with XJDataType, unlike its
// sibling's.
std::shared_ptr<const XJSeriesType> XJSeriesType::heartbeatSeriesType() {
    return std::dynamic_pointer_cast<const XJSeriesType>(typeForIdentifier(XJDataTypeIdentifierHeartbeatSeries));
}

// Depends on the row with code 100 having kind ActivitySummary.
std::shared_ptr<const XJActivitySummaryType> XJActivitySummaryType::activitySummaryType() {
    return std::dynamic_pointer_cast<const XJActivitySummaryType>(typeForIdentifier(XJActivitySummaryTypeIdentifier));
}

// ---- workout activity types

namespace {

// What is known about one workout activity; its numeric type is the key of the map below.
struct Activity {
    const char* name;
    // Identifier of the quantity type that measures distance, or null when the activity has none.
    const char* distanceType;
    // A deprecated activity stays in the table, so it remains valid and keeps its name.
    bool deprecated = false;
};

// The single source for the four activity functions below. The keys have gaps, such as 15 and
// everything between 80 and 3000, so membership has to be looked up and cannot be judged by range.
const std::map<int64_t, Activity>& activities() {
    static const std::map<int64_t, Activity> table{
        {1, {"American Football", nullptr}},
        {2, {"Archery", nullptr}},
        {3, {"Australian Football", nullptr}},
        {4, {"Badminton", nullptr}},
        {5, {"Baseball", nullptr}},
        {6, {"Basketball", nullptr}},
        {7, {"Bowling", nullptr}},
        {8, {"Boxing", nullptr}},
        {9, {"Climbing", nullptr}},
        {10, {"Cricket", nullptr}},
        {11, {"Cross Training", nullptr}},
        {12, {"Curling", nullptr}},
        {13, {"Cycling", XJQuantityTypeIdentifierDistanceCycling}},
        {14, {"Dance", nullptr, true}},
        {16, {"Elliptical", nullptr}},
        {20, {"Functional Strength Training", nullptr}},
        {21, {"Golf", nullptr}},
        {22, {"Gymnastics", nullptr}},
        {24, {"Hiking", XJQuantityTypeIdentifierDistanceWalkingRunning}},
        {25, {"Hockey", nullptr}},
        {28, {"Martial Arts", nullptr}},
        {29, {"Mind and Body", nullptr}},
        {35, {"Rowing", nullptr}},
        {37, {"Running", XJQuantityTypeIdentifierDistanceWalkingRunning}},
        {41, {"Soccer", nullptr}},
        {44, {"Stair Stepper", nullptr}},
        {46, {"Swimming", XJQuantityTypeIdentifierDistanceSwimming}},
        {48, {"Tennis", nullptr}},
        {50, {"Traditional Strength Training", nullptr}},
        {52, {"Walking", XJQuantityTypeIdentifierDistanceWalkingRunning}},
        {57, {"Yoga", nullptr}},
        {58, {"Barre", nullptr}},
        {59, {"Core Training", nullptr}},
        {62, {"Flexibility", nullptr}},
        {63, {"High Intensity Interval Training", nullptr}},
        {70, {"Wheelchair Walk Pace", XJQuantityTypeIdentifierDistanceWheelchair}},
        {71, {"Wheelchair Run Pace", XJQuantityTypeIdentifierDistanceWheelchair}},
        {73, {"Mixed Cardio", nullptr}},
        {80, {"Cooldown", nullptr}},
        {3000, {"Other", nullptr}},
    };
    return table;
}

}  // namespace

// True also for deprecated types: 14 is valid, while 0 and 15 are not.
bool _XJWorkoutActivityTypeIsValid(int64_t activityType) { return activities().count(activityType) > 0; }

// False for an unknown type as well, so a caller that must tell "current" from "unknown" needs the
// validity check too.
bool _XJWorkoutActivityTypeIsDeprecated(int64_t activityType) {
    auto found = activities().find(activityType);
    // Comparing with a fresh activities().end() is sound because every call returns the same
    // static map.
    return found != activities().end() && found->second.deprecated;
}

// An empty result is the sign of an unknown type, as every entry has a name.
std::string _XJWorkoutActivityNameForActivityType(int64_t activityType) {
    auto found = activities().find(activityType);
    return found == activities().end() ? std::string() : found->second.name;
}

// Walking, running and hiking share one distance type, as do the two wheelchair paces; cycling and
// swimming have their own.
XJQuantityTypeRef _XJWorkoutDistanceTypeForActivityType(int64_t activityType) {
    auto found = activities().find(activityType);
    // Unknown activities and those without a distance both give null. The pointer must be tested
    // before the next line, which turns it into a std::string.
    if (found == activities().end() || !found->second.distanceType) return nullptr;
    // Takes the table's mutex through typeForIdentifier, so do not call this function with that
    // mutex held.
    return XJQuantityType::quantityTypeForIdentifier(found->second.distanceType);
}

// ---- log handles

#define XJ_LOG_HANDLE(function, category)                                                  \
    const KQLogHandle& function() {                                                        \
        static const KQLogHandle handle = KQLogCreate("com.orvane.rivora", category);      \
        return handle;                                                                     \
    }
// Each line defines a function that creates its handle on first use and returns the same one from
// then on. The category is the string, not the function's name: XJLogQuillmere writes under
// "health".
XJ_LOG_HANDLE(XJLogDefault, "default")
XJ_LOG_HANDLE(XJLogLegacy, "legacy")
XJ_LOG_HANDLE(XJLogQuillmere, "health")
XJ_LOG_HANDLE(XJLogAuthorization, "authorization")
XJ_LOG_HANDLE(XJLogHealthRecords, "health-records")
XJ_LOG_HANDLE(XJLogMedicalID, "medical-id")
XJ_LOG_HANDLE(XJLogQuery, "query")
XJ_LOG_HANDLE(XJLogActivity, "activity")
XJ_LOG_HANDLE(XJLogDatabase, "database")
XJ_LOG_HANDLE(XJLogCalmBreath, "calm-breath")
XJ_LOG_HANDLE(XJLogHeartRate, "heart-rate")
#undef XJ_LOG_HANDLE

// ---- interface strings

std::string XJUILocalizedString(const std::string& key) {
    // Built once, on the first call, and only read afterwards, so concurrent calls need no lock.
    static const std::map<std::string, std::string> table{
        {"SHARE_DATA_TITLE", "Data Sources & Access"},
        {"MINDFUL_MINUTES", "Mindful Minutes"},
        {"NONE", "None"},
    };
    auto found = table.find(key);
    // A key without an entry comes back unchanged, so a missing text shows up as its key rather
    // than as an empty label.
    return found == table.end() ? key : found->second;
}
