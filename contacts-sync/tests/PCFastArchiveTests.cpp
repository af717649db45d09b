/*
 * Pins the byte layout of the contact archive and the failures its reader reports. Expected
 * archives are assembled by hand from small byte pieces, then compared with what PCFSSerialize
 * produces or fed to PCFSDeserialize to see which record or reason comes back. Further tests send
 * a filled contact through both functions and give the reader mutated and random bytes. Failures
 * share one exception name and differ by reason text, so both are checked. A separate fixture at
 * the end checks that JYWWriteToBinaryFile keeps the previous file when a value cannot be written.
 */
#include <gtest/gtest.h>

#include <random>

#include "contacts-sync/PCFastArchive.h"
#include "platform/core/KQException.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A string in the archive is a four-byte little-endian length followed by its bytes, with no
// terminator, so "ID" becomes 02 00 00 00 49 44. The length counts bytes, not characters.
Bytes str(const std::string& s) {
    Bytes out{uint8_t(s.size()), uint8_t(s.size() >> 8), uint8_t(s.size() >> 16), uint8_t(s.size() >> 24)};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
// Three little-endian 16-bit values: archive version 1, archive type 1, and tag 1, which announces
// the identifier string that has to come next.
const Bytes kHeader{0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
// Takes the place of a string's length and means that there is no string, which is different from
// length zero, an empty string. No bytes follow it.
const Bytes kAbsent{0xFF, 0xFF, 0xFF, 0xFF};

// The type is set explicitly so that the type item has a known value in the expected bytes, 11 00
// 01.
PCMutableContactRef bare(const std::string& id = "ID") {
    auto c = PCMutableContact::initWithIdentifier(id);
    c->setContactType(PCContactType::Organization);
    return c;
}

// Hands the reader's reason to the caller for comparison. Input that is accepted yields a text
// that matches no reason in the table, so it shows up as a mismatch. An exception of another class
// is not caught here and fails the running test.
std::string failureOf(const Bytes& bytes) {
    try {
        PCFSDeserialize(KQData(bytes.begin(), bytes.end()));
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidUnarchiveOperationException);
        return e.reason();
    }
    return "(no failure)";
}

TEST(PCFastArchive, RecordsArchiveToTheirExactBytes) {
    const Bytes tail{0x11, 0x00, 0x01};  // tag 17, organisation
    struct Case {
        const char* name;
        std::function<void(PCMutableContact&)> edit;
        Bytes expected;
    };
    // The order of items is part of the expectation: both kinds of birthday come before the type
    // item, phone numbers and postal addresses after it. A labelled item has the top bit of its
    // tag set, so phone numbers use 01 80 and do not clash with the identifier's 01 00.
    const Case cases[] = {
        {"identifier and type only", [](PCMutableContact&) {}, cat({kHeader, str("ID"), tail})},
        {"empty given name is not written", [](PCMutableContact& c) { c.setGivenName(std::string()); },
         cat({kHeader, str("ID"), tail})},
        {"absent phone label", [](PCMutableContact& c) {
             // Label byte FF says that the label is spelled out as a string, and here that string
             // is absent. The number follows directly, with no end marker.
             c.setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue(std::nullopt, {"5"})});
         },
         cat({kHeader, str("ID"), tail, {0x01, 0x80, 0xFF}, kAbsent, str("5")})},
        {"mobile label is one byte", [](PCMutableContact& c) {
             // A well-known label shrinks to a code, 0x34 for this one, and no label string
             // follows it.
             c.setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Mobile>!$_", {"5"})});
         },
         cat({kHeader, str("ID"), tail, {0x01, 0x80, 0x34}, str("5")})},
        {"postal parts all empty", [](PCMutableContact& c) {
             std::string e;
             // Unlike an empty given name, the empty parts of an address are written, each as a
             // one-byte code and a zero length. Byte FE then closes the list of parts.
             c.setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(
                 "_$!<Home>!$_", PCPostalAddress{e, e, e, e, e, e, e, e})});
         },
         cat({kHeader, str("ID"), tail, {0x03, 0x80, 46}, {74}, str(""), {75}, str(""), {76}, str(""), {77}, str(""),
              {78}, str(""), {79}, str(""), {102}, str(""), {103}, str(""), {0xFE}})},
        {"hebrew non-gregorian birthday", [](PCMutableContact& c) {
             // Length 0C counts the 12 bytes after it: one for the leap-month flag, four for the
             // era, four for the year, and one each for month, day and calendar code. The absent
             // era is written as 0x80000000, the lowest 32-bit integer. Year 5780 is 0x1694, hence
             // 94 16 00 00.
             c.setNonGregorianBirthday(PCDateComponents{std::nullopt, 5780, 7, 14, false, std::string("hebrew")});
         },
         cat({kHeader, str("ID"), {0x1A, 0x00, 0x0C, 0x00, 0x00, 0x00},
              {0x00, 0x00, 0x00, 0x00, 0x80, 0x94, 0x16, 0x00, 0x00, 0x07, 0x0E}, {0x07}, tail})},
        {"birthday without a year", [](PCMutableContact& c) {
             // This birthday carries neither a length nor a calendar code, just the 11 bytes of
             // date fields. Era and year are both absent, so 00 00 00 80 appears twice before
             // month 4 and day 1E, which is 30.
             c.setBirthday(PCDateComponents{std::nullopt, std::nullopt, 4, 30});
         },
         cat({kHeader, str("ID"), {0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x04, 0x1E}, tail})},
    };
    for (const Case& c : cases) {
        auto record = bare();
        c.edit(*record);
        const KQData archive = PCFSSerialize(*record);
        EXPECT_EQ(Bytes(archive.begin(), archive.end()), c.expected) << c.name;
    }
}

// Each input goes wrong at a chosen point, so the reason shows how far the reader got. The
// birthday rows stop one field later each time: after tag 0F 00, a flag byte moves the failure
// from isLeapMonth to era, four full era bytes move it to year, and so on up to day.
TEST(PCFastArchive, MalformedInputFailsWithItsReason) {
    struct Case {
        Bytes bytes;
        const char* reason;
    };
    // Claimed lengths are held against what is left: F0 FF FF FF announces 0xFFFFFFF0 bytes when
    // two remain, and the blob row announces nine when one remains. The non-Gregorian date has to
    // state 12, so 0B is refused before its missing fields are noticed. In the last row C3 opens a
    // two-byte UTF-8 sequence that 28 cannot continue.
    const Case cases[] = {
        {{}, "Unable to read tag"},
        {{0x02, 0x00}, "Archive version not supported"},
        {{0x01, 0x00, 0x02, 0x00}, "Archive type not supported"},
        {{0x01, 0x00, 0x01, 0x00, 0x03, 0x00}, "Archive must start with identifier"},
        // An empty or absent identifier: the writer never writes one, so it could not read its own archive back.
        {{0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, "Archive must start with identifier"},
        {cat({kHeader, {0xFF, 0xFF, 0xFF, 0xFF}}), "Archive must start with identifier"},
        {cat({kHeader, {0x02}}), "Unable to read string length"},
        {cat({kHeader, {0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'}}), "Unable to read string contents"},  // no huge allocation
        {cat({kHeader, str("ID"), {0x09, 0x80}}), "Unrecognized tag value"},
        {cat({kHeader, str("ID"), {0x00, 0x00}}), "Uninitialized tag value"},
        {cat({kHeader, str("ID"), {0x01, 0x00}, str("X")}), "Tagged identifier in wrong location."},
        {cat({kHeader, str("ID"), {0x01, 0x80, 0x00}}), "Invalid byte in canned string."},
        {cat({kHeader, str("ID"), {0x01, 0x80, 200}}), "Invalid byte in canned string."},
        {cat({kHeader, str("ID"), {0x01, 0x80}}), "Unable to read canned string tag"},
        {cat({kHeader, str("ID"), {0x11, 0x00}}), "Unable to read byte"},
        {cat({kHeader, str("ID"), {0x0D, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01}}), "Unable to read blob contents"},
        {cat({kHeader, str("ID"), {0x0F, 0x00}}), "Unable to read isLeapMonth"},
        {cat({kHeader, str("ID"), {0x0F, 0x00, 0x00, 0x01}}), "Unable to read era"},
        {cat({kHeader, str("ID"), {0x0F, 0x00, 0x00, 0, 0, 0, 0, 1}}), "Unable to read year"},
        {cat({kHeader, str("ID"), {0x0F, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}}), "Unable to read month"},
        {cat({kHeader, str("ID"), {0x0F, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1}}), "Unable to read day"},
        {cat({kHeader, str("ID"), {0x1A, 0x00, 0x0C}}), "Unable to read non gregorian date length"},
        {cat({kHeader, str("ID"), {0x1A, 0x00, 0x0B, 0, 0, 0}}), "Invalid non gregorian date length"},
        {cat({kHeader, str("ID"), {0x1A, 0x00, 0x0C, 0, 0, 0}, Bytes(11, 0), {17}}), "Invalid calendar code"},
        {cat({kHeader, str("ID"), {0x1A, 0x00, 0x0C, 0, 0, 0}, Bytes(11, 0), {0xFF}}), "Invalid calendar code"},
        {cat({kHeader, str("ID"), {0x01, 0x80, 0xFE}}), "Unexpected end marker"},
        {cat({kHeader, str("ID"), {0x03, 0x00}, str("\xC3\x28")}), "Invalid string encoding"},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.bytes), c.reason) << c.reason;
}

TEST(PCFastArchive, ReservedItemsAreSkippedAndTheMarkerTextIsAnOrdinaryLabel) {
    // Tag 64 00 holds one length-prefixed string, and tag 20 80 is a labelled item that runs up to
    // its FE. Both are passed over without a failure, whereas 09 80 in the table above is refused.
    // The reader has to land exactly on the type item that follows them.
    const Bytes skipped = cat({kHeader, str("ID"), {0x64, 0x00}, str("blob"), {0x20, 0x80, 0x34}, str("x"), {0xFE},
                               {0x11, 0x00, 0x00}});
    auto record = PCFSDeserialize(KQData(skipped.begin(), skipped.end()));
    EXPECT_EQ(record->identifier(), "ID");
    EXPECT_TRUE(record->phoneNumbers().empty());

    // The end of an item is signalled by the byte FE, not by any text, so a label spelled out
    // after FF may contain these characters and comes back unchanged.
    const Bytes marker = cat({kHeader, str("ID"), {0x01, 0x80, 0xFF}, str("<<EOB>>"), str("5")});
    record = PCFSDeserialize(KQData(marker.begin(), marker.end()));
    ASSERT_EQ(record->phoneNumbers().size(), 1u);
    EXPECT_EQ(record->phoneNumbers()[0].label, "<<EOB>>");

    // Nothing is required after the identifier, so input may end there. A field without an item in
    // the archive reads as nullopt, not as an empty string.
    const Bytes headerOnly = cat({kHeader, str("only")});
    record = PCFSDeserialize(KQData(headerOnly.begin(), headerOnly.end()));
    EXPECT_EQ(record->identifier(), "only");
    EXPECT_EQ(record->givenName(), std::nullopt);
}

TEST(PCFastArchive, WritingThenReadingKeepsEveryValueAndLabel) {
    // The sample mixes filled, absent and empty parts with coded, custom and absent labels, so
    // that each of these forms is read back as well as written.
    auto c = bare("full");
    c->setContactType(PCContactType::Person);
    c->setGivenName(std::string("Zoë"));
    c->setFamilyName(std::string("Ng"));
    c->setNote(std::string("multi\nline"));
    c->setPhonemeData(std::string("zo-e"));
    c->setPreferredChannel(std::string("chan"));
    c->setBirthday(PCDateComponents{1, 1990, 2, 28, false, std::nullopt});
    c->setNonGregorianBirthday(PCDateComponents{std::nullopt, 40, 3, 1, true, std::string("chinese")});
    c->setCallAlert(PCActivityAlert{std::string("bell"), std::nullopt, true});
    c->setTextAlert(PCActivityAlert{std::nullopt, std::string("buzz"), false});
    c->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Work>!$_", {"1"}),
                        PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("custom", {"2"})});
    c->setEmailAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue("_$!<Home>!$_", "a@b")});
    c->setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue(
        std::nullopt, PCPostalAddress{"s", std::nullopt, "st", std::nullopt, "c", "CC", "sub", std::nullopt})});
    c->setUrlAddresses({PCLabeledValue<std::string>::labeledValueWithLabelValue("_$!<HomePage>!$_", "http://x")});
    c->setContactRelations({PCLabeledValue<PCContactRelation>::labeledValueWithLabelValue("_$!<Mother>!$_", {"Mum"})});
    c->setSocialProfiles({PCLabeledValue<PCSocialProfile>::labeledValueWithLabelValue(
        std::nullopt, PCSocialProfile{std::string("u"), std::string("n"), std::nullopt, std::string("SocialService3")})});
    c->setInstantMessageAddresses({PCLabeledValue<PCInstantMessageAddress>::labeledValueWithLabelValue(
                                       "_$!<Other>!$_", PCInstantMessageAddress{"me", "Chatter"}),
                                   PCLabeledValue<PCInstantMessageAddress>::labeledValueWithLabelValue(
                                       std::nullopt, PCInstantMessageAddress{"", ""})});
    c->setDates({PCLabeledValue<PCDateComponents>::labeledValueWithLabelValue(
        "_$!<Anniversary>!$_", PCDateComponents{std::nullopt, 2001, 6, 1})});

    auto back = PCFSDeserialize(PCFSSerialize(*c));
    auto sameDictionaryBut = [](const PCContact& a, const PCContact& b) {
        // Labelled values get identifiers of their own: compare everything else.
        KQDictionary da = a.dictionaryRepresentation(), db = b.dictionaryRepresentation();
        // Each list is rebuilt without the "id" of its items, while the order and number of items
        // still count. A new labelled list in the sample needs its key here too, or the differing
        // identifiers make the comparison fail.
        for (const char* key : {PCContactPhoneNumbersKey, PCContactEmailAddressesKey, PCContactPostalAddressesKey,
                                PCContactUrlAddressesKey, PCContactRelationsKey, PCContactSocialProfilesKey,
                                PCContactInstantMessageAddressesKey, PCContactDatesKey}) {
            auto strip = [](KQArray list) {
                KQArray out;
                for (const auto& item : list) {
                    KQDictionary d = item.dictionaryValue();
                    d.remove("id");
                    out.add(d);
                }
                return out;
            };
            da.set(key, strip(da.get(key).arrayValue()));
            db.set(key, strip(db.get(key).arrayValue()));
        }
        return da == db;
    };
    EXPECT_TRUE(sameDictionaryBut(*c, *back));
    // Confirms why "id" is stripped above: the relation read back has an identifier that differs
    // from the one it was written from.
    EXPECT_NE(back->contactRelations()[0].identifier, c->contactRelations()[0].identifier);
}

// Crafted bytes from the watch: the reader ends with a reason or a record, never a crash or an over-read.
TEST(PCFastArchive, RandomAndMutatedInputNeverCrashes) {
    // The seed archive holds a coded label, a custom label, an address closed by an end marker and
    // a length-prefixed date, so mutations can hit each of these structures.
    auto c = bare("fuzz");
    c->setGivenName(std::string("g"));
    c->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("_$!<Mobile>!$_", {"1"})});
    c->setPostalAddresses({PCLabeledValue<PCPostalAddress>::labeledValueWithLabelValue("x", PCPostalAddress{"s"})});
    c->setNonGregorianBirthday(PCDateComponents{std::nullopt, 1, 2, 3, false, std::string("hebrew")});
    const KQData seed = PCFSSerialize(*c);
    // The fixed seed gives the same inputs on each run, so a failing round can be reproduced.
    std::mt19937 random(20261227);
    int records = 0, failures = 0;
    for (int i = 0; i < 20000; ++i) {
        KQData input;
        // Even rounds damage a valid archive, which lets many inputs get past the header. Odd
        // rounds use 0 to 63 random bytes.
        if (i % 2 == 0) {
            input = seed;
            for (int flips = 1 + int(random() % 4); flips > 0; --flips) input[random() % input.size()] = uint8_t(random());
            // Cuts to a strictly shorter length, from 0 to size minus 1. It has to follow the
            // overwriting, because an empty buffer would make the modulo there divide by zero.
            if (random() % 3 == 0) input.resize(random() % input.size());
        } else {
            input.resize(random() % 64);
            for (auto& b : input) b = uint8_t(random());
        }
        try {
            PCFSDeserialize(input);
            ++records;
        } catch (const KQException& e) {
            ASSERT_EQ(e.name(), KQInvalidUnarchiveOperationException);
            ++failures;
        }
    }
    // Both outcomes must have occurred, otherwise the loop would have exercised just one way out
    // of the reader.
    EXPECT_GT(records, 0);
    EXPECT_GT(failures, 0);
}

class JYWBinaryFileTest : public KQTestEnvironment {};

TEST_F(JYWBinaryFileTest, WritesWholeOrNotAtAll) {
    writeFile("/var/state/placeholder", "");
    const std::string path = pathUnderRoot("/var/state/ServerState.plist");
    ASSERT_TRUE(JYWWriteToBinaryFile(KQDictionary{{"a", int64_t(1)}}, path));
    EXPECT_EQ(KQPlist::read(path), KQValue(KQDictionary{{"a", int64_t(1)}}));
    // A value that cannot be a property list: nothing is written, the old file stays.
    EXPECT_FALSE(JYWWriteToBinaryFile(KQDictionary{{"a", KQValue(std::static_pointer_cast<KQObject>(bare()))}}, path));
    EXPECT_EQ(KQPlist::read(path), KQValue(KQDictionary{{"a", int64_t(1)}}));
    // The parent of this path is a regular file, so nothing can be created below it. The failure
    // comes back as false, not as an exception.
    EXPECT_FALSE(JYWWriteToBinaryFile(KQDictionary{{"a", int64_t(2)}}, path + "/inside-a-file"));
}

}  // namespace
