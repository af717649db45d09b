// Face archives (ZIP: "face.json" and its resources) and resource archives
// from the watch: each unpacks into a fresh folder of its own or into
// nothing, and never writes outside it.

#include <filesystem>

#include "faces/sync/QELDSyncMessage.h"
#include "fuzz/KQFuzzTarget.h"

namespace {
void removeFolder(const std::optional<std::string>& folder) {
    if (!folder) return;
    std::error_code ec;
    KQ_FUZZ_CHECK(std::filesystem::is_directory(*folder, ec));
    std::filesystem::remove_all(*folder, ec);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqFuzzUsePrivateRoot();
    const KQData bytes(data, data + size);
    auto [face, folder] = QELDSyncDecodeFaceArchive(bytes, std::nullopt);
    KQ_FUZZ_CHECK(!face == !folder);
    removeFolder(folder);
    removeFolder(QELDSyncDecodeResourceArchive(bytes));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    kqFuzzUsePrivateRoot();
    std::vector<KQData> seeds;
    for (const char* color : {"red", "blue"}) {
        auto face = QELFace::faceWithStyle(3);
        auto configuration = QELFaceConfiguration::init();
        configuration->setOptionForName(color, "color");
        face->applyConfiguration(*configuration);
        if (auto archive = QELDSyncEncodeFaceArchive(face)) seeds.push_back(*archive);
    }
    // A resource folder with one file, and an empty one.
    const std::string folder = std::string(std::getenv("KQ_ROOT")) + "/seed-resources";
    std::filesystem::create_directories(folder);
    if (FILE* f = std::fopen((folder + "/image.bin").c_str(), "wb")) {
        std::fputs("pixels", f);
        std::fclose(f);
    }
    if (auto archive = QELDSyncEncodeResourceArchive(folder)) seeds.push_back(*archive);
    if (auto archive = QELDSyncEncodeResourceArchive(std::nullopt)) seeds.push_back(*archive);
    return seeds;
}
