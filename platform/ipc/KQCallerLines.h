#pragma once

// Lines a caller can cause as often as it likes: a peer refused, a call
// rejected, a frame dropped, a request past its bound. Written one by one they
// let any process turn a daemon's log over in seconds and take the lines that
// matter with them, so each kind (one handle and one format) is counted
// (KQLogTally): the first of a burst is written at once, then at most one line
// a window, the last event's text with the number since ("… (3193 times since
// the last such line)"); the rest of a burst is written once its window is
// over. Each event is a debug line as well.
//
//   KQCallerLogError(serviceLog(), "Refusing %{public}@: missing entitlement %{public}@", who, entitlement);
//
// The format is the kind: a literal of the code, never text the caller sent.
// Time is the uptime clock (virtual under the deterministic scheduler).

#include <array>
#include <span>
#include <string_view>

#include "platform/log/KQLog.h"

// The window of every kind's tally, in seconds.
inline constexpr double KQCallerLineWindowSeconds = 10;

namespace kq::detail {
void callerLogWrite(const KQLogHandle& handle, KQLogLevel level, std::string_view format,
                    std::span<const KQFormatArg> args);
}

template <class... Args>
void KQCallerLog(const KQLogHandle& handle, KQLogLevel level, std::string_view format, const Args&... args) {
    if (!kq::detail::logWanted(level)) return;
    const std::array<KQFormatArg, sizeof...(Args)> list{KQFormatArg(args)...};
    kq::detail::callerLogWrite(handle, level, format, list);
}

template <class... Args>
void KQCallerLogDefault(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQCallerLog(handle, KQLogLevel::Default, format, args...);
}
template <class... Args>
void KQCallerLogInfo(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQCallerLog(handle, KQLogLevel::Info, format, args...);
}
template <class... Args>
void KQCallerLogError(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQCallerLog(handle, KQLogLevel::Error, format, args...);
}
