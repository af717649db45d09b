#pragma once

#include <exception>
#include <string>

#include "platform/core/KQException.h"

// What a caught exception says, for its log line: name and reason of ours,
// the message of a standard one.
inline std::string VXExceptionDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const KQException& exception) {
        return exception.name() + ": " + exception.reason();
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown exception";
    }
}
