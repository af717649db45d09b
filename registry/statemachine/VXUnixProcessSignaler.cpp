#include "registry/statemachine/VXUnixProcessSignaler.h"

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQProcessTable.h"
#include "platform/log/KQLog.h"

#include <csignal>

namespace {
constexpr int kFindAttempts = 5;
}

bool VXUnixProcessSignaler::killProcessNamed(const std::string& name) {
    return signalProcessNamedWithSignal(name, SIGKILL);
}

int32_t VXUnixProcessSignaler::_findProcessNamed(const std::string& name) {
    // The layer's table, never the machine's: a short name can match unrelated programs.
    for (const KQProcessInfo& process : KQProcessTable::processes()) {
        if (process.shortName == name) {
            KQLogDefault(vx_daemon_log(), "VXUnixProcessSignaler: Found process %@ PID %ld", name,
                         static_cast<long>(process.pid));
            return process.pid;
        }
    }
    KQLogDefault(vx_daemon_log(), "VXUnixProcessSignaler: Did not find process %@", name);
    return -1;
}

int32_t VXUnixProcessSignaler::findProcessNamed(const std::string& name) {
    int32_t pid = -1;
    for (int attempt = 0; attempt < kFindAttempts && pid == -1; ++attempt) pid = _findProcessNamed(name);
    return pid;
}

bool VXUnixProcessSignaler::signalProcessNamedWithSignal(const std::string& name, int32_t signal) {
    const int32_t pid = findProcessNamed(name);
    if (pid == -1) {
        KQLogError(vx_daemon_log(), "VXUnixProcessSignaler: Did not find process named %@", name);
        return false;
    }
    int error = 0;
    if (!KQProcessTable::signalProcess(pid, signal, &error)) {
        KQLogError(vx_daemon_log(), "VXUnixProcessSignaler: Failed to kill pid %lu for process named %@, error %d",
                   static_cast<unsigned long>(pid), name, error);
        return false;
    }
    return true;
}
