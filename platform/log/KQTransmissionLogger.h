#pragma once

// The personal-data transmission logger: code that sends personal data off
// the phone makes one for a tag ("watch.contactsync", "watch.eventsync"),
// writes one informational line per use on its handle, and releases it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log/KQLog.h"

class KQTransmissionLogger {
public:
    static std::unique_ptr<KQTransmissionLogger> createWithTag(std::string tag);

    const std::string& tag() const { return tag_; }
    // None when the platform gives the tag no handle.
    const std::optional<KQLogHandle>& logHandle() const { return handle_; }
    // The handle exists and informational lines are wanted.
    bool acceptsInfo() const;
    // One informational line on the handle (nothing without one).
    void logInfo(std::string_view text);

private:
    explicit KQTransmissionLogger(std::string tag);
    std::string tag_;
    std::optional<KQLogHandle> handle_;
};

// Test face (test targets only).
struct KQTransmissionLoggerTesting {
    static size_t lineCount(const std::string& tag);
    // Off: loggers made from now have no handle.
    static void setHandlesAvailable(bool available);
    static void reset();
};
