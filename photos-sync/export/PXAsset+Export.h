#pragma once

// Watch-size export of one photo-library asset into the daemon's private
// temporary directory: a still image becomes "<UUID>.jpg", a live photo the
// archive "<UUID>.lvx" ({1: the JPEG, 9: the re-encoded paired video}), each
// with the metadata dictionary the file message carries. The legacy side
// uses the two watch-resize operations. Handlers run on the queues of the
// services that finish each step, never on the caller's.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/stores/photos/PXObject.h"

inline constexpr const char ZIVAErrorDomain[] = "VeskaPhotosErrorDomain";
enum class ZIVAErrorCode : int64_t {
    UnsupportedMediaType = 0,
    FaceMetadataFailed = 1,
    NoExportSession = 21858342,
};

// Keys of an exported file's metadata.
inline constexpr const char ZIVAExportUUIDKey[] = "uuid";
inline constexpr const char ZIVAExportMediaTypeKey[] = "mt";
inline constexpr const char ZIVAExportMediaSubtypesKey[] = "ms";
inline constexpr const char ZIVAExportCreationDateKey[] = "cd";
inline constexpr const char ZIVAExportModificationDateKey[] = "md";
inline constexpr const char ZIVAExportStillDisplayTimeKey[] = "sdt";
inline constexpr const char ZIVAExportVideoDurationKey[] = "vd";
inline constexpr const char ZIVAExportVideoIsPlayableKey[] = "ivp";
// Keys of the live photo archive: the library's resource types of a photo and a paired video.
inline constexpr int64_t ZIVALivePhotoArchivePhotoKey = 1;
inline constexpr int64_t ZIVALivePhotoArchiveVideoKey = 9;

using ZIVADeviceRef = std::shared_ptr<const VXDevice>;
using ZIVAExportHandler = std::function<void(const std::optional<KQURL>& url, const KQDictionary& metadata, const KQErrorRef& error)>;
using ZIVAErrorHandler = std::function<void(const KQErrorRef& error)>;
using ZIVADataHandler = std::function<void(const std::optional<KQData>& data, const KQErrorRef& error)>;

// ---- the daemon's private temporary directory

// "<root>/tmp/zivacompaniond": where every exported and part file is made.
std::string ZIVATemporaryDirectory();
// Makes the directory (mode 0700, no link followed) and empties it; false when it cannot be made safely.
bool ZIVAPrepareTemporaryDirectory();
// Writes a new file (mode 0600) in place of whatever entry has that path, never through a link.
bool ZIVAWriteNewFile(const std::string& path, const KQData& data, KQErrorRef* error);

// The longer side a still image may have on that watch (none: 768); doubled for a panorama.
double ZIVAWatchImageSizeLimit(const ZIVADeviceRef& device, uint64_t mediaSubtypes);
// Re-encoded at quality 0.8 within the limit (a limit of 0 is none); the
// input when re-encoding makes it larger; none when it does not decode.
std::optional<KQData> ZIVAResizeImageDataForWatch(const KQData& data, double limit);

// ---- PXAsset(Export)
void PXAssetZivaExportForDeviceWithCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device, ZIVAExportHandler handler);
void PXAsset_zivaExportPhotoForDeviceToURLCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device, const KQURL& url,
                                                            ZIVAErrorHandler handler);
void PXAsset_zivaExportPhotoDataForDevice(const PXAssetRef& asset, const ZIVADeviceRef& device,
                                                               ZIVADataHandler handler);
void PXAsset_zivaExportPairedVideoForDeviceToURLCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device,
                                                                  const KQURL& url, ZIVAErrorHandler handler);
void PXAsset_zivaExportLivePhotoForDeviceToURLCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device, const KQURL& url,
                                                                ZIVAErrorHandler handler);
// Parts: resource-type number → part file URL.
void PXAsset_zivaArchiveLivePhotoWithDictionaryToURLCompletionHandler(const std::vector<std::pair<int64_t, KQURL>>& parts,
                                                                       const KQURL& url, ZIVAErrorHandler handler);

// ---- PXAsset(WatchResize)
void PXAssetFetchJPEGForWatchWithCompletion(const PXAssetRef& asset, ZIVADataHandler handler);
void PXAssetFetchGlimraForWatchToPathCompletion(const PXAssetRef& asset, const std::string& path,
                                                std::function<void(const KQURL& url, const KQErrorRef& error)> handler);
