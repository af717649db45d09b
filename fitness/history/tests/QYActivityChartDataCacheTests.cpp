/*
 * Checks the per-day store of activity chart records and the archiving of a single record. A date
 * is first turned into a year, month and day key, and records are then stored and looked up by
 * that key until memory pressure empties the cache. Storing replaces the day's whole record, so
 * two writers that each own some of the fields must read the stored record, change their part and
 * store it again. The archive tests send records through the keyed archiver and back, then feed
 * the decoder series whose entries have the wrong class.
 */
#include <gtest/gtest.h>

#include "fitness/history/QYActivityChartDataCache.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ChartDataCacheTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        calendar = KQGregorianCalendar::gregorianCalendar();
        cache = QYActivityChartDataCache::init();
    }

    // Times in March 2026, built with the fixture's calendar, so a test names just the day, hour
    // and minute it cares about.
    KQDate at(int64_t day, int64_t hour, int64_t minute) {
        KQDateComponents c;
        c.year = 2026;
        c.month = 3;
        c.day = day;
        c.hour = hour;
        c.minute = minute;
        return *calendar->dateFromComponents(c);
    }

    // Fills all five fields with values that differ from an empty record's, so a field lost on the
    // way shows up in isEqual. The second workout has no source on purpose, to cover a null inside
    // an entry.
    static QYActivityChartDataRef fullRecord() {
        auto data = QYActivityChartData::init();
        auto kcal = XJUnit::kilocalorieUnit();
        auto start = KQDate::dateWithTimeIntervalSinceReferenceDate(800000000);
        data->setMoveData(QYQuantityInfoArray{_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            start, start.dateByAddingTimeInterval(900), XJQuantity::quantityWithUnitDoubleValue(kcal, 12.5))});
        data->setExerciseData(QYQuantityInfoArray{_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            start, start.dateByAddingTimeInterval(900),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::minuteUnit(), 4))});
        data->setStandData(QYStandHourInfoArray{_XJActivityStatisticsStandHourInfo::initWithTimeStampState(800000000, 0),
                                                _XJActivityStatisticsStandHourInfo::initWithTimeStampState(800003600, 1)});
        auto watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.watch", false);
        watch->_setOrvaneWatch(true);
        data->setWorkoutData(QYWorkoutInfoArray{
            _XJActivityStatisticsWorkoutInfo::initWithStartDateEndDateSource(start, start.dateByAddingTimeInterval(1800), watch),
            _XJActivityStatisticsWorkoutInfo::initWithStartDateEndDateSource(start, start.dateByAddingTimeInterval(60), nullptr)});
        // The same 37 is written by the statistics step in the merge test, which lets that test
        // compare its result with this whole record.
        data->setNumberOfActiveMinutes(37);
        return data;
    }

    // Gives null when archiving fails, when decoding fails or when the root is of another class.
    // Both steps report through the same error pointer, so a caller that passes one can print the
    // reason.
    static QYActivityChartDataRef roundTrip(const QYActivityChartDataRef& data, KQErrorRef* error = nullptr) {
        auto bytes = KQKeyedArchiver::archivedDataWithRootObject(data, error);
        if (!bytes) return nullptr;
        return KQKeyedUnarchiver::unarchivedObjectOfClass(QYActivityChartData::kqClass(), *bytes, error)
            .objectAs<QYActivityChartData>();
    }

    std::shared_ptr<KQGregorianCalendar> calendar;
    std::shared_ptr<QYActivityChartDataCache> cache;
};

TEST_F(ChartDataCacheTest, DayKeysHoldYearMonthAndDayOnlyAndNameOneRecordPerDay) {
    // The first and the last minute of the 14th must give one key, and the first minute of the
    // 15th another.
    auto key = cache->dateComponentsForDate(at(14, 0, 0));
    EXPECT_EQ(key, cache->dateComponentsForDate(at(14, 23, 59)));
    EXPECT_NE(key, cache->dateComponentsForDate(at(15, 0, 0)));
    KQDateComponents expected;
    expected.year = 2026;
    expected.month = 3;
    expected.day = 14;
    EXPECT_EQ(key, expected);

    EXPECT_EQ(cache->chartDataForDateComponents(key), nullptr);
    auto first = QYActivityChartData::init();
    cache->cacheChartDataForDateComponents(first, key);
    // The key is computed afresh from another time of day, so the match is by value. The
    // comparison is between pointers: the cache hands back the very record that was stored.
    EXPECT_EQ(cache->chartDataForDateComponents(cache->dateComponentsForDate(at(14, 23, 59))), first);
    EXPECT_EQ(cache->chartDataForDateComponents(cache->dateComponentsForDate(at(15, 0, 0))), nullptr);

    auto second = QYActivityChartData::init();
    // A second store for the same day replaces the first record outright; the cache does not merge
    // fields.
    cache->cacheChartDataForDateComponents(second, key);
    EXPECT_EQ(cache->chartDataForDateComponents(key), second);

    // Other fields in a key built elsewhere do not make another day.
    auto withHour = key;
    // The added hour must be ignored by the lookup, otherwise a caller holding fuller components
    // would miss the record of that day.
    withHour.hour = 5;
    EXPECT_EQ(cache->chartDataForDateComponents(withHour), second);

    cache->_purgeForMemoryPressure();
    // After a purge a lookup gives null, just as for a day never stored, so callers need only one
    // path for a missing record.
    EXPECT_EQ(cache->chartDataForDateComponents(key), nullptr);
}

TEST_F(ChartDataCacheTest, ChartAndStatisticsWritesKeepEachOthersFields) {
    auto key = cache->dateComponentsForDate(at(2, 9, 0));
    // The chart query's write: the series only.
    auto full = fullRecord();
    // Starts from the stored record if there is one and creates a new one only on a miss. Starting
    // from a new record each time would wipe the active minutes if the statistics had been written
    // first.
    auto record = cache->chartDataForDateComponents(key);
    if (!record) record = QYActivityChartData::init();
    record->setMoveData(full->moveData());
    record->setExerciseData(full->exerciseData());
    record->setStandData(full->standData());
    record->setWorkoutData(full->workoutData());
    cache->cacheChartDataForDateComponents(record, key);
    // The active-minute statistics' write: the count only.
    auto again = cache->chartDataForDateComponents(key);
    ASSERT_NE(again, nullptr);
    again->setNumberOfActiveMinutes(37);
    cache->cacheChartDataForDateComponents(again, key);

    auto stored = cache->chartDataForDateComponents(key);
    EXPECT_TRUE(stored->isEqual(*full));
    ASSERT_TRUE(stored->moveData().has_value());
    EXPECT_EQ(stored->moveData()->front(), full->moveData()->front());
}

TEST_F(ChartDataCacheTest, ArchivesKeepAllFiveFieldsAndEmptyRecordsStayEmpty) {
    auto full = fullRecord();
    KQErrorRef error;
    auto decoded = roundTrip(full, &error);
    ASSERT_NE(decoded, nullptr) << (error ? error->description() : "");
    EXPECT_TRUE(decoded->isEqual(*full));
    EXPECT_EQ(decoded->numberOfActiveMinutes(), 37);
    // The watch flag was set on the source, not on the workout, so this holds only if the source
    // and its flag are archived with the entry.
    EXPECT_TRUE(decoded->workoutData()->front()->isFromPairedWatch());
    EXPECT_EQ(decoded->workoutData()->back()->source(), nullptr);
    EXPECT_DOUBLE_EQ(decoded->moveData()->front()->quantityValue()->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 12.5);

    auto empty = roundTrip(QYActivityChartData::init());
    ASSERT_NE(empty, nullptr);
    // A series that was never set comes back absent, which is different from a series that is
    // present with no entries.
    EXPECT_FALSE(empty->moveData() || empty->exerciseData() || empty->standData() || empty->workoutData());
    EXPECT_EQ(empty->numberOfActiveMinutes(), 0);

    // An empty series stays present, not absent.
    auto withEmpty = QYActivityChartData::init();
    withEmpty->setStandData(QYStandHourInfoArray{});
    auto decodedEmpty = roundTrip(withEmpty);
    // Presence is asserted before the contents are read. Here an empty array means a series with
    // no entries, and decoding it as absent would lose that.
    ASSERT_TRUE(decodedEmpty->standData().has_value());
    EXPECT_TRUE(decodedEmpty->standData()->empty());
}

// Writes one series key holding whatever entries it is given.
class WrongSeriesRecord : public KQObject, public KQSecureCoding {
    KQ_CLASS(WrongSeriesRecord, KQObject)

public:
    std::string key;
    KQArray entries;
    static std::shared_ptr<WrongSeriesRecord> make(std::string key, KQArray entries) {
        auto record = std::make_shared<WrongSeriesRecord>();
        record->key = std::move(key);
        record->entries = std::move(entries);
        return record;
    }
    // Writes a single key and leaves out the other fields. The case that must decode therefore
    // also shows that a record may lack the rest.
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey(entries, key); }
};

TEST_F(ChartDataCacheTest, SecureDecodingRefusesEntriesOfAnotherClass) {
    auto stand = _XJActivityStatisticsStandHourInfo::initWithTimeStampState(1, 0);
    auto quantity = _XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
        KQDate::dateWithTimeIntervalSinceReferenceDate(0), KQDate::dateWithTimeIntervalSinceReferenceDate(900),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 1));
    struct Case {
        const char* key;
        KQArray entries;
        bool decodes;
    };
    // The first case is the control: a proper entry under the same disguise decodes, so the
    // refusals that follow come from the class of the entry and not from the renamed root. The
    // others cover each of the four series with an entry it must not accept.
    const Case cases[] = {
        {"moveData", KQArray{KQValue(quantity)}, true},
        {"moveData", KQArray{KQValue(stand)}, false},
        {"standData", KQArray{KQValue(quantity)}, false},
        {"workoutData", KQArray{KQValue(stand)}, false},
        {"exerciseData", KQArray{KQValue("a string")}, false},
    };
    for (const auto& c : cases) {
        auto bytes = KQKeyedArchiver::archivedDataWithRootObject(WrongSeriesRecord::make(c.key, c.entries));
        ASSERT_TRUE(bytes.has_value()) << c.key;
        // Read the stand-in's archive as a chart data record.
        KQKeyedUnarchiver::setClassForClassName(QYActivityChartData::kqClass(), "WrongSeriesRecord");
        KQErrorRef error;
        auto decoded = KQKeyedUnarchiver::unarchivedObjectOfClass(QYActivityChartData::kqClass(), *bytes, &error);
        // The result and the error must agree: a refused series fails the whole record with nil
        // and an error, while a good one leaves the error null. The error is declared inside the
        // loop, so no case sees an earlier one's.
        EXPECT_EQ(decoded.isNil(), !c.decodes) << c.key;
        EXPECT_EQ(error == nullptr, c.decodes) << c.key;
    }
}

}  // namespace

// Placed at file scope, after the unnamed namespace has closed; the class can still be named here
// because this is the same source file.
KQ_REGISTER_CLASS(WrongSeriesRecord)
