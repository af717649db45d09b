// The pairing road through real processes, as `scripts/run.sh pair` runs it:
// kqhostd starts every daemon on demand, watchsim plays the watch on the radio
// and the device link, and kqpair asks the registry service to pair the way
// the companion app's setup does. The calendar and contacts stores are seeded
// first, so the initial sync has something to carry.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQIntegrationTest.h"
#include "registry/store/VXRegistryProxy.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRegistryLabel = "com.orvane.veska.veskaregistryd";
constexpr const char* kWatchName = "WatchCAA";

// kqpair as a child whose output lines the test reads as they come.
class Tool {
public:
    Tool(const std::string& path, std::vector<std::string> arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args{path};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::close(out[1]);
        fd_ = out[0];
    }
    ~Tool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads lines until one contains `text` (true) or the output ends or the patience runs out.
    bool waitForLine(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            for (; scanned_ < lines_.size(); ++scanned_)
                if (lines_[scanned_].find(text) != std::string::npos) {
                    ++scanned_;
                    return true;
                }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count()))) return false;
        }
    }
    // Everything up to the end of the output, then the exit status (-1 past the patience).
    int wait() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;
            if (!readSome(int(left.count()))) break;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::vector<std::string>& lines() const { return lines_; }
    std::string output() const {
        std::string all;
        for (const auto& l : lines_) all += l + "\n";
        return all;
    }

private:
    // False at the end of the output or past the time limit.
    bool readSome(int milliseconds) {
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, milliseconds) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        partial_.append(buffer, size_t(n));
        for (size_t at; (at = partial_.find('\n')) != std::string::npos; partial_.erase(0, at + 1))
            lines_.push_back(partial_.substr(0, at));
        return true;
    }

    pid_t pid_ = 0;
    int fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t scanned_ = 0;
};

class PairingRoadTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // What scripts/run.sh installs for the road.
        fs::create_directories(root() + "/System/Share/LaunchDaemons");
        ASSERT_TRUE(KQPlist::write(KQDictionary{}, root() + "/System/Share/LaunchDaemons/com.orvane.Plinthor.plist",
                                   KQPlistFormat::XML));
        for (const char* folder : {KQ_TEST_REGISTRYD_FOLDER, KQ_TEST_PRIVILEGED_FOLDER, KQ_TEST_CALENDAR_FOLDER,
                                   KQ_TEST_CONTACTS_FOLDER})
            installDaemonFolder(folder);
        for (const char* folder : {KQ_TEST_CALENDAR_FOLDER, KQ_TEST_CONTACTS_FOLDER}) {
            KQDictionary client = KQPlist::read(std::string(folder) + "/twinsync-client.plist").dictionaryValue();
            fs::create_directories(root() + "/System/Share/TwinSync/Clients");
            ASSERT_TRUE(KQPlist::write(client,
                                       root() + "/System/Share/TwinSync/Clients/" + client.get("Label").stringValue() + ".plist",
                                       KQPlistFormat::XML));
        }
        // The coordinator is the watch-support group, off until a watch pairs.
        KQDictionary twinsync = installDaemonFolder(KQ_TEST_TWINSYNC_FOLDER, {{"Disabled", true}});
        const std::string label = twinsync.get("Label").stringValue();
        fs::create_directories(root() + "/System/Share/VeskaLaunchDaemons");
        fs::rename(root() + "/System/Share/LaunchDaemons/" + label + ".plist",
                   root() + "/System/Share/VeskaLaunchDaemons/" + label + ".plist");
        fs::copy_file(std::string(KQ_TEST_KQPAIR_FOLDER) + "/entitlements.plist", root() + "/etc/entitlements/kqpair.plist");

        seedStores();
        startSimulator(KQPlist::read(std::string(KQ_TEST_KQPAIR_FOLDER) + "/watchsim.plist").dictionaryValue());
        startHost();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }

    void seedStores() {
        KQCalendarStoreTesting::seedLocalStore();
        auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"sourceType", 2}});
        auto calendar = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}, {"title", "Work"}});
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        KQCalendarStoreTesting::seedEvent(calendar, {{"uniqueIdentifier", "E1"}, {"title", "Planning"},
                                                     {"startDate", KQDate(now + 3600)}, {"endDate", KQDate(now + 7200)}});
        PCContactStoreTesting::seedContacts({contact("C1", "Ada"), contact("C2", "Brook")});
    }
    static PCMutableContactRef contact(const std::string& identifier, const std::string& name) {
        auto c = PCMutableContact::initWithIdentifier(identifier);
        c->setFamilyName(name);
        c->setModificationDate(KQDate::dateWithTimeIntervalSince1970(1000));
        return c;
    }

    std::unique_ptr<Tool> kqpair(std::vector<std::string> arguments) {
        return std::make_unique<Tool>(KQ_TEST_KQPAIR_PATH, std::move(arguments));
    }

    // The registry's records, read straight from the registry service.
    std::vector<std::shared_ptr<const VXDevice>> records() {
        auto connection = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
        connection->setRemoteObjectInterface(VXRegistryProxy::clientInterface());
        connection->resume();
        std::vector<std::shared_ptr<const VXDevice>> out;
        connection->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>([](KQErrorRef) {})
            ->qipcGetDeviceCollectionWithBlock([&](auto collection, auto, uint64_t) {
                if (collection)
                    for (const auto& id : collection->allPairingIDs()) out.push_back(collection->objectForKeyedSubscript(id));
            });
        connection->invalidate();
        return out;
    }
    static bool flag(const std::shared_ptr<const VXDevice>& device, const char* key) {
        return device->valueForProperty(key).boolValue();
    }
    KQDictionary watchRadio() {
        auto status = simulator({{"op", "status"}});
        return status ? status->get("radio").arrayValue().firstObject().dictionaryValue() : KQDictionary{};
    }
};

// The steps kqpair prints, in the order the road takes them.
const std::vector<std::string> kRoadSoFar = {"pairing began", "discovered " + std::string(kWatchName), "connected",
                                             "paired over Bluetooth"};

TEST_F(PairingRoadTest, KqpairPairsTheWatchStepByStepWithTheKeyNeverShown) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "25"});
    for (const auto& step : kRoadSoFar) ASSERT_TRUE(pair->waitForLine(step)) << step << "\n" << pair->output();
    // Every daemon on the road was started by the launch host, on demand.
    EXPECT_GT(jobPid(kRegistryLabel), 0);

    auto shown = simulator({{"op", "radioPairingData"}, {"peer", watchRadio().get("peer").stringValue()}});
    ASSERT_TRUE(shown);
    const KQData key = shown->get("oobKey").dataValue();
    ASSERT_EQ(key.size(), 16u);
    std::string hex;
    for (uint8_t b : key) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    EXPECT_NE(pair->output().find("key present (16 bytes)"), std::string::npos);
    for (const std::string& text : {pair->output(), readRootFile("/var/log/kqpair.log"),
                                    readRootFile("/var/log/veskaregistryd.log")}) {
        EXPECT_EQ(text.find(hex), std::string::npos);
        EXPECT_EQ(text.find(std::string(key.begin(), key.end())), std::string::npos);
    }
    EXPECT_TRUE(watchRadio().get("paired").boolValue());
    auto watches = records();
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0]->valueForProperty(VXDevicePropertyAdvertisedName).stringValue(), kWatchName);
    EXPECT_TRUE(flag(watches[0], VXDevicePropertyPairingStatusBluetoothPaired));
}

TEST_F(PairingRoadTest, AnUnentitledClientCannotPair) {
    std::filesystem::remove(root() + "/etc/entitlements/kqpair.plist");
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "25"});
    EXPECT_EQ(pair->wait(), 1);
    EXPECT_NE(pair->output().find("the registry refused the pairing"), std::string::npos) << pair->output();
    EXPECT_FALSE(watchRadio().get("paired").boolValue());
    EXPECT_TRUE(records().empty());
}

TEST_F(PairingRoadTest, KillingTheRegistryDaemonMidPairingLeavesNoWatchHalfPaired) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "25"});
    for (const auto& step : kRoadSoFar) ASSERT_TRUE(pair->waitForLine(step)) << step << "\n" << pair->output();
    const pid_t first = jobPid(kRegistryLabel);
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitForExit(first));

    // The launch host starts it again (its keep-alive marker); it finds the
    // pairing cut short and unwinds it.
    EXPECT_TRUE(pair->waitForLine("the registry daemon restarted")) << pair->output();
    EXPECT_TRUE(pair->waitForLine("pairing failed")) << pair->output();
    EXPECT_EQ(pair->wait(), 1);
    const pid_t second = jobPid(kRegistryLabel);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    for (const auto& watch : records()) {
        EXPECT_FALSE(flag(watch, VXDevicePropertyIsPaired));
        EXPECT_FALSE(flag(watch, VXDevicePropertyIsActive));
    }
    // A fresh pairing of the same watch goes the same road again.
    auto again = kqpair({"pair", "--watchsim", "--timeout", "25"});
    for (const auto& step : kRoadSoFar) EXPECT_TRUE(again->waitForLine(step)) << step << "\n" << again->output();
}

}  // namespace
