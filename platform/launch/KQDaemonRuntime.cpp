/*
 * Runs a daemon from start to exit. The main entry prepares signals, logging and transport, calls
 * the daemon's setup, attaches to the launch host and then stays in the main run loop. A timer on
 * the main queue polls for idleness and ends the process after the configured idle time, or at the
 * first idle poll once a clean exit was requested. SIGTERM goes to the daemon's own handler if one
 * is set; otherwise it ends the process, as SIGINT does.
 */
#include "platform/launch/KQDaemonRuntime.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/core/KQCommandLine.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/dispatch/KQSignalSource.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCSocketTransport.h"
#include "platform/launch/KQActivityHost.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(runtimeLog, "com.kq.launch", "daemon")

std::atomic<bool> gExitWhenClean{false};

// How long an exit waits for the launch host to take the activity changes on their way to it.
constexpr double kExitWaitSeconds = 10;

// Guards the handler below, which may be set on one thread while the signal block reads it on the
// main queue.
std::mutex gTerminationMutex;
std::function<void()> gTerminationHandler;

[[noreturn]] void endProcess(int status) {
    // _Exit runs no atexit handlers or static destructors and need not write out stdio buffers, so
    // they are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

void watchIdle(double idleSeconds) {
    // Polls a few times per idle period: cheap, and exact enough for exit.
    double step = idleSeconds > 0 ? std::min(1.0, idleSeconds / 4) : 0.5;
    // Shared between the ticks: the uptime at which the current idle stretch was first seen, or -1
    // while the process is busy.
    auto idleSince = std::make_shared<double>(-1);
    // The function captures this pointer to itself so that each tick can schedule the next; it
    // therefore lives as long as the process.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [=] {
        double now = KQClock::now(KQClockKind::Uptime);
        if (!KQDaemonRuntime::isIdle()) {
            *idleSince = -1;
        } else {
            // Only the first idle poll sets the time. With an idle time of 8 seconds the step is
            // min(1, 2) = 1 second; idle first seen at 100 leads to an exit at the first poll at
            // or after 108, and one busy poll in between starts the count again.
            if (*idleSince < 0) *idleSince = now;
            // An idle time of 0 switches the timed exit off, leaving only exitWhenClean; without
            // the test for a positive value the first idle poll would end the daemon.
            if (gExitWhenClean.load() || (idleSeconds > 0 && now - *idleSince >= idleSeconds)) {
                KQLogDefault(runtimeLog(), "idle, exiting");
                endProcess(0);
            }
        }
        KQQueue::main()->after(step, *tick);
    };
    KQQueue::main()->after(step, *tick);
}

}  // namespace

bool KQDaemonRuntime::isIdle() {
    if (KQOSTransaction::count() > 0) return false;
    if (kq::detail::socketServedLinkCount() > 0) return false;
    if (kq::detail::activitiesBusy()) return false;
    // One pending event on any of these streams is enough to keep the process up.
    for (const char* stream : {KQLaunchMatchingStream, KQLaunchDistributedMatchingStream, "com.kq.activity", "com.kq.devicelink"})
        if (KQLaunchTesting::pendingEventCount(stream) > 0) return false;
    return true;
}

// Only sets a flag that the next poll reads, so the exit follows within about one step of becoming
// idle: half a second when no idle time is set.
void KQDaemonRuntime::exitWhenClean() { gExitWhenClean = true; }

void KQDaemonRuntime::setTerminationHandler(std::function<void()> handler) {
    std::lock_guard lock(gTerminationMutex);
    gTerminationHandler = std::move(handler);
}

void KQDaemonRuntime::exitNow(int status) {
    // An activity registered or dropped just before must reach the host, which starts the daemon for it
    // later: ended with the message on its way, the host would keep what the daemon no longer wants, or
    // forget what it does.
    if (!kq::detail::waitForHostMessages(kExitWaitSeconds))
        KQLogError(runtimeLog(), "the launch host did not answer the last activity changes; exiting all the same");
    endProcess(status);
}

bool KQDaemonRuntime::usesSockets() {
    // getenv gives null for an unset variable, which must be tested before a std::string is built
    // from it. Any value other than exactly "sockets" counts as no.
    const char* transport = std::getenv("KQ_TRANSPORT");
    return transport && std::string(transport) == "sockets";
}

std::string KQDaemonRuntime::usage(const std::string& program, const std::string& summary) {
    return "usage: " + program + "\n  " + summary +
           "\n  A daemon: the launch host (kqhostd) starts it as its launch configuration says; it takes no"
           "\n  arguments. KQ_ROOT names the state root; KQ_TRANSPORT=sockets runs it between processes.";
}

int KQDaemonRuntime::main(int argc, char** argv, const std::string& name, const std::string& summary,
                          std::function<void()> setup, int runLoopReturnStatus) {
    // A daemon takes no arguments: the launch host starts it, the environment configures it.
    if (argc > 1)
        return kq::usageStatus(usage(std::filesystem::path(argv[0]).filename().string(), summary),
                               kq::commandLineAsksForHelp(argc, argv));
    // Writing to a socket whose peer has closed then fails with an error instead of killing the
    // daemon.
    std::signal(SIGPIPE, SIG_IGN);
    KQLogAddFileSink(KQRootLogPath(name));
    const bool sockets = usesSockets();
    // The second installation is not tried when the first fails. Either failure is logged and the
    // daemon still starts.
    if (sockets && (!KQLaunchHostClient::installKelpraBackend() ||
                    !KQLaunchHostClient::installDistributedNotificationTransport()))
        KQLogError(runtimeLog(), "no notification broker runs under %{public}@", KQRoot::path());

    // Static, so the sources are kept for the life of the process.
    static std::vector<KQSignalSourceRef> signals;
    for (int sig : {SIGTERM, SIGINT}) {
        auto source = KQSignalSource::create(sig, KQQueue::main(), [name, sig] {
            if (sig == SIGTERM) {
                std::function<void()> handler;
                {
                    std::lock_guard lock(gTerminationMutex);
                    // Copied under the lock and called after it, so the handler may itself call
                    // setTerminationHandler without a deadlock.
                    handler = gTerminationHandler;
                }
                // Returns without ending the process: from here the exit is up to the handler, for
                // example through exitNow.
                if (handler) return handler();
            }
            KQLogDefault(runtimeLog(), "%{public}@ terminating", name);
            endProcess(0);
        });
        source->resume();
        signals.push_back(source);
    }

    // Runs before the check-in, so what setup registers is already there when activities and
    // launch events are attached to the host.
    if (setup) setup();

    const char* label = std::getenv("KQ_LAUNCH_LABEL");
    if (sockets && label && *label) {
        if (KQLaunchHostClient::checkIn(label)) {
            kq::detail::attachActivitiesToHost(label);
            kq::detail::attachLaunchEventsToHost(label);
        } else KQLogError(runtimeLog(), "the launch host did not accept %{public}@", std::string(label));
    }

    const char* idle = std::getenv("KQ_IDLE_EXIT_SECONDS");
    // atof gives 0 for text that is no number, which leaves the timed exit off. The timer has to
    // be started before the run loop, whose call blocks.
    watchIdle(idle ? std::atof(idle) : 0);
    KQLogDefault(runtimeLog(), "%{public}@ running", name);
    KQRunLoop::main().run();
    return runLoopReturnStatus;
}
