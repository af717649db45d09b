#include "health/Models/QVStoreDataProvider.h"

#include <charconv>

#include "platform/core/KQShared.h"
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
