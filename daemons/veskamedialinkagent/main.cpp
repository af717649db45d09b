/*
 * Hands the process to the shared daemon runtime, passing the agent's start routine as a callback.
 */
#include "daemons/veskamedialinkagent/QOBLinkAgentMain.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskamedialinkagent", "Shows and controls on the watch what the phone and its media origins play.", [] { QOBLinkAgentMain::start(); });
}
