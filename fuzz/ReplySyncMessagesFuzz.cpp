// The messages family's records (the device salt among them) and the
// quick-reply archive, as the watch reads what the phone sends: the first
// byte picks records (even) or the archive (odd). A record that reads
// writes bytes that read back to the same bytes; an archive unpacks into its
// folder only, and the folder packed again unpacks to the same files.

#include <filesystem>
#include <map>

#include "daemons/replysyncd/QCVeskaMessagesProto.h"
#include "fuzz/KQFuzzRecords.h"
#include "platform/fs/KQZipArchive.h"

namespace {

namespace fs = std::filesystem;

using Kinds = KQFuzzRecordKinds<VeskaMessagesProtoSyncDeviceSalt, VeskaMessagesProtoRemoveDynamicDictionaries,
                                VeskaMessagesProtoChatMuteDidChange, VeskaMessagesProtoFetchCurrentLocation,
                                VeskaMessagesProtoDidFetchCurrentLocation>;

constexpr KQZipLimits kLimits{64, 1 << 20, 1000};

// Every regular file below `folder`, by its relative path.
std::map<std::string, std::string> files(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string text;
        if (FILE* f = std::fopen(it->path().c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
            std::fclose(f);
        }
        out[fs::relative(it->path(), folder, ec).string()] = text;
    }
    return out;
}

void unpackTwice(const KQData& bytes) {
    const fs::path work = fs::path(std::getenv("KQ_ROOT")) / "work";
    const fs::path first = work / "first", second = work / "second";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(first, ec);
    fs::create_directories(second, ec);
    if (KQZipArchive::unzipDataToPath(bytes, first.string(), kLimits)) {
        // Nothing lands beside the folder.
        size_t beside = 0;
        for (const auto& entry : fs::directory_iterator(work, ec)) beside += entry.path() != first && entry.path() != second;
        KQ_FUZZ_CHECK(beside == 0);
        const auto unpacked = files(first);
        // (An archive of folders alone may pack to nothing at all.)
        if (auto again = unpacked.empty() ? std::nullopt : KQZipArchive::zippedDataForPath(first.string())) {
            KQ_FUZZ_CHECK(KQZipArchive::unzipDataToPath(*again, second.string(), KQZipLimits{}));
            KQ_FUZZ_CHECK(files(second) == unpacked);
        }
    }
    fs::remove_all(work, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqFuzzUsePrivateRoot();
    if (size == 0) return 0;
    if (data[0] % 2 == 0) Kinds::run(data + 1, size - 1);
    else unpackTwice(KQData(data + 1, data + size));
    return 0;
}

std::vector<KQData> kqFuzzSeeds() {
    kqFuzzUsePrivateRoot();
    auto salt = VeskaMessagesProtoSyncDeviceSalt::init();
    salt->setDeviceSalt(KQData(32, 0x5a));
    auto mute = VeskaMessagesProtoChatMuteDidChange::init();
    mute->setChatGUID(std::string("chat-1"));
    mute->setUnmuteTime(1234.5);
    auto location = VeskaMessagesProtoDidFetchCurrentLocation::init();
    location->setLocationLatitude(52.5);
    location->setLocationLongitude(13.4);
    location->setErrorCode(-3);
    location->setErrorDomain(std::string("KQLocationErrorDomain"));
    std::vector<KQData> seeds = {kqFuzzSeedChoosing(0, Kinds::seed(*salt)),
                                 kqFuzzSeedChoosing(0, Kinds::seed(*VeskaMessagesProtoRemoveDynamicDictionaries::init())),
                                 kqFuzzSeedChoosing(0, Kinds::seed(*mute)), kqFuzzSeedChoosing(0, Kinds::seed(*location))};
    // A quick-reply archive as the daemon packs one: a folder of dictionaries.
    const fs::path folder = fs::path(std::getenv("KQ_ROOT")) / "seed-quickreply";
    fs::create_directories(folder / "en");
    if (FILE* f = std::fopen((folder / "en" / "replies.plist").c_str(), "wb")) {
        std::fputs("<plist><array><string>On my way</string></array></plist>", f);
        std::fclose(f);
    }
    if (auto zip = KQZipArchive::zippedDataForPath(folder.string())) seeds.push_back(kqFuzzSeedChoosing(1, *zip));
    return seeds;
}
