#include "pass-agent/agent/QAFCompanionAgentMain.h"

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/remoteadmin/QAFRemoteAdminTasks.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QAFPassSyncService.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/notify/KQNotificationCenter.h"

std::shared_ptr<QAFCompanionAgent> QAFCompanionAgentStartServing() {
    if (KQDaemonRuntime::usesSockets()) {
        if (QLXSocketLink::install({QAFGeneralServiceName, QAFRelevancyServiceName, QAFRemoteAdminServiceName,
                                    QAFPassSyncServiceName, QAFTargetDeviceServiceName}))
            QLXSyncedPreferences::install();
        else
            QAFError(QAFLogGeneral(), "No watch simulator: the watch cannot be reached");
    }
    // Remote administration's scheduled work persists with the platform scheduler, which starts the agent for it.
    QAFRemoteAdminTaskFacility::setShared(std::make_shared<QAFRemoteAdminBackgroundTaskFacility>());
    // Followed before the agent starts: it tells the system it started, and a locale change that comes
    // right after must not find nobody listening.
    KQLocale::followSystemLocaleChanges();
    KQNotificationCenter::defaultCenter().addObserverForNameOperationQueue(
        KQCurrentLocaleDidChangeNotification, nullptr, KQOperationQueue::mainQueue(), [](const KQNotification&) {
            QAFNotice(QAFLogGeneral(), "Current locale changed; exiting");
            KQDaemonRuntime::exitNow(0);
        });
    static std::shared_ptr<QAFCompanionAgent> agent = QAFCompanionAgent::init();
    agent->start();
    return agent;
}
