#include "platform/core/KQCommandLine.h"

#include <cstdio>
#include <cstring>

namespace kq {

bool commandLineAsksForHelp(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

int usageStatus(const std::string& usage, bool help) {
    std::FILE* out = help ? stdout : stderr;
    std::fprintf(out, "%s\n", usage.c_str());
    std::fflush(out);
    return help ? 0 : 2;
}

}  // namespace kq
