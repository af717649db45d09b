#include "companion/internal/ZEBInternalUserStudyAssetManager.h"

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

std::shared_ptr<KQBundle> ZEBInternalUserStudyAssetManager::detailBundle() {
    return KQBundle::bundleWithPath(KQRoot::resolve(ZEBInternalUserStudyBundlePath));
}

std::optional<KQDictionary> ZEBInternalUserStudyAssetManager::sparwellDetailInfo() {
    auto bundle = detailBundle();
    if (!bundle) return std::nullopt;
    auto file = bundle->pathForResource("SparwellDetail", "plist");
    if (!file) return std::nullopt;
    const KQValue value = KQPlist::read(*file);
    if (!value.isDictionary()) return std::nullopt;
    return value.dictionaryValue();
}

std::optional<std::string> ZEBInternalUserStudyAssetManager::path() {
    auto info = sparwellDetailInfo();
    if (!info || !(*info)["path"].isString()) return std::nullopt;
    return (*info)["path"].stringValue();
}

std::optional<std::string> ZEBInternalUserStudyAssetManager::filePath() {
    auto p = path();
    if (!p) return std::nullopt;
    return "file://" + *p;
}
