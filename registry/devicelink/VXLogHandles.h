#pragma once

#include "platform/log/KQLog.h"

// Log handle of the code that drives the Bluetooth pairing engine (facade,
// workflows, migration, pipes), created once per process on its first call.
// The engine's own handles are VXLogKWLibrary and VXLogKWLife.
KQLogHandle VXLogClient();
