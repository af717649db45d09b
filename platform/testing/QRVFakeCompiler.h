#pragma once

// A scriptable GPU compiler library with the real one's entry points: it
// counts calls, records their arguments and answers as scripted. A build can
// stall through a layer wait, so time-outs run on the virtual clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

struct QRVFakeCompiler {
    struct CreateCall {
        KQData options;
        uint32_t architecture = 0;
    };
    struct BuildCall {
        uint64_t compiler = 0;
        KQData state;
        KQData bitcode;
        uint32_t architecture = 0;
        std::optional<std::string> logFileName;  // set for the logging entry point
    };

    // What every build answers from now on.
    static void setBuildFails(bool fails);
    // The reply buffer a build hands back (none: no buffer).
    static void setReply(std::optional<KQData> reply);
    // Each build waits this long (a layer wait) before it answers.
    static void setStallSeconds(double seconds);

    static std::vector<CreateCall> createCalls();
    static std::vector<BuildCall> buildCalls();
    static int releaseCount();
    // The most builds that ran at one moment.
    static int maxConcurrentBuilds();
    static void reset();

    static uint64_t create(const void* options, size_t optionsLength, uint32_t architecture);
    static void destroy(uint64_t compiler);
    static bool build(uint64_t compiler, const void* state, size_t stateLength, const void* bitcode,
                      size_t bitcodeLength, uint32_t architecture, const void** reply, size_t* replyLength);
    static bool logBuild(uint64_t compiler, const void* state, size_t stateLength, const void* bitcode,
                         size_t bitcodeLength, uint32_t architecture, const char* logFileName);
    static void releaseReply(uint64_t compiler);
};
