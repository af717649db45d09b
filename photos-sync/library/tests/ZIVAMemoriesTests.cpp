#include <gtest/gtest.h>

#include <set>

#include "photos-sync/library/tests/ZIVATestDaemon.h"

#include "photos-sync/library/ZIVAMemories.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

using CountingDaemon = ZIVACountingDaemon;

constexpr double kDay = 86400;

class ZIVAMemoriesTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        VXPairedDeviceRegistry::sharedInstance();
        runUntilIdle();
        daemon = std::make_shared<CountingDaemon>();
    }
    void supports(std::set<std::string> capabilities) {
        registry->setCapabilities(watch, capabilities);
        runUntilIdle();
    }
    // A memory of `photos` photos "<name>0"… (created in that order), created `daysAgo` days ago.
    static std::string memory(const std::string& name, double score, double daysAgo, int photos = 3,
                              std::optional<std::string> key = std::nullopt) {
        std::vector<std::string> uuids;
        for (int i = 0; i < photos; ++i) {
            PXAssetProperties p;
            p.uuid = name + std::to_string(i);
            p.creationDate = KQDate(1000 + i);
            PXPhotoLibraryTesting::addAsset(p);
            uuids.push_back(p.uuid);
        }
        PXMemoryProperties m;
        m.score = score;
        m.creationDate = KQDate(KQDate::now().timeIntervalSinceReferenceDate() - daysAgo * kDay);
        m.keyAssetUUID = key;
        return PXPhotoLibraryTesting::addMemory(name, "Title " + name, uuids, m, "Sub " + name);
    }
    static KQValue history() { return ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference()->value(); }
    static void setHistory(const std::vector<std::pair<std::string, double>>& entries) {
        KQArray list;
        double now = KQDate::now().timeIntervalSince1970();
        for (const auto& [id, age] : entries) list.add(KQDictionary{{"localIdentifier", id}, {"timestamp", now - age}});
        ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference()->setValue(list);
    }
    static std::vector<std::string> historyIDs() {
        std::vector<std::string> out;
        for (const auto& item : readHistoryList().value_or(std::vector<_HistoryItemRef>{})) out.push_back(item->localIdentifier().stringValue());
        return out;
    }
    static std::vector<double> historyAges() {
        std::vector<double> out;
        for (const auto& item : readHistoryList().value_or(std::vector<_HistoryItemRef>{}))
            out.push_back(KQDate::now().timeIntervalSinceReferenceDate() - item->timestamp().timeIntervalSinceReferenceDate());
        return out;
    }
    static std::string picked() {
        auto m = ZIVAFetchPhotosFaceMemory();
        return m ? PXObject::uuidFromLocalIdentifier(m->localIdentifier()) : "none";
    }
    static std::string id(const std::string& name) { return PXAssetCollection::localIdentifierWithUUID(name); }
    std::shared_ptr<CountingDaemon> daemon;
};

TEST_F(ZIVAMemoriesTest, TheNewestGreatMemoryIsShownFirstAndAWeekLaterTheNextOne) {
    memory("old", 0.9, 3);
    memory("mid", 0.7, 2);
    memory("new", 0.6, 1);
    memory("dull", 0.1, 0);  // not great
    EXPECT_EQ(picked(), "new");
    EXPECT_EQ(historyIDs(), (std::vector<std::string>{id("new")}));
    EXPECT_EQ(historyAges(), (std::vector<double>{0}));
    EXPECT_TRUE(log().contains("pickGreatMemory: there's a new great memory: " + id("new")));

    // A week on the same memory keeps it; a second more moves to any great memory not yet shown.
    struct Case {
        double headAge;
        std::set<std::string> allowed;
    };
    for (const auto& c : std::vector<Case>{{604800, {"new"}}, {604801, {"mid", "old"}}}) {
        setHistory({{id("new"), c.headAge}});
        KQKelpraTesting::clearPostedNames();
        const std::string shown = picked();
        EXPECT_TRUE(c.allowed.count(shown)) << c.headAge << " " << shown;
        std::vector<std::string> ids{id(shown)};
        if (shown != "new") ids.push_back(id("new"));
        EXPECT_EQ(historyIDs(), ids) << c.headAge;
        // Unchanged and nothing dropped: nothing is written.
        EXPECT_EQ(KQKelpraTesting::postedNames().empty(), shown == "new") << c.headAge;
    }
}

TEST_F(ZIVAMemoriesTest, RotationTakesTheOldestEntryWhenEveryGreatMemoryWasShownAndOldEntriesExpire) {
    memory("a", 0.9, 3);
    memory("b", 0.9, 2);
    setHistory({{id("b"), 8 * kDay}, {id("a"), 9 * kDay}});
    EXPECT_EQ(picked(), "a");
    EXPECT_EQ(historyIDs(), (std::vector<std::string>{id("a"), id("b")}));
    EXPECT_EQ(historyAges().front(), 0);

    // 30 days or more: dropped, and the list is written though the shown memory stays.
    setHistory({{id("b"), 1 * kDay}, {id("a"), 2592000}, {id("gone"), 1 * kDay}});
    EXPECT_EQ(picked(), "b");
    EXPECT_EQ(historyIDs(), (std::vector<std::string>{id("b")}));
    EXPECT_TRUE(log().contains("pickGreatMemory: removing memory " + id("a") + " from the history list"));

    // The newest great memory expired from the history counts as new again; an entry without a timestamp expires.
    KQArray noStamp{KQDictionary{{"localIdentifier", id("b")}}};
    ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference()->setValue(noStamp);
    EXPECT_EQ(picked(), "b");
    EXPECT_EQ(historyAges(), (std::vector<double>{0}));
}

TEST_F(ZIVAMemoriesTest, AMalformedHistoryIsLoggedAndRewrittenAndNoGreatMemoryLeavesItAlone) {
    memory("a", 0.9, 1);
    struct Case {
        KQValue stored;
        const char* line;
    };
    for (const auto& c : std::vector<Case>{{KQValue("junk"), "readHistoryList: bad preference value: "},
                                           {KQValue(KQArray{KQDictionary{{"localIdentifier", "x"}}, KQValue(int64_t(3))}),
                                            "readHistoryList: bad dictionary value in preference: 3"}}) {
        KQPreferences::sharedInstance()->setValueForKey(ZIVAGlobalPrefsDomain, ZIVAGlobalPrefsPhotosFaceMemoryHistoryListKey, c.stored);
        EXPECT_EQ(picked(), "a");
        EXPECT_TRUE(log().contains(c.line)) << c.line;
        EXPECT_EQ(historyIDs(), (std::vector<std::string>{id("a")}));
    }
    PXPhotoLibraryTesting::removeCollection(id("a"));
    KQValue before = history();
    EXPECT_EQ(picked(), "none");
    EXPECT_EQ(history(), before);
    EXPECT_TRUE(log().contains("ZIVAPhotosFaceMemory: there were no great memories"));
}

TEST_F(ZIVAMemoriesTest, ThePhotosFaceCollectionPublishesItsKeyPhotoOnlyOnAChange) {
    memory("m", 0.9, 1, 20, std::string("m7"));
    supports({ZIVAPhotosFaceMemoriesCapability});
    auto face = ZIVAPhotosFaceMemories::initWithSyncDaemon(daemon);
    EXPECT_EQ(face->collectionTarget(), 3);
    EXPECT_EQ(face->fetchResult()->count(), 15u);
    EXPECT_EQ(face->fetchResult()->firstObject()->localIdentifier(), PXAsset::localIdentifierWithUUID("m0"));
    EXPECT_EQ(ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference()->value(), KQValue(PXAsset::localIdentifierWithUUID("m7")));
    EXPECT_FALSE(face->keyAssetUUID());  // "m7" is no UUID text

    // A restart with the same key photo writes nothing.
    face.reset();
    KQKelpraTesting::clearPostedNames();
    face = ZIVAPhotosFaceMemories::initWithSyncDaemon(daemon);
    EXPECT_TRUE(KQKelpraTesting::postedNames().empty());
    EXPECT_TRUE(log().contains("ZIVAPhotosFaceMemories: Key asset id didn't change (" + PXAsset::localIdentifierWithUUID("m7") + ")"));

    // No great memory: the hourly check removes the key and asks for one sync.
    PXPhotoLibraryTesting::removeCollection(id("m"));
    runUntilIdle();
    advance(ZIVAMemoryCheckInterval);
    runUntilIdle();
    EXPECT_TRUE(ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference()->value().isNil());
    EXPECT_EQ(daemon->syncs, 1);
    EXPECT_FALSE(face->assetCollection());
}

TEST_F(ZIVAMemoriesTest, TheBestRecentMemoryTakesItsFiveOldestPhotosBehindTheCapabilityGate) {
    memory("best", 0.2, 1, 20);
    auto memories = ZIVAVerdaxaMemories::initWithSyncDaemon(daemon);
    EXPECT_FALSE(memories->assetCollection());  // no capability
    EXPECT_FALSE(memories->fetchResult());
    EXPECT_FALSE(memories->keyAssetUUID());
    supports({ZIVAVerdaxaMemoriesCapability});
    ASSERT_TRUE(memories->fetchResult());
    EXPECT_EQ(memories->fetchResult()->count(), 5u);
    EXPECT_EQ(memories->fetchResult()->lastObject()->localIdentifier(), PXAsset::localIdentifierWithUUID("best4"));
    EXPECT_EQ(memories->collectionTarget(), 2);
    EXPECT_TRUE(log().contains("Best recent memory: title: <private>, subtitle: <private>, local id: " + id("best")));

    // A newer memory: the hourly check takes it and starts a sync; with no memory at two checks, still a sync each.
    memory("newer", 0.1, 0, 0);
    advance(ZIVAMemoryCheckInterval);
    runUntilIdle();
    EXPECT_EQ(daemon->syncs, 1);
    EXPECT_EQ(memories->assetCollection()->localizedTitle(), "Title newer");
    EXPECT_FALSE(memories->fetchResult());  // an empty curated fetch
    PXPhotoLibraryTesting::removeCollection(id("newer"));
    PXPhotoLibraryTesting::removeCollection(id("best"));
    for (int check = 0; check < 2; ++check) {
        advance(ZIVAMemoryCheckInterval);
        runUntilIdle();
    }
    EXPECT_EQ(daemon->syncs, 3);
    EXPECT_TRUE(log().contains("There were no best recent memories"));
}

}  // namespace
