#pragma once
// The relay daemon's log handle ("com.orvane.swrelay", "Logging"); every
// component of the daemon logs through it.

#include "platform/log/KQLog.h"

const KQLogHandle& QWZLog();
