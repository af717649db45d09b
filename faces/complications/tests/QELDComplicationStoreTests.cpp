/*
 * Exercises a complication store directly on its files and through its observers, without the
 * service in between. Each test starts with an open store for device 1, changes it, and then
 * checks the files, a second store opened on the same directory, or the calls an observer
 * recorded. Sequence numbers tie these together: a change takes the next number, files keep the
 * number of the last change they describe, and an observer attaches with the number it has already
 * seen. File checks need synchronize() or runUntilIdle() first.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "faces/complications/QELDComplicationStore.h"
#include "faces/complications/tests/QELDComplicationTestSupport.h"
#include "faces/store/tests/QELDStoreTestSupport.h"
#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLogTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ComplicationStoreTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = open();
    }
    // Builds a new store object each time, so calling it again for the same device shows what a
    // restart would read from disk. Without a device it opens the global store.
    QELDComplicationStoreRef open(std::optional<KQUUID> device = uuidN(1)) {
        return QELDComplicationStore::initWithCollectionIdentifierDeviceUUID("RemoteComplications", device);
    }
    std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }
    // Returns "<missing>" for an absent file, which keeps it apart from an empty one.
    std::string text(const std::string& path) {
        auto data = files()->contentsAtPath(path);
        return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
    }
    // The folder of one family of one client, which holds its template and that template's
    // sequence number.
    std::string family(const QELDComplicationStoreRef& store, const std::string& client, ZLVComplicationFamily f) {
        return store->storeDirectory() + "/Complications/" + client + "/" + ZLVStringForComplicationFamily(f);
    }
    QELDComplicationStoreRef store;
    // Not attached by SetUp(); a test attaches it with the number it wants to start from.
    std::shared_ptr<RecordingComplicationObserver> observer = std::make_shared<RecordingComplicationObserver>();
};

TEST_F(ComplicationStoreTest, NewStoreAndSingleFamilyUpdatesWithTheirFiles) {
    EXPECT_EQ(store->storeDirectory(), QELDComplicationStore::storesRootDirectory() + "/PerDeviceStores/" +
                                           uuidN(1).UUIDString() + "/RemoteComplications");
    EXPECT_TRUE(files()->fileExistsAtPath(store->storeDirectory() + "/Complications"));
    EXPECT_TRUE(store->clients().empty());
    // Opening makes the folders but writes no number; that file appears with the first change.
    EXPECT_EQ(text(store->storeDirectory() + "/sequence-id.string"), "<missing>");

    // The manifest is written only when a family is new for the client.
    struct Step {
        ZLVComplicationFamily family;
        const char* body;
        bool manifestWritten;
    };
    std::string manifest = store->storeDirectory() + "/manifest.plist";
    // "one" brings a new family, "two" replaces the template of a known one, "three" brings the
    // second family. So the manifest is written, left alone and written again.
    for (const Step& step : {Step{kSmall, "one", true}, Step{kSmall, "two", false}, Step{kLarge, "three", true}}) {
        store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(step.family, step.body),
                                                                            "com.example.weather", step.family);
        store->synchronize();
        EXPECT_EQ(files()->fileExistsAtPath(manifest), step.manifestWritten) << step.body;
        // Removed after each step, so that finding it in the next one proves that step wrote it.
        files()->removeItemAtPath(manifest);
    }
    // Three updates bring the store to 3. The small family was last changed by the second and
    // keeps 2, the large one by the third and keeps 3.
    EXPECT_EQ(text(store->storeDirectory() + "/sequence-id.string"), "3");
    EXPECT_EQ(text(family(store, "com.example.weather", kSmall) + "/sample-template-sequence-id.string"), "2");
    EXPECT_EQ(text(family(store, "com.example.weather", kLarge) + "/sample-template-sequence-id.string"), "3");
    EXPECT_EQ(store->sampleTemplateForClientIdentifierFamily("com.example.weather", kSmall)->texts().get("body").stringValue(),
              "two");
    store->setVersion(2.5f);
    EXPECT_FLOAT_EQ(store->version(), 2.5f);
    EXPECT_EQ(text(store->storeDirectory() + "/version.string"), "2.500000");

    // Reopened from disk: the manifest names the client, the templates load from their archives.
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kCircular, "four"),
                                                                        "com.example.weather", kCircular);
    store->synchronize();
    KQValue written = KQPlist::read(manifest);
    // The rewritten manifest lists all three families, not just the one that caused the write.
    EXPECT_EQ(written.dictionaryValue().get("ClientToSampleTemplate").dictionaryValue().get("com.example.weather").arrayValue().count(),
              3u);
    auto reopened = open();
    EXPECT_EQ(reopened->clients(), std::vector<std::string>{"com.example.weather"});
    auto data = reopened->complicationSampleDataForClientID("com.example.weather");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->templateForFamily(kCircular)->texts().get("body").stringValue(), "four");
    // No identifier and an unknown identifier both give null, not an empty set of samples.
    EXPECT_FALSE(reopened->complicationSampleDataForClientID(std::nullopt));
    EXPECT_FALSE(reopened->complicationSampleDataForClientID("com.example.unknown"));
}

// The unknown client and the path-like name take no number: the update is 1 and the removal 2,
// with nothing recorded for the other two calls.
TEST_F(ComplicationStoreTest, RemovalsAreRecordedAndUnknownClientsChangeNothing) {
    // 0 is the number of the untouched store, so the observer counts as up to date and gets no
    // load first.
    store->addObserverWithSeqId(observer, 0);
    store->removeComplicationForClientIdentifier("com.example.never");
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "com.example.a", kSmall);
    store->removeComplicationForClientIdentifier("com.example.a");
    store->removeComplicationForClientIdentifier("../escape");
    runUntilIdle();
    EXPECT_EQ(observer->calls, (std::vector<std::string>{"update com.example.a GridSmall a @1", "remove com.example.a @2"}));
    EXPECT_FALSE(files()->fileExistsAtPath(store->storeDirectory() + "/Complications/com.example.a"));
    EXPECT_EQ(text(store->storeDirectory() + "/last-delete-sequence-id.string"), "2");
    // Maps the removed client to the number of its removal, so that an observer attaching later
    // can still be told.
    EXPECT_EQ(KQPlist::read(store->storeDirectory() + "/deleted.plist"), KQValue(KQDictionary{{"com.example.a", 2}}));
    EXPECT_TRUE(store->clients().empty());
}

// The three updates take 1 to 3, then come a removal at 4 and a second family for c1 at 5. In the
// expected load, c1:2 is therefore a client with two families.
TEST_F(ComplicationStoreTest, ObserversAttachWithFullLoadNothingOrPlayback) {
    for (int i = 0; i < 3; ++i) {
        store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "s" + std::to_string(i)),
                                                                            "c" + std::to_string(i), kSmall);
    }
    store->removeComplicationForClientIdentifier("c0");  // @4
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kLarge, "l"), "c1", kLarge);  // @5
    runUntilIdle();
    struct Case {
        std::optional<uint64_t> seqId;
        std::vector<std::string> expected;
    };
    // 5 is current and gets nothing. 3 lies before the removal at 4, and replayed updates alone
    // would not tell that observer that c0 is gone, so it gets everything. 4 already includes the
    // removal and gets just the update at 5.
    for (const Case& c : {Case{std::nullopt, {"load c1:2,c2:1 @5"}}, Case{5, {}},
                          Case{3, {"load c1:2,c2:1 @5"}},  // before the last removal
                          Case{4, {"update c1 GridLarge l @5"}}}) {
        auto late = std::make_shared<RecordingComplicationObserver>();
        store->addObserverWithSeqId(late, c.seqId);
        runUntilIdle();
        EXPECT_EQ(late->calls, c.expected) << (c.seqId ? std::to_string(*c.seqId) : "none");
    }
}

TEST_F(ComplicationStoreTest, SyncObserverReplaysAndClearsRemovalsThroughItsNumber) {
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "a", kSmall);  // 1
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "b"), "b", kSmall);  // 2
    store->removeComplicationForClientIdentifier("a");                                                              // 3
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "c"), "c", kSmall);  // 4
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "d"), "d", kSmall);  // 5
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kLarge, "d2"), "d", kLarge); // 6
    store->removeComplicationForClientIdentifier("b");                                                              // 7
    runUntilIdle();
    // Changes up to 5 count as seen, so c at 4 and the small family of d at 5 are skipped. What is
    // replayed is d2 at 6 and, unlike for an ordinary observer, the removal of b at 7. The removal
    // of a at 3 is no longer needed and leaves deleted.plist.
    store->setSyncObserverWithSeqId(observer, 5);
    runUntilIdle();
    EXPECT_EQ(observer->calls, (std::vector<std::string>{"update d GridLarge d2 @6", "remove b @7"}));
    EXPECT_EQ(KQPlist::read(store->storeDirectory() + "/deleted.plist"), KQValue(KQDictionary{{"b", 7}}));

    // Changes of the sync observer's own reach it as suppressed numbers only.
    auto ordinary = std::make_shared<RecordingComplicationObserver>();
    // 7 is the current number, so attaching brings no calls and the list below holds just the
    // changes made next.
    store->addObserverWithSeqId(ordinary, 7);
    observer->calls.clear();
    auto data = QELComplicationSampleData::initWithSupportedFamilies({kSmall, kLarge, kCircular});
    for (auto f : {kSmall, kLarge, kCircular}) data->setTemplateForFamily(sampleTemplate(f, "w"), f);
    // The whole set is one change and takes one number, 8, but is reported per family. That gives
    // three suppressed calls with the same number, and the removal that follows takes 9.
    store->withoutNotifyingSyncObserverSetComplicationSampleDataForClientIdentifier(data, "watch");
    store->withoutNotifyingSyncObserverRemoveComplicationForClientIdentifier("d");
    runUntilIdle();
    EXPECT_EQ(observer->calls, (std::vector<std::string>{"suppress @8", "suppress @8", "suppress @8", "suppress @9"}));
    EXPECT_EQ(ordinary->calls, (std::vector<std::string>{"update watch GridSmall w @8", "update watch GridLarge w @8",
                                                         "update watch RoundSmall w @8", "remove d @9"}));
    EXPECT_EQ(store->sampleTemplateForClientIdentifierFamily("watch", kCircular)->texts().get("body").stringValue(), "w");
    EXPECT_EQ(text(family(store, "watch", kLarge) + "/sample-template-sequence-id.string"), "8");
    // The removal is kept until the sync observer has seen a number at or after it.
    store->clearSyncObserver();
    // Two entries remain, b at 7 and d at 9, after the calls were delivered and the observer was
    // cleared. It was attaching with 5 that dropped a at 3.
    EXPECT_EQ(KQPlist::read(store->storeDirectory() + "/deleted.plist").dictionaryValue().count(), 2u);
}

TEST_F(ComplicationStoreTest, UndecodableTemplatesAndDamagedFiles) {
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "a", kSmall);
    store->synchronize();
    std::string file = family(store, "a", kSmall) + "/sample-template";
    std::string junk = "not an archive";
    // Damages the archive but leaves the manifest intact. The client therefore stays listed after
    // reopening, while its template is null and the damaged file is gone.
    files()->writeData(KQData(junk.begin(), junk.end()), file);
    files()->writeData(KQData(junk.begin(), junk.end()), store->storeDirectory() + "/deleted.plist");
    // Must exist before the store is opened: the messages are expected before any template is
    // asked for, so opening alone has to read and decode the files.
    KQLogCapture log;
    auto reopened = open();
    EXPECT_TRUE(log.contains("Error decoding sample complication template for family GridSmall"));
    EXPECT_TRUE(log.contains("Error reading removals dictionary at path"));  // no property list at all
    EXPECT_FALSE(files()->fileExistsAtPath(file));
    EXPECT_FALSE(reopened->sampleTemplateForClientIdentifierFamily("a", kSmall));
    EXPECT_EQ(reopened->clients(), std::vector<std::string>{"a"});

    // Unlike the junk above, these are well-formed property lists whose contents do not fit, such
    // as the text "seven" in place of a removal number. A manifest like this is rejected as a
    // whole, which leaves no clients.
    KQPlist::write(KQDictionary{{"ClientToSampleTemplate", KQDictionary{{"a", KQArray{KQValue("x")}}}}},
                   reopened->storeDirectory() + "/manifest.plist", KQPlistFormat::XML);
    KQPlist::write(KQDictionary{{"a", "seven"}}, reopened->storeDirectory() + "/deleted.plist", KQPlistFormat::XML);
    // The removals message is expected from both openings, so the first one must be cleared or it
    // would satisfy the second check.
    log.clear();
    auto again = open();
    EXPECT_TRUE(again->clients().empty());
    EXPECT_TRUE(log.contains("Unable to read manifest at path"));
    EXPECT_TRUE(log.contains("Error reading removals dictionary at path"));
}

// The start value is 2^64 - 3, so the update takes 2^64 - 2, the removal 2^64 - 1 and the last
// update wraps to 0.
TEST_F(ComplicationStoreTest, SequenceNumbersWrapAround) {
    files()->createDirectoryAtPath(store->storeDirectory(), true, {});
    std::string start = "18446744073709551613";
    files()->writeData(KQData(start.begin(), start.end()), store->storeDirectory() + "/sequence-id.string");
    auto wrapped = open();
    wrapped->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "a"), "a", kSmall);
    wrapped->removeComplicationForClientIdentifier("a");  // at 2^64 - 1
    wrapped->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kSmall, "z"), "z", kSmall);
    wrapped->synchronize();
    EXPECT_EQ(text(wrapped->storeDirectory() + "/sequence-id.string"), "0");
    // The observer has seen 2^64 - 1, the removal included, and is owed just the update at 0. A
    // plain "greater than" would take 0 for older and send nothing, so the comparison has to allow
    // for the wrap.
    wrapped->addObserverWithSeqId(observer, 18446744073709551615ull);
    runUntilIdle();
    EXPECT_EQ(observer->calls, std::vector<std::string>{"update z GridSmall z @0"});
}

// Device 2 is the only current one, so the folder of device 1, made by SetUp(), is the orphan to
// be deleted.
TEST_F(ComplicationStoreTest, CleanUpLeavesGlobalStoresAndForeignNames) {
    auto global = open(std::nullopt);
    auto kept = open(uuidN(2));
    std::string root = QELDComplicationStore::storesRootDirectory();
    // A folder whose name is no UUID cannot be matched to a device, so the clean-up has to leave
    // it alone.
    files()->createDirectoryAtPath(root + "/PerDeviceStores/not-a-uuid", true, {});
    QELDComplicationStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs({uuidN(2)});
    EXPECT_FALSE(files()->fileExistsAtPath(root + "/PerDeviceStores/" + uuidN(1).UUIDString()));
    EXPECT_TRUE(files()->fileExistsAtPath(kept->storeDirectory()));
    EXPECT_TRUE(files()->fileExistsAtPath(global->storeDirectory()));
    EXPECT_TRUE(files()->fileExistsAtPath(root + "/PerDeviceStores/not-a-uuid"));
    // ".." as a collection name would lead out of the device's folder; the store is refused with
    // null.
    EXPECT_FALSE(QELDComplicationStore::initWithCollectionIdentifierDeviceUUID("..", uuidN(1)));
}

}  // namespace

namespace {

// The family folder is renamed on disk to play the older layout. On reopening, its name says
// nothing useful, so the store has to take the family from the template inside and move the folder
// to the matching name.
TEST_F(ComplicationStoreTest, AnOlderLayoutsFamilyFolderMovesToItsFamilysNameByItsTemplate) {
    store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate(kLarge, "kept"), "com.example.a",
                                                                        kLarge);
    // The template must be on disk before its folder is moved.
    store->synchronize();
    const std::string client = store->storeDirectory() + "/Complications/com.example.a";
    ASSERT_TRUE(files()->moveItemAtPath(family(store, "com.example.a", kLarge), client + "/OlderLargeName"));
    // An empty folder beside it gives no template to tell a family from, so reopening must neither
    // move nor delete it.
    std::filesystem::create_directories(client + "/NoTemplate");

    auto reopened = open();
    EXPECT_EQ(reopened->sampleTemplateForClientIdentifierFamily("com.example.a", kLarge)->texts().get("body").stringValue(),
              "kept");
    EXPECT_TRUE(files()->fileExistsAtPath(family(reopened, "com.example.a", kLarge) + "/sample-template"));
    EXPECT_FALSE(files()->fileExistsAtPath(client + "/OlderLargeName"));
    EXPECT_TRUE(files()->fileExistsAtPath(client + "/NoTemplate")) << "a folder without a template stays";
}

}  // namespace
