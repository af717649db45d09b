#pragma once

// The one exception the SQLite classes raise; callers decide what to do with it.

#include "platform/core/KQException.h"

class JYWSQException : public KQException {
public:
    using KQException::KQException;
};

inline constexpr const char* JYWSQErrStringKey = "SQLErrString";
inline constexpr const char* JYWSQErrMessageKey = "SQLErrMessage";
inline constexpr const char* JYWSQErrCodeKey = "SQLErrCode";
