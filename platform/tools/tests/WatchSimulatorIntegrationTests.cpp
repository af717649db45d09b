// The device link across processes: this binary is the phone process, the
// simulator the watch; the last test has kqhostd wake kqtestd for the watch.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXFrame.h"
#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/devicelink/QLXService.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

constexpr const char* kWatchService = "com.kq.test.qlx";
constexpr const char* kServicesEntitlement = "com.orvane.private.devicelink.services";

KQData bytesOf(const std::string& text) { return KQData(text.begin(), text.end()); }

class Recorder : public QLXServiceDelegate {
public:
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            results[identifier] = success ? 0 : (error ? error->code() : -1);
        }
        sent.signal();
    }
    void serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) override {
        connectionChanges.signal();
    }
    std::optional<int64_t> result(const std::string& identifier) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = results.find(identifier);
        return it == results.end() ? std::nullopt : std::optional<int64_t>(it->second);
    }

    KQSignalCounter sent;
    KQSignalCounter connectionChanges;
    std::mutex mutex;
    std::map<std::string, int64_t> results;
};

class WatchSimulatorTest : public KQIntegrationTest {
protected:
    void TearDown() override {
        service.reset();
        kq::detail::QLXLinkRecord::shared().reset();
        KQIntegrationTest::TearDown();
    }

    // This process as a phone process entitled to serve `entitled`, saying hello for `served`.
    void connectPhone(const std::vector<std::string>& served = {kWatchService},
                      const std::vector<std::string>& entitled = {kWatchService}) {
        KQArray names;
        for (const auto& name : entitled) names.add(name);
        grantEntitlements({{kServicesEntitlement, names}});
        service = QLXService::initWithService(kWatchService);
        service->addDelegateQueue(recorder, KQQueue::global());
        ASSERT_TRUE(QLXSocketLink::install(served));
    }
    // Waits until this process's link counts the default watch in reach (or out of it).
    void waitForLink(bool up) {
        auto counted = [&] {
            for (const QLXDeviceRef& device : service->devices())
                if (device->isConnected()) return true;
            return false;
        };
        // What the delegate was told can be older than the link's view: look again at each change.
        for (int changes = 1; counted() != up; ++changes) ASSERT_TRUE(recorder->connectionChanges.waitFor(changes));
    }

    std::string send(uint16_t type, const std::string& text, KQDictionary options = {}) {
        std::string identifier;
        KQErrorRef error;
        EXPECT_TRUE(service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
            QLXProtobuf::initWithProtobufData(bytesOf(text), type, false), KQSet{QLXDefaultPairedDevice},
            QLXPriorityDefault, options, &identifier, &error));
        return identifier;
    }

    // Identifiers of what the watch received on the test service.
    static std::vector<std::string> receivedByWatch() {
        std::vector<std::string> out;
        auto status = simulator({{"op", "status"}});
        if (!status) return out;
        for (const KQValue& m : status->get("received").dictionaryValue().get(kWatchService).arrayValue())
            out.push_back(m.dictionaryValue().get("identifier").stringValue());
        return out;
    }

    // This process as a bare phone process serving `services` (and entitled to them), as fast as the
    // simulator takes it; returns the socket and the default watch.
    static std::pair<int, std::string> connectBarePhone(const KQArray& services) {
        const int fd = kq::detail::socketConnectGreeted(*kq::detail::runSocketPath("devicelink.sock"));
        KQDictionary state;
        // A simulator that stops answering fails the test instead of holding it.
        const timeval patience{kPatience.count(), 0};
        if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (fd < 0 || !kq::detail::socketWriteDictionary(fd, {{"op", "hello"}, {"services", services}}) ||
            kq::detail::socketReadDictionary(fd, state) != kq::detail::SocketReadStatus::Frame)
            return {-1, {}};
        return {fd, state.get("watches").arrayValue().firstObject().dictionaryValue().get("device").stringValue()};
    }
    // `count` messages of `payloadBytes` each on `service`, named "<service>-<n>"; answers once the
    // watch acknowledged them all (read meanwhile, so the simulator never finds this process slow).
    static bool sendBare(int fd, const std::string& device, const std::string& service, size_t count,
                         size_t payloadBytes = 16) {
        std::atomic<size_t> acknowledged{0};
        std::thread reader([&] {
            KQDictionary message;
            while (acknowledged < count && kq::detail::socketReadDictionary(fd, message) == kq::detail::SocketReadStatus::Frame)
                if (auto frame = kq::detail::decodeFrame(message.get("bytes").dataValue());
                    frame && frame->kind == kq::detail::QLXFrameKind::Ack)
                    ++acknowledged;
        });
        bool written = true;
        kq::detail::QLXFrame frame;
        frame.kind = kq::detail::QLXFrameKind::Protobuf;
        frame.service = service;
        frame.type = 1;
        frame.payload = KQData(payloadBytes, 0x5a);
        for (size_t i = 0; i < count && written; ++i) {
            frame.identifier = service + "-" + std::to_string(i);
            written = kq::detail::socketWriteDictionary(fd, {{"op", "frame"}, {"device", device}, {"bytes", *kq::detail::encodeFrame(frame)}});
        }
        if (!written) ::shutdown(fd, SHUT_RD);
        reader.join();
        return written && acknowledged == count;
    }

    // Nine services each send a message of a megabyte (kept whole, more than one status frame holds);
    // the socket of the process that serves them, -1 when they did not go.
    int sendNineMegabytes() {
        KQArray services;
        for (int i = 0; i < 9; ++i) services.add("com.kq.test.big." + std::to_string(i));
        grantEntitlements({{kServicesEntitlement, services}});
        auto [fd, device] = connectBarePhone(services);
        for (const KQValue& name : services)
            if (fd < 0 || !sendBare(fd, device, name.stringValue(), 1, size_t(1) << 20)) return -1;
        return fd;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    QLXServiceRef service;
};

TEST_F(WatchSimulatorTest, PhoneMessageReachesTheWatchWhichAnswers) {
    startSimulator({{"Replies", KQArray{KQDictionary{{"Service", kWatchService},
                                                     {"Type", 1},
                                                     {"ReplyType", 2},
                                                     {"ReplyBytes", bytesOf("pong")}}}}});
    connectPhone();
    KQSignalCounter answered;
    std::string answer;
    service->setProtobufActionForIncomingResponsesOfType(
        [&](const QLXProtobufRef& response) {
            answer.assign(response->data().begin(), response->data().end());
            answered.signal();
        },
        2);
    std::string id = send(1, "ping");
    ASSERT_TRUE(recorder->sent.waitFor(1));
    EXPECT_EQ(recorder->result(id), std::optional<int64_t>(0));
    ASSERT_TRUE(answered.waitFor(1));
    EXPECT_EQ(answer, "pong");
    EXPECT_EQ(receivedByWatch(), std::vector<std::string>{id});
}

TEST_F(WatchSimulatorTest, QueuedMessagesWaitForTheLinkAndExpiredOnesFail) {
    startSimulator();
    connectPhone();
    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", false}}));
    // The phone has seen the drop once its own link lists no connected watch.
    waitForLink(false);

    std::string waiting = send(1, "later");
    std::string expiring = send(1, "too late", {{QLXSendMessageOptionTimeoutKey, 0.5}});
    ASSERT_TRUE(recorder->sent.waitFor(1));
    EXPECT_EQ(recorder->result(expiring), std::optional<int64_t>(QLXErrorMessageTimedOut));
    EXPECT_FALSE(recorder->result(waiting));
    EXPECT_TRUE(receivedByWatch().empty());

    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", true}}));
    ASSERT_TRUE(recorder->sent.waitFor(2));
    EXPECT_EQ(recorder->result(waiting), std::optional<int64_t>(0));
    EXPECT_EQ(receivedByWatch(), std::vector<std::string>{waiting});
}

// Each phone process keeps its own link: a switch of the default in one reaches the simulator, and the
// others follow what the simulator tells, so "the default paired device" is the same watch for all.
TEST_F(WatchSimulatorTest, TheDefaultWatchIsTheSameForEveryPhoneProcess) {
    constexpr const char kFirst[] = "3C1E0A2B-0000-4000-8000-0000000000A1";
    constexpr const char kSecond[] = "3C1E0A2B-0000-4000-8000-0000000000B2";
    startSimulator({{"Watches", KQArray{KQDictionary{{"Device", kFirst}, {"Default", true}}, KQDictionary{{"Device", kSecond}}}}});
    connectPhone();
    auto& record = kq::detail::QLXLinkRecord::shared();
    auto defaultInSimulator = [] {
        auto status = simulator({{"op", "status"}});
        if (!status) return std::string();
        for (const KQValue& w : status->get("state").dictionaryValue().get("watches").arrayValue())
            if (w.dictionaryValue().get("default").boolValue()) return w.dictionaryValue().get("device").stringValue();
        return std::string();
    };
    ASSERT_EQ(defaultInSimulator(), kFirst);
    ASSERT_FALSE(record.switchDefault(KQUUID::initWithUUIDString(kSecond)));
    EXPECT_TRUE(kqPollUntil([&] { return defaultInSimulator() == kSecond; })) << defaultInSimulator();

    // Another phone process moves to the first watch again; this one follows, and its default traffic goes there.
    const int other = kq::detail::socketConnectGreeted(*kq::detail::runSocketPath("devicelink.sock"));
    ASSERT_GE(other, 0);
    ASSERT_TRUE(kq::detail::socketWriteDictionary(other, {{"op", "hello"}, {"services", KQArray{}}}));
    ASSERT_TRUE(kq::detail::socketWriteDictionary(other, {{"op", "setDefault"}, {"device", kFirst}}));
    EXPECT_TRUE(kqPollUntil([&] { return record.defaultPairedDevice() == KQUUID::initWithUUIDString(kFirst); }));
    const std::string id = send(1, "to the default");
    ASSERT_TRUE(recorder->sent.waitFor(1));
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQArray received = status->get("received").dictionaryValue().get(kWatchService).arrayValue();
    ASSERT_EQ(received.count(), 1u);
    EXPECT_EQ(received[0].dictionaryValue().get("identifier").stringValue(), id);
    EXPECT_EQ(received[0].dictionaryValue().get("device").stringValue(), kFirst);
    ::close(other);
}

TEST_F(WatchSimulatorTest, WatchWithNoAcknowledgementTimesTheMessageOut) {
    startSimulator({{"Rules", KQDictionary{{kWatchService, KQDictionary{{"Rule", "timeout"}}}}}});
    connectPhone();
    std::string id = send(1, "unanswered", {{QLXSendMessageOptionTimeoutKey, 0.5}});
    ASSERT_TRUE(recorder->sent.waitFor(1));
    EXPECT_EQ(recorder->result(id), std::optional<int64_t>(QLXErrorMessageTimedOut));
    EXPECT_EQ(receivedByWatch(), std::vector<std::string>{id});  // it arrived, but was never acknowledged
}

// A thousand frames to a service nobody serves: a bounded few wait, the launch host is asked for it once
// per window instead of once per waiting frame, and a served service still gets its frame.
TEST_F(WatchSimulatorTest, FramesNobodyServesWaitBoundedAndWakeTheirServiceOncePerWindow) {
    constexpr const char kNobody[] = "com.kq.test.nobody";
    startHost();
    // One window for the whole test: however long the sends take, the host is asked once.
    startSimulator({{"WaitingLimits", KQDictionary{{"Frames", 16}, {"WakeSeconds", 3600}}}});
    connectPhone();
    KQSignalCounter arrived;
    service->setProtobufActionForIncomingRequestsOfType([&](const QLXProtobufRef&) { arrived.signal(); }, 9);
    for (int i = 0; i < 1000; ++i) {
        auto sent = simulator({{"op", "send"}, {"service", kNobody}, {"type", 1}, {"bytes", bytesOf(std::to_string(i))}});
        ASSERT_TRUE(sent && sent->get("ok").boolValue()) << i;
    }
    auto sent = simulator({{"op", "send"}, {"service", kWatchService}, {"type", 9}, {"bytes", bytesOf("served")}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    EXPECT_TRUE(arrived.waitFor(1));
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->get("waiting").dictionaryValue().get(kNobody).unsignedValue(), 16u);
    EXPECT_FALSE(status->get("waiting").dictionaryValue().contains(kWatchService));
    EXPECT_EQ(status->get("wakeAttempts").dictionaryValue().get(kNobody).unsignedValue(), 1u);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "no more than 16 wait"));
}

TEST_F(WatchSimulatorTest, WatchMessageWakesTheDaemonThatServesIt) {
    KQDictionary events{{"com.kq.devicelink", KQDictionary{{"watch-message", KQDictionary{{"Service", kWatchService}}}}}};
    installTestDaemon("com.kq.test.daemon", {{"LaunchEvents", events}});
    // The daemon serves the watch's service as its own.
    ASSERT_TRUE(KQPlist::write(KQDictionary{{kServicesEntitlement, KQArray{kWatchService}}},
                               root() + "/etc/entitlements/kqtestd.plist", KQPlistFormat::XML));
    startHost();
    startSimulator();
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQSignalCounter received;
    KQSignalCounter launched;
    int token = KQKelpra::registerDispatch("com.kq.test.qlx-received", KQQueue::global(), [&](int) { received.signal(); });
    int eventToken = KQKelpra::registerDispatch("com.kq.test.event-seen", KQQueue::global(), [&](int) { launched.signal(); });
    auto sent = simulator({{"op", "send"}, {"service", kWatchService}, {"type", 7}, {"bytes", bytesOf("wake up")}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    ASSERT_TRUE(received.waitFor(1));
    // The launch event and the message travel separately: either may be handled first.
    ASSERT_TRUE(launched.waitFor(1));
    std::ifstream log(root() + "/var/kqtestd/events.log");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "watch-message");
    // The daemon's answer went back to the watch before it announced the request.
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    KQArray answers = status->get("received").dictionaryValue().get(kWatchService).arrayValue();
    ASSERT_EQ(answers.count(), 1u);
    EXPECT_EQ(answers[0].dictionaryValue().get("type").unsignedValue(), 8u);
    EXPECT_EQ(answers[0].dictionaryValue().get("payload").dataValue(), bytesOf("wake up"));
    KQKelpra::cancel(token);
    KQKelpra::cancel(eventToken);
}

// A message in the air when the watch goes out of reach leaves again when it comes back, instead of
// waiting out its time-out; the watch takes it once.
TEST_F(WatchSimulatorTest, AMessageInTheAirWhenTheLinkDropsLeavesAgainWhenItReturns) {
    // The watch takes the first message but its acknowledgement never comes.
    startSimulator({{"Rules", KQDictionary{{kWatchService, KQDictionary{{"Rule", "timeout"}}}}}});
    connectPhone();
    const std::string id = send(1, "in the air", {{QLXSendMessageOptionTimeoutKey, 600.0}});
    ASSERT_TRUE(kqPollUntil([&] { return receivedByWatch() == std::vector<std::string>{id}; }));
    ASSERT_TRUE(simulator({{"op", "setRule"}, {"service", kWatchService}, {"rule", "ack"}}));
    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", false}}));
    waitForLink(false);
    ASSERT_TRUE(simulator({{"op", "setLink"}, {"up", true}}));
    ASSERT_TRUE(recorder->sent.waitFor(1));
    EXPECT_EQ(recorder->result(id), std::optional<int64_t>(0));
    EXPECT_EQ(receivedByWatch(), std::vector<std::string>{id});
}

// The simulator ends and starts again, as a watch goes and comes back: the phone's link connects again
// by itself, what was sent meanwhile waits and then arrives, and the watch's messages reach the phone.
TEST_F(WatchSimulatorTest, ThePhoneConnectsAgainToARestartedSimulator) {
    startSimulator();
    connectPhone();
    KQSignalCounter arrived;
    service->setProtobufActionForIncomingRequestsOfType([&](const QLXProtobufRef&) { arrived.signal(); }, 9);
    stopSimulator();
    waitForLink(false);
    const std::string meanwhile = send(1, "while it was away");
    startSimulator();
    ASSERT_TRUE(recorder->sent.waitFor(1));
    EXPECT_EQ(recorder->result(meanwhile), std::optional<int64_t>(0));
    EXPECT_EQ(receivedByWatch(), std::vector<std::string>{meanwhile});
    auto sent = simulator({{"op", "send"}, {"service", kWatchService}, {"type", 9}, {"bytes", bytesOf("back")}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    EXPECT_TRUE(arrived.waitFor(1));
}

// A process serves only the services its executable's entitlement names, as the kernel identifies it:
// a hello for any other is refused and logged, and the watch's messages for it wait for a process that
// may serve it instead of reaching this one. Entitlements that are not trusted count as none.
TEST_F(WatchSimulatorTest, AHelloForAServiceTheProcessIsNotEntitledToIsRefused) {
    constexpr const char kOther[] = "com.kq.test.other";
    startSimulator({{"WaitingLimits", KQDictionary{{"WakeSeconds", 3600}}}});
    grantEntitlements({{kServicesEntitlement, KQArray{kWatchService}}}, 0666);
    const int untrusted = kq::detail::socketConnectGreeted(*kq::detail::runSocketPath("devicelink.sock"));
    ASSERT_GE(untrusted, 0);
    ASSERT_TRUE(kq::detail::socketWriteDictionary(untrusted, {{"op", "hello"}, {"services", KQArray{kWatchService}}}));
    KQDictionary state;
    ASSERT_EQ(kq::detail::socketReadDictionary(untrusted, state), kq::detail::SocketReadStatus::Frame);
    EXPECT_EQ(state.get("refused").arrayValue(), KQArray{kWatchService});
    // Nor may it speak as that service: the watch never takes what it sends in its name.
    kq::detail::QLXFrame forged;
    forged.kind = kq::detail::QLXFrameKind::Protobuf;
    forged.service = kWatchService;
    forged.identifier = "forged";
    forged.type = 9;
    forged.payload = bytesOf("as the phone");
    const std::string device = state.get("watches").arrayValue().firstObject().dictionaryValue().get("device").stringValue();
    ASSERT_TRUE(kq::detail::socketWriteDictionary(
        untrusted, {{"op", "frame"}, {"device", device}, {"bytes", *kq::detail::encodeFrame(forged)}}));

    connectPhone({kWatchService, kOther}, {kWatchService});
    auto other = QLXService::initWithService(kOther);
    std::atomic<int> forOther{0};
    other->setProtobufActionForIncomingRequestsOfType([&](const QLXProtobufRef&) { ++forOther; }, 9);
    KQSignalCounter arrived;
    service->setProtobufActionForIncomingRequestsOfType([&](const QLXProtobufRef&) { arrived.signal(); }, 9);
    for (const char* name : {kOther, kWatchService}) {
        auto sent = simulator({{"op", "send"}, {"service", name}, {"type", 9}, {"bytes", bytesOf("for the owner")}});
        ASSERT_TRUE(sent && sent->get("ok").boolValue()) << name;
    }
    // Frames reach this process in the watch's order: had the first come, it would be here by now.
    ASSERT_TRUE(arrived.waitFor(1));
    EXPECT_EQ(forOther.load(), 0);
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->get("waiting").dictionaryValue().get(kOther).unsignedValue(), 1u);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "refused the services com.kq.test.other"));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "refused a message for the service " + std::string(kWatchService)));
    EXPECT_EQ(receivedByWatch(), std::vector<std::string>{});
    ::close(untrusted);
}

// A hello that names 100,000 services: the simulator reads at most a bound of them (far above any
// entitlement list), refuses the rest unread, logs one line for what it refused, and answers at once;
// the process still serves what it may.
TEST_F(WatchSimulatorTest, AHelloOfAHundredThousandNamesIsBoundedAndRefusedInOneLine) {
    startSimulator();
    grantEntitlements({{kServicesEntitlement, KQArray{kWatchService}}});
    KQArray names{kWatchService};
    for (int i = 1; i < 100000; ++i) names.add("com.kq.test.made-up." + std::to_string(i));
    const int flood = kq::detail::socketConnectGreeted(*kq::detail::runSocketPath("devicelink.sock"));
    ASSERT_GE(flood, 0);
    ASSERT_TRUE(kq::detail::socketWriteDictionary(flood, {{"op", "hello"}, {"services", names}}));
    KQDictionary state;
    ASSERT_EQ(kq::detail::socketReadDictionary(flood, state), kq::detail::SocketReadStatus::Frame);
    EXPECT_EQ(state.get("op").stringValue(), "state");
    EXPECT_EQ(state.get("refused").arrayValue().count(), 511u);
    EXPECT_EQ(state.get("refusedUnread").unsignedValue(), 100000u - 512u);
    ASSERT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "a hello names at most 512"));
    const std::string log = readRootFile("/var/log/watchsim.log");
    size_t lines = 0;
    for (size_t at = log.find("refused the services"); at != std::string::npos; at = log.find("refused the services", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_NE(log.find("refused the services com.kq.test.made-up.1, com.kq.test.made-up.2,"), std::string::npos);
    EXPECT_NE(log.find(" and 503 more to "), std::string::npos);
    // It serves its own service.
    auto sent = simulator({{"op", "send"}, {"service", kWatchService}, {"type", 9}, {"bytes", bytesOf("to the flood")}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    KQDictionary frame;
    ASSERT_EQ(kq::detail::socketReadDictionary(flood, frame), kq::detail::SocketReadStatus::Frame);
    EXPECT_EQ(frame.get("op").stringValue(), "frame");
    ::close(flood);
}

// A process may acknowledge only what went to it: another one's acknowledgement would leave the message
// unsent again when the process it went to goes. Refused and logged, the message waits for the next one.
TEST_F(WatchSimulatorTest, AnAcknowledgementCountsOnlyFromAProcessTheMessageWentTo) {
    startSimulator({{"WaitingLimits", KQDictionary{{"WakeSeconds", 3600}}}});
    grantEntitlements({{kServicesEntitlement, KQArray{kWatchService}}});
    const std::string path = *kq::detail::runSocketPath("devicelink.sock");
    const int serving = kq::detail::socketConnectGreeted(path);
    const int other = kq::detail::socketConnectGreeted(path);
    ASSERT_GE(serving, 0);
    ASSERT_GE(other, 0);
    KQDictionary state;
    for (const auto& [fd, served] : {std::pair{serving, KQArray{kWatchService}}, std::pair{other, KQArray{}}}) {
        ASSERT_TRUE(kq::detail::socketWriteDictionary(fd, {{"op", "hello"}, {"services", served}}));
        ASSERT_EQ(kq::detail::socketReadDictionary(fd, state), kq::detail::SocketReadStatus::Frame);
    }
    auto sent = simulator({{"op", "send"}, {"service", kWatchService}, {"type", 9}, {"bytes", bytesOf("for the server")}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    KQDictionary delivered;
    ASSERT_EQ(kq::detail::socketReadDictionary(serving, delivered), kq::detail::SocketReadStatus::Frame);
    auto frame = kq::detail::decodeFrame(delivered.get("bytes").dataValue());
    ASSERT_TRUE(frame);
    kq::detail::QLXFrame ack;
    ack.kind = kq::detail::QLXFrameKind::Ack;
    ack.service = kWatchService;
    ack.identifier = frame->identifier;
    ASSERT_TRUE(kq::detail::socketWriteDictionary(
        other, {{"op", "frame"}, {"device", delivered.get("device").stringValue()}, {"bytes", *kq::detail::encodeFrame(ack)}}));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "refused an acknowledgement of " + frame->identifier));
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->get("unacknowledged").unsignedValue(), 1u);
    // The process it went to goes without taking it: it waits for the next one.
    ::close(serving);
    EXPECT_TRUE(kqPollUntil([] {
        auto s = simulator({{"op", "status"}});
        return s && s->get("waiting").dictionaryValue().get(kWatchService).unsignedValue() == 1;
    }));
    ::close(other);
}

// Many services nobody serves, each within its own bound: the simulator still holds no more frames,
// bytes and services in all than its bounds (the oldest going first), and one wake attempt a window
// covers every service.
TEST_F(WatchSimulatorTest, WaitingFramesStayWithinTheirBoundsInAllAndOneWakeAttemptCoversEveryService) {
    constexpr size_t kTotalFrames = 40, kTotalBytes = size_t(3) << 20, kServices = 10;
    startSimulator({{"WaitingLimits", KQDictionary{{"Frames", 4}, {"TotalFrames", kTotalFrames}, {"TotalBytes", kTotalBytes},
                                                   {"Services", kServices}, {"WakeSeconds", 3600}}}});
    auto sendTo = [](const std::string& service, KQData bytes) {
        auto sent = simulator({{"op", "send"}, {"service", service}, {"type", 1}, {"bytes", std::move(bytes)}});
        return sent && sent->get("ok").boolValue();
    };
    auto within = [&](const KQDictionary& status) {
        const KQDictionary totals = status.get("waitingTotals").dictionaryValue();
        EXPECT_LE(totals.get("frames").unsignedValue(), kTotalFrames);
        EXPECT_LE(totals.get("bytes").unsignedValue(), kTotalBytes);
        EXPECT_LE(totals.get("services").unsignedValue(), kServices);
        EXPECT_LE(status.get("waiting").dictionaryValue().count(), kServices);
    };
    for (int s = 0; s < 50; ++s)
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(sendTo("com.kq.test.nobody." + std::to_string(s), bytesOf("x")));
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    within(*status);
    KQDictionary waiting = status->get("waiting").dictionaryValue();
    EXPECT_FALSE(waiting.contains("com.kq.test.nobody.0"));
    EXPECT_EQ(waiting.get("com.kq.test.nobody.49").unsignedValue(), 3u);

    for (int i = 0; i < 4; ++i) ASSERT_TRUE(sendTo("com.kq.test.big", KQData(size_t(1) << 20, uint8_t(i))));
    status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    within(*status);
    EXPECT_EQ(status->get("waiting").dictionaryValue().get("com.kq.test.big").unsignedValue(), 2u);
    EXPECT_EQ(status->get("wakeRounds").unsignedValue(), 1u);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "of the oldest waiting frames"));
}

// The phone sends 200,000 messages: the watch's status counts them all and lists only the latest few,
// so its answer stays small (and quick: the watch simulator's benchmark); the latest is among them.
// Then, while statuses are asked for again and again and the phone goes on sending, SIGTERM ends the
// simulator at once.
TEST_F(WatchSimulatorTest, AfterTwoHundredThousandMessagesTheStatusStaysSmallAndSigtermEndsTheBusySimulator) {
    constexpr size_t kMessages = 200000;
    startSimulator();
    grantEntitlements({{kServicesEntitlement, KQArray{kWatchService}}});
    auto [fd, device] = connectBarePhone(KQArray{kWatchService});
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendBare(fd, device, kWatchService, kMessages));
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status && status->get("ok").boolValue());
    EXPECT_EQ(status->get("receivedCounts").dictionaryValue().get(kWatchService).unsignedValue(), kMessages);
    const KQArray latest = status->get("received").dictionaryValue().get(kWatchService).arrayValue();
    ASSERT_EQ(latest.count(), 64u);
    EXPECT_EQ(latest[63].dictionaryValue().get("identifier").stringValue(), std::string(kWatchService) + "-199999");
    EXPECT_EQ(latest[0].dictionaryValue().get("identifier").stringValue(), std::string(kWatchService) + "-199936");
    EXPECT_LE(kq::detail::encodeSocketDictionary(*status)->size(), size_t(1) << 20);

    std::atomic<bool> stopped{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([&] {
            while (!stopped)
                if (simulator({{"op", "status"}})) ++answered;
        });
    std::thread flood([fd = fd, device = device] { sendBare(fd, device, kWatchService, kMessages); });
    EXPECT_TRUE(kqPollUntil([&] { return answered >= 4; }));
    EXPECT_EQ(::kill(simulatorPid(), SIGTERM), 0);
    EXPECT_TRUE(waitForExit(simulatorPid()));
    stopped = true;
    ::shutdown(fd, SHUT_RDWR);
    flood.join();
    for (auto& asker : askers) asker.join();
    stopSimulator();
    ::close(fd);
}

// The bounds hold: each megabyte message is listed without its payload, all of them within the bound in
// all, and the status answers.
TEST_F(WatchSimulatorTest, MessagesTooBigToListAreListedWithoutTheirPayloadAndTheStatusFits) {
    startSimulator();
    const int fd = sendNineMegabytes();
    ASSERT_GE(fd, 0);
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status && status->get("ok").boolValue()) << (status ? status->description() : "no answer");
    EXPECT_LE(kq::detail::encodeSocketDictionary(*status)->size(), size_t(4) << 20);
    for (int i = 0; i < 9; ++i) {
        const std::string service = "com.kq.test.big." + std::to_string(i);
        const KQArray latest = status->get("received").dictionaryValue().get(service).arrayValue();
        ASSERT_EQ(latest.count(), 1u) << service;
        EXPECT_FALSE(latest[0].dictionaryValue().contains("payload"));
        EXPECT_GE(latest[0].dictionaryValue().get("omittedBytes").unsignedValue(), uint64_t(1) << 20);
        EXPECT_EQ(latest[0].dictionaryValue().get("identifier").stringValue(), service + "-0");
    }
    ::close(fd);
}

// A script that lets the simulator keep more than one frame holds: the asker of a status that does not
// fit gets an error answer of its own and keeps its connection.
TEST_F(WatchSimulatorTest, AStatusOverTheFrameLimitIsAnErrorAnswerAndTheConnectionStays) {
    startSimulator({{"ReceivedLimits", KQDictionary{{"Bytes", uint64_t(2) << 20}, {"TotalBytes", uint64_t(32) << 20}}}});
    const int fd = sendNineMegabytes();
    ASSERT_GE(fd, 0);
    const int control = kq::detail::socketConnect(*kq::detail::runSocketPath("watchsim.sock"));
    ASSERT_GE(control, 0);
    KQDictionary answer;
    ASSERT_TRUE(kq::detail::socketWriteDictionary(control, {{"op", "status"}, {"rid", int64_t(1)}}));
    ASSERT_EQ(kq::detail::socketReadDictionary(control, answer), kq::detail::SocketReadStatus::Frame);
    EXPECT_EQ(answer.get("rid").integerValue(), 1);
    EXPECT_FALSE(answer.get("ok").boolValue());
    EXPECT_EQ(answer.get("error").stringValue(), "the answer is over the frame limit");
    EXPECT_GT(answer.get("bytes").unsignedValue(), uint64_t(kq::detail::kSocketFrameMaxBytes));
    ASSERT_TRUE(kq::detail::socketWriteDictionary(control, {{"op", "setNearby"}, {"nearby", true}, {"rid", int64_t(2)}}));
    ASSERT_EQ(kq::detail::socketReadDictionary(control, answer), kq::detail::SocketReadStatus::Frame);
    EXPECT_EQ(answer.get("rid").integerValue(), 2);
    EXPECT_TRUE(answer.get("ok").boolValue());
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "answered status with an error"));
    ::close(control);
    ::close(fd);
}

// A process with no entitlement may still send synced preferences. 64 of them, each with an identifier
// of 200 KB, once kept whole the status past its frame for good; now each is refused with the reason, as
// is any frame with an over-long name, and a change that would grow the watch's synced preferences past
// their bound. The status answers, and stays small.
TEST_F(WatchSimulatorTest, WhatAProcessWithNoEntitlementSendsNeverPushesTheStatusPastItsFrame) {
    startSimulator();
    auto [fd, device] = connectBarePhone(KQArray{});
    ASSERT_GE(fd, 0);
    auto sendFrame = [fd = fd, device = device](const kq::detail::QLXFrame& frame) {
        return kq::detail::socketWriteDictionary(fd, {{"op", "frame"}, {"device", device}, {"bytes", *kq::detail::encodeFrame(frame)}});
    };
    // The next answer: a refusal's error, or "acknowledged".
    auto answer = [fd = fd] {
        KQDictionary message;
        if (kq::detail::socketReadDictionary(fd, message) != kq::detail::SocketReadStatus::Frame) return std::string("no answer");
        if (message.get("op").stringValue() == "refused") return message.get("error").stringValue();
        auto frame = kq::detail::decodeFrame(message.get("bytes").dataValue());
        return frame && frame->kind == kq::detail::QLXFrameKind::Ack ? std::string("acknowledged") : message.description();
    };
    auto preferences = [](const std::string& domain, size_t bytes) {
        kq::detail::QLXFrame frame;
        frame.kind = kq::detail::QLXFrameKind::Data;
        frame.service = QEJSyncedPreferencesServiceName;
        frame.identifier = KQUUID::random().UUIDString();
        frame.payload = *KQPlist::dataFromValue(
            KQDictionary{{"domain", domain}, {"values", KQDictionary{{"Value", std::string(bytes, 'v')}}}}, KQPlistFormat::Binary);
        return frame;
    };
    const std::string fat(200 << 10, 'x');
    for (int i = 0; i < 64; ++i) {
        auto frame = preferences("com.kq.test.domain", 16);
        frame.identifier = std::to_string(i) + fat;
        ASSERT_TRUE(sendFrame(frame));
        ASSERT_EQ(answer(), "the frame's identifier is over 1024 bytes") << i;
    }
    struct Case {
        std::string kq::detail::QLXFrame::*name;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {&kq::detail::QLXFrame::service, "the frame's service name is over 1024 bytes"},
             {&kq::detail::QLXFrame::subService, "the frame's sub-service name is over 1024 bytes"},
             {&kq::detail::QLXFrame::peerResponseIdentifier, "the frame's identifier of the message it answers is over 1024 bytes"},
             {&kq::detail::QLXFrame::resourceName, "the frame's resource name is over 1024 bytes"}}) {
        auto frame = preferences("com.kq.test.domain", 16);
        frame.*c.name = fat;
        ASSERT_TRUE(sendFrame(frame));
        EXPECT_EQ(answer(), c.error);
    }
    // Four domains of 300 KB: the fourth would take the watch's synced preferences past a megabyte.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(sendFrame(preferences("com.kq.test.domain." + std::to_string(i), 300 << 10)));
        EXPECT_EQ(answer(), i < 3 ? "acknowledged" : "the watch's synced preferences would be over 1048576 bytes") << i;
    }
    // A change that shrinks them is taken.
    ASSERT_TRUE(sendFrame(preferences("com.kq.test.domain.0", 16)));
    EXPECT_EQ(answer(), "acknowledged");

    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status && status->get("ok").boolValue()) << (status ? status->description() : "no answer");
    EXPECT_LE(kq::detail::encodeSocketDictionary(*status)->size(), size_t(3) << 20);
    EXPECT_LE(kq::detail::encodeSocketDictionary(status->get("syncedDomains").dictionaryValue())->size(), size_t(1) << 20);
    EXPECT_EQ(status->get("receivedCounts").dictionaryValue().get(QEJSyncedPreferencesServiceName).unsignedValue(), 4u);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/watchsim.log", "the frame's identifier is over 1024 bytes"));
    EXPECT_EQ(readRootFile("/var/log/watchsim.log").find(fat.substr(0, 2048)), std::string::npos);
    ::close(fd);
}

}  // namespace
