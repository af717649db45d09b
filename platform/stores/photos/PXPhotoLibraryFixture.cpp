/*
 * Fills a library state from a property list on disk. It first settles the folder, bringing over
 * files from the older layout, then reads the list and appends its assets and after them its
 * collections. Entries without a UUID are skipped one by one, while a root that is not a
 * dictionary ends the load before the state is touched.
 */
#include "platform/stores/photos/PXPhotoLibraryFixture.h"

#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"

namespace {

KQ_LOG_HANDLE(fixtureLog, "com.kq.photos", "fixture")

std::optional<std::string> fileBeside(const std::string& folder, const KQValue& name) {
    // A missing name is no error and is not logged. A refused one is logged and leaves the path
    // unset, but the asset is still loaded.
    if (!name.isString()) return std::nullopt;
    auto path = KQRoot::joinConfined(folder, name.stringValue());
    if (!path) KQLogError(fixtureLog(), "Refusing the library file name %@", name.stringValue());
    return path;
}

std::optional<KQDate> dateOf(const KQValue& value) {
    // Absence is kept apart from any real date, which the choice of the newest memory and other
    // readers of optional dates can test.
    if (value.isDate()) return value.dateValue();
    return std::nullopt;
}

std::optional<std::string> stringOf(const KQValue& value) {
    if (value.isString()) return value.stringValue();
    return std::nullopt;
}

}  // namespace

bool PXPhotoLibraryLoadFixture(PXLibraryState& state) {
    const std::string path = KQRoot::resolve(PXPhotoLibraryFixturePath);
    // An older layout kept the library, with its images, in another media folder.
    const std::string folder = KQRoot::moveOlderLayoutOnce(
        path.substr(0, path.find_last_of('/')),
        {KQRoot::resolve("/var/owner/Media"), 2, [](const std::string& name) { return name == "Library.plist"; }, 1});
    KQErrorRef error;
    KQValue root = KQPlist::read(path, &error);
    // An unreadable file and a list of the wrong shape both end here.
    if (!root.isDictionary()) return false;
    for (const KQValue& item : root.dictionaryValue().get("Assets").arrayValue()) {
        KQDictionary a = item.dictionaryValue();
        PXAssetProperties p;
        p.uuid = a.get("UUID").stringValue();
        // The UUID is the key for lookups and collection lists, so an asset without one could not
        // be reached.
        if (p.uuid.empty()) continue;
        // Without a number the asset counts as an image (1).
        p.mediaType = static_cast<PXAssetMediaType>(a.get("MediaType").isNumber() ? a.get("MediaType").integerValue() : 1);
        p.mediaSubtypes = a.get("MediaSubtypes").unsignedValue();
        // The live bit is tested before the media type, so it wins whatever the type says. Without
        // it, type 2 plays as video and anything else shows as an image.
        p.playbackStyle = (p.mediaSubtypes & PXAssetMediaSubtypePhotoLive) ? PXAssetPlaybackStyle::LivePhoto
                          : p.mediaType == PXAssetMediaType::Video             ? PXAssetPlaybackStyle::Video
                                                                               : PXAssetPlaybackStyle::Image;
        p.creationDate = dateOf(a.get("CreationDate"));
        p.modificationDate = dateOf(a.get("ModificationDate"));
        p.hasAdjustments = a.get("HasAdjustments").boolValue();
        p.adjustmentVersion = stringOf(a.get("AdjustmentVersion"));
        p.faceAdjustmentVersion = stringOf(a.get("FaceAdjustmentVersion"));
        if (a.get("LivePhoto").isDictionary()) {
            KQDictionary l = a.get("LivePhoto").dictionaryValue();
            // The state defaults to 1 only when it is missing; a written 0 stays 0.
            p.livePhoto = PXLivePhotoProperties{l.get("StillDisplayTime").doubleValue(), l.get("VideoDuration").doubleValue(),
                                                l.get("VisibilityState").isNumber() ? l.get("VisibilityState").integerValue() : 1};
        }
        for (const KQValue& f : a.get("Faces").arrayValue()) {
            KQDictionary face = f.dictionaryValue();
            p.faces.push_back({face.get("CenterX").doubleValue(), face.get("CenterY").doubleValue(), face.get("Size").doubleValue()});
        }
        p.imagePath = fileBeside(folder, a.get("Image"));
        p.videoPath = fileBeside(folder, a.get("Video"));
        state.assets.push_back(PXAsset::initWithProperties(std::move(p)));
    }
    for (const KQValue& item : root.dictionaryValue().get("Collections").arrayValue()) {
        KQDictionary c = item.dictionaryValue();
        if (c.get("UUID").stringValue().empty()) continue;
        PXLibraryState::Collection entry;
        entry.collection = PXAssetCollection::initWithUUID(c.get("UUID").stringValue(),
                                                           static_cast<PXAssetCollectionType>(c.get("Type").integerValue()),
                                                           c.get("Subtype").integerValue(), c.get("Title").stringValue());
        // These are not checked against the assets loaded above; a UUID with no asset is skipped
        // when the collection is fetched.
        for (const KQValue& uuid : c.get("Assets").arrayValue()) entry.assetUUIDs.push_back(uuid.stringValue());
        state.collections.push_back(std::move(entry));
    }
    KQLogDefault(fixtureLog(), "Loaded %lu assets and %lu collections", static_cast<unsigned long>(state.assets.size()),
                 static_cast<unsigned long>(state.collections.size()));
    return true;
}
