#pragma once
// ZIP archives of folders (libzip). Writing never follows links (they are
// left out). Extraction of an archive from elsewhere is confined: entry names
// are normalised and must stay inside the folder (no absolute names, no
// ".."), links, devices and other special entries are refused, and the
// entry count, the total uncompressed size and each entry's compression
// ratio are capped. An archive that breaks a rule creates nothing more and
// the extraction fails.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

struct KQZipLimits {
    uint64_t maxEntries = 10000;
    uint64_t maxTotalBytes = 512ull * 1024 * 1024;
    uint64_t maxCompressionRatio = 1000;  // uncompressed bytes per compressed byte
};

class KQZipArchive {
public:
    // A folder's contents at the archive's top level (a file: that file
    // under its own name). nullopt, with `error`, when the library fails.
    static std::optional<KQData> zippedDataForPath(const std::string& path, std::string* error = nullptr);
    // The same written to a new file at `destination`.
    static bool zipPathToFile(const std::string& path, const std::string& destination, std::string* error = nullptr);
    // Extracts into the existing folder `destination`.
    static bool unzipDataToPath(const KQData& data, const std::string& destination, const KQZipLimits& limits,
                                std::string* error = nullptr);
};
