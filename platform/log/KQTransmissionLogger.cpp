/*
 * Writes informational lines through a log handle made for each tag and counts them by tag in a
 * process-wide state under one mutex. A logger gets its handle at construction, so turning handles
 * off affects only loggers made afterwards, and one without a handle neither logs nor counts.
 */
#include "platform/log/KQTransmissionLogger.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct State {
    std::mutex mutex;
    std::map<std::string, size_t> lines;
    bool available = true;
};

State& state() {
    // Made on the heap and not destroyed, so a logger used during static destruction still finds
    // it. The reset hook is registered once, on first use.
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([] { KQTransmissionLoggerTesting::reset(); });
        return made;
    }();
    return *s;
}

}  // namespace

KQTransmissionLogger::KQTransmissionLogger(std::string tag) : tag_(std::move(tag)) {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().available) handle_ = KQLogCreate("com.kq.transmission", tag_);
}

std::unique_ptr<KQTransmissionLogger> KQTransmissionLogger::createWithTag(std::string tag) {
    return std::unique_ptr<KQTransmissionLogger>(new KQTransmissionLogger(std::move(tag)));
}

bool KQTransmissionLogger::acceptsInfo() const { return handle_ && kq::detail::logWanted(KQLogLevel::Info); }

void KQTransmissionLogger::logInfo(std::string_view text) {
    if (!handle_) return;
    // Written before the lock is taken, so the mutex covers just the count.
    KQLogInfo(*handle_, "%{public}@", std::string(text));
    std::lock_guard<std::mutex> lock(state().mutex);
    ++state().lines[tag_];
}

size_t KQTransmissionLoggerTesting::lineCount(const std::string& tag) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().lines.find(tag);
    return it == state().lines.end() ? 0 : it->second;
}

void KQTransmissionLoggerTesting::setHandlesAvailable(bool available) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().available = available;
}

void KQTransmissionLoggerTesting::reset() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
    state().available = true;
}
