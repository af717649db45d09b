/*
 * Keeps the fake compiler's script and its call records in one process-wide Script guarded by one
 * mutex. The setters change what later answers look like, and the entry points record copies of
 * their arguments. Both build entry points go through runBuild, which waits with the mutex
 * released so that builds can overlap, then takes it again to answer. A reply buffer belongs to
 * the Script, not to the caller.
 */
#include "platform/testing/QRVFakeCompiler.h"

#include <algorithm>
#include <mutex>

#include "platform/dispatch/KQSemaphore.h"

namespace {

struct Script {
    std::mutex mutex;
    bool fails = false;
    std::optional<KQData> reply;
    // Owns the bytes that a build's reply pointer refers to. They stay valid until another build
    // hands out a reply, or until releaseReply or reset is called.
    KQData handedOut;
    double stallSeconds = 0;
    std::vector<QRVFakeCompiler::CreateCall> creates;
    std::vector<QRVFakeCompiler::BuildCall> builds;
    int releases = 0;
    int running = 0;
    int maxRunning = 0;
    uint64_t nextCompiler = 0x1000;
};

Script& script() {
    static Script s;
    return s;
}

// Copies the bytes, because the caller's buffer need only last for the call. A null pointer gives
// empty data whatever the length says.
KQData copyOf(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return p ? KQData(p, p + length) : KQData();
}

// Records the call, stalls as scripted, and answers.
bool runBuild(QRVFakeCompiler::BuildCall call, const void** reply, size_t* replyLength) {
    Script& s = script();
    double stall;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.builds.push_back(std::move(call));
        // Counted before the stall, so overlapping builds are seen together: two at once take
        // running to 2, and maxRunning stays 2 after both have ended.
        s.maxRunning = std::max(s.maxRunning, ++s.running);
        stall = s.stallSeconds;
    }
    // Nothing signals this new semaphore, so the wait ends only by its time-out. The mutex is free
    // meanwhile, which lets other builds start and the script change.
    if (stall > 0) KQSemaphore::create(0)->wait(stall);
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.running;
    // The reply and the failure flag are read after the stall, so a change made during it still
    // counts. A reply is handed out even when the build is scripted to fail. A caller that passes
    // `reply` must pass `replyLength` too.
    if (reply && s.reply) {
        s.handedOut = *s.reply;
        *reply = s.handedOut.data();
        *replyLength = s.handedOut.size();
    }
    // True means that the build failed.
    return s.fails;
}

}  // namespace

void QRVFakeCompiler::setBuildFails(bool fails) {
    std::lock_guard<std::mutex> lock(script().mutex);
    script().fails = fails;
}

void QRVFakeCompiler::setReply(std::optional<KQData> reply) {
    std::lock_guard<std::mutex> lock(script().mutex);
    script().reply = std::move(reply);
}

void QRVFakeCompiler::setStallSeconds(double seconds) {
    std::lock_guard<std::mutex> lock(script().mutex);
    script().stallSeconds = seconds;
}

std::vector<QRVFakeCompiler::CreateCall> QRVFakeCompiler::createCalls() {
    std::lock_guard<std::mutex> lock(script().mutex);
    return script().creates;
}

std::vector<QRVFakeCompiler::BuildCall> QRVFakeCompiler::buildCalls() {
    std::lock_guard<std::mutex> lock(script().mutex);
    return script().builds;
}

int QRVFakeCompiler::releaseCount() {
    std::lock_guard<std::mutex> lock(script().mutex);
    return script().releases;
}

int QRVFakeCompiler::maxConcurrentBuilds() {
    std::lock_guard<std::mutex> lock(script().mutex);
    return script().maxRunning;
}

// Leaves nextCompiler alone, so handles are not reused after a reset.
void QRVFakeCompiler::reset() {
    Script& s = script();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fails = false;
    s.reply.reset();
    s.handedOut = {};
    s.stallSeconds = 0;
    s.creates.clear();
    s.builds.clear();
    s.releases = s.running = s.maxRunning = 0;
}

uint64_t QRVFakeCompiler::create(const void* options, size_t optionsLength, uint32_t architecture) {
    std::lock_guard<std::mutex> lock(script().mutex);
    script().creates.push_back({copyOf(options, optionsLength), architecture});
    // Incremented before it is returned: the first handle is 0x1001, the next 0x1002.
    return ++script().nextCompiler;
}

void QRVFakeCompiler::destroy(uint64_t) {}

bool QRVFakeCompiler::build(uint64_t compiler, const void* state, size_t stateLength, const void* bitcode,
                            size_t bitcodeLength, uint32_t architecture, const void** reply, size_t* replyLength) {
    return runBuild({compiler, copyOf(state, stateLength), copyOf(bitcode, bitcodeLength), architecture, std::nullopt},
                    reply, replyLength);
}

bool QRVFakeCompiler::logBuild(uint64_t compiler, const void* state, size_t stateLength, const void* bitcode,
                               size_t bitcodeLength, uint32_t architecture, const char* logFileName) {
    // A null file name is recorded as an empty string, so logFileName still has a value and marks
    // the call as a logging build. With no reply pointers, nothing is handed out.
    return runBuild({compiler, copyOf(state, stateLength), copyOf(bitcode, bitcodeLength), architecture,
                     std::string(logFileName ? logFileName : "")},
                    nullptr, nullptr);
}

// Counts the release whatever handle it names, and drops the one shared buffer.
void QRVFakeCompiler::releaseReply(uint64_t) {
    std::lock_guard<std::mutex> lock(script().mutex);
    ++script().releases;
    script().handedOut = {};
}
