#pragma once

// The watch-mail framework's logging: its set-up (once per process) and the
// handle its sync code logs on.

#include "platform/log/KQLog.h"

// Safe to call more than once; the first call sets the handles up.
void VKMailLoggingSetUp();
bool VKMailLoggingIsSetUp();
// Subsystem "com.orvane.veskamail", category "sync".
KQLogHandle VKMailSyncLog();
