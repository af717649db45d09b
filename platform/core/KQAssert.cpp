/*
 * Turns a failed check into one line of text, reports it, and then throws or ends the process
 * according to a shared switch. The reporter and the switch are process-wide atomics, so they can
 * be changed while other threads report. Reporting comes first on each path, so the message is out
 * before an exception or an abort.
 */
#include "platform/core/KQAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/core/KQOnceCallback.h"

namespace {
std::atomic<kq::detail::Reporter> gReporter{nullptr};
std::atomic<bool> gThrow{false};

void stderrReporter(KQReportLevel level, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", level == KQReportLevel::Fault ? "FAULT" : "ERROR", message.c_str());
    std::fflush(stderr);
}

// Answers a pointer into `path` itself, so nothing is allocated: "a/b/c.cpp" gives "c.cpp", and a
// path without a slash comes back whole.
const char* baseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') base = p + 1;
    return base;
}
}  // namespace

namespace kq::detail {

void setReporter(Reporter reporter) { gReporter.store(reporter); }

void report(KQReportLevel level, const std::string& message) {
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the reporter in between.
    Reporter r = gReporter.load();
    (r ? r : stderrReporter)(level, message);
}

void setAssertionsThrow(bool enabled) { gThrow.store(enabled); }
bool assertionsThrow() { return gThrow.load(); }

void assertionFailed(const char* condition, const char* file, int line, const std::string& message) {
    std::string text = std::string("Assertion failure: ") + condition;
    if (!message.empty()) text += " (" + message + ")";
    text += KQFormat(" at %s:%d", baseName(file), line);
    report(KQReportLevel::Fault, text);
    if (assertionsThrow()) throw KQAssertionFailure(text, file, line);
    std::abort();
}

// Unlike a failed assertion this is reported as an error and does not abort: while assertions do
// not throw, the caller gets control back.
void onceCallbackCalledAgain(const std::string& name) {
    std::string text = name.empty() ? std::string("A completion that must run once was called again")
                                    : "Completion " + name + " was called again";
    report(KQReportLevel::Error, text);
    if (assertionsThrow()) throw KQAssertionFailure(text);
}

}  // namespace kq::detail

void KQFatal(std::string message, std::source_location where) {
    std::string text = "Fatal error: " + message + KQFormat(" at %s:%u", baseName(where.file_name()), where.line());
    kq::detail::report(KQReportLevel::Fault, text);
    if (kq::detail::assertionsThrow()) throw KQAssertionFailure(text, where.file_name(), static_cast<int>(where.line()));
    std::abort();
}

void KQHandleInternalInconsistency(const std::string& description) {
    kq::detail::report(KQReportLevel::Fault, "Internal inconsistency: " + description);
    // The exception carries the bare description; the prefix goes to the report only.
    if (kq::detail::assertionsThrow()) throw KQException(KQInternalInconsistencyException, description);
}
