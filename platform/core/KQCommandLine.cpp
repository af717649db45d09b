/*
 * Recognises a help request and prints either the full usage or a synopsis cut from its opening
 * lines, choosing stream and exit status to match.
 */
#include "platform/core/KQCommandLine.h"

#include <cstdio>
#include <cstring>

namespace kq {

bool commandLineAsksForHelp(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

std::string usageSynopsis(const std::string& usage) {
    std::string synopsis;
    size_t start = 0;
    while (start < usage.size()) {
        size_t end = usage.find('\n', start);
        if (end == std::string::npos) end = usage.size();
        // The seven spaces match the length of "usage: "; the first line that fits neither form
        // ends the synopsis.
        const std::string line = usage.substr(start, end - start);
        // The "usage:" line and the lines that continue it (aligned under the program's name).
        if (!(synopsis.empty() ? line.rfind("usage: ", 0) == 0 : line.rfind("       ", 0) == 0)) break;
        synopsis += line + "\n";
        start = end + 1;
    }
    if (synopsis.empty()) return usage;
    // Starts after "usage: " to pick out the program's name: "usage: tool [-v]" gives "tool", and
    // the last line becomes "  (tool --help says what each does)".
    const size_t name = synopsis.find_first_not_of(' ', 7);
    const std::string program = synopsis.substr(name, synopsis.find_first_of(" \n", name) - name);
    return synopsis + "  (" + program + " --help says what each does)";
}

int usageStatus(const std::string& usage, bool help) {
    std::FILE* out = help ? stdout : stderr;
    std::fprintf(out, "%s\n", help ? usage.c_str() : usageSynopsis(usage).c_str());
    std::fflush(out);
    return help ? 0 : 2;
}

}  // namespace kq
