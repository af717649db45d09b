#pragma once

// Logging by handle (subsystem, category) and level.
//
//   KQLogDefault(handle, "Paired with %{public}@ after %d tries", name, tries);
//
// String and object arguments without {public} are private: the log shows
// "<private>" for them unless private logging is switched on. Numbers are
// always shown. Lines go to stderr (muted while a test capture is installed),
// to any file sinks, and to the test capture (KQLogTesting.h).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/KQFormat.h"

enum class KQLogLevel : uint8_t {
    Default = 0x00,
    Info = 0x01,
    Debug = 0x02,
    Error = 0x10,
    Fault = 0x11,
};

// "Default", "Info", "Debug", "Error", "Fault"
const char* KQLogLevelName(KQLogLevel level);

namespace kq::detail {
struct LogHandleRecord;
}

// A process-wide handle; the same (subsystem, category) is the same handle.
// Cheap to copy. Default-constructed, it is the default handle.
class KQLogHandle {
public:
    KQLogHandle();
    const std::string& subsystem() const;
    const std::string& category() const;
    bool operator==(const KQLogHandle& other) const { return record_ == other.record_; }

private:
    friend KQLogHandle KQLogCreate(std::string_view subsystem, std::string_view category);
// Defines `KQLogHandle name()`, the handle of (subsystem, category), made
// once (a file's own log handle, without a look-up per line):
//   KQ_LOG_HANDLE(sweepLog, "com.orvane.appsweep", "service")
#define KQ_LOG_HANDLE(name, subsystem, category)                           \
    KQLogHandle name() {                                                   \
        static const KQLogHandle kqLogHandle = KQLogCreate(subsystem, category); \
        return kqLogHandle;                                                \
    }
    explicit KQLogHandle(const kq::detail::LogHandleRecord* record) : record_(record) {}
    const kq::detail::LogHandleRecord* record_;
};

KQLogHandle KQLogCreate(std::string_view subsystem, std::string_view category);
// Subsystem "" and category "", for code that has no handle of its own.
KQLogHandle KQLogDefaultHandle();

// Shows private arguments in the public rendering (stderr, files, capture).
void KQLogSetPrivateLoggingEnabled(bool enabled);
bool KQLogIsPrivateLoggingEnabled();
// Debug lines reach stderr and files only when enabled (or KQ_LOG_DEBUG is set);
// the test capture keeps them always.
void KQLogSetDebugEnabled(bool enabled);
bool KQLogIsDebugEnabled();
void KQLogSetStderrEnabled(bool enabled);

// Appends every line to the file at `path` (directories are created);
// false when it cannot be opened. Adding the same path twice adds it once.
// Before a line would take the file past KQLogFileMaximumBytes it moves aside
// as "<name>.1.log" (the one before it goes) and a fresh file takes the
// lines: a log never holds much more than twice the bound. When stderr is a
// file in the same folder (the launch host's "<label>.stderr.log", the
// scripts' "<tool>.stderr.log"), the lines it gets rotate the same way.
inline constexpr uint64_t KQLogFileMaximumBytes = uint64_t(4) << 20;
bool KQLogAddFileSink(const std::string& path);
void KQLogRemoveFileSink(const std::string& path);
void KQLogRemoveAllFileSinks();

enum class KQSignpostType : uint8_t { Event, IntervalBegin, IntervalEnd };

namespace kq::detail {
bool logWanted(KQLogLevel level);
void logWrite(const KQLogHandle& handle, KQLogLevel level, std::string_view format,
              std::span<const KQFormatArg> args);
bool traceWanted();
void traceWrite(uint32_t code, std::span<const uint64_t> args);
void signpostWrite(const KQLogHandle& handle, KQSignpostType type, uint64_t identifier, std::string_view name);
}  // namespace kq::detail

template <class... Args>
void KQLogWrite(const KQLogHandle& handle, KQLogLevel level, std::string_view format, const Args&... args) {
    if (!kq::detail::logWanted(level)) return;
    const std::array<KQFormatArg, sizeof...(Args)> list{KQFormatArg(args)...};
    kq::detail::logWrite(handle, level, format, list);
}

template <class... Args>
void KQLogDefault(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogWrite(handle, KQLogLevel::Default, format, args...);
}
template <class... Args>
void KQLogInfo(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogWrite(handle, KQLogLevel::Info, format, args...);
}
template <class... Args>
void KQLogDebug(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogWrite(handle, KQLogLevel::Debug, format, args...);
}
template <class... Args>
void KQLogError(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogWrite(handle, KQLogLevel::Error, format, args...);
}
template <class... Args>
void KQLogFault(const KQLogHandle& handle, std::string_view format, const Args&... args) {
    KQLogWrite(handle, KQLogLevel::Fault, format, args...);
}

// Kernel-style trace point: a code and up to a few integer arguments. Kept by
// the test capture, otherwise dropped.
template <class... Args>
void KQTracePoint(uint32_t code, Args... args) {
    static_assert((std::is_integral_v<Args> && ...) || sizeof...(Args) == 0, "trace arguments are integers");
    if (!kq::detail::traceWanted()) return;
    const std::array<uint64_t, sizeof...(Args)> list{static_cast<uint64_t>(args)...};
    kq::detail::traceWrite(code, list);
}

// Signposts: kept by the test capture, otherwise dropped.
inline void KQSignpostEvent(const KQLogHandle& handle, std::string_view name, uint64_t identifier = 0) {
    kq::detail::signpostWrite(handle, KQSignpostType::Event, identifier, name);
}
inline void KQSignpostIntervalBegin(const KQLogHandle& handle, uint64_t identifier, std::string_view name) {
    kq::detail::signpostWrite(handle, KQSignpostType::IntervalBegin, identifier, name);
}
inline void KQSignpostIntervalEnd(const KQLogHandle& handle, uint64_t identifier, std::string_view name) {
    kq::detail::signpostWrite(handle, KQSignpostType::IntervalEnd, identifier, name);
}
