/*
 * Feeds application contexts, files, user infos and transfer outcomes to the daemon's content
 * store and checks where they end up. Input comes from the simulated watch or from direct calls to
 * the store, which make duplicates and bad identifiers easy to produce. A stored item shows up in
 * three places that must agree: the app's container, the content index for its type, and a call to
 * the app's client. The expected number of calls starts at one, because binding a client already
 * announces each kind of content. The last tests cover the complication copy's admission and the
 * index cache.
 */
#include "watchapp-connectivity/daemon/JVDContentStore.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/kits/connectivity/JVDashboard.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/libs/usageprediction/KQUsagePrediction.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/KQTelephonyClient.h"
#include "watchapp-connectivity/daemon/JVDIndexManager.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class JVDContentStoreTest : public JVDDaemonTest {
protected:
    void SetUp() override {
        JVDDaemonTest::SetUp();
        // Only com.a gets a container here, and com.b is left without one for the cases where
        // storage is impossible.
        container = *KQApplicationWorkspaceTesting::createDataContainer("com.a");
    }
    // Counts the announcements of one kind for the active pairing. The call is given with its
    // trailing colon, and the pairing is appended before comparing, so an announcement for another
    // pairing is not counted.
    size_t told(const std::shared_ptr<JVTestAppClient>& app, const std::string& call) {
        size_t n = 0;
        for (const auto& c : app->contentCalls()) n += c == call + " " + pairingID;
        return n;
    }
    std::set<std::string> index(const std::string& type) {
        return JVDIndexManager::sharedManager()->contentIndexWithBundleIDTypePairingID("com.a", type, pairingID)
            ->contentIdentifiers();
    }
    static KQData userInfo(const std::string& value) {
        return *KQPlist::dataFromValue(KQValue(KQDictionary{{"k", value}}), KQPlistFormat::Binary);
    }
    // A user-info file as it travels.
    static KQData userInfoFile(const std::string& identifier, const std::string& value) {
        auto t = JVSessionUserInfoTransfer::init();
        t->transferIdentifier = identifier;
        t->userInfoData = userInfo(value);
        return t->protobufData();
    }
    // Sends a resource from the watch to com.a and returns the identifier the peer gave it. The
    // daemon has finished with it on return, so callers can look at the disk at once.
    std::string resource(const std::string& name, const KQData& bytes, KQDictionary metadata) {
        peer->setSubService("com.a");
        std::string id = peer->sendResource(name, bytes, std::move(metadata));
        runUntilQuiet();
        return id;
    }
    std::string container;
};

}  // namespace

TEST_F(JVDContentStoreTest, TheNewestApplicationContextReplacesTheOldAndAMissingContainerStoresNothing) {
    start();
    auto app = readyApp("com.a");
    // Both contexts go to the same file, so what remains shows whether the later one replaced the
    // earlier.
    for (const std::string text : {"first", "second"}) {
        auto context = JVDProtoApplicationContext::init();
        context->setClientData(KQData(text.begin(), text.end()));
        fromWatch(3, context->data());
    }
    fromWatch(3, KQData{0x12, 0x05, 'x'});  // does not parse: it replaces nothing and announces nothing
    const std::string file = *JVInboxAppContextFolderURLInContainer(container, pairingID) + "/" + JVApplicationContextFileName;
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(file), KQData({'s', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_EQ(*KQFileManager::defaultManager()->protectionClassOfItemAtPath(file),
              KQFileProtectionName(KQFileProtection::CompleteUntilFirstUserAuthentication));
    EXPECT_EQ(told(app, "handleApplicationContextWithPairingID:"), 3u);  // once at binding, once per context

    // An app without a container: nothing stored, the client still told.
    auto other = readyApp("com.b");
    auto context = JVDProtoApplicationContext::init();
    context->setClientData(KQData{'x'});
    fromWatch(3, context->data(), "com.b");
    EXPECT_TRUE(log().contains("missing info (data container: (null), pairingID: " + pairingID + ")"));
    EXPECT_EQ(told(other, "handleApplicationContextWithPairingID:"), 2u);
}

TEST_F(JVDContentStoreTest, AReceivedFileIsStoredOnceWithItsRecordAndIndexEntry) {
    start();
    auto app = readyApp("com.a");
    const KQData metadata = userInfo("v");
    const std::string id = resource("photo.jpg", KQData{'j'}, {{"t", uint64_t(1)}, {"u", metadata}});
    // Each file has a folder named after its identifier, so two files called photo.jpg do not
    // collide. The record lies in a separate tree under the same identifier.
    const std::string stored = *JVTransferredFilesURLInContainer(container, pairingID) + "/" + id + "/photo.jpg";
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(stored), KQData{'j'});
    const std::string record = *JVSessionFilesURLInContainer(container, pairingID) + "/" + id + "/" + JVSessionFilePersistentFileName;
    auto file = KQKeyedUnarchiver::unarchivedObjectOfClass(JVSessionFile::kqClass(), *KQFileManager::defaultManager()->contentsAtPath(record))
                    .objectAs<JVSessionFile>();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->identifier, id);
    // Despite its name, the field holds the full path of the stored file, container included.
    EXPECT_EQ(file->relativePath, stored);
    EXPECT_EQ(file->userInfoData, metadata);
    EXPECT_EQ(index("file"), std::set<std::string>{id});
    // One announcement at binding and one for this file. The duplicates below must leave the count
    // at two.
    EXPECT_EQ(told(app, "handleIncomingFileWithPairingID:"), 2u);

    // The same identifier again (a duplicate delivery, under any name): neither stored nor told again,
    // and the first stays.
    daemon->neighbours().content->handleIncomingFileURL(KQRoot::resolve("/tmp/none"), "com.a", pairingID, id, {});
    writeFile(KQRoot::resolve("/tmp/again/photo.jpg"), "k");
    daemon->neighbours().content->handleIncomingFileURL(KQRoot::resolve("/tmp/again/photo.jpg"), "com.a", pairingID, id, {});
    runUntilQuiet();
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(stored), KQData{'j'});
    EXPECT_EQ(told(app, "handleIncomingFileWithPairingID:"), 2u);
    // A store that declines without an error is still reported as not stored.
    EXPECT_TRUE(log().contains("failed to move file to client com.a inbox. error: (null)"));

    // Metadata that is no dictionary undoes the store.
    const std::string bad = resource("doc", KQData{'d'}, {{"t", uint64_t(1)}, {"u", KQData{'?'}}});
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(*JVTransferredFilesURLInContainer(container, pairingID) + "/" + bad));
    EXPECT_EQ(index("file"), std::set<std::string>{id});
    // So does a record that cannot be written (its path is taken by a folder).
    const std::string unrecorded = KQUUID::random().UUIDString();
    ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(
        *JVSessionFilesURLInContainer(container, pairingID) + "/" + unrecorded + "/" + JVSessionFilePersistentFileName + "/x",
        true, {}));
    writeFile(KQRoot::resolve("/tmp/rec/photo.jpg"), "r");
    // The checks follow without draining the queues, so the store must have been undone by the
    // time the call returns.
    daemon->neighbours().content->handleIncomingFileURL(KQRoot::resolve("/tmp/rec/photo.jpg"), "com.a", pairingID, unrecorded, {});
    EXPECT_TRUE(log().contains("error archiving session file to path"));
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(*JVTransferredFilesURLInContainer(container, pairingID) + "/" + unrecorded));
    EXPECT_EQ(index("file"), std::set<std::string>{id});
    // A name that cannot be one is stored under a fixed name; an identifier that is no UUID is dropped.
    const std::string named = KQUUID::random().UUIDString();
    // The tab in the name is what rules it out. The content is still worth keeping, so the file is
    // stored as "file" in its own identifier folder.
    writeFile(KQRoot::resolve("/tmp/ctl/a\tb"), "c");
    daemon->neighbours().content->handleIncomingFileURL(KQRoot::resolve("/tmp/ctl/a\tb"), "com.a", pairingID, named, {});
    EXPECT_TRUE(KQFileManager::defaultManager()->fileExistsAtPath(*JVTransferredFilesURLInContainer(container, pairingID) + "/" + named + "/file"));
    // The identifier becomes a folder name, and "../../x" would lead out of the inbox. Unlike a
    // bad file name it has no substitute, since records and index entries are found by it.
    daemon->neighbours().content->handleIncomingFileURL(KQRoot::resolve("/tmp/again/photo.jpg"), "com.a", pairingID, "../../x", {});
    EXPECT_TRUE(log().contains("dropping file with identifier ../../x: not a UUID"));
}

TEST_F(JVDContentStoreTest, UserInfoIsStoredOnceToldAgainOnDuplicatesAndNeverForTheCurrentComplication) {
    start();
    auto app = readyApp("com.a");
    // This is the transfer identifier inside the file, which is not the resource identifier
    // returned next. Folder and index use the resource's, while the stored object keeps its own.
    const std::string transfer = KQUUID::random().UUIDString();
    const std::string id = resource("ui", userInfoFile(transfer, "1"), {{"t", uint64_t(2)}});
    const std::string object = *JVTransferredUserInfoInboxURLInContainer(container, pairingID) + "/" + id + "/" + JVUserInfoTransferObjectFileName;
    auto stored = KQKeyedUnarchiver::unarchivedObjectOfClass(JVSessionUserInfoTransfer::kqClass(),
                                                             *KQFileManager::defaultManager()->contentsAtPath(object))
                      .objectAs<JVSessionUserInfoTransfer>();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->transferIdentifier, transfer);
    EXPECT_EQ(stored->userInfoData, userInfo("1"));
    EXPECT_EQ(index("user_info"), std::set<std::string>{id});
    EXPECT_EQ(told(app, "handleIncomingUserInfoWithPairingID:"), 2u);
    // The duplicate carries another value under the same resource identifier. Unlike a duplicate
    // file, it is announced again: binding, first delivery and duplicate make three.
    writeFile(KQRoot::resolve("/tmp/again"), userInfoFile(transfer, "2"));
    daemon->neighbours().content->handleIncomingUserInfoURL(KQRoot::resolve("/tmp/again"), "com.a", pairingID, id);
    runUntilQuiet();
    EXPECT_EQ(told(app, "handleIncomingUserInfoWithPairingID:"), 3u);

    // The watch's current complication user info (type 9) becomes the current one.
    const std::string current = KQUUID::random().UUIDString();
    // This user info arrives as a message and not as a resource, so its own transfer identifier
    // has to serve as folder name and index entry.
    auto complication = JVDProtoUserInfoTransfer::init();
    complication->setVersion(1);
    complication->setClientData(userInfo("c"));
    complication->setTransferIdentifier(current);
    fromWatch(9, complication->data());
    const std::string inbox = *JVTransferredUserInfoInboxURLInContainer(container, pairingID);
    // A small file in the inbox names the current complication user info by its identifier. The
    // store follows it to the object, so replacing the current one means rewriting this file.
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(inbox + "/" + JVComplicationUserInfoIDFileName),
              KQData(current.begin(), current.end()));
    auto store = std::dynamic_pointer_cast<JVDContentStore>(daemon->neighbours().content);
    EXPECT_EQ(store->complicationUserInfoPathInDataContainer(container, pairingID),
              inbox + "/" + current + "/" + JVUserInfoTransferObjectFileName);
    EXPECT_EQ(index("user_info"), (std::set<std::string>{id, current}));
    // Taken as a baseline, so that the checks below depend only on what follows.
    const size_t before = told(app, "handleIncomingUserInfoWithPairingID:");
    // The same user info as an ordinary resource is the complication's duplicate.
    writeFile(KQRoot::resolve("/tmp/dup"), "x");
    // The identifier decides here: the file holds only 'x', which is no user info, yet it is
    // logged as a duplicate. It is not announced either, in contrast to the ordinary duplicate
    // above.
    daemon->neighbours().content->handleIncomingUserInfoURL(KQRoot::resolve("/tmp/dup"), "com.a", pairingID, current);
    runUntilQuiet();
    EXPECT_TRUE(log().contains("user info is duplicate of complication user info"));
    EXPECT_EQ(told(app, "handleIncomingUserInfoWithPairingID:"), before);

    // Without a UUID transfer identifier nothing is stored, the fault is logged, the client still told.
    complication->setTransferIdentifier("../escape");
    fromWatch(9, complication->data());
    EXPECT_EQ(*KQFileManager::defaultManager()->contentsAtPath(inbox + "/" + JVComplicationUserInfoIDFileName),
              KQData(current.begin(), current.end()));
    EXPECT_TRUE(log().contains("complication user info without a transfer identifier"));
    EXPECT_EQ(told(app, "handleIncomingUserInfoWithPairingID:"), before + 1);
}

TEST_F(JVDContentStoreTest, TheAppsOwnTransfersGetResultRecordsOnlyWhileTheyAreOnDisk) {
    start();
    auto app = readyApp("com.a");
    auto store = std::dynamic_pointer_cast<JVDContentStore>(daemon->neighbours().content);
    const std::string outbox = *JVFileTransfersURLInContainer(container, pairingID);
    const std::string ok = KQUUID::random().UUIDString(), failed = KQUUID::random().UUIDString();
    // The data file in the outbox is what marks a transfer as the app's own. An identifier with no
    // such folder gives false and gets no record.
    writeFile(outbox + "/" + ok + "/" + JVFileTransferDataFileName, "d");
    writeFile(outbox + "/" + failed + "/" + JVFileTransferDataFileName, "d");
    EXPECT_TRUE(store->notifyIfFileTransfer("com.a", pairingID, ok, true, nullptr));
    EXPECT_TRUE(store->notifyIfFileTransfer("com.a", pairingID, failed, false,
                                            KQError::make(QLXErrorDomain, QLXErrorPayloadTooLarge)));
    EXPECT_FALSE(store->notifyIfFileTransfer("com.a", pairingID, KQUUID::random().UUIDString(), true, nullptr));
    runUntilQuiet();
    // Reads one entry of a result record; the file name selects the Files or the UserInfo folder
    // next to each other. A missing record and a record without the key both give nil, so the
    // check on the bytes is what keeps a missing record from passing as a success.
    auto result = [&](const std::string& id, const char* file, const char* key) {
        auto bytes = KQFileManager::defaultManager()->contentsAtPath(outbox + "/../" +
                                                                     (std::string(file) == JVFileTransferResultsFileName ? "Files/" : "UserInfo/") +
                                                                     id + "/" + file);
        EXPECT_TRUE(bytes) << id;
        return bytes ? KQKeyedUnarchiver::unarchivedObjectOfClasses(
                           {KQValueClasses::dictionary(), KQValueClasses::string(), KQError::kqClass()}, *bytes)
                           .dictionaryValue()
                           .get(key)
                     : KQValue();
    };
    EXPECT_TRUE(result(ok, JVFileTransferResultsFileName, JVFileTransferResultErrorKey).isNil());
    auto error = result(failed, JVFileTransferResultsFileName, JVFileTransferResultErrorKey).objectAs<KQError>();
    ASSERT_TRUE(error);
    // The link's own error code is translated into the one the app knows before it is recorded.
    EXPECT_EQ(error->code(), JVErrorCodePayloadTooLarge);
    EXPECT_EQ(index("file_results"), (std::set<std::string>{ok, failed}));
    // One call at binding and one for each of the two recorded outcomes; the unknown identifier
    // adds none.
    EXPECT_EQ(told(app, "handleFileResultWithPairingID:"), 3u);
    // A result record that cannot be written (its path is taken by a folder) is not listed.
    const std::string unwritable = KQUUID::random().UUIDString();
    writeFile(outbox + "/" + unwritable + "/" + JVFileTransferDataFileName, "d");
    ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(
        outbox + "/" + unwritable + "/" + JVFileTransferResultsFileName + "/x", true, {}));
    // True means that the transfer belongs to the app, not that its result was written. The index
    // lists only results that the app can read back.
    EXPECT_TRUE(store->notifyIfFileTransfer("com.a", pairingID, unwritable, true, nullptr));
    runUntilQuiet();
    EXPECT_EQ(index("file_results"), (std::set<std::string>{ok, failed}));

    // A successful complication copy cancels the ordinary copy and records under the transfer ID.
    const std::string transfer = KQUUID::random().UUIDString();
    const std::string userInfoOutbox = *JVUserInfoTransfersInContainer(container, pairingID);
    writeFile(userInfoOutbox + "/" + transfer + "/" + JVUserInfoTransferObjectFileName, "o");
    // The ordinary copy still waits for the watch when the complication copy reports success.
    link->setLinkUp(watch, false);
    daemon->transferUserInfoWithMetadataIdentifierClientIDClientPairingIDErrorHandler(
        userInfoOutbox + "/" + transfer + "/" + JVUserInfoTransferObjectFileName, {{"t", uint64_t(2)}}, transfer, "com.a",
        pairingID, [](KQErrorRef) {});
    runUntilIdle();
    // The outcome arrives under the complication identifier, which is derived from the transfer
    // identifier. The store has to map it back, because outbox, record and index use the transfer
    // identifier.
    EXPECT_TRUE(store->notifyIfUserInfoTransfer("com.a", pairingID, *JVComplicationIdentifierFromTransferIdentifier(transfer),
                                                true, nullptr));
    runUntilQuiet();
    EXPECT_TRUE(log().contains("found valid complication user info"));
    EXPECT_TRUE(result(transfer, JVUserInfoTransferResultsFileName, JVUserInfoTransferResultErrorKey).isNil());
    EXPECT_EQ(index("user_info_results"), std::set<std::string>{transfer});
    // The ordinary copy was cancelled; its failed outcome does not undo the success already recorded.
    EXPECT_TRUE(log().contains("failed. identifier: " + transfer + ", communicationID: com.a"));
    EXPECT_TRUE(log().contains("already has a result"));
    // Read a second time after the cancelled copy has reported its failure: the first recorded
    // result wins, so the app does not see an error for user info that arrived.
    EXPECT_TRUE(result(transfer, JVUserInfoTransferResultsFileName, JVUserInfoTransferResultErrorKey).isNil());
}

TEST_F(JVDContentStoreTest, TheComplicationCopyNeedsAdmissionAndTravelsQueueOnePerApp) {
    // Installed before start() so that the budget is there when the daemon comes up. Without one,
    // the complication copy is refused, as the client tests show.
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_LIBRARY);
    start();
    readyApp("com.a");
    auto store = std::dynamic_pointer_cast<JVDContentStore>(daemon->neighbours().content);
    const std::string transfer = KQUUID::random().UUIDString();
    const std::string complication = *JVComplicationIdentifierFromTransferIdentifier(transfer);
    int completions = 0;
    EXPECT_TRUE(store->sendComplicationUserInfo(userInfo("c"), transfer, "com.a", pairingID, complication,
                                                [&](KQErrorRef) { ++completions; }));
    runUntilQuiet();
    auto sent = receivedOfType(peer, 9);
    ASSERT_EQ(sent.size(), 1u);
    // The message is identified by the complication identifier, which keeps it apart from the
    // ordinary copy, while the payload carries the transfer identifier that the watch stores it
    // under.
    EXPECT_EQ(sent[0].identifier, complication);
    EXPECT_EQ(sent[0].subService, "com.a");
    auto wire = JVDProtoUserInfoTransfer::initWithData(sent[0].payload);
    EXPECT_EQ(wire->transferIdentifier(), transfer);
    auto options = *QLXDeviceLinkTesting::sendOptions(complication);
    // The queue-one key is built from the app's identifier and is not specific to a transfer, so
    // the app's complication copies share one slot and other apps have their own.
    EXPECT_EQ(options.get(QLXSendMessageOptionQueueOneIdentifierKey).stringValue(), "com.a-current-complication");
    // No cellular setting has been made for com.a yet, so the cloud option is left out altogether
    // and not set to false.
    EXPECT_TRUE(options.get(QLXSendMessageOptionAllowCloudDeliveryKey).isNil());
    // Even after delivery the completion has not been called, so a true result says only that the
    // copy was admitted and handed on.
    EXPECT_EQ(completions, 0);

    // Cellular data always allowed: the cloud path too, without waking over it.
    KQTelephonyTesting::setCellularDataUsage("com.a", std::string(KQTelephonyDataUsageAlwaysAllow));
    const std::string second = *JVComplicationIdentifierFromTransferIdentifier(KQUUID::random().UUIDString());
    store->sendComplicationUserInfo(userInfo("d"), transfer, "com.a", pairingID, second, [&](KQErrorRef) { ++completions; });
    runUntilQuiet();
    options = *QLXDeviceLinkTesting::sendOptions(second);
    EXPECT_TRUE(options.get(QLXSendMessageOptionAllowCloudDeliveryKey).boolValue());
    EXPECT_TRUE(options.get(QLXSendMessageOptionNonCloudWakingKey).boolValue());

    // Refused by the budget: false, nothing sent, and the completion is not called.
    for (int i = 0; i < 60; ++i) JVDSystemMonitor::sharedSystemMonitor()->coupraComplications()->admissionCheckOnComplicationForRemoteError("com.a", true, nullptr);
    const size_t sentBefore = receivedOfType(peer, 9).size();
    const int completionsBefore = completions;
    // The return value is the only sign of a refused admission. A caller that waits for the
    // completion would wait for ever.
    EXPECT_FALSE(store->sendComplicationUserInfo(userInfo("e"), transfer, "com.a", pairingID,
                                                 *JVComplicationIdentifierFromTransferIdentifier(KQUUID::random().UUIDString()),
                                                 [&](KQErrorRef) { ++completions; }));
    EXPECT_TRUE(log().contains("rejected by admissions check"));
    runUntilQuiet();
    EXPECT_EQ(completions, completionsBefore);
    EXPECT_EQ(receivedOfType(peer, 9).size(), sentBefore);
    // Another watch's pairing fails the preconditions first.
    KQErrorRef error;
    // The budget is still used up here, so getting the wrong-pairing error shows that the pairing
    // is checked before admission. In this case the completion does run, and the result is false
    // as well.
    EXPECT_FALSE(store->sendComplicationUserInfo(userInfo("e"), transfer, "com.a", KQUUID::random().UUIDString(), complication,
                                                 [&](KQErrorRef e) { error = e; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), JVErrorCodeWrongPairing);
}

TEST_F(JVDContentStoreTest, IndexesAreOnePerTripleAndClearedByPrefix) {
    start();
    // This identifier begins with "com.a" and has a container of its own, which makes it the test
    // for clearing by prefix.
    KQApplicationTesting::installApplication("com.a.b");
    KQApplicationWorkspaceTesting::createDataContainer("com.a.b");
    auto manager = JVDIndexManager::sharedManager();
    auto first = manager->fileIndexForBundleIDPairingID("com.a", pairingID);
    ASSERT_TRUE(first);
    // Repeated lookups must share one object; two indexes over the same stored content could
    // overwrite each other's changes.
    EXPECT_EQ(manager->fileIndexForBundleIDPairingID("com.a", pairingID), first);
    EXPECT_EQ(JVDIndexManager::indexKeyWithBundleIDTypePairingID("com.a", "file", pairingID), "com.a-file-" + pairingID);
    // An unknown type gives null, as does an app without a container.
    EXPECT_FALSE(manager->contentIndexWithBundleIDTypePairingID("com.a", "photos", pairingID));
    EXPECT_FALSE(manager->fileIndexForBundleIDPairingID("com.b", pairingID));  // no container
    auto longer = manager->userInfoIndexForBundleIDPairingID("com.a.b", pairingID);
    // Two entries for com.a's files and com.a.b's user infos: the failed lookups above have left
    // nothing in the cache.
    EXPECT_EQ(manager->cachedIndexCount(), 2u);
    // Keys start with the bundle identifier and are matched by prefix, so clearing com.a takes
    // com.a.b with it. The entries are also invalidated, since holders such as this test may still
    // have them.
    manager->clearCacheForBundleID("com.a");
    EXPECT_TRUE(first->isInvalidated());
    EXPECT_TRUE(longer->isInvalidated());
    EXPECT_EQ(manager->cachedIndexCount(), 0u);
    // A lookup after clearing builds a new index and does not hand out the invalidated one.
    EXPECT_NE(manager->fileIndexForBundleIDPairingID("com.a", pairingID), first);

    // An acknowledgement from the app removes its identifier; without a container nothing happens.
    auto app = readyApp("com.a");
    manager->fileIndexForBundleIDPairingID("com.a", pairingID)->addContentIdentifier("X");
    // The app acknowledges through its own connection, and the daemon finds the index from the
    // client's app and the pairing given. "X" is no UUID, so the index itself sets no such demand
    // on identifiers.
    app->daemon()->acknowledgeFileIndexWithIdentifierClientPairingID("X", pairingID);
    runUntilQuiet();
    EXPECT_TRUE(manager->fileIndexForBundleIDPairingID("com.a", pairingID)->contentIdentifiers().empty());
}
