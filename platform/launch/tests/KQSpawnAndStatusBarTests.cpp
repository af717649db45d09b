/*
 * Runs a real helper script through the spawner, then takes status bar assertions through
 * acquisition, refusal and invalidation. The spawn test writes the script under the test root,
 * waits for its exit and compares its output and the recorded status. The status bar test drives
 * the queues with runUntilIdle, so handlers have run before their effects are checked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/fs/KQRoot.h"
#include "platform/launch/KQSpawn.h"
#include "platform/launch/KQStatusBarOverrideAssertion.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using SpawnTest = KQTestEnvironment;

TEST_F(SpawnTest, AProgramRunsWithItsArgumentsUninterpretedAndItsExitStatusIsLogged) {
    const std::string helper = KQRoot::resolve("/helper");
    const std::string out = KQRoot::resolve("/helper.out");
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run. It prints one argument per line and exits with 3.
    std::ofstream(helper) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << out << "'\nexit 3\n";
    ASSERT_EQ(::chmod(helper.c_str(), 0755), 0);

    // A shell given this text as a command line would run touch and split at the semicolon. Here
    // the second argument must arrive as one unchanged line.
    const pid_t pid = KQSpawn::spawnProgram(helper, {"one", "$(touch x); two"});
    ASSERT_GT(pid, 0);
    KQSpawnTesting::waitForExits();
    std::ifstream in(out);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "one\n$(touch x); two\n");
    const auto records = KQSpawnTesting::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].exitStatus, 3);
    EXPECT_TRUE(log().contains("exited with status 3"));

    // A relative path and a missing file both yield 0 instead of a pid.
    for (const std::string& bad : {std::string("relative/helper"), KQRoot::resolve("/missing")})
        EXPECT_EQ(KQSpawn::spawnProgram(bad, {}), 0) << bad;
}

using StatusBarTest = KQTestEnvironment;

TEST_F(StatusBarTest, AnAssertionShowsFromAcquisitionToInvalidationAndAFailedOneStaysOff) {
    auto assertion = KQStatusBarOverrideAssertion::create(KQStatusBarStyleOverrideLocation, 42, false, true);
    assertion->setStatusString("Using your location");
    int invalidated = 0;
    // The empty optional tells a handler that has not run from one that ran and reported false.
    std::optional<bool> acquired;
    assertion->setInvalidationHandler([&] { ++invalidated; });
    assertion->acquireWithHandler([&](bool ok) { acquired = ok; });
    runUntilIdle();
    EXPECT_EQ(acquired, true);
    ASSERT_EQ(KQStatusBarOverrideTesting::acquired().size(), 1u);
    EXPECT_EQ(KQStatusBarOverrideTesting::acquired()[0].statusString, "Using your location");
    assertion->invalidate();
    assertion->invalidate();
    runUntilIdle();
    EXPECT_EQ(invalidated, 1);
    EXPECT_TRUE(KQStatusBarOverrideTesting::acquired().empty());

    KQStatusBarOverrideTesting::failNextAcquisition();
    auto refused = KQStatusBarOverrideAssertion::create(KQStatusBarStyleOverrideLocation, 42, false, true);
    // The variable still holds true from the first assertion, so reading false afterwards proves
    // that this handler ran.
    refused->acquireWithHandler([&](bool ok) { acquired = ok; });
    runUntilIdle();
    EXPECT_EQ(acquired, false);
    EXPECT_FALSE(refused->isAcquired());
    // Dropped without an invalidation, an acquired one ends all the same.
    auto dropped = KQStatusBarOverrideAssertion::create(KQStatusBarStyleOverrideLocation, 42, false, true);
    dropped->acquireWithHandler(nullptr);
    dropped.reset();
    EXPECT_TRUE(KQStatusBarOverrideTesting::acquired().empty());
    // The two are the first assertion, counted once despite its second invalidate call, and the
    // dropped one. The refused assertion was never acquired and adds nothing.
    EXPECT_EQ(KQStatusBarOverrideTesting::invalidationCount(), 2u);
}

}  // namespace
