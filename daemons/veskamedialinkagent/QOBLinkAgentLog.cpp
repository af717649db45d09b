/*
 * Hands out the agent's log handles from a table built once, on the first call; the names must
 * stay in the order of the QOBLogIndex values that index it.
 */
#include "daemons/veskamedialinkagent/QOBLinkAgentLog.h"

#include <array>

const KQLogHandle& QOBLog(QOBLogIndex index) {
    static const std::array<KQLogHandle, 7> handles = [] {
        const char* const names[] = {"VeskaMusicCore", "VeskaRazorezav", "VeskaAudioControl", "VeskaMusicSync",
                                     "VeskaMediaUI",   "VeskaMediaTool", "VeskaMusicSync-Oversize"};
        std::array<KQLogHandle, 7> made;
        for (size_t i = 0; i < made.size(); ++i) made[i] = KQLogCreate("com.orvane.veskamusic", names[i]);
        return made;
    }();
    return handles[index];
}
