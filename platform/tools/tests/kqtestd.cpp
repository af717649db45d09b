// A small daemon for the integration tests. Serves "com.kq.test.echo" to
// peers holding "com.kq.test.echo.client": {"op": "pid"} answers its pid,
// {"op": "hang"} is never answered, {"op": "setState"/"getState", "name",
// "state"} goes to the broker. Posting "com.kq.test.ping" makes it post
// "com.kq.test.pong"; every launch event is appended to
// "<root>/var/kqtestd/events.log" (a distributed one with its name, object and
// user information's "value") and announced by "com.kq.test.event-seen".
// It posts "com.kq.test.started" once serving. {"op": "registerActivity", "delay": s}
// registers "com.kq.test.later" with that delay ({"op": "registerActivityAndExit"} does so,
// answers and ends at once); every start checks it in, and
// its due runs append "ran <pid>" to "<root>/var/kqtestd/activity.log" and post
// "com.kq.test.activity-ran". {"op": "setLaunchEvent", "event", "notification"} adds that
// launch event on the matching stream at run time (an empty notification removes it).
// {"op": "holdConnection", "service"} connects to that service and keeps the
// link open; "--serve <name>" serves that name instead of "com.kq.test.echo". When a watch simulator runs it serves "com.kq.test.qlx" on the device link.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXService.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/launch/KQActivityScheduler.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"

namespace {

std::shared_ptr<KQQIPCPeerListener> gListener;
std::string gServiceName = "com.kq.test.echo";
// Connections this daemon opened to other services, held open.
std::vector<std::shared_ptr<KQQIPCPeerConnection>> gHeld;
QLXServiceRef gWatchService;
// Incoming messages wait until a service has a delegate.
std::shared_ptr<QLXServiceDelegate> gWatchDelegate = std::make_shared<QLXServiceDelegate>();

// A request of type 7 from the watch is answered with type 8, then announced.
void serveWatch() {
    gWatchService = QLXService::initWithService("com.kq.test.qlx");
    gWatchService->addDelegateQueue(gWatchDelegate, KQQueue::main());
    gWatchService->setProtobufActionForIncomingRequestsOfType(
        [](const QLXProtobufRef& request) {
            auto answer = QLXProtobuf::initWithProtobufData(request->data(), 8, true);
            std::string identifier;
            KQErrorRef error;
            gWatchService->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                answer, KQSet{QLXDefaultPairedDevice}, QLXPriorityDefault, {}, &identifier, &error);
            KQKelpra::post("com.kq.test.qlx-received");
        },
        7);
    QLXSocketLink::install({"com.kq.test.qlx"});
}

constexpr const char* kLaterActivity = "com.kq.test.later";

void laterActivity(const KQActivityRef& activity) {
    if (activity->state() != KQActivityState::Run) return;
    std::string folder = KQRoot::resolve("/var/kqtestd");
    ::mkdir(folder.c_str(), 0700);
    if (FILE* f = std::fopen((folder + "/activity.log").c_str(), "a")) {
        std::fprintf(f, "ran %d\n", int(::getpid()));
        std::fclose(f);
    }
    KQKelpra::post("com.kq.test.activity-ran");
}

void answer(const std::shared_ptr<KQQIPCPeerConnection>& connection, const KQQIPCDictionary& message) {
    auto reply = connection->replyTo(message);
    std::string op = message.getString("op");
    if (op == "hang" || !reply) return;
    if (op == "registerActivity" || op == "registerActivityAndExit") {
        KQActivityScheduler::registerActivity(kLaterActivity, {{KQActivityDelayKey, message.getDouble("delay")}},
                                              laterActivity);
        if (op == "registerActivityAndExit") {
            connection->send(*reply);
            KQQueue::main()->async([] { KQDaemonRuntime::exitNow(0); });
            return;
        }
    } else if (op == "setLaunchEvent") {
        const std::string notification = message.getString("notification");
        std::optional<KQDictionary> descriptor;
        if (!notification.empty()) descriptor = KQDictionary{{KQLaunchEventNameKey, notification}};
        KQLaunchEvents::setEventDescriptor(KQLaunchMatchingStream, message.getString("event"), descriptor);
    } else if (op == "holdConnection") {
        // Answered once the other service answered, so the link is open.
        auto held = KQQIPCPeerConnection::initWithServiceName(message.getString("service"));
        held->setEventHandler([](const KQQIPCPeerEvent&) {});
        held->resume();
        gHeld.push_back(held);
        auto pending = std::make_shared<KQQIPCDictionary>(*reply);
        held->sendWithReply(KQQIPCDictionary({{"op", "pid"}}), KQQueue::main(),
                            [connection, pending](const KQQIPCPeerEvent& e) {
                                pending->setBool("ok", e.isMessage());
                                connection->send(*pending);
                            });
        return;
    } else if (op == "pid") {
        reply->setInt64("pid", ::getpid());
    } else if (op == "setState" || op == "getState") {
        int token = KQKelpra::registerCheck(message.getString("name"));
        uint64_t state = message.getUInt64("state");
        bool ok = op == "setState" ? KQKelpra::setState(token, state) == KQKelpraStatus::OK
                                   : KQKelpra::getState(token, &state) == KQKelpraStatus::OK;
        KQKelpra::cancel(token);
        reply->setBool("ok", ok);
        reply->setUInt64("state", state);
    }
    connection->send(*reply);
}

void serve() {
    KQKelpra::registerDispatch("com.kq.test.ping", KQQueue::main(), [](int) { KQKelpra::post("com.kq.test.pong"); });
    // Answers with who it heard and what they sent.
    KQDistributedNotificationCenter::defaultCenter().addObserver(
        "com.kq.test.dn-ping", std::nullopt, KQNotificationSuspensionBehavior::Coalesce, KQQueue::main(),
        [](const KQDistributedNotification& n) {
            KQDistributedNotificationCenter::defaultCenter().postNotificationName(
                "com.kq.test.dn-pong", KQDistributedNotificationCenter::processName(),
                {{"heard", n.object}, {"value", n.userInfo.get("value")}});
        });

    for (const char* stream :
         {KQLaunchMatchingStream, KQLaunchDistributedMatchingStream, "com.kq.activity", "com.kq.devicelink"}) {
        KQLaunchEvents::setHandler(stream, KQQueue::main(), [](KQValue event) {
            std::string folder = KQRoot::resolve("/var/kqtestd");
            ::mkdir(folder.c_str(), 0700);
            if (FILE* f = std::fopen((folder + "/events.log").c_str(), "a")) {
                KQDictionary d = event.dictionaryValue();
                std::string name = d.get(KQLaunchEventNameKey).stringValue();
                if (name.empty()) name = "activity:" + d.get("Activity").stringValue();
                if (d.get("Name").isString())
                    name += " " + d.get("Name").stringValue() + " " + d.get("Object").stringValue() + " " +
                            d.get("UserInfo").dictionaryValue().get("value").stringValue();
                std::fprintf(f, "%s\n", name.c_str());
                std::fclose(f);
            }
            KQKelpra::post("com.kq.test.event-seen");
        });
    }
    KQActivityScheduler::registerActivity(kLaterActivity, KQActivityCheckIn, laterActivity);
    serveWatch();
    // Last, so a client that gets an answer knows everything above is in place.
    gListener = KQQIPCPeerListener::initWithServiceName(gServiceName);
    gListener->setEventHandler([](const KQQIPCPeerEvent& event) {
        if (event.type != KQQIPCPeerEvent::Type::Connection) return;
        auto connection = event.connection;
        if (!connection->peerIdentity().hasBooleanEntitlement("com.kq.test.echo.client")) {
            connection->cancel();
            return;
        }
        std::weak_ptr<KQQIPCPeerConnection> weak = connection;
        connection->setEventHandler([weak](const KQQIPCPeerEvent& e) {
            auto c = weak.lock();
            if (!c) return;
            if (e.isMessage()) answer(c, e.message);
            else c->cancel();
        });
        connection->resume();
    });
    gListener->resume();
    KQKelpra::post("com.kq.test.started");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--serve") gServiceName = argv[2];
    return KQDaemonRuntime::main(1, argv, "kqtestd", "A daemon for the integration tests: echo service, notifications, launch events.", serve);
}
