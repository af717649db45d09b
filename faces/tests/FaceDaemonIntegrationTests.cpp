// veskatimekitcompaniond through real processes: the launch host starts it
// for a client of the face collection service, the watch simulator's
// companion-sync peer plays the watch, and this process serves the registry
// (one watch, the simulator's default) and is the collection client.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "faces/sync/QELDSyncMessage.h"
#include "faces/sync/QELDTandemlinkWrapper.h"
#include "faces/tests/QELDTestFaceWatch.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELFaceBuilder.h"
#include "platform/kits/faces/QELFaceSnapshotInterfaces.h"
#include "platform/kits/faces/QELFaceSnapshots.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/notify/KQKelpra.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

// Must match the service the daemon syncs on: the simulator is asked for sessions, and told to
// open one, under this name.
const char* const kSyncService = "com.orvane.private.meltra.clockface.sync";
const char* const kLabel = "com.orvane.veskatimekitcompaniond";
// The simulator's default watch.
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

// Records what the service tells this process.
class Client : public QELCollectionClient {
public:
    // Tests block on these instead of sleeping. Each is signalled last in its callback, after the
    // data has been stored, so a test that has waited finds the values in place.
    KQSignalCounter loads, selections;
    // Guards `selected` and `loadedStyles`, which the service's callbacks write and the tests
    // read; a test takes it before looking.
    std::mutex mutex;
    std::optional<KQUUID> selected;
    std::vector<int64_t> loadedStyles;

    void loadFullCollectionWithOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdCompletion(KQArray, std::optional<KQUUID>,
                                                                                  KQDictionary faces, uint64_t,
                                                                                  std::function<void()> done) override {
        {
            std::lock_guard lock(mutex);
            // Keeps the latest load only, so styles from an earlier load do not add up with it.
            loadedStyles.clear();
            // Values that are not faces are skipped. The styles come in the dictionary's order,
            // not in the collection's, so a test may not rely on their sequence.
            for (const auto& value : faces.allValues())
                if (auto face = value.objectAs<QELFace>()) loadedStyles.push_back(face->faceStyle());
        }
        // Called after the lock is released, so whatever the completion sets off cannot block on
        // this mutex.
        done();
        loads.signal();
    }
    void updateSelectedFaceUUIDSeqId(std::optional<KQUUID> uuid, uint64_t) override {
        {
            std::lock_guard lock(mutex);
            selected = uuid;
        }
        selections.signal();
    }
    void updateOrderedFaceUUIDsSeqId(KQArray, uint64_t) override {}
    void updateFaceForUUIDWithConfigurationSeqId(KQUUID, std::shared_ptr<QELFaceConfiguration>, uint64_t) override {}
    void updateFaceForUUIDWithResourceDirectorySeqIdCompletion(KQUUID, std::optional<std::string>, uint64_t,
                                                               std::function<void()> done) override {
        // Nothing is recorded, but the completion is still answered, since the service asked to be
        // told when the client has finished.
        done();
    }
    void addFaceForUUIDSeqId(std::shared_ptr<QELFace>, KQUUID, uint64_t) override {}
    void removeFaceForUUIDSeqIdCompletion(KQUUID, uint64_t, std::function<void()> done) override { done(); }
    void upgradeFaceForUUIDSeqID(std::shared_ptr<QELFace>, KQUUID, uint64_t) override {}
    void resetClientCollection() override {}
    void flushCompleteForIdentifier(std::string) override {}
};

// Records the snapshot service's pushes.
class SnapshotClient : public QELFaceSnapshotClient {
public:
    // Waited for as a running total: the snapshot test waits for 1, then 2, then 3 over its whole
    // length.
    KQSignalCounter pushes;
    std::mutex mutex;
    std::vector<std::string> keys;
    void faceSnapshotChangedForKey(std::string key) override {
        {
            std::lock_guard lock(mutex);
            keys.push_back(key);
        }
        pushes.signal();
    }
    // Returns a copy made under the lock, so the caller's string stays valid while further pushes
    // extend the list. Before the first push it is empty.
    std::string last() {
        std::lock_guard lock(mutex);
        return keys.empty() ? std::string() : keys.back();
    }
};

// Gives each test a simulator, a launch host with the daemons installed, and a registry that lists
// one watch. Nothing is connected yet: a test calls connectClient() itself, and that connection is
// what brings the daemon up.
class FaceDaemonIntegrationTest : public KQIntegrationTest {
protected:
    // Files, entitlements and preferences are in place before the host starts, because a daemon
    // may be launched and read them from then on. The registry comes last, yet before a test body
    // can connect.
    void SetUp() override {
        KQIntegrationTest::SetUp();
        std::filesystem::create_directories(root() + "/System/Share/LaunchDaemons");
        installDaemonFolder(KQ_TEST_FACES_FOLDER);
        // One entitlement for each of the two services the tests connect to, collections and
        // snapshots.
        grantEntitlements({{"com.orvane.veskatimekit.collection-client", true},
                           {"com.orvane.veskatimekit.facesnapshot-client", true}});
        // Snapshots start at once rather than 15 s after launch.
        std::filesystem::create_directories(root() + "/var/owner/Library/Preferences");
        KQPlist::write(KQDictionary{{"SnapshotStartDelaySeconds", 0}},
                       root() + "/var/owner/Library/Preferences/com.orvane.veskatimekitd.plist", KQPlistFormat::XML);
        // Hosts the faces peer, whose counters the first test compares with the sessions it has
        // seen.
        startSimulator({{"Peers", KQArray{"faces"}}});
        startHost();
        // Needs the running host. The language change that the snapshot test posts travels through
        // this backend.
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        registry_ = QELDTestListFaceSyncWatch(root(), kWatch);
    }
    // Also runs after a SetUp that stopped halfway or a test that never connected, hence the
    // checks for a missing connection. Clients are disconnected while the host is still up, and
    // the registry is dropped only after the host has stopped.
    void TearDown() override {
        if (connection_.connection) connection_.connection->invalidate();
        if (snapshots_.connection) snapshots_.connection->invalidate();
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }

    // Registers without a sequence id, so the client claims no earlier state; the tests then wait
    // for a full load before they go on.
    void connectClient(const char* collection = QELCollectionIdentifierLibraryFaces) {
        connection_ = QELCollectionConnection::connect(client_);
        connection_.server->registerForCollectionIdentifierDeviceUUIDWithSeqId(collection,
                                                                               KQUUID::initWithUUIDString(kWatch),
                                                                               std::nullopt);
    }
    // The phone's sessions the watch has seen, once `count` of them have ended (within the patience).
    std::vector<KQDictionary> phoneSessions(size_t count) {
        // Running out of time is not reported here. The caller gets whatever was last seen and
        // must check the size itself.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::vector<KQDictionary> out;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "companionSync"}, {"service", kSyncService}});
            // Without an answer the sessions of the previous round are returned, since `out` is
            // cleared only once a new status has arrived.
            if (!status) break;
            out.clear();
            size_t ended = 0;
            for (const auto& s : status->get("sessions").arrayValue()) {
                KQDictionary d = s.dictionaryValue();
                // Leaves out sessions the watch opened itself, so that the test's own selection
                // session does not shift the counts it expects from the phone.
                if (!d.get("phoneSends").boolValue()) continue;
                out.push_back(d);
                // A nil code marks a session still open; code 0 is an end like others. With end
                // codes 0, nil, 0 and a count of 2 the wait is over, and all three sessions are
                // returned, the open one included.
                ended += d.get("endCode").isNil() ? 0 : 1;
            }
            if (ended >= count) break;
        }
        return out;
    }
    // A change that does not decode stays in the list as null, which keeps indexes in step with
    // the session's changes.
    static std::vector<std::shared_ptr<QELDSyncMessage>> messages(const KQDictionary& session) {
        std::vector<std::shared_ptr<QELDSyncMessage>> out;
        for (const auto& c : session.get("changes").arrayValue())
            out.push_back(KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(),
                                                                     c.dictionaryValue().get("bytes").dataValue())
                              .objectAs<QELDSyncMessage>());
        return out;
    }
    static std::vector<int64_t> types(const KQDictionary& session) {
        std::vector<int64_t> out;
        // The value for an undecodable change matches no type the tests expect, so the comparison
        // fails with a readable list instead of dereferencing null.
        for (const auto& m : messages(session)) out.push_back(m ? m->messageType() : -99);
        return out;
    }
    // The caller supplies the identifier, so it can recognise the face later in what the watch
    // received.
    std::shared_ptr<QELFace> addFace(int64_t style, const KQUUID& uuid) {
        auto face = QELFace::faceWithStyle(style);
        connection_.server->addFaceForUUID(face, uuid);
        return face;
    }

    std::shared_ptr<VXTestRegistry> registry_;
    std::shared_ptr<Client> client_ = std::make_shared<Client>();
    QELCollectionConnection connection_;
    QELFaceSnapshotConnection snapshots_;
};

// Follows one face both ways: from the client through the daemon to the watch, then a selection
// from the watch back to the client. A last addition shows that the selection was not returned to
// its sender.
TEST_F(FaceDaemonIntegrationTest, AClientStartsTheDaemonItsFacesReachTheWatchAndTheWatchsChangesComeBackOnce) {
    connectClient();
    ASSERT_TRUE(client_->loads.waitFor(1));
    EXPECT_NE(jobPid(kLabel), 0);
    // A new watch's library is loaded in full: a reset first.
    auto sessions = phoneSessions(1);
    ASSERT_GE(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].get("reset").boolValue());
    // At least one session is required above, but more are allowed, so later expectations are
    // counted from here instead of from a fixed number.
    const size_t before = sessions.size();

    const KQUUID face = KQUUID::random();
    addFace(7, face);
    sessions = phoneSessions(before + 1);
    ASSERT_EQ(sessions.size(), before + 1);
    EXPECT_FALSE(sessions.back().get("reset").boolValue());
    EXPECT_EQ(sessions.back().get("endCode").integerValue(), 0);
    // The added face travels in the message of type 0, followed by one of type 5. The exact list
    // also shows that a delta carries the change alone and not the whole library.
    ASSERT_EQ(types(sessions.back()), (std::vector<int64_t>{0, 5}));
    auto sent = messages(sessions.back());
    EXPECT_EQ(sent[0]->faceUUID(), face);
    ASSERT_TRUE(sent[0]->payloadData());
    // The payload is a face archive. Decoding may also unpack a folder on disk, which then belongs
    // to the caller and is deleted below.
    auto [decoded, folder] = QELDSyncDecodeFaceArchive(*sent[0]->payloadData(), face);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->faceStyle(), 7);
    if (folder) KQFileManager::defaultManager()->removeItemAtPath(*folder);

    // The watch selects the face in a delta session of its own.
    auto select = QELDSyncMessage::messageOfTypeWithFaceUUID(QELDSyncMessageTypeSelectedFace, face);
    // The identifier is set a second time as payload, in the encoding used for selections, besides
    // the one the message was created with.
    select->setPayloadData(QELDSyncEncodeSelectedUUID(face));
    KQArray changes{KQDictionary{
        {"type", int64_t(select->changeType())},
        {"identifier", select->objectIdentifier()},
        {"bytes", *KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(select), true)}}};
    // Plays the watch's part: the simulator opens the session towards the phone, carrying the one
    // archived change.
    auto opened = simulator({{"op", "companionSyncOpen"}, {"service", kSyncService}, {"changes", changes}});
    ASSERT_TRUE(opened && opened->get("ok").boolValue());
    // Waiting here also keeps the next addition from overtaking the selection, on which the echo
    // check depends.
    ASSERT_TRUE(client_->selections.waitFor(1));
    {
        std::lock_guard lock(client_->mutex);
        EXPECT_EQ(client_->selected, face);
    }

    // The next phone change travels alone: the selection was not echoed.
    addFace(3, KQUUID::random());
    sessions = phoneSessions(before + 2);
    // An echo would show either as a further phone session or as an extra type in the last one;
    // the size and the type list together exclude both.
    ASSERT_EQ(sessions.size(), before + 2);
    EXPECT_EQ(types(sessions.back()), (std::vector<int64_t>{0, 5}));

    // The hosted faces peer counts what the watch took from the phone.
    uint64_t taken = 0;
    // Adds up all phone sessions: the changes of the opening reset, then two for each of the two
    // added faces.
    for (const auto& session : sessions) taken += session.get("changes").arrayValue().count();
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary faces = status->get("peers").dictionaryValue().get("faces").dictionaryValue();
    EXPECT_EQ(faces.get("changes").unsignedValue(), taken);
    // The watch's own selection session is in neither number, as phoneSessions() filters it out
    // and the peer counts only what came from the phone.
    EXPECT_EQ(faces.get("sessions").unsignedValue(), sessions.size());
}

TEST_F(FaceDaemonIntegrationTest, ANewWatchsGalleryIsCuratedForItsClients) {
    connectClient(QELCollectionIdentifierBreatheFaces);
    ASSERT_TRUE(client_->loads.waitFor(1));
    // Held to the end of the test, so a further load cannot replace the list while it is compared.
    std::lock_guard lock(client_->mutex);
    // Three faces of one style, so the dictionary's arbitrary order does not affect the
    // comparison.
    EXPECT_EQ(client_->loadedStyles, (std::vector<int64_t>{27, 27, 27}));
}

// Walks a snapshot through its life: first rendering, a new key after a change to the face, and a
// repeat rendering when the stored file is gone.
TEST_F(FaceDaemonIntegrationTest, SnapshotClientsGetTheSelectedFacesImageAndPushesForEveryStoredChange) {
    connectClient();
    ASSERT_TRUE(client_->loads.waitFor(1));
    auto snapshotClient = std::make_shared<SnapshotClient>();
    snapshots_ = QELFaceSnapshotConnection::connect(snapshotClient);
    // Registered before the face is added, as a push sent earlier would be missed and the waits
    // below would count wrongly.
    snapshots_.server->registerForUpdates();

    const KQUUID uuid = KQUUID::random();
    addFace(7, uuid);
    // The image request further down names no face and asks for the selected one, so a selection
    // has to exist.
    connection_.server->setSelectedFaceUUID(uuid);
    ASSERT_TRUE(snapshotClient->pushes.waitFor(1));
    const std::string first = snapshotClient->last();

    std::optional<KQData> image;
    // The completion stores the image and then signals, so the wait makes it possible to read
    // `image` without a lock.
    KQSignalCounter answered;
    snapshots_.server->snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
        KQUUID::initWithUUIDString(kWatch), {}, [&](std::optional<KQData> data) {
            image = data;
            answered.signal();
        });
    ASSERT_TRUE(answered.waitFor(1));
    ASSERT_TRUE(image);
    // The answer is a complete image file, not bare pixels, so it is decoded before its width is
    // compared with the snapshotter's.
    auto bitmap = KQBitmapFromFileData(image->data(), image->size());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, QELFaceSnapshotter::kWidth);

    // A change to the face is rendered again and pushed under its new key.
    auto configuration = QELFaceConfiguration::init();
    configuration->setOptionForName("blue", "color");
    connection_.server->updateFaceForUUIDWithConfiguration(uuid, configuration);
    // The second push in total, meaning one new push since the first wait.
    ASSERT_TRUE(snapshotClient->pushes.waitFor(2));
    const std::string changed = snapshotClient->last();
    // The key follows the face's content, so a client that still holds the old key cannot mistake
    // the old image for the new one.
    EXPECT_NE(changed, first);
    // The file is looked up in the shared image cache by the pushed key alone, which is all that a
    // client is given.
    auto path = QELSnapshotMappedImageCache()->pathForKey(changed);
    ASSERT_TRUE(path);
    EXPECT_NE(KQBitmapReadFromFile(*path), nullptr);

    // The stored image goes missing; a language change through the launch host renders it again.
    std::filesystem::remove(*path);
    // Posted only after the file has been removed, so an image found later must have been rendered
    // anew.
    KQKelpra::post("com.orvane.language.changed");
    ASSERT_TRUE(snapshotClient->pushes.waitFor(3));
    // The face itself has not changed, so the key stays the same and cannot prove a new rendering;
    // the readable file at the old path does.
    EXPECT_EQ(snapshotClient->last(), changed);
    EXPECT_NE(KQBitmapReadFromFile(*path), nullptr);
}

}  // namespace
