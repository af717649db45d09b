#pragma once
// The top of the face daemon: decides once per process whether it serves
// (every service in a fixed order), runs only the snapshot service for the
// snapshot testing tool, or, without the companion app, takes in the launch
// events that started it and exits 10 s later.
#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"

class QELDDaemon {
public:
    // Logs, makes the daemon queue and queues the mode choice; the caller's
    // run loop (the daemon runtime's) then runs the process.
    static void run();
    static void runDaemon();
    static void runSnapshotTool();
    static void killDaemon();

    // The daemon queue once run() made it.
    static KQQueueRef daemonQueue();
    // What ends the process on the exit path (the runtime's exit by default).
    static void setExitHandler(std::function<void(int status)> handler);
    // The start-up steps this process ran, in order ("curators",
    // "collection server", ...), for tests.
    static std::vector<std::string> startupStepsForTesting();
};
