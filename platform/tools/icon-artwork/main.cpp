// icon-artwork: draws the tree's row icons, pane icons and health artwork from
// their table (KQArtwork.h) into the source tree, or checks the committed files
// against it.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/KQCommandLine.h"
#include "platform/tools/icon-artwork/KQArtwork.h"

namespace {

const char* kUsage =
    "usage: icon-artwork [--check] <source tree>\n"
    "  draws the settings rows' and panes' icons, the health categories' tiles, list icons and video\n"
    "  posters and the health app's play button from the artwork table, each at 2x and 3x, and writes\n"
    "  them as \"<path>@<scale>x.png\" into the source tree. --check draws them and compares each with\n"
    "  the committed file instead, printing one line per file that is missing or differs; it exits 1\n"
    "  when there is one, 0 when every file is what the table draws.";

// One pixel differs when a channel is off by more than this: cairo's anti-aliasing may shift an
// edge a little between builds, a changed colour or glyph moves far more.
constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.005;

cairo_surface_t* surfaceOf(KQBitmap& bitmap)
{
    return cairo_image_surface_create_for_data(bitmap.pixels.data(), CAIRO_FORMAT_ARGB32, int(bitmap.width),
                                               int(bitmap.height), int(bitmap.width) * 4);
}

bool write(KQBitmap bitmap, const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    cairo_surface_t* surface = surfaceOf(bitmap);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

// Empty when the file shows what was drawn; otherwise what is wrong with it.
std::string compare(const KQBitmap& drawn, const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file)) return "missing";
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    std::string finding;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        finding = "not a PNG file cairo reads";
    } else {
        const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        if (width != int(drawn.width) || height != int(drawn.height)) {
            finding = std::to_string(width) + "x" + std::to_string(height) + " pixels where the table draws " +
                      std::to_string(drawn.width) + "x" + std::to_string(drawn.height);
        } else {
            cairo_surface_flush(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
            const unsigned char* data = cairo_image_surface_get_data(surface);
            size_t differing = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned char* was = data + size_t(y) * size_t(stride) + size_t(x) * 4;
                    const uint8_t* now = drawn.pixels.data() + (size_t(y) * drawn.width + size_t(x)) * 4;
                    for (int channel = 0; channel < 4; ++channel) {
                        const int committed = channel == 3 && opaque ? 255 : was[channel];
                        if (std::abs(committed - int(now[channel])) > kChannelTolerance) {
                            ++differing;
                            break;
                        }
                    }
                }
            if (double(differing) > kDifferingShare * double(width) * double(height))
                finding = "differs from what the table draws (" + std::to_string(differing) + " of " +
                          std::to_string(width * height) + " pixels)";
        }
    }
    cairo_surface_destroy(surface);
    return finding;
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
        for (int scale : KQArtworkScales()) {
            const std::filesystem::path file = std::filesystem::path(tree) / (artwork.path + "@" + std::to_string(scale) + "x.png");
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
