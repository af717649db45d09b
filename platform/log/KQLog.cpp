/*
 * Renders log lines and delivers them to captures, stderr and files, and records traces and
 * signposts for captures. logWriteRendered copies the list of sinks under one lock, releases it,
 * and then hands the line to the newest capture, to stderr and to the file sinks. Atomic flags and
 * counters beside the lists let logWanted decide without a lock. Before a line goes to a file, or
 * to a stderr that lies beside one, makeRoomForLine keeps that file within its bound. Captures
 * stack: the latest one takes the lines and, unless it echoes, keeps them off stderr.
 */
#include "platform/log/KQLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/core/KQDate.h"
#include "platform/log/KQLogRendered.h"
#include "platform/log/KQLogRotation.h"
#include "platform/log/KQLogTesting.h"

namespace kq::detail {

// What a handle points to. Records are made once per subsystem and category and stay in place, so
// handles can be copied freely as plain pointers.
struct LogHandleRecord {
    std::string subsystem;
    std::string category;
};

// Shared between a KQLogCapture and the threads writing to it: a writer that picked it up just
// before the capture ended still has a live object to write to. The mutex guards the three
// vectors; echo is atomic and needs no lock.
struct LogCaptureState {
    mutable std::mutex mutex;
    std::vector<KQLogLine> lines;
    std::vector<KQTraceRecord> traces;
    std::vector<KQSignpostRecord> signposts;
    std::atomic<bool> echo{false};
};

}  // namespace kq::detail

using kq::detail::LogCaptureState;
using kq::detail::LogHandleRecord;

namespace {

// Owns its descriptor. Writers hold the sink by shared pointer, so the file closes when the last
// of them is done, not at the moment the sink is taken off the list.
struct FileSink {
    std::string path;
    int fd = -1;
    std::mutex mutex;  // a line and the rotation before it go together
    ~FileSink() {
        if (fd >= 0) ::close(fd);
    }
};

// The sink list; held only to copy or change it, never while writing.
struct Sinks {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogCaptureState>> captures;  // newest last
    std::vector<std::shared_ptr<FileSink>> files;
};

// stderr, when it is a file in a file sink's folder (where the launch host and the scripts send
// a process's stderr), rotates at the sinks' bound too.
struct BoundedStderr {
    std::mutex mutex;
    std::string path;
    // The file stderr had then (and after each rotation): one that was pointed elsewhere since is left alone.
    dev_t device = 0;
    ino_t inode = 0;
};
BoundedStderr& boundedStderr() {
    static BoundedStderr* made = new BoundedStderr();  // never destroyed: threads may log during exit
    return *made;
}
// Lets writeToStderr skip the lock and the fstat while stderr is not bounded. It is set after the
// path and identity are stored.
std::atomic<bool> gStderrBounded{false};

Sinks& sinks() {
    static Sinks* s = new Sinks();  // never destroyed: threads may log during exit
    return *s;
}

std::atomic<bool> gPrivate{false};
// The presence of the variable is enough, whatever its value. KQ_LOG_ECHO below is different: it
// must be non-empty and not begin with '0'.
std::atomic<bool> gDebug{std::getenv("KQ_LOG_DEBUG") != nullptr};
std::atomic<bool> gStderr{true};
// These two mirror the sizes of the lists in Sinks and are stored with its mutex held, so a reader
// can learn that a list is empty without locking. A change to a list has to update its counter
// too, or logWanted would drop lines that have a taker.
std::atomic<int> gCaptureCount{0};
std::atomic<int> gFileCount{0};
const bool gEchoFromEnvironment = [] {
    const char* e = std::getenv("KQ_LOG_ECHO");
    return e && *e && *e != '0';
}();

struct Handles {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<LogHandleRecord>, std::less<>> records;
};

Handles& handles() {
    static Handles* h = new Handles();
    return *h;
}

// Finds or makes the record under the lock. The map owns records through unique_ptr and nothing
// here erases them, so the pointer returned stays valid for the life of the process, and equal
// names give the same pointer.
const LogHandleRecord* recordFor(std::string_view subsystem, std::string_view category) {
    Handles& h = handles();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto key = std::make_pair(std::string(subsystem), std::string(category));
    auto it = h.records.find(key);
    if (it == h.records.end()) {
        auto record = std::make_unique<LogHandleRecord>(LogHandleRecord{key.first, key.second});
        it = h.records.emplace(std::move(key), std::move(record)).first;
    }
    return it->second.get();
}

// The counter is a shortcut for the common case without captures. The list is checked again under
// the lock because the last capture may end in between.
std::shared_ptr<LogCaptureState> currentCapture() {
    if (gCaptureCount.load(std::memory_order_relaxed) == 0) return nullptr;
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.captures.empty() ? nullptr : s.captures.back();
}

// Puts milliseconds into the date text, which has whole seconds. For a time ending in .25 the
// fraction is 250, and "12:00:01 +0000" becomes "12:00:01.250+0000": the fraction takes the place
// of the last space. The clamp keeps the fraction at three digits.
std::string timestamp() {
    KQDate now = KQDate::now();
    double seconds = now.timeIntervalSinceReferenceDate();
    double whole = std::floor(seconds);
    int millis = static_cast<int>((seconds - whole) * 1000);
    std::string text = KQDate(whole).description();  // "YYYY-MM-DD HH:MM:SS +0000"
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", std::clamp(millis, 0, 999));
    size_t space = text.rfind(' ');
    if (space == std::string::npos) return text;
    return text.substr(0, space) + fraction + text.substr(space + 1);
}

// Builds "<time> program[42] <Error> [kq:log] text" with a newline at the end. One string per line
// lets it go out in a single write where the system takes it whole.
std::string formatLine(const KQLogHandle& handle, KQLogLevel level, const std::string& text) {
    std::string line = timestamp();
    line += ' ';
    line += program_invocation_short_name;
    line += '[' + std::to_string(::getpid()) + "] <";
    line += KQLogLevelName(level);
    line += "> [" + handle.subsystem() + ':' + handle.category() + "] ";
    line += text;
    line += '\n';
    return line;
}

// Goes on after a partial write and repeats an interrupted one.
void writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a log line is never worth failing for
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The line that tells why a log was emptied in place (its folder refused the move), in the log's own form.
std::string emptiedLine(const std::string& path, const std::string& why) {
    static const KQLogHandle handle = KQLogCreate("kq", "log");
    return formatLine(handle, KQLogLevel::Error, kq::detail::emptiedLogNotice(path, why, KQLogFileMaximumBytes));
}

void writeToSink(FileSink& sink, const std::string& line) {
    std::lock_guard<std::mutex> lock(sink.mutex);
    std::string why;
    // The count of 2 allows the live file and one rotated copy. The lock spans this and both
    // writes, so no other thread's line lands between the rotation, the notice and the line that
    // caused them.
    if (kq::detail::makeRoomForLine(sink.path, sink.fd, line.size(), KQLogFileMaximumBytes, 2, -1, O_CLOEXEC, 0644,
                                    &why) == kq::detail::LogRoom::Emptied)
        writeAll(sink.fd, emptiedLine(sink.path, why));
    writeAll(sink.fd, line);
}

void writeToStderr(const std::string& line) {
    if (!gStderrBounded.load(std::memory_order_relaxed)) return writeAll(STDERR_FILENO, line);
    BoundedStderr& bounded = boundedStderr();
    std::lock_guard<std::mutex> lock(bounded.mutex);
    struct stat open {};
    // stdout too when it shares the file (the launch host gives a daemon one file for both).
    if (::fstat(STDERR_FILENO, &open) == 0 && open.st_dev == bounded.device && open.st_ino == bounded.inode) {
        std::string why;
        const auto room = kq::detail::makeRoomForLine(bounded.path, STDERR_FILENO, line.size(), KQLogFileMaximumBytes, 2,
                                                      STDOUT_FILENO, 0, 0600, &why);
        if (room == kq::detail::LogRoom::Emptied) writeAll(STDERR_FILENO, emptiedLine(bounded.path, why));
        // After a rotation stderr refers to a new file. Without noting its identity the comparison
        // above would fail from the next line on, and the bound would silently end.
        if (room == kq::detail::LogRoom::Replaced && ::fstat(STDERR_FILENO, &open) == 0) {
            bounded.device = open.st_dev;
            bounded.inode = open.st_ino;
        }
    }
    writeAll(STDERR_FILENO, line);
}

// stderr is bounded once it shows to be a file in the folder of the sink at `sinkPath`.
void boundStderrBesideSink(const std::string& sinkPath) {
    struct stat err {};
    // Terminals and pipes have no size to bound, so a regular file is required.
    if (::fstat(STDERR_FILENO, &err) != 0 || !S_ISREG(err.st_mode)) return;
    char target[4096];
    // readlink adds no terminating null, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
    if (n <= 0) return;
    const std::string errPath(target, static_cast<size_t>(n));
    auto folderOf = [](const std::string& path) {
        std::string folder = std::filesystem::path(path).parent_path().string();
        return folder.empty() ? std::string(".") : folder;
    };
    struct stat sinkFolder {}, errFolder {};
    // Compares the folders by device and inode, not by name, so two spellings of one folder or a
    // path through a symbolic link still match. A bare file name counts as lying in ".".
    if (::stat(folderOf(sinkPath).c_str(), &sinkFolder) != 0 || ::stat(folderOf(errPath).c_str(), &errFolder) != 0 ||
        !sameFile(sinkFolder, errFolder))
        return;
    BoundedStderr& bounded = boundedStderr();
    std::lock_guard<std::mutex> lock(bounded.mutex);
    bounded.path = errPath;
    bounded.device = err.st_dev;
    bounded.inode = err.st_ino;
    gStderrBounded.store(true);
}

// Reports take the normal path through the log, so a capture sees them too, under "kq" and
// "runtime". Anything other than a fault is logged as an error.
void reportThroughLog(KQReportLevel level, const std::string& message) {
    static const KQLogHandle handle = KQLogCreate("kq", "runtime");
    KQLogWrite(handle, level == KQReportLevel::Fault ? KQLogLevel::Fault : KQLogLevel::Error, "%{public}s", message);
}

// Assertions and fatal errors reach the log as soon as this library is loaded.
const bool gReporterInstalled = [] {
    kq::detail::setReporter(&reportThroughLog);
    return true;
}();

}  // namespace

// The return after the switch serves a number cast to the enum that matches none of its names.
const char* KQLogLevelName(KQLogLevel level) {
    switch (level) {
        case KQLogLevel::Default: return "Default";
        case KQLogLevel::Info: return "Info";
        case KQLogLevel::Debug: return "Debug";
        case KQLogLevel::Error: return "Error";
        case KQLogLevel::Fault: return "Fault";
    }
    return "Default";
}

// Takes a shared record like any other handle, so record_ is not null and the two accessors need
// no check.
KQLogHandle::KQLogHandle() : record_(recordFor("", "")) {}
const std::string& KQLogHandle::subsystem() const { return record_->subsystem; }
const std::string& KQLogHandle::category() const { return record_->category; }

KQLogHandle KQLogCreate(std::string_view subsystem, std::string_view category) {
    return KQLogHandle(recordFor(subsystem, category));
}

KQLogHandle KQLogDefaultHandle() { return KQLogHandle(); }

void KQLogSetPrivateLoggingEnabled(bool enabled) { gPrivate.store(enabled); }
bool KQLogIsPrivateLoggingEnabled() { return gPrivate.load(); }
void KQLogSetDebugEnabled(bool enabled) { gDebug.store(enabled); }
bool KQLogIsDebugEnabled() { return gDebug.load(); }
void KQLogSetStderrEnabled(bool enabled) { gStderr.store(enabled); }

// Returns true when the path has a sink afterwards, including one that was there before. Paths are
// compared as text, so two spellings of one file make two sinks. The file is opened outside the
// lock so that slow file work doesn't hold up logging threads, which is why the list is searched a
// second time.
bool KQLogAddFileSink(const std::string& path) {
    Sinks& s = sinks();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const auto& f : s.files)
            if (f->path == path) return true;
    }
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error is ignored here because a folder that could not be made shows up as a failed open
    // just below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    auto sink = std::make_shared<FileSink>();
    sink->path = path;
    sink->fd = fd;
    // Declared after the sink, so it is released first: if another thread added the path
    // meanwhile, the spare descriptor closes with the list already unlocked.
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& f : s.files)
        if (f->path == path) return true;  // added meanwhile; ours closes
    s.files.push_back(std::move(sink));
    gFileCount.store(static_cast<int>(s.files.size()));
    // Takes the stderr mutex while the sink list is locked. Code that holds the stderr mutex must
    // therefore not ask for the list, or two threads could wait for each other.
    boundStderrBesideSink(path);
    return true;
}

void KQLogRemoveFileSink(const std::string& path) {
    // Declared before the lock, so it is destroyed after the lock is released, and a close that
    // happens here doesn't hold up other threads. A path without a sink is ignored.
    std::shared_ptr<FileSink> removed;
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find_if(s.files.begin(), s.files.end(), [&](const auto& f) { return f->path == path; });
    if (it == s.files.end()) return;
    removed = *it;
    s.files.erase(it);
    gFileCount.store(static_cast<int>(s.files.size()));
}

void KQLogRemoveAllFileSinks() {
    std::vector<std::shared_ptr<FileSink>> removed;
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The swap empties the list at once and leaves the closing to the end of the function, after
    // the unlock.
    removed.swap(s.files);
    gFileCount.store(0);
}

namespace kq::detail {

// A cheap test before any formatting. An active capture wants every level, even Debug with debug
// logging off; otherwise Debug needs its flag, and some output has to be open.
bool logWanted(KQLogLevel level) {
    if (gCaptureCount.load(std::memory_order_relaxed) > 0) return true;
    if (level == KQLogLevel::Debug && !gDebug.load(std::memory_order_relaxed)) return false;
    return gStderr.load(std::memory_order_relaxed) || gFileCount.load(std::memory_order_relaxed) > 0;
}

// Formats once into a full and a public text; the choice between them is made later, for each
// destination.
void logWrite(const KQLogHandle& handle, KQLogLevel level, std::string_view format,
              std::span<const KQFormatArg> args) {
    logWriteRendered(handle, level, kq::detail::formatArgsWithPrivacy(format, args));
}

void logWriteRendered(const KQLogHandle& handle, KQLogLevel level, const KQFormatResult& rendered) {
    std::shared_ptr<LogCaptureState> capture;
    std::vector<std::shared_ptr<FileSink>> files;
    {
        Sinks& s = sinks();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.captures.empty()) capture = s.captures.back();
        // Copies the shared pointers, so a sink removed by another thread during the write stays
        // open until this line is done. Writing with the list locked would make every logging
        // thread wait for the disk.
        files = s.files;
    }
    // Both sides are strings inside the result, so this binds to one of them without a copy.
    const std::string& shown = gPrivate.load() ? rendered.text : rendered.publicText;

    if (capture) {
        std::lock_guard<std::mutex> lock(capture->mutex);
        // Stores the text as the outputs would show it and the full text, so a test can check what
        // is hidden as well as what was said.
        capture->lines.push_back(KQLogLine{level, handle.subsystem(), handle.category(), shown, rendered.text});
    }
    // Comes after the capture on purpose: a test sees Debug lines that stderr and files leave out.
    if (level == KQLogLevel::Debug && !gDebug.load()) return;
    // A capture silences stderr unless its echo or KQ_LOG_ECHO asks for it. File sinks get the
    // line either way.
    bool toStderr = gStderr.load() && (!capture || capture->echo.load() || gEchoFromEnvironment);
    if (!toStderr && files.empty()) return;
    std::string line = formatLine(handle, level, shown);
    if (toStderr) writeToStderr(line);
    for (const auto& f : files) writeToSink(*f, line);
}

// Traces and signposts go to captures alone, so without one there is no reason to gather their
// arguments.
bool traceWanted() { return gCaptureCount.load(std::memory_order_relaxed) > 0; }

void traceWrite(uint32_t code, std::span<const uint64_t> args) {
    auto capture = currentCapture();
    if (!capture) return;
    std::lock_guard<std::mutex> lock(capture->mutex);
    // Copies the arguments, as the span refers to memory of the caller that may be gone when the
    // test reads the record.
    capture->traces.push_back(KQTraceRecord{code, std::vector<uint64_t>(args.begin(), args.end())});
}

void signpostWrite(const KQLogHandle& handle, KQSignpostType type, uint64_t identifier, std::string_view name) {
    auto capture = currentCapture();
    if (!capture) return;
    std::lock_guard<std::mutex> lock(capture->mutex);
    capture->signposts.push_back(
        KQSignpostRecord{type, handle.subsystem(), handle.category(), identifier, std::string(name)});
}

}  // namespace kq::detail

// ---- capture

KQLogCapture::KQLogCapture() : state_(std::make_shared<LogCaptureState>()) {
    (void)gReporterInstalled;
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.captures.push_back(state_);
    gCaptureCount.store(static_cast<int>(s.captures.size()));
}

// Removes its own state by pointer, wherever it stands in the list, so captures may end in any
// order. The next newest then receives the lines.
KQLogCapture::~KQLogCapture() {
    Sinks& s = sinks();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase(s.captures, state_);
    gCaptureCount.store(static_cast<int>(s.captures.size()));
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// logging.
std::vector<KQLogLine> KQLogCapture::lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

std::vector<KQLogLine> KQLogCapture::lines(std::string_view category) const {
    std::vector<KQLogLine> out;
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines)
        if (line.category == category) out.push_back(line);
    return out;
}

std::vector<KQLogLine> KQLogCapture::linesAtLevel(KQLogLevel level) const {
    std::vector<KQLogLine> out;
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines)
        if (line.level == level) out.push_back(line);
    return out;
}

std::vector<std::string> KQLogCapture::texts() const {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines) out.push_back(line.fullText);
    return out;
}

// Finds the text as a part of either form of a line, so it also matches a redaction mark that
// appears in the public text alone.
bool KQLogCapture::contains(std::string_view text) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines)
        if (line.fullText.find(text) != std::string::npos || line.publicText.find(text) != std::string::npos)
            return true;
    return false;
}

// Stricter than contains: the whole message must be equal, without the time and program prefix,
// which captured lines don't have.
bool KQLogCapture::containsLine(std::string_view text) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines)
        if (line.fullText == text || line.publicText == text) return true;
    return false;
}

// Counts lines, not occurrences: a line that holds the text twice adds 1. Unlike contains, it
// looks at the full text only.
size_t KQLogCapture::count(std::string_view text) const {
    size_t n = 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& line : state_->lines) n += line.fullText.find(text) != std::string::npos ? 1 : 0;
    return n;
}

std::vector<KQTraceRecord> KQLogCapture::tracePoints() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->traces;
}

std::vector<KQSignpostRecord> KQLogCapture::signposts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->signposts;
}

// Empties the three vectors under one lock but leaves the capture in place, with its echo setting
// as it was.
void KQLogCapture::clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lines.clear();
    state_->traces.clear();
    state_->signposts.clear();
}

void KQLogCapture::setEcho(bool echo) { state_->echo.store(echo); }
