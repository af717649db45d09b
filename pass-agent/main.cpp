#include "pass-agent/agent/QAFCompanionAgentMain.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "QAFCompanionAgent", [] { QAFCompanionAgentStartServing(); });
}
