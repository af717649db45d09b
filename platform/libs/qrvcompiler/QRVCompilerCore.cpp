/*
 * Turns LLVM bitcode into SPIR-V by running two external tools in turn, a translator and a
 * validator, behind a small C interface. Callers create a compiler handle, build with it, read the
 * reply and then release the reply or delete the handle. Both build entries share compile, which
 * works in a temporary folder and returns either the module or diagnostic text. One entry hands
 * that result back through the handle; the other writes a log file and leaves the handle's reply
 * alone. The handle holds nothing but the last reply, so builds share no other state through it.
 */
#include "platform/libs/qrvcompiler/QRVCompilerCore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/KQRoot.h"

#ifndef KQ_LLVM_SPIRV_PATH
#error "KQ_LLVM_SPIRV_PATH must name the bitcode-to-SPIR-V translator"
#endif
#ifndef KQ_SPIRV_VAL_PATH
#error "KQ_SPIRV_VAL_PATH must name the SPIR-V validator"
#endif
#ifndef KQ_QRV_LOG_DIRECTORY
#error "KQ_QRV_LOG_DIRECTORY must name the compiler's log folder under the state root"
#endif

// C linkage keeps the names unmangled and default visibility exports them, so a lookup by plain
// name finds them.
#define QRV_EXPORT extern "C" __attribute__((visibility("default")))

extern char** environ;

namespace {

// Below the service's 70 s watchdog, so a stuck tool fails the build instead of the process.
constexpr int kToolSeconds = 50;
// Output past this limit is still read but thrown away, because a tool whose pipe filled up would
// block.
constexpr size_t kToolOutputLimit = 64 * 1024;

// The object behind a handle. It owns the bytes that the last reply pointer refers to.
struct Compiler {
    std::vector<uint8_t> reply;
};

struct ToolResult {
    bool ok = false;
    std::string output;
};

// Runs a tool with a fixed argument vector (no shell), its standard output
// and error captured up to a limit, for at most kToolSeconds.
ToolResult runTool(const std::vector<std::string>& arguments) {
    ToolResult result;
    int pipeFds[2];
    // Close-on-exec keeps the raw pipe ends out of the tool; the copies made onto descriptors 1
    // and 2 do not carry the flag and stay open. The parent must also close its own write end
    // after the spawn, or the read loop would never see the end of the output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.output = "cannot make a pipe";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> argv;
    // These pointers borrow from the arguments, which outlive the spawn call. The list must end
    // with a null pointer.
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is used as a path, with no search through PATH. The call returns its error number
    // directly, hence strerror on the result and not on errno.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        result.output = "cannot run " + arguments[0] + ": " + std::strerror(spawned);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kToolSeconds);
    bool timedOut = false;
    for (;;) {
        // The time left is worked out again on each pass, so the limit covers the whole run and
        // not each wait. A tool that has been printing for 20 s has 30 s left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means that the write ends are closed, normally because the tool has exited.
        if (n <= 0) break;
        // Only the part that fits is kept: with 65000 bytes held, a read of 4096 adds 536 to reach
        // 65536.
        if (result.output.size() < kToolOutputLimit)
            result.output.append(buffer, std::min(size_t(n), kToolOutputLimit - result.output.size()));
    }
    ::close(pipeFds[0]);
    // The kill comes before the wait, which would otherwise block on a tool that is still running.
    // The wait is needed in both cases to reap the child.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        result.output += "\n" + arguments[0] + " took longer than " + std::to_string(kToolSeconds) + " s";
        return result;
    }
    // A tool ended by a signal has no exit status and counts as failed.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

bool writeAll(const std::string& path, const void* bytes, size_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (length > 0) out.write(static_cast<const char*>(bytes), std::streamsize(length));
    return bool(out);
}

// Starts out as failed, so a result counts as a success only where compile clears the flag.
struct Build {
    bool failed = true;
    std::vector<uint8_t> output;  // SPIR-V, or diagnostics when failed
};

Build fail(std::string text) {
    Build b;
    b.output.assign(text.begin(), text.end());
    return b;
}

// Checks the version, writes the bitcode to a new folder, translates, validates and reads the
// module back. Each step returns early on failure with the text that explains it.
Build compile(const void* bitcode, size_t bitcodeLength, uint32_t architecture) {
    std::string maxVersion;
    if (architecture != 0) {
        // For 0x00010400 the major is 1, the minor 4 and the low byte 0, giving
        // "--spirv-max-version=1.4". 0x00020000 fails on the major and 0x00010001 on the low byte.
        const uint32_t major = architecture >> 16, minor = (architecture >> 8) & 0xff;
        if (major != 1 || minor > 4 || (architecture & 0xff) != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "unsupported architecture 0x%08x", architecture);
            return fail(text);
        }
        maxVersion = "--spirv-max-version=1." + std::to_string(minor);
    }

    // A private folder under the root for each build.
    const std::string tmp = KQRoot::resolve("/tmp");
    // An error here can be ignored, because mkdtemp then fails and reports it.
    std::error_code ignored;
    std::filesystem::create_directories(tmp, ignored);
    // mkdtemp replaces the X characters in place, so afterwards this string holds the real folder
    // name.
    std::string pattern = tmp + "/QRVCompiler.XXXXXX";
    if (!::mkdtemp(pattern.data())) return fail("cannot make a work folder");
    const std::string folder = pattern;
    // Removes the folder on every return below, including the early failures. The module has been
    // read into memory by then.
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code e;
            std::filesystem::remove_all(folder, e);
        }
    } cleanup{folder};

    const std::string input = folder + "/input.bc", output = folder + "/output.spv";
    if (!writeAll(input, bitcode, bitcodeLength)) return fail("cannot write the bitcode");
    std::vector<std::string> translate{KQ_LLVM_SPIRV_PATH};
    if (!maxVersion.empty()) translate.push_back(maxVersion);
    translate.insert(translate.end(), {input, "-o", output});
    ToolResult translated = runTool(translate);
    if (!translated.ok) return fail(translated.output.empty() ? "translation failed" : translated.output);
    ToolResult validated = runTool({KQ_SPIRV_VAL_PATH, output});
    if (!validated.ok) return fail(validated.output.empty() ? "validation failed" : validated.output);

    std::ifstream in(output, std::ios::binary);
    Build b;
    b.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty module counts as a failure even though both tools reported success.
    b.failed = b.output.empty();
    return b;
}

Compiler* compilerFor(uint64_t handle) { return reinterpret_cast<Compiler*>(uintptr_t(handle)); }

}  // namespace

// The options and the architecture are ignored here; the version is chosen by each build call.
QRV_EXPORT uint64_t GPCompilerCreate(const void*, size_t, uint32_t) {
    return uint64_t(uintptr_t(new Compiler()));
}

// Deleting also frees the reply, so pointers from an earlier build end with the handle. A zero
// handle does nothing.
QRV_EXPORT void GPCompilerDelete(uint64_t compiler) { delete compilerFor(compiler); }

QRV_EXPORT bool GPCompilerBuildRequest(uint64_t compiler, const void*, size_t, const void* bitcode,
                                       size_t bitcodeLength, uint32_t architecture, const void** reply,
                                       size_t* replyLength) {
    Compiler* c = compilerFor(compiler);
    // A zero handle reports failure and leaves both output arguments as they were.
    if (!c) return true;
    Build b = compile(bitcode, bitcodeLength, architecture);
    // The reply pointer refers to this vector, so the next build on the same handle invalidates
    // it, as releasing or deleting does.
    c->reply = std::move(b.output);
    if (reply) *reply = c->reply.empty() ? nullptr : c->reply.data();
    if (replyLength) *replyLength = c->reply.size();
    return b.failed;
}

QRV_EXPORT bool GPCompilerLogBuildRequest(uint64_t compiler, const void*, size_t, const void* bitcode,
                                          size_t bitcodeLength, uint32_t architecture, const char* logFileName) {
    // The name is checked before the build, so a refused name costs no tool run and creates no
    // file.
    if (!compilerFor(compiler) || !logFileName || !QRVIsPlainLogFileName(logFileName))
        return true;
    Build b = compile(bitcode, bitcodeLength, architecture);
    const std::string folder = KQRoot::resolve(KQ_QRV_LOG_DIRECTORY);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string text = b.failed ? std::string(b.output.begin(), b.output.end()) + "\nbuild failed\n"
                                : "built " + std::to_string(b.output.size()) + " bytes of SPIR-V\n";
    // O_NOFOLLOW: a link planted in the folder never redirects the write.
    const int fd = ::open((folder + "/" + logFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) return true;
    // A short write counts as a failure, so false means that the build succeeded and its log is
    // complete.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return b.failed || !written;
}

// Swapping with an empty vector gives the memory back, which clear would not promise to do.
QRV_EXPORT void GPCompilerReleaseReply(uint64_t compiler) {
    if (Compiler* c = compilerFor(compiler)) std::vector<uint8_t>().swap(c->reply);
}
