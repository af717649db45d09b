#include "platform/kits/watchmedia/JAKServers.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXPropertyList.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAudioSession.h"
#include "platform/plist/KQPlist.h"

namespace {
KQ_LOG_HANDLE(audioControlLog, "com.orvane.veskamusic", "VeskaAudioControl")

KQDictionary routes() {
    auto session = MDAudioSession::sharedInstance();
    const auto current = session->currentRoute().outputs;
    KQArray list;
    for (const auto& port : session->availableOutputPorts()) {
        bool picked = false;
        for (const auto& output : current) picked = picked || output.portType == port;
        list.add(KQDictionary{{"portType", port}, {"picked", picked}});
    }
    return KQDictionary{{"kind", "routes"}, {"routes", list}};
}

KQDictionary volume() { return KQDictionary{{"kind", "volume"}, {"volume", double(MDAudioSession::sharedInstance()->outputVolume())}}; }

KQDictionary refused(KQDictionary answer, const KQErrorRef& error) {
    const std::string text = error ? error->localizedDescription() : std::string("refused");
    KQLogError(audioControlLog(), "Refused the watch's %{public}@ request: %{public}@", answer.get("kind").stringValue(), text);
    answer.set("error", text);
    return answer;
}

}  // namespace

struct JAKDaemonServer::Link : QLXServiceDelegate {
    QLXServiceRef service;

    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&, const KQData& data,
                                                 const std::string& fromID, const QLXMessageContextRef&) override {
        KQValue request = KQPlist::valueFromData(data);
        KQValue answer = request.isDictionary() ? answerRequest(request.dictionaryValue()) : KQValue();
        if (!answer.isDictionary()) {
            KQLogError(audioControlLog(), "Dropped an audio-control message of the watch (%zu bytes)", data.size());
            return;
        }
        KQErrorRef error;
        if (!QLXSendPropertyList(service, answer, fromID.empty() ? std::string(QLXDefaultPairedDevice) : fromID, &error))
            KQLogError(audioControlLog(), "Could not answer the watch: %{public}@", error ? error->description() : std::string());
    }
};

JAKDaemonServer::JAKDaemonServer() : link_(std::make_shared<Link>()) {
    link_->service = QLXService::initWithService(JAKAudioControlServiceName);
    link_->service->addDelegateQueue(link_, KQQueue::main());
    KQLogDefault(audioControlLog(), "Audio-control companion server is up");
}

std::shared_ptr<JAKDaemonServer> JAKDaemonServer::companionServer() {
    return KQShared<JAKDaemonServer>::get([] { return std::shared_ptr<JAKDaemonServer>(new JAKDaemonServer()); });
}

KQValue JAKDaemonServer::answerRequest(const KQDictionary& request) {
    const std::string kind = request.get("kind").stringValue();
    auto session = MDAudioSession::sharedInstance();
    KQErrorRef error;
    if (kind == "getVolume") return volume();
    if (kind == "setVolume") {
        KQValue value = request.get("volume");
        // The session refuses a volume outside 0 to 1 (and not-a-number); one beyond a float's range
        // would not convert, so it reaches the session as one just as far out.
        if (!value.isNumber() || !session->setOutputVolume(float(std::clamp(value.doubleValue(), -1.0, 2.0)), &error))
            return refused(volume(), error);
        KQLogDefault(audioControlLog(), "The watch set the volume to %.2f", value.doubleValue());
        return volume();
    }
    if (kind == "getRoutes") return routes();
    if (kind == "pickRoute") {
        const std::string port = request.get("portType").stringValue();
        if (!session->overrideOutputPort(port, &error)) return refused(routes(), error);
        KQLogDefault(audioControlLog(), "The watch picked the output %{public}@", port);
        return routes();
    }
    return {};
}

JAKQIPCServer::JAKQIPCServer() { KQLogDefault(audioControlLog(), "Audio-control connection server is up"); }
std::shared_ptr<JAKQIPCServer> JAKQIPCServer::server() {
    return KQShared<JAKQIPCServer>::get([] { return std::shared_ptr<JAKQIPCServer>(new JAKQIPCServer()); });
}
