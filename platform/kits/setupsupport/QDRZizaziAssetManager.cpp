/*
 * Turns an advertising name, a product type, or a material and size into key filters, and hands
 * them to one private routine. That routine refreshes the catalog, queries the local metadata with
 * the filters and starts a download for each match. A counter object shared by the callbacks
 * gathers the download results and reports through a single exit, which logs the outcome and
 * queues the caller's completion on the main queue.
 */
#include "platform/kits/setupsupport/QDRZizaziAssetManager.h"

#include <atomic>

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQAssets.h"

KQ_REGISTER_CLASS(QDRZizaziAssetManager)

namespace {

KQ_LOG_HANDLE(assetLog, "com.orvane.zizazisupport", "assets")

bool installed(int64_t result) { return result == KQAssetResultSuccess || result == KQAssetResultAlreadyInstalled; }

// Counts the downloads of one pull down to its one completion.
struct PullState {
    std::string what;
    QDRZizaziAssetManager::Completion completion;
    std::atomic<size_t> pending{0};
    std::atomic<bool> failed{false};

    // Moves the completion out, so it must run once per pull: a second call would find no callback
    // left to hand on. An empty completion is allowed and skipped.
    void finish(bool success) {
        KQLogDefault(assetLog(), "%{public}@ assets for %{public}@", success ? "Pulled" : "Could not pull", what);
        KQQueue::main()->async([completion = std::move(completion), success] {
            if (completion) completion(success);
        });
    }
};

}  // namespace

std::shared_ptr<QDRZizaziAssetManager> QDRZizaziAssetManager::init() {
    return std::shared_ptr<QDRZizaziAssetManager>(new QDRZizaziAssetManager());
}

void QDRZizaziAssetManager::beginPullingAssetsForAdvertisingNameCompletion(const std::string& advertisingName,
                                                                         Completion completion) {
    pull(advertisingName, {{QDRZizaziAssetAdvertisingNamesKey, KQArray{advertisingName}}}, std::move(completion));
}

void QDRZizaziAssetManager::beginPullingAssetsForDeviceCompletion(const VXPairedDeviceRegistry::DeviceRef& device,
                                                                Completion completion) {
    const std::string productType = device ? device->valueForProperty(VXDevicePropertyProductType).stringValue() : "";
    // A null device ends up here too, since it yields an empty product type. Going through
    // PullState keeps this failure asynchronous on the main queue, like the other outcomes, so the
    // completion never runs inside this call.
    if (productType.empty()) {
        auto state = std::make_shared<PullState>();
        state->what = "a device without a product type";
        state->completion = std::move(completion);
        return state->finish(false);
    }
    pull(productType, {{QDRZizaziAssetProductTypesKey, KQArray{productType}}}, std::move(completion));
}

void QDRZizaziAssetManager::pullDeviceAssetsForMaterialSizeBrandingCompletion(int64_t material, int64_t size,
                                                                            const std::optional<std::string>& branding,
                                                                            Completion completion) {
    std::vector<std::pair<std::string, KQArray>> filters{{QDRZizaziAssetMaterialKey, KQArray{material}},
                                                         {QDRZizaziAssetSizeKey, KQArray{size}}};
    // Without a branding no such filter is added, so branding does not narrow the match.
    if (branding) filters.push_back({QDRZizaziAssetBrandingKey, KQArray{*branding}});
    pull(KQFormat("material %lld size %lld", static_cast<long long>(material), static_cast<long long>(size)),
         std::move(filters), std::move(completion));
}

void QDRZizaziAssetManager::pull(std::string what, std::vector<std::pair<std::string, KQArray>> filters,
                                 Completion completion) {
    auto state = std::make_shared<PullState>();
    state->what = std::move(what);
    state->completion = std::move(completion);
    auto self = shared_from_this();  // alive until the pull ends
    KQAssetDownloadOptions options;
    options.discretionary = false;
    KQAssetQuery::startCatalogDownload(QDRZizaziDeviceAssetType, options, [self, state, filters, options](int64_t result) {
        // A catalog that could not be refreshed still leaves the one known locally.
        if (result != KQAssetResultSuccess)
            KQLogDefault(assetLog(), "Catalog download for %{public}@ answered %lld", state->what, static_cast<long long>(result));
        auto query = KQAssetQuery::initWithType(QDRZizaziDeviceAssetType);
        for (const auto& [key, values] : filters)
            if (query->addKeyValueArray(key, values) != 0) return state->finish(false);
        // An empty result has to finish here: with no downloads there would be no callback to
        // bring the counter to zero, and the completion would never run.
        if (query->queryMetaDataSync() != 0 || !query->results() || query->results()->empty()) return state->finish(false);
        const auto assets = *query->results();
        // Set to the full count before the first download starts, so an early answer cannot reach
        // zero while others are still to be started.
        state->pending = assets.size();
        for (const auto& asset : assets)
            asset->startDownload(options, [self, state](int64_t downloaded) {
                // The failure is stored before the decrement, so whichever callback reaches zero
                // sees it. With three assets answering success, error, already installed, pending
                // goes 2, 1, 0 and the last one finishes with false.
                if (!installed(downloaded)) state->failed = true;
                if (--state->pending == 0) state->finish(!state->failed);
            });
    });
}
