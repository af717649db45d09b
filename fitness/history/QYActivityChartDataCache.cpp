/*
 * Archives and compares one day's chart data, and keeps such data in a cache keyed by calendar
 * day. A series that was never set is kept distinct from an empty one through encoding, decoding
 * and comparison. For the cache, dateComponentsForDate turns a date into components, and both
 * storing and lookup reduce those to the same year, month and day key.
 */
#include "fitness/history/QYActivityChartDataCache.h"

#include "platform/core/KQException.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"

KQ_REGISTER_CLASS(QYActivityChartData)
KQ_REGISTER_CLASS(QYActivityChartDataCache)
KQ_REGISTER_SECURE_CODING(QYActivityChartData)

namespace {

// An unset series writes nothing under its key, whereas an empty one writes an empty array;
// decodeSeries relies on that difference.
template <class Entry>
void encodeSeries(KQCoder& coder, const std::optional<std::vector<std::shared_ptr<Entry>>>& series, std::string_view key) {
    if (!series) return;
    std::vector<KQValue> values(series->begin(), series->end());
    coder.encodeObjectForKey(KQArray(std::move(values)), key);
}

// Only an array of the key's entry class is taken; the coder refuses other
// classes, and inert values it lets through inside the array are refused here.
template <class Entry>
std::optional<std::vector<std::shared_ptr<Entry>>> decodeSeries(KQCoder& coder, std::string_view key) {
    // The entry class is listed beside the array class because the class check covers the array's
    // elements too.
    KQValue value = coder.decodeObjectOfClassesForKey(KQClassSet{KQValueClasses::array(), Entry::kqClass()}, key);
    if (value.isNil()) return std::nullopt;
    if (!value.isArray())
        throw KQException(KQInvalidUnarchiveOperationException, KQFormat("%s is not an array", std::string(key)));
    std::vector<std::shared_ptr<Entry>> series;
    for (const auto& element : value.arrayValue()) {
        // One element of the wrong class fails the whole decode; nothing is skipped, so a decoded
        // series is never silently shorter than the archived one.
        auto entry = element.objectAs<Entry>();
        if (!entry)
            throw KQException(KQInvalidUnarchiveOperationException,
                              KQFormat("%s holds an entry of another class", std::string(key)));
        series.push_back(std::move(entry));
    }
    return series;
}

// Order matters, and unset differs from empty: nullopt against an empty vector is false, two
// nullopts are equal.
template <class Entry>
bool sameSeries(const std::optional<std::vector<std::shared_ptr<Entry>>>& a,
                const std::optional<std::vector<std::shared_ptr<Entry>>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i) {
        // Compares nullness first, so two null entries match and the isEqual below never
        // dereferences a null.
        if (!(*a)[i] != !(*b)[i]) return false;
        if ((*a)[i] && !(*a)[i]->isEqual(*(*b)[i])) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<QYActivityChartData> QYActivityChartData::init() {
    // The local subclass lets make_shared build the object even where the base constructor is
    // protected.
    struct Made : QYActivityChartData {};
    return std::make_shared<Made>();
}

std::shared_ptr<QYActivityChartData> QYActivityChartData::initWithCoder(KQCoder& coder) {
    auto data = init();
    // Each key must match the one in encodeWithCoder; a renamed key would make older archives read
    // as an unset series. A throw from any series abandons the whole object.
    data->moveData_ = decodeSeries<_XJActivityStatisticsQuantityInfo>(coder, "moveData");
    data->exerciseData_ = decodeSeries<_XJActivityStatisticsQuantityInfo>(coder, "exerciseData");
    data->standData_ = decodeSeries<_XJActivityStatisticsStandHourInfo>(coder, "standData");
    data->workoutData_ = decodeSeries<_XJActivityStatisticsWorkoutInfo>(coder, "workoutData");
    data->numberOfActiveMinutes_ = coder.decodeInt64ForKey("numberOfActiveMinutes");
    return data;
}

void QYActivityChartData::encodeWithCoder(KQCoder& coder) const {
    encodeSeries(coder, moveData_, "moveData");
    encodeSeries(coder, exerciseData_, "exerciseData");
    encodeSeries(coder, standData_, "standData");
    encodeSeries(coder, workoutData_, "workoutData");
    coder.encodeInt64ForKey(numberOfActiveMinutes_, "numberOfActiveMinutes");
}

bool QYActivityChartData::isEqual(const KQObject& other) const {
    // An object of an unrelated class casts to null and compares unequal.
    auto o = dynamic_cast<const QYActivityChartData*>(&other);
    return o && sameSeries(moveData_, o->moveData_) && sameSeries(exerciseData_, o->exerciseData_) &&
           sameSeries(standData_, o->standData_) && sameSeries(workoutData_, o->workoutData_) &&
           numberOfActiveMinutes_ == o->numberOfActiveMinutes_;
}

std::shared_ptr<QYActivityChartDataCache> QYActivityChartDataCache::init() {
    struct Made : QYActivityChartDataCache {};
    auto cache = std::make_shared<Made>();
    // Needed before dateComponentsForDate, which dereferences the calendar.
    cache->calendar_ = KQGregorianCalendar::gregorianCalendar();
    return cache;
}

KQDateComponents QYActivityChartDataCache::dateComponentsForDate(const KQDate& date) const {
    // Going through the start of the day gives 08:15 and 23:40 of one day the same components.
    return _XJActivityCacheDateComponentsFromDate(calendar_->startOfDayForDate(date), *calendar_);
}

QYActivityChartDataCache::DayKey QYActivityChartDataCache::dayKey(const KQDateComponents& components) {
    // Other fields are ignored, so components differing only in hour share an entry. A missing
    // field counts as 0, and values are not normalised: month 13 does not become January.
    return {components.year.value_or(0), components.month.value_or(0), components.day.value_or(0)};
}

void QYActivityChartDataCache::cacheChartDataForDateComponents(QYActivityChartDataRef data, const KQDateComponents& components) {
    // Stores under the key that chartDataForDateComponents rebuilds, so any change to dayKey
    // affects both alike.
    cache_.setObjectForKey(std::move(data), dayKey(components));
}

QYActivityChartDataRef QYActivityChartDataCache::chartDataForDateComponents(const KQDateComponents& components) {
    return cache_.objectForKey(dayKey(components));
}
