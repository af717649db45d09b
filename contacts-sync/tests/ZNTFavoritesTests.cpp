/*
 * Checks how the speed dial file becomes favorites messages for the watch, and what the favorites
 * manager deletes. Tests write a property list, build a sync object from it, encode that and
 * unwrap the envelope to compare the entries with the file. Contacts are matched through the
 * legacy identifiers seeded beforehand. The path of the state file is settled at its first use and
 * then kept for the whole process, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "contacts-sync/ZNTFavorites.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "contacts-sync/tests/ZNTPairedTest.h"

namespace {

class ZNTFavoritesTest : public ZNTPairedTest {
protected:
    void SetUp() override {
        // The base class sets up the paired watch first. The reset then drops a path kept from an
        // earlier test, which would point at another pairing's directory or at none.
        ZNTPairedTest::SetUp();
        kq::detail::resetFavoritesStatePath();
    }
    void TearDown() override {
        kq::detail::resetFavoritesStatePath();
        ZNTPairedTest::TearDown();
    }
    void writeSpeedDial(const KQArray& entries) {
        writeFile(ZNTSpeedDialPath, *KQPlist::dataFromValue(KQValue(entries), KQPlistFormat::XML));
    }
    static KQValue entry(int64_t uid, std::initializer_list<std::pair<const KQValue, KQValue>> more = {}) {
        KQDictionary d(more);
        // Set after the extra pairs, so uid wins even if they hold a KDUid of their own.
        d.set("KDUid", uid);
        return KQValue(d);
    }
    // Encodes the object and reads the bytes back through the envelope, so the tests see what the
    // watch would receive rather than the object's own state.
    static std::vector<std::shared_ptr<ZNTPBFavoritesEntry>> encode(const ZNTFavoritesSyncObjectRef& o,
                                                                   KQDictionary options = {}) {
        auto bytes = o->createProtobufWithOptions(options);
        EXPECT_TRUE(bytes);
        auto envelope = ZNTPBSyncObject::initWithData(*bytes);
        EXPECT_TRUE(envelope && envelope->hasFavoritesSyncObject());
        return envelope->favoritesSyncObject()->entrys();
    }
    // Favorites name their contact by number: an entry whose KDUid equals this legacy number takes
    // the contact's identifier as its guid.
    static void seedLegacy(const std::string& id, int64_t legacy) {
        auto c = PCMutableContact::initWithIdentifier(id);
        c->setLegacyIdentifier(legacy);
        PCContactStoreTesting::seedContacts({c});
    }
};

TEST_F(ZNTFavoritesTest, EntriesAreCopiedInFileOrderWithTheirContactsIdentifiers) {
    // Contacts exist for 12 and 40 but not for 99, so the middle entry shows what happens when the
    // lookup finds nothing.
    seedLegacy("found-12", 12);
    seedLegacy("found-40", 40);
    writeSpeedDial({entry(12, {{"KDIdentifier", 7}, {"EntryType", 1}, {"Property", 3}, {"Value", "+1 555"},
                                {"Name", "Ann"}, {"Label", "mobile"}, {"ActionType", "call"},
                                {"BundleIdentifier", "com.x"}}),
                    entry(99), entry(40, {{"Name", "Cy"}})});
    auto object = ZNTFavoritesSyncObject::init();
    EXPECT_EQ(object->objectIdentifier(), "None");
    EXPECT_EQ(object->description(), "<FavoritesSyncObject [12, 99, 40, -]>");
    EXPECT_EQ(ZNTFavoritesSyncObject::favoritesCount(), 3);

    // Encoding the same object twice lets the guid made up for entry 99 be compared between the
    // two runs.
    auto first = encode(object), second = encode(object);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->guid(), "found-12");
    EXPECT_EQ(first[0]->kdIdentifier(), 7);
    EXPECT_EQ(first[0]->entryType(), 1);
    EXPECT_EQ(first[0]->property(), 3);
    EXPECT_EQ(first[0]->value(), "+1 555");
    EXPECT_EQ(first[0]->name(), "Ann");
    EXPECT_EQ(first[0]->label(), "mobile");
    EXPECT_EQ(first[0]->actionType(), "call");
    EXPECT_EQ(first[0]->bundleIdentifier(), "com.x");
    // A missing contact: a fresh random guid each time; nothing carries over to the next entry.
    ASSERT_TRUE(first[1]->guid());
    EXPECT_TRUE(KQUUID::initWithUUIDString(*first[1]->guid()));
    EXPECT_NE(first[1]->guid(), second[1]->guid());
    EXPECT_FALSE(first[1]->hasName());
    // The entry before had property 3; a key absent from this entry reads as 0 instead of keeping
    // that value.
    EXPECT_EQ(first[1]->property(), 0);
    EXPECT_EQ(first[2]->guid(), "found-40");
    EXPECT_EQ(first[2]->name(), "Cy");
}

TEST_F(ZNTFavoritesTest, UntypedEntriesAreLeftOutOnlyForThirteenVWatches) {
    writeSpeedDial({entry(1, {{"EntryType", -1}}), entry(2, {{"EntryType", 0}})});
    auto object = ZNTFavoritesSyncObject::init();
    struct Case {
        std::optional<std::string> remote;
        std::vector<int32_t> types;
    };
    // The remote version must begin with 13V for the entry of type -1 to be dropped. X13V contains
    // the text but not at the start, so both entries stay, as they do when no version is known.
    // Type 0 is kept in every case.
    for (const auto& c : {Case{"13V55", {0}}, Case{"12A1", {-1, 0}}, Case{"X13V", {-1, 0}}, Case{std::nullopt, {-1, 0}}}) {
        SCOPED_TRACE(c.remote.value_or("<none>"));
        KQDictionary options;
        if (c.remote) options.set(ZNTSyncOptionRemote, *c.remote);
        std::vector<int32_t> types;
        for (const auto& e : encode(object, options)) types.push_back(e->entryType());
        EXPECT_EQ(types, c.types);
    }
}

TEST_F(ZNTFavoritesTest, AMissingOrMalformedFileGivesNoEntries) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;
    };
    // The missing case has to come first, since the later ones write the file and it stays for the
    // rest of the loop. The last case is a valid property list whose top level is a dictionary
    // instead of an array.
    for (const auto& c : {Case{"missing", std::nullopt}, Case{"garbage", "\x01\x02not a plist"},
                          Case{"not a list", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"}}) {
        SCOPED_TRACE(c.name);
        if (c.contents) writeFile(ZNTSpeedDialPath, *c.contents);
        auto object = ZNTFavoritesSyncObject::init();
        EXPECT_FALSE(object->favoritesList());
        EXPECT_EQ(ZNTFavoritesSyncObject::favoritesCount(), 0);
        EXPECT_EQ(object->description(), "<FavoritesSyncObject [-]>");
        EXPECT_TRUE(encode(object).empty());
    }
    EXPECT_TRUE(log().contains("No favorites list at"));
}

TEST_F(ZNTFavoritesTest, DeletesRemoveTheStateFileAndLeaveTheSpeedDialFile) {
    writeSpeedDial({entry(1)});
    auto manager = ZNTFavoritesSyncManager::init();
    // Deleting before any state file exists must pass quietly.
    manager->deleteReality();  // nothing there yet
    const auto path = ZNTFavoritesDiffObject::statePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, cardfile() + "/Favorites.previous");
    writeFile(*path, "x");
    manager->deleteShadow();
    EXPECT_FALSE(fileExists(*path));
    EXPECT_TRUE(fileExists(ZNTSpeedDialPath));
}

TEST_F(ZNTFavoritesTest, WithNoWatchAtTheFirstUseNothingIsEverRemoved) {
    registry->setActiveDevice(std::nullopt);
    // This call is the first use, and its empty result is what gets kept. Bringing the watch back
    // on the next line does not change it, so deleteShadow has no path to remove and the file
    // written below survives.
    EXPECT_FALSE(ZNTFavoritesDiffObject::statePath());
    registry->setActiveDevice(watch);
    const std::string file = cardfile() + "/Favorites.previous";
    writeFile(file, "x");
    ZNTFavoritesSyncManager::init()->deleteShadow();
    EXPECT_TRUE(fileExists(file));
}

}  // namespace
