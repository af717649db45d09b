/*
 * Declares the class tree for health data types, the identifiers that name them, and the numbers
 * for category values and workout activities. Callers do not construct types: they ask a static
 * lookup and get a shared pointer to a const object, which the table in the source file has built
 * and filled as a friend. The class of an object tells which extra data it has, such as a unit,
 * allowed values or members. Identifiers, category values and activity numbers here must agree
 * with the rows of the source file, which hold the rest of each entry.
 */
#pragma once

// Kinds of health data. Every type the store knows has one integer code and
// one identifier in one table (XJObjectType.cpp); a type is made once and
// shared, so two lookups of one type give the same object. Types the table
// does not know (clinical record types among them) still exist by
// identifier, with code -1.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJQuantity.h"

// Chooses the class of a catalogue type when it is built. Characteristic has no class of its own,
// and Other is also what clinical and unknown types report, so use isClinicalType to pick out the
// clinical ones.
enum class XJObjectKind { Other, Quantity, Category, Correlation, Workout, Series, ActivitySummary, Characteristic };
// Step count is Cumulative and heart rate Discrete; the choice is made for each row of the
// catalogue.
enum class XJQuantityAggregationStyle : int64_t { Cumulative = 0, Discrete = 1 };

// Base of all types and also the concrete class of characteristics and of unknown identifiers.
// Objects are handed out as const and compared by identifier.
class XJObjectType : public KQObject {
    KQ_CLASS(XJObjectType, KQObject)

public:
    // Gives an object for any string, so a non-null result does not prove that the type is known;
    // check code() or cast to the expected class.
    static std::shared_ptr<const XJObjectType> typeForIdentifier(const std::string& identifier);
    // Nil for a code the table lacks.
    static std::shared_ptr<const XJObjectType> dataTypeWithCode(int64_t code);
    // Every type of the table, by code.
    static std::vector<std::shared_ptr<const XJObjectType>> allTypes();

    // A reference into the object, valid while the caller holds the type.
    const std::string& identifier() const { return identifier_; }
    // Only a catalogue type has a code of 0 or more. Note that 0 is a real code, body mass index,
    // so test against -1 and not against zero.
    int64_t code() const { return code_; }
    XJObjectKind kind() const { return kind_; }
    bool isSampleType() const;
    bool isClinicalType() const;
    // The name interface texts show: the store's own for the types it knows, else the identifier.
    std::string xj_localizedName() const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override { return identifier_; }

protected:
    // Protected, so that outside code cannot create a second object for an identifier the table
    // already holds.
    XJObjectType() = default;
    // Friendship is not inherited, so each subclass with protected fields of its own has to repeat
    // this line.
    friend struct XJObjectTypeTable;

    // The type's identity, used by isEqual and hash, so it must not change once the object is
    // shared.
    std::string identifier_;
    int64_t code_ = -1;
    XJObjectKind kind_ = XJObjectKind::Other;
    // Empty for types without a catalogue row; xj_localizedName then falls back to other sources.
    std::string name_;
};
using XJObjectTypeRef = std::shared_ptr<const XJObjectType>;

// Adds no data. It marks the branch that isSampleType tests for by cast, so deriving from it is
// what makes a type a sample type.
class XJSampleType : public XJObjectType {
    KQ_CLASS(XJSampleType, XJObjectType)
protected:
    XJSampleType() = default;
    friend struct XJObjectTypeTable;
};
using XJSampleTypeRef = std::shared_ptr<const XJSampleType>;

// A sample type measured as a number with a unit.
class XJQuantityType : public XJSampleType {
    KQ_CLASS(XJQuantityType, XJSampleType)

public:
    // Null unless the identifier has a quantity row.
    static std::shared_ptr<const XJQuantityType> quantityTypeForIdentifier(const std::string& identifier);
    XJQuantityAggregationStyle aggregationStyle() const { return aggregation_; }
    const XJUnitRef& canonicalUnit() const { return canonicalUnit_; }
    // Answers false, rather than failing, when there is no canonical unit.
    bool isCompatibleWithUnit(const XJUnit& unit) const { return canonicalUnit_ && canonicalUnit_->isCompatibleWithUnit(unit); }

protected:
    XJQuantityType() = default;
    friend struct XJObjectTypeTable;
    XJQuantityAggregationStyle aggregation_ = XJQuantityAggregationStyle::Discrete;
    // Filled from the row's unit text when the table is built.
    XJUnitRef canonicalUnit_;
};
using XJQuantityTypeRef = std::shared_ptr<const XJQuantityType>;

// A sample type whose samples hold one integer out of a fixed list.
class XJCategoryType : public XJSampleType {
    KQ_CLASS(XJCategoryType, XJSampleType)

public:
    static std::shared_ptr<const XJCategoryType> categoryTypeForIdentifier(const std::string& identifier);
    // The values a sample of this type may hold.
    const std::vector<int64_t>& allowedValues() const { return values_; }
    // Prefer this to a range check, as the lists start at different numbers: 0 for sleep analysis,
    // 1 for menstrual flow.
    bool allowsValue(int64_t value) const;

protected:
    XJCategoryType() = default;
    friend struct XJObjectTypeTable;
    std::vector<int64_t> values_;
};
using XJCategoryTypeRef = std::shared_ptr<const XJCategoryType>;

// A sample type that groups samples of other types; blood pressure, for instance, joins systolic
// and diastolic.
class XJCorrelationType : public XJSampleType {
    KQ_CLASS(XJCorrelationType, XJSampleType)

public:
    static std::shared_ptr<const XJCorrelationType> correlationTypeForIdentifier(const std::string& identifier);
    // The types its members may have.
    const std::vector<std::string>& memberTypeIdentifiers() const { return members_; }

protected:
    XJCorrelationType() = default;
    friend struct XJObjectTypeTable;
    // Identifiers rather than pointers; turn one into a type with typeForIdentifier.
    std::vector<std::string> members_;
};
using XJCorrelationTypeRef = std::shared_ptr<const XJCorrelationType>;

// All workouts share this one type. Which activity it was is a separate number, explained by the
// functions at the end.
class XJWorkoutType : public XJSampleType {
    KQ_CLASS(XJWorkoutType, XJSampleType)

public:
    static std::shared_ptr<const XJWorkoutType> workoutType();

protected:
    XJWorkoutType() = default;
    friend struct XJObjectTypeTable;
};

// Samples that carry a series: the workout route and the heartbeat series.
class XJSeriesType : public XJSampleType {
    KQ_CLASS(XJSeriesType, XJSampleType)

public:
    static std::shared_ptr<const XJSeriesType> workoutRouteType();
    static std::shared_ptr<const XJSeriesType> heartbeatSeriesType();

protected:
    XJSeriesType() = default;
    friend struct XJObjectTypeTable;
};

// Derives from XJObjectType directly, so isSampleType is false for it.
class XJActivitySummaryType : public XJObjectType {
    KQ_CLASS(XJActivitySummaryType, XJObjectType)

public:
    static std::shared_ptr<const XJActivitySummaryType> activitySummaryType();

protected:
    XJActivitySummaryType() = default;
    friend struct XJObjectTypeTable;
};

// Clinical record types: one sample type per record kind, made once, with
// no integer code (they are not in the code table).
class XJClinicalType : public XJSampleType {
    KQ_CLASS(XJClinicalType, XJSampleType)

public:
    // These accessors return the shared objects, so a repeated call gives the same pointer.
    static std::shared_ptr<const XJClinicalType> medicationOrderType();
    static std::shared_ptr<const XJClinicalType> medicationDispenseRecordType();
    static std::shared_ptr<const XJClinicalType> medicationRecordType();
    static std::shared_ptr<const XJClinicalType> diagnosticTestReportType();
    // Its identifier is XJClinicalTypeIdentifierLabResultRecord, which does not follow the
    // accessor's name.
    static std::shared_ptr<const XJClinicalType> diagnosticTestResultType();
    static std::shared_ptr<const XJClinicalType> conditionRecordType();
    static std::shared_ptr<const XJClinicalType> procedureRecordType();
    static std::shared_ptr<const XJClinicalType> vaccinationRecordType();
    static std::shared_ptr<const XJClinicalType> allergyRecordType();
    static std::shared_ptr<const XJClinicalType> unknownRecordType();
    // The ten above, in this order.
    static std::vector<std::shared_ptr<const XJClinicalType>> allTypes();

protected:
    XJClinicalType() = default;
    friend struct XJObjectTypeTable;
};
using XJClinicalTypeRef = std::shared_ptr<const XJClinicalType>;

// ---- identifiers

#define XJ_TYPE_IDENTIFIER(name) inline constexpr const char name[] = #name;
// Each line defines a constant whose text is its own name, so renaming a constant also changes the
// identifier that lookups use. A constant alone makes no known type: without a row in the source
// file, a lookup gives a plain object with code -1. Types written there as string literals, such
// as the dietary nutrients, have no constant here.
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBodyMassIndex)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBodyFatPercentage)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierHeight)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBodyMass)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierLeanBodyMass)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierHeartRate)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierStepCount)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierDistanceWalkingRunning)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBasalEnergyBurned)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierActiveEnergyBurned)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierFlightsClimbed)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierOxygenSaturation)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBloodGlucose)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBloodPressureSystolic)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBloodPressureDiastolic)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierBodyTemperature)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierRespiratoryRate)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierDietaryEnergyConsumed)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierDistanceCycling)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierUVExposure)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierOrvaneExerciseTime)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierDistanceWheelchair)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierPushCount)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierDistanceSwimming)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierSwimmingStrokeCount)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierRestingHeartRate)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierWalkingHeartRateAverage)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierHeartRateVariabilitySDNN)
XJ_TYPE_IDENTIFIER(XJQuantityTypeIdentifierInsulinDelivery)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierSleepAnalysis)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierOrvaneStandHour)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierSexualActivity)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierMenstrualFlow)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierMindfulSession)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierHighHeartRateEvent)
XJ_TYPE_IDENTIFIER(XJCategoryTypeIdentifierLowHeartRateEvent)
XJ_TYPE_IDENTIFIER(XJCharacteristicTypeIdentifierBiologicalSex)
XJ_TYPE_IDENTIFIER(XJCharacteristicTypeIdentifierDateOfBirth)
XJ_TYPE_IDENTIFIER(XJCharacteristicTypeIdentifierBloodType)
XJ_TYPE_IDENTIFIER(XJCharacteristicTypeIdentifierFitzpatrickSkinType)
XJ_TYPE_IDENTIFIER(XJCharacteristicTypeIdentifierWheelchairUse)
XJ_TYPE_IDENTIFIER(XJCorrelationTypeIdentifierBloodPressure)
XJ_TYPE_IDENTIFIER(XJCorrelationTypeIdentifierFood)
XJ_TYPE_IDENTIFIER(XJWorkoutTypeIdentifier)
XJ_TYPE_IDENTIFIER(XJWorkoutRouteTypeIdentifier)
XJ_TYPE_IDENTIFIER(XJDataTypeIdentifierHeartbeatSeries)
XJ_TYPE_IDENTIFIER(XJActivitySummaryTypeIdentifier)
XJ_TYPE_IDENTIFIER(XJDocumentTypeIdentifierCDA)
#undef XJ_TYPE_IDENTIFIER

// Category values the table allows.
enum class XJCategoryValueSleepAnalysis : int64_t { InBed = 0, Asleep = 1, Awake = 2 };
// Stood is 0 and Idle is 1, so the value must not be read as a "did stand" flag.
enum class XJCategoryValueOrvaneStandHour : int64_t { Stood = 0, Idle = 1 };
// For types whose only allowed value is 0, such as mindful sessions. Menstrual flow does not allow
// it.
inline constexpr int64_t XJCategoryValueNotApplicable = 0;

// ---- workout activity types

inline constexpr int64_t XJWorkoutActivityTypeCycling = 13;
// These numbers are keys of the activity table in the source file, and each one listed here with a
// distance, like this one, finds its distance type there.
inline constexpr int64_t XJWorkoutActivityTypeHiking = 24;
inline constexpr int64_t XJWorkoutActivityTypeRunning = 37;
inline constexpr int64_t XJWorkoutActivityTypeSwimming = 46;
inline constexpr int64_t XJWorkoutActivityTypeWalking = 52;
inline constexpr int64_t XJWorkoutActivityTypeWheelchairWalkPace = 70;
inline constexpr int64_t XJWorkoutActivityTypeWheelchairRunPace = 71;
// Lies far outside the range of first to last type below, yet is valid.
inline constexpr int64_t XJWorkoutActivityTypeOther = 3000;
// Has no entry in the table, so the validity check rejects it.
inline constexpr int64_t _XJWorkoutActivityTypeNone = 0;
inline constexpr int64_t _XJWorkoutActivityFirstType = 1;
// Bounds for a loop from 1 to 80. Numbers in between can be unused, such as 15, so test each with
// _XJWorkoutActivityTypeIsValid, and handle 3000 separately.
inline constexpr int64_t _XJWorkoutActivityLastDefinedType = 80;

// Decides by table entry, so it accepts deprecated types too.
bool _XJWorkoutActivityTypeIsValid(int64_t activityType);
// False for numbers that are not valid at all.
bool _XJWorkoutActivityTypeIsDeprecated(int64_t activityType);
// The English name ("Running"); "Other" for 3000; empty for an invalid type.
std::string _XJWorkoutActivityNameForActivityType(int64_t activityType);
// The quantity type that measures the distance of a workout of that activity type; nil for none.
XJQuantityTypeRef _XJWorkoutDistanceTypeForActivityType(int64_t activityType);
