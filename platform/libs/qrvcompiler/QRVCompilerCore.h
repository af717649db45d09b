#pragma once

// The GPU compiler library's entry points, as the shader compiler service
// calls them. The library is opened by path at run time; these are the
// types its symbols have.
//
// Our library compiles LLVM bitcode to SPIR-V with the system's translator
// and validator. Its values:
// - option bytes and state bytes are not interpreted (kept for callers that
//   send them);
// - the architecture is the SPIR-V version to target as the version word of
//   a SPIR-V header (0x00010000 is 1.0, 0x00010400 is 1.4); 0 lets the
//   translator choose; any other value fails the build;
// - a successful build's reply is the SPIR-V module; a failed one's reply is
//   the diagnostics text.

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" {
using GPCompilerCreateFunction = uint64_t (*)(const void* options, size_t optionsLength, uint32_t architecture);
using GPCompilerDeleteFunction = void (*)(uint64_t compiler);
// True on failure. The reply stays valid until GPCompilerReleaseReply.
using GPCompilerBuildRequestFunction = bool (*)(uint64_t compiler, const void* state, size_t stateLength,
                                                const void* bitcode, size_t bitcodeLength, uint32_t architecture,
                                                const void** reply, size_t* replyLength);
// True on failure. Writes the build's log to the named file of the library's log folder.
using GPCompilerLogBuildRequestFunction = bool (*)(uint64_t compiler, const void* state, size_t stateLength,
                                                   const void* bitcode, size_t bitcodeLength,
                                                   uint32_t architecture, const char* logFileName);
using GPCompilerReleaseReplyFunction = void (*)(uint64_t compiler);
}

// A log file name the library accepts: a plain name, no separator, not "."
// or "..", no NUL, at most 255 bytes.
inline bool QRVIsPlainLogFileName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    if (name.find('\0') != std::string_view::npos || name.find('/') != std::string_view::npos) return false;
    return name != "." && name != "..";
}
