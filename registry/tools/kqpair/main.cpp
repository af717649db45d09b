/*
 * Runs one kqpair command line from its arguments to its exit status. A request for help is
 * answered first, then parseArguments either gives the Options that run carries out or a reason
 * for refusing the line. Only an accepted line opens the log and reaches the registry. From there
 * the order is fixed: log sink, command, shutdown of the registry kit, flush, immediate exit.
 */
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iostream>

#include "platform/core/KQCommandLine.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "registry/tools/kqpair/KQPairTool.h"

int main(int argc, char** argv) {
    // With the signal ignored, writing to a pipe or socket whose other end has closed fails at the
    // write instead of killing the process. Output piped into a reader that quits early therefore
    // can't skip the shutdown steps below.
    std::signal(SIGPIPE, SIG_IGN);
    // One text serves both the answer to a help request and a refused line. It is written by hand,
    // so a change to the options in parseArguments has to be repeated here.
    const std::string usage =
        "usage: kqpair pair (--watchsim [--peer ID] | --name NAME --key HEX|- | --from-watch [--peer ID] [--name PHONE])\n"
        "                   [--passcode DIGITS] [--no-sync] [--leave-configure] [--timeout SECONDS] [--timings]\n"
        "       kqpair pair --manual NAME --passcode DIGITS [--no-sync] [--leave-configure] [--timeout SECONDS] [--timings]\n"
        "       kqpair passcode PAIRING-ID DIGITS | continue | abort [REASON]\n"
        "       kqpair unpair [PAIRING-ID] [--timeout SECONDS] | list | watch\n"
        "  The pairing client: asks the registry daemon of the state root ($KQ_ROOT, served by a running kqhostd)\n"
        "  for what the companion app's setup asks of it, and prints the pairing road as the phone's processes\n"
        "  report it. Keys and passcodes never reach the output or the log, only their length.\n"
        "  pair                  pairs a watch out of band and waits for its initial sync; exits 0 when every sync\n"
        "                        client completed, 3 when one failed (each listed), 1 when the pairing failed\n"
        "    --watchsim          with the watch the simulator (watchsim) shows: its advertised name and key\n"
        "    --peer ID           that radio peer of the simulator (default: its first)\n"
        "    --name NAME --key HEX|-   with the watch advertising NAME and its out-of-band key (\"-\": read\n"
        "                        the hex from standard input); with --from-watch, --name is the phone's name\n"
        "    --from-watch        the road the watch starts: the phone advertises (as PHONE, default \"Phone\")\n"
        "                        and shows its key, which the simulated watch takes to connect and pair\n"
        "    --manual NAME       pairs by hand: discovers the watch advertising NAME and pairs by passcode\n"
        "    --passcode DIGITS   the passkey that answers the registry's question for the code\n"
        "    --no-sync           ends once paired, without waiting for the initial sync\n"
        "    --leave-configure   leaves the watch in the configure state for the companion app's setup and stays\n"
        "                        its pairing client (by default kqpair plays setup's part and asks for the\n"
        "                        normal state)\n"
        "    --timeout SECONDS   gives up after that long (default 120)\n"
        "    --timings           each line with the seconds since the start\n"
        "  passcode PAIRING-ID DIGITS   sends the passcode a pairing in progress asks for\n"
        "  continue              tells a pairing in progress that waits for its client to continue\n"
        "  abort [REASON]        aborts the pairing in progress (the reason default: \"kqpair\")\n"
        "  unpair [PAIRING-ID]   unpairs that watch (default: the active one) and waits for the registry\n"
        "  list                  prints the registry's collection of paired watches\n"
        "  watch                 prints what the simulated watch holds (watchsim's status)\n"
        "  What reads watchsim's status (pair --watchsim and --from-watch, watch) exits 1 when watchsim does not\n"
        "  answer it or answers it with an error, and says which.";
    // Asked before parsing, so a line that wants help gets it even when the rest would be refused.
    // The flag tells usageStatus whether the text was asked for (true) or follows an error
    // (false).
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    std::string error;
    // The program's name is left out. A bare "kqpair" thus gives an empty list, which is refused
    // with "no command".
    auto options = kq::kqpair::parseArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "kqpair: " << error << std::endl;
        return kq::usageStatus(usage, false);
    }
    KQLogAddFileSink(KQRootLogPath("kqpair"));
    // The status is held rather than returned at once, because the steps below must run first. A 3
    // for a failed sync client, for example, reaches std::_Exit unchanged.
    const int status = kq::kqpair::run(*options);
    // The registry kit's work ends before the process's statics go.
    VXPairedDeviceRegistry::endSharedInstance();
    // The coordinator's progress link may still be decoding a late update on a
    // worker thread: ending here, before the statics are destroyed, keeps it
    // from meeting them (the output is flushed; log lines are written as they come).
    std::cout.flush();
    // std::_Exit isn't bound to write out buffered output, so this empties every open C output
    // stream. It follows the flush of std::cout, which may itself pass its text on to stdout's
    // buffer.
    std::fflush(nullptr);
    std::_Exit(status);
}
