/*
 * Exercises single devices, collections of devices and the diffs that change them. Most tests
 * build diffs with setProps and removeDevice, apply them, and look at the outcome through lookups,
 * observers, parseDiff or an archive round trip. The result of applyDiff matters as much as the
 * new state, since it must be empty or false when nothing really changed. Diffs computed between
 * two states are checked by applying them to the first and comparing it with the second.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The IDs sort as A, B, C; the enumeration test needs that to tell arrival order from sorted
// order.
const KQUUID kA = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000A");
const KQUUID kB = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000B");
const KQUUID kC = *KQUUID::initWithUUIDString("00000000-0000-0000-0000-00000000000C");
constexpr const char* kMigrationCapability = "119C9267-C24D-4FC3-8FE9-2D394943F2E6";

// Turns a plain dictionary into a diff for one device, with one set-value entry per key. It cannot
// express the removal of a property; tests that need that build the entry by hand.
std::shared_ptr<VXDeviceCollectionDiff> setProps(const KQUUID& id, KQDictionary values,
                                                 VXDiffChangeType type = VXDiffChangeType::Update) {
    VXDevicePropertyDiffs diffs;
    for (const auto& [key, value] : values) diffs[key.stringValue()] = VXDevicePropertyDiffType::setValue(value);
    return VXDeviceCollectionDiff::initWithDevice(id, std::move(diffs), type);
}

// The property list is empty: the change type alone carries the removal.
std::shared_ptr<VXDeviceCollectionDiff> removeDevice(const KQUUID& id) {
    return VXDeviceCollectionDiff::initWithDevice(id, {}, VXDiffChangeType::Remove);
}

// Archives the object and decodes it again with its own class as the expected root, so a test can
// compare the two. Gives null when archiving produced no data.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(object), &error);
    EXPECT_TRUE(data) << (error ? error->description() : "");
    // EXPECT records a failure but lets the function go on, so this return keeps the dereference
    // below from running on nothing. ASSERT would not compile here, because it needs a function
    // that returns void.
    if (!data) return nullptr;
    KQValue decoded = KQKeyedUnarchiver::unarchivedObjectOfClass(T::kqClass(), *data, &error);
    // The message is evaluated only if the check fails, which means error is set, so it is not
    // dereferenced while null.
    EXPECT_FALSE(error) << error->description();
    return decoded.template objectAs<T>();
}

class VXDeviceModelTests : public KQTestEnvironment {};

TEST_F(VXDeviceModelTests, SupportsCapabilityMatchesUUIDsInSetsOrArraysInAnyCase) {
    struct Case {
        const char* name;
        KQValue capabilities;
        const char* asked;
        bool expected;
    };
    const KQUUID migration = *KQUUID::initWithUUIDString(kMigrationCapability);
    // Stored capabilities may be UUID objects or text, and the question is text, so a match has to
    // compare UUIDs and not spellings. The last three rows must answer false without failing: nil,
    // a bare string even though it equals the text asked for, and text that does not parse as a
    // UUID.
    const std::vector<Case> cases = {
        {"set of UUIDs", KQSet{migration}, kMigrationCapability, true},
        {"array of lower-case strings", KQArray{"119c9267-c24d-4fc3-8fe9-2d394943f2e6"}, kMigrationCapability, true},
        {"asked in lower case", KQSet{migration}, "119c9267-c24d-4fc3-8fe9-2d394943f2e6", true},
        {"other capability only", KQSet{kA}, kMigrationCapability, false},
        {"no capabilities", KQValue(), kMigrationCapability, false},
        {"capabilities not a collection", KQValue(kMigrationCapability), kMigrationCapability, false},
        {"asked text is not a UUID", KQSet{migration}, "telephony", false},
    };
    for (const auto& c : cases) {
        auto device = VXMutableDevice::init();
        // In the nil row this leaves the property missing, as assigning nil does in the next test.
        device->setObjectForKeyedSubscript(c.capabilities, VXDevicePropertyCapabilities);
        EXPECT_EQ(device->supportsCapability(c.asked), c.expected) << c.name;
    }
}

TEST_F(VXDeviceModelTests, SubscriptGivesPresentPropertiesOnly) {
    auto device = VXMutableDevice::init();
    device->setObjectForKeyedSubscript("Watch", VXDevicePropertyName);
    device->setObjectForKeyedSubscript(KQValue::null(), VXDevicePropertyColor);
    // ASSERT stops the test here if the lookup came back empty, since the next line dereferences
    // it.
    ASSERT_TRUE(device->objectForKeyedSubscript(VXDevicePropertyName));
    EXPECT_EQ(device->objectForKeyedSubscript(VXDevicePropertyName)->value(), KQValue("Watch"));
    // The null marker is a present value, unlike a missing key.
    ASSERT_TRUE(device->objectForKeyedSubscript(VXDevicePropertyColor));
    EXPECT_TRUE(device->objectForKeyedSubscript(VXDevicePropertyColor)->value().isNull());
    EXPECT_FALSE(device->objectForKeyedSubscript(VXDevicePropertyChipID));
    // Assigning nil removes the property, whereas the null marker above was stored as a value.
    device->setObjectForKeyedSubscript(KQValue(), VXDevicePropertyName);
    EXPECT_FALSE(device->objectForKeyedSubscript(VXDevicePropertyName));
}

TEST_F(VXDeviceModelTests, DiffBuildersSetAndClearTheirProperties) {
    const KQDate date(1000.0);
    auto device = VXMutableDevice::init();
    // The three diffs touch different properties, so applied one after another they add up on the
    // same device, and each must report a change.
    EXPECT_TRUE(device->applyDiff(*VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToPair(true, date))));
    EXPECT_TRUE(device->applyDiff(*VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToActivate(true, date))));
    // Two different numbers, so that a mix-up of status code and compatibility state would show in
    // the checks below.
    EXPECT_TRUE(device->applyDiff(*VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToSetStatusCode(2, 4))));
    EXPECT_TRUE(device->isPaired());
    EXPECT_TRUE(device->isActive());
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyPairedDate), KQValue(date));
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyLastActiveDate), KQValue(date));
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyStatusCode).integerValue(), 2);
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyCompatibilityState).unsignedValue(), 4u);

    // A second date, so the inactive date checked below cannot be the one written by the first
    // round.
    const KQDate later(2000.0);
    device->applyDiff(*VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToActivate(false, later)));
    device->applyDiff(*VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToClearStatusCodeAndCompatibilityState()));
    // Unpairing clears the paired date instead of overwriting it with the later one, as the last
    // check of this test shows.
    device->applyDiff(*VXDeviceDiff::initWithDiffs(VXMutableDevice::diffsToPair(false, later)));
    EXPECT_FALSE(device->isActive());
    EXPECT_FALSE(device->isPaired());
    EXPECT_EQ(device->valueForProperty(VXDevicePropertyLastInactiveDate), KQValue(later));
    EXPECT_TRUE(device->valueForProperty(VXDevicePropertyStatusCode).isNil());
    EXPECT_TRUE(device->valueForProperty(VXDevicePropertyCompatibilityState).isNil());
    EXPECT_TRUE(device->valueForProperty(VXDevicePropertyPairedDate).isNil());
}

TEST_F(VXDeviceModelTests, ApplyingADiffReportsOnlyRealChanges) {
    auto device = VXMutableDevice::initWithProperties({{VXDevicePropertyIsPaired, true}});
    // Setting a value the device already has, and removing one it does not have, both report no
    // change.
    EXPECT_FALSE(device->applyDiff(*VXDeviceDiff::initWithDiffs({{VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(true)}})));
    EXPECT_FALSE(device->applyDiff(*VXDeviceDiff::initWithDiffs({{VXDevicePropertyName, VXDevicePropertyDiffType::remove()}})));
    // A value-less Update must not delete the property.
    EXPECT_FALSE(device->applyDiff(*VXDeviceDiff::initWithDiffs(
        {{VXDevicePropertyIsPaired, VXDevicePropertyDiffType::initWithDiff(nullptr, VXDiffChangeType::Add)}})));
    EXPECT_TRUE(device->isPaired());
    // The number 1 equals YES but is another kind of value: it is a change.
    EXPECT_TRUE(device->applyDiff(*VXDeviceDiff::initWithDiffs({{VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(1)}})));
    // Since 1 and true compare equal, only the kind of the stored value proves that it was
    // replaced.
    EXPECT_TRUE(device->valueForProperty(VXDevicePropertyIsPaired).isInteger());
}

TEST_F(VXDeviceModelTests, DiffFromTurnsOneDeviceIntoTheOther) {
    struct Case {
        const char* name;
        KQDictionary from;
        KQDictionary to;
    };
    // In the third row the name goes from W to X, color is removed and chipID 7 is added, so one
    // diff has to carry all three sorts of change. The fourth row differs only in the kind of
    // value.
    const std::vector<Case> cases = {
        {"from nothing", {}, {{"name", "W"}, {"isPaired", true}}},
        {"to nothing", {{"name", "W"}}, {}},
        {"changed, added and removed", {{"name", "W"}, {"color", 1}}, {{"name", "X"}, {"chipID", 7}}},
        {"kind change only", {{"isPaired", true}}, {{"isPaired", 1}}},
        {"equal", {{"name", "W"}}, {{"name", "W"}}},
    };
    for (const auto& c : cases) {
        auto from = VXMutableDevice::initWithProperties(c.from);
        auto to = VXDevice::initWithProperties(c.to);
        auto diffs = VXMutableDevice::diffFrom(from.get(), to.get());
        // The diff is taken before this line changes the first device; the target stays as it was
        // and serves as the expected result.
        from->applyDiff(*VXDeviceDiff::initWithDiffs(diffs));
        EXPECT_TRUE(from->isEqual(*to)) << c.name;
        // Equality does not see the difference between 1 and true, so kinds are compared
        // separately. Without this loop the kind-only row would pass even with an empty diff.
        for (const auto& [key, value] : to->properties()) {
            EXPECT_EQ(from->valueForProperty(key.stringValue()).kind(), value.kind()) << c.name;
        }
    }
    EXPECT_TRUE(VXMutableDevice::diffFrom(VXDevice::initWithProperties({{"name", "W"}}).get(),
                                          VXDevice::initWithProperties({{"name", "W"}}).get())
                    .empty());
}

TEST_F(VXDeviceModelTests, CollectionAppliesAddsUpdatesAndRemoves) {
    auto collection = VXMutableDeviceCollection::init();
    ASSERT_TRUE(collection->applyDiff(*setProps(kA, {{VXDevicePropertyName, "A"}, {VXDevicePropertyIsPaired, true}})));
    ASSERT_TRUE(collection->applyDiff(*setProps(kB, {{VXDevicePropertyName, "B"}})));
    EXPECT_EQ(collection->count(), 2u);
    // A created record carries its own pairing ID, so it survives a reload.
    EXPECT_EQ(collection->objectForKeyedSubscript(kB)->pairingID(), kB);
    // True because of A alone: B never sets the paired property, so the same call gives false once
    // A is removed below.
    EXPECT_TRUE(collection->paired());

    // Update of a known device merges; a no-op entry is left out of what took effect.
    VXDeviceDiffs diffs;
    // A one-device diff is built only to lift its entry out with at(), which lets changes to A and
    // B go into a single diff.
    diffs[kA] = setProps(kA, {{VXDevicePropertyName, "A"}}, VXDiffChangeType::Add)->diffs().at(kA);
    diffs[kB] = setProps(kB, {{VXDevicePropertyColor, 3}}, VXDiffChangeType::Add)->diffs().at(kB);
    auto applied = collection->applyDiff(*VXDeviceCollectionDiff::initWithDiffs(diffs));
    ASSERT_TRUE(applied);
    // Two entries went in, but A already has the name A, so only B's new color took effect.
    EXPECT_EQ(applied->count(), 1u);
    EXPECT_TRUE(applied->objectForKeyedSubscript(kB));
    EXPECT_EQ(collection->objectForKeyedSubscript(kB)->valueForProperty(VXDevicePropertyName), KQValue("B"));
    EXPECT_EQ(collection->objectForKeyedSubscript(kB)->valueForProperty(VXDevicePropertyColor).integerValue(), 3);

    // Removing a device the collection does not hold changes nothing, so the result is empty.
    EXPECT_FALSE(collection->applyDiff(*removeDevice(kC)));
    ASSERT_TRUE(collection->applyDiff(*removeDevice(kA)));
    EXPECT_FALSE(collection->objectForKeyedSubscript(kA));
    EXPECT_FALSE(collection->paired());
    EXPECT_EQ(collection->allPairingIDs(), std::vector<KQUUID>{kB});
}

TEST_F(VXDeviceModelTests, EnumerationKeepsFirstArrivalOrder) {
    auto collection = VXMutableDeviceCollection::init();
    // C sorts after A and B but arrived first.
    for (const auto& id : {kC, kA, kB}) collection->applyDiff(*setProps(id, {{VXDevicePropertyName, "x"}}));
    // Changing C after the others have arrived must not move it to the end.
    collection->applyDiff(*setProps(kC, {{VXDevicePropertyName, "changed"}}, VXDiffChangeType::Add));
    std::vector<KQUUID> order;
    for (const auto& [id, device] : *collection) order.push_back(id);
    EXPECT_EQ(order, (std::vector<KQUUID>{kC, kA, kB}));
    // The order has to survive archiving too, or a reloaded collection would list its devices
    // differently.
    EXPECT_EQ(roundTrip(collection)->allPairingIDs(), order);
}

TEST_F(VXDeviceModelTests, ActiveDeviceIsTheFirstActiveOne) {
    auto collection = VXMutableDeviceCollection::init();
    // An empty collection has neither an active ID nor an active device.
    EXPECT_FALSE(collection->activeDeviceID());
    EXPECT_FALSE(collection->activeDevice());
    // A has the property with the value false: its presence alone must not make a device active,
    // so the search has to go on to B.
    collection->applyDiff(*setProps(kA, {{VXDevicePropertyIsActive, false}}));
    collection->applyDiff(*setProps(kB, {{VXDevicePropertyIsActive, true}, {VXDevicePropertyName, "B"}}));
    EXPECT_EQ(collection->activeDeviceID(), kB);
    EXPECT_EQ(collection->activeDevice()->valueForProperty(VXDevicePropertyName), KQValue("B"));
}

TEST_F(VXDeviceModelTests, RecordsReadEarlierDoNotChangeUnderTheReader) {
    auto collection = VXMutableDeviceCollection::init();
    collection->applyDiff(*setProps(kA, {{VXDevicePropertyName, "old"}}));
    // Keeps hold of A's record across the next change. The collection must replace the record and
    // not edit it in place, or this reader would see the name turn into "new".
    auto before = collection->objectForKeyedSubscript(kA);
    collection->applyDiff(*setProps(kA, {{VXDevicePropertyName, "new"}}, VXDiffChangeType::Add));
    EXPECT_EQ(before->valueForProperty(VXDevicePropertyName), KQValue("old"));
    EXPECT_EQ(collection->objectForKeyedSubscript(kA)->valueForProperty(VXDevicePropertyName), KQValue("new"));
}

TEST_F(VXDeviceModelTests, ObserversHearAppliedChangesOnTheirQueue) {
    auto collection = VXMutableDeviceCollection::init();
    std::vector<std::string> heard;
    // With a null queue the callback runs inside applyDiff, before it returns.
    collection->addObserver(nullptr, [&](const auto& diff, const auto& snapshot) {
        heard.push_back("inline " + std::to_string(diff->count()) + " " + std::to_string(snapshot->count()));
    });
    auto queue = KQQueue::serial("observer");
    // The returned number identifies this observer and is needed later to remove it.
    uint64_t queued = collection->addObserver(queue, [&](const auto&, const auto& snapshot) {
        heard.push_back("queued " + std::to_string(snapshot->count()));
    });
    collection->applyDiff(*setProps(kA, {{VXDevicePropertyName, "A"}}));
    // Only the inline observer has been heard so far; the queued one waits until runUntilIdle
    // drains the queue.
    ASSERT_EQ(heard, std::vector<std::string>{"inline 1 1"});
    // The queued observer gets the collection as it was after its change.
    collection->applyDiff(*setProps(kB, {{VXDevicePropertyName, "B"}}));
    runUntilIdle();
    // Both queued calls ran after the second change, yet the first still reports 1 device, because
    // each was given its own snapshot.
    EXPECT_EQ(heard, (std::vector<std::string>{"inline 1 1", "inline 1 2", "queued 1", "queued 2"}));

    collection->removeObserver(queued);
    collection->applyDiff(*setProps(kA, {{VXDevicePropertyName, "same"}}, VXDiffChangeType::Add));
    collection->applyDiff(*setProps(kA, {{VXDevicePropertyName, "same"}}, VXDiffChangeType::Add));  // no-op: not told
    runUntilIdle();
    // Four entries were there before. The rename adds one from the inline observer, the repeated
    // rename adds none, and the removed observer stays silent: five.
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(VXDeviceModelTests, ParseDiffReportsEachDeviceWhosePropertyChanged) {
    VXDeviceDiffs diffs;
    diffs[kA] = setProps(kA, {{VXDevicePropertyIsActive, true}})->diffs().at(kA);
    // Built by hand because this entry removes the property instead of setting it.
    diffs[kB] = VXDeviceCollectionDiff::initWithDevice(kB, {{VXDevicePropertyIsActive, VXDevicePropertyDiffType::remove()}},
                                                       VXDiffChangeType::Add)
                    ->diffs()
                    .at(kB);
    diffs[kC] = removeDevice(kC)->diffs().at(kC);
    auto diff = VXDeviceCollectionDiff::initWithDiffs(diffs);
    std::vector<std::string> seen;
    VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyIsActive,
                                         [&](const KQUUID& id, VXDiffChangeType type, const KQValue& value) {
                                             // UUID text has 36 characters, so index 35 leaves
                                             // just the last one, the letter that tells the test
                                             // IDs apart.
                                             seen.push_back(id.UUIDString().substr(35) + " " +
                                                            std::to_string(static_cast<int>(type)) + " " +
                                                            value.description());
                                         });
    // B's removed property is reported with a nil value, printed as (null). C does not appear,
    // since removing a whole device carries no entry for the property.
    EXPECT_EQ(seen, (std::vector<std::string>{"A 1 1", "B 2 (null)"}));
    seen.clear();
    // No entry in the diff mentions the name, so the callback must not run even once.
    VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyName, [&](auto&&...) { seen.push_back("x"); });
    EXPECT_TRUE(seen.empty());
}

TEST_F(VXDeviceModelTests, CollectionDiffFromReproducesTheTarget) {
    auto from = VXMutableDeviceCollection::init();
    from->applyDiff(*setProps(kA, {{VXDevicePropertyName, "A"}}));
    from->applyDiff(*setProps(kB, {{VXDevicePropertyName, "B"}}));
    // A separate copy, so the edits below leave the starting collection as it was.
    auto to = from->mutableCopy();
    to->applyDiff(*removeDevice(kA));
    to->applyDiff(*setProps(kB, {{VXDevicePropertyColor, 2}}, VXDiffChangeType::Add));
    to->applyDiff(*setProps(kC, {{VXDevicePropertyName, "C"}}));
    // Covers the three outcomes at once: A exists only in the start, B in both with a new color,
    // and C only in the target.
    auto diff = VXDeviceCollection::diffFrom(from.get(), to.get());
    EXPECT_EQ(diff->objectForKeyedSubscript(kA)->changeType(), VXDiffChangeType::Remove);
    EXPECT_EQ(diff->objectForKeyedSubscript(kB)->changeType(), VXDiffChangeType::Update);
    EXPECT_EQ(diff->objectForKeyedSubscript(kC)->changeType(), VXDiffChangeType::Add);
    from->applyDiff(*diff);
    EXPECT_TRUE(from->isEqual(*to));
    // Comparing a collection with itself must give an empty diff, not entries that change nothing.
    EXPECT_TRUE(VXDeviceCollection::diffFrom(to.get(), to.get())->isEmpty());
}

TEST_F(VXDeviceModelTests, ModelCrossesKeyedArchivesIntact) {
    auto store = VXSecureDevicePropertyStore::init();
    auto serial = store->storeSecureProperty("SERIAL-1");
    auto collection = VXMutableDeviceCollection::init();
    // Mixes kinds of value that must survive the archive: a reference to a secure property, a set,
    // a date and the null marker. The device holds only the ID of the serial number, not its text.
    collection->applyDiff(*setProps(kA, {{VXDevicePropertySerialNumber, KQValue(serial)},
                                         {VXDevicePropertyCapabilities, KQSet{kB}},
                                         {VXDevicePropertyPairedDate, KQDate(5.0)},
                                         {VXDevicePropertyColor, KQValue::null()}}));
    auto decoded = roundTrip(collection);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*collection));
    // The decoded ID is a new object, yet it still finds the serial number in the original store.
    EXPECT_EQ(store->resolve(decoded->objectForKeyedSubscript(kA)->valueForProperty(VXDevicePropertySerialNumber)),
              KQValue("SERIAL-1"));

    VXDeviceDiffs diffs;
    diffs[kA] = setProps(kA, {{VXDevicePropertyName, "A"}})->diffs().at(kA);
    // The removal entry has no properties, so this also checks that an empty entry keeps its
    // change type through the archive.
    diffs[kB] = removeDevice(kB)->diffs().at(kB);
    auto diff = VXDeviceCollectionDiff::initWithDiffs(diffs);
    auto decodedDiff = roundTrip(diff);
    ASSERT_TRUE(decodedDiff);
    EXPECT_TRUE(decodedDiff->isEqual(*diff));
}

TEST_F(VXDeviceModelTests, DecodingRefusesADeviceOfAnUnlistedClass) {
    // A collection archive may carry only devices: a diff in its place is refused.
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(setProps(kA, {{"name", "A"}})));
    ASSERT_TRUE(data);
    KQErrorRef error;
    // The archive itself is well formed; decoding fails because its root is not of the class asked
    // for, giving nil together with an error.
    KQValue decoded = KQKeyedUnarchiver::unarchivedObjectOfClass(VXMutableDeviceCollection::kqClass(), *data, &error);
    EXPECT_TRUE(decoded.isNil());
    EXPECT_TRUE(error);
}

}  // namespace
