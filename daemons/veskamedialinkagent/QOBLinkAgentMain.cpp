/*
 * Brings the agent up inside the daemon runtime: the termination handler first, then the device
 * link and its wake-up handler if the runtime uses sockets, and the servers last, once the link
 * they may need has been set up.
 */
#include "daemons/veskamedialinkagent/QOBLinkAgentMain.h"

#include "daemons/veskamedialinkagent/QOBLinkAgentLog.h"
#include "daemons/veskamedialinkagent/QOBLinkAgentServer.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/kits/watchmedia/JAKServers.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"

void QOBLinkAgentMain::terminate() {
    KQLogDefault(QOBLog(QOBLogRazorezav), kTerminationLine);
    KQDaemonRuntime::exitNow(0);
}

void QOBLinkAgentMain::start() {
    KQDaemonRuntime::setTerminationHandler([] { terminate(); });
    if (KQDaemonRuntime::usesSockets()) {
        // A failed install is logged and start-up goes on without the link.
        if (!QLXSocketLink::install({QOBRazorezavServiceName, kAudioControlServiceName}))
            KQLogError(QOBLog(QOBLogRazorezav), "[LinkAgent] No watch simulator: the watch cannot be reached");
        // The device-link wake-up itself carries nothing the agent needs.
        KQLaunchEvents::setHandler("com.kq.devicelink", KQQueue::main(), [](KQValue) {});
    }
    QOBLinkAgentServer::server();
    JAKDaemonServer::companionServer();
    JAKQIPCServer::server();
}
