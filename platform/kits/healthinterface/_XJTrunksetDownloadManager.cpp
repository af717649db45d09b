/*
 * Runs a download as a chain of callbacks: the catalog refresh, a query for what is missing, one
 * download per missing asset, and a report from the last to end. The query helper gives none for a
 * failed query and an empty list for no matches; the report hands on an empty list for both. The
 * options are fixed when a download starts, but the handler is read at the report, so one set in
 * between is the one called.
 */
#include "platform/kits/healthinterface/_XJTrunksetDownloadManager.h"

#include <atomic>

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"

KQ_REGISTER_CLASS(_XJTrunksetDownloadManager)

const KQLogHandle& XJLogAssets() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.rivora", "assets");
    return handle;
}

namespace {

// A superseded asset still counts as installed: a download skips it and removal accepts it.
bool isInstalled(const KQAsset& asset) {
    const int64_t state = asset.state();
    return state == KQAssetStateInstalled || state == KQAssetStateInstalledSuperseded;
}

std::optional<_XJTrunksetDownloadManager::Assets> queryAssets(const std::string& type, int64_t returnTypes) {
    auto query = KQAssetQuery::initWithType(type);
    query->returnTypes(returnTypes);
    if (query->queryMetaDataSync() != 0 || !query->results()) return std::nullopt;
    return *query->results();
}

}  // namespace

std::shared_ptr<_XJTrunksetDownloadManager> _XJTrunksetDownloadManager::initWithAssetType(std::string assetType) {
    auto manager = std::shared_ptr<_XJTrunksetDownloadManager>(new _XJTrunksetDownloadManager());
    manager->assetType_ = std::move(assetType);
    return manager;
}

KQAssetDownloadOptions _XJTrunksetDownloadManager::downloadOptions() const {
    KQAssetDownloadOptions options;
    options.allowsCellularAccess = allows4G_ || allows3G_;
    options.discretionary = !allowsBatteryPower_;
    return options;
}

std::optional<_XJTrunksetDownloadManager::Assets> _XJTrunksetDownloadManager::installedAssets() const {
    return queryAssets(assetType_, KQAssetReturnInstalledOnly);
}

void _XJTrunksetDownloadManager::reportInstalled() const {
    if (handler_) handler_(installedAssets().value_or(Assets{}));
}

void _XJTrunksetDownloadManager::downloadAssetsMatchingPredicate(Predicate predicate) {
    // The callbacks hold this strong reference, so the manager outlives a caller that drops it
    // during a download.
    auto self = std::static_pointer_cast<_XJTrunksetDownloadManager>(shared_from_this());
    const KQAssetDownloadOptions options = downloadOptions();
    KQAssetQuery::startCatalogDownload(assetType_, options, [self, predicate, options](int64_t result) {
        if (result != KQAssetResultSuccess && result != KQAssetResultAlreadyInstalled)
            KQLogInfo(XJLogAssets(), "Catalog download of %@ ended with %lld", self->assetType_, (long long)result);
        Assets wanted;
        for (const auto& asset : queryAssets(self->assetType_, KQAssetReturnAll).value_or(Assets{}))
            if (!isInstalled(*asset) && (!predicate || predicate(asset->attributes()))) wanted.push_back(asset);
        // With nothing to download no completion would ever count down, so the report is made
        // here.
        if (wanted.empty()) return self->reportInstalled();
        // Holds the full count before the first download starts, so an early completion cannot
        // reach zero ahead of the rest. Three assets go 3, 2, 1, 0 and the last reports; a failed
        // download counts down as well. Each call has its own counter, so overlapping calls report
        // separately.
        auto remaining = std::make_shared<std::atomic<size_t>>(wanted.size());
        for (const auto& asset : wanted)
            asset->startDownload(options, [self, remaining](int64_t) {
                if (--*remaining == 0) self->reportInstalled();
            });
    });
}

void _XJTrunksetDownloadManager::removeAssetCompletion(const std::shared_ptr<KQAsset>& asset,
                                                       std::function<void(int64_t result)> completion) {
    // A refusal reaches the completion before this method returns, unlike a purge, whose result
    // comes through the asset's callback.
    if (!asset || asset->assetType() != assetType_ || !isInstalled(*asset)) {
        if (completion) completion(KQAssetPurgeNotPresent);
        return;
    }
    asset->purge([completion](int64_t result) {
        if (completion) completion(result);
    });
}

std::optional<std::string> _XJTrunksetDownloadManager::localFolderForAsset(const KQAsset& asset) const {
    if (asset.assetType() != assetType_) return std::nullopt;
    const auto url = asset.getLocalUrl();
    if (!url) return std::nullopt;
    const auto typeFolder = KQRoot::joinConfined(KQRoot::resolve("/var/owner/Library/Assets"), assetType_);
    if (!typeFolder) return std::nullopt;
    const std::string folder = KQRoot::resolve(url->path());
    // The slash is part of the compared prefix, so a sibling whose name only begins with the
    // type's does not match: for type "T", a folder under "T2" is refused.
    if (folder.compare(0, typeFolder->size() + 1, *typeFolder + "/") != 0 || folder.find("/../") != std::string::npos)
        return std::nullopt;
    return folder;
}
