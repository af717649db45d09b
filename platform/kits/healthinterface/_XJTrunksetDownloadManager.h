#pragma once

// Keeps the installed assets of one downloadable-asset type current: a
// download refreshes the type's catalog, installs the matching assets that
// are not yet on the device, and hands the type's installed assets to the
// completion handler on the service's queue. Removal touches only installed
// assets of this type, and an asset's folder is given only when it lies
// inside the type's own asset folder.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQAssets.h"

const KQLogHandle& XJLogAssets();

class _XJTrunksetDownloadManager : public KQObject {
    KQ_CLASS(_XJTrunksetDownloadManager, KQObject)

public:
    using Assets = std::vector<std::shared_ptr<KQAsset>>;
    using CompletionHandler = std::function<void(const Assets& installedAssets)>;
    using Predicate = std::function<bool(const KQDictionary& attributes)>;

    static std::shared_ptr<_XJTrunksetDownloadManager> initWithAssetType(std::string assetType);
    const std::string& assetType() const { return assetType_; }

    void setDownloadCompletionHandler(CompletionHandler handler) { handler_ = std::move(handler); }
    bool allowsWiFi() const { return allowsWiFi_; }
    void setAllowsWiFi(bool allowed) { allowsWiFi_ = allowed; }
    bool allowsBatteryPower() const { return allowsBatteryPower_; }
    void setAllowsBatteryPower(bool allowed) { allowsBatteryPower_ = allowed; }
    bool allows4G() const { return allows4G_; }
    void setAllows4G(bool allowed) { allows4G_ = allowed; }
    bool allows3G() const { return allows3G_; }
    void setAllows3G(bool allowed) { allows3G_ = allowed; }
    // What the service is asked for: cellular when 4G or 3G is allowed, and
    // not left to the system's discretion when battery power is allowed.
    KQAssetDownloadOptions downloadOptions() const;

    // The handler runs once the catalog is refreshed and every matching asset
    // is installed or failed; a failed catalog refresh still reports what is installed.
    void downloadAssetsMatchingPredicate(Predicate predicate);
    // Assets of another type or not installed are left alone.
    void removeAssetCompletion(const std::shared_ptr<KQAsset>& asset, std::function<void(int64_t result)> completion = nullptr);
    // Installed assets of this type; none when the service's query fails.
    std::optional<Assets> installedAssets() const;
    // The asset's installed folder when it is inside this type's asset folder.
    std::optional<std::string> localFolderForAsset(const KQAsset& asset) const;

protected:
    _XJTrunksetDownloadManager() = default;

private:
    void reportInstalled() const;

    std::string assetType_;
    CompletionHandler handler_;
    bool allowsWiFi_ = false;
    bool allowsBatteryPower_ = false;
    bool allows4G_ = false;
    bool allows3G_ = false;
};
