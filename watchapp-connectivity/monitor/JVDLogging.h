#pragma once

#include "platform/log/KQLog.h"

// The connectivity daemon's log handles.
KQLogHandle JVDLogSystemMonitor();
KQLogHandle JVDLogOperations();
KQLogHandle JVDLogDaemon();
