#pragma once

// Named keep-alive handle: while any transaction lives, the daemon is busy
// and is not ended for being idle. Alive while referenced; the last release
// takes its name out of the process-wide registry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KQOSTransaction {
public:
    static std::shared_ptr<KQOSTransaction> create(std::string name);

    ~KQOSTransaction();
    KQOSTransaction(const KQOSTransaction&) = delete;
    KQOSTransaction& operator=(const KQOSTransaction&) = delete;

    const std::string& name() const { return name_; }
    // Asks the system for more time before it ends the process; recorded.
    void setNeedsMoreTime();

    // Names of the live transactions, oldest first (a name may repeat).
    static std::vector<std::string> liveNames();
    static std::size_t count();
    // Names of the live transactions that asked for more time, oldest first.
    static std::vector<std::string> namesNeedingMoreTime();

private:
    KQOSTransaction(std::string name, uint64_t serial);

    std::string name_;
    uint64_t serial_;
};
