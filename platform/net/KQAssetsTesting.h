#pragma once

// Test face of the downloadable-asset service: the server's catalog,
// installed copies, scripted answers and the journal. Dropped by the test
// reset (files under the root go with the root).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/KQAssets.h"

struct KQAssetTestEntry {
    std::string kind;  // "catalog", "query", "download", "purge", "cancel", "serverURL", "defaultServerURL"
    std::string type;
    std::string assetId;                            // download, purge, cancel
    KQAssetDownloadOptions options;                 // catalog, download
    std::vector<std::pair<std::string, KQArray>> filters;  // query
    std::optional<std::string> url;                 // server settings
};

namespace KQAssetsTesting {
// Files of a bundle: relative path to contents.
using Files = std::map<std::string, std::string>;

// The server lists this asset; a catalog download of its type makes it known locally.
void publishAsset(const std::string& type, const std::string& assetId, const KQDictionary& attributes,
                  const Files& files = {});
// An installed copy on disk (state 2, or 3).
void seedInstalledAsset(const std::string& type, const std::string& assetId, const KQDictionary& attributes,
                        const Files& files = {}, int64_t state = KQAssetStateInstalled);

// The next catalog download answers `result`; none leaves it unanswered for good.
void scriptNextCatalogDownload(std::optional<int64_t> result);
// The next metadata query answers `result` (non-zero) and no results.
void failNextQuery(int64_t result);
// The next filter is refused.
void failNextFilter();
// While held, downloads stay in state 4 until released.
void setHoldsDownloads(bool hold);
size_t heldDownloadCount();
// Ends every held download with `result` (0 installs the copy).
void releaseHeldDownloads(int64_t result = KQAssetResultSuccess);
// The next download ends with `result` (non-zero: nothing installed).
void failNextDownload(int64_t result);

std::vector<KQAssetTestEntry> journal();
// Journal entries of one kind.
std::vector<KQAssetTestEntry> journal(const std::string& kind);
void reset();
}  // namespace KQAssetsTesting
