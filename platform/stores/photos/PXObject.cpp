/*
 * Builds the library's object snapshots and answers their properties by name. The factories
 * compose the local identifier from a UUID and a kind suffix, then fill in the rest before handing
 * the object out. A valueForKey call goes from the most derived class towards PXObject, each level
 * answering its own keys and passing on the others, and an unknown name ends as an empty value.
 * Predicates and sort descriptors read objects through these names, so renaming a key changes what
 * fetches find.
 */
#include "platform/stores/photos/PXObject.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"

KQ_REGISTER_CLASS(PXAsset)
KQ_REGISTER_CLASS(PXAssetCollection)
KQ_REGISTER_CLASS(PXCollectionList)
KQ_REGISTER_CLASS(PXFace)

namespace {
// Each suffix must begin with a slash, because uuidFromLocalIdentifier cuts at the first one.
constexpr const char kAssetSuffix[] = "/L0/001";
constexpr const char kCollectionSuffix[] = "/L0/040";
}  // namespace

std::string PXObject::uuidFromLocalIdentifier(const std::string& localIdentifier) {
    // "ABC/L0/001" gives "ABC". Text without a slash comes back whole, since find then returns
    // npos and substr takes everything, so a bare UUID is accepted too.
    return localIdentifier.substr(0, localIdentifier.find('/'));
}

KQValue PXObject::valueForKey(const std::string& key) const {
    if (key == "localIdentifier") return localIdentifier_;
    return {};
}

std::shared_ptr<PXAsset> PXAsset::initWithUUID(const std::string& uuid, std::optional<KQDate> creationDate,
                                               std::optional<KQDate> modificationDate) {
    PXAssetProperties properties;
    properties.uuid = uuid;
    properties.creationDate = creationDate;
    properties.modificationDate = modificationDate;
    return initWithProperties(std::move(properties));
}

std::shared_ptr<PXAsset> PXAsset::initWithProperties(PXAssetProperties properties) {
    auto asset = std::shared_ptr<PXAsset>(new PXAsset());
    // The identifier is built before the properties are moved away; in the other order the UUID
    // could already be gone.
    asset->localIdentifier_ = localIdentifierWithUUID(properties.uuid);
    asset->properties_ = std::move(properties);
    return asset;
}

std::string PXAsset::localIdentifierWithUUID(const std::string& uuid) { return uuid + kAssetSuffix; }

std::shared_ptr<PXFace> PXFace::initWithProperties(const std::string& assetUUID, size_t index, PXFaceProperties properties) {
    auto face = std::shared_ptr<PXFace>(new PXFace());
    // The index keeps the faces of one asset apart: face 2 of asset "ABC" is "ABC-F2/L0/050".
    // Cutting that at the slash gives "ABC-F2", not the asset's UUID.
    face->localIdentifier_ = KQFormat("%@-F%lu/L0/050", assetUUID, static_cast<unsigned long>(index));
    face->properties_ = properties;
    return face;
}

KQValue PXAsset::valueForKey(const std::string& key) const {
    // Enumerations are answered as their numbers, so a predicate for videos compares mediaType
    // with 2.
    if (key == "mediaType") return static_cast<int64_t>(properties_.mediaType);
    if (key == "mediaSubtypes") return properties_.mediaSubtypes;
    if (key == "playbackStyle") return static_cast<int64_t>(properties_.playbackStyle);
    if (key == "hidden") return properties_.hidden;
    // A missing date becomes an empty value, the same answer as for an unknown key.
    if (key == "creationDate") return properties_.creationDate ? KQValue(*properties_.creationDate) : KQValue();
    if (key == "modificationDate") return properties_.modificationDate ? KQValue(*properties_.modificationDate) : KQValue();
    return PXObject::valueForKey(key);
}

std::string PXAsset::description() const { return KQFormat("<PXAsset %@ mediaType=%ld>", localIdentifier_, static_cast<long>(properties_.mediaType)); }

KQValue PXCollection::valueForKey(const std::string& key) const {
    if (key == "localizedTitle") return localizedTitle_;
    return PXObject::valueForKey(key);
}

std::string PXAssetCollection::localIdentifierWithUUID(const std::string& uuid) { return uuid + kCollectionSuffix; }

std::shared_ptr<PXAssetCollection> PXAssetCollection::initWithUUID(const std::string& uuid, PXAssetCollectionType type,
                                                                   int64_t subtype, std::string title,
                                                                   std::optional<std::string> subtitle) {
    auto collection = std::shared_ptr<PXAssetCollection>(new PXAssetCollection());
    collection->localIdentifier_ = localIdentifierWithUUID(uuid);
    collection->type_ = type;
    collection->subtype_ = subtype;
    collection->localizedTitle_ = std::move(title);
    collection->localizedSubtitle_ = std::move(subtitle);
    return collection;
}

std::shared_ptr<PXAssetCollection> PXAssetCollection::initMemoryWithUUID(const std::string& uuid, std::string title,
                                                                         std::optional<std::string> subtitle, PXMemoryProperties memory) {
    // A memory is an ordinary collection of type Memory with subtype 0; the type is what makes
    // valueForKey answer from the memory properties.
    auto collection = initWithUUID(uuid, PXAssetCollectionType::Memory, 0, std::move(title), std::move(subtitle));
    collection->memory_ = std::move(memory);
    return collection;
}

KQValue PXAssetCollection::valueForKey(const std::string& key) const {
    // Only memories answer these two keys. An album asked for "score" falls through to the base
    // classes and gives an empty value, not 0.
    if (type_ == PXAssetCollectionType::Memory) {
        if (key == "score") return memory_.score;
        if (key == "creationDate") return memory_.creationDate ? KQValue(*memory_.creationDate) : KQValue();
    }
    if (key == "assetCollectionType") return static_cast<int64_t>(type_);
    if (key == "assetCollectionSubtype") return subtype_;
    return PXCollection::valueForKey(key);
}

std::string PXAssetCollection::description() const {
    return KQFormat("<PXAssetCollection %@ \"%@\" type=%ld subtype=%ld>", localIdentifier_, localizedTitle_,
                    static_cast<long>(type_), static_cast<long>(subtype_));
}

std::shared_ptr<PXCollectionList> PXCollectionList::transientCollectionListWithCollectionsTitle(
    std::vector<PXCollectionRef> collections, std::string title) {
    auto list = std::shared_ptr<PXCollectionList>(new PXCollectionList());
    // The UUID is random, so two lists made from the same collections have different identifiers
    // and do not match when compared by them.
    list->localIdentifier_ = KQUUID::random().UUIDString() + "/L0/010";
    list->localizedTitle_ = std::move(title);
    list->collections_ = std::move(collections);
    return list;
}
