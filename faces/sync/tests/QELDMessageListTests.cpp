/*
 * Checks how the message list merges queued messages, mirrors them and their payloads to disk, and
 * behaves when its files are damaged; the last test covers the small status record stored beside
 * it. Lists opened with a path are checked against the property list and payload folder they
 * write, while those opened without one stay in memory and exercise ordering alone. Most
 * expectations compare a compact text form of the list, so both content and order count.
 */
#include <gtest/gtest.h>

#include "faces/store/tests/QELDStoreTestSupport.h"
#include "faces/sync/QELDMessageList.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class MessageListTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        path = QELHomeDirectory() + "/Sync/list.plist";
        files()->createDirectoryAtPath(QELHomeDirectory() + "/Sync", true, {});
    }
    std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }
    std::shared_ptr<QELDSyncMessage> face(int64_t type, int n, bool payload = false) {
        auto m = QELDSyncMessage::messageOfTypeWithFaceUUID(type, uuidN(n));
        // The payload carries the face number as its second byte, which lets a test tell whose
        // payload came back: face 1 gives 'p', 1.
        if (payload) m->setPayloadData(KQData{'p', static_cast<uint8_t>(n)});
        return m;
    }
    std::shared_ptr<QELDSyncMessage> client(int64_t type, const std::string& c, std::optional<int64_t> family = {}) {
        return QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(type, c, family);
    }
    // Renders each message as type, colon, then face number or client, with a slash and the family
    // if there is one. Type 0 for face 1 reads "0:1", type 8 for client b in family 1 reads
    // "8:b/1", and a message with neither face nor client ends in a dash.
    static std::vector<std::string> listed(const std::shared_ptr<QELDMessageList>& list) {
        std::vector<std::string> out;
        auto e = list->messageEnumerator();
        while (auto m = e->nextObject()) {
            out.push_back(std::to_string(m->messageType()) + ":" +
                          (m->faceUUID() ? RecordingObserver::text(m->faceUUID()).substr(7) : m->complicationClientID().value_or("-")) +
                          (m->complicationFamily() ? "/" + std::to_string(*m->complicationFamily()) : ""));
        }
        return out;
    }
    // The listing is dereferenced unchecked, so the payload folder must exist by the time this is
    // called.
    size_t payloadFiles() { return files()->contentsOfDirectoryAtPath(QELDMessageList::payloadDirectory())->size(); }
    std::string path;
};

TEST_F(MessageListTest, AppendsCoalesceByTheTable) {
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<QELDSyncMessage>> before;
        std::shared_ptr<QELDSyncMessage> added;
        std::vector<std::string> expected;
    };
    // In each row the added message goes to the end and the survivors keep their order. In the
    // first, adding type 0 for face 1 drops 1:1 and 2:1, keeps 1:2 and gives 1:2, 0:1. A client
    // message without a family clears that client's families, whereas type 8 replaces only its
    // own: with a/1 and a/2 queued, a new a/1 leaves a/2, a/1.
    std::vector<Case> cases = {
        {"add replaces the face's messages", {face(1, 1), face(2, 1), face(1, 2)}, face(0, 1), {"1:2", "0:1"}},
        {"configuration once per face", {face(2, 1), face(1, 1)}, face(1, 1), {"2:1", "1:1"}},
        {"remove after add", {face(0, 1)}, face(3, 1), {"3:1"}},
        {"upgrades stay", {face(9, 1)}, face(9, 1), {"9:1", "9:1"}},
        {"selection once", {face(4, 0), face(5, 0), face(4, 0)}, face(4, 0), {"5:0", "4:0"}},
        {"client data replaces the client's", {client(8, "a", 1), client(8, "b", 1)}, client(6, "a"), {"8:b/1", "6:a"}},
        {"template per family", {client(8, "a", 1), client(8, "a", 2)}, client(8, "a", 1), {"8:a/2", "8:a/1"}},
        {"reset marker empties", {face(0, 1), face(4, 0), client(7, "a")}, QELDSyncMessage::messageOfType(-1), {"-1:-"}},
        {"unknown types empty too", {face(0, 1)}, QELDSyncMessage::messageOfType(42), {"42:-"}},
    };
    for (const auto& c : cases) {
        auto list = QELDMessageList::initWithPersistencePath(std::nullopt);
        // Queues the starting messages unmerged and merges them on resuming, to compare with a
        // second list that merged at each append.
        list->suspendCoalescing();
        for (const auto& m : c.before) list->enqueueMessage(m);
        list->resumeCoalescing();
        auto straight = QELDMessageList::initWithPersistencePath(std::nullopt);
        for (const auto& m : c.before) straight->enqueueMessage(m);
        EXPECT_EQ(listed(list), listed(straight)) << c.what;  // resuming equals never suspending
        list->enqueueMessage(c.added);
        EXPECT_EQ(listed(list), c.expected) << c.what;
    }
}

TEST_F(MessageListTest, FilesPayloadsClearingAndDequeueing) {
    auto list = QELDMessageList::initWithPersistencePath(path);
    // The five faces differ, so nothing merges: with the client message that makes six entries but
    // only five payload files.
    for (int n = 1; n <= 5; ++n) ASSERT_TRUE(list->enqueueMessage(face(0, n, true)));
    list->enqueueMessage(client(8, "com.example.c", 4));
    EXPECT_EQ(payloadFiles(), 5u);
    KQValue file = KQPlist::read(path);
    ASSERT_EQ(file.arrayValue().count(), 6u);
    KQDictionary first = file.arrayValue().get(0).dictionaryValue();
    EXPECT_EQ(first.get("message-type"), KQValue(0));
    EXPECT_EQ(first.get("face-uuid"), KQValue(uuidN(1).UUIDString()));
    EXPECT_TRUE(files()->fileExistsAtPath(QELDMessageList::payloadDirectory() + "/" + first.get("payload-id").stringValue() + ".data"));
    KQDictionary last = file.arrayValue().get(5).dictionaryValue();
    // The key is matched letter for letter as it stands in the file.
    EXPECT_EQ(last.get("complicaiton-clientID"), KQValue("com.example.c"));
    EXPECT_EQ(last.get("complication-family"), KQValue(4));

    // Reopened from its file, payloads come back from theirs.
    auto reopened = QELDMessageList::initWithPersistencePath(path);
    EXPECT_EQ(reopened->count(), 6u);
    EXPECT_EQ(reopened->firstMessage()->payloadData(), (KQData{'p', 1}));

    // Clearing works from the front: faces 1 to 3 go with their payload files, leaving two of the
    // five.
    reopened->clearMessageCount(3);
    EXPECT_EQ(listed(reopened), (std::vector<std::string>{"0:4", "0:5", "8:com.example.c/4"}));
    EXPECT_EQ(payloadFiles(), 2u);
    reopened->clearMessageCount(99);  // clamped
    EXPECT_FALSE(reopened->hasMessages());
    EXPECT_EQ(payloadFiles(), 0u);
    reopened->dequeueFirstMessage();  // rewrites the empty list
    EXPECT_EQ(KQPlist::read(path), KQValue(KQArray{}));

    // Dequeueing a single message must delete its payload file too, not just its entry.
    reopened->enqueueMessage(face(1, 7, true));
    reopened->dequeueFirstMessage();
    EXPECT_EQ(payloadFiles(), 0u);

    // Messages that a reset marker coalesces away take their payload files along.
    for (int n = 1; n <= 5; ++n) reopened->enqueueMessage(face(0, n, true));
    ASSERT_EQ(payloadFiles(), 5u);
    reopened->enqueueMessage(QELDSyncMessage::messageOfType(-1));
    EXPECT_EQ(listed(reopened), (std::vector<std::string>{"-1:-"}));
    EXPECT_EQ(payloadFiles(), 0u);
    EXPECT_EQ(KQPlist::read(path).arrayValue().count(), 1u);
}

TEST_F(MessageListTest, EnumeratorHandsOutMessagesAppendedMeanwhile) {
    auto list = QELDMessageList::initWithPersistencePath(std::nullopt);
    list->enqueueMessage(face(0, 1, true));
    list->enqueueMessage(face(0, 2));
    // Without this, the second message for face 1 would replace the first. The list would then be
    // 0:2, 0:1, and the payload check at the end would meet a message that has none.
    list->suspendCoalescing();
    auto e = list->messageEnumerator();
    EXPECT_EQ(e->nextObject()->faceUUID(), uuidN(1));
    list->enqueueMessage(face(0, 1));
    EXPECT_EQ(e->nextObject()->faceUUID(), uuidN(2));
    // The enumerator follows the live list, so it reaches the message appended after it was
    // created.
    EXPECT_EQ(e->nextObject()->faceUUID(), uuidN(1));
    EXPECT_FALSE(e->nextObject());
    EXPECT_EQ(list->firstMessage()->payloadData(), (KQData{'p', 1}));
    // A list without a path never touches disk.
    EXPECT_FALSE(files()->fileExistsAtPath(QELHomeDirectory() + "/Sync/MessagePayloads"));
}

TEST_F(MessageListTest, DamagedFilesStartEmptyAndPayloadFailuresAreReported) {
    KQLogCapture log;
    // The entry has a face but no message type, which is enough for the list to start empty.
    KQArray bad{KQDictionary{{"face-uuid", uuidN(1).UUIDString()}}};
    KQPlist::write(bad, path, KQPlistFormat::XML);
    auto list = QELDMessageList::initWithPersistencePath(path);
    EXPECT_EQ(list->count(), 0u);
    EXPECT_TRUE(log.contains("unable to read message list at path " + path));
    EXPECT_EQ(KQPlist::read(path), KQValue(bad));  // left alone until the next write

    // A "payload-id" that is no UUID names no file.
    KQPlist::write(KQArray{KQDictionary{{"message-type", 0}, {"payload-id", "../../secret"}}}, path, KQPlistFormat::XML);
    // The entry itself is valid and stays listed; only its payload is dropped. Used as a file
    // name, the id would lead out of the payload folder.
    EXPECT_FALSE(QELDMessageList::initWithPersistencePath(path)->firstMessage()->payloadData());

    // The payload folder cannot be made: the message is refused and not listed.
    files()->removeItemAtPath(QELHomeDirectory() + "/Sync/MessagePayloads");
    // A plain file now occupies the folder's name, so the directory cannot be created there.
    files()->writeData(KQData{'x'}, QELHomeDirectory() + "/Sync/MessagePayloads");
    // Uses another file because the one at path still lists a message, and the count below must
    // start from zero.
    auto fresh = QELDMessageList::initWithPersistencePath(QELHomeDirectory() + "/Sync/other.plist");
    EXPECT_FALSE(fresh->enqueueMessage(face(0, 1, true)));
    EXPECT_EQ(fresh->count(), 0u);
    EXPECT_TRUE(log.contains("unable to write message payload"));
}

TEST_F(MessageListTest, StoreStatusWritesAtOnce) {
    std::string statusPath = QELHomeDirectory() + "/Sync/status.plist";
    auto status = QELDStoreStatus::initWithPersistencePath(statusPath);
    EXPECT_FALSE(status->needsResetSync());
    EXPECT_FALSE(status->seqId());
    status->setNeedsResetSync(true);
    // The largest unsigned 64-bit value, 2^64 - 1, does not fit a signed integer and would be
    // rounded by a double, so it shows whether the number survives storage exactly.
    status->setSeqId(18446744073709551615ull);
    // A second object reads the file while the first is still alive, so the values can only have
    // come from writes made by the setters.
    auto reread = QELDStoreStatus::initWithPersistencePath(statusPath);
    EXPECT_TRUE(reread->needsResetSync());
    EXPECT_EQ(reread->seqId(), 18446744073709551615ull);
    reread->setSeqId(std::nullopt);
    EXPECT_TRUE(KQPlist::read(statusPath).dictionaryValue().get("sequence-id").isNil());

    KQLogCapture log;
    // A string where a boolean belongs is refused, not read as true; the status falls back to its
    // default and logs the failure.
    KQPlist::write(KQDictionary{{"needs-reset-sync", "yes"}}, statusPath, KQPlistFormat::XML);
    EXPECT_FALSE(QELDStoreStatus::initWithPersistencePath(statusPath)->needsResetSync());
    EXPECT_TRUE(log.contains("Unable to read store status at path"));
}

}  // namespace
