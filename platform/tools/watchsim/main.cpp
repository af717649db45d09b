#include "platform/tools/watchsim/KQWatchSimulator.h"

#include <string>

int main(int argc, char** argv) {
    std::string script;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--script") script = argv[i + 1];
    return kq::watchsim::runWatchSimulator(script);
}
