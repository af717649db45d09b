#pragma once

// The recommended-apps data of the health app, one per process: which store
// apps to recommend for a display type or category, from the downloadable
// table that lists store item identifiers per type identifier. The store
// lookups and the table's download are still to come; the table, the type
// identifiers and the availability notification stand here. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"

inline constexpr const char QVStoreDataProviderTrunksetDataIsAvailableNotification[] = "QVStoreDataProviderTrunksetDataIsAvailable";
inline constexpr const char QVStoreDataProviderReceivedStoreDataNotification[] = "QVStoreDataProviderReceivedStoreData";
inline constexpr const char QVStoreDataProviderTypeIdentifierKey[] = "QVStoreDataProviderTypeIdentifier";
inline constexpr const char QVStoreDataProviderStoreDataKey[] = "QVStoreDataProviderStoreData";
// The asset attributes the choice reads.
inline constexpr const char QVAssetAttributeCompatibilityVersion[] = "CompatibilityVersion";
inline constexpr const char QVAssetAttributeContentVersion[] = "ContentVersion";
inline constexpr const char QVAssetAttributeLanguages[] = "Languages";
inline constexpr int64_t QVAppsInHealthCompatibilityVersion = 4;

class QVStoreDataProvider : public KQObject {
    KQ_CLASS(QVStoreDataProvider, KQObject)

public:
    using StoreItemIdsByType = std::map<std::string, std::vector<int64_t>>;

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
    // For each identifier of `list` in order, the index of the first result with
    // that identifier: unlisted results drop out, missing ones are skipped, one
    // listed twice comes twice.
    static std::vector<size_t> _matchOrderOfStoreResultsWithStoreItemIDList(const std::vector<int64_t>& resultIdentifiers,
                                                                          const std::vector<int64_t>& list);

protected:
    QVStoreDataProvider() = default;

private:
    std::optional<StoreItemIdsByType> storeItemIdsByType_;
};
