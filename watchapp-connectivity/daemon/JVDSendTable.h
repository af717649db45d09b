#pragma once

// Which device-link service, priority and options each of the daemon's sends
// takes. Every send goes to the active paired watch only; an app's traffic
// names the app as the sub-service.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "watchapp-connectivity/messages/JVDPayloadSendType.h"

enum class JVDSend {
    DaemonStarted,
    InstalledAppsUpdated,
    FirstUnlockState,
    FirstUnlockAck,
    TwinSyncComplicationsStarted,
    AppRequest,
    AppResponse,
    ApplicationContext,
    File,
    UserInfo,
};

enum class JVDServiceChoice { Main, ClassD };

struct JVDSendInput {
    std::string communicationID;
    // The send's own identifier: a message, transfer or paired-sync session identifier.
    std::string identifier;
    // The usage-prediction identifiers of an app send.
    KQArray coupraIdentifiers;
    bool increasedPriorityTraffic = false;
};

struct JVDSendParameters {
    JVDServiceChoice service = JVDServiceChoice::Main;
    int64_t priority = 0;
    KQDictionary options;
    // None for resources, which carry no payload type.
    std::optional<JVDPayloadSendType> type;
};

// None when the send must be named by its identifier and that is not canonical UUID text.
std::optional<JVDSendParameters> JVDSendParametersFor(JVDSend send, const JVDSendInput& input);
