#pragma once

// The entry helper of every daemon's main:
//
//   int main(int argc, char** argv) {
//       return KQDaemonRuntime::main(argc, argv, "veskaregistryd", "The registry of paired watches.",
//                                    [] { startServing(); });
//   }
//
// Sets up the state root (KQ_ROOT), the file log sink under it, the broker
// for system-wide notifications and the launch host check-in (when run with
// KQ_TRANSPORT=sockets), SIGTERM and SIGINT (exit cleanly), then runs the
// main run loop. With an idle-exit time (KQ_IDLE_EXIT_SECONDS, which the
// launch host sets from the launch configuration) the process ends once no
// transaction, no client connection and no held launch event has remained
// for that long (connections it opened to other services do not count).

#include <functional>
#include <string>

class KQDaemonRuntime {
public:
    // Any argument is answered with the usage (--help: exit 0, else 2), which
    // names the program and gives `summary`, a sentence of what the daemon is;
    // a test helper that reads arguments of its own passes argc 1.
    // Should the main run loop ever return, main answers `runLoopReturnStatus`.
    static int main(int argc, char** argv, const std::string& name, const std::string& summary,
                    std::function<void()> setup, int runLoopReturnStatus = 0);
    // The usage of a daemon that takes no arguments.
    static std::string usage(const std::string& program, const std::string& summary);

    // Whether the process runs between processes (KQ_TRANSPORT=sockets),
    // beside a launch host and the watch simulator.
    static bool usesSockets();

    // True when nothing keeps the process busy.
    static bool isIdle();
    // Ends the process (status 0) at the next moment it is idle.
    static void exitWhenClean();
    // A daemon that decides itself when SIGTERM ends it: the handler runs on
    // the main queue in place of the exit (SIGINT still exits). Set it in setup.
    static void setTerminationHandler(std::function<void()> handler);
    // Flushes output and ends the process now, once the activity registrations
    // on their way to the launch host have reached it (at most 10 seconds).
    [[noreturn]] static void exitNow(int status);
};
