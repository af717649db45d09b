#pragma once

#include "platform/log/KQLog.h"

// The opt-in pages' log handle.
inline KQLogHandle zeb_optin_log() { return KQLogCreate("com.orvane.Zizazi", "optins"); }
