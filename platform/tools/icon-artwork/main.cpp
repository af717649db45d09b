// icon-artwork: draws the tree's row icons, pane icons and health artwork from
// their table (KQArtwork.h) into the source tree, or checks the committed files
// against it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/KQCommandLine.h"
#include "platform/fs/KQFileManager.h"
#include "platform/tools/icon-artwork/KQArtwork.h"
#include "platform/ui/UXGraphics.h"

namespace {

const char* kUsage =
    "usage: icon-artwork [--check] <source tree>\n"
    "  draws the settings rows' and panes' icons, the health categories' tiles, list icons and video\n"
    "  posters, the health app's play button, the setup pages' pictures and the phone's call buttons from\n"
    "  the artwork table, each at 2x and 3x (a page's background at its screen's scale alone), and writes\n"
    "  them as \"<path>@<scale>x.png\" (backgrounds \".jpg\") into the source tree. --check draws them and\n"
    "  compares each with the committed file instead, printing one line per file that is missing or\n"
    "  differs; it exits 1 when there is one, 0 when every file is what the table draws.";

// One pixel differs when a channel is off by more than this: cairo's anti-aliasing may shift an
// edge a little between builds, a changed colour or glyph moves far more.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.005;

// Smooth gradients keep well within the check's tolerance at this quality, at a size fit to commit.
constexpr double kJPEGQuality = 0.9;

bool isJPEG(const std::filesystem::path& file) { return file.extension() == ".jpg"; }

bool write(KQBitmap bitmap, const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const auto image = UXImage::imageWithBitmap(std::make_shared<KQBitmap>(std::move(bitmap)));
    const auto data = isJPEG(file) ? UXImageJPEGRepresentation(image, kJPEGQuality) : UXImagePNGRepresentation(image);
    return data && KQFileManager::defaultManager()->writeData(KQData(data->begin(), data->end()), file.string());
}

// Empty when the file shows what was drawn; otherwise what is wrong with it.
std::string compare(const KQBitmap& drawn, const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file)) return "missing";
    const auto data = KQFileManager::defaultManager()->contentsAtPath(file.string());
    // The toolkit's reader, the one the apps show these files through.
    const auto image = data ? UXImage::imageWithDataScale(*data, drawn.scale) : nullptr;
    if (!image || !image->bitmap()) return isJPEG(file) ? "not a JPEG file the toolkit reads" : "not a PNG file the toolkit reads";
    const KQBitmap& committed = *image->bitmap();
    if (committed.width != drawn.width || committed.height != drawn.height)
        return std::to_string(committed.width) + "x" + std::to_string(committed.height) + " pixels where the table draws " +
               std::to_string(drawn.width) + "x" + std::to_string(drawn.height);
    size_t differing = 0;
    const size_t count = size_t(committed.width) * committed.height;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* was = committed.pixels.data() + i * 4;
        const uint8_t* now = drawn.pixels.data() + i * 4;
        for (int channel = 0; channel < 4; ++channel) {
            const int value = channel == 3 && committed.opaque ? 255 : was[channel];
            if (std::abs(value - int(now[channel])) > kChannelTolerance) {
                ++differing;
                break;
            }
        }
    }
    if (double(differing) > kDifferingShare * double(count))
        return "differs from what the table draws (" + std::to_string(differing) + " of " + std::to_string(count) + " pixels)";
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    bool check = false;
    std::string tree;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") check = true;
        else if (arg.empty() || arg[0] == '-' || !tree.empty()) return kq::usageStatus(kUsage, false);
        else tree = arg;
    }
    if (tree.empty()) return kq::usageStatus(kUsage, false);
    if (!std::filesystem::is_directory(tree)) {
        std::fprintf(stderr, "icon-artwork: %s is no folder\n", tree.c_str());
        return 1;
    }
    size_t files = 0, findings = 0;
    for (const auto& artwork : KQArtworkTable())
        for (int scale : KQArtworkScalesOf(artwork)) {
            const std::filesystem::path file = std::filesystem::path(tree) / KQArtworkFileName(artwork, scale);
            ++files;
            KQBitmap drawn = KQArtworkDraw(artwork, scale);
            if (check) {
                if (const std::string finding = compare(drawn, file); !finding.empty()) {
                    std::printf("icon-artwork: %s: %s\n", file.c_str(), finding.c_str());
                    ++findings;
                }
            } else if (!write(std::move(drawn), file)) {
                std::fprintf(stderr, "icon-artwork: %s cannot be written\n", file.c_str());
                return 1;
            }
        }
    if (check && findings) {
        std::printf("icon-artwork: %zu of %zu files differ from the table: run icon-artwork <source tree> and commit them\n",
                    findings, files);
        return 1;
    }
    std::printf("icon-artwork: %zu files %s\n", files, check ? "match the table" : "written");
    return 0;
}
