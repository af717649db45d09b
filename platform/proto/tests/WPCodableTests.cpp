/*
 * Checks the WPCodable runtime through small messages: the exact bytes written, what reading
 * accepts or refuses, and how equality, hash, copy, merge, dictionary and description treat
 * presence. Many expectations are bytes written out by hand, where a tag is (field number << 3) |
 * wire type, so they depend on the numbers in the field tables. The reading rules call readFrom()
 * on a message they hold, because initWithData() gives null on failure and the partly read fields
 * could not be seen. fullMessage() feeds the round trip, hash, copy, dictionary and random-input
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "platform/core/KQFormat.h"
#include "platform/proto/tests/TestMessages.h"

// A subclass that adds nothing: equal fields, different class.
class TestChildSubclass : public TestChild {
    KQ_CLASS(TestChildSubclass, TestChild)
    WP_MESSAGE_FACTORIES(TestChildSubclass)

protected:
    TestChildSubclass() = default;
};

namespace {

using Bytes = std::vector<uint8_t>;

// The factor in an integer field's hash term. As a uint64_t it makes the expected products wrap
// modulo 2^64.
constexpr uint64_t kMultiplier = 2654435761u;

Bytes bytesOf(const WPCodable& message) {
    KQData data = message.data();
    return Bytes(data.begin(), data.end());
}

KQData dataOf(const Bytes& bytes) { return KQData(bytes); }

std::shared_ptr<TestChild> child(const std::string& name, int32_t count) {
    auto c = TestChild::init();
    c->setName(name);
    c->setCount(count);
    return c;
}

// Sets each of the 25 rows of TestAllKinds, which the dictionary test counts, so a new row needs a
// value here too. Each call builds new objects: two results are equal but share nothing.
std::shared_ptr<TestAllKinds> fullMessage() {
    auto m = TestAllKinds::init();
    m->setInt32Value(-7);
    m->setUint32Value(0xFFFFFFFFu);
    m->setInt64Value(-1);
    m->setUint64Value(UINT64_MAX);
    m->setSint32Value(-3);
    m->setSint64Value(INT64_MIN);
    m->setBoolValue(true);
    m->setDoubleValue(2.5);
    m->setFloatValue(0.5f);
    m->setFixed32Value(5);
    m->setFixed64Value(6);
    m->setSfixed32Value(-8);
    m->setSfixed64Value(-9);
    m->setColor(TestColor::Green);
    m->setText("h\xC3\xA9");
    m->setBlob(KQData(Bytes{0, 1, 2}));
    m->setChild(child("a", 1));
    m->setICSWrapper(child("ics", 2));
    m->addChildren(child("b", 2));
    m->addChildren(child("c", 3));
    m->addNumber(-1);
    m->addNumber(300);
    m->addPackedNumber(-2);
    m->addPackedNumber(2);
    m->addWord("x");
    m->addBlobs(KQData(Bytes{9}));
    m->addColors(TestColor::Red);
    m->addRatio(0.25);
    return m;
}

// The bytes are 22 06 for field 4 with six bytes of deletion, 0A 02 45 31 for "E1", 10 04 for the
// type, then A5 01, the varint of (20 << 3) | 5 = 165, and the number in four little-endian bytes.
TEST(WPCodableEncoding, EnvelopeWithDeletionAndPacketNumberIsTheFourteenFixedBytes) {
    auto deletion = TestDeletion::init();
    deletion->setSyncId("E1");
    deletion->setDeletionType(4);
    auto envelope = TestEnvelope::init();
    envelope->setDeletionWrapper(deletion);
    envelope->setPacketNumber(5);
    const Bytes expected{0x22, 0x06, 0x0A, 0x02, 0x45, 0x31, 0x10, 0x04, 0xA5, 0x01, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytesOf(*envelope), expected);

    // Setting the number's top bit changes just the last byte, from 00 to 80.
    envelope->setPacketNumber(0x80000005u);
    Bytes topBit = expected;
    topBit.back() = 0x80;
    EXPECT_EQ(bytesOf(*envelope), topBit);

    auto decoded = TestEnvelope::initWithData(dataOf(topBit));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->packetNumber(), 0x80000005u);
    EXPECT_TRUE(decoded->isEqual(*envelope));
}

TEST(WPCodableEncoding, RequiredFieldsAreAlwaysWrittenAndAbsentOptionalsNever) {
    auto ping = TestPing::init();
    ping->setPriority(300);
    ping->setTimeout(120);
    ping->setPingType(1);
    // 300 is AC 02 as a varint: 44 with the continuation bit, then 2, and 2 * 128 + 44 = 300. The
    // double 120 is 0x405E000000000000, stored low byte first, hence 5E 40 at its end.
    EXPECT_EQ(bytesOf(*ping), (Bytes{0x08, 0xAC, 0x02, 0x11, 0, 0, 0, 0, 0, 0, 0x5E, 0x40, 0x18, 0x01}));
    EXPECT_EQ(bytesOf(*TestPing::init()), (Bytes{0x08, 0x00, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x00}));

    EXPECT_TRUE(bytesOf(*TestAllKinds::init()).empty());
    EXPECT_TRUE(bytesOf(*WPCodable::initWithDataAs<TestChild>(KQData())).empty());

    // A required string never set travels as an empty one.
    EXPECT_EQ(bytesOf(*TestLabel::init()), (Bytes{0x0A, 0x00}));
}

TEST(WPCodableEncoding, PresentZeroIsWrittenAndNegativesTakeTenBytes) {
    auto m = TestAllKinds::init();
    m->setBoolValue(false);
    m->setFixed64Value(0);
    // Both values are 0 but were set, and presence decides whether an optional field is written.
    // 0x38 is field 7 as a varint, 0x59 field 11 as eight fixed bytes.
    EXPECT_EQ(bytesOf(*m), (Bytes{0x38, 0x00, 0x59, 0, 0, 0, 0, 0, 0, 0, 0}));

    auto negative = TestAllKinds::init();
    negative->setInt64Value(-2);
    // One tag byte and ten value bytes, as a negative has its top bit set in 64 bits and a varint
    // carries seven bits a byte. An int32 is widened with its sign first, so it costs the same.
    EXPECT_EQ(bytesOf(*negative).size(), 11u);
    auto negative32 = TestAllKinds::init();
    negative32->setInt32Value(-2);
    EXPECT_EQ(bytesOf(*negative32).size(), 11u);
}

TEST(WPCodableEncoding, EveryKindSurvivesARoundTrip) {
    auto original = fullMessage();
    auto decoded = TestAllKinds::initWithData(original->data());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*original));
    EXPECT_EQ(decoded->int64Value(), -1);
    EXPECT_EQ(decoded->sint64Value(), INT64_MIN);
    EXPECT_EQ(decoded->color(), TestColor::Green);
    EXPECT_EQ(decoded->childrenAtIndex(1)->name(), "c");
    EXPECT_EQ(decoded->iCSWrapper()->count(), 2);
    EXPECT_EQ(bytesOf(*decoded), bytesOf(*original));
}

TEST(WPCodableEncoding, PackedRowWritesOneRunAndBothFormsAreRead) {
    auto m = TestAllKinds::init();
    m->addPackedNumber(1);
    m->addPackedNumber(-1);
    EXPECT_EQ(bytesOf(*m), (Bytes{0xAA, 0x01, 0x02, 0x02, 0x01}));

    // Field 20 is written one entry per element, yet a packed run is read;
    // field 21 is written packed, yet single entries are read.
    auto read = TestAllKinds::initWithData(dataOf({0xA2, 0x01, 0x02, 0x05, 0x06, 0xA8, 0x01, 0x04}));
    // A2 01 02 05 06 is a packed run of 5 and 6 for field 20, and A8 01 04 a single entry for
    // field 21, where zigzag 4 means 2.
    ASSERT_TRUE(read);
    ASSERT_EQ(read->numbersCount(), 2u);
    EXPECT_EQ(read->numberAtIndex(1), 6);
    ASSERT_EQ(read->packedNumbersCount(), 1u);
    EXPECT_EQ(read->packedNumberAtIndex(0), 2);
}

// Nested messages are written in place with a guessed length width; whatever
// the guess, the bytes are the minimal encoding, as a plain reference writes it.
TEST(WPCodableEncoding, NestedLengthsOfEveryWidthInAnyOrderAreMinimal) {
    // An encoder apart from the runtime's. It builds each nested message before writing its
    // length, so it never has to guess a width. It knows just name and next, so the children
    // compared here must set nothing else.
    std::function<Bytes(const TestChild&)> reference = [&](const TestChild& c) {
        Bytes out;
        auto varint = [&out](uint64_t v) {
            // Seven bits go out at a time, lowest first, with the high bit set on each byte but
            // the last: 300 gives AC, then 02.
            for (; v >= 0x80; v >>= 7) out.push_back(uint8_t(v | 0x80));
            out.push_back(uint8_t(v));
        };
        if (c.name()) {
            out.push_back(0x0A);
            varint(c.name()->size());
            out.insert(out.end(), c.name()->begin(), c.name()->end());
        }
        if (c.next()) {
            Bytes inner = reference(*c.next());
            out.push_back(0x22);
            varint(inner.size());
            out.insert(out.end(), inner.begin(), inner.end());
        }
        return out;
    };
    // Name lengths of siblings, each with a short nested child: widths 1, 2
    // and 3 following each other in every direction, and a packed run after.
    const std::vector<size_t> lengths{5, 200, 3, 20000, 20000, 1, 130, 126, 127, 16380, 0, size_t(1) << 21, 9};
    auto m = TestAllKinds::init();
    Bytes expected;
    // A child's length can be wider than its name's: for n = 16380 the name's length takes two
    // bytes, but the child is 1 + 2 + 16380 + 4 = 16387 bytes, past 16383, so its own length takes
    // three. For n = 1 << 21 both take four.
    for (size_t n : lengths) {
        // Hides the helper child() until the end of the loop body.
        auto child = TestChild::init();
        child->setName(std::string(n, 'x'));
        auto inner = TestChild::init();
        inner->setName(std::string(n % 7, 'y'));
        child->setNext(inner);
        m->addChildren(child);
        Bytes one = reference(*child);
        expected.push_back(0x9A);
        expected.push_back(0x01);
        for (uint64_t v = one.size(); ; v >>= 7) {
            if (v < 0x80) {
                expected.push_back(uint8_t(v));
                break;
            }
            expected.push_back(uint8_t(v | 0x80));
        }
        expected.insert(expected.end(), one.begin(), one.end());
    }
    // Zigzag turns i into 2 * i, so 0 to 63 take one byte each and 64 to 69 take two, starting
    // with 80 01 for 128. The run is 64 + 6 * 2 = 76 bytes, short enough for the single length
    // byte below.
    for (int i = 0; i < 70; ++i) m->addPackedNumber(i);
    Bytes run;
    for (int i = 0; i < 70; ++i) {
        if (i < 64) run.push_back(uint8_t(i << 1));
        else run.insert(run.end(), {uint8_t((i << 1) | 0x80), 0x01});
    }
    expected.insert(expected.end(), {0xAA, 0x01, uint8_t(run.size())});
    expected.insert(expected.end(), run.begin(), run.end());
    // Twice: the second encoding starts with the guess the first one left.
    EXPECT_EQ(bytesOf(*m), expected);
    EXPECT_EQ(bytesOf(*m), expected);
    auto back = TestAllKinds::initWithData(m->data());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*m));
}

// Short strings are copied in overlapping pieces: every length around the
// piece sizes must come out whole, with nothing of a neighbour.
TEST(WPCodableEncoding, StringsOfEveryShortLengthAreCopiedWhole) {
    // The text is written twice, in fields 15 and 22, with a tag right behind the first copy, so a
    // copy that runs over or falls short shows in the bytes around it. Lengths up to 40 fit one
    // length byte.
    for (size_t n = 0; n <= 40; ++n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text.push_back(char('a' + i % 26));
        auto m = TestAllKinds::init();
        m->setText(text);
        m->setInt32Value(1);
        m->addWord(text);
        Bytes expected{0x08, 0x01, 0x7A, uint8_t(n)};
        expected.insert(expected.end(), text.begin(), text.end());
        expected.insert(expected.end(), {0xB2, 0x01, uint8_t(n)});
        expected.insert(expected.end(), text.begin(), text.end());
        EXPECT_EQ(bytesOf(*m), expected) << n;
    }
}

TEST(WPCodableEncoding, UnknownFieldsAreSkippedAndNeverReEmitted) {
    // unknown 30 varint, unknown 31 length-delimited, int32 field 1 = 7, unknown 32 group.
    const Bytes bytes{0xF0, 0x01, 0x05, 0xFA, 0x01, 0x01, 0xFF, 0x08, 0x07, 0x83, 0x02, 0x08, 0x01, 0x84, 0x02};
    // The group of field 32 runs from 83 02 to 84 02 and holds 08 01, which outside it would set
    // field 1 to 1. The value stays 7, so a skipped group's content is not taken for fields of the
    // message.
    auto m = TestAllKinds::initWithData(dataOf(bytes));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->int32Value(), 7);
    EXPECT_EQ(bytesOf(*m), (Bytes{0x08, 0x07}));
}

// One input and what must hold after reading it. check also runs after a failed read, to see the
// fields set before the failure, and may be null when the result alone matters.
struct ReadCase {
    const char* name;
    Bytes bytes;
    bool ok;
    std::function<void(const TestAllKinds&)> check;
};

TEST(WPCodableReading, ReadingRules) {
    // In the bool case the varint 80 02 is 256, whose low byte is 0, so a reader that narrows the
    // number before testing it would wrongly give false.
    const ReadCase cases[] = {
        {"zero bytes read as an empty message", {}, true,
         [](const TestAllKinds& m) { EXPECT_TRUE(m.dictionaryRepresentation().count() == 0); }},
        {"overlong value reads 0, present, and reading goes on",
         {0x18, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x08, 0x07}, true,
         [](const TestAllKinds& m) {
             // Ten bytes that each ask for another use up the longest varint, so the value ends
             // there as 0 and the following 08 is a fresh tag.
             EXPECT_TRUE(m.hasInt64Value());
             EXPECT_EQ(m.int64Value(), 0);
             EXPECT_EQ(m.int32Value(), 7);
         }},
        {"overlong tag is tag 0, an unknown varint field",
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x05, 0x08, 0x07}, true,
         [](const TestAllKinds& m) { EXPECT_EQ(m.int32Value(), 7); }},
        {"known field read by its kind whatever the wire type says",
         {0x0D, 0x07, 0x78, 0x02, 'h', 'i'}, true,
         [](const TestAllKinds& m) {
             // 0D is field 1 with wire type 5, yet 07 is read as a varint because the row is
             // Int32. 78 is field 15 with wire type 0, yet 02 is read as a string length.
             EXPECT_EQ(m.int32Value(), 7);
             EXPECT_EQ(m.text(), "hi");
         }},
        {"bool is any non-zero varint", {0x38, 0x80, 0x02}, true,
         [](const TestAllKinds& m) { EXPECT_TRUE(m.boolValue()); }},
        {"bool zero is present and NO", {0x38, 0x00}, true,
         [](const TestAllKinds& m) {
             EXPECT_TRUE(m.hasBoolValue());
             EXPECT_FALSE(m.boolValue());
         }},
        {"int32 takes the low 32 bits", {0x08, 0x85, 0x80, 0x80, 0x80, 0x10}, true,
         [](const TestAllKinds& m) { EXPECT_EQ(m.int32Value(), 5); }},
        {"uint32 takes the low 32 bits", {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, true,
         [](const TestAllKinds& m) { EXPECT_EQ(m.uint32Value(), 0xFFFFFFFFu); }},
        {"a repeated singular field keeps its last value", {0x7A, 0x01, 'a', 0x7A, 0x01, 'b'}, true,
         [](const TestAllKinds& m) { EXPECT_EQ(m.text(), "b"); }},
        {"end group ends the message with success", {0x08, 0x01, 0x0C, 0x10, 0x02}, true,
         [](const TestAllKinds& m) {
             // 0C is field 1 with wire type 4, an end of group. The 10 02 behind it, which would
             // set uint32Value to 2, is not reached.
             EXPECT_EQ(m.int32Value(), 1);
             EXPECT_FALSE(m.hasUint32Value());
         }},
        {"end group inside a nested message ends only that message", {0x8A, 0x01, 0x03, 0x0C, 0x10, 0x05, 0x08, 0x07},
         true,
         [](const TestAllKinds& m) {
             // The child is three bytes long and stops at 0C with 10 05 unread. The outer read
             // must go on after the child's full length, or 10 05 would set uint32Value to 5.
             ASSERT_TRUE(m.hasChild());
             EXPECT_FALSE(m.child()->hasCount());
             EXPECT_FALSE(m.hasUint32Value()) << "the nested rest is not read as outer fields";
             EXPECT_EQ(m.int32Value(), 7);
         }},
        {"text that is not UTF-8 yields no string", {0x7A, 0x01, 0xFF, 0xB2, 0x01, 0x01, 0xFF}, true,
         [](const TestAllKinds& m) {
             EXPECT_FALSE(m.hasText());
             EXPECT_EQ(m.wordsCount(), 0u);
         }},
        {"value cut short fails, field present with 0", {0x10, 0x05, 0x08}, false,
         [](const TestAllKinds& m) {
             // The input ends right after tag 08. The field read earlier keeps its value, and the
             // one cut short is still marked present.
             EXPECT_EQ(m.uint32Value(), 5u);
             EXPECT_TRUE(m.hasInt32Value());
             EXPECT_EQ(m.int32Value(), 0);
         }},
        {"double with seven bytes left fails", {0x41, 0, 0, 0, 0, 0, 0, 0x5E}, false,
         [](const TestAllKinds& m) { EXPECT_EQ(m.doubleValue(), 0.0); }},
        {"string longer than the data fails", {0x7A, 0x05, 'a'}, false,
         [](const TestAllKinds& m) { EXPECT_FALSE(m.hasText()); }},
        {"unknown field that cannot be skipped fails", {0xF6, 0x01, 0x08, 0x07}, false,
         [](const TestAllKinds& m) { EXPECT_FALSE(m.hasInt32Value()); }},
        {"unknown length past the end fails", {0xFA, 0x01, 0x09, 0x00}, false, nullptr},
        {"failed nested read fails the whole read, element kept", {0x9A, 0x01, 0x02, 0x10, 0x80, 0x08, 0x07}, false,
         [](const TestAllKinds& m) {
             // The child's two bytes are 10 80, a count whose varint asks for one more byte. The
             // child's end keeps it from borrowing the 08 of the outer message, so the read fails,
             // with the child already in the list.
             EXPECT_EQ(m.childrensCount(), 1u);
             EXPECT_FALSE(m.hasInt32Value());
         }},
        {"nested length past the end fails", {0x8A, 0x01, 0x09, 0x08, 0x01}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = TestAllKinds::init();
        WPDataReader reader(c.bytes);
        EXPECT_EQ(m->readFrom(reader), c.ok);
        if (c.check) c.check(*m);
    }
}

TEST(WPCodableReading, TextThatIsNotUTF8MakesNoListAndReadsBackTheSame) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool hasList;
        std::vector<std::string> tags;
    } cases[] = {
        {"only invalid text", {0x0A, 0x01, 0xFF}, false, {}},
        {"invalid text among valid", {0x0A, 0x01, 0xFF, 0x0A, 0x01, 'a'}, true, {"a"}},
        {"an empty string is text", {0x0A, 0x00}, true, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = TestTags::initWithData(dataOf(c.bytes));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->hasTagsList(), c.hasList);
        EXPECT_EQ(read->tags(), c.tags);
        // With 0A 01 FF the message has no list and encodes to nothing. Had the dropped text left
        // an empty list behind, this second read would still have none, and the two comparisons
        // below would fail.
        auto again = TestTags::initWithData(read->data());
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->isEqual(*read));
        EXPECT_EQ(again->dictionaryRepresentation(), read->dictionaryRepresentation());
    }
}

TEST(WPCodableReading, FailedReadYieldsNoMessage) {
    // 41 is field 8, a double, which needs eight bytes: two give null, eight give a message even
    // when they are all zero.
    EXPECT_EQ(TestAllKinds::initWithData(dataOf({0x41, 0, 0})), nullptr);
    EXPECT_NE(TestAllKinds::initWithData(dataOf({0x41, 0, 0, 0, 0, 0, 0, 0, 0})), nullptr);
}

TEST(WPCodableReading, DeepNestingFailsInsteadOfExhaustingTheStack) {
    // Each level: field 4 (next), length of the rest.
    Bytes nested;
    // Built from the inside out, because a level's length must be known before it is put in front:
    // 22 00, then 22 02 22 00, and so on.
    for (int i = 0; i < 1000; ++i) {
        Bytes level{0x22};
        WPDataWriter length;
        length.writeVarint(nested.size());
        level.insert(level.end(), length.bytes().begin(), length.bytes().end());
        level.insert(level.end(), nested.begin(), nested.end());
        nested = std::move(level);
    }
    // The exact limit is not fixed here: 1000 levels must fail, and the 50 below must read.
    EXPECT_EQ(TestChild::initWithData(dataOf(nested)), nullptr);

    auto shallow = TestChild::init();
    auto tail = shallow;
    for (int i = 0; i < 50; ++i) {
        tail->setNext(TestChild::init());
        tail = tail->next();
    }
    EXPECT_NE(TestChild::initWithData(shallow->data()), nullptr);
}

TEST(WPCodableReading, RandomBytesNeverCrashOrOverread) {
    // The fixed seed gives the same sequence in each run, since the standard defines mt19937's
    // output, so a failing round can be repeated.
    std::mt19937 random(2026);
    const Bytes valid = bytesOf(*fullMessage());
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes;
        // Odd rounds use 0 to 47 random bytes. Even rounds overwrite up to three bytes of a valid
        // encoding and cut it at a random length, from nothing to the full size.
        if (round % 2) {
            bytes.resize(random() % 48);
            for (auto& b : bytes) b = static_cast<uint8_t>(random());
        } else {
            bytes = valid;
            for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            bytes.resize(random() % (bytes.size() + 1));
        }
        auto m = TestAllKinds::init();
        WPDataReader reader(bytes);
        bool ok = m->readFrom(reader);
        // Holds after failed reads too: a bad length must not move the reader past the end.
        ASSERT_LE(reader.position(), bytes.size());
        if (ok) {
            // Whatever was read re-encodes and reads back equal.
            auto again = TestAllKinds::initWithData(m->data());
            ASSERT_TRUE(again);
            // Compares bytes, as isEqual() is false for a message holding a NaN, which random
            // bytes can put in a double field.
            EXPECT_EQ(bytesOf(*again), bytesOf(*m));
        }
    }
}

TEST(WPCodableEquality, DiffersOnPresenceValueAndClass) {
    // Each change is made to one of two empty messages and checked in both directions, since a
    // comparison that looks just at its own present fields would miss it in one of them.
    const std::pair<const char*, std::function<void(TestAllKinds&)>> changes[] = {
        {"present with 0 versus absent", [](TestAllKinds& m) { m.setHasInt32Value(true); }},
        {"scalar value", [](TestAllKinds& m) { m.setUint64Value(1); }},
        {"string absent versus empty", [](TestAllKinds& m) { m.setText(std::string()); }},
        {"bytes", [](TestAllKinds& m) { m.setBlob(KQData(Bytes{1})); }},
        {"nested message", [](TestAllKinds& m) { m.setChild(child("other", 1)); }},
        {"list element", [](TestAllKinds& m) { m.addNumber(1); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        auto a = TestAllKinds::init();
        auto b = TestAllKinds::init();
        change(*b);
        EXPECT_FALSE(a->isEqual(*b));
        EXPECT_FALSE(b->isEqual(*a));
    }

    auto a = TestAllKinds::init();
    auto b = TestAllKinds::init();
    a->setInt32Value(5);
    a->setHasInt32Value(false);
    EXPECT_TRUE(a->isEqual(*b)) << "an absent field's stored value does not count";

    auto nan = TestAllKinds::init();
    nan->setDoubleValue(std::nan(""));
    // The copy holds a NaN as well, and a NaN equals nothing, so the message differs even from its
    // own copy.
    EXPECT_FALSE(nan->isEqual(*nan->copy()));

    auto base = TestChild::init();
    auto derived = TestChildSubclass::init();
    EXPECT_FALSE(base->isEqual(*derived));
    EXPECT_FALSE(derived->isEqual(*base));
    EXPECT_TRUE(derived->isEqual(*TestChildSubclass::init()));
    EXPECT_TRUE(fullMessage()->isEqual(*fullMessage()));
}

TEST(WPCodableHash, IsTheXorOfFieldTerms) {
    EXPECT_EQ(TestAllKinds::init()->hash(), 0u);
    EXPECT_EQ(TestPing::init()->hash(), 0u);

    auto ping = TestPing::init();
    ping->setPriority(1);
    EXPECT_EQ(ping->hash(), kMultiplier);

    auto m = TestAllKinds::init();
    // Presence counts in equality but not in the hash, so unequal messages may share a hash, while
    // equal ones must not differ in it.
    m->setHasUint64Value(true);
    EXPECT_EQ(m->hash(), 0u) << "a present zero adds nothing";
    EXPECT_FALSE(m->isEqual(*TestAllKinds::init()));

    // The expected values are modulo 2^64. As -1 widens to 2^64 - 1, its product is 0 -
    // kMultiplier. For -2.5 the magnitude rounds to 3 with no positive fraction left; 1.25 rounds
    // to 1, and the remaining 0.25 adds 0.25 * 2^64 = 1 << 62.
    struct Case {
        const char* name;
        std::function<void(TestAllKinds&)> set;
        uint64_t hash;
    } cases[] = {
        {"negative int32 sign-extends", [](TestAllKinds& x) { x.setInt32Value(-1); }, 0 - kMultiplier},
        {"uint32 does not", [](TestAllKinds& x) { x.setUint32Value(0xFFFFFFFFu); }, 0xFFFFFFFFull * kMultiplier},
        {"bool", [](TestAllKinds& x) { x.setBoolValue(true); }, kMultiplier},
        {"double rounds to an integer", [](TestAllKinds& x) { x.setDoubleValue(-2.5); }, 3 * kMultiplier},
        {"double adds its positive fraction", [](TestAllKinds& x) { x.setDoubleValue(1.25); },
         kMultiplier + (1ull << 62)},
        {"two fields XOR",
         [](TestAllKinds& x) {
             // The values differ because two equal terms would cancel: 1 in both fields would give
             // 0.
             x.setInt64Value(1);
             x.setFixed32Value(2);
         },
         kMultiplier ^ (2 * kMultiplier)},
        {"string uses its own hash", [](TestAllKinds& x) { x.setText("E1"); }, KQValue("E1").hash()},
    };
    for (const auto& c : cases) {
        auto x = TestAllKinds::init();
        c.set(*x);
        EXPECT_EQ(x->hash(), c.hash) << c.name;
    }

    // The two messages are built separately, so the hash must not depend on the address of any
    // nested object.
    EXPECT_EQ(fullMessage()->hash(), fullMessage()->hash());
    EXPECT_EQ(fullMessage()->hash(), fullMessage()->copy()->hash());
}

TEST(WPCodableCopy, CopyIsDeepAndKeepsTheClass) {
    auto original = fullMessage();
    auto copied = std::static_pointer_cast<TestAllKinds>(original->copy());
    EXPECT_TRUE(copied->isEqual(*original));
    // Compares pointers, not content, so the copy must have a child object of its own.
    EXPECT_NE(copied->child(), original->child());
    EXPECT_NE(copied->childrenAtIndex(0), original->childrenAtIndex(0));
    copied->child()->setCount(99);
    EXPECT_EQ(original->child()->count(), 1);

    auto derived = TestChildSubclass::init();
    EXPECT_TRUE(kq::isKindOf<TestChildSubclass>(derived->copy()));
}

TEST(WPCodableCopy, CopyToSetsPresentFieldsAndSharesObjects) {
    auto source = TestAllKinds::init();
    source->setUint32Value(3);
    source->setChild(child("a", 1));
    source->addNumber(1);

    auto target = TestAllKinds::init();
    // The target starts with fields the source lacks and with a longer list, so replacing a list
    // can be told from appending to it and from leaving it alone.
    target->setText("kept");
    target->setInt64Value(4);
    target->addNumber(7);
    target->addNumber(8);
    target->addWord("kept");
    source->copyTo(*target);

    EXPECT_EQ(target->uint32Value(), 3u);
    EXPECT_EQ(target->text(), "kept");
    EXPECT_EQ(target->int64Value(), 4);
    EXPECT_EQ(target->child(), source->child()) << "copy-to shares the nested object";
    ASSERT_EQ(target->numbersCount(), 1u) << "a non-empty list replaces";
    EXPECT_EQ(target->numberAtIndex(0), 1);
    EXPECT_EQ(target->wordsCount(), 1u) << "an empty list leaves the target's";

    // A required number has no absent state, so the 0 of an untouched ping overwrites the 5.
    auto ping = TestPing::init();
    auto pingTarget = TestPing::init();
    pingTarget->setPriority(5);
    ping->copyTo(*pingTarget);
    EXPECT_EQ(pingTarget->priority(), 0) << "required fields are copied always";

    auto other = TestChild::init();
    source->copyTo(*other);  // another class: nothing happens
    EXPECT_FALSE(other->hasName());
}

TEST(WPCodableMerge, TakesPresentFieldsMergesNestedAndAppendsLists) {
    auto target = TestAllKinds::init();
    target->setInt32Value(1);
    target->setText("old");
    // Both sides have a child, so the merge works inside it: the name is set just here, the count
    // comes from the source, and the values of both are joined.
    target->setChild(child("mine", 1));
    target->child()->addValue(1);
    target->addNumber(1);

    auto source = TestAllKinds::init();
    source->setUint32Value(2);
    source->setHasBoolValue(true);
    source->setText("new");
    auto sourceChild = TestChild::init();
    sourceChild->setCount(5);
    sourceChild->addValue(2);
    source->setChild(sourceChild);
    source->setICSWrapper(child("taken", 3));
    source->addNumber(2);

    target->mergeFrom(*source);
    EXPECT_EQ(target->int32Value(), 1);
    EXPECT_EQ(target->uint32Value(), 2u);
    EXPECT_TRUE(target->hasBoolValue());
    EXPECT_EQ(target->text(), "new");
    EXPECT_EQ(target->child()->name(), "mine");
    EXPECT_EQ(target->child()->count(), 5);
    EXPECT_EQ(target->child()->valuesCount(), 2u);
    // The target had no such message to merge into, so it takes the source's object itself, and a
    // later change through either message shows in both.
    EXPECT_EQ(target->iCSWrapper(), source->iCSWrapper());
    ASSERT_EQ(target->numbersCount(), 2u);
    EXPECT_EQ(target->numberAtIndex(1), 2);

    // The list is appended to itself, 2 + 2 = 4. The source grows while it is read, so a loop
    // running to its live end would not stop, and an iterator kept across the growth could be
    // invalid.
    target->mergeFrom(*target);
    EXPECT_EQ(target->numbersCount(), 4u);

    // A row that says so replaces the nested message instead.
    auto label = TestLabel::init();
    label->setChild(child("mine", 1));
    auto other = TestLabel::init();
    other->setChild(child("theirs", 2));
    label->mergeFrom(*other);
    // The same pointer shows a replacement; a merge by fields would have kept the old child object
    // and changed its values.
    EXPECT_EQ(label->child(), other->child());
    EXPECT_EQ(label->label(), std::nullopt) << "an unset required string is not taken";
}

TEST(WPCodableDictionary, KeysValueKindsAndNesting) {
    KQDictionary d = fullMessage()->dictionaryRepresentation();
    EXPECT_EQ(d.get("int32Value").kind(), KQValue::Kind::Int);
    EXPECT_EQ(d.get("int32Value").integerValue(), -7);
    EXPECT_EQ(d.get("uint32Value").kind(), KQValue::Kind::UInt);
    // Unsigned fields have a value kind of their own, which keeps UINT64_MAX apart from a signed
    // -1.
    EXPECT_EQ(d.get("uint64Value").kind(), KQValue::Kind::UInt);
    EXPECT_EQ(d.get("uint64Value").unsignedValue(), UINT64_MAX);
    EXPECT_EQ(d.get("int64Value").kind(), KQValue::Kind::Int);
    EXPECT_EQ(d.get("boolValue").kind(), KQValue::Kind::Bool);
    EXPECT_EQ(d.get("floatValue").kind(), KQValue::Kind::Double);
    EXPECT_EQ(d.get("floatValue").doubleValue(), 0.5);
    EXPECT_EQ(d.get("color").stringValue(), "green");
    EXPECT_EQ(d.get("text").stringValue(), "h\xC3\xA9");
    EXPECT_EQ(d.get("blob").kind(), KQValue::Kind::Data);
    EXPECT_EQ(d.get("child").dictionaryValue().get("name").stringValue(), "a");
    EXPECT_TRUE(d.contains("ICSWrapper"));
    EXPECT_FALSE(d.contains("iCSWrapper"));
    ASSERT_EQ(d.get("children").arrayValue().count(), 2u);
    EXPECT_EQ(d.get("children").arrayValue()[1].dictionaryValue().get("count").integerValue(), 3);
    EXPECT_EQ(d.get("colors").arrayValue()[0].integerValue(), 1) << "enum rows without names stay numbers";
    EXPECT_EQ(d.count(), 25u);

    auto sparse = TestAllKinds::init();
    sparse->setHasFixed64Value(true);
    KQDictionary s = sparse->dictionaryRepresentation();
    EXPECT_EQ(s.count(), 1u) << "absent fields and empty lists have no entry";
    EXPECT_EQ(s.get("fixed64Value").kind(), KQValue::Kind::UInt);

    // Three of the four rows appear, as the optional payload is unset.
    KQDictionary ping = TestPing::init()->dictionaryRepresentation();
    EXPECT_EQ(ping.count(), 3u) << "required fields always";
    EXPECT_EQ(TestLabel::init()->dictionaryRepresentation().get("label").stringValue(), "");
}

TEST(WPCodableDescription, IsTheBaseDescriptionAndTheDictionary) {
    auto m = TestEnvelope::init();
    m->setPacketNumber(5);
    const std::string text = m->description();
    // The expected text uses the dictionary's own description, so this test fixes how the two
    // parts are joined, not how a value is printed.
    const std::string dictionary = KQValue(m->dictionaryRepresentation()).description();
    EXPECT_EQ(text, m->KQObject::description() + " " + dictionary);
    EXPECT_NE(text.find("TestEnvelope"), std::string::npos);
}

}  // namespace
