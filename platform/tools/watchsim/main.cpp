#include "platform/tools/watchsim/KQWatchSimulator.h"

#include <string>

#include "platform/core/KQCommandLine.h"

int main(int argc, char** argv) {
    const std::string usage = "usage: watchsim [--script <watch.plist>]\n"
                              "  the simulated watch of the state root ($KQ_ROOT): the device link's other end and\n"
                              "  the radio's scripted watch; the script defaults to <root>/etc/watchsim.plist.";
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--script" && i + 1 < argc) script = argv[++i];
        else return kq::usageStatus(usage, false);
    }
    return kq::watchsim::runWatchSimulator(script);
}
