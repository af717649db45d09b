#include <csignal>
#include <cstdio>
#include <iostream>

#include "platform/core/KQCommandLine.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/tools/kqpair/KQPairTool.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::string usage =
        "usage: kqpair pair (--watchsim [--peer ID] | --name NAME --key HEX|-) [--passcode DIGITS]"
        " [--no-sync] [--timeout SECONDS] [--timings]\n"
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
    return status;
}
