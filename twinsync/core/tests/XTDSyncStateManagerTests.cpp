#include <gtest/gtest.h>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "twinsync/core/XTDSyncStateManager.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

class CountingDelegate : public XTYInitialSyncStateObserverDelegate {
public:
    int completions = 0;
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>&,
                                                                     const KQUUID&) override {
        ++completions;
    }
};

class XTDSyncStateManagerTests : public XTDTestFixture {
protected:
    std::shared_ptr<QEJDomainAccessor> domainOf(const KQUUID& id) {
        return QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(XTYTwinSyncDomainName, id,
                                                                          registry->pairingDataStorePath(id));
    }
    KQDictionary migrationCounts() {
        KQPreferences::sharedInstance()->synchronize(XTYTwinSyncDomainName);
        return KQPreferences::sharedInstance()
            ->valueForKey(XTYTwinSyncDomainName, XTYPairingIDMigrationCountDictionaryKey)
            .dictionaryValue();
    }
    // What another process sees over the service.
    KQDictionary requestOverService(KQArray ids) {
        auto connection = KQQIPCTesting::connectAs(XTYInitialSyncStateConnServiceName,
                                                   KQPeerIdentity::withBundleIdentifier("com.other.process", {}, 4242));
        connection->setRemoteObjectInterface(XTYSyncStateProviderQIPCInterface());
        connection->resume();
        KQDictionary answer;
        bool answered = false;
        connection->remoteObjectProxy<XTYSyncStateProviderInterface>()->requestDeviceSyncStateEntriesForPairingIDsCompletion(
            ids, [&](KQDictionary d) {
                answer = d;
                answered = true;
            });
        runUntilIdle();
        EXPECT_TRUE(answered);
        connection->invalidate();
        return answer;
    }
    void writeLegacyEntry(const KQUUID& id, bool complete) {
        auto entry = XTYDeviceSyncStateEntry::initWithPairingIDSyncState(
            id, complete ? XTYInitialSyncState::Complete : XTYInitialSyncState::NotComplete);
        auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(entry));
        KQDictionary archive = KQPlist::valueFromData(*data).dictionaryValue();
        KQDictionary top = archive.get("$top").dictionaryValue();
        KQDictionary root = top.get(KQKeyedArchiveRootObjectKey).dictionaryValue();
        root.set("$class", XTYLegacyDeviceSyncStateClassName);
        top.set(KQKeyedArchiveRootObjectKey, root);
        archive.set("$top", top);
        writeFile(storageDirectory() + "/syncState.state", *KQPlist::dataFromValue(archive, KQPlistFormat::Binary));
    }
};

TEST_F(XTDSyncStateManagerTests, WatchWithoutKeysReadsNotCompleteAtTheRegistrysSwitchIndex) {
    registry->setActiveDevice(std::nullopt);
    registry->setActiveDevice(watch);  // moves the switch index on
    uint32_t switchIndex = VXPairedDeviceRegistry::sharedInstance()->switchIndex();
    ASSERT_GT(switchIndex, 0u);
    auto manager = XTDSyncStateManager::init();
    EXPECT_FALSE(manager->isSyncCompleteForPairingID(watch));
    EXPECT_FALSE(manager->isInitialSyncCompleteForPairingID(watch));
    EXPECT_FALSE(manager->isSyncCompleteForPairingID(std::nullopt));

    auto entries = requestOverService({watch});
    auto entry = entries.get(watch).objectAs<XTYDeviceSyncStateEntry>();
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->hasCompletedInitialSync());
    EXPECT_EQ(entry->migrationIndex(), 0);
    EXPECT_EQ(entry->syncSwitchIndex(), switchIndex);
}

TEST_F(XTDSyncStateManagerTests, MarkingCompleteWritesTheKeysAndTellsConnectedProcesses) {
    registry->setProperty(watch, VXDevicePropertyMigrationCount, 2);
    auto manager = XTDSyncStateManager::init();
    auto delegate = std::make_shared<CountingDelegate>();
    auto observer = XTYInitialSyncStateObserver::initWithDelegate(delegate);
    runUntilIdle();
    EXPECT_EQ(manager->activeConnectionCount(), 1u);

    int blocks = 0;
    manager->setSyncCompleteForPairingIDWithBlock(watch, [&] { ++blocks; });
    runUntilIdle();
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(manager->isSyncCompleteForPairingID(watch));
    auto domain = domainOf(watch);
    EXPECT_TRUE(domain->boolForKey("hasCompletedInitialSync"));
    EXPECT_EQ(domain->integerForKey("syncSwitchIndex"), VXPairedDeviceRegistry::sharedInstance()->switchIndex());
    EXPECT_EQ(domain->integerForKey("migrationCount"), 2);
    EXPECT_EQ(migrationCounts(), (KQDictionary{{watch.UUIDString(), "2"}}));
    EXPECT_EQ(delegate->completions, 1);

    log().clear();
    manager->setSyncCompleteForPairingIDWithBlock(watch, nullptr);
    runUntilIdle();
    EXPECT_EQ(delegate->completions, 2);
    EXPECT_TRUE(log().contains("_updateMigrationCounter: Reading pairingIDMigrationCountDictionary"));
    EXPECT_FALSE(log().contains("_updateMigrationCounter: Updating pairingIDMigrationCountDictionary"));

    std::optional<bool> complete;
    observer->requestInitialSyncStateForPairingIdentifierCompletion(watch, [&](bool c, KQErrorRef) { complete = c; });
    runUntilIdle();
    EXPECT_EQ(complete, true);
    observer->invalidate();
    runUntilIdle();
}

TEST_F(XTDSyncStateManagerTests, NoPairingIDOrNoDataStoreWritesNothing) {
    auto manager = XTDSyncStateManager::init();
    bool called = false;
    manager->setSyncCompleteForPairingIDWithBlock(std::nullopt, [&] { called = true; });
    EXPECT_TRUE(called);  // at once
    EXPECT_TRUE(log().contains("Tried to set sync state for nil pairingID"));

    VXTestRegistryDevice bare;
    bare.active = false;
    bare.properties = {{VXDevicePropertyLocalPairingDataStorePath, ""}};
    KQUUID storeless = registry->addDevice(bare);
    EXPECT_FALSE(manager->isSyncCompleteForPairingID(storeless));
    EXPECT_TRUE(log().contains("while retrieving sync status"));
    manager->setSyncCompleteForPairingIDWithBlock(storeless, nullptr);
    runUntilIdle();
    EXPECT_TRUE(log().contains("while setting initial sync status"));
    EXPECT_TRUE(manager->isSyncCompleteForPairingID(storeless));  // the cache has it
}

TEST_F(XTDSyncStateManagerTests, LegacyFileMigratesOnlyACompletedSyncAndIsAlwaysDeleted) {
    struct Case {
        const char* name;
        bool write;
        bool complete;
        bool garbage;
        bool migrated;
    };
    const Case cases[] = {
        {"complete", true, true, false, true},
        {"incomplete", true, false, false, false},
        {"unreadable", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        domainOf(watch)->removeObjectForKey("hasCompletedInitialSync");
        if (c.write) writeLegacyEntry(watch, c.complete);
        if (c.garbage) writeFile(storageDirectory() + "/syncState.state", "garbage");
        auto manager = XTDSyncStateManager::init();
        runUntilIdle();
        EXPECT_FALSE(fileExists(storageDirectory() + "/syncState.state"));
        auto domain = domainOf(watch);
        domain->synchronize();
        EXPECT_EQ(domain->boolForKey("hasCompletedInitialSync"), c.migrated);
        EXPECT_EQ(manager->isInitialSyncCompleteForPairingID(watch), c.migrated);
        if (c.garbage) {
            EXPECT_TRUE(log().contains("unarchiving legacy sync state."));
        }
    }
}

TEST_F(XTDSyncStateManagerTests, ServiceAnswersUnknownIdentifiersAndRefusesNonUUIDs) {
    auto manager = XTDSyncStateManager::init();
    KQUUID unknown = KQUUID::random();
    auto entries = requestOverService({unknown});
    auto entry = entries.get(unknown).objectAs<XTYDeviceSyncStateEntry>();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pairingID(), unknown);
    EXPECT_FALSE(entry->hasCompletedSync());

    EXPECT_TRUE(requestOverService({watch, "../not-a-uuid"}).empty());
    EXPECT_TRUE(log().contains("Refusing a sync state request"));
}

}  // namespace
