/*
 * Checks the sync state, a dictionary in memory backed by one file, and the conversion of photo
 * assets into legacy records. The state tests change the shared state, save or reload it, then
 * read the file directly through KQPlist, so that disk and memory are judged apart. The
 * serialization tests add an asset to the test library, run pending work, and inspect the record
 * or error handed to the completion handler. Files live under the test environment's root, and
 * log() shows which failure path was taken.
 */
#include <gtest/gtest.h>

#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "photos-sync/legacy/PXAsset+JilbrookSerialization.h"
#include "photos-sync/legacy/ZIVASyncState.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "photos-sync/support/ZIVAPairingListener.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXImageManager.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SyncStateTest : public KQTestEnvironment {
protected:
    std::string statePath() const { return ZIVASyncCacheDirectory() + "/state"; }
    KQValue stored() const { return KQPlist::read(statePath()); }
};

TEST_F(SyncStateTest, ANewStateIsEmptyAndAWriteIsABinaryListOfTheWholeDictionary) {
    auto state = ZIVASyncState::sharedState();
    EXPECT_TRUE(state->objectForKey(ZIVASyncStateDirtyBitSentKey).isNil());
    EXPECT_FALSE(state->objectForKey(ZIVASyncStateGlimraSupportedKey).boolValue());
    state->setObjectForKey(KQDate(100), ZIVASyncStateDirtyBitSentKey);
    // The file helpers take paths relative to root(), while statePath() is absolute, so the root
    // prefix is cut off.
    EXPECT_FALSE(fileExists(statePath().substr(root().size())));  // only writeToDisk stores it
    state->writeToDisk();
    // Starts as the format that is not expected, so the check for Binary passes only if read()
    // really reports it.
    KQPlistFormat format = KQPlistFormat::XML;
    EXPECT_EQ(KQPlist::read(statePath(), nullptr, &format), KQValue(KQDictionary{{ZIVASyncStateDirtyBitSentKey, KQDate(100)}}));
    EXPECT_EQ(format, KQPlistFormat::Binary);
}

TEST_F(SyncStateTest, AnXMLFileIsReadAndRewrittenAsBinaryAndAChangedDirectoryDropsUnsavedChanges) {
    auto files = KQFileManager::defaultManager();
    files->createDirectoryAtPath(ZIVASyncCacheDirectory(), true, {}, nullptr);
    // The XML file has to be in place before sharedState() is called, because the test expects the
    // state to pick it up without an explicit readFromDisk().
    KQPlist::write(KQDictionary{{ZIVASyncStateGlimraSupportedKey, true}}, statePath(), KQPlistFormat::XML);
    auto state = ZIVASyncState::sharedState();
    EXPECT_TRUE(state->objectForKey(ZIVASyncStateGlimraSupportedKey).boolValue());

    state->setObjectForKey(KQDate(5), ZIVASyncStateDirtyBitSentKey);
    // The date was set in memory only. Once runUntilIdle() has let the notification take effect,
    // the state holds what is on disk again, and the date is gone.
    KQNotificationCenter::defaultCenter().postNotificationName(ZIVASyncCacheDirectoryChangedNotification);
    runUntilIdle();
    EXPECT_TRUE(state->objectForKey(ZIVASyncStateDirtyBitSentKey).isNil());

    state->writeToDisk();
    KQPlistFormat format = KQPlistFormat::XML;
    KQPlist::read(statePath(), nullptr, &format);
    EXPECT_EQ(format, KQPlistFormat::Binary);
}

TEST_F(SyncStateTest, FailuresKeepTheLastGoodFileAndUnparsableFilesReadAsEmpty) {
    auto state = ZIVASyncState::sharedState();
    state->setObjectForKey(true, ZIVASyncStateGlimraSupportedKey);
    state->writeToDisk();
    const KQValue good = stored();

    // A failed write keeps the file and the state in memory.
    state->setObjectForKey(KQDate(7), ZIVASyncStateDirtyBitSentKey);
    // Makes just the next writeData call fail, as on a full disk. Later writes are not affected,
    // so the serialization failure below has a cause of its own.
    KQFileManagerTesting::failNextCallsWithErrno("writeData", 1, ENOSPC);
    state->writeToDisk();
    EXPECT_TRUE(log().contains("Error writing to " + statePath() + ": "));
    EXPECT_EQ(stored(), good);
    // The unsaved date survives in memory, so a later writeToDisk() can still store it.
    EXPECT_EQ(state->objectForKey(ZIVASyncStateDirtyBitSentKey), KQValue(KQDate(7)));

    // A state that does not serialise keeps the last good file too.
    state->setObjectForKey(KQValue(std::static_pointer_cast<KQObject>(ZIVALegacyAsset::init())), "Unstorable");
    state->writeToDisk();
    EXPECT_TRUE(log().contains("Error serializing: "));
    EXPECT_EQ(stored(), good);

    writeFile(statePath().substr(root().size()), std::string("not a property list"));
    // The flag was true both in memory and in the last good file. Reading it as nil afterwards
    // shows that a failed parse replaces the state with an empty one and does not keep the old
    // values.
    state->readFromDisk();
    EXPECT_TRUE(log().contains("Error reading "));
    EXPECT_TRUE(state->objectForKey(ZIVASyncStateGlimraSupportedKey).isNil());
}

class LegacySerializationTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        writeFile("/photos/p.jpg", ziva_test::jpeg(1000, 800));
    }
    // What the completion handler delivered. The call count lets serialize() catch a handler that
    // runs twice or not at all.
    struct Result {
        ZIVALegacyAssetRef record;
        KQErrorRef error;
        int calls = 0;
    };
    // Takes the properties by value and gives them a new UUID, so one test can pass the same
    // properties again and get a separate asset. Without an image path the asset takes the error
    // route.
    Result serialize(PXAssetProperties p, bool withImage = true) {
        p.uuid = KQUUID::random().UUIDString();
        if (withImage) p.imagePath = pathUnderRoot("/photos/p.jpg");
        PXPhotoLibraryTesting::addAsset(p);
        runUntilIdle();
        Result r;
        PXAssetSerializeAssetWithCompletionHandler(ziva_test::assetNamed(p.uuid), [&](const ZIVALegacyAssetRef& record, const KQErrorRef& error) {
            ++r.calls;
            r.record = record;
            r.error = error;
        });
        // The handler writes to the local r by reference, so it must have run before r is
        // returned.
        runUntilIdle();
        EXPECT_EQ(r.calls, 1);
        return r;
    }
};

TEST_F(LegacySerializationTest, APhotoBecomesItsRecordWithAWatchSizeJPEGAndTheDatesOfItsLastChange) {
    // Dates go in as seconds and are expected back as milliseconds: 10 becomes 10000. The
    // modification date counts only for an adjusted asset that has one; otherwise the creation
    // date stands in, which is why the unadjusted row expects 10000 and not 20000.
    struct Case {
        const char* name;
        bool adjusted;
        std::optional<double> created, modified;
        std::optional<int64_t> creationDate;
        int64_t modificationDate;
    } cases[] = {
        {"adjusted", true, 10, 20, 10000, 20000},
        {"adjusted without modification date", true, 10, std::nullopt, 10000, 10000},
        {"not adjusted", false, 10, 20, 10000, 10000},
        {"no dates", false, std::nullopt, std::nullopt, std::nullopt, -978307200000},
    };
    for (const Case& c : cases) {
        PXAssetProperties p;
        p.hasAdjustments = c.adjusted;
        if (c.created) p.creationDate = KQDate(*c.created);
        if (c.modified) p.modificationDate = KQDate(*c.modified);
        Result r = serialize(p);
        ASSERT_TRUE(r.record) << c.name;
        EXPECT_EQ(r.record->hasCreationDate(), c.creationDate.has_value()) << c.name;
        if (c.creationDate) {
            EXPECT_EQ(r.record->creationDate(), *c.creationDate) << c.name;
        }
        EXPECT_EQ(r.record->modificationDate(), c.modificationDate) << c.name;
        // For a photo that is not live the video field is left unset, which differs from being set
        // to false.
        EXPECT_FALSE(r.record->hasGlimraVideoExists()) << c.name;
        EXPECT_FALSE(r.record->hasIndex() || r.record->hasMetadata()) << c.name;
        ASSERT_TRUE(r.record->representation() && r.record->representation()->image()) << c.name;
        // The source is 1000 pixels wide, so 768 proves that the image was scaled down.
        EXPECT_EQ(GRImageSource::createWithData(*r.record->representation()->image())->pixelWidth(), 768u) << c.name;
        EXPECT_EQ(r.record->uuid()->size(), 16u);
    }
}

TEST_F(LegacySerializationTest, ALivePhotoSaysWhetherItsVideoIsHiddenAndAFailedImageGivesTheError) {
    PXAssetProperties live;
    live.mediaSubtypes = PXAssetMediaSubtypePhotoLive;
    live.livePhoto = PXLivePhotoProperties{1, 2, 0};  // not playable
    Result hidden = serialize(live);
    ASSERT_TRUE(hidden.record);
    EXPECT_TRUE(hidden.record->hasGlimraVideoExists() && hidden.record->glimraVideoExists());
    EXPECT_TRUE(hidden.record->hasGlimraVideoHidden() && hidden.record->glimraVideoHidden());
    // Only this state differs from the first run, so it alone turns the hidden flag off.
    live.livePhoto->videoComplementVisibilityState = 1;
    Result shown = serialize(live);
    EXPECT_FALSE(shown.record->glimraVideoHidden());

    Result failed = serialize(PXAssetProperties{}, false);
    EXPECT_FALSE(failed.record);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain(), PXErrorDomain);
    EXPECT_TRUE(log().contains("could not find full size image: "));
}

}  // namespace
