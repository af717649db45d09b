#pragma once

#include "platform/log/KQLog.h"

// The opt-in pages' log handle.
inline KQLogHandle zeb_optin_log() { return KQLogCreate("com.orvane.Zizazi", "optins"); }

// The health framework's log, where the activity set-up pages report their faults.
inline KQLogHandle zeb_health_log() { return KQLogCreate("com.orvane.rivora", "setup"); }
