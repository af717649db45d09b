#pragma once

#include "platform/kits/watchmedia/JAKServers.h"
// The agent's start-up inside the daemon runtime: the SIGTERM handler, the
// device link (between processes), the server and the audio-control servers.

namespace QOBLinkAgentMain {
inline constexpr const char* kAudioControlServiceName = JAKAudioControlServiceName;
// The line the SIGTERM handler logs before it exits with status 0.
inline constexpr const char* kTerminationLine = "Received SIGTERM; exiting.";
void start();
// What the SIGTERM handler does (logs, then exits 0).
[[noreturn]] void terminate();
}  // namespace QOBLinkAgentMain
