#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/tools/kqpair/KQPairTool.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    auto options = kq::kqpair::parseArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "kqpair: " << error << "\n"
                  << "usage: kqpair pair (--watchsim [--peer ID] | --name NAME --key HEX|-) [--passcode DIGITS]"
                     " [--no-sync] [--timeout SECONDS] [--timings]\n"
                     "       kqpair passcode PAIRING-ID DIGITS | continue | abort [REASON]\n"
                     "       kqpair unpair [PAIRING-ID] [--timeout SECONDS] | list\n";
        return 2;
    }
    KQLogAddFileSink(KQRootLogPath("kqpair"));
    const int status = kq::kqpair::run(*options);
    // The registry kit's queues and connections still run: leave without tearing them down under them.
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(status);
}
