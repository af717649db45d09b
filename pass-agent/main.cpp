#include "pass-agent/agent/QAFCompanionAgentMain.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "QAFCompanionAgent", "The payment-pass agent: pass syncs with the watch, card reminders and the watch's pass services.", [] { QAFCompanionAgentStartServing(); });
}
