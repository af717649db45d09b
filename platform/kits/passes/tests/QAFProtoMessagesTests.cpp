/*
 * Holds the protobuf record classes to a numbering table kept in a text file, then checks how
 * records encode and how they are sent. The first test parses the table with regular expressions
 * and walks it alongside the field rows of each record. The second sends records through their
 * bytes and back, looking at presence and order. The last passes one over the test link, once
 * accepted and once refused.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Maps a record's name to a function that makes an empty one. The map is built at the first call
// and shared afterwards, so the returned reference stays valid. Two classes with the same name
// would share one entry.
const std::map<std::string, std::function<std::shared_ptr<WPCodable>()>>& records() {
    static const auto all = [] {
        std::map<std::string, std::function<std::shared_ptr<WPCodable>()>> byName;
        for (const auto& r : QAFProtoAllRecordClasses()) byName[r.name] = r.makeEmpty;
        return byName;
    }();
    return all;
}

// Translates a field's kind into the word the table uses for it. A kind not listed becomes
// "other", which makes the comparison with the table fail visibly instead of being skipped.
std::string kindName(const WPField& f) {
    switch (f.kind) {
        case WPFieldKind::Bytes: return "bytes";
        case WPFieldKind::String: return "string";
        case WPFieldKind::UInt32: return "uint32";
        case WPFieldKind::UInt64: return "uint64";
        case WPFieldKind::Int64: return "int64";
        case WPFieldKind::Bool: return "bool";
        case WPFieldKind::Message: return "message";
        default: return "other";
    }
}

class QAFProtoMessagesTest : public KQTestEnvironment {};

// Compares in both directions: a message or field missing from the code fails inside the loops,
// and one missing from the table fails at the counts after them.
TEST_F(QAFProtoMessagesTest, EveryFieldTableMatchesTheOneNumberingTable) {
    std::ifstream in(QAF_PROTO_TABLE);
    ASSERT_TRUE(in) << QAF_PROTO_TABLE;
    std::stringstream text;
    text << in.rdbuf();
    const std::string table = text.str();
    // message Name { [repeated] type field = n; ... }
    const std::regex message(R"(message\s+(\w+)\s*\{([^}]*)\})");
    // Group 2 is the type, 3 the name and 4 the number: "repeated bytes parts = 2;" gives bytes,
    // parts and 2. The message pattern above ends a body at the first closing brace, so it expects
    // messages without nested blocks.
    const std::regex field(R"((repeated\s+)?(\w+)\s+(\w+)\s*=\s*(\d+)\s*;)");
    std::set<std::string> seen;
    for (auto m = std::sregex_iterator(table.begin(), table.end(), message); m != std::sregex_iterator(); ++m) {
        const std::string name = (*m)[1];
        seen.insert(name);
        ASSERT_TRUE(records().count(name)) << name << " has no record class";
        // The empty record is gone once this statement ends, while rows is read throughout the
        // loop. That relies on the field table outliving the instance it was asked from.
        const auto& rows = records().at(name)()->fieldTable().fields();
        const std::string body = (*m)[2];
        size_t index = 0;
        for (auto f = std::sregex_iterator(body.begin(), body.end(), field); f != std::sregex_iterator(); ++f, ++index) {
            // Has to be an ASSERT, since rows[index] would otherwise read past the end when the
            // table lists more fields than the record has. The opposite case is caught by the
            // count after the loop.
            ASSERT_LT(index, rows.size()) << name;
            const WPField& row = rows[index];
            std::string type = (*f)[2];
            // A type that names another record is reduced to "message", the word kindName gives
            // for it. Which record it names isn't compared.
            if (type.rfind("QAFProto", 0) == 0) type = "message";
            EXPECT_EQ(row.number, std::stoull((*f)[4])) << name << "." << (*f)[3];
            // The third field has index 2 and must carry number 3, so a gap or a swapped pair
            // fails even if table and code agree with each other.
            EXPECT_EQ(row.number, index + 1) << name << " numbers its fields 1…n in order";
            EXPECT_EQ(std::string(row.key), std::string((*f)[3])) << name;
            EXPECT_EQ(kindName(row), type) << name << "." << (*f)[3];
        }
        EXPECT_EQ(index, rows.size()) << name;
    }
    // Every name seen had a record, so equal counts mean that no record class is left without a
    // message in the table.
    EXPECT_EQ(seen.size(), records().size());
}

TEST_F(QAFProtoMessagesTest, RecordsRoundTripWithPresenceAndOrder) {
    auto add = QAFProtoAddPassRequest::init();
    auto pass = QAFProtoPass::init();
    pass->setPassData(KQData{1, 2, 3});
    add->setPass(pass);
    auto hash = QAFProtoHash::init();
    hash->setHashData(KQData(32, 7));
    add->setLibraryHash(hash);
    // Zero is set explicitly, so that reading back has to tell it apart from a field that was left
    // alone, such as the resync ID.
    add->setSyncID(0);
    add->setLastKnownResyncID(42);

    auto back = QAFProtoAddPassRequest::initWithData(add->data());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*add));
    EXPECT_EQ(*back->pass()->passData(), (KQData{1, 2, 3}));
    EXPECT_TRUE(back->hasSyncID());  // 0 is present
    EXPECT_EQ(back->syncID(), 0u);
    EXPECT_FALSE(back->hasResyncID());  // unset stays absent
    EXPECT_FALSE(back->hasCatalog());
    EXPECT_EQ(back->lastKnownResyncID(), 42u);

    auto resync = QAFProtoResyncNeededRequest::init();
    // The IDs and the hashes below are both out of order, so a step that sorted either list would
    // be noticed.
    resync->setUniqueIDs({"c", "a", "b"});
    resync->setManifestHashes({KQData{3}, KQData{1}, KQData{2}});
    resync->setFullResyncNeeded(false);
    auto resyncBack = QAFProtoResyncNeededRequest::initWithData(resync->data());
    EXPECT_EQ(resyncBack->uniqueIDs(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(resyncBack->manifestHashes(), (std::vector<KQData>{KQData{3}, KQData{1}, KQData{2}}));
    EXPECT_TRUE(resyncBack->hasFullResyncNeeded());
    EXPECT_FALSE(resyncBack->hasResyncID());

    auto relevant = QAFProtoRelevantPassesRequest::init();
    for (const char* id : {"P2", "P1"}) {
        auto tuple = QAFProtoRelevantPassTuple::init();
        tuple->setPassID(std::string(id));
        tuple->setRelevantText(std::string("near ") + id);
        relevant->addPassRelevancyTuples(tuple);
    }
    auto relevantBack = QAFProtoRelevantPassesRequest::initWithData(relevant->data());
    ASSERT_EQ(relevantBack->passRelevancyTuplesCount(), 2u);
    EXPECT_EQ(*relevantBack->passRelevancyTuples()[0]->passID(), "P2");
    EXPECT_EQ(*relevantBack->passRelevancyTuples()[1]->relevantText(), "near P1");

    // A record with nothing set encodes to no bytes at all.
    EXPECT_TRUE(QAFProtoRelevantPassesPendingRequest::init()->data().empty());
    // The second byte promises five bytes of content and a single one follows, so reading yields
    // no record instead of a partial one.
    EXPECT_FALSE(QAFProtoRemovePassRequest::initWithData(KQData{0x0a, 0x05, 'x'}));  // truncated
}

// Sends the same record twice with the same options. The first send has to arrive with its options
// unchanged, and the second is refused by the link before it leaves.
TEST_F(QAFProtoMessagesTest, SendGoesToTheDefaultPairedDeviceAndARefusalReachesTheErrorHandler) {
    auto link = QLXTestLink::install();
    const KQUUID watch = KQUUID::random();
    link->pairWatch(watch, QLXDeviceProperties{});
    const std::string serviceName = "com.orvane.private.meltra.ledgra.general";
    auto peer = std::make_shared<QLXPeer>(serviceName);
    link->addPeer(watch, peer);
    auto service = QLXService::initWithService(serviceName);
    runUntilIdle();

    auto remove = QAFProtoRemovePassRequest::init();
    remove->setPassID(std::string("P1"));
    const KQDictionary options{{QLXSendMessageOptionTimeoutKey, QLXMaxMessageTimeout},
                               {QLXSendMessageOptionBypassCoupraKey, true}};
    int failures = 0;
    // The handler shares its counter with the refused send below, so the final count of 1 also
    // proves that it stayed quiet for this one.
    auto id = QAFProtoSendWithOptions(service, QLXProtobuf::initWithProtobufData(remove->data(), 3, false), 200, {},
                                      false, [&](KQErrorRef) { ++failures; }, options);
    ASSERT_TRUE(id);
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 1u);
    EXPECT_EQ(peer->received()[0].type, 3);
    EXPECT_EQ(*QAFProtoRemovePassRequest::initWithData(peer->received()[0].payload)->passID(), "P1");
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(*id), options);

    // The refusal is given no error, yet the handler must receive one, so the send has to supply
    // its own.
    QLXDeviceLinkTesting::refuseNextSend(nullptr);
    KQErrorRef seen;
    EXPECT_FALSE(QAFProtoSendWithOptions(service, QLXProtobuf::initWithProtobufData(remove->data(), 3, false), 200, {},
                                         false, [&](KQErrorRef e) { ++failures; seen = e; }, options));
    // Nothing runs the queue in between, so the handler must have been called before the send
    // returned.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(seen);
}

}  // namespace
