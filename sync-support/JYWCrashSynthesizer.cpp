#include "sync-support/JYWCrashSynthesizer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>

#include "platform/dispatch/KQOnce.h"

namespace {

constexpr const char* kReporterLibrary = "libkq_crashreporter.so";

using SimulateCrashFn = int (*)(pid_t pid, uint32_t exceptionCode, const char* reason);
using WriteStackshotFn = int (*)(const char* reason, uint32_t exceptionCode);

int simulateCrashMissing(pid_t, uint32_t, const char*) { return 1; }
int writeStackshotMissing(const char*, uint32_t) { return 1; }

struct Reporter {
    SimulateCrashFn simulateCrash = simulateCrashMissing;
    WriteStackshotFn writeStackshot = writeStackshotMissing;
};

const Reporter& reporter() {
    static KQOnce once;
    static Reporter functions;
    once.call([] {
        void* library = ::dlopen(kReporterLibrary, RTLD_LAZY);  // kept open for the process
        if (!library) return;
        if (void* f = ::dlsym(library, "SimulateCrash")) functions.simulateCrash = reinterpret_cast<SimulateCrashFn>(f);
        if (void* f = ::dlsym(library, "WriteStackshotReport"))
            functions.writeStackshot = reinterpret_cast<WriteStackshotFn>(f);
    });
    return functions;
}

}  // namespace

void JYWCrashSynthesizer::writeCrashReport(const std::string& reason) {
    reporter().simulateCrash(::getpid(), JYWCrashSynthesizerExceptionCode, reason.c_str());
}

void JYWCrashSynthesizer::writeStackshot(const std::string& reason) {
    reporter().writeStackshot(reason.c_str(), JYWCrashSynthesizerExceptionCode);
}
