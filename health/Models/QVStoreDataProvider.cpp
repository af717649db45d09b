/*
 * Picks the newest fitting downloaded asset, reads its table of store item identifiers by type,
 * and turns an identifier's list into app records through a store lookup. Data runs from the
 * download handler through storeItemIdsFromPropertyList to setStoreItemIdsByType. A request is
 * answered from storeDataByType_ when that holds records for it; otherwise it joins or starts a
 * lookup, and finishLookup fills the cache, posts the notification and then answers those waiting.
 * The three maps have no lock, so asynchronous results hop to the main queue before touching them.
 */
#include "health/Models/QVStoreDataProvider.h"

#include <algorithm>
#include <cctype>

#include "health/Models/QVStoreLibrary.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVStoreDataProvider)

namespace {

// A number or its decimal text; -1 for anything else.
int64_t versionOf(const KQValue& value) {
    if (value.isInteger()) return value.integerValue();
    if (auto parsed = KQStoreItemIdentifierFromValue(value)) return *parsed;
    // Being lower than 4, this value keeps an asset with an unreadable compatibility version from
    // being chosen, yet makes it count as old when purging.
    return -1;
}

std::vector<std::string> languagesOf(const KQDictionary& attributes) {
    std::vector<std::string> languages;
    const KQValue list = attributes.get(QVAssetAttributeLanguages);
    // A missing or mistyped attribute gives no languages; inside an array, entries that are not
    // strings are dropped one by one.
    if (!list.isArray()) return languages;
    for (const KQValue& language : list.arrayValue())
        if (language.isString()) languages.push_back(language.stringValue());
    return languages;
}

}  // namespace

std::shared_ptr<QVStoreDataProvider> QVStoreDataProvider::sharedInstance() {
    return KQShared<QVStoreDataProvider>::get([] { return init(); });
}

std::shared_ptr<QVStoreDataProvider> QVStoreDataProvider::init() {
    auto provider = std::shared_ptr<QVStoreDataProvider>(new QVStoreDataProvider());
    provider->downloadManager_ = _XJTrunksetDownloadManager::initWithAssetType(QVAppsInHealthAssetType);
    // The provider owns the manager, which keeps this handler, and the notification centre keeps
    // the locale block. A strong pointer in either would keep the provider alive, so each step
    // locks the weak one again and stops if the provider is gone.
    std::weak_ptr<QVStoreDataProvider> weak = provider;
    provider->downloadManager_->setDownloadCompletionHandler([weak](const _XJTrunksetDownloadManager::Assets& assets) {
        auto self = weak.lock();
        if (!self) return;
        const auto folder = _appsInHealthLocalURLForAssets(assets, *self->downloadManager_);
        KQQueue::main()->async([weak, folder] {
            auto self = weak.lock();
            if (!self) return;
            // With no folder or no readable file this stays empty, and that still replaces the
            // table in use: setStoreItemIdsByType gets nullopt and clears it.
            std::optional<KQDictionary> table;
            if (folder)
                if (auto path = KQRoot::joinConfined(*folder, QVAppsInHealthFileName)) table = KQBundle::dictionaryWithContentsOfFile(*path);
            self->setStoreItemIdsByType(table ? storeItemIdsFromPropertyList(KQValue(*table)) : std::nullopt);
            // The purge is queued after the file has been read, so this pass cannot remove a
            // folder it still needs. It works through the download manager alone and leaves the
            // maps untouched, which is why it may run off the main queue.
            KQQueue::global(KQQoS::Background)->async([weak] {
                if (auto self = weak.lock()) self->purgeOldAppsInHealthAssets();
            });
        });
    });
    provider->downloadManager_->setAllowsWiFi(true);
    provider->downloadManager_->setAllowsBatteryPower(true);
    provider->downloadManager_->setAllows4G(true);
    provider->downloadManager_->setAllows3G(true);
    // The handler and the network permissions are set before the first download starts, so a quick
    // completion finds its handler in place.
    provider->_downloadAssetsForCurrentLocale();
    provider->localeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->_localeChanged();
        });
    return provider;
}

QVStoreDataProvider::~QVStoreDataProvider() {
    // Without this the centre would go on holding the block after the provider is gone, although
    // its weak pointer would make a late call do nothing.
    if (localeObserver_) KQNotificationCenter::defaultCenter().removeObserver(localeObserver_);
}

_XJTrunksetDownloadManager::Predicate QVStoreDataProvider::_predicateForAppsInHealthAssetForLanguageCode(const std::string& languageCode) {
    const auto lower = [](std::string text) {
        // The cast matters: tolower is undefined for negative values, which bytes above 127 become
        // where char is signed.
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return [code = lower(languageCode), lower](const KQDictionary& attributes) {
        const KQValue compatibility = attributes.get(QVAssetAttributeCompatibilityVersion);
        const bool compatible = (compatibility.isInteger() && compatibility.integerValue() == QVAppsInHealthCompatibilityVersion) ||
                                (compatibility.isString() && compatibility.stringValue() == "4");
        if (!compatible) return false;
        const KQValue languages = attributes.get(QVAssetAttributeLanguages);
        if (languages.isNil() || languages.isNull()) return true;
        if (!languages.isArray()) return false;
        // A prefix test on lowercased text: code "pt" accepts "pt-BR" and "PT" but not "es". Text
        // shorter than the code fails to match, and entries that are not strings are skipped.
        for (const KQValue& language : languages.arrayValue())
            if (language.isString() && lower(language.stringValue()).compare(0, code.size(), code) == 0) return true;
        return false;
    };
}

void QVStoreDataProvider::_downloadAssetsForCurrentLocale() {
    downloadManager_->downloadAssetsMatchingPredicate(
        _predicateForAppsInHealthAssetForLanguageCode(KQLocale::currentLocale()->languageCode()));
}

std::shared_ptr<KQAsset> QVStoreDataProvider::_mostRecentAssetForAppsInHealth(const _XJTrunksetDownloadManager::Assets& assets) {
    std::vector<KQDictionary> attributes;
    for (const auto& asset : assets) attributes.push_back(asset->attributes());
    // The attributes were collected in the order of the assets, so an index found in them is valid
    // for the assets too.
    const auto index = _mostRecentAssetIndexForAppsInHealth(attributes, KQLocale::preferredLanguages());
    return index ? assets[*index] : nullptr;
}

std::optional<std::string> QVStoreDataProvider::_appsInHealthLocalURLForAssets(const _XJTrunksetDownloadManager::Assets& assets,
                                                                               const _XJTrunksetDownloadManager& manager) {
    const auto asset = _mostRecentAssetForAppsInHealth(assets);
    return asset ? manager.localFolderForAsset(*asset) : std::nullopt;
}

void QVStoreDataProvider::purgeOldAppsInHealthAssets() {
    const auto installed = downloadManager_->installedAssets();
    // No list means the query failed, which is not the same as an empty list; nothing is removed
    // then.
    if (!installed) {
        KQLogInfo(XJLogAssets(), "Failed to get assets to purge error: %@", KQError::errorWithDomain("KQAssetErrorDomain", KQAssetResultFailed));
        return;
    }
    // Candidates are of version 4 or older, so an asset for a newer version is left alone. With
    // versions 3, 4, 4 and 5, the 5 is skipped, the 3 is removed, and of the two 4s only the one
    // chosen, if any, stays.
    _XJTrunksetDownloadManager::Assets candidates;
    for (const auto& asset : *installed)
        if (versionOf(asset->attributes().get(QVAssetAttributeCompatibilityVersion)) <= QVAppsInHealthCompatibilityVersion)
            candidates.push_back(asset);
    // This is the same choice the loading step makes, so the asset in use survives. When none
    // qualifies, kept is null and all candidates go. Comparing asset ids as well as pointers
    // spares the kept asset when a second object stands for it.
    const auto kept = _mostRecentAssetForAppsInHealth(candidates);
    for (const auto& asset : candidates)
        if (asset != kept && (!kept || asset->assetId() != kept->assetId())) downloadManager_->removeAssetCompletion(asset);
}

std::optional<std::string> QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(int64_t categoryIdentifier) {
    static const char* const identifiers[] = {
        "XJDisplayCategoryIdentifierVitalSigns",      "XJDisplayCategoryIdentifierFitness",
        "XJDisplayCategoryIdentifierResults",         "XJDisplayCategoryIdentifierNutrition",
        "XJDisplayCategoryIdentifierSleep",           "XJDisplayCategoryIdentifierBodyMeasurements",
        "XJDisplayCategoryIdentifierMe",              "XJDisplayCategoryIdentifierReproductiveHealth",
        "XJDisplayCategoryIdentifierZeroruZocuments", "XJDisplayCategoryIdentifierMindfulness",
        "XJDisplayCategoryIdentifierHeart",           "Reserved"};
    // Category 1 maps to index 0 and category 12 to index 11. The upper bound has to follow the
    // array's length, because a larger number would read past its end.
    if (categoryIdentifier < 1 || categoryIdentifier > 12) return std::nullopt;
    return identifiers[categoryIdentifier - 1];
}

std::string QVStoreDataProvider::typeIdentifierForXJDisplayType(const XJDisplayType& displayType) {
    return displayType.objectType() ? displayType.objectType()->identifier() : std::string();
}

std::optional<QVStoreDataProvider::StoreItemIdsByType> QVStoreDataProvider::storeItemIdsFromPropertyList(const KQValue& plist) {
    if (!plist.isDictionary()) return std::nullopt;
    StoreItemIdsByType table;
    for (const auto& [key, list] : plist.dictionaryValue()) {
        if (!key.isString() || !list.isArray()) continue;
        // The entry is made before its elements are checked, so a key whose elements are all
        // refused keeps an empty list. Elements 5, "12" and -3 give 5 and 12.
        std::vector<int64_t>& ids = table[key.stringValue()];
        for (const KQValue& element : list.arrayValue())
            if (auto id = KQStoreItemIdentifierFromValue(element)) ids.push_back(*id);
    }
    return table;
}

void QVStoreDataProvider::setStoreItemIdsByType(std::optional<StoreItemIdsByType> table) {
    // An equal table is dropped without a notification, so listeners do not reload for a download
    // that brought nothing new. Cached records are left alone when the table does change, so
    // requests for their identifiers are still answered from them.
    if (storeItemIdsByType_ && table == storeItemIdsByType_) return;
    storeItemIdsByType_ = std::move(table);
    KQNotificationCenter::defaultCenter().postNotificationName(QVStoreDataProviderTrunksetDataIsAvailableNotification);
}

std::optional<size_t> QVStoreDataProvider::_mostRecentAssetIndexForAppsInHealth(const std::vector<KQDictionary>& assetAttributes,
                                                                               const std::vector<std::string>& preferredLanguages) {
    std::vector<std::string> languages;
    // The first pass pools the languages of the version 4 assets and finds their highest content
    // version. If none has a readable one this stays -1, which those same assets then match in the
    // second pass.
    int64_t newest = -1;
    for (const auto& attributes : assetAttributes) {
        if (versionOf(attributes.get(QVAssetAttributeCompatibilityVersion)) != QVAppsInHealthCompatibilityVersion) continue;
        const auto own = languagesOf(attributes);
        languages.insert(languages.end(), own.begin(), own.end());
        newest = std::max(newest, versionOf(attributes.get(QVAssetAttributeContentVersion)));
    }
    const auto best = KQBundle::preferredLocalizationsFromArrayForPreferences(languages, preferredLanguages);
    // The second pass calls front(), which needs a non-empty result.
    if (best.empty()) return std::nullopt;
    std::optional<size_t> chosen;
    // With contents 7 [en], 8 [fr] and 8 [en, de] and a user who prefers en, newest is 8 and best
    // is en, so index 2 is chosen. There is no break because the last match has to win.
    for (size_t index = 0; index < assetAttributes.size(); ++index) {
        const KQDictionary& attributes = assetAttributes[index];
        const auto own = languagesOf(attributes);
        if (versionOf(attributes.get(QVAssetAttributeCompatibilityVersion)) == QVAppsInHealthCompatibilityVersion &&
            versionOf(attributes.get(QVAssetAttributeContentVersion)) == newest &&
            std::find(own.begin(), own.end(), best.front()) != own.end())
            chosen = index;
    }
    return chosen;
}

std::vector<size_t> QVStoreDataProvider::_matchOrderOfStoreResultsWithStoreItemIDList(const std::vector<int64_t>& resultIdentifiers,
                                                                                    const std::vector<int64_t>& list) {
    // Results 30, 10 with the list 10, 20, 30, 10 give 1, 0, 1: 20 has no result and is skipped,
    // and 10 is found twice.
    std::vector<size_t> order;
    for (int64_t identifier : list) {
        const auto found = std::find(resultIdentifiers.begin(), resultIdentifiers.end(), identifier);
        if (found != resultIdentifiers.end()) order.push_back(size_t(found - resultIdentifiers.begin()));
    }
    return order;
}

bool QVStoreDataProvider::hasLocalStoreDataForXJDisplayCategory(const XJDisplayCategory& category) const {
    const auto identifier = typeIdentifierForXJDisplayCategory(category);
    return identifier && _hasLocalStoreDataForIdentifier(*identifier);
}

bool QVStoreDataProvider::_hasLocalStoreDataForIdentifier(const std::string& identifier) const {
    const auto found = storeDataByType_.find(identifier);
    // The threshold agrees with the load, which asks the store for no list of two or fewer.
    // Records are counted apart from the list because fewer may come back than were listed.
    return found != storeDataByType_.end() && found->second.size() > 2;
}

void QVStoreDataProvider::downloadStoreDataForXJCategoryIfNecessary(const XJDisplayCategory& category) {
    if (const auto identifier = typeIdentifierForXJDisplayCategory(category)) _downloadStoreDataForIdentifierIfNecessary(*identifier);
}

void QVStoreDataProvider::_downloadStoreDataForIdentifierIfNecessary(const std::string& identifier) {
    // A call made before the table has arrived is dropped, not queued, so the caller has to ask
    // again after the availability notification.
    if (!storeItemIdsByType_ || !storeItemIdsByType_->count(identifier)) return;
    const auto cached = storeDataByType_.find(identifier);
    // Only a non-empty entry counts as cached. finishLookup stores an empty one when no returned
    // item is on the list, and that leaves room for another try.
    if (cached != storeDataByType_.end() && !cached->second.empty()) return;
    _loadAppsInfoFromStoreForIdentifierOnLoadingCompletion(identifier, nullptr);
}

void QVStoreDataProvider::storeDataForXJDisplayCategoryOnLoadingCompletion(const XJDisplayCategory& category,
                                                                           LoadingCompletion completion) {
    // A category without an identifier still takes the common path, so its completion is called
    // instead of being dropped.
    _storeDataForIdentifierOnLoadingCompletion(typeIdentifierForXJDisplayCategory(category).value_or(std::string()),
                                               std::move(completion));
}

void QVStoreDataProvider::_storeDataForIdentifierOnLoadingCompletion(const std::string& identifier, LoadingCompletion completion) {
    // The cached path calls the completion without a null check, so it must be set here, unlike in
    // the load below.
    KQ_ASSERT(completion);
    const auto cached = storeDataByType_.find(identifier);
    if (cached != storeDataByType_.end() && !cached->second.empty()) return completion(cached->second, nullptr);
    _loadAppsInfoFromStoreForIdentifierOnLoadingCompletion(identifier, std::move(completion));
}

void QVStoreDataProvider::_loadAppsInfoFromStoreForIdentifierOnLoadingCompletion(const std::string& identifier,
                                                                                 LoadingCompletion completion) {
    std::vector<int64_t> list;
    if (storeItemIdsByType_)
        if (auto found = storeItemIdsByType_->find(identifier); found != storeItemIdsByType_->end()) list = found->second;
    // An unknown identifier has an empty list and leaves here too: no records and no error, at
    // once. Three identifiers are the fewest that start a lookup.
    if (list.size() <= 2) {
        if (completion) completion({}, nullptr);
        return;
    }
    if (!QVStoreLibraryHasClass(KQStoreLookupRequestClassName)) {
        // No store to ask: answered like a failed lookup.
        const auto cached = storeDataByType_.find(identifier);
        if (completion)
            completion(cached != storeDataByType_.end() ? cached->second : StoreRecords{},
                       KQError::errorWithDomain(KQStoreServicesErrorDomain, KQStoreServicesErrorLibraryUnavailable));
        return;
    }
    if (auto waiting = isRequestingAppsForType_.find(identifier); waiting != isRequestingAppsForType_.end()) {
        if (completion) waiting->second.push_back(std::move(completion));
        return;
    }
    // The entry is created after the early exits because only finishLookup erases it; one left
    // behind would keep later callers waiting for good. Its presence alone marks the lookup, so it
    // is made even without a completion.
    auto& waiting = isRequestingAppsForType_[identifier];
    if (completion) waiting.push_back(std::move(completion));
    KQLogInfo(XJLogQuillmere(), "Loading %lu apps from the store", list.size());

    auto request = KQStoreLookupRequest::init();
    request->setItemIdentifiers(list);
    request->setValueForRequestParameter("2", KQStoreLookupParameterProtocolVersion);
    request->setKeyProfile(KQStoreLookupKeyProfileCompact);
    request->setResultFilters(0xffff);
    request->setPersonalizationStyle(2);
    // The block holds the provider until the answer arrives, so the waiting completions can still
    // be called if all other owners let go. The list is copied, so results are ordered by what was
    // asked even if the table changes meanwhile.
    auto self = std::static_pointer_cast<QVStoreDataProvider>(shared_from_this());
    request->startWithLookupBlock([self, identifier, list](std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef error) {
        KQQueue::main()->async([self, identifier, list, response, error] { self->finishLookup(identifier, list, response, error); });
    });
}

void QVStoreDataProvider::finishLookup(const std::string& identifier, const std::vector<int64_t>& list,
                                       std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef error) {
    // The completions are moved out and the entry erased before any of them runs. One that asks
    // again then hits the cache or starts a new lookup, instead of growing the vector being
    // walked.
    std::vector<LoadingCompletion> waiting;
    if (auto found = isRequestingAppsForType_.find(identifier); found != isRequestingAppsForType_.end()) {
        waiting = std::move(found->second);
        isRequestingAppsForType_.erase(found);
    }
    const auto answer = [&](const StoreRecords& records, KQErrorRef answerError) {
        for (const auto& completion : waiting) completion(records, answerError);
    };
    if (error) {
        KQLogError(XJLogDefault(), "%@ failed with error %@", "_loadAppsInfoFromStoreForIdentifier:onLoadingCompletion:", error);
        const auto cached = storeDataByType_.find(identifier);
        return answer(cached != storeDataByType_.end() ? cached->second : StoreRecords{}, error);
    }
    // Nothing is written to the cache here, so an empty answer does not stop a later request from
    // asking the store again.
    if (!response || response->allItems().empty()) return answer({}, nullptr);

    const auto& items = response->allItems();
    // This runs parallel to items, which lets the positions in order index items below.
    std::vector<int64_t> identifiers;
    for (const auto& item : items) identifiers.push_back(item->storeItemIdentifier());
    const auto order = _matchOrderOfStoreResultsWithStoreItemIDList(identifiers, list);
    KQLogInfo(XJLogQuillmere(), "Received %lu apps from the store", order.size());
    StoreRecords records;
    for (size_t index : order) {
        KQDictionary record = items[index]->lookupDictionary();
        // The installed state is read once, when the record is built; a later install or removal
        // does not show until another lookup replaces the cached record.
        if (KQApplicationLauncher::isApplicationInstalled(items[index]->bundleIdentifier()))
            record.set(QVAppTableViewCellIsInstalledKey, true);
        records.push_back(std::move(record));
    }
    // The cache is filled first, then the notification is posted, then the completions run, so an
    // observer or completion that asks the provider again finds the records. The completions get
    // the local copy, which changes to the cache cannot touch.
    storeDataByType_[identifier] = records;
    KQArray posted;
    for (const auto& record : records) posted.add(record);
    KQNotificationCenter::defaultCenter().postNotificationName(
        QVStoreDataProviderReceivedStoreDataNotification, nullptr,
        KQDictionary{{QVStoreDataProviderTypeIdentifierKey, identifier}, {QVStoreDataProviderStoreDataKey, posted}});
    answer(records, nullptr);
}
