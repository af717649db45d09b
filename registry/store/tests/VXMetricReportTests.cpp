/*
 * Tests the metric records in two layers. A table of record classes and their fields drives the
 * codec tests, which encode a field by hand, decode it into a new record and compare bytes,
 * dictionary, equality and hash. The report tests then fill a test registry, a device or the
 * shared collector, build a request, switch or migration report from it and check which fields are
 * present. Submission tests expect no metric until runUntilIdle has drained the queue, after which
 * it is found under its numeric identifier.
 */
#include "registry/store/OWDVeskaRegistryMigrationReport.h"
#include "registry/store/OWDVeskaRegistryPairingAttemptReport.h"
#include "registry/store/OWDVeskaRegistryRequestReport.h"
#include "registry/store/OWDVeskaRegistrySwitchReport.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXMetricReport.h"

#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/store/tests/VXMetricRecordFields.h"
#include "platform/testing/VXTestRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Decides both the wire form and the test value: String is length-delimited, the other three are
// varints.
enum class Kind { UInt64, UInt32, Bool, String };

// The number is the field's tag number on the wire; the key is its name in
// dictionaryRepresentation.
struct SchemaField {
    uint32_t number;
    const char* key;
    Kind kind;
};

// The four records and their fields as the metric formats fix them.
struct RecordCase {
    const char* name;
    std::function<std::shared_ptr<WPCodable>()> make;
    std::vector<SchemaField> fields;
};

const std::vector<RecordCase>& recordCases() {
    using enum Kind;
    // The order of the fields carries meaning. The tests expect ascending numbers, timestamp as
    // field 1 in first place, a varint kind second and a varint kind last; a new field that breaks
    // this would change what fields[1] and fields.back() stand for. The list is built on first use
    // and lives on, so references into it stay valid.
    static const std::vector<RecordCase> cases{
        {"OWDVeskaRegistryRequestReport",
         [] { return OWDVeskaRegistryRequestReport::init(); },
         {{1, "timestamp", UInt64},
          {2, "isAutomated", Bool},
          {3, "trovikBuild", String},
          {4, "trovikHardware", String},
          {5, "requestType", String},
          {6, "requestDuration", UInt64},
          {7, "requestResponseCode", UInt32}}},
        {"OWDVeskaRegistrySwitchReport",
         [] { return OWDVeskaRegistrySwitchReport::init(); },
         {{1, "timestamp", UInt64},
          {2, "isAutomated", Bool},
          {3, "trovikBuild", String},
          {4, "trovikHardware", String},
          {5, "pairedDeviceCount", UInt32},
          {6, "switchCounter", UInt32},
          {7, "preSwitchDwellTime", UInt64},
          {8, "switchDuration", UInt64},
          {9, "qlxSwitchDuration", UInt64},
          {10, "daemonDisableDuration", UInt64},
          {11, "daemonEnableDuration", UInt64},
          {12, "pingDuration", UInt64},
          {13, "switchType", UInt32}}},
        {"OWDVeskaRegistryPairingAttemptReport",
         [] { return OWDVeskaRegistryPairingAttemptReport::init(); },
         {{1, "timestamp", UInt64},
          {2, "reason", UInt32},
          {3, "subreason", UInt32},
          {4, "pairingType", UInt32},
          {5, "incorrectPINcount", UInt32},
          {6, "isAutomated", Bool},
          {7, "processName", String},
          {8, "abortPairingReason", String},
          {9, "trovikBuild", String},
          {10, "finalScreenName", String},
          {11, "finalDurationSeconds", UInt32},
          {12, "attemptCounter", UInt32},
          {13, "trovikHardware", String},
          {14, "pairedDeviceCount", UInt32},
          {15, "switchCounter", UInt32},
          {16, "trovikMaxPairingVersion", UInt32},
          {17, "ipV4", String},
          {18, "ipV6", String},
          {19, "trovikSerial", String},
          {20, "accurateTimestamp", UInt64},
          {21, "trovikBuildtype", String},
          {22, "lossOfBTConnectivity", UInt32},
          {23, "lossOfQLXConnectivity", UInt32},
          {24, "trovikEnclosureMaterial", UInt32},
          {25, "btPairingRetryCount", UInt32}}},
        {"OWDVeskaRegistryMigrationReport",
         [] { return OWDVeskaRegistryMigrationReport::init(); },
         {{1, "timestamp", UInt64},
          {2, "isAutomated", Bool},
          {3, "trovikBuild", String},
          {4, "trovikHardware", String},
          {5, "attemptCounter", UInt32},
          {6, "pairedDeviceCount", UInt32},
          {7, "switchCounter", UInt32},
          {8, "trovikMaxPairingVersion", UInt32},
          {9, "trovikBuildtype", String},
          {10, "lossOfBTConnectivity", UInt32},
          {11, "lossOfQLXConnectivity", UInt32},
          {12, "trovikEnclosureMaterial", UInt32},
          {13, "btPairingRetryCount", UInt32},
          {14, "errorDomain", String},
          {15, "errorNumber", UInt32}}},
    };
    return cases;
}

// Writes seven bits per byte, lowest first, with the high bit set while more follow. 300 becomes
// 0xAC 0x02: its low seven bits are 0x2C, plus 0x80, and 300 shifted right by seven is 2.
void appendVarint(KQData& out, uint64_t v) {
    while (v >= 0x80) {
        // The cast drops the bits above the low byte; the eighth is forced to 1 as the
        // continuation mark.
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// One occurrence of the field with a value of its kind that tells fields apart.
KQData encodedField(const SchemaField& field) {
    KQData out;
    if (field.kind == Kind::String) {
        // Wire type 2 in the low three bits announces a length. Field 3 gives 0x1A, 0x02 and the
        // text "s3".
        appendVarint(out, field.number << 3 | 2);
        std::string text = KQFormat("s%u", field.number);
        appendVarint(out, text.size());
        out.insert(out.end(), text.begin(), text.end());
    } else {
        // Wire type 0. Field 7 as a number gives 0x38 and then 1007 as 0xEF 0x07; from field 16 on
        // the tag itself takes two bytes.
        appendVarint(out, field.number << 3);
        // A Bool can just be 1, which doesn't tell fields apart, but each record here has a single
        // Bool.
        appendVarint(out, field.kind == Kind::Bool ? 1 : 1000 + field.number);
    }
    return out;
}

KQData concat(std::initializer_list<KQData> parts) {
    KQData out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reads into the record as it stands, so repeated calls add to what earlier ones read. The result
// is false when the input breaks off.
bool decode(WPCodable& record, const KQData& bytes) {
    WPDataReader reader(bytes);
    return record.readFrom(reader);
}

class VXMetricCodecTest : public KQTestEnvironment {};

TEST_F(VXMetricCodecTest, EveryFieldHasItsNumberNameAndKind) {
    for (const auto& record : recordCases()) {
        SCOPED_TRACE(record.name);
        EXPECT_EQ(record.make()->className(), record.name);
        // The size check catches a field that the class has and the table lacks, which the loop
        // below can't see.
        EXPECT_EQ(record.make()->fieldTable().fields().size(), record.fields.size());
        for (const auto& field : record.fields) {
            SCOPED_TRACE(field.key);
            auto one = record.make();
            const KQData bytes = encodedField(field);
            ASSERT_TRUE(decode(*one, bytes));
            EXPECT_EQ(one->data(), bytes);
            KQDictionary dictionary = one->dictionaryRepresentation();
            ASSERT_EQ(dictionary.count(), 1u);
            KQValue value = dictionary.get(field.key);
            switch (field.kind) {
            case Kind::UInt64:
            case Kind::UInt32:
                EXPECT_TRUE(value.isUnsigned());
                EXPECT_EQ(value.unsignedValue(), 1000u + field.number);
                break;
            case Kind::Bool:
                EXPECT_TRUE(value.isBool());
                EXPECT_TRUE(value.boolValue());
                break;
            case Kind::String:
                EXPECT_EQ(value.stringValue(), KQFormat("s%u", field.number));
                break;
            }
            if (field.kind == Kind::UInt32) {
                // A 32-bit field keeps the low 32 bits of what it reads.
                KQData wide;
                appendVarint(wide, field.number << 3);
                // The value is 7 times 2 to the 32nd plus 5. The upper part is cut, which leaves
                // 5; a reader that clamped would give 4294967295.
                appendVarint(wide, 0x700000005ull);
                auto narrowed = record.make();
                ASSERT_TRUE(decode(*narrowed, wide));
                EXPECT_EQ(narrowed->dictionaryRepresentation().get(field.key).unsignedValue(), 5u);
            }
        }
    }
}

TEST_F(VXMetricCodecTest, PresentFieldsAreWrittenInAscendingOrderAndAbsentOnesNotAtAll) {
    for (const auto& record : recordCases()) {
        SCOPED_TRACE(record.name);
        EXPECT_TRUE(record.make()->data().empty());
        // Read in descending order, written back ascending.
        KQData descending, ascending;
        // Reverse order proves that writing follows the field numbers and not the order in which
        // fields were read.
        for (auto it = record.fields.rbegin(); it != record.fields.rend(); ++it)
            descending = concat({descending, encodedField(*it)});
        for (const auto& field : record.fields) ascending = concat({ascending, encodedField(field)});
        auto full = record.make();
        ASSERT_TRUE(decode(*full, descending));
        EXPECT_EQ(full->data(), ascending);

        // Every other field only.
        KQData some;
        auto sparse = record.make();
        for (size_t i = 0; i < record.fields.size(); i += 2) some = concat({some, encodedField(record.fields[i])});
        ASSERT_TRUE(decode(*sparse, some));
        EXPECT_EQ(sparse->data(), some);
        // The halving rounds up because index 0 is included: 7 fields give 4, and 13 give 7.
        EXPECT_EQ(sparse->dictionaryRepresentation().count(), (record.fields.size() + 1) / 2);
    }
}

TEST_F(VXMetricCodecTest, DecodingSkipsUnknownFieldsStopsAtEndGroupAndReadsOverlongVarintsAsZero) {
    // Field 111 lies above the highest number in the table, 25. Its tag is 888 plus the wire type,
    // so the first byte runs from 0xF8 up and the second is 0x06. The 0x08 0x01 inside the group
    // would mean timestamp 1 at the top level; a skipper that passed over just the group's start
    // would take it for that.
    const KQData unknown{
        0xF8, 0x06, 0x96, 0x01,              // field 111 varint
        0xFA, 0x06, 0x02, 'h', 'i',          // field 111 length-delimited
        0xFD, 0x06, 1, 2, 3, 4,              // field 111 fixed32
        0xF9, 0x06, 1, 2, 3, 4, 5, 6, 7, 8,  // field 111 fixed64
        0xFB, 0x06, 0x08, 0x01, 0xFC, 0x06,  // field 111 group holding a varint
    };
    const KQData overlongTimestamp{0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Field 1 with wire type 4, an end-group tag with no group open.
    const KQData endGroup{0x0C};
    for (const auto& record : recordCases()) {
        SCOPED_TRACE(record.name);
        const SchemaField& second = record.fields[1];
        const SchemaField& last = record.fields.back();

        auto skipped = record.make();
        EXPECT_TRUE(decode(*skipped, concat({unknown, encodedField(second), unknown, encodedField(last)})));
        // Unknown fields are dropped and not kept for writing.
        EXPECT_EQ(skipped->data(), concat({encodedField(second), encodedField(last)}));

        auto stopped = record.make();
        // An end-group tag counts as the end of input and not as an error: decoding answers true
        // and the last field stays unread.
        EXPECT_TRUE(decode(*stopped, concat({encodedField(second), endGroup, encodedField(last)})));
        EXPECT_EQ(stopped->data(), encodedField(second));

        // Ten continuation bytes: the value is 0 and the next byte starts a tag.
        auto overlong = record.make();
        EXPECT_TRUE(decode(*overlong, concat({overlongTimestamp, encodedField(second)})));
        // The timestamp is present with value 0, hence 0x08 0x00, and the field after it is read
        // correctly.
        EXPECT_EQ(overlong->data(), concat({KQData{0x08, 0x00}, encodedField(second)}));
    }
}

TEST_F(VXMetricCodecTest, TruncatedInputAnswersNoAndKeepsWhatWasRead) {
    for (const auto& record : recordCases()) {
        SCOPED_TRACE(record.name);
        const KQData first = concat({encodedField(record.fields[0]), encodedField(record.fields[1])});
        const SchemaField* text = nullptr;
        // Takes the first String field; the broken string below uses its number so that the reader
        // knows the field and tries to read it.
        for (const auto& field : record.fields)
            if (field.kind == Kind::String && !text) text = &field;
        ASSERT_NE(text, nullptr);
        // A string whose bytes run out, and a number whose varint does.
        KQData shortString, shortVarint;
        appendVarint(shortString, text->number << 3 | 2);
        // Promises five bytes and supplies two.
        shortString.insert(shortString.end(), {0x05, 'a', 'b'});
        appendVarint(shortVarint, record.fields.back().number << 3);
        // Both bytes have the continuation bit set and nothing follows, so the number has no end.
        shortVarint.insert(shortVarint.end(), {0x80, 0x80});
        for (const auto& tail : {shortString, shortVarint}) {
            auto partial = record.make();
            EXPECT_FALSE(decode(*partial, concat({first, tail})));
            auto read = record.make();
            ASSERT_TRUE(decode(*read, first));
            // Compares the two complete fields, not the whole record, so the test leaves open what
            // the broken field itself holds.
            for (const SchemaField* field : {&record.fields[0], &record.fields[1]})
                EXPECT_EQ(partial->dictionaryRepresentation().get(field->key),
                          read->dictionaryRepresentation().get(field->key));
        }
    }
}

TEST_F(VXMetricCodecTest, EqualityNeedsTheExactClassAndTheSamePresenceAndZeroFieldsHashAsAbsent) {
    for (const auto& record : recordCases()) {
        SCOPED_TRACE(record.name);
        // Two empty records of different classes hold the same data, so the class alone must make
        // them unequal. One name becomes a std::string because comparing two char pointers would
        // compare addresses.
        for (const auto& other : recordCases())
            EXPECT_EQ(record.make()->isEqual(*other.make()), record.name == std::string(other.name));

        const SchemaField& number = record.fields[1];
        // The second field is a varint kind in each list, so its tag and a 0 make it present with
        // value zero.
        KQData zero;
        appendVarint(zero, number.number << 3);
        appendVarint(zero, 0);
        auto absent = record.make();
        auto present = record.make();
        ASSERT_TRUE(decode(*present, zero));
        EXPECT_FALSE(absent->isEqual(*present));
        EXPECT_FALSE(present->isEqual(*absent));
        // Presence counts for equality but not for the hash. That is allowed: equal records must
        // hash alike, unequal ones may.
        EXPECT_EQ(absent->hash(), present->hash());
        EXPECT_EQ(present->hash(), 0u);

        auto a = record.make();
        auto b = record.make();
        for (const auto& field : record.fields) {
            ASSERT_TRUE(decode(*a, encodedField(field)));
            ASSERT_TRUE(decode(*b, encodedField(field)));
        }
        EXPECT_TRUE(a->isEqual(*b));
        EXPECT_EQ(a->hash(), b->hash());
    }

    // Hash: value x 2654435761 per number, XOR the string hashes.
    auto request = OWDVeskaRegistryRequestReport::init();
    request->setRequestDuration(5);
    request->setRequestResponseCode(3);
    request->setIsAutomated(true);
    request->setRequestType(std::string("companion"));
    // The Bool counts as 1, which gives the bare multiplier as its term. The ull suffix keeps the
    // products in 64 bits; 3 times the multiplier no longer fits into 32.
    EXPECT_EQ(request->hash(), (5ull * 2654435761ull) ^ (3ull * 2654435761ull) ^ 2654435761ull ^
                                   KQValue("companion").hash());
}

TEST_F(VXMetricCodecTest, CopyToCopyAndMergeFollowTheNullStringRules) {
    auto source = OWDVeskaRegistryMigrationReport::init();
    source->setAttemptCounter(4);
    source->setTrovikBuild(std::string("21A100"));

    auto target = OWDVeskaRegistryMigrationReport::init();
    target->setTrovikHardware(std::string("Wrist67,11"));
    target->setSwitchCounter(9);
    source->copyTo(*target);
    EXPECT_EQ(target->attemptCounter(), 4u);
    EXPECT_EQ(target->trovikBuild(), "21A100");
    EXPECT_EQ(target->trovikHardware(), "Wrist67,11");  // null in the source: kept
    EXPECT_EQ(target->switchCounter(), 9u);           // absent in the source: kept

    auto copied = std::static_pointer_cast<OWDVeskaRegistryMigrationReport>(source->copy());
    EXPECT_TRUE(copied->isEqual(*source));
    EXPECT_FALSE(copied->hasTrovikHardware());
    EXPECT_FALSE(copied->hasSwitchCounter());

    auto merged = OWDVeskaRegistryMigrationReport::init();
    merged->setTrovikBuild(std::string("old"));
    merged->setTrovikHardware(std::string("Wrist66,11"));
    merged->setAttemptCounter(1);
    // Merging replaces what the source has, the string "old" and the counter 1, and leaves the
    // hardware, which the source lacks.
    merged->mergeFrom(*source);
    EXPECT_EQ(merged->trovikBuild(), "21A100");
    EXPECT_EQ(merged->trovikHardware(), "Wrist66,11");
    EXPECT_EQ(merged->attemptCounter(), 4u);

    // Presence alone moves with setHas, the value stays.
    merged->setHasAttemptCounter(false);
    EXPECT_FALSE(merged->hasAttemptCounter());
    EXPECT_EQ(merged->attemptCounter(), 4u);
}

TEST_F(VXMetricCodecTest, DescriptionIsTheObjectAndItsDictionary) {
    auto record = OWDVeskaRegistryPairingAttemptReport::init();
    record->setReason(0);
    record->setProcessName(std::string("Zizazi"));
    const std::string text = record->description();
    // The qualified call skips the record's own override and gives the base text, so the test
    // needn't know its format.
    const std::string base = record->KQObject::description();
    EXPECT_EQ(text, base + " " + KQValue(record->dictionaryRepresentation()).description());
    // The reason was set to 0 and still counts: setting a field makes it present whatever its
    // value.
    EXPECT_EQ(record->dictionaryRepresentation().count(), 2u);
}

// --- durations

TEST_F(VXMetricCodecTest, SecondsBecomeWholeNanosecondsWithinRange) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // Fractions of a nanosecond are cut, so 2.9 becomes 2; negative values and NaN give 0. 1.8e10
    // seconds still fit, as 1.8e19 is below the 64-bit maximum of about 1.845e19, while 1.9e10 is
    // clamped to it.
    const struct {
        double seconds;
        uint64_t nanoseconds;
    } rows[] = {
        {1.5, 1500000000u},
        {0, 0},
        {2.9e-9, 2},
        {-0.25, 0},
        {std::nan(""), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1.8e10, 18000000000000000000u},
        {1.9e10, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
    };
    for (const auto& row : rows) EXPECT_EQ(VXMetricNanoseconds(row.seconds), row.nanoseconds) << row.seconds;
}

// --- request report

class VXRequestReportTest : public KQTestEnvironment {};

TEST_F(VXRequestReportTest, WithoutADeviceThereIsNoBuildOrHardwareAndAnEmptyTypeIsPresent) {
    auto report = OWDVeskaRegistryRequestReport::initWithDeviceRequestTypeDurationAndResponseCode(nullptr, "", 0.5, 7);
    EXPECT_FALSE(report->hasTrovikBuild());
    EXPECT_FALSE(report->hasTrovikHardware());
    EXPECT_FALSE(report->hasTimestamp());
    EXPECT_TRUE(report->hasRequestType());
    // isAutomated NO, empty request type, 0.5 s, code 7.
    EXPECT_EQ(report->data(), (KQData{0x10, 0x00, 0x2A, 0x00, 0x30, 0x80, 0xCA, 0xB5, 0xEE, 0x01, 0x38, 0x07}));

    // A negative or NaN duration is stored as 0 and stays present, so a reader of the metric can't
    // tell it from a real zero.
    for (double bad : {-3.0, std::nan("")}) {
        auto clamped = OWDVeskaRegistryRequestReport::initWithDeviceRequestTypeDurationAndResponseCode(nullptr, "x", bad, 0);
        EXPECT_TRUE(clamped->hasRequestDuration());
        EXPECT_EQ(clamped->requestDuration(), 0u);
    }
}

TEST_F(VXRequestReportTest, ADeviceGivesBuildAndHardwareAndTheDeviceAnswerGivesAutomation) {
    // The automation flag comes from this machine's answer, not from the device passed in, which
    // supplies build and hardware.
    KQDeviceTesting::setAnswer("AutomatedDevice", KQValue(true));
    KQDictionary properties;
    properties.set(VXDevicePropertySystemBuildVersion, "21A100");
    properties.set(VXDevicePropertyHWModelString, "Wrist67,11");
    auto device = VXDevice::initWithProperties(properties);
    auto report = OWDVeskaRegistryRequestReport::initWithDeviceRequestTypeDurationAndResponseCode(
        device, "vexlinPairingReport", 2, 200);
    EXPECT_TRUE(report->isAutomated());
    EXPECT_EQ(report->trovikBuild(), "21A100");
    EXPECT_EQ(report->trovikHardware(), "Wrist67,11");
    EXPECT_EQ(report->requestDuration(), 2000000000u);

    // A device without those facts leaves them absent.
    auto bare = OWDVeskaRegistryRequestReport::initWithDeviceRequestTypeDurationAndResponseCode(VXDevice::init(), "x", 0, 0);
    EXPECT_FALSE(bare->hasTrovikBuild());
    EXPECT_FALSE(bare->hasTrovikHardware());
}

TEST_F(VXRequestReportTest, SubmissionRunsLaterUnderItsIdentifier) {
    OWDVeskaRegistryRequestReport::submitWithDeviceRequestTypeDurationAndResponseCode(nullptr, "companiontransaction.X",
                                                                                     1, 1);
    EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics().empty());  // not on the caller's queue
    runUntilIdle();
    auto sent = KQDiagnosticsTesting::submittedMetrics(0x360002);
    ASSERT_EQ(sent.size(), 1u);
    // The component matches the upper part of the identifier: 0x360002 shifted right by 16 bits is
    // 0x36, or 54.
    EXPECT_EQ(sent[0].componentId, 54u);
    auto record = std::dynamic_pointer_cast<OWDVeskaRegistryRequestReport>(sent[0].record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->requestType(), "companiontransaction.X");
    EXPECT_EQ(log().count("Metric OWDVeskaRegistryRequestReport submission SUCCESS"), 1u);
}

// --- switch report

class VXSwitchReportTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::init();
    }

    // Build and hardware are derived from the name, so a check shows which watch a report took
    // them from. A date left out is not set on the device at all, which differs from a zero date.
    // Dates are seconds from the reference date.
    KQUUID addWatch(const char* name, bool active, std::optional<double> activeAt, std::optional<double> inactiveAt) {
        VXTestRegistryDevice device;
        device.name = name;
        device.active = active;
        device.properties.set(VXDevicePropertySystemBuildVersion, std::string(name) + "-build");
        device.properties.set(VXDevicePropertyHWModelString, std::string(name) + "-hw");
        if (activeAt)
            device.properties.set(VXDevicePropertyLastActiveDate,
                                  KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(*activeAt)));
        if (inactiveAt)
            device.properties.set(VXDevicePropertyLastInactiveDate,
                                  KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(*inactiveAt)));
        return registry->addDevice(device);
    }

    std::shared_ptr<OWDVeskaRegistrySwitchReport> build(const KQUUID& switchTo) {
        // Filled through the reference capture and returned right after, so the block has to run
        // before grabHistoryWithReadBlock returns.
        std::shared_ptr<OWDVeskaRegistrySwitchReport> report;
        // As the switch tracker does: inside a read of the history.
        registry->grabHistoryWithReadBlock([&](const auto&, const auto&) {
            // Four different durations, 3.5, 1.25, 2.25 and 0 seconds, make a mix-up of the
            // adjacent arguments visible.
            report = OWDVeskaRegistrySwitchReport::
                initWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
                    registry, switchTo, 2, 3.5, 1.25, 2.25, 0);
        });
        return report;
    }

    std::shared_ptr<VXTestRegistry> registry;
};

TEST_F(VXSwitchReportTest, FillsFromTheActiveWatchTheLeftWatchAndTheDurations) {
    // Active at 1000 and inactive at 1600.5 seconds: the dwell is 600.5 seconds, or 600500000000
    // nanoseconds.
    KQUUID left = addWatch("Left", false, 1000.0, 1600.5);
    addWatch("Now", true, 1601.0, std::nullopt);
    // The id passed is that of the watch just left. Its dates give the dwell time, while build and
    // hardware come from the active watch.
    auto report = build(left);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->trovikBuild(), "Now-build");
    EXPECT_EQ(report->trovikHardware(), "Now-hw");
    EXPECT_EQ(report->pairedDeviceCount(), 2u);
    std::optional<uint32_t> switchIndex;
    registry->grabHistoryWithReadBlock([&](const auto& history, const auto&) { switchIndex = history->switchIndex(); });
    EXPECT_EQ(report->switchCounter(), switchIndex);
    EXPECT_EQ(report->preSwitchDwellTime(), 600500000000u);
    EXPECT_EQ(report->switchType(), 2u);
    EXPECT_EQ(report->switchDuration(), 3500000000u);
    EXPECT_EQ(report->qlxSwitchDuration(), 1250000000u);
    EXPECT_EQ(report->daemonDisableDuration(), 2250000000u);
    EXPECT_TRUE(report->hasDaemonEnableDuration());
    EXPECT_EQ(report->daemonEnableDuration(), 0u);
    EXPECT_FALSE(report->hasPingDuration());
    EXPECT_FALSE(report->hasTimestamp());
    EXPECT_TRUE(report->hasIsAutomated());
}

TEST_F(VXSwitchReportTest, AMissingOrNegativeDwellIntervalGivesZero) {
    KQUUID noInactive = addWatch("A", false, 1000.0, std::nullopt);
    // This watch went inactive 500 seconds before it became active; the negative span gives 0.
    KQUUID backwards = addWatch("B", false, 2000.0, 1500.0);
    // Without an active watch the build would give null before the dwell time matters.
    addWatch("Now", true, 2100.0, std::nullopt);
    for (const KQUUID& id : {noInactive, backwards}) {
        auto report = build(id);
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->hasPreSwitchDwellTime());
        EXPECT_EQ(report->preSwitchDwellTime(), 0u);
    }
}

TEST_F(VXSwitchReportTest, WithoutTheActiveOrTheSwitchToWatchNothingIsBuiltOrSent) {
    KQUUID left = addWatch("Left", false, 1.0, 2.0);
    EXPECT_EQ(build(left), nullptr);
    EXPECT_EQ(log().count("OWDVeskaRegistrySwitchReport failing to init because no active device- no report will be sent"),
              1u);

    addWatch("Now", true, 3.0, std::nullopt);
    // A new random id matches no device, so now the active watch is found and the lookup of the
    // other one fails.
    EXPECT_EQ(build(KQUUID::UUID()), nullptr);
    EXPECT_EQ(
        log().count("OWDVeskaRegistrySwitchReport failing to init because no previous device- no report will be sent"), 1u);

    // Called outside a history read, unlike build above. The failed build must leave nothing to
    // send, even after the queue has run.
    OWDVeskaRegistrySwitchReport::
        submitWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
            registry, KQUUID::UUID(), 1, 1, 1, 1, 0);
    runUntilIdle();
    EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics().empty());

    OWDVeskaRegistrySwitchReport::
        submitWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
            registry, left, 1, 1, 1, 1, 0);
    EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics().empty());
    runUntilIdle();
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics(0x360001).size(), 1u);
}

// --- migration report

class VXMigrationReportTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::init();
        // The report takes no collector as an argument and reads the shared instance, so that has
        // to exist before a report is built.
        collector = VXDataCollector::createSharedInstance();
        // The count is read when a report is built, so a test sets it by assigning dropouts.
        OWDVeskaRegistryMigrationReport::setDropoutCounterSource([this] { return dropouts; });
    }

    std::shared_ptr<OWDVeskaRegistryMigrationReport> build(const KQErrorRef& error, bool withHistory = true) {
        std::shared_ptr<OWDVeskaRegistryMigrationReport> report;
        registry->grabHistoryWithReadBlock([&](const auto& history, const auto&) {
            report = OWDVeskaRegistryMigrationReport::initWithDeviceHistoryError(withHistory ? history : nullptr, error);
        });
        return report;
    }

    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<VXDataCollector> collector;
    int64_t dropouts = 0;
};

TEST_F(VXMigrationReportTest, AnActiveWatchAndAnErrorFillEveryField) {
    VXTestRegistryDevice watch;
    watch.properties.set(VXDevicePropertySystemBuildVersion, "21A100");
    watch.properties.set(VXDevicePropertyHWModelString, "Wrist67,11");
    watch.properties.set(VXDevicePropertyBuildType, "user");
    watch.properties.set(VXDevicePropertyMaxPairingCompatibilityVersion, KQValue(int64_t{29}));
    watch.properties.set(VXDevicePropertyEnclosureMaterial, KQValue(int64_t{3}));
    registry->addDevice(watch);
    VXTestRegistryDevice other;
    other.name = "Other";
    other.active = false;
    registry->addDevice(other);
    collector->setValueForKey(KQValue(int64_t{4}), VXDataCollectorBTPairingRetryCountKey);
    collector->setValueForKey(KQValue(int64_t{2}), VXDataCollectorMigrationAttemptCounterKey);
    // Acts as a baseline: with 10 dropouts now and 3 stored, the report shows 10 - 3 = 7.
    collector->setValueForKey(KQValue(int64_t{3}), VXDataCollectorMigrationQLXDisconnectCountKey);
    dropouts = 10;

    auto report = build(KQError::make("D", 7));
    EXPECT_EQ(report->trovikBuild(), "21A100");
    EXPECT_EQ(report->trovikHardware(), "Wrist67,11");
    EXPECT_EQ(report->trovikBuildtype(), "user");
    EXPECT_EQ(report->trovikMaxPairingVersion(), 29u);
    EXPECT_EQ(report->trovikEnclosureMaterial(), 3u);
    EXPECT_EQ(report->pairedDeviceCount(), 2u);
    EXPECT_EQ(report->btPairingRetryCount(), 4u);
    EXPECT_EQ(report->attemptCounter(), 2u);
    EXPECT_EQ(report->lossOfQLXConnectivity(), 7u);
    EXPECT_EQ(report->errorDomain(), "D");
    EXPECT_EQ(report->errorNumber(), 7u);
    // Two numbers are left out: 1, the timestamp, and 10, lossOfBTConnectivity, which this
    // initializer doesn't fill.
    EXPECT_EQ(encodedFieldNumbers(*report), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}));
    // Building the report uses the baseline up and leaves -1, so it has a side effect on the
    // shared collector.
    EXPECT_EQ(collector->getValueForKey(VXDataCollectorMigrationQLXDisconnectCountKey).integerValue(), -1);
}

TEST_F(VXMigrationReportTest, WithoutAWatchOrErrorOnlyTheAlwaysPresentFieldsRemain) {
    auto report = build(nullptr);
    // Absent are the facts that need a watch or an error, and the paired count. The automation
    // flag, attempt counter, switch counter, dropout loss, retry count and error number stay; the
    // checks below show 0 for three of them.
    EXPECT_EQ(encodedFieldNumbers(*report), (std::vector<uint32_t>{2, 5, 7, 11, 13, 15}));
    EXPECT_EQ(report->errorNumber(), 0u);
    EXPECT_EQ(report->attemptCounter(), 0u);
    EXPECT_EQ(report->btPairingRetryCount(), 0u);

    auto noHistory = build(nullptr, false);
    // Field 7, the switch counter, is the one that goes, since it is read from the history.
    EXPECT_EQ(encodedFieldNumbers(*noHistory), (std::vector<uint32_t>{2, 5, 11, 13, 15}));
}

TEST_F(VXMigrationReportTest, TheBaselineIsUsedOnceAndMinusOneMeansNone) {
    dropouts = 5;
    EXPECT_EQ(build(nullptr)->lossOfQLXConnectivity(), 5u);  // absent: the whole count
    EXPECT_EQ(collector->getValueForKey(VXDataCollectorMigrationQLXDisconnectCountKey).integerValue(), -1);

    dropouts = 6;
    EXPECT_EQ(build(nullptr)->lossOfQLXConnectivity(), 6u);  // -1 left behind: still the whole count

    collector->setValueForKey(KQValue(int64_t{4}), VXDataCollectorMigrationQLXDisconnectCountKey);
    EXPECT_EQ(build(nullptr)->lossOfQLXConnectivity(), 2u);

    // Without a source of its own the shared publisher's count (none published: 0) is read.
    OWDVeskaRegistryMigrationReport::setDropoutCounterSource(nullptr);
    // The baseline is -1 again, so the result is the count itself; subtracting -1 would give 1.
    EXPECT_EQ(build(nullptr)->lossOfQLXConnectivity(), 0u);
}

TEST_F(VXMigrationReportTest, SubmissionLogsAndSendsLaterUnderItsIdentifier) {
    registry->grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        OWDVeskaRegistryMigrationReport::submitWithDeviceHistoryError(history, nullptr);
    });
    // The log line is written during the call, before the metric itself goes out from the queue.
    EXPECT_TRUE(log().containsLine("Submitting device history for migration"));
    EXPECT_TRUE(KQDiagnosticsTesting::submittedMetrics().empty());
    runUntilIdle();
    EXPECT_EQ(KQDiagnosticsTesting::submittedMetrics(0x360003).size(), 1u);
}

}  // namespace
