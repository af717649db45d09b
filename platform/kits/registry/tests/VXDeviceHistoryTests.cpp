/*
 * Exercises the history of a device collection, the file it is kept in, and the store for secure
 * properties. The history tests apply activation diffs and watch two counters: the switch index
 * moves when the active device changes, the next index when a diff changes anything at all. The
 * file tests write through the history helpers, reload, and compare with the object still in
 * memory.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFileHistoryHelpers.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The leading star unwraps the parse result, so these literals must stay well-formed UUIDs.
const KQUUID kA = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000A");
const KQUUID kB = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000B");

// Makes a one-device diff that turns the device on or off. The fixed date 1.0 goes into the
// device's own properties; the switch dates checked below come from the second argument of
// applyDiff.
std::shared_ptr<VXDeviceCollectionDiff> activate(const KQUUID& id, bool active) {
    return VXDeviceCollectionDiff::initWithDevice(id, VXMutableDevice::diffsToActivate(active, KQDate(1.0)),
                                                  VXDiffChangeType::Add);
}

class VXDeviceHistoryTests : public KQTestEnvironment {};

TEST_F(VXDeviceHistoryTests, EachChangeOfTheActiveDeviceTakesTheNextSwitchIndex) {
    auto history = VXDeviceCollectionHistory::init();
    EXPECT_EQ(history->switchIndex(), 0u);

    ASSERT_TRUE(history->applyDiff(*activate(kA, true), KQDate(100.0)));
    EXPECT_EQ(history->switchIndex(), 1u);
    // A change that leaves the active device alone takes no index.
    history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(
        kA, {{VXDevicePropertyName, VXDevicePropertyDiffType::setValue("A")}}, VXDiffChangeType::Add));
    EXPECT_EQ(history->switchIndex(), 1u);

    // Switching in one diff: B on, A off.
    VXDeviceDiffs both;
    // Both entries travel in one diff, so the handover counts as one switch, 1 to 2, rather than
    // an off followed by an on.
    both[kA] = activate(kA, false)->diffs().at(kA);
    both[kB] = activate(kB, true)->diffs().at(kB);
    history->applyDiff(*VXDeviceCollectionDiff::initWithDiffs(both), KQDate(200.0));
    EXPECT_EQ(history->switchIndex(), 2u);
    history->applyDiff(*activate(kB, false), KQDate(300.0));
    EXPECT_EQ(history->switchIndex(), 3u);

    struct Expected {
        uint32_t index;
        std::optional<KQUUID> id;
        std::optional<KQDate> date;
    };
    // Index 3 has a date but no device, which marks a recorded switch to none. Indexes 0 and 9
    // were not assigned and give neither.
    for (const auto& e : {Expected{1, kA, KQDate(100.0)}, Expected{2, kB, KQDate(200.0)},
                          Expected{3, std::nullopt, KQDate(300.0)}, Expected{0, std::nullopt, std::nullopt},
                          Expected{9, std::nullopt, std::nullopt}}) {
        // Declared inside the loop so that a date left by an earlier index cannot satisfy a later
        // check.
        std::optional<KQDate> date;
        EXPECT_EQ(history->deviceIDAtSwitchIndex(e.index, &date), e.id) << e.index;
        EXPECT_EQ(date, e.date) << e.index;
    }
}

TEST_F(VXDeviceHistoryTests, NextIndexCountsChangesNotAttempts) {
    auto history = VXDeviceCollectionHistory::init();
    history->applyDiff(*activate(kA, true));
    history->applyDiff(*activate(kA, true));  // changes nothing
    // Removing a device that was not there applies nothing and returns null, so of the three
    // attempts so far only the first took an index.
    EXPECT_FALSE(history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(kB, {}, VXDiffChangeType::Remove)));
    EXPECT_EQ(history->nextIndex(), 1u);
    history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(kA, {}, VXDiffChangeType::Remove));
    EXPECT_EQ(history->nextIndex(), 2u);
    // Removing the active device is a switch to none.
    EXPECT_EQ(history->switchIndex(), 2u);
}

TEST_F(VXDeviceHistoryTests, HistoryRoundTripsThroughItsFile) {
    auto history = VXDeviceCollectionHistory::init();
    // Three switches result: 1 to A, 2 to none, 3 to B. The middle one checks that a switch
    // without a device survives the file.
    history->applyDiff(*activate(kA, true), KQDate(10.0));
    history->applyDiff(*activate(kA, false), KQDate(20.0));
    history->applyDiff(*activate(kB, true), KQDate(30.0));
    ASSERT_TRUE(VXDataFileHistoryHelpers::archiveDeviceHistory(history));

    const std::string path = VXDataFilePaths::pathToVeskaRegistryHistoryFile();
    // Readable before the first unlock.
    EXPECT_EQ(KQFileManager::defaultManager()->protectionClassOfItemAtPath(path), std::string("none"));
    KQErrorRef error;
    auto loaded = VXDataFileHistoryHelpers::unarchiveDeviceHistory(&error);
    ASSERT_TRUE(loaded) << (error ? error->description() : "");
    EXPECT_TRUE(loaded->isEqual(*history));
    EXPECT_EQ(loaded->deviceCollection()->activeDeviceID(), kB);
    std::optional<KQDate> date;
    EXPECT_EQ(loaded->deviceIDAtSwitchIndex(3, &date), kB);
    EXPECT_EQ(date, KQDate(30.0));
    EXPECT_EQ(loaded->deviceIDAtSwitchIndex(2, &date), std::nullopt);
    EXPECT_EQ(date, KQDate(20.0));
    // The reloaded history keeps counting from where it was.
    loaded->applyDiff(*activate(kB, false));
    // The original history does not see the change made to the loaded one: it stays at 3 while the
    // loaded one reaches 4.
    EXPECT_EQ(loaded->switchIndex(), history->switchIndex() + 1);
}

TEST_F(VXDeviceHistoryTests, MissingAndCorruptFilesAreToldApart) {
    KQErrorRef error;
    // Both a missing and a corrupt file return null; the error alone tells them apart, and here it
    // must stay unset.
    EXPECT_FALSE(VXDataFileHistoryHelpers::unarchiveDeviceHistory(&error));
    EXPECT_FALSE(error);

    const std::string path = VXDataFilePaths::pathToVeskaRegistryHistoryFile();
    // The empty string covers a file that exists with zero bytes, which counts as corrupt and not
    // as missing.
    for (const std::string& contents : {std::string("not an archive"), std::string()}) {
        writeFile(path, contents);
        EXPECT_FALSE(VXDataFileHistoryHelpers::unarchiveDeviceHistory(&error));
        ASSERT_TRUE(error) << "contents: '" << contents << "'";
    }
    EXPECT_TRUE(log().contains("Corrupt file"));

    // An archive of something else is corrupt too, not a crash.
    ASSERT_TRUE(VXDataFileHistoryHelpers::archiveSecureProperties(VXSecureDevicePropertyStore::init()));
    auto manager = KQFileManager::defaultManager();
    // Clears the contents left by the loop, then puts a well-formed archive with the wrong root
    // object at the history path.
    manager->removeItemAtPath(path);
    ASSERT_TRUE(manager->copyItemAtPath(VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile(), path));
    EXPECT_FALSE(VXDataFileHistoryHelpers::unarchiveDeviceHistory(&error));
    EXPECT_TRUE(error);

    // Moving aside frees the path for a new file and keeps the old one under the added suffix.
    EXPECT_TRUE(VXDataFileHistoryHelpers::moveAsideCorruptFile(path));
    EXPECT_FALSE(manager->fileExistsAtPath(path));
    EXPECT_TRUE(manager->fileExistsAtPath(path + ".corrupt"));
}

TEST_F(VXDeviceHistoryTests, SecureStoreKeepsValuesByIDAndRoundTrips) {
    auto store = VXSecureDevicePropertyStore::init();
    auto serial = store->storeSecureProperty("C02-SERIAL");
    auto seed = store->storeSecureProperty(KQData{1, 2, 3});
    // A nil value is refused: no ID is issued for it.
    EXPECT_FALSE(store->storeSecureProperty(KQValue()));
    ASSERT_TRUE(serial && seed);
    EXPECT_FALSE(serial->isEqual(*seed));
    EXPECT_EQ(store->securePropertyForID(*serial), KQValue("C02-SERIAL"));
    EXPECT_TRUE(store->securePropertyForID(*VXSecureDevicePropertyID::init()).isNil());
    // An ID is swapped for its stored value, while a value that is not an ID passes through
    // unchanged, so callers may resolve any property without checking its type first.
    EXPECT_EQ(store->resolve(KQValue(serial)), KQValue("C02-SERIAL"));
    EXPECT_EQ(store->resolve(KQValue("plain")), KQValue("plain"));

    // Of the three keys, one is known, one is an ID without a value and one is no ID at all; the
    // last two are skipped, not reported.
    KQDictionary some = store->securePropertiesForIDs(KQSet{KQValue(serial), KQValue(VXSecureDevicePropertyID::init()), "junk"});
    EXPECT_EQ(some.count(), 1u);
    // A second ID object built from the same UUID must find the entry, so IDs have to compare by
    // UUID and not by identity.
    EXPECT_EQ(some.get(KQValue(VXSecureDevicePropertyID::initWithUUID(serial->uuid()))), KQValue("C02-SERIAL"));
    // Descriptions can end up in logs, so the stored value must not appear in them.
    EXPECT_EQ(store->description().find("C02-SERIAL"), std::string::npos);

    ASSERT_TRUE(VXDataFileHistoryHelpers::archiveSecureProperties(store));
    // Stricter than the history file: this one cannot be read after a restart until the user has
    // unlocked the device once.
    EXPECT_EQ(KQFileManager::defaultManager()->protectionClassOfItemAtPath(
                  VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile()),
              std::string("completeUntilFirstUserAuthentication"));
    auto loaded = VXDataFileHistoryHelpers::unarchiveSecureProperties();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isEqual(*store));
    EXPECT_EQ(loaded->securePropertyForID(*seed), KQValue(KQData{1, 2, 3}));
}

}  // namespace
