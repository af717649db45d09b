/*
 * Keeps one process-wide set of characteristic values behind a mutex and serves the health store's
 * typed reads and writes of it, along with the arithmetic between dates and Gregorian components.
 * A read takes the lock, asks readFails whether a failure was scripted, then wraps the value. A
 * write goes through write, which journals the attempt before it can fail. The height and mass
 * setters check the unit before that, so a quantity of the wrong dimension leaves no journal
 * entry. The testing functions at the end use the same state under the same lock.
 */
#include "platform/stores/health/XJCharacteristics.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(XJBiologicalSexObject)
KQ_REGISTER_CLASS(XJWheelchairUseObject)
KQ_REGISTER_CLASS(XJBloodTypeObject)
KQ_REGISTER_CLASS(XJFitzpatrickSkinTypeObject)

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 to 2001-01-01, the reference date.
constexpr int64_t kReferenceDays = 11323;

// Days since 1970-01-01 of a Gregorian date, and back (proleptic calendar).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years run from 1 March here, so January and February count to the year before and the leap
    // day falls at a year's end.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted to round down: year -1
    // gives -400 / 400 = -1, not 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
    // April. For 2001-01-01 the month is 10, which gives 1532 / 5 = 306.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01: 5 * 146097 + 306 - 719468 = 11323, which is kReferenceDays.
    return era * 146097 + doe - 719468;
}

XJDateComponents civilFromDays(int64_t z) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing, so the year stays within 0 to 399. On an era's last
    // day, 146096, this is (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be
    // 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp + (mp < 10 ? 3 : -9);
    // January and February get back the year that counting from March took away.
    return {yoe + era * 400 + (m <= 2), m, d};
}

std::shared_ptr<KQTimeZone> zoneOr(const std::shared_ptr<KQTimeZone>& zone) {
    return zone ? zone : KQTimeZone::systemTimeZone();
}

struct Store {
    std::mutex mutex;  // short sections only
    XJCharacteristicValues values;
    // The flag says whether a value may still come with the error. An entry whose error is null
    // counts as no failure.
    std::map<XJCharacteristic, std::pair<KQErrorRef, bool>> readFailures;
    std::map<XJCharacteristic, KQErrorRef> writeFailures;
    std::vector<XJCharacteristic> writes;
};

Store& store() {
    // Created on first use and never deleted, so the pointer held by the reset hook stays valid.
    static Store* s = [] {
        auto* made = new Store();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->values = {};
            made->readFailures.clear();
            made->writeFailures.clear();
            made->writes.clear();
        });
        return made;
    }();
    return *s;
}

// Whether a read fails (the error set) and whether the value still comes with it.
bool readFails(Store& s, XJCharacteristic c, KQErrorRef* error, bool* withValue) {
    auto found = s.readFailures.find(c);
    *withValue = true;
    if (found == s.readFailures.end() || !found->second.first) return false;
    if (error) *error = found->second.first;
    *withValue = found->second.second;
    return true;
}

// Journals, then fails or applies, all under one lock. `apply` runs with the mutex held, so it
// must only touch the values it is given: a call back into the store would lock the same mutex
// twice.
template <class Apply>
bool write(XJCharacteristic c, KQErrorRef* error, Apply apply) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.writes.push_back(c);
    if (auto found = s.writeFailures.find(c); found != s.writeFailures.end() && found->second) {
        if (error) *error = found->second;
        return false;
    }
    apply(s.values);
    return true;
}

}  // namespace

XJDateComponents XJDateOfBirthComponentsFromDate(const KQDate& date, const std::shared_ptr<KQTimeZone>& timeZone) {
    // Shifts the instant by the zone's offset, so that whole days counted from the reference date
    // are local days.
    double local = date.timeIntervalSinceReferenceDate() + double(zoneOr(timeZone)->secondsFromGMTForDate(date));
    // Floor matters before the reference date: twelve hours earlier is -0.5 days, which must
    // become -1 (2000-12-31), while a plain cast would give 0 (2001-01-01).
    return civilFromDays(int64_t(std::floor(local / kSecondsPerDay)) + kReferenceDays);
}

KQDate XJDateFromDateComponents(const XJDateComponents& c, const std::shared_ptr<KQTimeZone>& timeZone) {
    double midnightUTC = double((daysFromCivil(c.year, c.month, c.day) - kReferenceDays) * kSecondsPerDay);
    auto zone = zoneOr(timeZone);
    // The offset at the wanted local midnight, found from the UTC guess.
    double offset = double(zone->secondsFromGMTForDate(KQDate(midnightUTC)));
    // Looks the offset up again at the corrected instant, in case the zone changed in between. If
    // it goes from +10 to +11 hours at 16:00 UTC the day before, the guess reads +11, but 13:00
    // UTC that day reads +10, so midnight is 14:00 UTC.
    offset = double(zone->secondsFromGMTForDate(KQDate(midnightUTC - offset)));
    return KQDate(midnightUTC - offset);
}

std::shared_ptr<XJBiologicalSexObject> XJBiologicalSexObject::initWithValue(int64_t sex) {
    // The constructor is protected and out of std::make_shared's reach, so the object is made with
    // new.
    auto object = std::shared_ptr<XJBiologicalSexObject>(new XJBiologicalSexObject());
    object->value_ = sex;
    return object;
}

std::shared_ptr<XJWheelchairUseObject> XJWheelchairUseObject::initWithValue(int64_t use) {
    auto object = std::shared_ptr<XJWheelchairUseObject>(new XJWheelchairUseObject());
    object->value_ = use;
    return object;
}

std::shared_ptr<XJBloodTypeObject> XJBloodTypeObject::initWithValue(int64_t bloodType) {
    auto object = std::shared_ptr<XJBloodTypeObject>(new XJBloodTypeObject());
    object->value_ = bloodType;
    return object;
}

std::shared_ptr<XJFitzpatrickSkinTypeObject> XJFitzpatrickSkinTypeObject::initWithValue(int64_t skinType) {
    auto object = std::shared_ptr<XJFitzpatrickSkinTypeObject>(new XJFitzpatrickSkinTypeObject());
    object->value_ = skinType;
    return object;
}

XJDateComponents XJMinimumBirthDateComponents() { return {1900, 1, 1}; }

// For a `now` in 2024 this gives 1994-01-01.
XJDateComponents XJDefaultBirthDateComponents(const KQDate& now) { return {XJDateOfBirthComponentsFromDate(now).year - 30, 1, 1}; }

std::shared_ptr<XJBloodTypeObject> XJHealthStore::bloodTypeWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    if (readFails(s, XJCharacteristic::BloodType, error, &withValue)) return nullptr;
    // An unset value reads as 0, so null is returned only for a scripted failure.
    return XJBloodTypeObject::initWithValue(s.values.bloodType.value_or(0));
}

std::shared_ptr<XJFitzpatrickSkinTypeObject> XJHealthStore::fitzpatrickSkinTypeWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    if (readFails(s, XJCharacteristic::FitzpatrickSkinType, error, &withValue)) return nullptr;
    return XJFitzpatrickSkinTypeObject::initWithValue(s.values.fitzpatrickSkinType.value_or(0));
}

bool XJHealthStore::_setBloodTypeError(int64_t bloodType, KQErrorRef* error) {
    return write(XJCharacteristic::BloodType, error, [&](XJCharacteristicValues& v) { v.bloodType = bloodType; });
}

bool XJHealthStore::_setFitzpatrickSkinTypeError(int64_t skinType, KQErrorRef* error) {
    return write(XJCharacteristic::FitzpatrickSkinType, error, [&](XJCharacteristicValues& v) { v.fitzpatrickSkinType = skinType; });
}

std::shared_ptr<XJBiologicalSexObject> XJHealthStore::biologicalSexWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    if (readFails(s, XJCharacteristic::BiologicalSex, error, &withValue)) return nullptr;
    return XJBiologicalSexObject::initWithValue(s.values.biologicalSex.value_or(0));
}

std::optional<XJDateComponents> XJHealthStore::dateOfBirthComponentsWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    if (readFails(s, XJCharacteristic::DateOfBirth, error, &withValue)) return std::nullopt;
    // Empty when no date was set, with no error; a failed read is also empty, and only the error
    // tells the two apart.
    return s.values.dateOfBirth;
}

std::shared_ptr<XJWheelchairUseObject> XJHealthStore::wheelchairUseWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    if (readFails(s, XJCharacteristic::WheelchairUse, error, &withValue)) return nullptr;
    return XJWheelchairUseObject::initWithValue(s.values.wheelchairUse.value_or(0));
}

XJQuantityRef XJHealthStore::_heightCharacteristicQuantityWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    // The result is ignored on purpose of the flag: a scripted failure can set the error and still
    // let the height through, so a caller may receive both. An unset height gives null without an
    // error.
    readFails(s, XJCharacteristic::Height, error, &withValue);
    if (!withValue || !s.values.heightInCentimeters) return nullptr;
    return XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixCenti(), *s.values.heightInCentimeters);
}

XJQuantityRef XJHealthStore::_bodyMassCharacteristicQuantityWithError(KQErrorRef* error) const {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    bool withValue;
    readFails(s, XJCharacteristic::BodyMass, error, &withValue);
    if (!withValue || !s.values.bodyMassInKilograms) return nullptr;
    return XJQuantity::quantityWithUnitDoubleValue(XJUnit::gramUnitWithMetricPrefixKilo(), *s.values.bodyMassInKilograms);
}

bool XJHealthStore::_setBiologicalSexError(int64_t sex, KQErrorRef* error) {
    return write(XJCharacteristic::BiologicalSex, error, [&](XJCharacteristicValues& v) { v.biologicalSex = sex; });
}

// Empty components clear the stored date.
bool XJHealthStore::_setDateOfBirthComponentsError(const std::optional<XJDateComponents>& components, KQErrorRef* error) {
    return write(XJCharacteristic::DateOfBirth, error, [&](XJCharacteristicValues& v) { v.dateOfBirth = components; });
}

bool XJHealthStore::_setWheelchairUseError(int64_t use, KQErrorRef* error) {
    return write(XJCharacteristic::WheelchairUse, error, [&](XJCharacteristicValues& v) { v.wheelchairUse = use; });
}

bool XJHealthStore::_setHeightCharacteristicQuantity(const XJQuantityRef& height, KQErrorRef* error) {
    auto cm = XJUnit::meterUnitWithMetricPrefixCenti();
    // A null height skips the check and clears the value below. A wrong unit returns before write,
    // so it is not journalled and uses no scripted failure.
    if (height && !height->isCompatibleWithUnit(*cm)) {
        if (error) *error = KQError::make(XJCharacteristicErrorDomain, 1, {});
        return false;
    }
    return write(XJCharacteristic::Height, error, [&](XJCharacteristicValues& v) {
        v.heightInCentimeters = height ? std::optional<double>(height->doubleValueForUnit(*cm)) : std::nullopt;
    });
}

bool XJHealthStore::_setBodyMassCharacteristicQuantity(const XJQuantityRef& mass, KQErrorRef* error) {
    auto kg = XJUnit::gramUnitWithMetricPrefixKilo();
    if (mass && !mass->isCompatibleWithUnit(*kg)) {
        if (error) *error = KQError::make(XJCharacteristicErrorDomain, 1, {});
        return false;
    }
    return write(XJCharacteristic::BodyMass, error, [&](XJCharacteristicValues& v) {
        v.bodyMassInKilograms = mass ? std::optional<double>(mass->doubleValueForUnit(*kg)) : std::nullopt;
    });
}

namespace XJHealthStoreTesting {

// Replaces all the values at once, without a journal entry and whatever write failures are
// scripted.
void setCharacteristics(const XJCharacteristicValues& values) {
    std::lock_guard lock(store().mutex);
    store().values = values;
}

XJCharacteristicValues characteristics() {
    std::lock_guard lock(store().mutex);
    return store().values;
}

// The flag only matters for height and body mass, as the other reads return nothing once readFails
// says true.
void failReads(XJCharacteristic characteristic, KQErrorRef error, bool withValue) {
    std::lock_guard lock(store().mutex);
    store().readFailures[characteristic] = {std::move(error), withValue};
}

void failWrites(XJCharacteristic characteristic, KQErrorRef error) {
    std::lock_guard lock(store().mutex);
    store().writeFailures[characteristic] = std::move(error);
}

std::vector<XJCharacteristic> writes() {
    std::lock_guard lock(store().mutex);
    return store().writes;
}

}  // namespace XJHealthStoreTesting
