/*
 * Carries a failure as a name, a readable reason and an optional dictionary, on top of
 * std::exception. The kind of failure is told by the name string rather than by a C++ type, so a
 * handler catches KQException and compares name(). Assertion failures are the exception: they have
 * their own subclass, which adds a source position. KQ_RAISE formats the reason and throws in one
 * step.
 */
#pragma once

// Exceptions the system raises and catches. They never cross a queue
// boundary.

#include <exception>
#include <string>

#include "platform/core/KQFormat.h"
#include "platform/core/KQValue.h"

inline constexpr const char* KQGenericException = "KQGenericException";
inline constexpr const char* KQInvalidArgumentException = "KQInvalidArgumentException";
inline constexpr const char* KQInternalInconsistencyException = "KQInternalInconsistencyException";
inline constexpr const char* KQInvalidUnarchiveOperationException = "KQInvalidUnarchiveOperationException";
inline constexpr const char* KQInvalidArchiveOperationException = "KQInvalidArchiveOperationException";
inline constexpr const char* KQRangeException = "KQRangeException";
inline constexpr const char* KQMallocException = "KQMallocException";
inline constexpr const char* KQObjectNotAvailableException = "KQObjectNotAvailableException";
inline constexpr const char* KQDestinationInvalidException = "KQDestinationInvalidException";
inline constexpr const char* KQAssertionFailureName = "KQAssertionFailure";

class KQException : public std::exception {
public:
    KQException(std::string name, std::string reason, KQDictionary userInfo = {})
        : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {}

    // Builds and returns the exception without throwing it; the caller has to throw the result.
    static KQException exceptionWithName(std::string name, std::string reason, KQDictionary userInfo = {}) {
        return KQException(std::move(name), std::move(reason), std::move(userInfo));
    }

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const KQDictionary& userInfo() const { return userInfo_; }
    // Gives the reason without the name. The pointer refers to reason_, so it is valid only while
    // this exception object lives.
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string name_;
    std::string reason_;
    KQDictionary userInfo_;
};

// What KQ_ASSERT, KQFatal and a second call of a once-callback throw while
// assertions are switched to throwing (tests).
class KQAssertionFailure : public KQException {
public:
    KQAssertionFailure(std::string reason, std::string file = {}, int line = 0)
        : KQException(KQAssertionFailureName, std::move(reason)), file_(std::move(file)), line_(line) {}
    const std::string& file() const { return file_; }
    int line() const { return line_; }

private:
    std::string file_;
    int line_;
};

// What a class raises for an initialiser or operation it does not support.
[[noreturn]] inline void KQDoesNotRecognizeSelector(const std::string& className, const std::string& selector) {
    // Class "Foo" and selector "bar" give "-[Foo bar]: unrecognized selector sent to instance".
    throw KQException(KQInvalidArgumentException,
                      "-[" + className + " " + selector + "]: unrecognized selector sent to instance");
}

// KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", what)
#define KQ_RAISE(name, fmt, ...) throw ::KQException((name), ::KQFormat((fmt)__VA_OPT__(, ) __VA_ARGS__))
