/*
 * Drives the discoverer manager and the device collection against a simulated Bluetooth layer and
 * stepped time. Delegates write each event into one journal, so a test can compare content and
 * order together, while the layer's own journal records scans, stops and error reports. Work on
 * the engine goes through its queue with onEngine; runUntilIdle then lets queued work finish, and
 * advance moves time across the limits under test. The first group follows a discovery period from
 * first to last discoverer; the second acts as the collection's delegate itself and feeds it
 * sightings directly.
 */
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "registry/bluetooth/tests/KWDevicesTest.h"

namespace {

class KWDiscovererTest : public KWDevicesTest {
protected:
    // Asks the factory on each call, so the tests look at the manager the factory holds at that
    // moment.
    std::shared_ptr<KWDiscovererManager> manager() { return factory->discovererManager(); }
};

// Follows one scan shared by two discoverers through its life: started once, restarted when a list
// of peers is set, left alone by settings that change nothing, and stopped when both discoverers
// are gone. The two delegates share a journal, which makes the order between them visible.
TEST_F(KWDiscovererTest, OneScanForThePairingServiceWhateverTheNumberOfDiscoverers) {
    auto a = std::make_shared<KWTestDiscovererDelegate>("a", journal);
    auto b = std::make_shared<KWTestDiscovererDelegate>("b", journal);
    auto first = newDiscoverer(a);
    auto second = newDiscoverer(b);
    runUntilIdle();
    auto scans = RVTesting::journal("scan");
    // Asserted rather than expected, because the lines below index the first scan.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].details.get("services").arrayValue(), KQArray({KQValue(KWPairingServiceUUID())}));
    KQDictionary options = scans[0].details.get("options").dictionaryValue();
    EXPECT_TRUE(options.get(RVCentralManagerScanOptionAllowDuplicatesKey).boolValue());
    EXPECT_TRUE(options.get(RVCentralManagerScanOptionPrivilegedClientKey).boolValue());
    EXPECT_FALSE(options.contains(RVCentralManagerScanOptionPeersKey));
    EXPECT_TRUE(manager()->holdsPowerAssertion());

    // Every live discoverer hears the collection's events, in creation order.
    addWatch(1, "Watch");
    advance(1.5);
    // An event reaches both delegates before the next event is told, so the lines come in pairs
    // instead of all of a's before b's.
    EXPECT_EQ(*journal, (KWEvents{"a appear Watch", "b appear Watch", "a displayable Watch", "b displayable Watch",
                                  "a proximate Watch", "b proximate Watch"}));

    // Peer list while scanning: restarted without a service filter, no 10 s watch.
    RVTesting::clearJournal();
    // The layer's journal was just emptied, so the counts below belong to this restart alone: one
    // stop and one new scan.
    onEngine([&] { factory->setDiscovererDeviceUUIDs({watchUUID(1), watchUUID(2)}); });
    runUntilIdle();
    EXPECT_EQ(count("stopScan"), 1u);
    scans = RVTesting::journal("scan");
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_TRUE(scans[0].details.get("services").arrayValue().empty());
    options = scans[0].details.get("options").dictionaryValue();
    EXPECT_EQ(options.get(RVCentralManagerScanOptionPeersKey).arrayValue(),
              KQArray({KQValue(watchUUID(1)), KQValue(watchUUID(2))}));
    EXPECT_TRUE(options.get(RVCentralManagerScanOptionReloadMigratableKey).boolValue());
    // The same list again restarts nothing.
    onEngine([&] { factory->setDiscovererDeviceUUIDs({watchUUID(1), watchUUID(2)}); });
    // Proximity scanning was not on, so switching it off must leave the running scan as it is too.
    onEngine([&] { factory->setDiscovererShouldScanForProximity(false); });
    runUntilIdle();
    // The layer's journal still holds the restart from above; a count of 1 therefore means that
    // neither call added a second scan.
    EXPECT_EQ(count("scan"), 1u);
    RVTesting::disappear(watchUUID(1));
    journal->clear();
    // Twelve seconds pass the ten-second limit with one watch gone. The check counts a single line
    // instead of wanting an empty journal, since records that expire in this time may write lines
    // of their own.
    advance(12);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "a may have failed"), 0);

    // Discoverers are released on the engine queue. With the last one gone, the scan and the power
    // assertion must both end.
    onEngine([&] {
        first.reset();
        second.reset();
    });
    runUntilIdle();
    EXPECT_FALSE(manager()->isScanning());
    EXPECT_FALSE(manager()->holdsPowerAssertion());
}

// Takes the empty-scan verdict from the timer to the alert and the report address, then checks how
// pairing results move the same verdict back and forth. The hardware model is set to a known
// answer so that it can be found in the report text.
TEST_F(KWDiscovererTest, NothingFoundForTenSecondsTellsMayHaveFailedOnceAndFilesOnInternalInstalls) {
    KQDeviceTesting::setInternalInstall(true);
    KQDeviceTesting::setAnswer("HWModelStr", KQValue("RB42"));
    auto a = std::make_shared<KWTestDiscovererDelegate>("a", journal);
    auto discoverer = newDiscoverer(a);
    runUntilIdle();
    // Read before time is advanced, so its description can be compared with the start date in the
    // report.
    const KQDate scanStarted = KQDate::now();
    advance(9.9);
    EXPECT_TRUE(journal->empty());
    // 9.9 + 0.2 = 10.1 seconds, just past the limit; the check before it shows that nothing is
    // told early.
    advance(0.2);
    runUntilIdle();
    EXPECT_EQ(*journal, KWEvents{"a may have failed"});
    EXPECT_EQ(count("errorReport"), 1u);
    auto alerts = KQUserAlertTesting::alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].header, "INTERNAL: No Advertising Watches Found!");
    EXPECT_EQ(alerts[0].defaultButtonTitle, "File a Snagbook");
    EXPECT_EQ(alerts[0].alternateButtonTitle, "Ignore");
    EXPECT_EQ(alerts[0].level, KQUserNotificationCautionAlertLevel);
    EXPECT_EQ(alerts[0].timeout, 0);
    // The default button is the one that files, and its answer leads to one request to open an
    // address.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    auto requests = KQApplicationTesting::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].url.find("title=No%20didDiscoverPeripheral%20calls%20after%2010."), std::string::npos)
        << requests[0].url;
    // The summary names the phone's hardware model.
    EXPECT_NE(requests[0].url.find("scanning%20%28RB42%29"), std::string::npos) << requests[0].url;
    EXPECT_NE(requests[0].url.find("classification=Serious%20Bug"), std::string::npos);
    // The description repeats the summary and gives the date the scan started.
    EXPECT_NE(requests[0].url.find("&description=No%20didDiscoverPeripheral%20calls%20after%2010."),
              std::string::npos);
    // Ending the match with the next parameter's name proves that the date is the last thing in
    // the description.
    EXPECT_NE(requests[0].url.find("%0AScanning%20started%20at%20" +
                                   KQURL::percentEncodeQueryValue(scanStarted.description()) + "&classification="),
              std::string::npos)
        << requests[0].url;
    // About 30 seconds have now passed without a sighting. The verdict is still in the journal
    // once, so the timer does not repeat within one scan.
    advance(20);
    EXPECT_EQ(*journal, KWEvents{"a may have failed"});

    // Pairing verdicts: a success says working; three failures change nothing, the fourth does.
    auto collection = manager()->deviceCollection();
    // The verdict stands at "may have failed" from the empty scan, so a success changes it and is
    // told.
    onEngine([&] { manager()->collectionPairingSuccess(collection); });
    EXPECT_EQ(journal->back(), "a working");
    journal->clear();
    onEngine([&] {
        for (int i = 0; i < 3; ++i) manager()->collectionPairingFailure(collection);
    });
    EXPECT_TRUE(journal->empty());
    onEngine([&] { manager()->collectionPairingFailure(collection); });
    EXPECT_EQ(*journal, KWEvents{"a may have failed"});
    // The success also sets the failure count back to zero: three more failures stay below four
    // and add no line. If the count went on from four, the first of them would tell the verdict
    // again.
    onEngine([&] {
        manager()->collectionPairingSuccess(collection);
        for (int i = 0; i < 3; ++i) manager()->collectionPairingFailure(collection);
    });
    EXPECT_EQ(*journal, (KWEvents{"a may have failed", "a working"}));
    onEngine([&] { discoverer.reset(); });
}

// A failed alert must not use up the chance to show one. The error code 7 given here comes back in
// the log line, and a second discovery period with the same delegate then shows the alert.
TEST_F(KWDiscovererTest, AnAlertThatCannotBeMadeIsLoggedAndTheNextEmptyScanShowsIt) {
    KQDeviceTesting::setInternalInstall(true);
    KQUserAlertTesting::failNextCreation(7);
    auto a = std::make_shared<KWTestDiscovererDelegate>("a", journal);
    auto discoverer = newDiscoverer(a);
    runUntilIdle();
    advance(11);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Failed to create Bluetooth alert error #7"));
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    // Releasing the one discoverer ends the period; the new one below starts a fresh scan with its
    // own ten seconds.
    onEngine([&] { discoverer.reset(); });
    runUntilIdle();
    discoverer = newDiscoverer(a);
    runUntilIdle();
    advance(11);
    runUntilIdle();
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    // Index 0 is the alert from the second period, because the failed creation left none behind.
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Alternate);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Bluetooth alert response- Alternate button"));
    EXPECT_EQ(KQUserAlertTesting::pendingAlertCount(), 0u);
    onEngine([&] { discoverer.reset(); });
}

// The install is not marked as internal here, so the delegate still hears the verdict, but there
// is no error report and no alert.
TEST_F(KWDiscovererTest, OutsideInternalInstallsNoAlertAndASightingDisarmsTheWatch) {
    auto a = std::make_shared<KWTestDiscovererDelegate>("a", journal);
    auto discoverer = newDiscoverer(a);
    runUntilIdle();
    advance(11);
    EXPECT_EQ(*journal, KWEvents{"a may have failed"});
    EXPECT_EQ(count("errorReport"), 0u);
    EXPECT_TRUE(KQUserAlertTesting::alerts().empty());
    onEngine([&] { discoverer.reset(); });
    runUntilIdle();

    // A new discovery period: a watch seen in time keeps the verdict untold.
    journal->clear();
    // The watch is there before the discoverer is made, so it is sighted well inside the ten
    // seconds; 15 seconds then go by without the verdict.
    addWatch(1, "Watch");
    discoverer = newDiscoverer(a);
    advance(15);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "a may have failed"), 0);
    onEngine([&] { discoverer.reset(); });
}

// The discoverer stays alive throughout, so the restart after power returns must come from the
// manager and not from a new discoverer.
TEST_F(KWDiscovererTest, BluetoothOffClearsTheCollectionReleasesTheAssertionAndOnRestartsTheScan) {
    auto a = std::make_shared<KWTestDiscovererDelegate>("a", journal);
    auto discoverer = newDiscoverer(a);
    addWatch(1, "Watch");
    advance(1.5);
    // Makes the later check for an empty dictionary mean something: there was a record to lose.
    ASSERT_EQ(manager()->devicesDictionary().size(), 1u);
    RVTesting::setState(RVManagerState::PoweredOff);
    runUntilIdle();
    EXPECT_FALSE(manager()->isScanning());
    EXPECT_FALSE(manager()->holdsPowerAssertion());
    EXPECT_TRUE(manager()->devicesDictionary().empty());
    // Drops the first scan from the layer's journal, so the count below sees the restart alone.
    RVTesting::clearJournal();
    RVTesting::setState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_TRUE(manager()->isScanning());
    EXPECT_EQ(count("scan"), 1u);
    onEngine([&] { discoverer.reset(); });
}

// Without discoverers the scan stops at once, but the central is kept while the collection still
// holds a record. Six more seconds let the record expire, and the central goes with it.
TEST_F(KWDiscovererTest, TheCentralStaysUntilTheCollectionIsEmpty) {
    auto a = std::make_shared<KWTestDiscovererDelegate>("a", journal);
    auto discoverer = newDiscoverer(a);
    addWatch(1, "Watch");
    advance(1.5);
    onEngine([&] { discoverer.reset(); });
    runUntilIdle();
    EXPECT_FALSE(manager()->isScanning());
    EXPECT_EQ(count("stopScan"), 1u);
    EXPECT_NE(manager()->central(), nullptr);
    advance(6);
    EXPECT_TRUE(manager()->devicesDictionary().empty());
    EXPECT_EQ(manager()->central(), nullptr);
}

// --- Collection ------------------------------------------------------------------

class KWCollectionTest : public KWDevicesTest, public KWDeviceCollectionDelegate {
protected:
    // The test framework owns the fixture, so the shared pointer to it has a deleter that does
    // nothing; an ordinary one would delete the fixture a second time. The collection and the
    // central are made on the engine queue, and the central settles before a test asks it for
    // peripherals.
    void SetUp() override {
        KWDevicesTest::SetUp();
        me = std::shared_ptr<KWCollectionTest>(this, [](KWCollectionTest*) {});
        collection = onEngine([&] { return KWDeviceCollection::initWithDelegate(me); });
        owner = KWTestOwner::make("central");
        central = onEngine([&] { return factory->newCentralManagerWithDelegate(owner->owner()); });
        runUntilIdle();
    }
    // Both objects are released on the queue that made them, before the base fixture is torn down.
    void TearDown() override {
        onEngine([&] {
            collection.reset();
            central.reset();
        });
        KWDevicesTest::TearDown();
    }
    // The watch must have been added first: an unknown identifier gives no entry for at(0) to
    // return.
    std::shared_ptr<RVPeripheral> peripheral(const KQUUID& uuid) {
        return onEngine([&] { return central->manager()->retrievePeripheralsWithIdentifiers({uuid}).at(0); });
    }
    // Feeds one sighting with empty advertisement data, so signal strength is what varies between
    // calls. The result is null when the collection makes no record, as for -80 below. The
    // peripheral is fetched first because that makes its own trip to the engine queue.
    std::shared_ptr<KWDevice> sighting(const KQUUID& uuid, std::optional<int64_t> rssi) {
        auto p = peripheral(uuid);
        return onEngine([&] { return collection->newDeviceWithPeripheralAdvertisementDataRSSI(p, {}, rssi); });
    }
    void collectionDeviceDidAppear(const std::shared_ptr<KWDeviceCollection>&,
                                   const std::shared_ptr<KWDevice>& d) override {
        journal->push_back("appear " + d->name());
    }
    void collectionDeviceDidDisappear(const std::shared_ptr<KWDeviceCollection>&,
                                      const std::shared_ptr<KWDevice>& d) override {
        journal->push_back("disappear " + d->name());
    }
    void collectionDeviceDidBecomeDisplayable(const std::shared_ptr<KWDeviceCollection>&,
                                              const std::shared_ptr<KWDevice>& d) override {
        journal->push_back("displayable " + d->name());
    }
    void collectionDeviceDidBecomeUndisplayable(const std::shared_ptr<KWDeviceCollection>&,
                                                const std::shared_ptr<KWDevice>& d) override {
        journal->push_back("undisplayable " + d->name());
    }
    void collectionDeviceDidBecomeProximate(const std::shared_ptr<KWDeviceCollection>&,
                                            const std::shared_ptr<KWDevice>& d) override {
        journal->push_back("proximate " + d->name());
    }
    void collectionDeviceDidBecomeUnproximate(const std::shared_ptr<KWDeviceCollection>&,
                                              const std::shared_ptr<KWDevice>& d) override {
        journal->push_back("unproximate " + d->name());
    }

    std::shared_ptr<KWCollectionTest> me;
    std::shared_ptr<KWDeviceCollection> collection;
    std::shared_ptr<KWTestOwner> owner;
    std::shared_ptr<KWCentralManager> central;
};

// Goes through two rounds of records, one ended by expiry and one by clear(), and checks events,
// purge timer and log summary in each.
TEST_F(KWCollectionTest, EventsComeInOrderThePurgeRunsOnlyWhileRecordsExistAndTheSummaryOnce) {
    addWatch(1, "Near");
    addWatch(2, "");
    // Too weak to make a record: no device, no event, and no timer started for it.
    EXPECT_EQ(sighting(watchUUID(1), -80), nullptr);
    runUntilIdle();
    EXPECT_TRUE(journal->empty());
    EXPECT_FALSE(collection->purgeTimerRunning());

    auto near = sighting(watchUUID(1), -50);
    auto unnamed = sighting(watchUUID(2), -60);
    runUntilIdle();
    // The nameless watch appears but does not become displayable or proximate, although -60 is
    // strong enough for a record. Its line ends in a space because the name is empty.
    EXPECT_EQ(*journal, (KWEvents{"appear Near", "displayable Near", "proximate Near", "appear "}));
    EXPECT_TRUE(collection->purgeTimerRunning());
    EXPECT_EQ(collection->deviceInfos().size(), 2u);
    // The test lets go of its own references; otherwise the records would outlive their removal
    // and the later check on the infos could not hold.
    near.reset();
    unnamed.reset();

    journal->clear();
    advance(5.5);
    EXPECT_TRUE(journal->empty());
    advance(1);
    // After 5.5 + 1 = 6.5 seconds the states are undone in reverse order, and the nameless watch,
    // which gained none, just disappears.
    EXPECT_EQ(*journal, (KWEvents{"unproximate Near", "undisplayable Near", "disappear Near", "disappear "}));
    EXPECT_FALSE(collection->purgeTimerRunning());
    EXPECT_EQ(log().count("During the last discovery 2 unique devices were seen"), 1u);
    const auto daemonLines = log().lines("daemon");
    EXPECT_TRUE(std::any_of(daemonLines.begin(), daemonLines.end(), [](const KQLogLine& line) {
        return line.fullText.find("During the last discovery 2 unique devices were seen") != std::string::npos;
    })) << "the summary goes to the daemon log";
    // Released records take their infos with them.
    EXPECT_TRUE(collection->deviceInfos().empty());

    // Clearing tells nobody, and the purge stops with the records.
    journal->clear();
    sighting(watchUUID(1), -50);
    runUntilIdle();
    // Removes the appearance lines of the new sighting, so that what is left can come from clear()
    // alone.
    journal->clear();
    onEngine([&] { collection->clear(); });
    advance(3);
    EXPECT_TRUE(journal->empty());
    EXPECT_FALSE(collection->purgeTimerRunning());
    // One summary for each round: clearing also ends a discovery, even though the delegate hears
    // nothing.
    EXPECT_EQ(log().count("During the last discovery"), 2u);
}

// A pairing request carries no signal strength, yet the record counts as near at first. Nearness
// and display end after a few seconds as for a sighting, while the record itself stays much
// longer.
TEST_F(KWCollectionTest, ARecordFromAPairingRequestIsInRangeWithoutRSSIAndLastsSixtySeconds) {
    addWatch(3, "Asker");
    auto p = peripheral(watchUUID(3));
    onEngine([&] { collection->newDeviceWithPeer(p); });
    runUntilIdle();
    EXPECT_EQ(*journal, (KWEvents{"appear Asker", "displayable Asker", "proximate Asker"}));
    journal->clear();
    advance(6.5);
    EXPECT_EQ(*journal, (KWEvents{"unproximate Asker", "undisplayable Asker"}));
    // 6.5 + 53 = 59.5 seconds, just short of sixty, so the record must still be there; two more
    // seconds make 61.5 and remove it.
    advance(53);
    EXPECT_EQ(collection->devicesDictionary().size(), 1u);
    advance(2);
    EXPECT_EQ(journal->back(), "disappear Asker");
    EXPECT_TRUE(collection->devicesDictionary().empty());
}

}  // namespace
