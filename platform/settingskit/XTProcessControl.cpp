/*
 * Looks a process up by name and sends it SIGTERM, which it may handle or ignore: true means sent,
 * not ended.
 */
#include "platform/settingskit/XTProcessControl.h"

#include <csignal>

#include "platform/launch/KQProcessTable.h"

bool XTKillProcessNamed(const std::string& name) {
    if (name.empty() || name.size() > KQProcessTable::kMaxShortNameLength) return false;
    const int32_t pid = KQProcessTable::findProcessNamed(name);
    if (pid <= 0) return false;
    return KQProcessTable::signalProcess(pid, SIGTERM);
}
