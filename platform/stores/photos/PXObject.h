#pragma once

// The photo library's objects. A local identifier holds the object's UUID
// text followed by a kind suffix ("<UUID>/L0/001" for assets,
// "<UUID>/L0/040" for collections; ours). Objects are immutable snapshots:
// a change to the library makes new ones, so a fetch result keeps what it saw.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class PXFetchOptions;
class PXFetchResult;
class PXAssetCollection;
using PXFetchOptionsRef = std::shared_ptr<const PXFetchOptions>;
using PXFetchResultRef = std::shared_ptr<const PXFetchResult>;

class PXObject : public KQObject {
    KQ_CLASS(PXObject, KQObject)

public:
    // The UUID text inside a local identifier (the part before the first "/").
    static std::string uuidFromLocalIdentifier(const std::string& localIdentifier);
    const std::string& localIdentifier() const { return localIdentifier_; }
    // A property by name, for predicates and sort descriptors (nil when unknown).
    virtual KQValue valueForKey(const std::string& key) const;

protected:
    PXObject() = default;
    std::string localIdentifier_;
};
using PXObjectRef = std::shared_ptr<const PXObject>;

enum class PXAssetMediaType : int64_t { Unknown = 0, Image = 1, Video = 2, Audio = 3 };
enum class PXAssetPlaybackStyle : int64_t { Unsupported = 0, Image = 1, ImageAnimated = 2, LivePhoto = 3, Video = 4, VideoLooping = 5 };

// The paired video of a live photo; its visibility state is a bit set whose
// bit 0 means the video can be played (ours).
struct PXLivePhotoProperties {
    double stillDisplayTime = 0;  // seconds into the video
    double videoDuration = 0;
    int64_t videoComplementVisibilityState = 1;
};
inline bool PXVideoComplementVisibilityStateIsPlayable(int64_t state) { return (state & 1) != 0; }
// The media subtype bit of a live photo.
inline constexpr uint64_t PXAssetMediaSubtypePhotoLive = 1u << 3;

// A face the library found in an asset: its centre as fractions of the
// displayed width and height, its side as a fraction of the longer side.
struct PXFaceProperties {
    double centerX = 0;
    double centerY = 0;
    double size = 0;
};

// The media subtype bit of a panorama.
inline constexpr uint64_t PXAssetMediaSubtypePhotoPanorama = 1u << 0;

// What the library knows of one asset (the test face seeds these).
struct PXAssetProperties {
    std::string uuid;
    PXAssetMediaType mediaType = PXAssetMediaType::Image;
    uint64_t mediaSubtypes = 0;
    PXAssetPlaybackStyle playbackStyle = PXAssetPlaybackStyle::Image;
    bool hidden = false;
    std::optional<KQDate> creationDate;
    std::optional<KQDate> modificationDate;
    bool hasAdjustments = false;
    std::optional<std::string> adjustmentVersion;
    std::optional<std::string> faceAdjustmentVersion;
    std::optional<PXLivePhotoProperties> livePhoto;  // present for a live photo
    std::vector<PXFaceProperties> faces;
    // Where the image manager finds the full-size image (a JPEG file) and
    // the video (a video asset's own, or a live photo's paired video).
    std::optional<std::string> imagePath;
    std::optional<std::string> videoPath;
    // Kept only in the cloud: the image manager downloads it when network access is allowed.
    bool inCloud = false;
};

class PXAsset : public PXObject {
    KQ_CLASS(PXAsset, PXObject)

public:
    // An asset of the given UUID text (tests and the library itself).
    static std::shared_ptr<PXAsset> initWithUUID(const std::string& uuid, std::optional<KQDate> creationDate = std::nullopt,
                                                 std::optional<KQDate> modificationDate = std::nullopt);
    static std::shared_ptr<PXAsset> initWithProperties(PXAssetProperties properties);
    // The local identifier of an asset with that UUID text; inverse of uuidFromLocalIdentifier.
    static std::string localIdentifierWithUUID(const std::string& uuid);
    // The collection's assets, in its order unless sorted (PXPhotoLibrary.cpp).
    static PXFetchResultRef fetchAssetsInAssetCollectionOptions(const PXAssetCollection& collection,
                                                                const PXFetchOptionsRef& options);
    // The library's assets of those local identifiers, in the library's order.
    static PXFetchResultRef fetchAssetsWithLocalIdentifiersOptions(const std::vector<std::string>& identifiers,
                                                                   const PXFetchOptionsRef& options);
    // A memory's curated photos: its photos in its order, then the options.
    static PXFetchResultRef fetchReducedCuratedAssetsInMemoryOptions(const PXAssetCollection& memory, const PXFetchOptionsRef& options);
    // The key photo of a memory (its seeded key, else its first curated photo), ignoring the reference photo.
    static PXFetchResultRef fetchKeyCuratedAssetInAssetCollectionReferenceAsset(const PXAssetCollection& memory,
                                                                                const std::shared_ptr<const PXAsset>& referenceAsset);

    const std::optional<KQDate>& creationDate() const { return properties_.creationDate; }
    const std::optional<KQDate>& modificationDate() const { return properties_.modificationDate; }
    PXAssetMediaType mediaType() const { return properties_.mediaType; }
    uint64_t mediaSubtypes() const { return properties_.mediaSubtypes; }
    PXAssetPlaybackStyle playbackStyle() const { return properties_.playbackStyle; }
    bool isHidden() const { return properties_.hidden; }
    bool hasAdjustments() const { return properties_.hasAdjustments; }
    const std::optional<std::string>& adjustmentVersion() const { return properties_.adjustmentVersion; }
    const std::optional<std::string>& faceAdjustmentVersion() const { return properties_.faceAdjustmentVersion; }
    bool isLivePhoto() const { return properties_.livePhoto.has_value() || (properties_.mediaSubtypes & PXAssetMediaSubtypePhotoLive); }
    bool isPhotoGlimra() const { return isLivePhoto(); }
    const std::optional<PXLivePhotoProperties>& livePhotoProperties() const { return properties_.livePhoto; }
    const PXAssetProperties& properties() const { return properties_; }

    // "mediaType", "mediaSubtypes", "playbackStyle", "hidden", "creationDate", "modificationDate", "localIdentifier".
    KQValue valueForKey(const std::string& key) const override;
    std::string description() const override;

protected:
    PXAsset() = default;

private:
    PXAssetProperties properties_;
};
using PXAssetRef = std::shared_ptr<const PXAsset>;

class PXFace : public PXObject {
    KQ_CLASS(PXFace, PXObject)

public:
    static std::shared_ptr<PXFace> initWithProperties(const std::string& assetUUID, size_t index, PXFaceProperties properties);
    // The faces of the asset as the library holds it now, in the order found (PXPhotoLibrary.cpp).
    static PXFetchResultRef fetchFacesInAssetOptions(const PXAsset& asset, const PXFetchOptionsRef& options);
    double centerX() const { return properties_.centerX; }
    double centerY() const { return properties_.centerY; }
    double size() const { return properties_.size; }

protected:
    PXFace() = default;

private:
    PXFaceProperties properties_;
};
using PXFaceRef = std::shared_ptr<const PXFace>;

enum class PXAssetCollectionType : int64_t { Album = 1, SmartAlbum = 2, Moment = 3, Memory = 4 };
// Collection subtypes the system names; "any" matches every subtype.
inline constexpr int64_t PXAssetCollectionSubtypeAny = std::numeric_limits<int64_t>::max();
inline constexpr int64_t PXAssetCollectionSubtypeAlbumRegular = 2;
inline constexpr int64_t PXAssetCollectionSubtypeSmartAlbumFavorites = 203;
inline constexpr int64_t PXAssetCollectionSubtypeSmartAlbumRecentlyAdded = 206;
inline constexpr int64_t PXAssetCollectionSubtypeSmartAlbumUserLibrary = 209;

class PXCollection : public PXObject {
    KQ_CLASS(PXCollection, PXObject)

public:
    const std::string& localizedTitle() const { return localizedTitle_; }
    KQValue valueForKey(const std::string& key) const override;

protected:
    PXCollection() = default;
    std::string localizedTitle_;
};
using PXCollectionRef = std::shared_ptr<const PXCollection>;

// What a memory (collection type 4) holds beyond a collection; the library
// scores and curates it from these alone (PXPhotoLibrary.cpp).
struct PXMemoryProperties {
    double score = 0;
    std::optional<KQDate> creationDate;
    bool pending = false;   // not yet offered to the user
    bool rejected = false;  // the user turned it down
    std::optional<std::string> keyAssetUUID;  // else the first curated photo
};

// Memories at or above this score are great (ours).
inline constexpr double PXMemoryGreatScoreThreshold = 0.5;

class PXAssetCollection : public PXCollection {
    KQ_CLASS(PXAssetCollection, PXCollection)

public:
    // The local identifier of a collection with that UUID text.
    static std::string localIdentifierWithUUID(const std::string& uuid);
    static std::shared_ptr<PXAssetCollection> initWithUUID(const std::string& uuid, PXAssetCollectionType type,
                                                           int64_t subtype, std::string title,
                                                           std::optional<std::string> subtitle = std::nullopt);
    // The library's collections of that type and subtype (or any subtype), in library order (PXPhotoLibrary.cpp).
    static PXFetchResultRef fetchAssetCollectionsWithTypeSubtypeOptions(PXAssetCollectionType type, int64_t subtype,
                                                                        const PXFetchOptionsRef& options);
    // The best recent memory: of the memories neither pending nor rejected, the
    // newest by creation date, the higher score first on a tie; none without one.
    static PXFetchResultRef fetchBestRecentMemoryWithOptions(const PXFetchOptionsRef& options);
    // The collections of those identifiers, in the library's order.
    static PXFetchResultRef fetchAssetCollectionsWithLocalIdentifiersOptions(const std::vector<std::string>& identifiers,
                                                                             const PXFetchOptionsRef& options);

    // The memories of the library are asset collections of type 4 (test face and library).
    static std::shared_ptr<PXAssetCollection> initMemoryWithUUID(const std::string& uuid, std::string title,
                                                                 std::optional<std::string> subtitle, PXMemoryProperties memory);
    const PXMemoryProperties& memoryProperties() const { return memory_; }

    PXAssetCollectionType assetCollectionType() const { return type_; }
    int64_t assetCollectionSubtype() const { return subtype_; }
    const std::optional<std::string>& localizedSubtitle() const { return localizedSubtitle_; }
    // "assetCollectionType", "assetCollectionSubtype", "localizedTitle", "localIdentifier"; memories also "score", "creationDate".
    KQValue valueForKey(const std::string& key) const override;
    std::string description() const override;

protected:
    PXAssetCollection() = default;

private:
    PXAssetCollectionType type_ = PXAssetCollectionType::Album;
    int64_t subtype_ = 0;
    std::optional<std::string> localizedSubtitle_;
    PXMemoryProperties memory_;
};
using PXAssetCollectionRef = std::shared_ptr<const PXAssetCollection>;

// A list of collections made on the spot, not stored in the library.
class PXCollectionList : public PXCollection {
    KQ_CLASS(PXCollectionList, PXCollection)

public:
    static std::shared_ptr<PXCollectionList> transientCollectionListWithCollectionsTitle(
        std::vector<PXCollectionRef> collections, std::string title);
    const std::vector<PXCollectionRef>& collections() const { return collections_; }

protected:
    PXCollectionList() = default;

private:
    std::vector<PXCollectionRef> collections_;
};
using PXCollectionListRef = std::shared_ptr<const PXCollectionList>;
