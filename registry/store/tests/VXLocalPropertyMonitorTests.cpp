/*
 * Checks how a property monitor reads device answers, caches them and tells observers about
 * changes. A typical test primes the cache with a poll or refresh, clears the recorded messages,
 * changes one source, drains the queue with runUntilIdle and inspects what the observer received.
 * Getters can be swapped per property, so a test decides what the next read returns. Absence has
 * two forms here: a direct read gives nil, while the cache and the messages carry a null marker.
 * Static state such as the history source has to be set before the first read that depends on it.
 */
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXLocalPropertyMonitorTesting.h"
#include "registry/store/VXDataFile.h"

#include "platform/archive/KQBoxedValue.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One delivered message. The flag tells a full refresh, where properties is the whole set, from a
// delta that holds just the changed keys.
struct Change {
    KQDictionary properties;
    bool all;
};

class RecordingObserver : public VXLocalPropertyMonitorObserver {
public:
    void localMonitorPropertiesDidChangeThisIsAllOfThem(const std::shared_ptr<VXLocalPropertyMonitor>&,
                                                      const KQDictionary& properties, bool all) override {
        changes.push_back({properties, all});
    }
    std::vector<Change> changes;
};

class VXLocalPropertyMonitorTest : public KQTestEnvironment {
protected:
    // The monitor starts unregistered and with an empty cache, so a test that needs a baseline
    // must poll or refresh first.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        monitor = VXLocalPropertyMonitor::init();
        observer = std::make_shared<RecordingObserver>();
        monitor->addPropertyObserver(observer);
    }
    void TearDown() override {
        monitor.reset();
        KQTestEnvironment::TearDown();
    }
    // A getter whose value the test sets.
    std::shared_ptr<KQValue> scripted(const std::string& key, KQValue initial) {
        // The getter and the test share this one value through the pointer. Assigning to *value
        // changes the next read without installing a getter again.
        auto value = std::make_shared<KQValue>(std::move(initial));
        VXLocalPropertyMonitorTesting::replaceGetter(key, [value] { return *value; });
        return value;
    }
    std::shared_ptr<VXLocalPropertyMonitor> monitor;
    std::shared_ptr<RecordingObserver> observer;
};

TEST_F(VXLocalPropertyMonitorTest, ReadersFallBackWhenTheDeviceHasNoAnswer) {
    using M = VXLocalPropertyMonitor;
    // The fallback depends on the reader: nil for a number, "Unknown" for a string, empty data,
    // and a dictionary with "Unknown" under "value".
    EXPECT_TRUE(M::_getFerrowNumber("ChipID").isNil());
    EXPECT_EQ(M::_getFerrowString("SerialNumber"), KQValue("Unknown"));
    EXPECT_EQ(M::_getFerrowStringValueWithName("MobileEquipmentIdentifier", VXDevicePropertyMEID), KQValue("Unknown"));
    EXPECT_EQ(M::_getFerrowData("Blob"), KQValue(KQData()));
    EXPECT_EQ(M::_getFerrowDictionary("DiskUsage"), KQValue(KQDictionary{{"value", "Unknown"}}));
    // _getFerrowStringValueWithName alone records which property an answer key feeds; the plain
    // readers above left no entry.
    EXPECT_EQ(M::answerKeyMap(), (KQDictionary{{"MobileEquipmentIdentifier", VXDevicePropertyMEID}}));

    // Present answers come back unchanged, whatever their type.
    KQDeviceTesting::setAnswer("ChipID", "not a number");
    KQDeviceTesting::setAnswer("SerialNumber", 7);
    EXPECT_EQ(M::_getFerrowNumber("ChipID"), KQValue("not a number"));
    EXPECT_EQ(M::_getFerrowString("SerialNumber"), KQValue(7));

    // Derived properties.
    EXPECT_EQ(monitor->objectForKeyedSubscript(VXDevicePropertyTotalStorage), KQValue(0));
    KQDeviceTesting::setAnswer("DiskUsage", KQDictionary{{KQDeviceAnswerDiskUsageTotalDataCapacity, 64}});
    EXPECT_EQ(monitor->objectForKeyedSubscript(VXDevicePropertyTotalStorage), KQValue(64));
    KQDeviceTesting::setAnswer("main-screen-width", 390.7);
    // Width without height gives no size at all; both answers are needed.
    EXPECT_TRUE(monitor->objectForKeyedSubscript(VXDevicePropertyScreenSize).isNil());
    KQDeviceTesting::setAnswer("main-screen-height", 844);
    auto size = monitor->objectForKeyedSubscript(VXDevicePropertyScreenSize).objectAs<KQBoxedValue>();
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->objCType(), "{GRSize=dd}");
    // The fraction is cut, not rounded: 390.7 becomes 390, where rounding would give 391.
    EXPECT_EQ(size->sizeValue(), (std::pair<double, double>{390, 844}));
    EXPECT_TRUE(monitor->objectForKeyedSubscript("noSuchProperty").isNil());
}

TEST_F(VXLocalPropertyMonitorTest, ChangesToAbsentCarryTheNullMarkerOnEveryPath) {
    auto registry = VXTestRegistry::init();
    KQUUID watch = registry->addDevice("Watch");
    // The source is set before a monitor reads the paired count, because a history missing at the
    // first read stays missing.
    VXLocalPropertyMonitor::setHistorySource(registry);
    // Each row pairs one route by which a change reaches the monitor with the property it
    // re-reads. The name row sets the answer to "Renamed" while the getter returns nil, so the
    // expected null also shows that the getter's result is used and not the announced answer.
    const struct {
        const char* path;
        const char* key;
        std::function<void(VXLocalPropertyMonitor&)> trigger;
    } rows[] = {
        {"poll", VXDevicePropertyChipID, [](VXLocalPropertyMonitor& m) { m.pollProperties(); }},
        {"answer update", VXDevicePropertyName,
         [](VXLocalPropertyMonitor&) { KQDeviceTesting::setAnswer("UserAssignedDeviceName", "Renamed"); }},
        {"locale", VXDevicePropertyCurrentUserLocale,
         [](VXLocalPropertyMonitor&) { KQIntlTesting::setCurrentLocaleIdentifier("de_DE"); }},
        {"paired count", VXDevicePropertyPairedDeviceCount,
         [&](VXLocalPropertyMonitor&) { registry->removeDevice(watch); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto rowMonitor = VXLocalPropertyMonitor::init();
        auto rowObserver = std::make_shared<RecordingObserver>();
        rowMonitor->addPropertyObserver(rowObserver);
        auto value = scripted(row.key, "before");
        // Registering comes before the trigger, since the last three routes reach the monitor
        // through its subscriptions; the refresh then caches "before" as the value to differ from.
        rowMonitor->registerForNotifications();
        rowMonitor->refreshPropertyCache();
        runUntilIdle();
        // Drops the refresh message, so the counts below cover the trigger alone.
        rowObserver->changes.clear();

        *value = KQValue();
        row.trigger(*rowMonitor);
        runUntilIdle();
        ASSERT_EQ(rowObserver->changes.size(), 1u);
        EXPECT_EQ(rowObserver->changes[0].properties, (KQDictionary{{row.key, KQValue::null()}}));
        EXPECT_FALSE(rowObserver->changes[0].all);
        // The cache keeps the key with a null marker instead of dropping it, so the next poll can
        // compare absent with absent.
        EXPECT_TRUE(rowMonitor->propertyCache().get(row.key).isNull());

        // Absent twice in a row is no change.
        rowMonitor->pollProperties();
        runUntilIdle();
        EXPECT_EQ(rowObserver->changes.size(), 1u);
        rowMonitor->unregisterFromNotifications();
    }
}

TEST_F(VXLocalPropertyMonitorTest, UnchangedPollsSendNothingAndARefreshSendsEverything) {
    // The first poll reports what has a value; absent before and after is no change.
    monitor->pollProperties();
    runUntilIdle();
    ASSERT_EQ(observer->changes.size(), 1u);
    size_t present = 0;
    for (const auto& [key, value] : monitor->propertyCache()) present += value.isNull() ? 0 : 1;
    EXPECT_EQ(monitor->propertyCache().count(), 41u);
    EXPECT_EQ(observer->changes[0].properties.count(), present);
    // Guards the test itself: if no property were absent, the two counts would agree without
    // showing that absent ones are left out of the message.
    EXPECT_LT(present, 41u);
    EXPECT_FALSE(observer->changes[0].all);
    observer->changes.clear();

    monitor->pollProperties();
    monitor->pollProperties();
    runUntilIdle();
    EXPECT_TRUE(observer->changes.empty());

    monitor->refreshPropertyCache();
    runUntilIdle();
    ASSERT_EQ(observer->changes.size(), 1u);
    // A refresh reports null markers too, so its count is the full 41 and not the smaller number
    // the first poll sent.
    EXPECT_EQ(observer->changes[0].properties.count(), 41u);
    EXPECT_TRUE(observer->changes[0].all);
    EXPECT_EQ(VXLocalPropertyMonitor::propertyKeys().size(), 41u);

    // A changed answer alone goes out on the next poll.
    KQDeviceTesting::setAnswer("ChipID", 0xA1C4);
    monitor->pollProperties();
    runUntilIdle();
    // Index 0 is still the refresh message, so the delta is the second entry; it holds chipID and
    // none of the 40 unchanged properties.
    ASSERT_EQ(observer->changes.size(), 2u);
    EXPECT_EQ(observer->changes[1].properties, (KQDictionary{{VXDevicePropertyChipID, 0xA1C4}}));
}

TEST_F(VXLocalPropertyMonitorTest, PropertiesTellsObserversAndAnswersTheCache) {
    // Returns the whole snapshot, and the same dictionary goes to the observers with the flag set.
    KQDictionary properties = monitor->properties();
    runUntilIdle();
    EXPECT_EQ(properties.count(), 41u);
    // Neither property has an answer, but chipID reads as nil and is stored as null, while the
    // serial number has the string fallback.
    EXPECT_TRUE(properties.get(VXDevicePropertyChipID).isNull());
    EXPECT_EQ(properties.get(VXDevicePropertySerialNumber), KQValue("Unknown"));
    ASSERT_EQ(observer->changes.size(), 1u);
    EXPECT_TRUE(observer->changes[0].all);
    EXPECT_EQ(observer->changes[0].properties, properties);

    // A removed observer, and one that is gone, hear nothing more.
    auto other = std::make_shared<RecordingObserver>();
    monitor->addPropertyObserver(other);
    monitor->removePropertyObserver(observer);
    // Released after it was added and without being removed, so the next send must cope with an
    // observer the test no longer holds.
    other.reset();
    monitor->properties();
    runUntilIdle();
    EXPECT_EQ(observer->changes.size(), 1u);
}

TEST_F(VXLocalPropertyMonitorTest, RegisteringPrimesWithoutCacheOrObserversAndOnlyOnce) {
    monitor->registerForNotifications();
    runUntilIdle();
    EXPECT_TRUE(monitor->hasRegisteredForNotifications());
    // Registration leaves the cache empty, so it doesn't replace a first poll or refresh; the map
    // below is checked before either has run.
    EXPECT_TRUE(monitor->propertyCache().empty());
    EXPECT_TRUE(observer->changes.empty());
    EXPECT_TRUE(log().containsLine("Registering for locale changes"));
    // Only the four answers that change at run time are watched.
    EXPECT_EQ(VXLocalPropertyMonitor::answerKeyMap(),
              (KQDictionary{{"UserAssignedDeviceName", VXDevicePropertyName},
                            {"InternationalMobileEquipmentIdentity", VXDevicePropertyIMEI},
                            {"MobileEquipmentIdentifier", VXDevicePropertyMEID},
                            {KQDeviceAnswerIMEI2, VXDevicePropertyIMEI2}}));

    // A second call must not register again; a repeated log line would give it away.
    monitor->registerForNotifications();
    EXPECT_EQ(log().count("Registering for locale changes"), 1u);

    monitor->refreshPropertyCache();
    runUntilIdle();
    observer->changes.clear();
    KQDeviceTesting::setAnswer("ChipID", 0xA1D8);  // not watched
    runUntilIdle();
    EXPECT_TRUE(observer->changes.empty());
    KQDeviceTesting::setAnswer("InternationalMobileEquipmentIdentity", "35 209900 176148 1");
    runUntilIdle();
    ASSERT_EQ(observer->changes.size(), 1u);
    // chipID changed in the meantime too, yet isn't in this message: an answer update re-reads its
    // own property and leaves the others to the next poll.
    EXPECT_EQ(observer->changes[0].properties, (KQDictionary{{VXDevicePropertyIMEI, "35 209900 176148 1"}}));

    // A cellular-plan change polls.
    KQNotificationCenter::defaultCenter().postNotificationName(KQCellularPlanInfoDidChangeNotification);
    runUntilIdle();
    ASSERT_EQ(observer->changes.size(), 2u);
    EXPECT_EQ(observer->changes[1].properties, (KQDictionary{{VXDevicePropertyChipID, 0xA1D8}}));

    // Unregistered, the sources are quiet.
    monitor->unregisterFromNotifications();
    EXPECT_FALSE(monitor->hasRegisteredForNotifications());
    KQDeviceTesting::setAnswer("InternationalMobileEquipmentIdentity", "other");
    KQIntlTesting::setCurrentLocaleIdentifier("fr_FR");
    runUntilIdle();
    EXPECT_EQ(observer->changes.size(), 2u);
}

TEST_F(VXLocalPropertyMonitorTest, TheSameChipIDTwicePollsOnce) {
    monitor->refreshPropertyCache();
    runUntilIdle();
    observer->changes.clear();
    // The getter answers 1, which differs from the cached value, so the first poll has something
    // to report.
    auto chip = scripted(VXDevicePropertyChipID, 1);
    monitor->setRemoteDeviceChipIDNumber(0x1301);
    *chip = 2;
    // The repeated number must not poll; the getter now answers 2, so an extra poll would have a
    // difference to report.
    monitor->setRemoteDeviceChipIDNumber(0x1301);
    runUntilIdle();
    ASSERT_EQ(observer->changes.size(), 1u);
    // The number is read through the class and not through one monitor, so it is shared state.
    EXPECT_EQ(VXLocalPropertyMonitor::remoteDeviceChipIDNumber(), KQValue(0x1301));
    *chip = 3;
    monitor->setRemoteDeviceChipIDNumber(0xB2E8);
    runUntilIdle();
    EXPECT_EQ(observer->changes.size(), 2u);
}

TEST_F(VXLocalPropertyMonitorTest, CapabilitiesAreTheFixedSetPlusWhatTheDeviceAnswers) {
    auto has = [](const KQSet& set, const char* uuid) { return set.contains(*KQUUID::initWithUUIDString(uuid)); };
    const char* telephony = "4AA3FF3B-3224-42E6-995E-481F49AE9260";

    KQSet plain = VXLocalPropertyMonitor::capabilities();
    EXPECT_EQ(plain.count(), 65u + 2u);  // the fixed set and the two unconditional ones
    EXPECT_TRUE(has(plain, "02168E84-5DD8-4B19-9204-A79F04B33A32"));
    EXPECT_TRUE(has(plain, "21FFC697-E29F-4C65-878E-2AC90BAF5B9E"));
    EXPECT_TRUE(has(plain, "119C9267-C24D-4FC3-8FE9-2D394943F2E6"));
    EXPECT_TRUE(has(plain, "79C6122C-6767-4098-9B1E-30DE4D6D0180"));
    EXPECT_TRUE(log().containsLine("VXLocalPropertyMonitor Capabilities: This device has telephony: NO"));

    const struct {
        const char* answer;
        const char* uuid;
    } conditions[] = {
        {"DeviceSupportsNavigation", "CB81F0AE-3F2F-4D57-8C90-F0D1A4ADD373"},
        {"DeviceSupportsSwimmingWorkouts", "61415300-E200-4EDE-9853-BF83E3DE3A8A"},
        {KQDeviceAnswerSupportsWorkoutAutoDetect, "E17D2903-B868-4E6C-8E76-6D4939BEED44"},
        {KQDeviceAnswerSupportsAlwaysOnDisplay, "FC61CF95-E168-468C-ABD5-9311FF689760"},
        {KQDeviceAnswerHasSecureElement, "4CAAF5A2-6DD3-43EE-B2D8-C3D8C4997856"},
        {"telephony", telephony},
    };
    // Sets one answer at a time. The count must grow by exactly one, from 67 to 68, so an answer
    // that pulled in a second capability would fail.
    for (const auto& condition : conditions) {
        SCOPED_TRACE(condition.answer);
        KQDeviceTesting::setAnswer(condition.answer, true);
        KQSet set = VXLocalPropertyMonitor::capabilities();
        EXPECT_EQ(set.count(), plain.count() + 1);
        EXPECT_TRUE(has(set, condition.uuid));
        // Clears the answer again; otherwise the second pass would count 69, and telephony would
        // still be set for the fake-telephony check after the loop.
        KQDeviceTesting::setAnswer(condition.answer, KQValue());
    }

    // Fake telephony counts only on an internal install.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "FakeTelephonyCapability", true);
    EXPECT_FALSE(has(VXLocalPropertyMonitor::capabilities(), telephony));
    KQDeviceTesting::setInternalInstall(true);
    EXPECT_TRUE(has(VXLocalPropertyMonitor::capabilities(), telephony));
    EXPECT_TRUE(log().containsLine("VXLocalPropertyMonitor Capabilities: This device has telephony: YES"));
}

TEST_F(VXLocalPropertyMonitorTest, DescriptionListsTheCache) {
    EXPECT_EQ(monitor->description(), "VXLocalPropertyMonitor cache: ");
    // A null getter takes the property out of the monitor, which leaves two keys and makes the
    // full text predictable.
    for (const auto& key : VXLocalPropertyMonitor::propertyKeys())
        if (key != VXDevicePropertyChipID && key != VXDevicePropertySerialNumber)
            VXLocalPropertyMonitorTesting::replaceGetter(key, nullptr);
    KQDeviceTesting::setAnswer("SerialNumber", "KQSER");
    monitor->pollProperties();
    // The text is read without draining the queue, so pollProperties has to fill the cache before
    // it returns.
    EXPECT_EQ(monitor->description(), "VXLocalPropertyMonitor cache: chipID=\"<null>\" serialNumber=\"KQSER\" ");
}

TEST_F(VXLocalPropertyMonitorTest, ThrowingAndSlowGettersAreLogged) {
    // The throw must not escape from the poll: the property counts as absent, and the slow getter
    // below still runs.
    VXLocalPropertyMonitorTesting::replaceGetter(VXDevicePropertyChipID,
                                                 []() -> KQValue { throw KQException("TestException", "broken"); });
    VXLocalPropertyMonitorTesting::replaceGetter(VXDevicePropertySigningFuse, [] {
        // Nothing signals this semaphore, so the wait runs to its limit of 0.25 seconds and the
        // getter counts as slow.
        KQSemaphore::create(0)->wait(0.25);
        return KQValue(1);
    });
    monitor->pollProperties();
    EXPECT_TRUE(monitor->propertyCache().get(VXDevicePropertyChipID).isNull());
    // The cache holds a null marker while the direct read gives nil. It runs the getter again,
    // which is why the exception is logged twice.
    EXPECT_TRUE(monitor->objectForKeyedSubscript(VXDevicePropertyChipID).isNil());
    EXPECT_EQ(log().count("Getter chipID threw TestException: broken. This is *SUPER-BAD*"), 2u);
    EXPECT_TRUE(log().containsLine("Property signingFuse took 0.25 seconds to query! That seems like a long time."));
    EXPECT_EQ(log().count("seems like a long time"), 1u);
    // The identities are always logged, as private values.
    EXPECT_TRUE(log().containsLine("Property <private> reads as <private> and took 0.00 seconds to query"));
    // Three lines in total: reads of the other properties leave no such line, and the later direct
    // chipID read adds none.
    EXPECT_EQ(log().count("reads as"), 3u);
}

TEST_F(VXLocalPropertyMonitorTest, ArchiveKeepsTheCacheOnly) {
    // Both dimensions are set so that the cache holds a boxed size, the value least like a plain
    // plist type; the last check looks for it.
    KQDeviceTesting::setAnswer("main-screen-width", 390);
    KQDeviceTesting::setAnswer("main-screen-height", 844);
    monitor->registerForNotifications();
    monitor->refreshPropertyCache();
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(monitor), true);
    ASSERT_TRUE(data.has_value());

    // The archived object holds its class and "propertyCache", nothing else.
    std::function<std::optional<KQDictionary>(const KQValue&)> find = [&](const KQValue& value) -> std::optional<KQDictionary> {
        if (value.isDictionary()) {
            auto dictionary = value.dictionaryValue();
            for (const auto& [key, member] : dictionary)
                if (member == KQValue("VXLocalPropertyMonitor")) return dictionary;
            for (const auto& [key, member] : dictionary)
                if (auto found = find(member)) return found;
        }
        if (value.isArray())
            for (const auto& member : value.arrayValue())
                if (auto found = find(member)) return found;
        return std::nullopt;
    };
    auto archived = find(KQPlist::valueFromData(*data));
    ASSERT_TRUE(archived.has_value());
    // Two entries: the class name and the cache. Registration state or observers stored in the
    // archive would raise the count.
    EXPECT_EQ(archived->count(), 2u);
    EXPECT_TRUE(archived->contains("propertyCache"));

    auto restored = KQKeyedUnarchiver::unarchivedObjectOfClass(VXLocalPropertyMonitor::kqClass(), *data)
                        .template objectAs<VXLocalPropertyMonitor>();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->propertyCache(), monitor->propertyCache());
    EXPECT_FALSE(restored->hasRegisteredForNotifications());

    // The registry state file keeps it in its own slot.
    auto file = VXDataFile::init();
    file->setLocalPropertyMonitor(monitor);
    auto fileData = KQKeyedArchiver::archivedDataWithRootObject(KQValue(file));
    ASSERT_TRUE(fileData.has_value());
    auto fileBack = KQKeyedUnarchiver::unarchivedObjectOfClass(VXDataFile::kqClass(), *fileData).template objectAs<VXDataFile>();
    ASSERT_NE(fileBack, nullptr);
    // The cast checks that the slot holds a monitor after the round trip; it gives null for
    // another class.
    auto slot = std::dynamic_pointer_cast<VXLocalPropertyMonitor>(fileBack->localPropertyMonitor());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->propertyCache(), monitor->propertyCache());
    EXPECT_NE(slot->propertyCache().get(VXDevicePropertyScreenSize).objectAs<KQBoxedValue>(), nullptr);
}

TEST_F(VXLocalPropertyMonitorTest, PairedCountComesFromTheHistoryAndIsAbsentWithoutOne) {
    EXPECT_TRUE(monitor->objectForKeyedSubscript(VXDevicePropertyPairedDeviceCount).isNil());
    EXPECT_TRUE(log().containsLine("History is unexpectedly nil!!"));
    // Missing at the first call, it stays missing.
    auto registry = VXTestRegistry::init();
    registry->addDevice("Watch");
    VXLocalPropertyMonitor::setHistorySource(registry);
    // The registry now has a device, but the failed first lookup is remembered, so the read still
    // gives nil and logs again.
    EXPECT_TRUE(monitor->objectForKeyedSubscript(VXDevicePropertyPairedDeviceCount).isNil());
    EXPECT_EQ(log().count("History is unexpectedly nil!!"), 2u);
}

TEST_F(VXLocalPropertyMonitorTest, PairedCountCountsPairedOrActiveDevicesAndFollowsTheCollection) {
    auto registry = VXTestRegistry::init();
    registry->addDevice("One");
    // With both flags off the device stays out of the count, which is 1 for the two devices added.
    VXTestRegistryDevice unpaired;
    unpaired.paired = false;
    unpaired.active = false;
    registry->addDevice(unpaired);
    VXLocalPropertyMonitor::setHistorySource(registry);
    EXPECT_EQ(monitor->objectForKeyedSubscript(VXDevicePropertyPairedDeviceCount), KQValue(1));

    monitor->registerForNotifications();
    monitor->refreshPropertyCache();
    runUntilIdle();
    observer->changes.clear();
    registry->addDevice("Two");
    runUntilIdle();
    // More than one message may follow an added device, so the test demands at least one and
    // judges the last, which must hold the count of 2.
    ASSERT_FALSE(observer->changes.empty());
    EXPECT_EQ(observer->changes.back().properties, (KQDictionary{{VXDevicePropertyPairedDeviceCount, 2}}));
}

}  // namespace
