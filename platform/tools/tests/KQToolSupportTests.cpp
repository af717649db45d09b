#include "platform/tools/KQToolSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// A SIGTERM that reaches a child the launch host has just forked, while the
// host's mask still holds it back, ends the child: it never runs the host's handler.
TEST(KQToolSupportTest, AChildsHeldBackSignalMeetsTheDefaultDisposition) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct sigaction host {};
        host.sa_handler = [](int) { ::_exit(3); };
        sigemptyset(&host.sa_mask);
        ::sigaction(SIGTERM, &host, nullptr);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &term, nullptr);
        ::raise(SIGTERM);
        kq::tools::restoreDefaultSignals({SIGCHLD, SIGTERM, SIGINT, SIGPIPE});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << (WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status)) : "stopped");
}

}  // namespace
