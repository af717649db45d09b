#pragma once

#include "platform/log/KQLog.h"

// The companion app's log handles.
inline KQLogHandle zeb_log() { return KQLogCreate("com.orvane.Zizazi", "shell"); }
inline KQLogHandle zeb_setup_log() { return KQLogCreate("com.orvane.Zizazi", "setup"); }
