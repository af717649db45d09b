#pragma once

// The object runtime's failure for an operation a subclass must supply: an
// abstract base raises it from the operation it leaves to its subclasses.

#include <string>

#include "platform/core/KQException.h"

inline constexpr const char* KQAbstractMethodException = "KQAbstractMethodException";

// Reason: "-[<class> <selector>] must be overridden by a subclass".
[[noreturn]] inline void KQRaiseAbstractMethod(const std::string& className, const std::string& selector) {
    throw KQException(KQAbstractMethodException, "-[" + className + " " + selector + "] must be overridden by a subclass");
}
