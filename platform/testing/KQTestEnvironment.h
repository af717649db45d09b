#pragma once

// Base fixture of every test suite of the system.
//
// Each test runs on a fresh, empty state root under the system temp dir
// (also exported as KQ_ROOT), under the deterministic scheduler with a
// virtual clock that starts at 2026-01-01T00:00:00Z in the system zone UTC
// (KQIntlTesting names another), with the log captured
// and with assertions throwing `KQAssertionFailure` instead of aborting.
// TearDown runs what is pending (bounded in virtual time), resets shared
// instances and every registered reset hook, removes the capture and deletes
// the root, so nothing of one test is seen by the next in the same process.
// A failure thrown by work still pending at TearDown fails the test.
//
// Suites that override SetUp/TearDown call the base versions first/last.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/log/KQLogTesting.h"

// Copies the platform libraries' bundles into `root` where the system keeps them.
void KQInstallLibraryBundles(const std::string& root);

// Removes a test's state root and remembers it: when the process ends and the
// root exists again, something the test started wrote into it after the test
// had ended (a writer that outlived its owner). That is named on stderr, the
// root removed, and the process fails (status 1).
void KQRemoveTestRoot(const std::string& root);

// Appends "<root> <suite>.<test>" to the file $KQ_TEST_ROOTS names (when it is
// set), so that a root something left behind is traced to its test.
void KQNoteTestRoot(const std::string& root);

class KQTestEnvironment : public ::testing::Test {
public:
    // 2026-01-01T00:00:00Z as seconds since 2001-01-01 UTC.
    static constexpr double kStartWallTime = 788918400.0;
    // The virtual device booted an hour before the start (Unix seconds).
    static constexpr int64_t kStartBootTimeUnix = 978307200 + 788918400 - 3600;
    // How far TearDown lets virtual time run to reach quiet.
    static constexpr double kTearDownQuietLimit = 24 * 3600.0;

protected:
    KQTestEnvironment();
    ~KQTestEnvironment() override;

    void SetUp() override;
    void TearDown() override;

    const std::string& root() const { return root_; }
    KQLogCapture& log() { return *capture_; }

    // Virtual time: `advance` moves every clock and runs what falls due;
    // `sleep` is device sleep (wall and continuous clocks only).
    void advance(double seconds);
    void sleep(double seconds);
    void runUntilIdle();
    void runUntilQuiet(double limitSeconds = kTearDownQuietLimit);

    // A phone restart: the boot time moves to now and the system-wide
    // notification hub forgets its tokens and state.
    void simulateReboot();
    void setBootTimeUnavailable();

    // Assertions throw by default; a test can ask for the abort instead.
    void setAssertionsThrow(bool enabled);

    // `path` is a system path ("/var/owner/x", resolved under the root) or
    // a path relative to the root. Parent folders are created.
    void writeFile(const std::string& path, const std::string& contents);
    void writeFile(const std::string& path, const KQData& contents);
    std::optional<std::string> readFile(const std::string& path) const;
    bool fileExists(const std::string& path) const;
    std::string pathUnderRoot(const std::string& path) const;

    // The platform libraries' bundles (their string tables) under the root, where a process reads them.
    void installLibraryBundles();

private:
    std::string root_;
    std::optional<std::string> savedRootEnv_;
    std::unique_ptr<KQLogCapture> capture_;
    bool setUp_ = false;
};
