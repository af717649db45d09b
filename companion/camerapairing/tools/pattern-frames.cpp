// Writes the frames a watch shows for a payload text, as frame files for the
// synthetic camera: 1920 × 1080 raw bi-planar frames, each showing another
// payload block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "companion/camerapairing/tools/PatternFramesWriter.h"
#include "platform/core/KQCommandLine.h"

namespace {
const char kUsage[] =
    "usage: pattern-frames --text TEXT --out FOLDER [--count N]\n"
    "  Writes the frames a watch shows for a pairing payload, for the synthetic camera: raw 1920 x 1080\n"
    "  frame files \"frame-NN.raw\", frame k showing payload block k of the text.\n"
    "  --text TEXT     the payload (at most 110 bytes)\n"
    "  --out FOLDER    the folder the frames go to (made when missing)\n"
    "  --count N       how many frames (default 9, at most 32)";
}

int main(int argc, char** argv) {
    std::string text, out;
    bool haveText = false;
    long count = 9;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return kq::usageStatus(kUsage, true);
        if ((arg == "--text" || arg == "--out" || arg == "--count") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--text") text = value, haveText = true;
            else if (arg == "--out") out = value;
            else count = std::strtol(value.c_str(), nullptr, 10);
            continue;
        }
        return kq::usageStatus(kUsage, false);
    }
    if (!haveText || out.empty() || count < 1 || count > 32 || text.size() > 110) return kq::usageStatus(kUsage, false);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec || !WritePatternFrames(text, out, count)) {
        std::fprintf(stderr, "pattern-frames: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
