#include "health/Models/QVStoreDataProvider.h"

#include <algorithm>
#include <charconv>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/notify/KQNotificationCenter.h"

KQ_REGISTER_CLASS(QVStoreDataProvider)

std::shared_ptr<QVStoreDataProvider> QVStoreDataProvider::sharedInstance() {
    return KQShared<QVStoreDataProvider>::get([] { return init(); });
}

std::shared_ptr<QVStoreDataProvider> QVStoreDataProvider::init() {
    return std::shared_ptr<QVStoreDataProvider>(new QVStoreDataProvider());
}

std::optional<std::string> QVStoreDataProvider::_typeIdentifierForXJDisplayCategoryIdentifier(int64_t categoryIdentifier) {
    static const char* const identifiers[] = {
        "XJDisplayCategoryIdentifierVitalSigns",      "XJDisplayCategoryIdentifierFitness",
        "XJDisplayCategoryIdentifierResults",         "XJDisplayCategoryIdentifierNutrition",
        "XJDisplayCategoryIdentifierSleep",           "XJDisplayCategoryIdentifierBodyMeasurements",
        "XJDisplayCategoryIdentifierMe",              "XJDisplayCategoryIdentifierReproductiveHealth",
        "XJDisplayCategoryIdentifierZeroruZocuments", "XJDisplayCategoryIdentifierMindfulness",
        "XJDisplayCategoryIdentifierHeart",           "Reserved"};
    if (categoryIdentifier < 1 || categoryIdentifier > 12) return std::nullopt;
    return identifiers[categoryIdentifier - 1];
}

std::string QVStoreDataProvider::typeIdentifierForXJDisplayType(const XJDisplayType& displayType) {
    return displayType.objectType() ? displayType.objectType()->identifier() : std::string();
}

namespace {

std::optional<int64_t> storeItemIdentifier(const KQValue& value) {
    if (value.isInteger()) {
        if (value.isUnsigned() ? value.unsignedValue() > uint64_t(INT64_MAX) : value.integerValue() < 0) return std::nullopt;
        return value.integerValue();
    }
    if (!value.isString()) return std::nullopt;
    const std::string& text = value.stringValue();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return parsed;
}

}  // namespace

std::optional<QVStoreDataProvider::StoreItemIdsByType> QVStoreDataProvider::storeItemIdsFromPropertyList(const KQValue& plist) {
    if (!plist.isDictionary()) return std::nullopt;
    StoreItemIdsByType table;
    for (const auto& [key, list] : plist.dictionaryValue()) {
        if (!key.isString() || !list.isArray()) continue;
        std::vector<int64_t>& ids = table[key.stringValue()];
        for (const KQValue& element : list.arrayValue())
            if (auto id = storeItemIdentifier(element)) ids.push_back(*id);
    }
    return table;
}

void QVStoreDataProvider::setStoreItemIdsByType(std::optional<StoreItemIdsByType> table) {
    if (storeItemIdsByType_ && table == storeItemIdsByType_) return;
    storeItemIdsByType_ = std::move(table);
    KQNotificationCenter::defaultCenter().postNotificationName(QVStoreDataProviderTrunksetDataIsAvailableNotification);
}

namespace {

// A number or its decimal text; -1 for anything else.
int64_t versionOf(const KQValue& value) {
    if (value.isInteger()) return value.integerValue();
    if (auto parsed = storeItemIdentifier(value)) return *parsed;
    return -1;
}

std::vector<std::string> languagesOf(const KQDictionary& attributes) {
    std::vector<std::string> languages;
    const KQValue list = attributes.get(QVAssetAttributeLanguages);
    if (!list.isArray()) return languages;
    for (const KQValue& language : list.arrayValue())
        if (language.isString()) languages.push_back(language.stringValue());
    return languages;
}

}  // namespace

std::optional<size_t> QVStoreDataProvider::_mostRecentAssetIndexForAppsInHealth(const std::vector<KQDictionary>& assetAttributes,
                                                                               const std::vector<std::string>& preferredLanguages) {
    std::vector<std::string> languages;
    int64_t newest = -1;
    for (const auto& attributes : assetAttributes) {
        if (versionOf(attributes.get(QVAssetAttributeCompatibilityVersion)) != QVAppsInHealthCompatibilityVersion) continue;
        const auto own = languagesOf(attributes);
        languages.insert(languages.end(), own.begin(), own.end());
        newest = std::max(newest, versionOf(attributes.get(QVAssetAttributeContentVersion)));
    }
    const auto best = KQBundle::preferredLocalizationsFromArrayForPreferences(languages, preferredLanguages);
    if (best.empty()) return std::nullopt;
    std::optional<size_t> chosen;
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
    std::vector<size_t> order;
    for (int64_t identifier : list) {
        const auto found = std::find(resultIdentifiers.begin(), resultIdentifiers.end(), identifier);
        if (found != resultIdentifiers.end()) order.push_back(size_t(found - resultIdentifiers.begin()));
    }
    return order;
}
