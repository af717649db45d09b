#pragma once

// Runs a handler on a queue when the system reports memory pressure of a
// level the source's mask names (KQMemoryPressureWarn, KQMemoryPressureCritical).
// Nothing here watches the kernel: events come from deliver(), which the test
// face (KQDispatchTesting::deliverMemoryPressure) and any system monitor call.
// Events that arrive while a handler is still queued are merged.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dispatch/KQQueue.h"

inline constexpr uint64_t KQMemoryPressureNormal = 0x1;
inline constexpr uint64_t KQMemoryPressureWarn = 0x2;
inline constexpr uint64_t KQMemoryPressureCritical = 0x4;

class KQMemoryPressureSource;
using KQMemoryPressureSourceRef = std::shared_ptr<KQMemoryPressureSource>;

class KQMemoryPressureSource : public std::enable_shared_from_this<KQMemoryPressureSource> {
    struct PrivateTag {};

public:
    // Starts suspended; resume() starts delivery.
    static KQMemoryPressureSourceRef create(uint64_t mask, KQQueueRef queue, std::function<void()> handler);

    void resume();
    void cancel();
    bool isCancelled() const;
    uint64_t mask() const { return mask_; }
    // The levels merged into the event being handled (valid inside the handler).
    uint64_t data() const { return data_; }

    KQMemoryPressureSource(PrivateTag, uint64_t mask, KQQueueRef queue, std::function<void()> handler);
    ~KQMemoryPressureSource();

    // Tells every resumed source whose mask holds `level`.
    static void deliver(uint64_t level);

private:
    void notify(uint64_t level);

    const uint64_t mask_;
    KQQueueRef queue_;
    std::function<void()> handler_;
    // Guarded by the source registry lock.
    bool active_ = false;
    bool cancelled_ = false;
    bool queued_ = false;
    uint64_t pending_ = 0;
    uint64_t data_ = 0;
};
