#include "platform/kits/appregistry/QIWApplicationWorkspace.h"

#include <atomic>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(QIWApplicationWorkspace)

namespace {

class WorkspaceServingRemote : public KQQIPCRemoteProxy<QIWWorkspaceServing> {
public:
    void getWorkspaceInfoIncludingHiddenApps(bool includeHidden, std::function<void(KQValue, KQErrorRef)> reply) override {
        call("getWorkspaceInfoIncludingHiddenApps:completion:", includeHidden, std::move(reply));
    }
};

KQ_LOG_HANDLE(workspaceLog, "com.orvane.appregistryd", "workspace")

std::optional<QIWWorkspaceInfo> infoFromValue(const KQValue& value) {
    if (!value.isDictionary()) return std::nullopt;
    auto dictionary = value.dictionaryValue();
    QIWWorkspaceInfo info;
    auto applications = dictionary.get(KQValue("applications"));
    if (applications.isArray())
        for (const auto& entry : applications.arrayValue())
            if (auto app = QIWApplication::fromValue(entry)) info.applications.push_back(std::move(*app));
    auto uuid = dictionary.get(KQValue("UUID"));
    if (uuid.isString()) info.UUID = uuid.stringValue();
    auto sequence = dictionary.get(KQValue("sequenceNumber"));
    if (sequence.isNumber()) info.sequenceNumber = sequence.integerValue();
    return info;
}

}  // namespace

KQValue QIWApplication::value() const {
    KQArray tags;
    for (const auto& tag : appTags) tags.add(KQValue(tag));
    KQDictionary d;
    d.set(KQValue("applicationIdentifier"), KQValue(applicationIdentifier));
    d.set(KQValue("isHidden"), KQValue(isHidden));
    d.set(KQValue("isRestricted"), KQValue(appState.isRestricted));
    d.set(KQValue("appTags"), KQValue(tags));
    return KQValue(d);
}

std::optional<QIWApplication> QIWApplication::fromValue(const KQValue& value) {
    if (!value.isDictionary()) return std::nullopt;
    auto d = value.dictionaryValue();
    auto identifier = d.get(KQValue("applicationIdentifier"));
    if (!identifier.isString() || identifier.stringValue().empty()) return std::nullopt;
    QIWApplication app;
    app.applicationIdentifier = identifier.stringValue();
    app.isHidden = d.get(KQValue("isHidden")).boolValue();
    app.appState.isRestricted = d.get(KQValue("isRestricted")).boolValue();
    auto tags = d.get(KQValue("appTags"));
    if (tags.isArray())
        for (const auto& tag : tags.arrayValue())
            if (tag.isString()) app.appTags.push_back(tag.stringValue());
    return app;
}

std::shared_ptr<KQQIPCInterface> QIWWorkspaceServingQIPCInterface() {
    using I = QIWWorkspaceServing;
    static auto iface = KQQIPCInterface::interfaceWithProtocol<I, WorkspaceServingRemote>(
        "QIWWorkspaceServing",
        {KQQIPCOperation("getWorkspaceInfoIncludingHiddenApps:completion:", &I::getWorkspaceInfoIncludingHiddenApps)});
    return iface;
}

QIWApplicationWorkspace::QIWApplicationWorkspace() : queue_(KQQueue::serial("com.orvane.appregistryd.workspace")) {}

QIWApplicationWorkspace::~QIWApplicationWorkspace() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<QIWApplicationWorkspace> QIWApplicationWorkspace::init() {
    return std::shared_ptr<QIWApplicationWorkspace>(new QIWApplicationWorkspace());
}

std::shared_ptr<KQQIPCConnection> QIWApplicationWorkspace::connection() {
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(QIWWorkspaceServiceName);
    connection_->setRemoteObjectInterface(QIWWorkspaceServingQIPCInterface());
    connection_->resume();
    return connection_;
}

void QIWApplicationWorkspace::getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Completion completion) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto once = [done, completion = std::move(completion), queue = queue_](KQValue value, KQErrorRef error) {
        if (done->exchange(true)) return;
        queue->async([completion, value = std::move(value), error] {
            if (completion) completion(infoFromValue(value), error);
        });
    };
    auto proxy = connection()->remoteObjectProxyWithErrorHandler<QIWWorkspaceServing>([once](KQErrorRef error) {
        KQLogError(workspaceLog(), "app registry unreachable: %{public}@", error ? error->description() : std::string());
        once(KQValue(), KQError::make(QIWErrorDomain, 1));
    });
    if (proxy) proxy->getWorkspaceInfoIncludingHiddenApps(includeHidden, once);
}

void QIWApplicationWorkspace::getWorkspaceInfoWithCompletion(Completion completion) {
    getWorkspaceInfoIncludingHiddenAppsCompletion(false, std::move(completion));
}
