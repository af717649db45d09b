#pragma once

// Events that could each make a log line (a message dropped, a request
// refused) logged as counts instead: the first after a quiet window is
// logged at once, the rest at most once a window as the number since.
//
//   if (uint64_t n = dropped.add(now)) KQLogError(h, "dropped %d messages", int64_t(n));
//   // later, from a timer or a periodic tending, so the last ones are told too:
//   if (uint64_t n = dropped.due(now)) KQLogError(h, "dropped %d messages", int64_t(n));
//
// The window is a real one: nothing is told before it is over, however many
// bursts it holds (a line at the end of each burst made a line a burst).
// `now` is in seconds on a clock that never jumps; the caller keeps the
// tally under its own lock. Lines a caller of a service causes go through
// KQCallerLog (platform/ipc/KQCallerLines.h), which keeps a tally per kind.

#include <cstdint>
#include <optional>

class KQLogTally {
public:
    explicit KQLogTally(double windowSeconds = 10) : window_(windowSeconds) {}

    // Counts `n` more; answers how many to log now (every one counted since the last line), 0 while
    // the window since that line runs.
    uint64_t add(double now, uint64_t n = 1);
    // What was counted and not logged yet, once the window since the last line has passed; else 0.
    uint64_t due(double now);
    // When what is counted may be told (due answers it then): the end of the window since the last line.
    double dueAt() const { return lastLine_ ? *lastLine_ + window_ : 0; }
    // Whether counted events still wait for their line.
    bool pending() const { return count_ > 0; }
    // Nothing owed and the window since the last line over: a fresh tally would do the same, so a
    // keeper of one tally per name may let this one go.
    bool idle(double now) const { return count_ == 0 && (!lastLine_ || now - *lastLine_ >= window_); }
    double window() const { return window_; }

private:
    double window_;
    std::optional<double> lastLine_;
    uint64_t count_ = 0;
};
