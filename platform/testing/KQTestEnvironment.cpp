#include "platform/testing/KQTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpraTesting.h"

namespace fs = std::filesystem;

namespace {

std::string makeUniqueRoot() {
    // A death test's child plays the test again from its start and dies without its TearDown: its
    // root goes inside the root of the test that started it (KQ_ROOT), which that test removes.
    fs::path parent = fs::temp_directory_path();
    const char* current = std::getenv("KQ_ROOT");
    std::error_code ec;
    if (!GTEST_FLAG_GET(internal_run_death_test).empty() && current && fs::is_directory(current, ec)) parent = current;
    std::string pattern = (parent / "kq-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("cannot create a temporary state root under " + pattern);
    return fs::canonical(made).string();
}

struct RemovedRoot {
    std::string path;
    std::string test;
};

std::mutex& removedRootsMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::vector<RemovedRoot>& removedRoots() {
    static auto* roots = new std::vector<RemovedRoot>();
    return *roots;
}

void checkRemovedRoots() {
    std::lock_guard lock(removedRootsMutex());
    bool cameBack = false;
    for (const auto& root : removedRoots()) {
        std::error_code ec;
        if (!fs::exists(root.path, ec)) continue;
        cameBack = true;
        std::string written;
        size_t shown = 0;
        for (auto it = fs::recursive_directory_iterator(root.path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec) && shown++ < 5) written += " " + fs::relative(it->path(), root.path, ec).string();
        std::fprintf(stderr, "KQTestEnvironment: %s was written after its test%s had ended:%s\n", root.path.c_str(),
                     root.test.empty() ? "" : (" (" + root.test + ")").c_str(), written.empty() ? " (folders only)" : written.c_str());
        fs::remove_all(root.path, ec);
    }
    if (cameBack) {
        std::fflush(stderr);
        std::_Exit(1);
    }
}

template <class Fn>
void guarded(const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "TearDown, " << what << ": " << e.what();
    } catch (...) {
        ADD_FAILURE() << "TearDown, " << what << ": unknown exception";
    }
}

}  // namespace

// The start is midnight in UTC only: in the machine's zone it may be another
// day or year. Named before a suite's members take a calendar or zone.
KQTestEnvironment::KQTestEnvironment() { KQIntlTesting::setSystemTimeZoneName("UTC"); }

KQTestEnvironment::~KQTestEnvironment() {
    // A fixture driven by hand may skip TearDown; never leave a root behind.
    if (setUp_) TearDown();
}

void KQTestEnvironment::SetUp() {
    if (const char* previous = std::getenv("KQ_ROOT")) savedRootEnv_ = previous;
    root_ = makeUniqueRoot();
    KQNoteTestRoot(root_);
    setUp_ = true;  // from here on TearDown has something to undo
    ::setenv("KQ_ROOT", root_.c_str(), 1);
    KQRoot::setPathForTesting(root_);

    KQDispatchTesting::installDeterministicScheduler();
    // Whatever a test outside this fixture left queued must not run here.
    KQDispatchTesting::reset();
    KQDispatchTesting::setWallTime(kStartWallTime);
    KQDispatchTesting::setBootTime(KQBootTime{kStartBootTimeUnix, 0});

    capture_ = std::make_unique<KQLogCapture>();
    kq::detail::setAssertionsThrow(true);
}

void KQTestEnvironment::TearDown() {
    if (!setUp_) return;
    setUp_ = false;
    // Let work the test started finish before its objects go away; a
    // repeating timer would never get quiet, hence the bound. A failure
    // there fails the test but must not skip the cleanup below.
    guarded("pending work", [] { KQDispatchTesting::runUntilQuiet(kTearDownQuietLimit); });
    guarded("resetting shared instances", [] {
        kq::detail::resetSharedInstancesForTesting();
        kq::detail::runTestResetHooks();
    });
    // What the reset released may still have posted work: drop it.
    guarded("resetting the scheduler", [] { KQDispatchTesting::reset(); });

    capture_.reset();
    kq::detail::setAssertionsThrow(false);

    KQRemoveTestRoot(root_);
    KQRoot::setPathForTesting("");
    if (savedRootEnv_) {
        ::setenv("KQ_ROOT", savedRootEnv_->c_str(), 1);
    } else {
        ::unsetenv("KQ_ROOT");
    }
    savedRootEnv_.reset();
}

static std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

void KQNoteTestRoot(const std::string& root) {
    const char* file = std::getenv("KQ_TEST_ROOTS");
    if (!file || !*file) return;
    // One short write in append mode: the lines of tests running side by side do not mix.
    const std::string line = root + " " + currentTestName() + "\n";
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
    }
}

void KQRemoveTestRoot(const std::string& root) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const std::string test = currentTestName();
    std::lock_guard lock(removedRootsMutex());
    if (removedRoots().empty()) std::atexit(checkRemovedRoots);
    removedRoots().push_back({root, test});
}

void KQTestEnvironment::advance(double seconds) { KQDispatchTesting::advance(seconds); }
void KQTestEnvironment::sleep(double seconds) { KQDispatchTesting::sleep(seconds); }
void KQTestEnvironment::runUntilIdle() { KQDispatchTesting::runUntilIdle(); }
void KQTestEnvironment::runUntilQuiet(double limitSeconds) {
    KQDispatchTesting::runUntilQuiet(limitSeconds);
}

void KQTestEnvironment::simulateReboot() {
    double unix = KQClock::now(KQClockKind::Wall) + 978307200.0;
    auto seconds = static_cast<int64_t>(unix);
    auto micros = static_cast<int64_t>((unix - static_cast<double>(seconds)) * 1e6);
    KQDispatchTesting::setBootTime(KQBootTime{seconds, micros});
    KQKelpraTesting::reset();
}

void KQTestEnvironment::setBootTimeUnavailable() { KQDispatchTesting::setBootTime(std::nullopt); }

void KQTestEnvironment::setAssertionsThrow(bool enabled) {
    kq::detail::setAssertionsThrow(enabled);
}

std::string KQTestEnvironment::pathUnderRoot(const std::string& path) const {
    if (!path.empty() && path.front() == '/') return KQRoot::resolve(path);
    return (fs::path(root_) / path).string();
}

void KQTestEnvironment::writeFile(const std::string& path, const std::string& contents) {
    fs::path full = pathUnderRoot(path);
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + full.string());
}

void KQTestEnvironment::writeFile(const std::string& path, const KQData& contents) {
    writeFile(path, std::string(contents.begin(), contents.end()));
}

std::optional<std::string> KQTestEnvironment::readFile(const std::string& path) const {
    std::ifstream in(pathUnderRoot(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool KQTestEnvironment::fileExists(const std::string& path) const {
    std::error_code ignored;
    return fs::exists(pathUnderRoot(path), ignored);
}

void KQInstallLibraryBundles(const std::string& root) {
    const std::pair<const char*, const char*> bundles[] = {
        {"platform/kits/registry/VeskaRegistry.library", "/System/Share/PrivateLibraries"},
        {"platform/notify/PairingProximity.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/softwareupdate/SoftwareUpdateClient.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/fitnessinterface/RorovuzUI.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/healthinterface/HealthInterface.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/messages/Chat.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/backup/VeskaBackup.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/proximity/Seekwell.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/sharing/Kinloop.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/weather/VeskaWeather.library", "/System/Share/PrivateLibraries"},
        {"platform/kits/accountkit/OrvaneAccount.library", "/System/Share/PrivateLibraries"},
        {"daemons/callmirrord/VeskaPhone.library", "/System/Share/PrivateLibraries"},
        {"platform/settingskit/SettingsKit.library", "/System/Share/PrivateLibraries"},
        {"platform/companionsettings/CompanionSettings.library", "/System/Share/PrivateLibraries"},
        {"platform/stores/health/Wellcore.library", "/System/Share/Libraries"},
    };
    for (const auto& [source, folder] : bundles) {
        const std::filesystem::path from = std::filesystem::path(KQ_TEST_SOURCE_DIR) / source;
        const std::filesystem::path to = std::filesystem::path(root + folder) / from.filename();
        std::error_code ec;
        std::filesystem::create_directories(to, ec);
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << from << ": " << ec.message();
    }
}

void KQTestEnvironment::installLibraryBundles() { KQInstallLibraryBundles(root_); }
