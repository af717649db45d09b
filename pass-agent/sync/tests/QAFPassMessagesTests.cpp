/*
 * Checks the pass messages in two steps: first the encoded bytes, then the way they are sent. The
 * encoder test decodes each envelope again and looks at which fields are present, since an absent
 * field and an empty or zero one mean different things. The sending test puts messages through a
 * closed gate to a test peer, then compares order, priority, options and the outstanding deletion
 * records. Both use a fake host that supplies the gate, the service and the last known resync ID.
 */
#include <gtest/gtest.h>

#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "pass-agent/sync/QAFPassMessages.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The agent's side: a gate that holds blocks until opened, and the general service.
class Host : public QAFPassMessagesHost {
public:
    // An open gate runs blocks inside the call itself; a closed one stores them in order.
    bool open = true;
    std::vector<std::function<void()>> waiting;
    QLXServiceRef service;
    std::optional<uint32_t> lastKnown;
    void performAfterFirstDeviceUnlockAndTwinSyncAllowed(std::function<void()> block) override {
        if (open)
            block();
        else
            waiting.push_back(std::move(block));
    }
    QLXServiceRef generalService() override { return service; }
    std::optional<uint32_t> lastKnownResyncID() override { return lastKnown; }
    void openGate() {
        // Set before the loop, so a block that asks for the gate again runs at once instead of
        // growing the vector being walked.
        open = true;
        for (auto& b : waiting) b();
        waiting.clear();
    }
};

class PassMessagesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        host = std::make_shared<Host>();
        messages = std::make_unique<QAFPassMessages>(host);
        pass = QKPaymentPass::init();
        pass->uniqueID = "CARD";
    }
    // QAFPassMessages keeps only a weak pointer to its host, so the fixture has to own it for the
    // whole test.
    std::shared_ptr<Host> host;
    std::unique_ptr<QAFPassMessages> messages;
    std::shared_ptr<QKPaymentPass> pass;
};

TEST_F(PassMessagesTest, FieldRulesForHashCatalogAndIDs) {
    const KQData hash(32, 1);
    auto catalog = QKCatalog::initWithGroups({{"CARD"}});
    // hasHashPart is about the wrapper message and hasHashData about the bytes within it, because
    // the wrapper can be present without bytes. The last three flags cover IDs that are optional
    // on the wire.
    struct Case {
        const char* name;
        std::optional<KQData> hash;
        bool omit;
        std::shared_ptr<QKCatalog> catalog;
        std::optional<uint32_t> syncID, resyncID, lastKnown;
        bool hasHashPart, hasHashData, hasCatalog, hasSync, hasResync, hasLastKnown;
    };
    // Rows two and three separate two ways of having no hash. With the omit flag the whole part is
    // missing even though 32 bytes were given; with a nil hash and no flag the part is there but
    // carries no data. Row four gives sync ID 0 and expects it to be present, so presence must
    // follow the optional and not the value. Its last known resync ID of 7 comes from the host,
    // while the resync ID argument stays absent, which shows that the two fields are independent.
    const Case cases[] = {
        {"plain", hash, false, nullptr, std::nullopt, std::nullopt, std::nullopt, true, true, false, false, false, false},
        {"omit flag drops a given hash", hash, true, nullptr, 5, 6, std::nullopt, false, false, false, true, true, false},
        {"nil hash leaves an empty part", std::nullopt, false, nullptr, std::nullopt, std::nullopt, std::nullopt, true,
         false, false, false, false, false},
        {"sync ID 0 is sent", hash, false, catalog, 0, std::nullopt, 7, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        host->lastKnown = c.lastKnown;
        auto add = QAFProtoAddPassRequest::initWithData(
            messages->serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(pass, c.hash, c.omit,
                                                                                                   c.catalog, c.syncID,
                                                                                                   c.resyncID));
        ASSERT_TRUE(add) << c.name;
        EXPECT_EQ(add->hasLibraryHash(), c.hasHashPart) << c.name;
        // The first operand keeps the check from reading inside a part that is absent, as in the
        // row with the omit flag.
        EXPECT_EQ(add->hasLibraryHash() && add->libraryHash()->hasHashData(), c.hasHashData) << c.name;
        EXPECT_EQ(add->hasCatalog(), c.hasCatalog) << c.name;
        EXPECT_EQ(add->hasSyncID(), c.hasSync) << c.name;
        EXPECT_EQ(add->hasResyncID(), c.hasResync) << c.name;
        EXPECT_EQ(add->hasLastKnownResyncID(), c.hasLastKnown) << c.name;
        // Compared only where an ID was given; for the other rows the presence check above says
        // enough.
        if (c.syncID) { EXPECT_EQ(add->syncID(), *c.syncID) << c.name; }
        // The pass travels whole.
        auto back = QAFSecureUnarchiveObject<QKPass>(*add->pass()->passData());
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->uniqueID, "CARD");
        if (c.catalog) {
            EXPECT_TRUE(QAFSecureUnarchiveObject<QKCatalog>(*add->catalog()->catalogData())->isEqual(*catalog));
        }
    }

    // The encoders take no argument for this value. They ask the host on each call, so setting it
    // here is enough for the update and catalog messages below.
    host->lastKnown = 7;
    auto update = QAFProtoUpdatePassRequest::initWithData(
        messages->serializedUpdatePassFromPassWithManifestHashWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
            pass, KQData{9}, hash, false, nullptr, std::nullopt, std::nullopt));
    EXPECT_EQ(*update->previousManifestHash(), KQData{9});
    EXPECT_EQ(update->lastKnownResyncID(), 7u);
    auto remove = QAFProtoRemovePassRequest::initWithData(
        messages->serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
            std::nullopt, hash, false, nullptr, std::nullopt, std::nullopt));
    EXPECT_FALSE(remove->hasPassID());  // a nil unique ID leaves it absent
    auto changed = QAFProtoCatalogChangedRequest::initWithData(messages->serializedCatalogChanged(catalog));
    EXPECT_TRUE(changed->hasCatalog());
    EXPECT_EQ(changed->lastKnownResyncID(), 7u);
    // Different values for sync ID 1 and resync ID 2 would reveal a mix-up of the two neighbouring
    // arguments.
    auto newHash = QAFProtoNewLibraryHashRequest::initWithData(messages->serializedNewLibraryHashSyncIDResyncID(hash, 1, 2));
    EXPECT_EQ(*newHash->libraryHash()->hashData(), hash);
    EXPECT_EQ(newHash->resyncID(), 2u);
    EXPECT_FALSE(messages->serializedCatalog(nullptr));
}

TEST_F(PassMessagesTest, SendsWaitBehindTheGateAndOnlyARemovalReachesTheDeletionStore) {
    auto link = QLXTestLink::install();
    const KQUUID watch = KQUUID::random();
    link->pairWatch(watch, QLXDeviceProperties{});
    const std::string name = "com.orvane.private.meltra.ledgra.general";
    auto peer = std::make_shared<QLXPeer>(name);
    link->addPeer(watch, peer);
    host->service = QLXService::initWithService(name);
    runUntilIdle();

    // The messages are encoded before sendMessage is called, so the gate delays the sending and
    // not the encoding.
    host->open = false;
    messages->sendMessage(QAFGeneralMessageType::AddPass,
                          messages->serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                              pass, KQData{1}, false, nullptr, std::nullopt, std::nullopt));
    // The unique ID appears twice on purpose: once inside the message for the watch and once as
    // the last argument, which is what leads to a deletion record.
    messages->sendMessage(QAFGeneralMessageType::RemovePass,
                          messages->serializedRemovePassWithUniqueIDWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                              std::string("GONE"), KQData{1}, false, nullptr, std::nullopt, std::nullopt),
                          std::string("GONE"));
    runUntilIdle();
    // The queues have run dry by now, so an empty peer means that the gate holds the messages, not
    // that they are still on their way.
    EXPECT_TRUE(peer->received().empty());
    host->openGate();
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 2u);
    // The raw values 1 and 3 stand for AddPass and RemovePass, and their positions show that the
    // gate keeps the order of sending.
    EXPECT_EQ(peer->received()[0].type, 1);
    EXPECT_EQ(peer->received()[1].type, 3);
    for (const auto& m : peer->received()) {
        EXPECT_EQ(m.priority, QAFPassMessages::kPriority);
        EXPECT_FALSE(m.isResponse);
        // The keys are written as plain strings, so a change to a key's text shows up here.
        EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(m.identifier),
                  (KQDictionary{{"QLXSendMessageOptionTimeout", QLXMaxMessageTimeout},
                                {"QLXSendMessageOptionBypassCoupra", true},
                                {"QLXSendMessageOptionAllowCloudDelivery", true}}));
    }
    auto records = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->outstandingMessageRecords();
    // Two messages went out but only one record exists, because the add was sent without a removed
    // ID. The record is stored under the identifier of the removal message.
    ASSERT_EQ(records.count(), 1u);
    EXPECT_EQ(records[KQValue(peer->received()[1].identifier)].dictionaryValue()["uniqueID"], KQValue("GONE"));

    // The gate is still open from openGate, so this send is tried at once and refused. The payload
    // does not matter here; the test looks only for the logged error.
    QLXDeviceLinkTesting::refuseNextSend(nullptr);
    messages->sendMessage(QAFGeneralMessageType::CatalogChanged, messages->serializedCatalogChanged(nullptr));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Error: QLX failed to send protobuf"));
}

}  // namespace
