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
    std::signal(SIGPIPE, SIG_IGN);
    const std::string usage =
        "usage: kqpair pair (--watchsim [--peer ID] | --name NAME --key HEX|- | --from-watch [--peer ID] [--name PHONE])"
        " [--passcode DIGITS]"
        " [--no-sync] [--leave-configure] [--timeout SECONDS] [--timings]\n"
        "       kqpair pair --manual NAME --passcode DIGITS [--no-sync] [--leave-configure] [--timeout SECONDS]"
        " [--timings]\n"
        "       kqpair passcode PAIRING-ID DIGITS | continue | abort [REASON]\n"
        "       kqpair unpair [PAIRING-ID] [--timeout SECONDS] | list | watch";
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    std::string error;
    auto options = kq::kqpair::parseArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "kqpair: " << error << std::endl;
        return kq::usageStatus(usage, false);
    }
    KQLogAddFileSink(KQRootLogPath("kqpair"));
    const int status = kq::kqpair::run(*options);
    // The registry kit's work ends before the process's statics go.
    VXPairedDeviceRegistry::endSharedInstance();
    // The coordinator's progress link may still be decoding a late update on a
    // worker thread: ending here, before the statics are destroyed, keeps it
    // from meeting them (the output is flushed; log lines are written as they come).
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
