#pragma once

// replysyncd's log categories. The salt and name digests are personal data:
// lines give their lengths only, never their bytes.

#include "platform/log/KQLog.h"

inline KQ_LOG_HANDLE(qc_replysyncd_log, "com.orvane.replysyncd", "replysyncd")
inline KQ_LOG_HANDLE(qc_device_salt_log, "com.orvane.replysyncd", "DeviceSaltSync")
inline KQ_LOG_HANDLE(qc_quipwell_log, "com.orvane.replysyncd", "QuipwellSync")
inline KQ_LOG_HANDLE(qc_twinsync_log, "com.orvane.replysyncd", "TwinSync")
// The file send's category, spelt as the messaging framework's sink has it.
inline KQ_LOG_HANDLE(qc_replsyncd_log, "com.orvane.replysyncd", "replsyncd")
