#pragma once

// Runs a handler on a queue when the system reports memory pressure of a
// level the source's mask names (KQMemoryPressureWarn, KQMemoryPressureCritical,
// KQMemoryPressureNormal once it has eased). With the threaded scheduler, the
// first resumed source arms the kernel's memory-pressure triggers
// ("/proc/pressure/memory", where the kernel has them): tasks stalled on memory
// for 150 ms of a 2 s window is a warning, every task stalled that long is
// critical, and 10 s without either is normal again. Under the deterministic
// scheduler only the test face (KQDispatchTesting::deliverMemoryPressure)
// delivers. Events that arrive while a handler is still queued are merged.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dispatch/KQEventSource.h"

inline constexpr uint64_t KQMemoryPressureNormal = 0x1;
inline constexpr uint64_t KQMemoryPressureWarn = 0x2;
inline constexpr uint64_t KQMemoryPressureCritical = 0x4;

class KQMemoryPressureSource;
using KQMemoryPressureSourceRef = std::shared_ptr<KQMemoryPressureSource>;

class KQMemoryPressureSource : public KQEventSource {
    struct PrivateTag {};

public:
    // Starts suspended; resume() starts delivery. data() holds the levels merged into the event.
    static KQMemoryPressureSourceRef create(uint64_t mask, KQQueueRef queue, std::function<void()> handler);

    uint64_t mask() const { return mask_; }

    KQMemoryPressureSource(PrivateTag, uint64_t mask, KQQueueRef queue, std::function<void()> handler);

    // Tells every resumed source whose mask holds `level`.
    static void deliver(uint64_t level);

private:
    uint64_t merged(uint64_t pending, uint64_t level) const override { return pending | level; }
    void didResume() override;
    void didCancel() override;

    const uint64_t mask_;
};
