#pragma once

// Programming-error checks. A failed KQ_ASSERT reports condition, file and
// line at fault level and aborts; while assertions are switched to throwing
// (tests) it throws KQAssertionFailure instead.

#include <source_location>
#include <string>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"

enum class KQReportLevel { Error, Fault };

namespace kq::detail {

// Where reports go. The log module installs its own at load time; the
// default writes to stderr.
using Reporter = void (*)(KQReportLevel level, const std::string& message);
void setReporter(Reporter reporter);  // nullptr restores stderr
void report(KQReportLevel level, const std::string& message);

void setAssertionsThrow(bool enabled);
bool assertionsThrow();

[[noreturn]] void assertionFailed(const char* condition, const char* file, int line, const std::string& message);

}  // namespace kq::detail

// Reports `message` at fault level, then aborts (or throws KQAssertionFailure
// while assertions throw).
[[noreturn]] void KQFatal(std::string message, std::source_location where = std::source_location::current());

// The assertion handler's internal-consistency failure: reported at fault
// level; while assertions throw (tests) it raises a KQException named
// KQInternalInconsistencyException with the description, otherwise it
// returns and the caller carries on with its fallback.
void KQHandleInternalInconsistency(const std::string& description);

#define KQ_ASSERT(cond)                                                        \
    do {                                                                       \
        if (!(cond)) ::kq::detail::assertionFailed(#cond, __FILE__, __LINE__, {}); \
    } while (0)

#define KQ_ASSERT_MSG(cond, fmt, ...)                                                           \
    do {                                                                                        \
        if (!(cond))                                                                            \
            ::kq::detail::assertionFailed(#cond, __FILE__, __LINE__,                            \
                                          ::KQFormat((fmt)__VA_OPT__(, ) __VA_ARGS__));         \
    } while (0)
