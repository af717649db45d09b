/*
 * Exercises KQPlist against the real codec and file manager. The tests go from round trips of the
 * supported kinds, through refused values, malformed and random bytes and nesting limits, to files
 * written under a temporary root. Most are tables of named cases run in a loop, with the name
 * printed on failure, so new coverage usually means a new row. Throughout, a refusal has to show
 * twice: in an empty result and in an error with the expected code.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/fs/tests/KQTempRootFixture.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQHostileInputs.h"

namespace {

// Adds nothing to the fixture; it only gives the suite its own name.
class KQPlistTest : public KQTempRootFixture {};

// kindBack is stored apart from value because the kind may change on the way: an unsigned 42 is
// expected back as a signed integer that still compares equal.
struct RoundTrip {
    const char* name;
    KQValue value;
    KQValueKind kindBack;
};

// Builds the table for one format. The binary flag adds dates that only the binary form can hold
// exactly.
std::vector<RoundTrip> roundTripCases(bool binary) {
    KQDictionary nested{{"list", KQArray{1, "two", KQArray{}, KQDictionary{{"deep", true}}}},
                        {"when", KQDate(1000.0)},
                        {"bytes", KQDataWithString("ab")}};
    // The integer rows sit on the edges of the signed range: INT64_MAX must come back as Int, and
    // 1 << 63, one higher, as UInt. Empty strings, data and collections have their own rows
    // because they must come back as empty values of their kind and not as nil.
    std::vector<RoundTrip> cases = {
        {"true", KQValue(true), KQValueKind::Bool},
        {"false", KQValue(false), KQValueKind::Bool},
        {"zero", KQValue(0), KQValueKind::Int},
        {"minus one", KQValue(-1), KQValueKind::Int},
        {"int64 min", KQValue(std::numeric_limits<int64_t>::min()), KQValueKind::Int},
        {"int64 max", KQValue(std::numeric_limits<int64_t>::max()), KQValueKind::Int},
        {"small unsigned", KQValue(uint64_t{42}), KQValueKind::Int},
        {"unsigned above int64", KQValue(uint64_t{1} << 63), KQValueKind::UInt},
        {"uint64 max", KQValue(std::numeric_limits<uint64_t>::max()), KQValueKind::UInt},
        {"double", KQValue(-2.25), KQValueKind::Double},
        {"double precision", KQValue(0.1), KQValueKind::Double},
        {"huge double", KQValue(1e300), KQValueKind::Double},
        {"empty string", KQValue(""), KQValueKind::String},
        {"non-ascii string", KQValue("h\u00e9llo \u65e5\u672c \U0001F600"), KQValueKind::String},
        {"markup characters", KQValue("a<b>&c\"'"), KQValueKind::String},
        {"data", KQValue(KQData{0, 1, 0xff, 0x80}), KQValueKind::Data},
        {"empty data", KQValue(KQData{}), KQValueKind::Data},
        {"date", KQValue(KQDate(788918400.0)), KQValueKind::Date},
        {"date before 2001", KQValue(KQDate(-86400.0)), KQValueKind::Date},
        {"distant future", KQValue(KQDate::distantFuture()), KQValueKind::Date},
        {"empty array", KQValue(KQArray{}), KQValueKind::Array},
        {"empty dictionary", KQValue(KQDictionary{}), KQValueKind::Dictionary},
        {"nested mix", KQValue(nested), KQValueKind::Dictionary},
    };
    if (binary) {
        // XML keeps dates to the second; binary keeps the exact double.
        cases.push_back({"fractional date", KQValue(KQDate(788918400.123456)), KQValueKind::Date});
        // Lies before the reference date, so rounding in either direction, to -4 or to -5, would
        // show.
        cases.push_back({"negative fractional date", KQValue(KQDate(-4.75)), KQValueKind::Date});
    }
    return cases;
}

TEST_F(KQPlistTest, EveryPlistKindRoundTripsInBothFormats) {
    for (KQPlistFormat format : {KQPlistFormat::Binary, KQPlistFormat::XML}) {
        bool binary = format == KQPlistFormat::Binary;
        for (const auto& c : roundTripCases(binary)) {
            // Names the row and the format in any failure below, as the same checks run for both
            // formats.
            SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (XML)"));
            KQErrorRef error;
            auto data = KQPlist::dataFromValue(c.value, format, &error);
            ASSERT_TRUE(data) << (error ? error->description() : "");
            // Value-initialised, this is XML, the first enumerator, so the binary pass shows that
            // the call really fills it in.
            KQPlistFormat detected{};
            KQValue back = KQPlist::valueFromData(*data, &error, &detected);
            EXPECT_EQ(detected, format);
            // Checked besides equality because a signed and an unsigned 42 have to compare equal
            // here, so isEqual alone wouldn't reveal the wrong kind.
            EXPECT_EQ(back.kind(), c.kindBack);
            EXPECT_TRUE(back.isEqual(c.value)) << back.description() << " vs " << c.value.description();
            // Compares the raw seconds exactly, so the result doesn't depend on how isEqual treats
            // dates.
            if (c.value.isDate()) {
                EXPECT_EQ(back.dateValue().timeIntervalSinceReferenceDate(),
                          c.value.dateValue().timeIntervalSinceReferenceDate());
            }
        }
    }
}

TEST_F(KQPlistTest, SignOfLargeIntegersSurvives) {
    // Both have the same 64 bits; only the encoding tells them apart.
    for (KQPlistFormat format : {KQPlistFormat::Binary, KQPlistFormat::XML}) {
        KQArray values{KQValue(int64_t{-1}), KQValue(std::numeric_limits<uint64_t>::max())};
        KQArray back = KQPlist::valueFromData(*KQPlist::dataFromValue(KQValue(values), format)).arrayValue();
        ASSERT_EQ(back.count(), 2u);
        EXPECT_TRUE(back[0].isSigned());
        EXPECT_EQ(back[0].integerValue(), -1);
        EXPECT_TRUE(back[1].isUnsigned());
        EXPECT_EQ(back[1].unsignedValue(), std::numeric_limits<uint64_t>::max());
    }
}

TEST_F(KQPlistTest, KindsPlistsCannotHoldAreRefused) {
    // Stands for any object held in a value; an error is simply an easy one to make.
    auto object = KQError::make("D", 1);
    // Covers bad values at the top level, inside collections and as dictionary keys. The strings
    // with a NUL are given an explicit length, since a plain literal would end at the NUL and
    // "a\0b" would become a valid "a". The set nested two dictionaries down is empty, so it is the
    // kind that is refused and not the contents.
    const std::pair<const char*, KQValue> cases[] = {
        {"nil", KQValue()},
        {"null marker", KQValue::null()},
        {"uuid", KQValue(KQUUID::random())},
        {"set", KQValue(KQSet{1, 2})},
        {"object", KQValue(object)},
        {"number key", KQValue(KQDictionary{{KQValue(1), "one"}})},
        {"nested in array", KQValue(KQArray{1, KQValue::null()})},
        {"nested in dictionary", KQValue(KQDictionary{{"a", KQDictionary{{"b", KQSet{}}}}})},
        {"string with NUL", KQValue(std::string("a\0b", 3))},
        {"invalid UTF-8", KQValue(std::string("\xff\xfe"))},
        {"key with NUL", KQValue(KQDictionary{{KQValue(std::string("k\0", 2)), 1}})},
    };
    for (const auto& [name, value] : cases) {
        for (KQPlistFormat format : {KQPlistFormat::Binary, KQPlistFormat::XML}) {
            KQErrorRef error;
            EXPECT_FALSE(KQPlist::dataFromValue(value, format, &error)) << name;
            ASSERT_TRUE(error) << name;
            EXPECT_TRUE(error->is(KQBaseErrorDomain, KQPropertyListWriteInvalidError)) << name;
        }
    }
}

TEST_F(KQPlistTest, MalformedInputGivesNilAndError) {
    KQData valid = *KQPlist::dataFromValue(KQValue(KQDictionary{{"k", "v"}}), KQPlistFormat::Binary);
    // Cuts off the end of the file, where a binary plist keeps the trailer that locates its
    // objects.
    KQData truncated(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2));
    // The rows fail at different stages: no bytes at all, a correct header with nothing behind it,
    // a cut body, text in neither format, and XML that ends inside an open dictionary.
    const std::pair<const char*, KQData> cases[] = {
        {"empty", KQData{}},
        {"header only", KQDataWithString("bplist00")},
        {"truncated binary", truncated},
        {"plain text", KQDataWithString("hello world")},
        {"unclosed XML", KQDataWithString("<?xml version=\"1.0\"?><plist><dict><key>a</key>")},
    };
    for (const auto& [name, data] : cases) {
        KQErrorRef error;
        EXPECT_TRUE(KQPlist::valueFromData(data, &error).isNil()) << name;
        ASSERT_TRUE(error) << name;
        EXPECT_TRUE(error->is(KQBaseErrorDomain, KQPropertyListReadCorruptError)) << name;
    }
}

TEST_F(KQPlistTest, RandomAndMutatedBytesNeverCrashTheParser) {
    // The seed mixes an array, numbers, a string, a date, data and a large unsigned integer, so
    // that changed bytes can land in many kinds of object.
    KQData seed = *KQPlist::dataFromValue(
        KQValue(KQDictionary{{"a", KQArray{1, 2.5, "x", KQDate(5.0)}}, {"b", KQData{1, 2, 3}},
                             {"c", KQValue(std::numeric_limits<uint64_t>::max())}}),
        KQPlistFormat::Binary);
    // A fixed seed makes the same 3000 inputs on every run, so a failure can be repeated.
    std::mt19937 random(20260101);
    for (int round = 0; round < 3000; ++round) {
        KQData input;
        // Even rounds damage a valid list in one to four places and get past the early checks more
        // often. Odd rounds put 0 to 95 random bytes behind a correct header.
        if (round % 2 == 0) {
            input = seed;
            int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i) input[random() % input.size()] = static_cast<uint8_t>(random());
        } else {
            input = KQDataWithString("bplist00");
            size_t extra = random() % 96;
            for (size_t i = 0; i < extra; ++i) input.push_back(static_cast<uint8_t>(random()));
        }
        KQErrorRef error;
        KQValue value = KQPlist::valueFromData(input, &error);
        // A changed byte may leave the list valid, or even be given its old value, so neither
        // outcome can be demanded. What must hold is that nil and an error come together: a value
        // with an error fails, and so does nil without one.
        EXPECT_EQ(value.isNil(), error != nullptr);
    }
}

// Nesting and sharing are bounded before the library parses: it recurses per
// level (100,000 levels overflowed its stack) and copies a collection for
// every reference to it.
TEST_F(KQPlistTest, DeepCyclicAndSharedStructuresAreRefusedBeforeParsing) {
    // The limit is pinned from both sides in each format: 513 nested arrays are accepted and 514
    // refused. The small shared case must still pass, which shows that sharing as such is allowed
    // and only its expansion is bounded.
    const struct {
        const char* name;
        KQData input;
        bool accepted;
    } cases[] = {
        {"100,000 nested arrays", kq::hostile::nestedBinaryArrays(100000), false},
        {"one level past the limit", kq::hostile::nestedBinaryArrays(514, 2), false},
        {"at the limit", kq::hostile::nestedBinaryArrays(513, 2), true},
        {"100,000 nested XML arrays", kq::hostile::nestedXmlArrays(100000), false},
        {"XML one level past the limit", kq::hostile::nestedXmlArrays(514), false},
        {"XML at the limit", kq::hostile::nestedXmlArrays(513), true},
        {"an array holding itself", kq::hostile::selfContainingArray(), false},
        {"2^40 nodes from 41 shared arrays", kq::hostile::sharedArrays(40), false},
        {"a few shared arrays", kq::hostile::sharedArrays(3), true},
    };
    for (const auto& c : cases) {
        KQErrorRef error;
        KQValue value = KQPlist::valueFromData(c.input, &error);
        EXPECT_EQ(!value.isNil(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQPropertyListReadCorruptError)) << c.name;
        }
    }
    // What the codec itself writes at the limit reads back.
    KQValue deepest = KQValue(KQArray{});
    // One empty array wrapped 512 times makes 513 levels, the deepest nesting accepted above.
    for (int i = 0; i < 512; ++i) deepest = KQValue(KQArray{deepest});
    for (KQPlistFormat format : {KQPlistFormat::Binary, KQPlistFormat::XML}) {
        auto data = KQPlist::dataFromValue(deepest, format);
        ASSERT_TRUE(data);
        EXPECT_EQ(KQPlist::valueFromData(*data), deepest);
    }
}

// A 50-byte list holding a date far beyond 64-bit seconds.
TEST_F(KQPlistTest, FarDecodedDatesRender) {
    KQData input = kq::hostile::dateBinaryPlist(1e300);
    // The size adds up as 8 bytes of header, 9 for the date (a marker and an 8-byte double), 1 for
    // its offset and 32 of trailer.
    ASSERT_EQ(input.size(), 50u);
    KQValue value = KQPlist::valueFromData(input);
    ASSERT_TRUE(value.isDate());
    // A date this far out must still print. The digits are 1e300 at 17 significant places, which
    // is why a 1 appears at the end.
    EXPECT_EQ(KQFormat("%@", value), "(date out of range: 1.0000000000000001e+300)");
}

TEST_F(KQPlistTest, FilesAreWrittenAtomicallyWithProtectionAndReadBack) {
    std::string path = under("Settings.plist");
    KQValue value(KQDictionary{{"enabled", true}, {"count", 3}});
    ASSERT_TRUE(KQPlist::write(value, path, KQPlistFormat::Binary, KQFileProtection::None));
    EXPECT_EQ(KQFileManagerTesting::protectionClassOfItemAtPath(path), "none");
    // Starts as XML, so finding Binary afterwards proves that read passed the detected format on.
    KQPlistFormat detected{};
    EXPECT_TRUE(KQPlist::read(path, nullptr, &detected).isEqual(value));
    EXPECT_EQ(detected, KQPlistFormat::Binary);

    KQErrorRef error;
    EXPECT_TRUE(KQPlist::read(under("absent.plist"), &error).isNil());
    EXPECT_TRUE(error && error->is(KQBaseErrorDomain, KQFileNoSuchFileError));

    // Goes through the file manager directly, since KQPlist::write could not produce a malformed
    // file.
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(KQDataWithString("garbage"), under("bad.plist")));
    // Clears the error of the absent file, which would otherwise satisfy the check that an error
    // was set.
    error.reset();
    EXPECT_TRUE(KQPlist::read(under("bad.plist"), &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(KQBaseErrorDomain, KQPropertyListReadCorruptError));
    // The decoder sees only bytes, so the path must have been added by read.
    EXPECT_EQ(error->userInfo().get(KQFilePathErrorKey).stringValue(), under("bad.plist"));

    // An unwritable value leaves the old file alone.
    EXPECT_FALSE(KQPlist::write(KQValue(KQSet{}), path, KQPlistFormat::Binary, std::nullopt, &error));
    EXPECT_TRUE(KQPlist::read(path).isEqual(value));
}

}  // namespace
