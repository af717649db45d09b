/*
 * Turns contacts into sync envelopes and decodes them again, to pin down which payload, links,
 * flags and packet number a receiver would see. Most tests seed the contact store, wrap a record
 * in a sync object and encode it; the object supplies the key, while the link data come from the
 * store. The packet counter, its random source and the me card set are shared by the whole
 * process, so the fixture resets them before each test. Failed encodings are tested for leaving
 * the counter where it was.
 */
#include <gtest/gtest.h>

#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTSyncObject.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The first packet number is this value with bit 31 set: 0x12345678 becomes 0x92345678.
uint32_t fixedRandom() { return 0x12345678u; }
// The largest 31-bit value, so the number after it has to wrap to 0.
uint32_t allOnesRandom() { return 0x7FFFFFFFu; }

class ZNTSyncObjectTest : public KQTestEnvironment {
protected:
    // Clearing the shared state here makes the exact packet numbers below hold in whatever order
    // the tests run.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        kq::detail::resetPacketCounter();
        kq::detail::setPacketCounterRandomSource(fixedRandom);
        ZNTContactsSyncObject::clearMeCardSet();
    }
    // The counter and its source outlive the fixture object, so the fixed source must not stay
    // behind for later tests in the process.
    void TearDown() override {
        kq::detail::setPacketCounterRandomSource(nullptr);
        kq::detail::resetPacketCounter();
        KQTestEnvironment::TearDown();
    }

    // The default date has a fraction, so a test can tell the exact date from one cut to whole
    // seconds. Passing nullopt leaves the record undated.
    static PCMutableContactRef person(const std::string& id, std::optional<double> modified1970 = 1700000000.75) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setGivenName("Given " + id);
        c->setFamilyName("Family");
        if (modified1970) c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(*modified1970));
        c->setThumbnailImageData(KQData{1, 2, 3});
        return c;
    }
    static ZNTContactsSyncObjectRef object(const PCContact& c, bool isMe = false) {
        return ZNTContactsSyncObject::initWithRealityKeyPersonIsMe(
            nullptr, ZNTContactsPortableKey::initWithGuid(c.identifier()), c, isMe);
    }
    // Parsing the bytes again lets the tests check what was really written. A null result means
    // that encoding gave no bytes; tests that expect success may dereference directly.
    static std::shared_ptr<ZNTPBSyncObject> encode(const ZNTContactsSyncObjectRef& o, KQDictionary options = {}) {
        auto bytes = o->createProtobufWithOptions(options);
        if (!bytes) return nullptr;
        return ZNTPBSyncObject::initWithData(*bytes);
    }
};

TEST_F(ZNTSyncObjectTest, PortableKeysWithoutGuidAreNeverEqualAndFakeAFreshGuidEachCall) {
    auto empty = ZNTContactsPortableKey::initWithGuid("");
    auto none = ZNTContactsPortableKey::initWithGuid(std::nullopt);
    EXPECT_FALSE(empty->isEqual(*none));
    // A key without a guid differs even from itself, so comparing addresses first would be a wrong
    // shortcut in isEqual.
    EXPECT_FALSE(empty->isEqual(*empty));
    const auto first = empty->guid(), second = empty->guid();
    EXPECT_EQ(first.rfind("FAKE-", 0), 0u);
    // Five characters of prefix and the 36 of a UUID in text form.
    EXPECT_EQ(first.size(), 5u + 36u);
    EXPECT_NE(first, second);
    EXPECT_EQ(none->hash(), 0u);

    auto a = ZNTContactsPortableKey::initWithGuid("g1");
    auto b = ZNTContactsPortableKey::initWithGuid("g1");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // Equality reads the guid as it is now, so changing it on a key breaks an earlier match.
    b->setGuid("g2");
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_EQ(a->description(), "<ZNTContactsPortableKey: g1>");
}

TEST_F(ZNTSyncObjectTest, PacketCounterSequences) {
    struct Case {
        const char* name;
        uint32_t (*random)();
        bool oopsFirst;
        bool oopsAfterFirst;
        std::vector<uint32_t> expected;
    };
    // Bit 31 marks a first number drawn at random; later ones count on from the lower 31 bits, so
    // 0x92345678 is followed by 0x12345679. An oops gives the last number back, and the repeat
    // comes without bit 31. With an oops before any number, the random source plays no part and
    // the count starts at a plain 0.
    const Case cases[] = {
        {"random first with bit 31, then counts up", fixedRandom, false, false, {0x92345678u, 0x12345679u, 0x1234567Au}},
        {"after 0x7FFFFFFF comes 0", allOnesRandom, false, false, {0xFFFFFFFFu, 0u, 1u}},
        {"oops after the first repeats its lower bits", fixedRandom, false, true, {0x92345678u, 0x12345678u, 0x12345679u}},
        {"oops before any number makes the first 0", fixedRandom, true, false, {0u, 1u, 2u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter carries over between loop rounds, so without this reset only the first case
        // would draw a random start.
        kq::detail::resetPacketCounter();
        kq::detail::setPacketCounterRandomSource(c.random);
        if (c.oopsFirst) ZNTSyncObject::oops();
        std::vector<uint32_t> got{ZNTSyncObject::sequenceNumber()};
        if (c.oopsAfterFirst) ZNTSyncObject::oops();
        got.push_back(ZNTSyncObject::sequenceNumber());
        got.push_back(ZNTSyncObject::sequenceNumber());
        EXPECT_EQ(got, c.expected);
    }
}

// The fraction is dropped: 1700000000.75 gives 1700000000. Two edits within the same second
// therefore have the same value, and an undated record has 0.
TEST_F(ZNTSyncObjectTest, HashValIsTheWholeModificationSecondOrZero) {
    EXPECT_EQ(object(*person("a", 1700000000.75))->hashVal(), 1700000000u);
    EXPECT_EQ(object(*person("b", std::nullopt))->hashVal(), 0u);
    auto o = object(*person("c"));
    EXPECT_EQ(o->objectIdentifier(), "c");
    EXPECT_EQ(o->changeType(), 0);
    o->setChangeType(2);
    EXPECT_EQ(o->changeType(), 2);
}

TEST_F(ZNTSyncObjectTest, ARecordWithoutAModificationDateStillSendsOne) {
    auto c = person("undated", std::nullopt);
    PCContactStoreTesting::seedContacts({c});
    auto envelope = encode(object(*c));
    ASSERT_TRUE(envelope);
    ASSERT_TRUE(envelope->hasKdSyncObject());
    // The field has to be present with the value 0, which a reader can tell apart from a field
    // left out.
    EXPECT_TRUE(envelope->kdSyncObject()->hasModDate());
    EXPECT_EQ(envelope->kdSyncObject()->modDate(), 0);
}

TEST_F(ZNTSyncObjectTest, EncodingFollowsTheOption) {
    auto c = person("p1");
    PCContactStoreTesting::seedContacts({c});
    struct Case {
        std::optional<std::string> encoding;
        enum { VCard, Fast, Pbuf } payload;
    };
    // No option and an unknown name both end in vCard; just the exact names "fast" and "pbuf"
    // choose another payload.
    const Case cases[] = {{std::nullopt, Case::VCard}, {"vCard", Case::VCard}, {"weird", Case::VCard},
                          {"fast", Case::Fast},       {"pbuf", Case::Pbuf}};
    uint32_t expectedNumber = 0x92345678u;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.encoding.value_or("<none>"));
        KQDictionary options;
        if (k.encoding) options.set(ZNTSyncOptionEncoding, *k.encoding);
        auto envelope = encode(object(*c), options);
        ASSERT_TRUE(envelope);
        ASSERT_TRUE(envelope->hasKdSyncObject());
        const auto& p = *envelope->kdSyncObject();
        // Comparing all three flags in every round also shows that the payloads exclude each
        // other.
        EXPECT_EQ(p.hasVcardData(), k.payload == Case::VCard);
        EXPECT_EQ(p.hasFastEncodingData(), k.payload == Case::Fast);
        EXPECT_EQ(p.hasPb(), k.payload == Case::Pbuf);
        if (k.payload == Case::VCard) {
            const std::string text(p.vcardData()->begin(), p.vcardData()->end());
            EXPECT_NE(text.find("Given p1"), std::string::npos);
        }
        EXPECT_EQ(p.guid(), "p1");
        // A record linked to nothing uses its own guid as the link guid and lists no links.
        EXPECT_EQ(p.linkGuid(), "p1");
        EXPECT_EQ(p.linkTosCount(), 0u);
        EXPECT_DOUBLE_EQ(p.modDate(), 1700000000.75);
        EXPECT_EQ(p.thumbnail(), (KQData{1, 2, 3}));
        EXPECT_EQ(static_cast<uint32_t>(envelope->sequenceNumber()), expectedNumber);
        // modDate counts from 1970, but the send time counts from the reference date. The equality
        // needs a clock that stands still between the encoding and this line.
        EXPECT_DOUBLE_EQ(envelope->sendTimestamp(), KQDate::now().timeIntervalSinceReferenceDate());
        // The mask drops bit 31 after the first round: 0x92345678 + 1 becomes 0x12345679. Each
        // successful encoding uses up one number.
        expectedNumber = (expectedNumber + 1) & 0x7FFFFFFFu;
    }
    // The log writes the number as two groups of four hex digits, and the first one keeps its bit
    // 31.
    EXPECT_TRUE(log().contains("S_PKT_NUM: 9234_5678"));
    EXPECT_TRUE(log().contains("fetch: 0ms, S_PKT_NUM: 1234_5679"));
}

TEST_F(ZNTSyncObjectTest, EachRecordOfAUnifiedContactLinksToTheOthers) {
    PCContactStoreTesting::seedContacts({person("r1"), person("r2"), person("r3")});
    PCContactStoreTesting::linkContacts({"r1", "r2", "r3"}, "L", "r2", "r3");
    std::map<std::string, std::vector<std::tuple<std::string, bool, bool>>> links;
    std::set<std::string> linkGuids;
    for (const char* id : {"r1", "r2", "r3"}) {
        // This contact is built afresh and knows nothing of the linking above, so the links in the
        // envelope must come from the store.
        auto envelope = encode(object(*person(id)));
        ASSERT_TRUE(envelope) << id;
        const auto& p = *envelope->kdSyncObject();
        EXPECT_EQ(p.guid(), id);
        // A missing link guid goes in as an empty string, so it would spoil the comparison with
        // the single "L" instead of passing unseen.
        linkGuids.insert(p.linkGuid().value_or(""));
        for (const auto& l : p.linkTos()) links[id].emplace_back(l->toGuid().value_or(""), l->isImage(), l->isName());
    }
    EXPECT_EQ(linkGuids, std::set<std::string>{"L"});
    using L = std::vector<std::tuple<std::string, bool, bool>>;
    // Each record lists the others but not itself. The image flag goes with the entry for r2 and
    // the name flag with the one for r3, whichever record is being encoded.
    EXPECT_EQ(links["r1"], (L{{"r2", true, false}, {"r3", false, true}}));
    EXPECT_EQ(links["r2"], (L{{"r1", false, false}, {"r3", false, true}}));
    EXPECT_EQ(links["r3"], (L{{"r1", false, false}, {"r2", true, false}}));
}

TEST_F(ZNTSyncObjectTest, IsMeFollowsTheMeCardSetUntilCleared) {
    auto c = person("me");
    PCContactStoreTesting::seedContacts({c});
    auto marked = object(*c, true);
    EXPECT_TRUE(encode(marked)->kdSyncObject()->isMe());
    // Built with false, yet still me: the answer comes from the shared set that the marked object
    // filled, not from this object's own argument.
    EXPECT_TRUE(encode(object(*c, false))->kdSyncObject()->isMe());
    ZNTContactsSyncObject::clearMeCardSet();
    // The object built with true loses its mark as well once the set is cleared. Building another
    // with true fills the set again.
    EXPECT_FALSE(encode(marked)->kdSyncObject()->isMe());
    EXPECT_TRUE(encode(object(*c, true))->kdSyncObject()->isMe());
}

TEST_F(ZNTSyncObjectTest, FailuresAnswerNothingAndTakeNoPacketNumber) {
    PCContactStoreTesting::seedContacts({person("r1"), person("r2")});
    PCContactStoreTesting::linkContacts({"r1", "r2"}, "L");

    EXPECT_FALSE(object(*person("gone"))->createProtobufWithOptions({}));
    EXPECT_TRUE(log().contains("Cannot find contact record for id:"));

    // The fetch finds the unified contact but none of its records is "L".
    EXPECT_FALSE(object(*person("L"))->createProtobufWithOptions({}));
    EXPECT_EQ(log().count("Cannot find contact record for id:"), 2u);

    // The failure is used up by one fetch, so the encoding of the same record at the end of the
    // test succeeds.
    PCContactStoreTesting::failNextFetch(KQError::errorWithDomain(PCContactStoreErrorDomain, 1));
    EXPECT_FALSE(object(*person("r1"))->createProtobufWithOptions({}));
    EXPECT_TRUE(log().contains("Error fetching contact for protobuf serialization:"));

    // Bit 31 shows that this is the first number drawn, so the three failures before it took none.
    EXPECT_EQ(static_cast<uint32_t>(encode(object(*person("r1")))->sequenceNumber()), 0x92345678u);
}

TEST_F(ZNTSyncObjectTest, TheFetchAsksForTheVCardKeysAndTheLinkageKeysOnly) {
    PCContactStoreTesting::seedContacts({person("p")});
    ASSERT_TRUE(encode(object(*person("p"))));
    const auto journal = PCContactStoreTesting::fetchJournal();
    ASSERT_FALSE(journal.empty());
    const auto& line = journal.back();
    EXPECT_NE(line.find("unify=1"), std::string::npos);
    for (const char* key : {"linkIdentifier", "thumbnailImageData", "modificationDate", "phonemeData",
                            "isPreferredForImage", "preferredChannel"})
        EXPECT_NE(line.find(key), std::string::npos) << key;
    EXPECT_EQ(line.find("imageData,"), std::string::npos);
    EXPECT_EQ(line.find("socialProfiles"), std::string::npos);
}

}  // namespace
