#pragma once

// Test face of the engine factory: the kernel-style process table that the
// kill-by-name helper reads. By default it is the platform's process table
// (its fake one under the deterministic scheduler); a test may put a table
// of raw records in its place.

#include <cstddef>
#include <cstdint>
#include <memory>

// One record of the table as the kernel hands it out: a 16-byte command name
// (NUL-terminated when shorter).
struct KWProcessRecord {
    int32_t pid;
    char command[17];
};

class KWProcessTableSource {
public:
    virtual ~KWProcessTableSource() = default;
    // 0 with the table's size in bytes, or an errno value.
    virtual int querySize(size_t* bytes) = 0;
    // Fills at most *bytes bytes and sets *bytes to what it wrote; ENOMEM
    // (nothing written) when the table does not fit.
    virtual int read(KWProcessRecord* buffer, size_t* bytes) = 0;
    // 0 or an errno value.
    virtual int signal(int32_t pid, int signal) = 0;
};

namespace KWFactoryTesting {
// nullptr restores the platform's table; reset between tests.
void setProcessTableSource(std::shared_ptr<KWProcessTableSource> source);
}  // namespace KWFactoryTesting
