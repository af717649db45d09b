/*
 * These tests pin down the byte format and value semantics of two record types, a metric change
 * event and a workout session event. Records are filled through setters or decoded from
 * hand-written bytes, then compared by their encoded bytes, getters, dictionary form, hash and
 * equality. The expected bytes follow the protobuf wire format, where a key is the tag shifted
 * left by three plus the wire type. The last test sends a change event through the diagnostics
 * test double, which is shared state and is therefore reset at both ends of the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/KQException.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutMetricChangeEvent.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutSessionEvent.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Change = ZOLTWorkoutOWDWorkoutMetricChangeEvent;
using Session = ZOLTWorkoutOWDWorkoutSessionEvent;

// Expected hashes are computed with this factor in 64 bits, so a product that overflows wraps the
// way unsigned arithmetic does.
constexpr uint64_t kMultiplier = 2654435761u;

// The encoded data is copied into a plain vector so that it can be compared with a byte list and
// printed on a mismatch.
Bytes bytesOf(const WPCodable& record) {
    KQData data = record.data();
    return Bytes(data.begin(), data.end());
}

// The session is returned even when the read fails, because the cases also check which fields were
// set before the failure. The outcome goes out through ok.
std::shared_ptr<Session> readSession(const Bytes& bytes, bool* ok) {
    auto s = Session::init();
    WPDataReader reader(bytes);
    *ok = ZOLTWorkoutOWDWorkoutSessionEventReadFrom(*s, reader);
    return s;
}

TEST(ZOLTWorkoutOWDRecords, WritesPresentFieldsInAscendingTagOrder) {
    EXPECT_TRUE(bytesOf(*Change::init()).empty());

    auto c = Change::init();
    c->setChangeType(2);
    // Key 0x10 is tag 2 with wire type 0 (2 << 3), followed by the value 2. Nothing else is
    // written, since a default that was never set is not present.
    EXPECT_EQ(bytesOf(*c), (Bytes{0x10, 0x02}));
    EXPECT_FALSE(c->hasActivityType());
    EXPECT_EQ(c->activityType(), 1) << "absent activity type reads as walking and writes no tag 4";

    c->setIsIndoor(true);
    c->setMetricType(14);  // beyond the enum: travels unchanged
    c->setTimestamp(300);
    // The setters ran in the order indoor, metric, timestamp, yet the bytes go by tag: 1, 2, 3, 5.
    // The timestamp 300 is 2 * 128 + 44, so its low seven bits give 0x2C with the continuation
    // bit, 0xAC, and then 0x02.
    EXPECT_EQ(bytesOf(*c), (Bytes{0x08, 0xAC, 0x02, 0x10, 0x02, 0x18, 0x0E, 0x28, 0x01}));

    auto s = Session::init();
    s->setPercentHeartRateChecksValid(-1);
    s->addMetrics(5);
    s->addMetrics(1);
    s->setMetricViewChangeCountTwoMinutes(3);
    // 0x70 is tag 14, written once for each metric and in insertion order. Tags above 15 need a
    // two-byte key: 20 << 3 is 160, or 0xA0 0x01, and 42 << 3 is 336, or 0xD0 0x02.
    Bytes expected{0x70, 0x05, 0x70, 0x01, 0xA0, 0x01, 0x03, 0xD0, 0x02};
    // A negative int32 is sign-extended to 64 bits before encoding. Nine groups of seven one-bits
    // give 0xFF each, and the one remaining bit gives the final 0x01.
    for (int i = 0; i < 9; ++i) expected.push_back(0xFF);
    expected.push_back(0x01);
    EXPECT_EQ(bytesOf(*s), expected) << "one unpacked tag-14 varint per metric, negative as ten bytes";
}

TEST(ZOLTWorkoutOWDRecords, ReadsByTheRecordRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::function<void(const Session&)> check;
    };
    // Each case holds raw input, the expected result of the read and a check of the fields left
    // behind. In the first, 0x70 carries one metric and 0x72 is the same tag 14 as a
    // length-delimited block of two.
    const Case cases[] = {
        {"packed metrics append to unpacked ones", {0x70, 0x09, 0x72, 0x02, 0x05, 0x01}, true,
         [](const Session& s) { EXPECT_EQ(s.metrics(), (std::vector<int32_t>{9, 5, 1})); }},
        {"unknown tags of every wire type are skipped",
         {0x10, 0x07, 0x1A, 0x01, 0xAA, 0x25, 1, 2, 3, 4, 0x29, 1, 2, 3, 4, 5, 6, 7, 8, 0x58, 0x02}, true,
         [](const Session& s) {
             // The bytes before 0x58 are tags 2 to 5 with wire types 0, 2, 5 and 1. Skipping one
             // by a wrong length would misplace the key of tag 11, whose value 2 must still read
             // as true.
             EXPECT_TRUE(s.launchedFromVokra()) << "truth is any non-zero varint";
             EXPECT_EQ(s.dictionaryRepresentation().count(), 1u);
         }},
        {"overlong varint reads 0 and present, reading goes on",
         {0xB8, 0x01, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x60, 0x03}, true,
         [](const Session& s) {
             // 0xB8 0x01 is tag 23, and the ten 0x81 bytes after it all ask for a further byte.
             // The reader stops after those ten, so 0x60 is seen as the next key and tag 12 gets
             // 3.
             EXPECT_TRUE(s.hasMetricChangeCount());
             EXPECT_EQ(s.metricChangeCount(), 0);
             EXPECT_EQ(s.activityType(), 3);
         }},
        {"varint cut off by the end", {0x60, 0x83}, false,
         [](const Session& s) { EXPECT_EQ(s.activityType(), 0) << "present with 0"; }},
        {"length beyond the data", {0x60, 0x02, 0x72, 0x05, 0x01}, false,
         [](const Session& s) { EXPECT_EQ(s.activityType(), 2); }},
        {"failed skip of an unknown field", {0x12, 0x09, 0x01}, false,
         [](const Session& s) { EXPECT_EQ(s.dictionaryRepresentation().count(), 0u); }},
        {"end-group ends the read", {0x60, 0x02, 0x0C, 0x60, 0x03}, true,
         [](const Session& s) { EXPECT_EQ(s.activityType(), 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        auto s = readSession(c.bytes, &ok);
        EXPECT_EQ(ok, c.ok);
        // The check runs for failed reads too: fields decoded before the bad bytes keep their
        // values, such as activity type 2 before a block that claims five bytes and has one.
        c.check(*s);
    }

    // The two bytes 0xB8 0x17 decode as 56 + 23 * 128 = 3000, an enum value far from the others,
    // and the 5 under tag 5 reads as true.
    auto change = Change::initWithData(KQData(Bytes{0x10, 0x02, 0x20, 0xB8, 0x17, 0x28, 0x05}));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->changeType(), 2);
    EXPECT_EQ(change->activityType(), 3000);
    EXPECT_TRUE(change->isIndoor());
}

TEST(ZOLTWorkoutOWDRecords, EnumDefaultsAndNames) {
    // An absent enum field answers its own default, which is 1 for some fields and 0 for others,
    // so callers can't take 0 to mean unset.
    auto s = Session::init();
    EXPECT_EQ(s->startMethod(), 1);
    EXPECT_EQ(s->activityType(), 1);
    EXPECT_EQ(s->goalType(), 0);
    EXPECT_EQ(s->viewMode(), 1);
    EXPECT_EQ(s->preferredMetric(), 0);
    EXPECT_EQ(s->endMethod(), 0);
    EXPECT_EQ(Change::init()->changeType(), 1);

    EXPECT_EQ(Change::StringAsActivityType("WorkoutOther"), 3000);
    // An unknown name gives the field's default of 1, not an error. Matching is by exact case, as
    // the view mode lookup below shows.
    EXPECT_EQ(Change::StringAsActivityType("Jogging"), 1);
    EXPECT_EQ(Session::StringAsEndMethod("EndMethodVokra"), 4);
    EXPECT_EQ(Session::StringAsViewMode("workoutOther"), 1);
    EXPECT_EQ(Session::StringAsMetrics("MetricTypeLaps"), 9);
    EXPECT_EQ(Change::metricTypeAsString(8), "MetricTypeAveragePage");
    EXPECT_EQ(Change::metricTypeAsString(14), "(unknown: 14)");
    EXPECT_EQ(Session::goalTypeAsString(-2), "(unknown: -2)");
    EXPECT_EQ(Session::startMethodAsString(3), "StartMethodQuickStart");

    // Presence and value are stored apart. Until a value is set the stored one is 0, while the
    // default 1 is answered only when the field is absent; clearing presence brings 1 back and
    // leaves nothing to write.
    s->setHasViewMode(true);
    EXPECT_EQ(s->viewMode(), 0) << "presence set alone reads the stored value";
    s->setViewMode(2);
    s->setHasViewMode(false);
    EXPECT_EQ(s->viewMode(), 1);
    EXPECT_TRUE(bytesOf(*s).empty());
}

TEST(ZOLTWorkoutOWDRecords, DictionaryAndDescription) {
    auto s = Session::init();
    EXPECT_EQ(s->dictionaryRepresentation().count(), 0u);
    s->setMetricViewChangeCountTwoMinutes(4);
    // The temporary vector is gone after this statement, so the record has to copy the values
    // during the call.
    s->setMetrics(std::vector<int32_t>{5, 15}.data(), 2);
    s->setEndMethod(9);
    s->setUsedSegments(true);
    KQDictionary d = s->dictionaryRepresentation();
    // The four entries are the four fields set above; the two metrics share one entry.
    EXPECT_EQ(d.count(), 4u);
    EXPECT_EQ(d.get("metricViewChangeCount_TwoMinutes").integerValue(), 4);
    EXPECT_EQ(d.get("endMethod").stringValue(), "(unknown: 9)");
    EXPECT_EQ(d.get("usedSegments").kind(), KQValue::Kind::Bool);
    KQArray metrics = d.get("metrics").arrayValue();
    ASSERT_EQ(metrics.count(), 2u);
    EXPECT_EQ(metrics[0].stringValue(), "MetricTypeHeartRate");
    EXPECT_EQ(metrics[1].stringValue(), "(unknown: 15)");

    s->clearMetrics();
    EXPECT_TRUE(s->dictionaryRepresentation().get("metrics").isNil()) << "empty list has no entry";

    auto c = Change::init();
    c->setActivityType(2);
    EXPECT_EQ(c->dictionaryRepresentation().get("activityType").stringValue(), "WorkoutRunning");
    EXPECT_NE(c->description().find("WorkoutRunning"), std::string::npos);
}

TEST(ZOLTWorkoutOWDRecords, MetricsListAndItsRangeError) {
    auto s = Session::init();
    s->addMetrics(3);
    EXPECT_EQ(s->metricsAtIndex(0), 3);
    try {
        // With one element only index 0 is valid. The reason text names the index asked for first
        // and then the count.
        s->metricsAtIndex(1);
        ADD_FAILURE() << "no range error";
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQRangeException);
        EXPECT_EQ(e.reason(), "idx (1) is out of range (1)");
    }
    int32_t values[] = {7, 8};
    s->setMetrics(values, 2);
    values[0] = 0;
    EXPECT_EQ(s->metrics(), (std::vector<int32_t>{7, 8})) << "a copy of the values";
    EXPECT_EQ(s->metricsCount(), 2u);
}

TEST(ZOLTWorkoutOWDRecords, CopyMergeEqualityAndHash) {
    auto a = Session::init();
    a->setTimestamp(5);
    a->setGoalType(2);
    a->setIsIndoor(true);
    a->addMetrics(1);

    auto copy = std::static_pointer_cast<Session>(a->copy());
    EXPECT_TRUE(copy->isEqual(*a));
    EXPECT_EQ(copy->hash(), a->hash());
    // Scalars are multiplied and XORed together, with the true flag counting as 1. The final 1 is
    // the number of metrics, without the factor.
    EXPECT_EQ(a->hash(), (5 * kMultiplier) ^ (2 * kMultiplier) ^ (1 * kMultiplier) ^ 1u)
        << "the list hashes as its element count";

    auto other = Session::init();
    other->setGoalType(3);
    other->setPauseCountSwipe(-2);
    other->addMetrics(4);
    other->addMetrics(6);

    auto merged = std::static_pointer_cast<Session>(a->copy());
    // Merging overwrites scalars that are present in the source and appends the metrics, so {1}
    // and {4, 6} become {1, 4, 6}. The timestamp is absent in the source and stays 5.
    merged->mergeFrom(*other);
    EXPECT_EQ(merged->goalType(), 3);
    EXPECT_EQ(merged->pauseCountSwipe(), -2);
    EXPECT_EQ(merged->metrics(), (std::vector<int32_t>{1, 4, 6}));
    EXPECT_EQ(merged->timestamp(), 5u);

    auto target = Session::init();
    target->addMetrics(9);
    target->setViewMode(2);
    // Copying onto a filled record differs from merging in the list: 9 is replaced by 1 and not
    // kept in front of it.
    a->copyTo(*target);
    EXPECT_EQ(target->metrics(), (std::vector<int32_t>{1}));
    EXPECT_EQ(target->viewMode(), 2) << "fields absent in the source stay";

    auto emptyList = Session::init();
    emptyList->copyTo(*target);
    EXPECT_EQ(target->metrics(), (std::vector<int32_t>{1})) << "an empty list replaces nothing";

    auto b = std::static_pointer_cast<Session>(a->copy());
    // Only presence is cleared here, which is enough to make the records unequal.
    b->setHasGoalType(false);
    EXPECT_FALSE(b->isEqual(*a));
    auto c = Change::init();
    EXPECT_FALSE(c->isEqual(*Session::init())) << "another class is never equal";

    auto negative = Change::init();
    negative->setMetricType(-1);
    EXPECT_EQ(negative->hash(), static_cast<uint64_t>(int64_t{-1}) * kMultiplier) << "sign-extended";
}

TEST(ZOLTWorkoutOWDRecords, ActivityIdentifiersReduceToTheRecordSet) {
    // Identifiers outside the known ones fall back to 3000, as 0 does here.
    const std::pair<uint64_t, int32_t> cases[] = {{52, 1}, {37, 2}, {13, 3}, {16, 4}, {35, 5}, {44, 6}, {46, 3000}, {0, 3000}};
    for (const auto& [identifier, value] : cases)
        EXPECT_EQ(ZOLTWorkoutOWDActivityTypeForIdentifier(identifier), value) << identifier;
}

class ZOLTWorkoutOWDSubmission : public KQTestEnvironment {};

TEST_F(ZOLTWorkoutOWDSubmission, SubmitsTheChangeEventAsMetric0x420001OfComponent66) {
    KQDiagnosticsTesting::reset();
    auto event = Change::init();
    event->setChangeType(2);
    event->setMetricType(5);
    EXPECT_TRUE(ZOLTWorkoutOWDSubmitMetricChangeEvent(event));
    auto sent = KQDiagnosticsTesting::submittedMetrics();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].identifier, 0x420001u);
    EXPECT_EQ(sent[0].componentId, 66u);
    // Tag 2 with 2 and tag 3 with 5: the payload is the plain record encoding, with no wrapper
    // around it.
    EXPECT_EQ(Bytes(sent[0].bytes.begin(), sent[0].bytes.end()), (Bytes{0x10, 0x02, 0x18, 0x05}));

    // The same event is sent again, so the false result comes from the forced failure and not from
    // its content.
    KQDiagnosticsTesting::failNextSubmission();
    EXPECT_FALSE(ZOLTWorkoutOWDSubmitMetricChangeEvent(event));
    KQDiagnosticsTesting::reset();
}

}  // namespace
