#pragma once

// The watch app registry daemon's client workspace: the watch's built-in
// apps as the registry store holds them, over the connection service
// QIWWorkspaceServiceName. The daemon posts the system-wide notification
// QIWApplicationsChangedNotification when a store transaction commits.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class KQQIPCConnection;
class KQQIPCInterface;

inline constexpr const char QIWWorkspaceServiceName[] = "com.orvane.appregistryd.workspace";
inline constexpr const char QIWApplicationsChangedNotification[] = "com.orvane.appregistryd.applications-changed";
inline constexpr const char QIWErrorDomain[] = "QIWErrorDomain";

struct QIWAppState {
    bool isRestricted = false;
};

struct QIWApplication {
    std::string applicationIdentifier;
    bool isHidden = false;
    QIWAppState appState;
    std::vector<std::string> appTags;

    // Over the connection: a dictionary with the keys "applicationIdentifier",
    // "isHidden", "isRestricted", "appTags".
    KQValue value() const;
    static std::optional<QIWApplication> fromValue(const KQValue& value);
};

struct QIWWorkspaceInfo {
    std::vector<QIWApplication> applications;
    std::string UUID;
    int64_t sequenceNumber = 0;
};

// What the registry daemon serves; the reply's value is a dictionary with
// "applications" (array), "UUID" and "sequenceNumber".
class QIWWorkspaceServing {
public:
    virtual ~QIWWorkspaceServing() = default;
    virtual void getWorkspaceInfoIncludingHiddenApps(bool includeHidden, std::function<void(KQValue, KQErrorRef)> reply) = 0;
};

std::shared_ptr<KQQIPCInterface> QIWWorkspaceServingQIPCInterface();

class QIWApplicationWorkspace : public KQObject {
    KQ_CLASS(QIWApplicationWorkspace, KQObject)

public:
    using Completion = std::function<void(std::optional<QIWWorkspaceInfo> info, KQErrorRef error)>;

    static std::shared_ptr<QIWApplicationWorkspace> init();
    ~QIWApplicationWorkspace() override;

    // `completion` runs once, on the workspace's own queue: the info, or
    // none with a QIWErrorDomain error when the daemon cannot be reached.
    void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Completion completion);
    void getWorkspaceInfoWithCompletion(Completion completion);

protected:
    QIWApplicationWorkspace();

private:
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
    KQQueueRef queue_;
};
