#pragma once

#include "platform/log/KQLog.h"

// The contacts daemon's ("com.orvane.cardfilesync", "phone") handle.
const KQLogHandle& ZNTPhoneLog();
