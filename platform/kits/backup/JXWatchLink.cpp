#include "platform/kits/backup/JXWatchLink.h"

#include <algorithm>
#include <mutex>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXPropertyList.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"

namespace {

constexpr uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The one question in flight and where its answer goes.
struct Link : QLXServiceDelegate {
    std::mutex askMutex;  // one question at a time
    std::mutex mutex;
    QLXServiceRef service;
    std::string waitingFor;  // the destination asked
    KQSemaphoreRef answered;
    std::optional<JXWatchState> answer;

    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&, const KQData& data,
                                                 const std::string& fromID, const QLXMessageContextRef&) override {
        auto state = JXWatchStateFromMessage(KQPlist::valueFromData(data));
        std::lock_guard lock(mutex);
        if (!state || !answered || (!fromID.empty() && fromID != waitingFor)) {
            KQLogError(JXLogDaemon(), "Dropped a backup message of the watch (%zu bytes)", data.size());
            return;
        }
        answer = std::move(state);
        answered->signal();
        answered.reset();
    }
};

std::shared_ptr<Link> link() {
    static std::shared_ptr<Link> made = [] {
        auto l = std::make_shared<Link>();
        l->service = QLXService::initWithService(JXWatchBackupServiceName);
        l->service->addDelegateQueue(l, KQQueue::serial("com.orvane.veskabackupd.watch"));
        return l;
    }();
    return made;
}

}  // namespace

std::optional<JXWatchState> JXWatchStateFromMessage(const KQValue& message) {
    KQDictionary dictionary = message.dictionaryValue();
    if (dictionary.get("kind").stringValue() != "state") return std::nullopt;
    JXWatchState state;
    for (const auto& [domain, values] : dictionary.get("domains").dictionaryValue())
        if (domain.isString() && KQPreferences::isValidDomainName(domain.stringValue()) && values.isDictionary())
            state.domains[domain.stringValue()] = values.dictionaryValue();
    KQValue picture = dictionary.get("facePicture");
    if (picture.isData() && picture.dataValue().size() > sizeof(kPNGSignature) &&
        std::equal(std::begin(kPNGSignature), std::end(kPNGSignature), picture.dataValue().begin()))
        state.facePicture = picture.dataValue();
    return state;
}

KQDictionary JXWatchStateMessage(const JXWatchState& state) {
    KQDictionary domains;
    for (const auto& [domain, values] : state.domains) domains.set(domain, values);
    KQDictionary message{{"kind", "state"}, {"domains", domains}};
    if (state.facePicture) message.set("facePicture", *state.facePicture);
    return message;
}

std::optional<JXWatchState> JXFetchWatchState(const KQUUID& linkDevice, double timeoutSeconds) {
    auto l = link();
    bool inReach = false;
    for (const auto& device : l->service->devices()) inReach = inReach || (device->nsuuid() == linkDevice && device->isConnected());
    if (!inReach) return std::nullopt;
    std::lock_guard ask(l->askMutex);
    const std::string destination = QLXDestinationForBluetoothIdentifier(linkDevice);
    auto answered = KQSemaphore::create(0);
    {
        std::lock_guard lock(l->mutex);
        l->waitingFor = destination;
        l->answered = answered;
        l->answer.reset();
    }
    KQErrorRef error;
    const bool sent = QLXSendPropertyList(l->service, KQDictionary{{"kind", "capture"}}, destination, &error);
    if (!sent) KQLogError(JXLogDaemon(), "Could not ask the watch for its settings: %{public}@", error ? error->description() : std::string());
    const bool came = sent && answered->wait(timeoutSeconds);
    std::lock_guard lock(l->mutex);
    l->answered.reset();
    if (!came) {
        if (sent) KQLogError(JXLogDaemon(), "The watch (%{public}@) did not tell its settings in time", linkDevice.UUIDString());
        return std::nullopt;
    }
    return std::move(l->answer);
}
