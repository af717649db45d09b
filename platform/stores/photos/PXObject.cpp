#include "platform/stores/photos/PXObject.h"

KQ_REGISTER_CLASS(PXAsset)

namespace {
constexpr const char kAssetSuffix[] = "/L0/001";
}

std::string PXObject::uuidFromLocalIdentifier(const std::string& localIdentifier) {
    return localIdentifier.substr(0, localIdentifier.find('/'));
}

std::shared_ptr<PXAsset> PXAsset::initWithUUID(const std::string& uuid, std::optional<KQDate> creationDate,
                                               std::optional<KQDate> modificationDate) {
    auto asset = std::shared_ptr<PXAsset>(new PXAsset());
    asset->localIdentifier_ = localIdentifierWithUUID(uuid);
    asset->creationDate_ = creationDate;
    asset->modificationDate_ = modificationDate;
    return asset;
}

std::string PXAsset::localIdentifierWithUUID(const std::string& uuid) { return uuid + kAssetSuffix; }
