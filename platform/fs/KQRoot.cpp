/*
 * Maps absolute system paths to places under one process-wide root directory, and moves data left
 * by an older layout to its present place. The root is chosen from the environment at first use
 * and kept behind a mutex. Resolving works on the text of a path alone, while joining an outside
 * name asks the file system where links lead. Loading the library also routes file log paths
 * through the same resolution. Moves are remembered per path, so concurrent callers wait for one
 * move and share its answer.
 */
#include "platform/fs/KQRoot.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileErrors.h"
#include "platform/log/KQFileLogging.h"
#include "platform/log/KQLog.h"

namespace {

KQLogHandle rootLog() { return KQLogCreate("com.kq.fs", "root"); }

// Never destroyed, since worker threads still resolve paths while the exit handlers
// run; made at first use, since other libraries' static initialisers resolve paths.
struct Root {
    std::mutex mutex;
    std::string path;  // empty until first use
};
Root& root() {
    static Root& r = *new Root;
    return r;
}

std::string stripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string defaultRoot() {
    if (const char* env = std::getenv("KQ_ROOT"); env && *env) return env;
    // A relative value is passed over here, while a relative KQ_ROOT is accepted and made absolute
    // against the working directory by absoluteNormal.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg && xdg[0] == '/')
        return std::string(xdg) + "/veska-root";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/veska-root";
}

// Works on the text, so the folder need not exist and links in it stay unresolved.
// lexically_normal can leave a trailing slash; isUnder and the concatenation in resolve both count
// on there being none.
std::string absoluteNormal(const std::string& p) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    if (ec) abs = p;
    return stripTrailingSlashes(abs.lexically_normal().string());
}

// Lexical normalisation of an absolute path: "." dropped, ".." pops (never
// above "/"), repeated slashes folded. Hot: every preference read resolves.
std::string normalAbsolute(std::string_view p) {
    std::string out;
    out.reserve(p.size());
    size_t i = 0;
    while (i < p.size()) {
        while (i < p.size() && p[i] == '/') ++i;
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        std::string_view part = p.substr(i, j - i);
        i = j;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            auto slash = out.find_last_of('/');
            // For "/a/b/../c", `out` shrinks from "/a/b" to "/a" and ends as "/a/c". With nothing
            // left to pop it stays empty, and the return turns that into "/".
            out.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        out += '/';
        out += part;
    }
    return out.empty() ? std::string("/") : out;
}

// The byte after the prefix must be a slash, so "/rooted" is not under "/root". A path equal to
// `base` does not count as under it, which is why resolve compares for equality first.
bool isUnder(const std::string& path, const std::string& base) {
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
           (base == "/" || path[base.size()] == '/');
}

std::optional<std::string> realPath(const std::string& p) {
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

}  // namespace

std::string KQRoot::path() {
    Root& r = root();
    std::lock_guard lock(r.mutex);
    // The choice is kept, so a later change of the environment has no effect until
    // setPathForTesting is given an empty path.
    if (r.path.empty()) r.path = absoluteNormal(defaultRoot());
    return r.path;
}

void KQRoot::setPathForTesting(const std::string& path) {
    Root& r = root();
    std::lock_guard lock(r.mutex);
    r.path = path.empty() ? std::string() : absoluteNormal(path);
}

std::string KQRoot::resolve(std::string_view absolutePath) {
    KQ_ASSERT(!absolutePath.empty() && absolutePath.front() == '/');
    std::string root = path();
    std::string normal = normalAbsolute(absolutePath);
    // With root "/r", "/var/x" becomes "/r/var/x" and "/r/var/x" stays as it is. "/" is answered
    // with the root itself, since appending it would leave a trailing slash.
    if (normal == root || isUnder(normal, root)) return normal;
    if (normal == "/") return root;
    return root + normal;
}

std::optional<std::string> KQRoot::joinConfined(const std::string& base, std::string_view name,
                                                KQErrorRef* error) {
    auto refuse = [&](const std::string& what) -> std::optional<std::string> {
        if (error) *error = kq::detail::fileError(KQFileWriteInvalidFileNameError, what, 0);
        return std::nullopt;
    };
    std::string joinedText = stripTrailingSlashes(base) + "/" + std::string(name);
    // This must come before the file system calls: c_str() ends at a NUL, so they would look at a
    // shorter name than the one given.
    if (name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return refuse(joinedText);

    struct stat st;
    // lstat sees a dangling link as present, which sends it on to the link check below; stat would
    // report it as missing and let it through.
    if (::lstat(joinedText.c_str(), &st) != 0) {
        // Nothing there yet: a single plain component cannot leave base.
        return joinedText;
    }
    auto realBase = realPath(base);
    auto realJoined = realPath(joinedText);
    // A dangling link is refused too: creating through it would land wherever it points.
    if (!realBase || !realJoined || !isUnder(*realJoined, *realBase)) return refuse(joinedText);
    return joinedText;
}

std::string KQRootLogPath(std::string_view processName) {
    return KQRoot::path() + "/var/log/" + std::string(processName) + ".log";
}

std::string KQUserCachesDirectory() { return KQRoot::resolve("/var/owner/Library/Caches"); }

namespace {

// File logs name system paths; they land under the root from the moment this library is loaded.
const bool gFileLogRootInstalled = [] {
    KQFileLogging::setPathResolver([](const std::string& path) { return KQRoot::resolve(path); });
    return true;
}();

// True only when the store itself has moved. A failed rename, for instance across file systems, is
// logged and leaves the side files untouched beside the older store.
bool moveOlderStore(const std::string& older, const std::string& current) {
    std::error_code ec;
    if (older == current || std::filesystem::exists(current, ec) || !std::filesystem::exists(older, ec)) return false;
    std::filesystem::create_directories(std::filesystem::path(current).parent_path(), ec);
    std::filesystem::rename(older, current, ec);
    if (ec) {
        KQLogError(rootLog(), "Cannot move %{public}@ to %{public}@: %{public}@", older, current, ec.message());
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(older + suffix, ignored)) std::filesystem::rename(older + suffix, current + suffix, ignored);
    }
    KQLogDefault(rootLog(), "Moved %{public}@ to %{public}@", older, current);
    return true;
}

// Matches on names alone and does not descend into links. The walk goes on after a match, because
// a second one makes the answer empty; a matching folder is itself searched while levels remain,
// so a match inside it counts as the second. A missing folder gives no match.
std::optional<std::string> findOlderStore(const std::string& folder, int depth,
                                           const std::function<bool(const std::string& name)>& matches) {
    std::optional<std::string> found;
    bool several = false;
    std::function<void(const std::filesystem::path&, int)> walk = [&](const std::filesystem::path& at, int left) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(at, ec)) {
            if (matches(entry.path().filename().string())) {
                several = several || found.has_value();
                found = entry.path().string();
            }
            if (left > 1 && entry.is_directory(ec) && !entry.is_symlink(ec)) walk(entry.path(), left - 1);
        }
    };
    walk(folder, depth);
    if (several) return std::nullopt;
    return found;
}

}  // namespace

// `move` must not ask for its own path, as it would wait on itself. If it throws, call_once leaves
// the flag unset and the next caller tries again.
std::string KQRoot::onceForPath(const std::string& path, const std::function<std::string()>& move) {
    struct Done {
        std::once_flag once;
        std::string answer;
    };
    struct Table {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<Done>> done;
    };
    static Table* table = [] {
        auto* made = new Table();  // a late lookup at exit still finds it
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->done.clear();
        });
        return made;
    }();
    std::shared_ptr<Done> entry;
    {
        std::lock_guard lock(table->mutex);
        auto& slot = table->done[path];
        if (!slot) slot = std::make_shared<Done>();
        // The shared pointer keeps the entry alive through the move even if the reset hook clears
        // the table meanwhile.
        entry = slot;
    }
    // Outside the table's lock: a move may look up other paths.
    std::call_once(entry->once, [&] { entry->answer = move(); });
    return entry->answer;
}

std::string KQRoot::moveOlderLayoutOnce(const std::string& current, const OlderLayout& older) {
    return onceForPath(current, [&] {
        if (auto found = findOlderStore(older.folder, older.depth, older.matches)) {
            std::filesystem::path moved(*found);
            // With a match at "<folder>/a/b.db" and a climb of 1, the whole of "<folder>/a"
            // becomes `current`.
            for (int up = 0; up < older.climb; ++up) moved = moved.parent_path();
            moveOlderStore(moved.string(), current);
        }
        return current;
    });
}
