#pragma once

// The user's characteristics as the health store keeps them: biological sex
// (0 not set, 1 female, 2 male, 3 other), date of birth as Gregorian
// components, height, body mass, wheelchair use (0 not set, 1 no, 2 yes),
// blood type (0 not set, 1 A+ to 8 O-) and skin type (0 not set, 1 to 6).
// One store per process; scripted and journalled through XJHealthStoreTesting.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJQuantity.h"

class KQTimeZone;

struct XJDateComponents {
    int64_t year = 0, month = 0, day = 0;
    friend bool operator==(const XJDateComponents&, const XJDateComponents&) = default;
};

// The day of `date` in `timeZone` (null: the system's), in the Gregorian calendar.
XJDateComponents XJDateOfBirthComponentsFromDate(const KQDate& date, const std::shared_ptr<KQTimeZone>& timeZone = nullptr);
// Midnight at the start of that day in `timeZone`.
KQDate XJDateFromDateComponents(const XJDateComponents& components, const std::shared_ptr<KQTimeZone>& timeZone = nullptr);

class XJBiologicalSexObject : public KQObject {
    KQ_CLASS(XJBiologicalSexObject, KQObject)

public:
    static std::shared_ptr<XJBiologicalSexObject> initWithValue(int64_t sex);
    int64_t biologicalSex() const { return value_; }

protected:
    XJBiologicalSexObject() = default;

private:
    int64_t value_ = 0;
};

class XJWheelchairUseObject : public KQObject {
    KQ_CLASS(XJWheelchairUseObject, KQObject)

public:
    static std::shared_ptr<XJWheelchairUseObject> initWithValue(int64_t use);
    int64_t wheelchairUse() const { return value_; }

protected:
    XJWheelchairUseObject() = default;

private:
    int64_t value_ = 0;
};

// Blood type and skin type: one value each, as read from the store.
class XJBloodTypeObject : public KQObject {
    KQ_CLASS(XJBloodTypeObject, KQObject)

public:
    static std::shared_ptr<XJBloodTypeObject> initWithValue(int64_t bloodType);
    int64_t bloodType() const { return value_; }

protected:
    XJBloodTypeObject() = default;

private:
    int64_t value_ = 0;
};

class XJFitzpatrickSkinTypeObject : public KQObject {
    KQ_CLASS(XJFitzpatrickSkinTypeObject, KQObject)

public:
    static std::shared_ptr<XJFitzpatrickSkinTypeObject> initWithValue(int64_t skinType);
    int64_t skinType() const { return value_; }

protected:
    XJFitzpatrickSkinTypeObject() = default;

private:
    int64_t value_ = 0;
};

// The earliest birth date a page offers (1900-01-01), and the birthday it
// proposes when it knows none (1 January thirty years before `now`'s year, in
// the system time zone); both Gregorian.
XJDateComponents XJMinimumBirthDateComponents();
XJDateComponents XJDefaultBirthDateComponents(const KQDate& now);

inline constexpr const char XJCharacteristicErrorDomain[] = "com.kq.health.characteristics";

enum class XJCharacteristic { BiologicalSex, DateOfBirth, Height, BodyMass, WheelchairUse, BloodType, FitzpatrickSkinType };

struct XJCharacteristicValues {
    std::optional<int64_t> biologicalSex = std::nullopt;
    std::optional<XJDateComponents> dateOfBirth = std::nullopt;
    std::optional<double> heightInCentimeters = std::nullopt;
    std::optional<double> bodyMassInKilograms = std::nullopt;
    std::optional<int64_t> wheelchairUse = std::nullopt;
    std::optional<int64_t> bloodType = std::nullopt;
    std::optional<int64_t> fitzpatrickSkinType = std::nullopt;
};

namespace XJHealthStoreTesting {
void setCharacteristics(const XJCharacteristicValues& values);
XJCharacteristicValues characteristics();
// Every read of the characteristic fails with `error` until cleared (nil);
// height and mass still hand out their value when `withValue` is set.
void failReads(XJCharacteristic characteristic, KQErrorRef error, bool withValue = false);
// Every write of the characteristic fails with `error` (nil: writes succeed).
void failWrites(XJCharacteristic characteristic, KQErrorRef error);
// The characteristics written so far, in order (failed writes included).
std::vector<XJCharacteristic> writes();
}  // namespace XJHealthStoreTesting
