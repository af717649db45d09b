#pragma once

// The health log category of the heart-rate pages (beside XJLogs.h, which
// many files include).

#include "platform/log/KQLog.h"

const KQLogHandle& XJLogHeartRate();
