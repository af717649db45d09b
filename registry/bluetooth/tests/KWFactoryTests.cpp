/*
 * Checks the factory in two areas. As a shared object it keeps the first queue it is given,
 * accepts creation calls on that queue alone, and passes settings to whichever managers it holds
 * now. As a sender of signals it looks up a process by name in a table that the tests replace with
 * their own, so sizes, errors and signals can be set and recorded without touching real processes.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/launch/KQProcessTableTesting.h"
#include "registry/bluetooth/KWFactoryTesting.h"
#include "registry/bluetooth/tests/KWEngineTest.h"

namespace {

// Built on the plain environment and not on KWEngineTest, whose SetUp already makes the factory;
// these tests need to start without one.
class KWFactoryCreationTest : public KQTestEnvironment {};

TEST_F(KWFactoryCreationTest, TheFirstQueueIsTheEngineQueueForGood) {
    EXPECT_EQ(KWFactory::sharedFactory(), nullptr);
    EXPECT_EQ(KWFactory::queue(), nullptr);

    auto engine = KQQueue::serial("com.orvane.test.engine");
    auto other = KQQueue::serial("com.orvane.test.other");
    std::shared_ptr<KWFactory> first, second;
    // Each call runs on the queue it passes, so the second is a proper request for another queue
    // and still gets the first factory.
    engine->sync([&] { first = KWFactory::sharedFactoryWithQueue(engine); });
    other->sync([&] { second = KWFactory::sharedFactoryWithQueue(other); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(KWFactory::sharedFactory(), first);
    EXPECT_EQ(KWFactory::queue(), engine);
    // The managers inside the factory must share its queue as well, or their work would run beside
    // the engine's.
    for (const KQQueueRef& q : {first->agentManager()->queue(), first->centralManagerManager()->queue(),
                                first->peripheralManagerManager()->queue(), first->nullManager()->queue()})
        EXPECT_EQ(q, engine);
}

TEST_F(KWFactoryCreationTest, ACreationCallOffTheEngineQueueStopsTheProcess) {
    // In this style the death test runs in a freshly started copy of the test program, which suits
    // a process that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto engine = KQQueue::serial("com.orvane.test.engine");
    std::shared_ptr<KWFactory> factory;
    engine->sync([&] { factory = KWFactory::sharedFactoryWithQueue(engine); });
    auto owner = std::make_shared<KWPlainOwner>("owner", std::make_shared<KWEvents>());
    // The assertion has to end the process here; a thrown exception would not count as a death.
    // Throwing is switched back on afterwards for the rest of the test.
    setAssertionsThrow(false);
    EXPECT_DEATH(factory->newCentralManagerWithDelegate(owner), "");
    EXPECT_DEATH(factory->newNullResourceWithDelegate(owner), "");
    setAssertionsThrow(true);
    // The same call succeeds on the engine queue, which shows that the queue was the reason for
    // the deaths above.
    engine->sync([&] {
        EXPECT_EQ(factory->newNullResourceWithDelegate(owner)->availability(),
                  KWResourceAvailability::ResourceIsAvailable);
    });
}

class KWFactoryTest : public KWEngineTest {};

TEST_F(KWFactoryTest, SettingsReadBackWhatWasSet) {
    EXPECT_EQ(factory->advertisingName(), std::nullopt);
    EXPECT_FALSE(factory->fastAdvertising());
    factory->setAdvertisingName("Phone");
    factory->setFastAdvertising(true);
    factory->setAdvertiserNotAvailableToPair(true);
    factory->setDontAdvertiseWithServiceUUID(true);
    const KQUUID watch = KQUUID::UUID();
    factory->setDiscovererDeviceUUIDs({watch});
    factory->setDiscovererShouldScanForProximity(true);
    EXPECT_EQ(factory->advertisingName(), "Phone");
    EXPECT_TRUE(factory->fastAdvertising());
    EXPECT_TRUE(factory->advertiserNotAvailableToPair());
    EXPECT_TRUE(factory->dontAdvertiseWithServiceUUID());
    EXPECT_EQ(factory->discovererDeviceUUIDs(), std::vector<KQUUID>{watch});
    EXPECT_TRUE(factory->discovererShouldScanForProximity());
    factory->setFastAdvertising(false);
    EXPECT_FALSE(factory->fastAdvertising());

    // Replaced managers are the ones the settings reach.
    const auto firstDiscoverers = factory->discovererManager();
    // Managers are made on the engine queue, then put in place of the factory's own.
    auto advertisers = onEngine([] { return KWAdvertiserManager::init(); });
    auto discoverers = onEngine([] { return KWDiscovererManager::init(); });
    factory->setAdvertiserManager(advertisers);
    factory->setDiscovererManager(discoverers);
    EXPECT_EQ(factory->advertiserManager(), advertisers);
    EXPECT_EQ(factory->discovererManager(), discoverers);
    factory->setAdvertisingName("Other");
    const KQUUID other = KQUUID::UUID();
    factory->setDiscovererDeviceUUIDs({other});
    EXPECT_EQ(advertisers->name(), std::optional<std::string>("Other"));
    EXPECT_EQ(discoverers->discoverDeviceUUIDs(), std::vector<KQUUID>{other});
    // The replaced manager keeps the list it had, so later settings go to the new manager and not
    // to both.
    EXPECT_EQ(firstDiscoverers->discoverDeviceUUIDs(), std::vector<KQUUID>{watch});
}

// The call leaves exactly one error line and sends no signal.
TEST_F(KWFactoryTest, KillingTheBluetoothDaemonOnlyLogs) {
    factory->killBluetoothDaemon();
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 1u);
    EXPECT_TRUE(KQProcessTableTesting::signalsSent().empty());
}

// The miss comes first, so the single signal found at the end also proves that the failed lookup
// sent nothing.
TEST_F(KWFactoryTest, KillByNameReachesOnlyTheLayersProcessTable) {
    const int32_t pid = KQProcessTableTesting::addProcess("rvstackd");
    EXPECT_FALSE(KWFactory::killProcessNamed("kqnearbyd"));
    EXPECT_TRUE(log().contains("Did not find process named kqnearbyd"));
    EXPECT_TRUE(KWFactory::killProcessNamed("rvstackd"));
    const auto sent = KQProcessTableTesting::signalsSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pid, pid);
    EXPECT_EQ(sent[0].signal, SIGKILL);
}

// A kernel-style table of raw records that can grow between sizing and reading.
class FakeTable : public KWProcessTableSource {
public:
    std::vector<KWProcessRecord> records;
    // Moved into the records by the next size query, after the size has been worked out.
    std::vector<KWProcessRecord> appearAfterSizing;
    int sizeError = 0;
    int readError = 0;
    int signalError = 0;
    // The buffer size offered at each read, failed reads included, which lets a test follow how
    // the buffer grows.
    std::vector<size_t> readSizes;
    std::vector<std::pair<int32_t, int>> signals;

    // Copies at most sixteen bytes of the name into a zeroed record, so a shorter name is followed
    // by zeros and a longer one is cut.
    void add(int32_t pid, const std::string& command) {
        KWProcessRecord r{};
        r.pid = pid;
        std::memcpy(r.command, command.data(), std::min(command.size(), size_t{16}));
        records.push_back(r);
    }
    int querySize(size_t* bytes) override {
        *bytes = records.size() * sizeof(KWProcessRecord);
        // The size above was taken before these records are added, so it is already too small when
        // the caller reads. Clearing the list makes the growth happen once.
        records.insert(records.end(), appearAfterSizing.begin(), appearAfterSizing.end());
        appearAfterSizing.clear();
        return sizeError;
    }
    int read(KWProcessRecord* buffer, size_t* bytes) override {
        readSizes.push_back(*bytes);
        if (readError) return readError;
        // Like the system call it stands for, a read into too small a buffer fails with ENOMEM;
        // nothing is copied then.
        if (records.size() * sizeof(KWProcessRecord) > *bytes) return ENOMEM;
        std::copy(records.begin(), records.end(), buffer);
        *bytes = records.size() * sizeof(KWProcessRecord);
        return 0;
    }
    int signal(int32_t pid, int sig) override {
        // Recorded before the result is returned, so a signal that fails is still seen.
        signals.emplace_back(pid, sig);
        return signalError;
    }
};

// Each case has its own table and an emptied log, so nothing found in one case can satisfy
// another.
TEST_F(KWFactoryTest, SignalByNameMatchesTheFirstSixteenBytesOfTheFirstLiveRecord) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, std::string>> table;
        std::string name;
        int32_t signalled;  // 0: none
        const char* logged;
    };
    // In "exact", pid 0 is passed over, 12 has another name, 13 matches and 14 is not reached. The
    // 26-letter name matches on its first sixteen bytes. "watch" and "watchd" differ at the sixth
    // byte. A matching record with pid -1 ends the search as not found, so 41 gets no signal.
    const std::vector<Case> cases = {
        {"exact", {{0, "watchd"}, {12, "other"}, {13, "watchd"}, {14, "watchd"}}, "watchd", 13, nullptr},
        {"long name", {{21, "abcdefghijklmnop"}}, "abcdefghijklmnopqrstuvwxyz", 21, nullptr},
        {"prefix is not a match", {{31, "watch"}}, "watchd", 0, "Did not find process named watchd"},
        {"pid -1 is not found", {{-1, "watchd"}, {41, "watchd"}}, "watchd", 0, "Did not find process named watchd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().clear();
        auto table = std::make_shared<FakeTable>();
        for (const auto& [pid, command] : c.table) table->add(pid, command);
        KWFactoryTesting::setProcessTableSource(table);
        EXPECT_EQ(KWFactory::signalProcessNamedWithSignal(c.name, SIGTERM), c.signalled != 0);
        if (c.signalled) {
            EXPECT_EQ(table->signals, (std::vector<std::pair<int32_t, int>>{{c.signalled, SIGTERM}}));
        } else {
            EXPECT_TRUE(table->signals.empty());
            EXPECT_TRUE(log().contains(c.logged));
        }
    }
}

// The size query reports 20 records, but 23 are there when the read comes. The buffer must grow
// from its last size until they fit.
TEST_F(KWFactoryTest, ATableThatOutgrowsItsSizeIsReadAgainWithATenthMore) {
    constexpr size_t r = sizeof(KWProcessRecord);
    auto table = std::make_shared<FakeTable>();
    for (int i = 0; i < 20; ++i) table->add(100 + i, "proc" + std::to_string(i));
    for (int i = 0; i < 3; ++i) {
        KWProcessRecord late{};
        late.pid = 200 + i;
        std::strcpy(late.command, "late");
        table->appearAfterSizing.push_back(late);
    }
    KWFactoryTesting::setProcessTableSource(table);
    EXPECT_TRUE(KWFactory::signalProcessNamedWithSignal("late", SIGHUP));
    // In records: 20, then 20 + 2 = 22, still too few for 23, then about 24.2, which is enough.
    // The divisions are whole-number divisions in bytes, so the test repeats the same steps
    // instead of multiplying by 1.1.
    const size_t s0 = 20 * r, s1 = s0 + s0 / 10, s2 = s1 + s1 / 10;
    EXPECT_EQ(table->readSizes, (std::vector<size_t>{s0, s1, s2}));
    // Of the three late processes with the same name, the first in the table gets the signal.
    EXPECT_EQ(table->signals, (std::vector<std::pair<int32_t, int>>{{200, SIGHUP}}));

    // An empty table that gains a process still ends.
    auto empty = std::make_shared<FakeTable>();
    // Index 20 is the first late record, added behind the twenty original ones by the call above.
    empty->appearAfterSizing = {table->records[20]};
    KWFactoryTesting::setProcessTableSource(empty);
    EXPECT_TRUE(KWFactory::signalProcessNamedWithSignal("late", SIGHUP));
    // A tenth of zero is zero, so growing by a tenth alone would repeat the empty read without
    // end; the second read has room for one whole record.
    EXPECT_EQ(empty->readSizes, (std::vector<size_t>{0, r}));
}

// One step fails at a time, and each error is set back to zero before the next, so every log line
// belongs to a single cause. The lines carry the error number: 1 for EPERM, 5 for EIO.
TEST_F(KWFactoryTest, FailuresOfTheTableAndTheSignalAreLoggedAndAnswerNo) {
    auto table = std::make_shared<FakeTable>();
    table->add(7, "watchd");
    KWFactoryTesting::setProcessTableSource(table);

    table->sizeError = EPERM;
    EXPECT_FALSE(KWFactory::signalProcessNamedWithSignal("watchd", SIGTERM));
    EXPECT_TRUE(log().contains("Error calling sysctl, trying to kill process watchd error 1"));
    table->sizeError = 0;

    log().clear();
    // Unlike ENOMEM, this read error is not answered with a larger buffer; the lookup gives up and
    // answers no.
    table->readError = EIO;
    EXPECT_FALSE(KWFactory::signalProcessNamedWithSignal("watchd", SIGTERM));
    EXPECT_TRUE(log().contains("Error calling sysctl, trying to kill process watchd error 5"));
    table->readError = 0;

    log().clear();
    // Here the process is found and the signal itself fails, so the log names the pid as well.
    table->signalError = EPERM;
    EXPECT_FALSE(KWFactory::signalProcessNamedWithSignal("watchd", SIGTERM));
    EXPECT_TRUE(log().contains("Failed to kill pid 7 for process named watchd, error 1"));
}

}  // namespace
