#pragma once

// The recommended-apps data of the health app, one per process: which store
// apps to recommend for a display type or category, from the downloadable
// table that lists store item identifiers per type identifier, and the store
// records of those apps, looked up once per identifier and kept for the
// process. The table comes from the newest compatible downloaded asset for
// the user's language, downloaded again on every locale change. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/_XJTrunksetDownloadManager.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char QVStoreDataProviderTrunksetDataIsAvailableNotification[] = "QVStoreDataProviderTrunksetDataIsAvailable";
inline constexpr const char QVStoreDataProviderReceivedStoreDataNotification[] = "QVStoreDataProviderReceivedStoreData";
inline constexpr const char QVStoreDataProviderTypeIdentifierKey[] = "QVStoreDataProviderTypeIdentifier";
inline constexpr const char QVStoreDataProviderStoreDataKey[] = "QVStoreDataProviderStoreData";
// The asset attributes the choice reads.
inline constexpr const char QVAssetAttributeCompatibilityVersion[] = "CompatibilityVersion";
inline constexpr const char QVAssetAttributeContentVersion[] = "ContentVersion";
inline constexpr const char QVAssetAttributeLanguages[] = "Languages";
inline constexpr int64_t QVAppsInHealthCompatibilityVersion = 4;
inline constexpr const char QVAppsInHealthAssetType[] = "com.orvane.Trunkset.Rivora";
inline constexpr const char QVAppsInHealthFileName[] = "AppsInHealth.plist";
// Set to YES in a record whose app was installed when the records arrived.
inline constexpr const char QVAppTableViewCellIsInstalledKey[] = "AppTableViewCellIsInstalledKey";

class QVStoreDataProvider : public KQObject {
    KQ_CLASS(QVStoreDataProvider, KQObject)

public:
    using StoreItemIdsByType = std::map<std::string, std::vector<int64_t>>;
    // App records: the store's lookup dictionaries, read through XJStoreDataAdditions.
    using StoreRecords = std::vector<KQDictionary>;
    using LoadingCompletion = std::function<void(const StoreRecords& records, KQErrorRef error)>;

    // Made with `init` on the first call; the same object afterwards.
    static std::shared_ptr<QVStoreDataProvider> sharedInstance();
    static std::shared_ptr<QVStoreDataProvider> init();

    // The fixed identifier of display categories 1 to 12; none for another.
    static std::optional<std::string> _typeIdentifierForXJDisplayCategoryIdentifier(int64_t categoryIdentifier);
    static std::optional<std::string> typeIdentifierForXJDisplayCategory(const XJDisplayCategory& category) {
        return _typeIdentifierForXJDisplayCategoryIdentifier(category.categoryID());
    }
    // The display type's object type identifier (empty without one).
    static std::string typeIdentifierForXJDisplayType(const XJDisplayType& displayType);

    // The table as read from the downloaded file: it is outside input, so
    // every level is checked and only identifiers that are a non-negative
    // 64-bit integer or a string of decimal digits are kept. None when the
    // file held no dictionary.
    static std::optional<StoreItemIdsByType> storeItemIdsFromPropertyList(const KQValue& plist);
    // Posts the availability notification when the table changed (an absent table never equals one).
    void setStoreItemIdsByType(std::optional<StoreItemIdsByType> table);
    const std::optional<StoreItemIdsByType>& storeItemIdsByType() const { return storeItemIdsByType_; }

    // Of the assets' attributes, the index of the one to use: compatibility
    // version 4, the highest content version among those, listing exactly the
    // best of all their languages for `preferredLanguages`; the last such in
    // list order. None when no asset qualifies.
    static std::optional<size_t> _mostRecentAssetIndexForAppsInHealth(const std::vector<KQDictionary>& assetAttributes,
                                                                      const std::vector<std::string>& preferredLanguages);
    // Over assets: the one to use (by the choice above, the user's preferred
    // languages), and its folder, only when it lies in the type's asset folder.
    static std::shared_ptr<KQAsset> _mostRecentAssetForAppsInHealth(const _XJTrunksetDownloadManager::Assets& assets);
    static std::optional<std::string> _appsInHealthLocalURLForAssets(const _XJTrunksetDownloadManager::Assets& assets,
                                                                     const _XJTrunksetDownloadManager& manager);
    // Assets listing a language that begins with `languageCode` (ignoring
    // case) or listing none, of compatibility version 4.
    static _XJTrunksetDownloadManager::Predicate _predicateForAppsInHealthAssetForLanguageCode(const std::string& languageCode);
    void _downloadAssetsForCurrentLocale();
    // Removes the installed compatible assets of this type other than the one in use.
    void purgeOldAppsInHealthAssets();
    const std::shared_ptr<_XJTrunksetDownloadManager>& downloadManager() const { return downloadManager_; }
    ~QVStoreDataProvider() override;

    // For each identifier of `list` in order, the index of the first result with
    // that identifier: unlisted results drop out, missing ones are skipped, one
    // listed twice comes twice.
    static std::vector<size_t> _matchOrderOfStoreResultsWithStoreItemIDList(const std::vector<int64_t>& resultIdentifiers,
                                                                          const std::vector<int64_t>& list);

    // Three or more records cached for the identifier.
    bool hasLocalStoreDataForXJDisplayType(const XJDisplayType& displayType) const {
        return _hasLocalStoreDataForIdentifier(typeIdentifierForXJDisplayType(displayType));
    }
    bool hasLocalStoreDataForXJDisplayCategory(const XJDisplayCategory& category) const;
    bool _hasLocalStoreDataForIdentifier(const std::string& identifier) const;

    // A lookup with no completion when the table lists the identifier and
    // nothing is cached for it; callers wait for the received-data notification.
    void downloadStoreDataForXJDisplayTypeIfNecessary(const XJDisplayType& displayType) {
        _downloadStoreDataForIdentifierIfNecessary(typeIdentifierForXJDisplayType(displayType));
    }
    void downloadStoreDataForXJCategoryIfNecessary(const XJDisplayCategory& category);
    void _downloadStoreDataForIdentifierIfNecessary(const std::string& identifier);

    // Cached records answer at once on the caller's thread; otherwise the
    // completion waits for the lookup.
    void storeDataForXJDisplayTypeOnLoadingCompletion(const XJDisplayType& displayType, LoadingCompletion completion) {
        _storeDataForIdentifierOnLoadingCompletion(typeIdentifierForXJDisplayType(displayType), std::move(completion));
    }
    void storeDataForXJDisplayCategoryOnLoadingCompletion(const XJDisplayCategory& category, LoadingCompletion completion);
    void _storeDataForIdentifierOnLoadingCompletion(const std::string& identifier, LoadingCompletion completion);

    // Every completion given while a lookup for the identifier is in flight
    // is called once when it ends: with the records, with none when the store
    // found nothing, or with the cached records and the error.
    void _loadAppsInfoFromStoreForIdentifierOnLoadingCompletion(const std::string& identifier, LoadingCompletion completion);

protected:
    QVStoreDataProvider() = default;

private:
    void finishLookup(const std::string& identifier, const std::vector<int64_t>& list,
                      std::shared_ptr<class KQStoreLookupResponse> response, KQErrorRef error);

    void _localeChanged() { _downloadAssetsForCurrentLocale(); }

    std::shared_ptr<_XJTrunksetDownloadManager> downloadManager_;
    KQObserverToken localeObserver_;
    std::optional<StoreItemIdsByType> storeItemIdsByType_;
    std::map<std::string, StoreRecords> storeDataByType_;
    // An entry marks a lookup in flight; it holds the completions waiting for it.
    std::map<std::string, std::vector<LoadingCompletion>> isRequestingAppsForType_;
};
