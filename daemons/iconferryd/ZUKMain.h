#pragma once

// iconferryd's start-up, in order: the signal table, the paired icon sync
// (which waits at most half a second for the watch build check), the
// prelaunch stage, then the daemon object.

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

class ZUKSync;
class ZUKPrelaunchSync;
class ZUKDaemon;

struct ZUKSignalTableEntry {
    int signal;
    std::function<void()> handler;
};

// 15 (SIGTERM): log "exiting on SIGTERM" and end with status 0.
const std::vector<ZUKSignalTableEntry>& ZUKSignalTable();

struct ZUKStartedObjects {
    std::shared_ptr<ZUKSync> sync;
    std::shared_ptr<ZUKPrelaunchSync> prelaunch;
    std::shared_ptr<ZUKDaemon> daemon;
};

// Everything the process entry sets up before its run loop; the objects live
// for the process.
ZUKStartedObjects ZUKStartServing();
