// cardfilesyncd through real processes: the launch host starts it for a save
// to the contacts store under the test root, the watch simulator's
// companion-sync peer plays the watch, a test registry serves the pairing,
// and this process edits the store and reads what the watch got.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "contacts-sync/KDSyncInterface.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

class CardfileSyncIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        installDaemonFolder(KQ_TEST_CONTACTS_FOLDER);
        startSimulator({{"CompanionSyncServices", KQArray{KDSyncServiceName}}});
        auto set = simulator({{"op", "companionSyncSet"}, {"service", KDSyncServiceName},
                              {"metadataAnswer", KQDictionary{{"encoding", "fast"}}}});
        ASSERT_TRUE(set && set->get("ok").boolValue());
        startHost();
        startHelper(KQ_TEST_REGISTRY_PEER_PATH, "registry ready", {"registry", KQUUID::random().UUIDString()}, registryPid_);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        stopHost();
        stopHelper(registryPid_);
        KQIntegrationTest::TearDown();
    }

    static PCMutableContactRef contact(const std::string& id, double modified1970) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setFamilyName("F" + id);
        c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(modified1970));
        return c;
    }
    // The sessions the watch has seen, once `count` of them have ended (within the patience).
    static KQArray endedSessions(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        KQArray sessions;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "companionSync"}, {"service", KDSyncServiceName}});
            if (!status) break;
            sessions = status->get("sessions").arrayValue();
            size_t ended = 0;
            for (size_t i = 0; i < sessions.count(); ++i)
                ended += sessions[i].dictionaryValue().get("endCode").isNil() ? 0 : 1;
            if (ended >= count) break;
        }
        return sessions;
    }
    // "add a", "change b", "delete a", "favorites", "census", decoded from the bytes.
    static std::vector<std::string> received(const KQValue& session) {
        std::vector<std::string> out;
        const char* kinds[] = {"? ", "add ", "change ", "delete "};
        KQArray changes = session.dictionaryValue().get("changes").arrayValue();
        for (size_t i = 0; i < changes.count(); ++i) {
            KQDictionary c = changes[i].dictionaryValue();
            auto envelope = ZNTPBSyncObject::initWithData(c.get("bytes").dataValue());
            if (!envelope) {
                out.push_back("unreadable");
            } else if (envelope->hasKdSyncObject() || envelope->hasKdDeleteObject()) {
                const int64_t type = std::clamp<int64_t>(c.get("type").integerValue(), 0, 3);
                out.push_back(kinds[type] + c.get("identifier").stringValue());
            } else if (envelope->hasFavoritesSyncObject()) {
                out.push_back("favorites");
            } else if (envelope->hasCountValidationObject()) {
                out.push_back("census");
            }
        }
        return out;
    }

    pid_t registryPid_ = 0;
};

TEST_F(CardfileSyncIntegrationTest, ASaveStartsTheDaemonWhoseFullSyncThenEditsAndDeletionsReachTheWatch) {
    PCContactStoreTesting::seedContacts({contact("a", 1000), contact("b", 1000)});

    // The first start has no server state: a full sync carries every contact and the favourites.
    KQArray sessions = endedSessions(1);
    ASSERT_GE(sessions.count(), 1u);
    KQDictionary first = sessions[0].dictionaryValue();
    EXPECT_TRUE(first.get("reset").boolValue());
    EXPECT_EQ(first.get("endCode").integerValue(), 0);
    EXPECT_EQ(received(sessions[0]), (std::vector<std::string>{"add a", "add b", "favorites"}));

    // An edit travels alone after the coalescing delay, as a delta.
    PCContactStoreTesting::seedContacts({contact("b", 2000)});
    sessions = endedSessions(2);
    ASSERT_GE(sessions.count(), 2u);
    EXPECT_FALSE(sessions[1].dictionaryValue().get("reset").boolValue());
    EXPECT_EQ(received(sessions[1]), (std::vector<std::string>{"change b", "favorites"}));

    auto request = PCSaveRequest::init();
    request->deleteContact(contact("a", 1000));
    ASSERT_TRUE(PCContactStore::init()->executeSaveRequestError(request, nullptr));
    sessions = endedSessions(3);
    ASSERT_GE(sessions.count(), 3u);
    EXPECT_EQ(received(sessions[2]), (std::vector<std::string>{"delete a", "favorites"}));
}

}  // namespace
