/*
 * Runs the pass sync code inside a whole agent that is paired with a simulated watch. Results are
 * judged from three places: the messages the peer received, the passes and hashes in the watch
 * database, and the log. A typical test calls start() to build the agent and skip its start-up
 * traffic, seeds the pass library or the database, makes one call on road(), and drains the queued
 * work with runUntilIdle(). Only then does it read sent() or libraryHash(), since most work is
 * merely enqueued by the call. The pass library is a process-wide singleton, so the fixture resets
 * it both before and after each test.
 */
#include "pass-agent/agent/QAFCompanionPassSyncRoad.h"

#include <gtest/gtest.h>

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/stores/QAFCompanionCatalogManager.h"
#include "pass-agent/stores/QAWBackgroundTask.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QAFWorkQueue.h"
#include "platform/kits/passes/QKImageTesting.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/plist/KQJSON.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXValueAdditions.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

using Done = QAFCompanionPassSyncRoad::Done;

// The content becomes the bytes of strip.txt, so two passes with the same ID but different content
// compare as changed: ("CHANGED", "1") against ("CHANGED", "2"). With withBundle false the content
// is ignored and the pass gets no data accessor at all, which reconciling treats as an update even
// when the ID is already stored.
std::shared_ptr<QKPass> makePass(const std::string& id, const std::string& content, bool withBundle = true) {
    auto pass = QKPass::init();
    pass->uniqueID = id;
    pass->serialNumber = id;
    if (withBundle)
        pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"strip.txt", KQData(content.begin(), content.end())}}));
    return pass;
}

// The tests hand this straight to the road's handler instead of posting it, so the library's own
// delivery plays no part in the result.
KQNotification libraryNotice(const std::string& name, const std::string& uniqueID) {
    KQNotification notification;
    notification.name = name;
    notification.userInfo.set(QKPassLibraryUniqueIDUserInfoKey, uniqueID);
    return notification;
}

// What one message to the watch carried.
struct Sent {
    // The number picks the request class used for decoding in sent(): 1 is an add, 2 an update, 3
    // a removal and 8 a bare new library hash.
    uint16_t type = 0;
    // Adds and updates have it read out of the archived pass itself, removals out of the request's
    // pass ID. It stays empty for type 8 and when the archive does not decode.
    std::optional<std::string> uniqueID = {};
    std::optional<KQData> libraryHash = {};
    // Unset means the message had no such field, which differs from a zero ID. The sync ID is read
    // from types 1 and 3 only, the resync ID from types 1, 3 and 8, so an update leaves both empty
    // here.
    std::optional<uint32_t> syncID = {}, resyncID = {};
    bool hasCatalog = false;
};

// Holds the simulated link, the peer standing for the watch's end of it, and the agent. SetUp
// deliberately builds no agent: a test may first arrange the registry or use static functions
// only, and calls start() when it wants one.
class PassSyncRoadTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        QKPassLibrary::sharedInstance()._reset();
        link = QLXTestLink::install();
        const KQUUID device = KQUUID::random();
        // The device is paired before the peer is added under the same UUID, and both exist before
        // any agent does, so an agent built by start() finds a watch to talk to from its first
        // moment.
        link->pairWatch(device, QLXDeviceProperties{});
        peer = std::make_shared<QLXPeer>(QAFGeneralServiceName);
        link->addPeer(device, peer);
    }
    void TearDown() override {
        // The fixture lets go of the agent before the library is reset and the base class takes
        // down the registry, so that the agent does not react to its surroundings being
        // dismantled.
        agent.reset();
        QKPassLibrary::sharedInstance()._reset();
        VXPairedWatchTest::TearDown();
    }
    void start() {
        agent = QAFCompanionAgent::init();
        runUntilIdle();
        // Moves the cursor past everything the agent sent while starting up. Together with the
        // cleared log this lets a test expect exact message counts and the absence of log lines
        // without allowing for start-up noise.
        seen = peer->received().size();
        log().clear();
    }
    // Dereferences the agent, so start() must have run first.
    QAFCompanionPassSyncRoad& road() { return agent->syncRoad(); }
    std::shared_ptr<QAFTrovikDatabase> database() { return QAFTrovikDatabase::sharedDatabase(); }

    // The messages since the last call.
    std::vector<Sent> sent() {
        // Decodes everything from the cursor to the end of the peer's list. Since each call
        // consumes what it returns, a test can also call it and drop the result to discard
        // messages it does not care about.
        std::vector<Sent> out;
        auto all = peer->received();
        for (size_t i = seen; i < all.size(); ++i) {
            Sent s{all[i].type};
            auto hash = [&](const std::shared_ptr<QAFProtoHash>& h) {
                if (h) s.libraryHash = h->hashData();
            };
            auto pass = [&](const std::shared_ptr<QAFProtoPass>& p) {
                if (p && p->passData())
                    if (auto decoded = QAFSecureUnarchiveObject<QKPass>(*p->passData())) s.uniqueID = decoded->uniqueID;
            };
            if (s.type == 1) {
                auto m = QAFProtoAddPassRequest::initWithData(all[i].payload);
                // The comma runs both helpers as one statement: the first fills the unique ID from
                // the pass, the second the library hash if the request has one.
                pass(m->pass()), hash(m->libraryHash());
                s.hasCatalog = m->hasCatalog();
                if (m->hasSyncID()) s.syncID = m->syncID();
                if (m->hasResyncID()) s.resyncID = m->resyncID();
            } else if (s.type == 2) {
                auto m = QAFProtoUpdatePassRequest::initWithData(all[i].payload);
                pass(m->pass()), hash(m->libraryHash());
            } else if (s.type == 3) {
                auto m = QAFProtoRemovePassRequest::initWithData(all[i].payload);
                s.uniqueID = m->passID(), hash(m->libraryHash());
                if (m->hasSyncID()) s.syncID = m->syncID();
                if (m->hasResyncID()) s.resyncID = m->resyncID();
            } else if (s.type == 8) {
                auto m = QAFProtoNewLibraryHashRequest::initWithData(all[i].payload);
                hash(m->libraryHash());
                if (m->hasResyncID()) s.resyncID = m->resyncID();
            }
            // A message of a type not decoded above is still reported, with only its type set, so
            // an unexpected message shows up in the counts the tests check.
            out.push_back(s);
        }
        // Uses the size of the snapshot that was just decoded, so the cursor covers exactly the
        // messages in the returned list.
        seen = all.size();
        return out;
    }
    // Computed from the database as it is at the moment of the call, in the hash version that
    // suits the paired watch. A comparison with a sent hash therefore holds only after the queue
    // is drained and before the next save or removal.
    std::optional<KQData> libraryHash() {
        return database()->libraryHashForBriselMajorVersion(QAFCompanionAgent::versionForCompleteHash());
    }
    void setStandalone(bool standalone) {
        registry->setProperty(watch, QAFDevicePropertyPassesStandalone, standalone);
        // Drained so that whatever the property change sets off has finished before the test makes
        // its next call.
        runUntilIdle();
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXPeer> peer;
    std::shared_ptr<QAFCompanionAgent> agent;
    // Index into peer->received() of the first message not yet returned by sent().
    size_t seen = 0;
};

// MARK: - Reconciliation

TEST_F(PassSyncRoadTest, ReconciliationHandsOnAddsThenUpdatesThenRemovalsThenTheCompletion) {
    start();
    // Each ID stands for one outcome. SAME matches its source and gives no call, CHANGED differs
    // in content, NOHASH has a source without a bundle, and GONE is missing from the wanted IDs.
    // OTHER is wanted and differs, but its stored copy fails the test, so it must be neither
    // updated, added again nor removed.
    for (auto pass : {makePass("SAME", "1"), makePass("CHANGED", "1"), makePass("NOHASH", "1"), makePass("GONE", "1"),
                      makePass("OTHER", "1")}) {
        if (pass->uniqueID == "OTHER") pass->passType = 1;  // fails the test below
        ASSERT_TRUE(database()->savePassIsLocalPass(pass, false));
    }
    std::map<std::string, std::shared_ptr<QKPass>> source{
        {"SAME", makePass("SAME", "1")},   {"CHANGED", makePass("CHANGED", "2")}, {"NOHASH", makePass("NOHASH", "", false)},
        {"NEW", makePass("NEW", "1")},     {"OTHER", makePass("OTHER", "9")}};
    // VANISHED is listed as wanted but has no entry in the source map, which makes the accessor
    // return null for it.
    std::set<std::string> ids{"SAME", "CHANGED", "NOHASH", "NEW", "OTHER", "VANISHED"};
    auto test = [](const std::shared_ptr<QKPass>& pass) { return pass->passType == 0; };
    auto accessor = [&](const std::string& id) -> std::shared_ptr<QKPass> {
        auto it = source.find(id);
        return it == source.end() ? nullptr : it->second;
    };
    std::vector<std::string> calls;
    // Builds a recording handler for adds or updates. It calls done() before returning, because
    // every handler has to report that it finished with its pass.
    auto handler = [&](const char* kind) {
        return [&calls, kind](const std::shared_ptr<QKPass>& pass, Done done) {
            calls.push_back(std::string(kind) + " " + pass->uniqueID);
            done();
        };
    };

    // The same differences can be reconciled twice because these handlers only record: nothing is
    // written to the database, so the second run must log the same counts.
    for (bool run : {true, false}) {
        calls.clear();
        log().clear();
        if (run) {
            road().reconcilePassesInDatabase(test, ids, accessor, handler("add"), handler("update"),
                                             [&](const std::string& id, Done done) {
                                                 calls.push_back("remove " + id);
                                                 done();
                                             },
                                             [&] { calls.push_back("complete"); });
        } else {  // absent handlers: the completion still comes, last
            road().reconcilePassesInDatabase(test, ids, accessor, nullptr, nullptr, nullptr,
                                             [&] { calls.push_back("complete"); });
        }
        EXPECT_TRUE(calls.empty());  // only enqueued so far
        // The adds, updates, removals and completion together take up a single entry in the
        // reconcile queue.
        EXPECT_EQ(road().reconcileWorkQueueCount(), 1u);
        // The counts are logged before the queued work runs. The 2 adds are NEW and VANISHED,
        // although only NEW reaches the add handler; the 2 updates are CHANGED and NOHASH, and the
        // removal is GONE.
        EXPECT_TRUE(log().contains("Notice: Reconciled passes with pass library: 2 adds; 2 updates; 1 removals"));
        runUntilIdle();
        if (run)
            EXPECT_EQ(calls, (std::vector<std::string>{"add NEW", "update CHANGED", "update NOHASH", "remove GONE",
                                                       "complete"}));
        else
            EXPECT_EQ(calls, std::vector<std::string>{"complete"});
        EXPECT_TRUE(log().contains("Error: Accessor did not provide pass for unique ID VANISHED!"));
        EXPECT_EQ(road().reconcileWorkQueueCount(), 0u);
    }

    // An empty database and source: only the completion.
    ASSERT_TRUE(database()->rebuildDatabaseWithPasses({}));
    // The recorded calls must be emptied here, or the completion left over from the last run would
    // satisfy the check below on its own.
    calls.clear();
    road().reconcilePassesInDatabase(test, {}, accessor, handler("add"), handler("update"), nullptr,
                                     [&] { calls.push_back("complete"); });
    runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"complete"});
}

// Needs no agent, since the version is a static function that works from the device registry.
TEST_F(PassSyncRoadTest, TheHashVersionFollowsTheFirstWatchsSoftware) {
    struct Case {
        const char* version;
        int64_t expected;
    } cases[] = {{"1.5", 1}, {"1.255.9", 1}, {"2.0", 2}, {"9.0.1", 2}, {"", 1}};
    // Only the major number decides: 1.255.9 still gives 1 however large its minor number, and
    // 9.0.1 gives 2, so later majors do not raise the result further. An empty version counts as
    // an old watch and gives 1.
    for (const auto& c : cases) {
        registry->setProperty(watch, VXDevicePropertySystemVersion, c.version);
        runUntilIdle();
        EXPECT_EQ(QAFCompanionAgent::versionForCompleteHash(), c.expected) << c.version;
    }
    // With no watch at all the current version is used.
    registry->removeDevice(watch);
    runUntilIdle();
    // Having no watch differs from having one with an unknown version: the first gives 2, the
    // second gave 1 above.
    EXPECT_EQ(QAFCompanionAgent::versionForCompleteHash(), 2);
}

TEST_F(PassSyncRoadTest, ScreenSizeIsTheLargestOfEachSideAndScaleTheLastWatchs) {
    // With no screen properties set the size is 0 x 0, which callers must read as unknown, while
    // the scale falls back to 2.0.
    EXPECT_EQ(QAFCompanionPassSyncRoad::trovikScreenSize(), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(QAFCompanionPassSyncRoad::trovikScreenScale(), 2.0);
    VXTestRegistryDevice second;
    second.name = "Second";
    // The second watch is not the active one, yet its screen counts below just as the first one's
    // does.
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    // Width and height are maximised separately, so the result may match no real watch: 136 x 170
    // and 156 x 165 give 156 x 170. The scale is not maximised: 3.0 followed by 2.0 gives 2.0,
    // because the last watch that has a usable value wins.
    struct Case {
        KQValue firstSize, secondSize;
        KQValue firstScale, secondScale;
        std::pair<double, double> size;
        double scale;
    } cases[] = {
        {vxValueWithGRSize(136, 170), vxValueWithGRSize(156, 165), 2.0, 3.0, {156, 170}, 3.0},
        {vxValueWithGRSize(136, 170), KQValue(), 3.0, 2.0, {136, 170}, 2.0},
        // A value of the wrong kind is logged and that watch skipped.
        {KQValue("136x170"), vxValueWithGRSize(100, 90), KQValue(), 3.0, {100, 90}, 3.0},
        {KQValue(), KQValue(), KQValue("3x"), KQValue(), {0, 0}, 2.0},
    };
    // Each round sets all four properties, including the empty ones, so that no case inherits a
    // value from the one before.
    for (const auto& c : cases) {
        registry->setProperty(watch, VXDevicePropertyScreenSize, c.firstSize);
        registry->setProperty(other, VXDevicePropertyScreenSize, c.secondSize);
        registry->setProperty(watch, VXDevicePropertyScreenScale, c.firstScale);
        registry->setProperty(other, VXDevicePropertyScreenScale, c.secondScale);
        runUntilIdle();
        EXPECT_EQ(QAFCompanionPassSyncRoad::trovikScreenSize(), c.size);
        EXPECT_EQ(QAFCompanionPassSyncRoad::trovikScreenScale(), c.scale);
    }
    // A failed assertion of this kind is only logged and the function still returns a result,
    // which is why the cases above could check a size and a scale after it.
    EXPECT_TRUE(log().contains("Error: *** QAFAssertion failure in QAFCompanionAgent, trovikScreenSize:"));
    EXPECT_TRUE(log().contains("vended screen size value not of type KQValue: 136x170"));
    EXPECT_TRUE(log().contains("Error: *** QAFAssertion failure in QAFCompanionAgent, trovikScreenScale:"));
    EXPECT_TRUE(log().contains("vended screen scale not of type KQNumber: 3x"));
}

// MARK: - Preparing a pass

struct Prepared {
    // What the preparation handed to its completion: the pass to transmit, the old complete hash
    // if the images were left out, and the library hash after the save.
    std::shared_ptr<QKPass> pass;
    std::optional<KQData> previous, libraryHash;
    // Tells a completion that came with empty values from one that never came.
    bool called = false;
};

std::shared_ptr<QKPass> imagePass(const std::string& id, std::map<std::string, KQData> files, int64_t type = 0) {
    // Type 1 needs the payment subclass and not just the number, because a later test casts the
    // pass to QKPaymentPass to set a field on it.
    auto pass = type == 1 ? std::shared_ptr<QKPass>(QKPaymentPass::init()) : QKPass::init();
    pass->uniqueID = id;
    pass->passType = type;
    pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles(std::move(files)));
    return pass;
}

class PreparingTest : public PassSyncRoadTest {
protected:
    // Runs one pass through the database save and the image preparation without sending anything,
    // so a test can look at both the stored copy and the copy meant for the watch.
    Prepared prepare(const std::shared_ptr<QKPass>& pass, bool isUpdate) {
        Prepared out;
        // The callback writes into a local by reference, so the queue has to be drained before
        // this function returns.
        road().addPassToDatabaseAndPrepareForTransmissionToTrovik(pass, isUpdate,
                                                          [&](const std::shared_ptr<QKPass>& p, std::optional<KQData> previous,
                                                              std::optional<KQData> hash) {
                                                              out = {p, previous, hash, true};
                                                          });
        runUntilIdle();
        EXPECT_TRUE(out.called);
        return out;
    }
    // Measures the image in the stored copy, not in the pass that was given in. The result is
    // empty when no such pass is stored, so comparing with a size also proves that the pass was
    // saved.
    std::optional<std::pair<uint32_t, uint32_t>> storedSize(const std::string& id, const std::string& file) {
        auto stored = database()->passForUniqueID(id);
        return stored ? QKTestPNGPixelSize(stored->dataAccessor()->dataForFileNamed(file)) : std::nullopt;
    }
    // The second watch is registered on the first call only and reused afterwards. Leaving out its
    // size clears that property, so the first watch alone then decides the screen.
    void setScreens(KQValue first, KQValue second = {}) {
        if (!other) {
            VXTestRegistryDevice device;
            device.name = "Second";
            device.active = false;
            other = registry->addDevice(device);
        }
        registry->setProperty(watch, VXDevicePropertyScreenSize, first);
        registry->setProperty(*other, VXDevicePropertyScreenSize, second);
        runUntilIdle();
    }
    std::optional<KQUUID> other;
};

using Pixels = std::optional<std::pair<uint32_t, uint32_t>>;

TEST_F(PreparingTest, TheLogoIsCroppedAndItsSetFittedToTheLargestWatchScreen) {
    start();
    // A 300 x 100 logo whose visible part is 200 x 50; a large notification icon and face image.
    const std::map<std::string, KQData> files{{"logo.png", QKTestPNG(300, 100, 50, 25, 250, 75)},
                                              {"notification.png", QKTestPNG(400, 400)},
                                              {"strip.png", QKTestPNG(400, 400)}};
    // No screen size: logged, saved as loaded.
    prepare(imagePass("P", files), false);
    // A missing screen size does not stop the save. The pass goes in with its images at their full
    // size, as the next checks show.
    EXPECT_TRUE(log().contains("Error: Adding pass to database, but have no screen size for scaling assets!"));
    EXPECT_EQ(storedSize("P", "logo.png"), (Pixels{{300, 100}}));
    EXPECT_EQ(storedSize("P", "notification.png"), (Pixels{{400, 400}}));

    // Watches of 136 x 170 and 156 x 165 give 156 x 170.
    setScreens(vxValueWithGRSize(136, 170), vxValueWithGRSize(156, 165));
    // Cleared so that the check for a missing screen size sees only the second preparation, not
    // the line the first one logged.
    log().clear();
    auto source = imagePass("P", files);
    auto prepared = prepare(source, false);
    EXPECT_FALSE(log().contains("have no screen size"));
    EXPECT_TRUE(log().contains("Notice: Retrieved trovik screen size of 156.000000 x 170.000000"));
    // Cropping comes first and leaves 200 x 50. Fitting that into 156 x 170 uses the smaller of
    // 156/200 = 0.78 and 170/50 = 3.4, which gives 156 x 39. Without the crop the same fit of 300
    // x 100 would give 156 x 52.
    EXPECT_EQ(storedSize("P", "logo.png"), (Pixels{{156, 39}}));
    // The notification icon is fitted to the same box: 156/400 = 0.39 is smaller than 170/400 =
    // 0.425, so 400 x 400 becomes 156 x 156.
    EXPECT_EQ(storedSize("P", "notification.png"), (Pixels{{156, 156}}));
    EXPECT_EQ(storedSize("P", "strip.png"), (Pixels{{400, 400}}));  // the face set is not resized
    // What goes to the watch is what was stored.
    auto sentBack = QKPass::passWithArchiveData(prepared.pass->archiveData());
    EXPECT_EQ(QKTestPNGPixelSize(sentBack->dataAccessor()->dataForFileNamed("logo.png")), (Pixels{{156, 39}}));

    // The stored copy keeps the hash of the bundle as it came, also as reconciling reads it (without
    // images), so a resized pass does not count as changed.
    const int64_t version = QAFCompanionAgent::versionForCompleteHash();
    // Hashes a new pass built from the same files, not the source object, which has already been
    // through the preparation.
    const auto sourceHash = qafCompleteHashForBriselVersion(*imagePass("P", files), version);
    EXPECT_EQ(qafCompleteHashForBriselVersion(*database()->passForUniqueID("P"), version), sourceHash);
    database()->enumerateAllPassesWithBlockIncludeImageSets(
        [&](const std::shared_ptr<QKPass>& p, bool*) { EXPECT_EQ(qafCompleteHashForBriselVersion(*p, version), sourceHash); },
        false);

    // A logo that is transparent throughout cannot be cropped and is only fitted.
    prepare(imagePass("T", {{"logo.png", QKTestPNG(312, 100, 0, 0, 0, 0)}}), false);
    // With no visible part the full 312 x 100 is used, and 156/312 = 0.5 gives 156 x 50.
    EXPECT_EQ(storedSize("T", "logo.png"), (Pixels{{156, 50}}));
}

TEST_F(PreparingTest, AOneDimensionalBarcodeIsReplacedOnlyByASupportedOne) {
    start();
    // One entry of the manifest's list of alternative barcodes. Its message is the same as the
    // main barcode's, so only the format tells them apart.
    auto code = [](int64_t format) { return KQValue(KQDictionary{{"format", format}, {"message", "M"}}); };
    // Format 4 is handled as one-dimensional. With alternatives 4 and 3 the first is passed over
    // and 3 is taken. With 4 alone there is nothing to change to, so 4 stays. A main barcode of
    // format 1 is kept even though format 2 is on offer.
    struct Case {
        const char* id;
        int64_t format;
        KQArray alternatives;
        int64_t expected;
    } cases[] = {
        {"ONE-D", 4, {code(4), code(3)}, 3},
        {"NO-SUPPORTED", 4, {code(4)}, 4},
        {"ALREADY-QR", 1, {code(2)}, 1},
    };
    for (const auto& c : cases) {
        KQDictionary manifest{{"uniqueID", c.id}, {"barcodes", c.alternatives}};
        auto pass = imagePass(c.id, {{QKPassManifestFileName, *KQJSON::dataWithValue(manifest)}});
        // The main barcode is set on the loaded content while the alternatives come from the
        // manifest file, so both sources have to be present for a replacement.
        pass->contentLoadedIfNeeded()->setBarcode(QKBarcode{c.format, "M"});
        log().clear();
        prepare(pass, false);
        auto stored = database()->passForUniqueID(c.id);
        ASSERT_TRUE(stored && stored->contentLoadedIfNeeded()->barcode()) << c.id;
        EXPECT_EQ(stored->contentLoadedIfNeeded()->barcode()->format, c.expected) << c.id;
        // The log line appears only when a replacement really took place, so its absence in the
        // other two cases shows that the format was not rewritten to the same value.
        EXPECT_EQ(log().contains("Notice: Replacing 1D barcode with barcode of format 3"), c.expected == 3) << c.id;
    }
}

TEST_F(PreparingTest, OnlyAnUpdateWithUnchangedImagesCarriesTheOldCompleteHash) {
    start();
    setScreens(vxValueWithGRSize(156, 170));
    const int64_t version = QAFCompanionAgent::versionForCompleteHash();
    const std::map<std::string, KQData> files{{"logo.png", QKTestPNG(300, 100, 50, 25, 250, 75)},
                                              {"strip.png", QKTestPNG(20, 20)}};
    // Only the size of the strip image differs, 30 x 20 against 20 x 20. One changed image is
    // enough for the whole image set to be sent again.
    auto changedFace = files;
    changedFace["strip.png"] = QKTestPNG(30, 20);
    // Leaving the images out takes three things together: the call is an update, the images equal
    // the stored ones, and the card has no peer-payment account. Each of the other three cases
    // breaks exactly one of these.
    struct Case {
        const char* name;
        bool isUpdate;
        std::map<std::string, KQData> files;
        bool peerPayment;
        bool carriesOldHash;
    } cases[] = {
        {"an add, though stored before", false, files, false, false},
        {"an unchanged update", true, files, false, true},
        {"a changed face", true, changedFace, false, false},
        {"a peer-payment card", true, files, true, false},
    };
    for (const auto& c : cases) {
        // Every case stores the same baseline again, since the case before has replaced it. It
        // also means that the add in the first case meets a pass that is already stored and still
        // sends its images.
        auto first = imagePass("P", files, 1);
        prepare(first, false);
        // Must be read before the next preparation, which overwrites the stored copy this hash
        // belongs to.
        const auto oldHash = qafCompleteHashForBriselVersion(*database()->passForUniqueID("P"), version);
        auto next = imagePass("P", c.files, 1);
        kq::as<QKPaymentPass>(next)->hasAssociatedPeerPaymentAccount = c.peerPayment;
        // Changes something other than an image, so that the unchanged case is still a real update
        // and shows that only the images are compared.
        next->localizedDescription = "changed";
        // Taken before the preparation, which may remove the images; the pass that is sent must
        // still report this hash.
        const auto bundleHash = qafCompleteHashForBriselVersion(*next, version);
        log().clear();
        auto prepared = prepare(next, c.isUpdate);
        EXPECT_EQ(prepared.previous.has_value(), c.carriesOldHash) << c.name;
        if (c.carriesOldHash) { EXPECT_EQ(prepared.previous, oldHash) << c.name; }
        EXPECT_EQ(log().contains("Not sending over image set to trovik because it hasn't changed."), c.carriesOldHash) << c.name;
        // The completion's library hash belongs to the database with this pass already saved in
        // it.
        EXPECT_EQ(prepared.libraryHash, libraryHash()) << c.name;
        // Only the unchanged update goes without its images, yet under its bundle's hash.
        auto sentBack = QKPass::passWithArchiveData(prepared.pass->archiveData());
        ASSERT_TRUE(sentBack) << c.name;
        // The logo is there exactly when the old hash is not: the old hash takes the place of the
        // images left out.
        EXPECT_EQ(sentBack->dataAccessor()->dataForFileNamed("logo.png").has_value(), !c.carriesOldHash) << c.name;
        EXPECT_EQ(qafCompleteHashForBriselVersion(*prepared.pass, version), bundleHash) << c.name;
    }
}

// MARK: - Resync

TEST_F(PassSyncRoadTest, AResyncCarriesTheHashOnlyOnItsFinalMessage) {
    start();
    // A and B are the only stored passes, so MISSING below is an ID that can be asked for but not
    // found.
    for (const char* id : {"A", "B"}) ASSERT_TRUE(database()->savePassIsLocalPass(makePass(id, id), false));
    // Removals go before adds, and whichever message is last carries the library hash. The last
    // one is chosen after unknown IDs are dropped: A with MISSING gives one add that carries it.
    // When nothing is left to send, a type 8 message is sent just to deliver the hash.
    struct Case {
        const char* name;
        std::set<std::string> updates, removals;
        std::optional<uint32_t> resyncID;
        std::vector<std::pair<uint16_t, bool>> expected;  // type, carries the hash
    } cases[] = {
        {"nothing to send", {}, {}, 42, {{8, true}}},
        {"two removals", {}, {"R1", "R2"}, std::nullopt, {{3, false}, {3, true}}},
        {"a removal and two adds", {"A", "B"}, {"R1"}, 7, {{3, false}, {1, false}, {1, true}}},
        {"an ID the database lacks is left out", {"A", "MISSING"}, {}, 5, {{1, true}}},
        {"only IDs the database lacks", {"MISSING"}, {}, 6, {{8, true}}},
    };
    for (const auto& c : cases) {
        bool completed = false;
        road().resyncPassUniqueIDUpdatesAndRemovals(c.updates, c.removals, c.resyncID, [&] { completed = true; });
        runUntilIdle();
        EXPECT_TRUE(completed) << c.name;
        // The resync ID is replaced on every resync, also by none: the second case has to clear
        // the 42 that the first one left.
        EXPECT_EQ(agent->lastKnownResyncID(), c.resyncID) << c.name;
        auto messages = sent();
        ASSERT_EQ(messages.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].type, c.expected[i].first) << c.name << " " << i;
            EXPECT_EQ(messages[i].libraryHash.has_value(), c.expected[i].second) << c.name << " " << i;
            EXPECT_EQ(messages[i].resyncID, c.resyncID) << c.name << " " << i;
            if (c.expected[i].second) { EXPECT_EQ(messages[i].libraryHash, libraryHash()) << c.name; }
            // All adds and removals of one resync share a sync ID. Type 8 is left out because no
            // sync ID is read from it.
            if (messages[i].type != 8) { EXPECT_EQ(messages[i].syncID, messages[0].syncID) << c.name; }
        }
    }
    EXPECT_TRUE(log().contains("Warning: ReSync: no pass with unique ID MISSING in the database; not sending it"));

    // While dropping, on a standalone watch: nothing goes, the completion comes at once, the resync ID stays.
    for (bool standalone : {false, true}) {
        if (standalone) setStandalone(true);
        else agent->_openDropWindow();
        const auto resyncID = agent->lastKnownResyncID();
        bool completed = false;
        road().resyncPassUniqueIDUpdatesAndRemovals({"A"}, {}, 99, [&] { completed = true; });
        // Checked before the queue is drained, because a refused resync completes within the call
        // itself and not through the work queue.
        EXPECT_TRUE(completed);
        runUntilIdle();
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(agent->lastKnownResyncID(), resyncID);
        agent->_stopDroppingQLXMessages();
        runUntilIdle();
        // Discards whatever ending the drop window caused to be sent, so that the next round
        // starts with nothing pending.
        sent();
    }
}

TEST_F(PassSyncRoadTest, AFullSyncRebuildsTheDatabaseAndResendsItWithTheCatalogEvenIfKeptBefore) {
    start();
    // In the database but not in the library, so it survives only if the full sync fails to
    // rebuild the database from the library.
    ASSERT_TRUE(database()->savePassIsLocalPass(makePass("STALE", "1"), false));
    QKPassLibrary::sharedInstance()._setPasses({makePass("A", "1"), makePass("B", "1")});
    // The catalog was accepted once already (say its message failed): the full sync still carries it.
    QKPassLibrary::sharedInstance().setCatalog(QKCatalog::initWithGroups({{"A"}, {"B"}}));
    // Makes the agent take in the catalog beforehand, so a sync that sent the catalog only when it
    // had changed would now leave it out.
    agent->fetchCatalogIfChanged([](std::shared_ptr<QKCatalog>) {});
    runUntilIdle();
    road().doFullSyncWithResyncID(3u);
    runUntilIdle();
    EXPECT_FALSE(database()->passForUniqueID("STALE"));
    auto messages = sent();
    // One add for each library pass and no removal for STALE: a full sync replaces the database
    // contents without sending removals for what it dropped.
    ASSERT_EQ(messages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(messages[i].type, 1);
        EXPECT_EQ(messages[i].resyncID, 3u);
        // The library hash and the catalog both travel on the last message only.
        EXPECT_EQ(messages[i].libraryHash.has_value(), i == 1);
        EXPECT_EQ(messages[i].hasCatalog, i == 1);
    }
    EXPECT_EQ(agent->lastKnownResyncID(), 3u);
    EXPECT_TRUE(log().contains("Notice: Notifying paired sync coordinator that full sync did complete sending"));
    EXPECT_FALSE(log().contains("No added passes"));
}

TEST_F(PassSyncRoadTest, AFullSyncWithoutACatalogLeavesNoneKeptAcrossARestart) {
    start();
    QKPassLibrary::sharedInstance().setCatalog(QKCatalog::initWithGroups({{"A"}}));
    agent->fetchCatalogIfChanged([](std::shared_ptr<QKCatalog>) {});
    runUntilIdle();
    const std::string archive = QAFCompanionCatalogManager::init()->archiveFileName();
    // Proves that there was a kept catalog to begin with, without which the check for its absence
    // further down would mean nothing.
    ASSERT_TRUE(fileExists(archive));

    QKPassLibrary::sharedInstance().setCatalog(nullptr);
    QKPassLibrary::sharedInstance()._setPasses({makePass("A", "1")});
    road().doFullSyncWithResyncID(std::nullopt);
    runUntilIdle();
    auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].hasCatalog);
    EXPECT_FALSE(fileExists(archive));
    // A newly made manager has nothing in memory and can know only what was kept on disk, so it
    // shows what the agent would find after a restart.
    EXPECT_FALSE(QAFCompanionCatalogManager::init()->currentCatalog());
}

// Compares the database with the library. NEW exists only in the library, OLD only in the
// database, and EDITED in both with different content, so one sync covers an add, an update and a
// removal.
TEST_F(PassSyncRoadTest, AnIncrementalSyncSendsWhatWasMissedUnderOneSyncID) {
    start();
    ASSERT_TRUE(database()->savePassIsLocalPass(makePass("OLD", "1"), false));
    ASSERT_TRUE(database()->savePassIsLocalPass(makePass("EDITED", "1"), false));
    QKPassLibrary::sharedInstance()._setPasses({makePass("EDITED", "2"), makePass("NEW", "1")});
    road().doSync();
    runUntilIdle();
    for (const char* line : {"Warning: found missed pass to add NEW", "Warning: found missed pass to update EDITED",
                             "Warning: found missed pass to remove OLD",
                             "Notice: Notifying paired sync coordinator that incremental sync did complete sending"})
        EXPECT_TRUE(log().contains(line)) << line;
    EXPECT_FALSE(log().contains("No changes"));
    auto messages = sent();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, 1);
    EXPECT_EQ(messages[1].type, 2);
    EXPECT_EQ(messages[2].type, 3);
    // The first half requires an ID to be there, as two empty ones would also compare equal. The
    // update in between is not compared because sent() reads no sync ID from type 2.
    EXPECT_TRUE(messages[0].syncID && messages[0].syncID == messages[2].syncID);
    EXPECT_EQ(agent->workQueue()->pendingCount(), 0u);

    // Nothing missed: nothing sent, the session ends at once.
    log().clear();
    // The first sync has brought the database level with the library, so the same call now finds
    // no difference and sends nothing.
    road().doSync();
    runUntilIdle();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(log().contains("Notice: No changes; notifying paired sync coordinator that incremental sync is complete"));
}

TEST_F(PassSyncRoadTest, TheCandidateCheckReportsOnlyAChangedAnswer) {
    start();
    log().clear();
    QKPassLibrary::sharedInstance()._setRelevantPassUniqueIDs({"A"});
    int completions = 0;
    // Both checks complete, but only the first changes the stored answer, from no candidates to
    // some. The second finds the same answer, so the change is logged once.
    for (int i = 0; i < 2; ++i) road().checkHasCandidateRelevantPasses([&] { ++completions; });
    runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(road().hasCandidateRelevantPasses());
    EXPECT_EQ(log().count("Notice: Relevant passes changed (notification (null)), fetching..."), 1u);
}

// MARK: - Single changes

TEST_F(PassSyncRoadTest, SingleChangesStoreAndSendEachWithItsOwnHash) {
    start();
    auto pass = makePass("P", "1");
    bool done = false;
    road().handleAddAndSendToTrovikForPass(pass, 11u, [&] { done = true; });
    runUntilIdle();
    EXPECT_TRUE(done);
    // No screen size is set in this test, which makes this error part of the normal path; the add
    // is saved and sent all the same.
    EXPECT_TRUE(log().contains("Error: Adding pass to database, but have no screen size for scaling assets!"));
    ASSERT_TRUE(database()->passForUniqueID("P"));
    auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, 1);
    EXPECT_EQ(messages[0].syncID, 11u);
    EXPECT_EQ(messages[0].libraryHash, libraryHash());
    EXPECT_TRUE(log().contains("Notice: Sending add to trovik; pass P, new library hash "));

    // Two updates in a row: each message carries the hash taken right after its own save.
    road().handleUpdateAndSendToTrovikForPass(makePass("P", "2"), std::nullopt, nullptr);
    // Queued before the first update has run. If the hash were read only after both saves, the two
    // messages would carry the same one and the inequality below would fail.
    road().handleUpdateAndSendToTrovikForPass(makePass("P", "3"), std::nullopt, nullptr);
    runUntilIdle();
    messages = sent();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].libraryHash, messages[1].libraryHash);
    // Only the later hash still matches the database; the first describes a state that the second
    // save has replaced.
    EXPECT_EQ(messages[1].libraryHash, libraryHash());
    EXPECT_TRUE(log().contains("Notice: Sending update to trovik; previous pass hash "));
    EXPECT_TRUE(log().contains(", new pass P, new library hash "));

    // A removal: out of the database, then sent with the hash without it.
    road().handleRemovalAndSendToTrovikForPassWithUniqueID("P", std::nullopt, nullptr);
    runUntilIdle();
    EXPECT_FALSE(database()->passForUniqueID("P"));
    messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, 3);
    EXPECT_EQ(messages[0].uniqueID, "P");

    // A card's sends are noted in the payment log too.
    auto card = QKPaymentPass::init();
    card->uniqueID = "CARD";
    card->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"strip.txt", KQData{1}}}));
    road().handleAddAndSendToTrovikForPass(card, std::nullopt, nullptr);
    // Drained so that the card is stored and its add is sent before the update of the same card
    // begins.
    runUntilIdle();
    road().handleUpdateAndSendToTrovikForPass(card, std::nullopt, nullptr);
    runUntilIdle();
    EXPECT_TRUE(log().contains("Notice: Sending add for payment pass ID CARD to trovik"));
    EXPECT_TRUE(log().contains("Notice: Sending update for payment pass ID CARD to trovik"));
}

TEST_F(PassSyncRoadTest, TheDropWindowKeepsTheDatabaseAndAStandaloneWatchGetsNoMessages) {
    start();
    agent->_openDropWindow();
    // Counts across both halves of the test: a dropped change and a change kept from a standalone
    // watch must each still call their completion, which makes three in all.
    int completions = 0;
    road().handleAddAndSendToTrovikForPass(makePass("P", "1"), std::nullopt, [&] { ++completions; });
    runUntilIdle();
    // In the drop window the add is left out of the database too. Storing it would make the
    // database claim a pass the watch never got, and a later sync would not see it as missed.
    EXPECT_FALSE(database()->passForUniqueID("P"));
    agent->_stopDroppingQLXMessages();
    runUntilIdle();
    sent();

    setStandalone(true);
    road().handleAddAndSendToTrovikForPass(makePass("Q", "1"), std::nullopt, [&] { ++completions; });
    runUntilIdle();
    // On a standalone watch only the message is held back: the database goes on following adds and
    // removals.
    EXPECT_TRUE(database()->passForUniqueID("Q"));
    road().handleRemovalAndSendToTrovikForPassWithUniqueID("Q", std::nullopt, [&] { ++completions; });
    runUntilIdle();
    EXPECT_FALSE(database()->passForUniqueID("Q"));
    EXPECT_EQ(completions, 3);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(log().contains("Notice: Paired device is standalone; not sending add to trovik using legacy code path"));
}

TEST_F(PassSyncRoadTest, LibraryNotificationsRunTheirOperationThenAnIncrementalSync) {
    start();
    auto payment = QKPaymentPass::init();
    payment->uniqueID = "PAY";
    payment->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"strip.txt", KQData{1}}}));
    // The library is filled before the notices are handed over, because a notice carries only an
    // ID and the pass itself has to be found in the library.
    QKPassLibrary::sharedInstance()._setPasses({makePass("NEW", "1"), payment});
    QAFStandInClearJournal();
    for (const char* id : {"NEW", "PAY"})
        road().handleCompanionPassLibraryChanged(
            libraryNotice(QKPassLibraryDidAddPassNotification, id));
    runUntilIdle();
    auto messages = sent();
    // PAY is a payment card and is not saved to the watch database, so only NEW is sent.
    ASSERT_EQ(messages.size(), 1u);  // the add; the syncs that follow find nothing missed
    EXPECT_EQ(messages[0].uniqueID, "NEW");
    // Each notice asks for its own sync, even the one whose pass was not saved.
    EXPECT_EQ(log().count("Notice: Sync requested"), 2u);
    EXPECT_TRUE(log().contains("Notice: Not saving pass ID PAY"));
    // A card's setup reminder, as seconds from now to its start (none: -1).
    auto reminderIn = [](const std::string& id) {
        // The task is looked up under a name built from the card's ID, so each card has one
        // reminder of its own and a new date for it is seen under the same name.
        auto reminder = QAWBackgroundTaskCopyTask("QAWSetupReminders", "companion-" + id);
        if (!reminder || !reminder->startDate()) return -1.0;
        // The exact comparisons with 300 need KQDate::now() to give the same time here as when the
        // reminder was set, so nothing between may move the clock.
        return reminder->startDate()->timeIntervalSinceReferenceDate() - KQDate::now().timeIntervalSinceReferenceDate();
    };
    // The activated payment card the watch lacks gets its setup reminder in five minutes.
    EXPECT_DOUBLE_EQ(reminderIn("PAY"), 300);

    // A card still waiting for verification gets its reminder at the far end; activated by a later update,
    // the reminder moves to five minutes.
    auto waiting = QKPaymentPass::init();
    waiting->uniqueID = "LATER";
    // State 1 is a card awaiting verification and 0 an activated one. PAY leaves the field alone
    // and is treated as activated.
    waiting->activationState = 1;
    QKPassLibrary::sharedInstance()._setPasses({makePass("NEW", "1"), payment, waiting});
    road().handleCompanionPassLibraryChanged(libraryNotice(QKPassLibraryDidAddPassNotification, "LATER"));
    runUntilIdle();
    // The far end is the latest start date the task system permits, so the reminder exists but
    // stays out of the way until the card is activated.
    EXPECT_DOUBLE_EQ(reminderIn("LATER"), QAWBackgroundTask::maximumLegalStartDate().timeIntervalSinceReferenceDate() -
                                              KQDate::now().timeIntervalSinceReferenceDate());
    waiting->activationState = 0;
    QKPassLibrary::sharedInstance()._setPasses({makePass("NEW", "1"), payment, waiting});
    road().handleCompanionPassLibraryChanged(libraryNotice(QKPassLibraryDidUpdatePassNotification, "LATER"));
    runUntilIdle();
    // The existing reminder is brought forward by the update notice; the card did not have to be
    // added again.
    EXPECT_DOUBLE_EQ(reminderIn("LATER"), 300);

    // In the drop window nothing is logged; under a restriction only the notice.
    log().clear();
    agent->_openDropWindow();
    road().handleCompanionPassLibraryChanged(libraryNotice(QKPassLibraryDidAddPassNotification, "X"));
    EXPECT_FALSE(log().contains("Companion pass library changed"));
    agent->_stopDroppingQLXMessages();
    runUntilIdle();
    int token = KQKelpra::registerCheck(XTYLastSyncSwitchIDNotification);
    // The state is set before the notification is posted, so that an observer woken by the post
    // already reads the syncing value.
    KQKelpra::setState(token, XTYLastSyncSwitchIDSyncing);
    KQKelpra::cancel(token);
    KQKelpra::post(XTYLastSyncSwitchIDNotification);
    runUntilIdle();
    // Cleared after the restriction has taken hold, so the checks below see only what the handler
    // logs while it is in force.
    log().clear();
    road().handleCompanionPassLibraryChanged(libraryNotice(QKPassLibraryDidAddPassNotification, "X"));
    runUntilIdle();
    EXPECT_TRUE(log().contains("Notice: Paired sync restriction in place...suppressing library changed notification"));
    // Neither the single operation nor the sync that normally follows it is started under the
    // restriction; only the suppression itself is logged.
    EXPECT_FALSE(log().contains("Pass add with ID"));
    EXPECT_FALSE(log().contains("Sync requested"));
}

TEST_F(PassSyncRoadTest, APaymentDatabaseChangeBroadcastsWhenAskedOrWhenSomethingChanged) {
    start();
    for (bool unconditionally : {false, true}) {
        KQDistributedNotificationTesting::posts();
        // Earlier posts stay in the list, so the difference between two counts is what this call
        // added.
        const size_t before = KQDistributedNotificationTesting::posts().size();
        road().handleCompanionPaymentPassDatabaseChangedBroadcastUnconditionally(unconditionally);
        runUntilIdle();
        // Nothing in the watch database changes here, so without the flag there is no reason to
        // broadcast and the count stays the same; with it exactly one post goes out.
        EXPECT_EQ(KQDistributedNotificationTesting::posts().size() - before, unconditionally ? 1u : 0u) << unconditionally;
    }
    // The database's own change notice always tells the clients, even when the watch database is unchanged.
    const size_t before = KQDistributedNotificationTesting::posts().size();
    // Sent through the notification centre with the agent's own payment database as the sender, so
    // this also covers the observer and not just the handler called directly above.
    KQNotificationCenter::defaultCenter().postNotificationName(QAWCompanionPaymentPassDatabaseChangedNotification,
                                                               agent->companionPaymentPassDatabase().get());
    runUntilIdle();
    EXPECT_EQ(KQDistributedNotificationTesting::posts().size() - before, 1u);
    EXPECT_TRUE(log().contains("Notice: Companion payment pass database changed: "));
    EXPECT_TRUE(log().contains("Notice: Payment pass directory changed (broadcast unconditionally = 1)"));
}

// MARK: - The watch's requests

TEST_F(PassSyncRoadTest, TheWatchsDeleteAndAddReachTheLibraryOnlyForSoundInput) {
    start();
    QKPassLibrary::sharedInstance()._setPasses({makePass("KEEP", "1")});
    auto remove = [&](const std::string& id) {
        // Goes through the encoded request, as a message from the watch would, so the handler's
        // decoding is covered as well. The 6 is the message type of a delete and the 10 further
        // down that of an add.
        auto request = QAFProtoTrovikInitiatedDeletePassRequest::init();
        request->setPassID(id);
        road().handleTrovikInitiatedDeletePassRequest(QLXProtobuf::initWithProtobufData(request->data(), 6, false));
        runUntilIdle();
    };
    // An ID containing path parts must not be resolved to the pass it points at, so KEEP has to be
    // still there afterwards. The plain ID then removes it, which shows that the request itself
    // works.
    remove("../KEEP");
    EXPECT_TRUE(QKPassLibrary::sharedInstance().passWithUniqueID("KEEP"));
    remove("KEEP");
    EXPECT_FALSE(QKPassLibrary::sharedInstance().passWithUniqueID("KEEP"));

    // These two bytes do not form a readable request. The error is logged within the call, before
    // any queue is drained.
    road().handleTrovikInitiatedAddPassRequest(QLXProtobuf::initWithProtobufData(KQData{0xff, 0x01}, 10, false));
    EXPECT_TRUE(log().contains("Error: Unable to create pass from data: "));
    auto add = QAFProtoTrovikInitiatedAddPassRequest::init();
    auto pass = makePass("W", "1");
    pass->passTypeIdentifier = "pass.x";
    add->setPassData(pass->archiveData());
    // The same encoded request arrives twice, as a repeated message would, and must not leave two
    // copies in the library.
    for (int i = 0; i < 2; ++i)
        road().handleTrovikInitiatedAddPassRequest(QLXProtobuf::initWithProtobufData(add->data(), 10, false));
    runUntilIdle();
    // KEEP was deleted earlier, so the one pass left is W.
    EXPECT_EQ(QKPassLibrary::sharedInstance().passes().size(), 1u);  // the second replaced the first
}

// MARK: - Paired-sync sessions

TEST_F(PassSyncRoadTest, AFullSessionOnAnEmptyPhoneEndsAtOnceAndALiftedLimitPushSyncsOnce) {
    start();
    auto coordinator = XTYTestCoordinator::initWithServiceName(QAFCompanionAgentTwinSyncServiceName);
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    // With no passes to send, the sending is reported complete while the session is still being
    // begun, so that event comes before the answer to the begin.
    EXPECT_EQ(coordinator->events(), (std::vector<std::string>{"sending complete", "begin YES"}));
    auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    // An empty library still has a hash, and the session sends it by itself so that the watch can
    // compare its own state.
    EXPECT_EQ(messages[0].type, 8);

    // Limit push, then none: one incremental sync; none again: the deferred work only.
    log().clear();
    // The restriction sets the limit-push flag. Lifting it with index 1 starts one sync and clears
    // the flag; lifting again with index 2 finds the flag already clear and starts none, which
    // leaves the single sync request counted at the end.
    coordinator->publishRestriction();
    runUntilIdle();
    EXPECT_TRUE(agent->wasLimitPush());
    coordinator->liftRestrictionWithSwitchIndex(1);
    runUntilIdle();
    EXPECT_FALSE(agent->wasLimitPush());
    coordinator->liftRestrictionWithSwitchIndex(2);
    runUntilIdle();
    EXPECT_EQ(log().count("Notice: Sync requested"), 1u);
}

}  // namespace
