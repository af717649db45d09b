/*
 * Runs a daemon whose start block stops the main run loop, in a child process, and checks that the
 * status passed to KQDaemonRuntime::main becomes the exit status.
 */
#include "platform/launch/KQDaemonRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQDaemonRuntimeTest : public KQTestEnvironment {};

[[noreturn]] void runDaemonThatStopsItsRunLoop(int runLoopReturnStatus) {
    char program[] = "kqruntimetestd";
    char* argv[] = {program, nullptr};
    std::exit(KQDaemonRuntime::main(1, argv, "kqruntimetestd", "A daemon that stops its own run loop.",
                                    [] { KQQueue::main()->async([] { KQRunLoop::main().stop(); }); },
                                    runLoopReturnStatus));
}

// A daemon whose run loop must never return tells that fault by its status.
TEST_F(KQDaemonRuntimeTest, AReturningRunLoopEndsMainWithTheStatusTheDaemonChose) {
    // The threadsafe style starts the child by running the test binary anew, so it does not carry
    // on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runDaemonThatStopsItsRunLoop(1), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(runDaemonThatStopsItsRunLoop(0), testing::ExitedWithCode(0), "");
}

}  // namespace
