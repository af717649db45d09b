#pragma once

// Fixture of the controller's and the daemon's tests: the registry's watch on
// the test link with the companion-sync kit's watch peer on the sync service,
// the fake paired-sync coordinator, and an environment with in-memory record
// map and tiny store whose paired-sync client already serves.

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/testing/XTYTestCoordinator.h"

class ZAVEngineTest : public ZAVPairingTest {
protected:
    void SetUp() override
    {
        ZAVPairingTest::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = ZWTestPeer::init(ZAVSyncServiceName);
        link->addPeer(watch, peer->linkPeer());
        fake = XTYTestCoordinator::initWithServiceName(ZAVSyncCoordinatorServiceName);
        environment = ZAVEnvironment::init();
        environment->setRecordMap(ZAVRecordMap::initWithDatabaseManager(nullptr));
        environment->setTinyStore(ZAVTinyStore::initWithDatabaseManager(nullptr));
        environment->syncCoordinator();  // serving, so the fake coordinator reaches it
        runUntilIdle();
        KQCalendarStoreTesting::seedLocalStore();
    }
    void TearDown() override
    {
        environment->syncCoordinator()->syncCoordinator()->invalidate();
        runUntilIdle();
        environment->setDaemon(nullptr);
        environment->setSyncController(nullptr);  // the event store holds the environment
        environment.reset();
        fake.reset();
        peer.reset();
        ZAVPairingTest::TearDown();
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<ZWTestPeer> peer;
    std::shared_ptr<XTYTestCoordinator> fake;
    std::shared_ptr<ZAVEnvironment> environment;
};
