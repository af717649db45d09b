#pragma once

// Test face of the pass framework stand-in: a journal of the calls made on
// it, the secure element and device answers, and the downloader's script.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

class QKPassesTesting {
public:
    // Everything back to its start: journal, answers, script, shared objects' state.
    static void reset();
    static std::vector<std::string> calls();
    static void clearCalls();
    static void record(std::string call);

    static void setSecureElementAvailable(bool available);
    static void setSecureElementInFailForward(bool failForward);
    static void setDeviceHasFaceRecognition(bool has);
    static void setShortenRemindersEnabled(bool enabled);

    // The downloader answers `url` with this status and data (no data: none).
    static void answerDownload(const std::string& url, int64_t status, std::optional<KQData> data);
    // URLs asked for, in order.
    static std::vector<std::string> downloads();
};
