#include "platform/diagnostics/KQCrashReport.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// A fixed buffer: the annotation is read while the process dies, when
// allocating is no longer safe.
constexpr size_t kMessageCapacity = 512;
char gMessage[kMessageCapacity];
std::mutex gMutex;

}  // namespace

void KQCrashReportSetMessage(const std::string& message) {
    std::lock_guard<std::mutex> lock(gMutex);
    const size_t n = std::min(message.size(), kMessageCapacity - 1);
    std::memcpy(gMessage, message.data(), n);
    gMessage[n] = '\0';
}

std::string KQCrashReportMessage() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gMessage;
}

void KQCrashReportAbort() {
    static const char prefix[] = "crash annotation: ";
    ssize_t ignored = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = ::write(STDERR_FILENO, gMessage, std::strlen(gMessage));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    std::abort();
}
