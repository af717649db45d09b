#pragma once

// What the sources of outside events (signals, memory pressure) share: a
// handler on a queue, started suspended, events that arrive while the handler
// is still queued merged into one run, and cancel. Each kind says how it is
// fed (didResume / didCancel) and how two events merge.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch/KQQueue.h"

class KQEventSource : public std::enable_shared_from_this<KQEventSource> {
public:
    KQEventSource(const KQEventSource&) = delete;
    KQEventSource& operator=(const KQEventSource&) = delete;
    virtual ~KQEventSource();

    // Starts delivery (once; nothing after cancel).
    void resume();
    void cancel();
    bool isCancelled() const;
    // What was merged into the event being handled (valid inside the handler).
    uint64_t data() const { return data_; }

protected:
    KQEventSource(KQQueueRef queue, std::function<void()> handler);

    // One event; ignored unless resumed and not cancelled.
    void notify(uint64_t event);
    // The pending value with one more event in it: counted by default.
    virtual uint64_t merged(uint64_t pending, uint64_t event) const { return pending + event; }
    // Called without the source's lock, once each: when delivery starts, and
    // when a resumed source is cancelled.
    virtual void didResume() {}
    virtual void didCancel() {}

private:
    void runHandler();

    KQQueueRef queue_;
    std::function<void()> handler_;
    mutable std::mutex mutex_;  // short sections; the handler runs outside it
    bool active_ = false;
    bool cancelled_ = false;
    bool queued_ = false;
    uint64_t pending_ = 0;
    uint64_t data_ = 0;
};
