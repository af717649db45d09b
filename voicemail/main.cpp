/*
 * Hands control to KQDaemonRuntime::main, which starts the shared VMDaemon through the block; the
 * launched flag keeps the exit line out of runs that never started it.
 */
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/log/KQLog.h"
#include "voicemail/Daemon/VMDaemon.h"

int main(int argc, char** argv) {
    bool launched = false;
    int status = KQDaemonRuntime::main(argc, argv, "vmaild", "Visual voicemail: messages, accounts, greetings and resets for entitled clients.", [&launched] {
        launched = true;
        KQLogDefault(VMLogDaemon(), "vmaild launched");
        VMDaemon::sharedDaemon()->start();
    });
    if (launched) KQLogDefault(VMLogDaemon(), "vmaild run loop returned, exiting...");
    return status;
}
