#pragma once

// Test capture of the log. While a KQLogCapture exists it keeps every line
// (all levels), trace point and signpost, and stderr stays quiet (set
// KQ_LOG_ECHO=1 or call setEcho(true) to see the lines as well). The newest
// capture receives; destroying it hands over to the one before.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/KQLog.h"

struct KQLogLine {
    KQLogLevel level;
    std::string subsystem;
    std::string category;
    std::string publicText;  // what the real log shows, "<private>" in place of private arguments
    std::string fullText;    // every argument rendered
};

struct KQTraceRecord {
    uint32_t code;
    std::vector<uint64_t> args;
};

struct KQSignpostRecord {
    KQSignpostType type;
    std::string subsystem;
    std::string category;
    uint64_t identifier;
    std::string name;
};

namespace kq::detail {
struct LogCaptureState;
}

class KQLogCapture {
public:
    KQLogCapture();
    ~KQLogCapture();
    KQLogCapture(const KQLogCapture&) = delete;
    KQLogCapture& operator=(const KQLogCapture&) = delete;

    std::vector<KQLogLine> lines() const;
    std::vector<KQLogLine> lines(std::string_view category) const;
    std::vector<KQLogLine> linesInCategory(std::string_view category) const { return lines(category); }
    std::vector<KQLogLine> linesAtLevel(KQLogLevel level) const;
    // fullText of every line, in order.
    std::vector<std::string> texts() const;

    // Some line's full or public text contains `text`.
    bool contains(std::string_view text) const;
    // Some line's full or public text is exactly `text`.
    bool containsLine(std::string_view text) const;
    // Lines whose full text contains `text`.
    size_t count(std::string_view text) const;

    std::vector<KQTraceRecord> tracePoints() const;
    std::vector<KQSignpostRecord> signposts() const;

    void clear();
    void setEcho(bool echo);

private:
    std::shared_ptr<kq::detail::LogCaptureState> state_;
};
