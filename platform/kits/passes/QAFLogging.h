#pragma once

// The pass framework's log handles (subsystem "com.orvane.passes") and the
// line forms the payment-pass agent writes through them: "Notice: ",
// "Warning: " or "Error: " first, errors at the error level.
#include <string>
#include <string_view>

#include "platform/log/KQLog.h"

KQLogHandle QAFLogGeneral();    // category "General"
KQLogHandle QAFLogPayment();    // category "Payment"
KQLogHandle QAFLogRelevance();  // category "Relevance"

template <class... Args>
void QAFNotice(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogDefault(handle, std::string("Notice: ").append(format), args...);
}
template <class... Args>
void QAFWarning(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogDefault(handle, std::string("Warning: ").append(format), args...);
}
template <class... Args>
void QAFError(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogError(handle, std::string("Error: ").append(format), args...);
}

// A broken programming contract: logs "Error: *** QAFAssertion failure in
// <object>, <function>:<line> (reason: <reason>)" on the general channel,
// then aborts (throws while the test environment makes assertions throw).
[[noreturn]] void QAFAssertionFailure(const std::string& object, const char* function, long line,
                                      const std::string& reason);
#define QAF_ASSERT(cond, object, reason)                                          \
    do {                                                                          \
        if (!(cond)) ::QAFAssertionFailure((object), __func__, __LINE__, (reason)); \
    } while (0)
