/*
 * Adds to a running count that is handed out and zeroed once no window is running.
 */
#include "platform/log/KQLogTally.h"

#include <utility>

uint64_t KQLogTally::add(double now, uint64_t n) {
    count_ += n;
    return due(now);
}

uint64_t KQLogTally::due(double now) {
    if (count_ == 0 || (lastLine_ && now - *lastLine_ < window_)) return 0;
    lastLine_ = now;
    return std::exchange(count_, 0);
}
