#pragma once

#include "platform/log/KQLog.h"

// Log handles of the Bluetooth pairing engine and of the code that drives it;
// each is created once per process on its first call.
KQLogHandle VXLogKWLibrary();  // the engine's own code
KQLogHandle VXLogKWLife();     // creation and release of the engine's objects
KQLogHandle VXLogClient();     // callers of the engine: facade, workflows, migration, pipes
