// The pairing road through real processes, as `scripts/run.sh pair` runs it:
// kqhostd starts every daemon on demand, watchsim plays the watch on the radio
// and the device link, and kqpair asks the registry service to pair the way
// the companion app's setup does. The calendar and contacts stores are seeded
// first, so the initial sync has something to carry. Most tests register the
// calendar and contacts clients; one registers every paired-sync client, and
// one has the watch refuse a client's session.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/devicelink/QLXFrame.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/bluetooth/RVDefines.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQIntegrationTest.h"
#include "registry/store/VXRegistryProxy.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRegistryLabel = "com.orvane.veska.veskaregistryd";
// kqpair's own limit (its --timeout) says when a road fails; the test waits longer than it.
constexpr std::chrono::seconds kRoadPatience{330};
constexpr const char* kWatchName = "WatchCAA";
constexpr const char* kTwinSyncLabel = "com.orvane.twinsyncd";
// The registry's property exchange with the watch.
constexpr const char* kPropertyService = "com.orvane.private.meltra.bluetoothregistryclassc";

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
        const auto deadline = std::chrono::steady_clock::now() + kRoadPatience;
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
        const auto deadline = std::chrono::steady_clock::now() + kRoadPatience;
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
        for (const char* folder : {KQ_TEST_REGISTRYD_FOLDER, KQ_TEST_PRIVILEGED_FOLDER}) installDaemonFolder(folder);
        for (const std::string& folder : clients_) installClient(folder);
        // As run.sh sets the coordinator: the app registry first (the connectivity daemon reads the
        // watch's apps from it), and a client cap that a failing client reaches soon.
        fs::create_directories(root() + "/var/owner/Library/Preferences");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"activityTimeout", 20.0},
                                                {"preferredActivityOrdering", KQArray{"com.orvane.veskaappregistryd"}}},
                                   root() + "/var/owner/Library/Preferences/com.orvane.twinsync.plist", KQPlistFormat::XML));
        // The companion app (the face daemon serves only with it) and the mail app, whose watch app the watch has.
        ASSERT_TRUE(KQPlist::write(KQArray{"com.orvane.Zizazi", "com.orvane.postwick"},
                                   root() + "/etc/installed-applications.plist", KQPlistFormat::XML));
        // The coordinator is the watch-support group, off until a watch pairs.
        installTwinSync({{"Disabled", true}});
        fs::copy_file(std::string(KQ_TEST_KQPAIR_FOLDER) + "/entitlements.plist", root() + "/etc/entitlements/kqpair.plist");

        // A watch companion: the registry switches the watch-support daemons only then.
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Capabilities", KQArray{"watch-companion"}}}, root() + "/etc/device.plist",
                                   KQPlistFormat::XML));
        seedStores();
        script_ = KQPlist::read(KQ_TEST_PAIRING_WATCH_SCRIPT).dictionaryValue();
        if (watchEntry_.count() > 0) {
            KQDictionary watch = script_.get("Watches").arrayValue().firstObject().dictionaryValue();
            watch.addEntries(watchEntry_);
            script_.set("Watches", KQArray{watch});
        }
        startSimulator(script_);
        startHost();
    }

    // A paired-sync client's daemon and every registration of its folder, as run.sh installs them.
    void installClient(const std::string& folder) {
        const std::string label = installDaemonFolder(folder).get("Label").stringValue();
        fs::create_directories(root() + "/System/Share/TwinSync/Clients");
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().stem().string();
            if (name.rfind("twinsync-client", 0) != 0) continue;
            std::string stage = name.substr(std::string("twinsync-client").size());
            if (!stage.empty()) stage[0] = '.';
            EXPECT_TRUE(KQPlist::write(KQPlist::read(entry.path().string()),
                                       root() + "/System/Share/TwinSync/Clients/" + label + stage + ".plist",
                                       KQPlistFormat::XML));
        }
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }

    void installTwinSync(const KQDictionary& extra) {
        KQDictionary twinsync = installDaemonFolder(KQ_TEST_TWINSYNC_FOLDER, extra);
        const std::string label = twinsync.get("Label").stringValue();
        fs::create_directories(root() + "/System/Share/VeskaLaunchDaemons");
        fs::rename(root() + "/System/Share/LaunchDaemons/" + label + ".plist",
                   root() + "/System/Share/VeskaLaunchDaemons/" + label + ".plist");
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
    // Each record's identity and state, for a failure that finds more records than one.
    static std::string described(const std::vector<std::shared_ptr<const VXDevice>>& watches) {
        std::string out;
        for (const auto& w : watches)
            out += w->valueForProperty(VXDevicePropertyPairingID).description() + " \"" +
                   w->valueForProperty(VXDevicePropertyAdvertisedName).stringValue() + "\" paired=" +
                   (flag(w, VXDevicePropertyIsPaired) ? "yes" : "no") +
                   " active=" + (flag(w, VXDevicePropertyIsActive) ? "yes" : "no") + '\n';
        return out;
    }
    static bool setRule(const std::string& service, const std::string& rule, double delay = 0) {
        auto answer = simulator({{"op", "setRule"}, {"service", service}, {"rule", rule}, {"delay", delay}});
        return answer && answer->get("ok").boolValue();
    }
    // SIGKILL to the job's daemon; its pid once it is gone (0 when none ran or it outlived the patience).
    static pid_t killJob(const std::string& label) {
        const pid_t pid = jobPid(label);
        return pid > 0 && ::kill(pid, SIGKILL) == 0 && waitForExit(pid) ? pid : 0;
    }
    // Whether the launch host holds the job switched off.
    static bool jobDisabled(const std::string& label) {
        auto reply = KQLaunchHostClient::request({{"op", "status"}});
        if (!reply) return true;
        for (const KQValue& entry : reply->get("jobs").arrayValue())
            if (entry.dictionaryValue().get("label").stringValue() == label)
                return entry.dictionaryValue().get("disabled").boolValue();
        return true;
    }
    // The key the watch shows reaches neither kqpair's output nor any log, as hex or as bytes.
    void expectKeyNeverShown(const Tool& pair) {
        auto shown = simulator({{"op", "radioPairingData"}, {"peer", watchRadio().get("peer").stringValue()}});
        ASSERT_TRUE(shown);
        const KQData key = shown->get("oobKey").dataValue();
        ASSERT_EQ(key.size(), 16u);
        std::string hex;
        for (uint8_t b : key) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
        std::string upper = hex;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(pair.output().find("key present (16 bytes)"), std::string::npos);
        std::vector<std::string> texts{pair.output()};
        for (const auto& entry : fs::directory_iterator(root() + "/var/log")) texts.push_back(readRootFile("/var/log/" + entry.path().filename().string()));
        for (const std::string& text : texts)
            for (const std::string& secret : {hex, upper, std::string(key.begin(), key.end())})
                EXPECT_EQ(text.find(secret), std::string::npos);
    }
    KQDictionary watchRadio() {
        auto status = simulator({{"op", "status"}});
        return status ? status->get("radio").arrayValue().firstObject().dictionaryValue() : KQDictionary{};
    }

    // The daemon folders whose paired-sync clients take part (set before SetUp).
    std::vector<std::string> clients_{KQ_TEST_CALENDAR_FOLDER, KQ_TEST_CONTACTS_FOLDER};
    // Added to the shipped watch's script entry.
    KQDictionary watchEntry_;
    // What watchsim plays.
    KQDictionary script_;
};

// Every paired-sync client of the system on the road, as run.sh registers them.
class EveryClientRoadTest : public PairingRoadTest {
protected:
    void SetUp() override {
        clients_ = {KQ_TEST_CALENDAR_FOLDER,     KQ_TEST_CONTACTS_FOLDER,  KQ_TEST_FACES_FOLDER,
                    KQ_TEST_PHOTOS_FOLDER,       KQ_TEST_JVD_FOLDER,       KQ_TEST_ICONFERRY_FOLDER,
                    KQ_TEST_REPLYSYNC_FOLDER,    KQ_TEST_APPREGISTRY_FOLDER, KQ_TEST_PASSAGENT_FOLDER};
        PairingRoadTest::SetUp();
    }
};

// The connectivity daemon's watch refuses its stage.
class RefusedClientRoadTest : public PairingRoadTest {
protected:
    void SetUp() override {
        clients_ = {KQ_TEST_CALENDAR_FOLDER, KQ_TEST_CONTACTS_FOLDER, KQ_TEST_JVD_FOLDER, KQ_TEST_APPREGISTRY_FOLDER};
        watchEntry_ = KQDictionary{{"Connectivity", KQDictionary{{"RefuseComplications", true}}}};
        PairingRoadTest::SetUp();
    }
};

// The app registry, whose sessions the watch sends when the phone asks, beside the two stores.
class AppRegistryRoadTest : public PairingRoadTest {
protected:
    void SetUp() override {
        clients_ = {KQ_TEST_CALENDAR_FOLDER, KQ_TEST_CONTACTS_FOLDER, KQ_TEST_APPREGISTRY_FOLDER};
        // Enough apps that the watch's session takes a while, window by window.
        KQArray apps;
        for (int i = 0; i < 200; ++i) apps.add(KQDictionary{{"Identifier", "com.example.app" + std::to_string(i)}});
        watchEntry_ = KQDictionary{{"AppRegistry", KQDictionary{{"Applications", apps}}}};
        PairingRoadTest::SetUp();
    }
    void expectAPairThatCompletesEveryClient() {
        // After a restart or a drop the watch's first answers may come late on a loaded machine: one
        // generous deadline for the whole pair.
        auto pair = kqpair({"pair", "--watchsim", "--timeout", "300"});
        EXPECT_EQ(pair->wait(), 0) << pair->output();
        EXPECT_NE(pair->output().find("initial sync: 3 of 3 clients completed"), std::string::npos) << pair->output();
    }
    void unpair() {
        auto unpair = kqpair({"unpair", "--timeout", "60"});
        ASSERT_EQ(unpair->wait(), 0) << unpair->output();
    }
};

// The steps kqpair prints before the paired sync, in the order the road takes them.
const std::vector<std::string> kPairingSteps = {
    "pairing began", "discovered " + std::string(kWatchName), "connected", "paired over Bluetooth",
    "the watch is in the configure state", "watch-support daemons enabled", "active: ", "paired sync advised",
    "sync session started"};

TEST_F(PairingRoadTest, TheRoadPairsTheWatchAndItsInitialSyncCarriesTheSeededStores) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    for (const auto& step : kPairingSteps) ASSERT_TRUE(pair->waitForLine(step)) << step << "\n" << pair->output();
    ASSERT_TRUE(pair->waitForLine("initial sync completed")) << pair->output();
    EXPECT_EQ(pair->wait(), 0) << pair->output();
    for (const char* client : {"com.orvane.datebooksyncd", "com.orvane.cardfilesyncd"})
        for (const char* step : {" session started", " completed"})
            EXPECT_NE(pair->output().find(std::string("client ") + client + step), std::string::npos) << client << step;

    // The registry: one paired, active watch; the privileged daemon switched the watch-support daemons on.
    auto watches = records();
    ASSERT_EQ(watches.size(), 1u) << described(watches);
    EXPECT_TRUE(flag(watches[0], VXDevicePropertyIsPaired));
    EXPECT_TRUE(flag(watches[0], VXDevicePropertyIsActive));
    EXPECT_EQ(watches[0]->valueForProperty(VXDevicePropertyAdvertisedName).stringValue(), kWatchName);
    // The watch's own version, as its script reports it over the device link.
    EXPECT_EQ(watches[0]->valueForProperty(VXDevicePropertySystemVersion).stringValue(), "9.0.0");
    EXPECT_FALSE(jobDisabled(kTwinSyncLabel));

    // The watch holds what the stores hold.
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary peers = status->get("peers").dictionaryValue();
    EXPECT_EQ(peers.get("calendar").dictionaryValue().get("calendars").arrayValue(), KQArray{"Work"});
    EXPECT_EQ(peers.get("calendar").dictionaryValue().get("events").arrayValue(), KQArray{"Planning"});
    EXPECT_EQ(peers.get("contacts").dictionaryValue().get("contacts").arrayValue(), (KQArray{"Ada", "Brook"}));
    EXPECT_TRUE(watchRadio().get("paired").boolValue());
    expectKeyNeverShown(*pair);
}

// The registry daemon follows the coordinator's sessions: while the initial sync keeps the phone
// awake, a client's activity that finishes names the power assertion after itself (the first to
// finish does, as the other still runs; the last may end the assertion before its rename). The
// platform's power log names each assertion it makes.
TEST_F(PairingRoadTest, TheSyncPowerAssertionTakesTheNameOfAFinishedSyncActivity) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    ASSERT_TRUE(pair->waitForLine("initial sync completed")) << pair->output();
    EXPECT_EQ(pair->wait(), 0) << pair->output();
    const std::string log = "/var/log/veskaregistryd.log";
    EXPECT_TRUE(waitForRootFileContaining(log, "com.orvane.veskaregistry.com.orvane.")) << readRootFile(log);
    const std::string text = readRootFile(log);
    bool renamed = false;
    for (const char* client : {"com.orvane.datebooksyncd", "com.orvane.cardfilesyncd"})
        renamed |= text.find(std::string(" com.orvane.veskaregistry.") + client + " (PreventUserIdleSystemSleep) created") !=
                   std::string::npos;
    EXPECT_TRUE(renamed) << text;
}

TEST_F(PairingRoadTest, TheWatchStartsThePairingAtTheAdvertisingPhoneAndTheSameRoadFollows) {
    auto pair = kqpair({"pair", "--from-watch", "--timeout", "120"});
    for (const char* step : {"the phone shows its key: present",
                             "the watch connected to the advertising phone", "the watch asks to pair", "connected",
                             "paired over Bluetooth", "watch-support daemons enabled", "active: ", "paired sync advised"})
        ASSERT_TRUE(pair->waitForLine(step)) << step << "\n" << pair->output();
    ASSERT_TRUE(pair->waitForLine("initial sync completed")) << pair->output();
    EXPECT_EQ(pair->wait(), 0) << pair->output();
    // The registry's answer to the request may come before or after its key.
    EXPECT_NE(pair->output().find("advertising began"), std::string::npos);

    // One paired, active watch, bonded on the watch's side too.
    auto watches = records();
    ASSERT_EQ(watches.size(), 1u) << described(watches);
    EXPECT_TRUE(flag(watches[0], VXDevicePropertyIsPaired));
    EXPECT_TRUE(flag(watches[0], VXDevicePropertyIsActive));
    EXPECT_TRUE(watchRadio().get("paired").boolValue());
    EXPECT_EQ(watchRadio().get("centralResults").arrayValue().firstObject().dictionaryValue().get("att").integerValue(),
              RVATTErrorSuccess);
}

TEST_F(PairingRoadTest, UnpairTakesTheWatchBackAndSwitchesTheWatchSupportOffAlsoAfterARestart) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "after a restart" : "in the same session");
        auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
        ASSERT_EQ(pair->wait(), 0) << pair->output();
        if (restart) {
            // As `scripts/run.sh unpair` does: a new launch host on the same root, the coordinator installed
            // enabled; the unpair request starts the registry daemon and reaches it while it launches.
            stopHost();
            installTwinSync({});
            startHost();
        }
        auto unpair = kqpair({"unpair", "--timeout", "25"});
        EXPECT_EQ(unpair->wait(), 0) << unpair->output();
        for (const char* step : {"unpair began", "unpaired ", "watch-support daemons disabled", "done"})
            EXPECT_NE(unpair->output().find(step), std::string::npos) << step << "\n" << unpair->output();
        EXPECT_TRUE(records().empty());
        EXPECT_TRUE(jobDisabled(kTwinSyncLabel));
        // The bond outlives the phone's processes, so the unpair reaches the watch's side of it also after a restart.
        EXPECT_FALSE(watchRadio().get("paired").boolValue());
    }
    // With no watch left, there is nothing to unpair.
    auto again = kqpair({"unpair"});
    EXPECT_EQ(again->wait(), 1);
    EXPECT_NE(again->output().find("no active paired watch"), std::string::npos) << again->output();
    // A client that leaves right after the registry changed ends normally (its statics go after the kit's work).
    auto list = kqpair({"list"});
    EXPECT_EQ(list->wait(), 0) << list->output();
    EXPECT_NE(list->output().find("registry: 0 watches"), std::string::npos) << list->output();
}

TEST_F(PairingRoadTest, AnUnentitledClientCannotPair) {
    std::filesystem::remove(root() + "/etc/entitlements/kqpair.plist");
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "25"});
    EXPECT_EQ(pair->wait(), 1);
    EXPECT_NE(pair->output().find("the registry refused the pairing"), std::string::npos) << pair->output();
    EXPECT_FALSE(watchRadio().get("paired").boolValue());
    EXPECT_TRUE(records().empty());
}

// A process with no entitlement sends the watch 64 synced-preference frames, each with an identifier of
// 200 KB: the watch refuses each, its status still answers and fits, and the watch pairs.
TEST_F(PairingRoadTest, FatFramesFromAProcessWithNoEntitlementLeaveTheStatusAndThePairingWhole) {
    const int fd = kq::detail::socketConnectGreeted(*kq::detail::runSocketPath("devicelink.sock"));
    ASSERT_GE(fd, 0);
    const timeval patience{kPatience.count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    KQDictionary answer;
    ASSERT_TRUE(kq::detail::socketWriteDictionary(fd, {{"op", "hello"}, {"services", KQArray{}}}));
    ASSERT_EQ(kq::detail::socketReadDictionary(fd, answer), kq::detail::SocketReadStatus::Frame);
    const std::string device = answer.get("watches").arrayValue().firstObject().dictionaryValue().get("device").stringValue();
    kq::detail::QLXFrame frame;
    frame.kind = kq::detail::QLXFrameKind::Data;
    frame.service = QEJSyncedPreferencesServiceName;
    frame.payload = *KQPlist::dataFromValue(KQDictionary{{"domain", "com.kq.test.fat"}, {"values", KQDictionary{{"Key", 1}}}},
                                            KQPlistFormat::Binary);
    // Each frame answered (refused, or acknowledged as it once was) before the next.
    int refused = 0;
    for (int i = 0; i < 64; ++i) {
        frame.identifier = std::to_string(i) + std::string(200 << 10, 'x');
        ASSERT_TRUE(kq::detail::socketWriteDictionary(fd, {{"op", "frame"}, {"device", device}, {"bytes", *kq::detail::encodeFrame(frame)}}));
        ASSERT_EQ(kq::detail::socketReadDictionary(fd, answer), kq::detail::SocketReadStatus::Frame);
        refused += answer.get("op").stringValue() == "refused";
    }
    EXPECT_EQ(refused, 64);
    ::close(fd);
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status && status->get("ok").boolValue()) << (status ? status->description() : "no answer");
    EXPECT_LT(kq::detail::encodeSocketDictionary(*status)->size(), size_t(1) << 20);
    auto watch = kqpair({"watch"});
    EXPECT_EQ(watch->wait(), 0) << watch->output();
    EXPECT_NE(watch->output().find("radio " + std::string(kWatchName) + ": paired=no"), std::string::npos) << watch->output();
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    EXPECT_EQ(pair->wait(), 0) << pair->output();
    EXPECT_TRUE(watchRadio().get("paired").boolValue());
}

// A watchsim whose status is an error answer: every kqpair command that reads it says so and fails.
TEST_F(PairingRoadTest, KqpairFailsSayingWhyWhenWatchsimAnswersItsStatusWithAnError) {
    stopSimulator();
    const int listener = kq::detail::socketListen(*kq::detail::runSocketPath("watchsim.sock"));
    ASSERT_GE(listener, 0);
    std::thread server([listener] {
        for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0; ::close(fd)) {
            KQDictionary request;
            if (kq::detail::socketReadDictionary(fd, request) != kq::detail::SocketReadStatus::Frame) continue;
            kq::detail::socketWriteDictionary(fd, {{"op", "reply"}, {"rid", request.get("rid").integerValue()}, {"ok", false},
                                                   {"error", "the answer is over the frame limit"}, {"bytes", uint64_t(9) << 20}});
        }
    });
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"watch"}, {"pair", "--watchsim", "--timeout", "25"}, {"pair", "--from-watch", "--timeout", "25"}}) {
        auto tool = kqpair(command);
        EXPECT_EQ(tool->wait(), 1) << command[0] << " " << (command.size() > 1 ? command[1] : "") << "\n" << tool->output();
        EXPECT_NE(tool->output().find("kqpair: watchsim answered its status with an error: the answer is over the frame limit"),
                  std::string::npos)
            << tool->output();
    }
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    EXPECT_TRUE(records().empty());
}

TEST_F(PairingRoadTest, KillingTheRegistryDaemonMidPairingLeavesNoWatchHalfPaired) {
    // The watch drops the phone's property exchange, so the pairing holds after the Bluetooth pairing.
    ASSERT_TRUE(setRule(kPropertyService, "drop"));
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    ASSERT_TRUE(pair->waitForLine("paired over Bluetooth")) << pair->output();
    const pid_t first = killJob(kRegistryLabel);
    ASSERT_GT(first, 0);

    // The launch host starts it again (its keep-alive marker); it finds the
    // pairing cut short and unwinds it through its recovery steps, which may
    // remove the watch's record before kqpair hears of the restart.
    EXPECT_TRUE(pair->waitForLine("pairing failed")) << pair->output();
    EXPECT_EQ(pair->wait(), 1);
    EXPECT_NE(jobPid(kRegistryLabel), first);
    for (const auto& watch : records()) EXPECT_FALSE(flag(watch, VXDevicePropertyIsPaired));

    // Nothing is lost: pairing again goes the whole road.
    ASSERT_TRUE(setRule(kPropertyService, "ack"));
    auto again = kqpair({"pair", "--watchsim", "--timeout", "120"});
    EXPECT_TRUE(again->waitForLine("initial sync completed")) << again->output();
    EXPECT_EQ(again->wait(), 0) << again->output();
    auto watches = records();
    size_t paired = 0;
    for (const auto& watch : watches) paired += flag(watch, VXDevicePropertyIsPaired) ? 1 : 0;
    EXPECT_EQ(paired, 1u);
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->get("peers").dictionaryValue().get("calendar").dictionaryValue().get("events").arrayValue(),
              KQArray{"Planning"});
}

TEST_F(PairingRoadTest, KillingTheTwinSyncDaemonMidSyncStillEndsWithTheCompletedInitialSync) {
    // The watch takes its time over the contacts, so the sync is still running when the daemon dies.
    ASSERT_TRUE(setRule("com.orvane.private.meltra.cardfilesync", "delay", 2));
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    ASSERT_TRUE(pair->waitForLine("client com.orvane.cardfilesyncd session started")) << pair->output();
    const pid_t first = killJob(kTwinSyncLabel);
    ASSERT_GT(first, 0);

    // The launch host starts it again; it resumes the sync, and kqpair, checked in again, hears it end.
    EXPECT_TRUE(pair->waitForLine("the paired-sync daemon restarted; checking in again")) << pair->output();
    EXPECT_TRUE(pair->waitForLine("initial sync completed")) << pair->output();
    EXPECT_EQ(pair->wait(), 0) << pair->output();
    EXPECT_NE(jobPid(kTwinSyncLabel), first);
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->get("peers").dictionaryValue().get("contacts").dictionaryValue().get("contacts").arrayValue(),
              (KQArray{"Ada", "Brook"}));
}

TEST_F(EveryClientRoadTest, EveryClientCompletesAgainstTheShippedWatchAndTheSummarySaysSo) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    EXPECT_EQ(pair->wait(), 0) << pair->output();
    const std::vector<std::string> every = {
        "com.orvane.veskaappregistryd", "com.orvane.cardfilesyncd",   "com.orvane.datebooksyncd",
        "com.orvane.iconferryd",        "com.orvane.iconferryd.prelaunch", "com.orvane.jvd",
        "com.orvane.replysyncd",        "com.orvane.veskatimekitcompaniond", "com.orvane.zivacompaniond",
        "com.orvane.QAFCompanionAgent"};
    for (const auto& client : every)
        EXPECT_NE(pair->output().find("client " + client + " completed"), std::string::npos) << client << "\n" << pair->output();
    EXPECT_NE(pair->output().find("initial sync completed"), std::string::npos);
    EXPECT_NE(pair->output().find("initial sync: 10 of 10 clients completed"), std::string::npos) << pair->output();

    // What each client's watch side took; the watch's apps reached the phone and the connectivity daemon.
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary peers = status->get("peers").dictionaryValue();
    auto ofWatch = [&](const char* peer) { return peers.get(peer).dictionaryValue().allValues().firstObject().dictionaryValue(); };
    EXPECT_EQ(peers.get("calendar").dictionaryValue().get("events").arrayValue(), KQArray{"Planning"});
    EXPECT_EQ(peers.get("contacts").dictionaryValue().get("contacts").arrayValue(), (KQArray{"Ada", "Brook"}));
    EXPECT_EQ(peers.get("appregistry").dictionaryValue().get("watchEndedSessions").integerValue(), 1);
    EXPECT_EQ(ofWatch("icons").get("fullSyncs").integerValue(), 1);
    EXPECT_EQ(ofWatch("prelaunch").get("ends").integerValue(), 1);
    EXPECT_EQ(ofWatch("connectivity").get("complicationsStages").integerValue(), 1);
    EXPECT_NE(readRootFile("/var/log/jvd.log").find("KovraApplicationsWithWatchAppInstalled: [com.orvane.postwick]"),
              std::string::npos);
}

// The watch restarts (watchsim killed and started again) while one client's session runs: that pair
// may fail, but the session whose watch restarted ends, and the next pair completes every client.
class WatchRestartRoadTest : public EveryClientRoadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WatchRestartRoadTest, AWatchThatRestartsDuringAClientsSessionCostsThatPairOnly) {
    const std::string client = GetParam();
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    ASSERT_TRUE(pair->waitForLine("client " + client + " session started")) << pair->output();
    killSimulator();
    startSimulator(script_);
    const int first = pair->wait();
    EXPECT_TRUE(first == 0 || first == 3) << pair->output();
    auto unpair = kqpair({"unpair", "--timeout", "60"});
    ASSERT_EQ(unpair->wait(), 0) << unpair->output();
    // One generous deadline: on a loaded machine the restarted watch's first answers may come late.
    auto next = kqpair({"pair", "--watchsim", "--timeout", "300"});
    EXPECT_EQ(next->wait(), 0) << next->output();
    EXPECT_NE(next->output().find("initial sync: 10 of 10 clients completed"), std::string::npos) << next->output();
}

INSTANTIATE_TEST_SUITE_P(EachClient, WatchRestartRoadTest,
                         ::testing::Values("com.orvane.veskaappregistryd", "com.orvane.cardfilesyncd",
                                           "com.orvane.datebooksyncd", "com.orvane.iconferryd",
                                           "com.orvane.iconferryd.prelaunch", "com.orvane.jvd", "com.orvane.replysyncd",
                                           "com.orvane.veskatimekitcompaniond", "com.orvane.zivacompaniond",
                                           "com.orvane.QAFCompanionAgent"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::string(info.param).substr(std::string("com.orvane.").size());
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(RefusedClientRoadTest, AClientWhoseWatchRefusesItsSessionIsNamedAndKqpairExits3) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    EXPECT_EQ(pair->wait(), 3) << pair->output();
    EXPECT_NE(pair->output().find("initial sync ended with failed clients"), std::string::npos) << pair->output();
    EXPECT_EQ(pair->output().find("initial sync completed"), std::string::npos) << pair->output();
    EXPECT_NE(pair->output().find("initial sync: 3 of 4 clients completed"), std::string::npos) << pair->output();
    EXPECT_NE(pair->output().find("client com.orvane.jvd failed: "), std::string::npos) << pair->output();
    // The others completed, and the watch is paired all the same.
    for (const char* client : {"com.orvane.veskaappregistryd", "com.orvane.cardfilesyncd", "com.orvane.datebooksyncd"})
        EXPECT_NE(pair->output().find(std::string("client ") + client + " completed"), std::string::npos) << client;
    auto watches = records();
    ASSERT_EQ(watches.size(), 1u) << described(watches);
    EXPECT_TRUE(flag(watches[0], VXDevicePropertyIsActive));
}

// The watch's link drops while the watch sends the app registry's initial sync: what the phone had in
// the air goes again and the watch takes it once, and the next pair completes every client (the watch
// answers every request, and ends a session it still holds when a new one comes).
TEST_F(AppRegistryRoadTest, ALinkDropDuringTheAppRegistrysInitialSyncCostsNoLaterPair) {
    auto pair = kqpair({"pair", "--watchsim", "--timeout", "120"});
    ASSERT_TRUE(pair->waitForLine("client com.orvane.veskaappregistryd progress")) << pair->output();
    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", false}}));
    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", true}}));
    // The drop may cost at most that session.
    const int first = pair->wait();
    EXPECT_TRUE(first == 0 || first == 3) << pair->output();
    unpair();
    expectAPairThatCompletesEveryClient();
}

// watchsim ends and starts again, as a watch restarts: every phone process's link connects again by
// itself, and the next pair completes every client.
TEST_F(AppRegistryRoadTest, AfterTheWatchSimulatorRestartsTheNextPairCompletesEveryClient) {
    expectAPairThatCompletesEveryClient();
    unpair();
    stopSimulator();
    startSimulator(script_);
    expectAPairThatCompletesEveryClient();
}

}  // namespace
