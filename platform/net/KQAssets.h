#pragma once

// The downloadable-asset service: assets of a type, described by an
// attributes dictionary and found by metadata queries, downloaded into
// local bundles, purged, and the server each type is fetched from.
//
// There is no network. The server's catalog of each type is scripted by
// the test face; a catalog download copies it into the local metadata that
// queries read. Installed assets live on disk, one folder per asset:
// "<root>/var/owner/Library/Assets/<type>/<asset id>.asset/" holding
// "Attributes.plist" and the bundle "AssetData/" (the local URL), so they
// outlast the process. Completions run on a global queue, as the service's
// own threads would.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"

// Result codes of catalog downloads, asset downloads and queries.
enum KQAssetResult : int64_t {
    KQAssetResultSuccess = 0,
    KQAssetResultTimedOut = 3,
    KQAssetResultAlreadyInstalled = 10,  // also success
    KQAssetResultNoMatch = 18,           // the catalog has no matching asset
    KQAssetResultCancelled = 23,
    KQAssetResultFailed = 40,
};

// Asset states. 3 is an installed copy the catalog no longer lists.
enum KQAssetState : int64_t {
    KQAssetStateUnknown = 0,
    KQAssetStateNotPresent = 1,
    KQAssetStateInstalled = 2,
    KQAssetStateInstalledSuperseded = 3,
    KQAssetStateDownloading = 4,
};

// What a query answers: installed copies only, or everything known
// (installed copies and the local catalog). Queries answer everything known
// unless told otherwise.
enum KQAssetReturnTypes : int64_t {
    KQAssetReturnInstalledOnly = 1,
    KQAssetReturnAll = 2,
};

// Purge and cancel results (the names the relay logs).
enum KQAssetPurgeResult : int64_t { KQAssetPurgeSuccess = 0, KQAssetPurgeNotPresent = 3 };
enum KQAssetCancelResult : int64_t { KQAssetCancelSuccess = 0, KQAssetCancelNothingDownloading = 3 };

struct KQAssetDownloadOptions {
    double timeoutIntervalForResource = 0;  // seconds, 0: the service's default
    bool allowsCellularAccess = false;
    bool discretionary = true;
    std::optional<KQDictionary> additionalServerParams;
};

struct KQAssetDownloadProgress {
    int64_t totalWritten = 0;
    int64_t totalExpected = 0;
    double expectedTimeRemaining = 0;
    bool isStalled = false;
};

class KQAsset : public KQObject {
    KQ_CLASS(KQAsset, KQObject)

public:
    using ResultCompletion = std::function<void(int64_t result)>;
    using ProgressCallback = std::function<void(const KQAssetDownloadProgress&)>;

    const std::string& assetType() const { return type_; }
    const std::string& assetId() const { return id_; }
    KQDictionary attributes() const;
    int64_t state() const;
    // The installed bundle; none unless installed.
    std::optional<KQURL> getLocalUrl() const;

    void attachProgressCallBack(ProgressCallback callback);
    // "<KQAsset id of type, state n>"
    std::string description() const override;

    // Downloads the catalog copy; an installed asset answers 10 at once, and
    // a call during a download waits for that download.
    void startDownload(const KQAssetDownloadOptions& options, ResultCompletion then);
    // Removes the local copy only.
    void purge(ResultCompletion then);
    void cancelDownload(ResultCompletion then);

protected:
    KQAsset() = default;
    friend struct KQAssetCatalogAccess;

private:
    std::string type_;
    std::string id_;
};

class KQAssetQuery : public KQObject {
    KQ_CLASS(KQAssetQuery, KQObject)

public:
    static std::shared_ptr<KQAssetQuery> initWithType(std::string assetType);

    // Matches assets whose attribute `key` is one of `values` (a string
    // attribute, or any element of an array attribute). Non-zero on failure:
    // an empty key or no values.
    int64_t addKeyValueArray(const std::string& key, const KQArray& values);
    void returnTypes(int64_t types);
    // 0 on success; then `results` holds the matches, in asset-id order.
    int64_t queryMetaDataSync();
    const std::optional<std::vector<std::shared_ptr<KQAsset>>>& results() const { return results_; }

    // Refreshes the local catalog of `type` from its server.
    static void startCatalogDownload(const std::string& type, const KQAssetDownloadOptions& options,
                                     std::function<void(int64_t result)> then);

protected:
    KQAssetQuery() = default;

private:
    std::string type_;
    std::vector<std::pair<std::string, KQArray>> filters_;
    int64_t returnTypes_ = KQAssetReturnAll;
    std::optional<std::vector<std::shared_ptr<KQAsset>>> results_;
};

// Servers per asset type; none means the service's own. Kept in the
// preference domain "com.kq.assets".
class KQAssetServer {
public:
    static void setServerURL(const std::string& type, const std::optional<std::string>& url);
    static void setDefaultServerURL(const std::string& type, const std::optional<std::string>& url);
    static std::optional<std::string> serverURL(const std::string& type);
    static std::optional<std::string> defaultServerURL(const std::string& type);
};

// The companion app's own assets.
class KQCompanionAssetsManager {
public:
    // Removes every installed copy of `type`, local only; false and the
    // first error when one could not be removed.
    static bool removeAllLocalAssets(const std::string& type, KQErrorRef* error = nullptr);
};
