/*
 * Runs the bulk reader/writer, through a recording subclass, against scripted watches and checks
 * which devices it touches and what it reports. The subclass's two hooks decide by advertised name
 * whether a device that has come close is read or written, and the two result callbacks turn the
 * outcomes into lines in `journal`. Between calls to `advance`, a test changes the hooks' name
 * sets, the watches or the radio. Entries for devices in work must be gone when the work ends,
 * whether it succeeded or was cut short.
 */
#include "registry/bluetooth/KWBulkCharacteristicReaderWriter.h"

#include <gtest/gtest.h>

#include "platform/core/KQString.h"

#include <functional>
#include <set>
#include <string>

#include "registry/bluetooth/tests/KWDevicesTest.h"

namespace {

KQUUID uuidOf(const char* text) { return *KQUUID::initWithUUIDString(text); }
const KQUUID kRead = uuidOf("66666666-0000-4000-8000-000000000001");
const KQUUID kWrite = uuidOf("66666666-0000-4000-8000-000000000002");
std::string text(const KQData& data) { return std::string(data.begin(), data.end()); }

// Reads every device whose name is not in `noRead`, writes "hi" to every
// device whose name is not in `noWrite`, and notes the outcomes.
class Recorder : public KWBulkCharacteristicReaderWriter {
public:
    // `start` runs only after construction is complete. Called from the base constructor, the
    // virtual hooks would not reach the overrides of this class.
    static std::shared_ptr<Recorder> make(std::optional<KQUUID> write, std::optional<KQUUID> read,
                                          std::shared_ptr<KWEvents> journal) {
        auto made = std::shared_ptr<Recorder>(new Recorder(write, read, std::move(journal)));
        made->start();
        return made;
    }
    bool shouldAttemptReadFromAdvertisedName(const std::string& name, const KQUUID&) override {
        return !noRead.count(name);
    }
    // std::nullopt declines the write for this device.
    std::optional<KQData> writeDataForAdvertisedName(const std::string& name, const KQUUID&) override {
        if (noWrite.count(name)) return std::nullopt;
        return KQData{'h', 'i'};
    }
    void writeResult(bool success, const std::string& name, const KQUUID&) override {
        journal_->push_back("wrote " + name + (success ? " YES" : " NO"));
    }
    void readResult(const std::optional<KQData>& data, const std::string& name, const KQUUID&) override {
        // Empty data and missing data give different lines, "read Bare []" and "read Bare none",
        // so that a test can tell them apart.
        journal_->push_back("read " + name + " " + (data ? "[" + text(*data) + "]" : "none"));
    }
    // Empty sets mean that no device is declined. Tests change them inside `onEngine`.
    std::set<std::string> noRead, noWrite;

private:
    Recorder(std::optional<KQUUID> write, std::optional<KQUUID> read, std::shared_ptr<KWEvents> journal)
        : KWBulkCharacteristicReaderWriter(write, read, 30), journal_(std::move(journal)) {}
    std::shared_ptr<KWEvents> journal_;
};

class KWBulkTest : public KWDevicesTest {
protected:
    // The bulk object is invalidated before its last reference in the fixture goes. The wait of 40
    // outlasts the longest scripted read delay, 20, and the 30 given to the base class.
    void TearDown() override {
        onEngine([&] {
            if (bulk) bulk->invalidate();
            bulk.reset();
            other.reset();
        });
        advance(40);
        KWDevicesTest::TearDown();
    }

    // A watch whose pairing service holds the two characteristics (or none).
    KQUUID addGattWatch(int n, const std::string& name, bool withService = true, double readDelay = 0) {
        if (!withService) return addPairingServiceWatch(n, name, {});
        // The readable value is the watch's own name, so "read Alpha [Alpha]" also proves that the
        // data came from the right device.
        const KQData value(name.begin(), name.end());
        return addPairingServiceWatch(n, name, {scriptedCharacteristic(kRead, {RVATTErrorSuccess, value, readDelay}),
                                                scriptedCharacteristic(kWrite)});
    }
    // `configure` runs in the same engine block as the creation, so the name sets are filled
    // before any later engine work can consult the hooks.
    void make(std::optional<KQUUID> write = kWrite, std::optional<KQUUID> read = kRead,
              const std::function<void(Recorder&)>& configure = {}) {
        onEngine([&] {
            bulk = Recorder::make(write, read, journal);
            if (configure) configure(*bulk);
        });
    }

    std::shared_ptr<Recorder> bulk;
    std::shared_ptr<KWDiscoverer> other;
};

TEST_F(KWBulkTest, ADeviceAlreadyProximateIsReadAndWritten) {
    // This delegate gets an event list of its own, so that its notes do not mix with the outcomes
    // in `journal`.
    auto delegate = std::make_shared<KWTestDiscovererDelegate>("d", std::make_shared<KWEvents>());
    other = newDiscoverer(delegate);
    addGattWatch(1, "Alpha");
    advance(1.5);
    // Alpha must be close before the bulk object exists; otherwise the test would only show the
    // usual path of a device that arrives later.
    ASSERT_EQ(onEngine([&] { return other->proximateDevices().size(); }), 1u);

    make();
    advance(3);
    // Compared as sets, because the order of the read and the write is not part of what is
    // checked.
    EXPECT_EQ(std::set<std::string>(journal->begin(), journal->end()),
              (std::set<std::string>{"read Alpha [Alpha]", "wrote Alpha YES"}));
    EXPECT_EQ(written(), std::vector<std::string>{"hi"});
    EXPECT_TRUE(onEngine([&] { return bulk->deviceEntries().empty() && bulk->readerDeviceLookup()->empty(); }));
    // The bulk object took the discovery settings back to an open scan.
    EXPECT_TRUE(factory->discovererDeviceUUIDs().empty());
    EXPECT_FALSE(factory->discovererShouldScanForProximity());
}

TEST_F(KWBulkTest, AForcedReadWaitsUntilThatDeviceIsProximate) {
    make(std::nullopt, kRead, [](Recorder& r) { r.noRead = {"Alpha"}; });
    // No such device is known yet; the name is kept in `forceReadDevices` until one turns up.
    onEngine([&] { bulk->readDiscoveredDevice("Alpha"); });
    advance(1);
    EXPECT_EQ(onEngine([&] { return bulk->forceReadDevices(); }), std::set<std::string>{"Alpha"});

    addGattWatch(1, "Alpha");
    advance(3);
    EXPECT_TRUE(journal->empty());  // the hook declines the proximity read
    onEngine([&] { bulk->noRead.clear(); });
    // The next update finds it proximate and reads it.
    onEngine([&] { bulk->readDiscoveredDevice(watchUUID(9).UUIDString()); });
    advance(3);
    EXPECT_EQ(*journal, KWEvents{"read Alpha [Alpha]"});
    // "Alpha" left the set with its read. Watch 9 was never added: it was named only to set off an
    // update, and its string stays waiting.
    EXPECT_EQ(onEngine([&] { return bulk->forceReadDevices(); }), std::set<std::string>{watchUUID(9).UUIDString()});
}

TEST_F(KWBulkTest, WithoutAReadCharacteristicOnlyWritesHappen) {
    make(kWrite, std::nullopt);
    // Without a read characteristic the lookup is absent altogether, not merely empty.
    EXPECT_FALSE(bulk->readerDeviceLookup().has_value());
    addGattWatch(1, "Alpha");
    advance(3);
    EXPECT_EQ(*journal, KWEvents{"wrote Alpha YES"});
    EXPECT_TRUE(RVTesting::journal("read").empty());
}

TEST_F(KWBulkTest, HooksThatDeclineLeaveNoEntry) {
    make(kWrite, kRead, [](Recorder& r) {
        r.noRead = {"Alpha"};
        r.noWrite = {"Alpha"};
    });
    addGattWatch(1, "Alpha");
    advance(1.5);
    // At this point, 1.5 after the watch was added, a device with work to do has an entry, as the
    // test with the slow read shows.
    EXPECT_TRUE(onEngine([&] { return bulk->deviceEntries().empty(); }));
    advance(3);
    EXPECT_TRUE(journal->empty());
    EXPECT_TRUE(RVTesting::journal("connect").empty());
}

TEST_F(KWBulkTest, ADeviceWithoutTheServiceReadsAsEmptyBytes) {
    make(std::nullopt, kRead);
    addGattWatch(1, "Bare", false);
    advance(3);
    // The missing service is reported as data of length zero, not as "none".
    EXPECT_EQ(*journal, KWEvents{"read Bare []"});
}

TEST_F(KWBulkTest, WorkCutShortIsNeverReported) {
    make(std::nullopt, kRead);
    // The answer takes 20, so the read is certain to be under way when the watch disappears.
    addGattWatch(1, "Slow", true, 20);
    advance(1.5);
    ASSERT_EQ(onEngine([&] { return bulk->deviceEntries().size(); }), 1u);
    RVTesting::disappear(watchUUID(1));
    advance(8);
    EXPECT_TRUE(onEngine([&] { return bulk->deviceEntries().empty() && bulk->readerDeviceLookup()->empty(); }));
    // Goes past the moment at which the delayed answer would have come; a late report would show
    // up in `journal`.
    advance(30);
    EXPECT_TRUE(journal->empty());

    // Radio off while a read runs.
    addGattWatch(2, "Slower", true, 20);
    advance(1.5);
    ASSERT_EQ(onEngine([&] { return bulk->deviceEntries().size(); }), 1u);
    // Power loss ends the work faster than a vanished device: the entries are checked after 1
    // here, after 8 above.
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    advance(1);
    EXPECT_TRUE(onEngine([&] { return bulk->deviceEntries().empty(); }));
    advance(30);
    EXPECT_TRUE(journal->empty()) << KQString::join(*journal, ", ");
}

}  // namespace
