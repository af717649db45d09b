/*
 * Fetches a photo-library asset, re-encodes it for the watch and leaves a file in the private
 * temporary directory, with a metadata dictionary beside it.
 * PXAssetZivaExportForDeviceWithCompletionHandler picks the route: a still passes through the
 * photo data and photo file steps, while a live photo runs that same photo route alongside a
 * paired video export and then archives both parts into one file. The steps are chained by
 * completion handlers, which carry any error onwards. ZIVAPrepareTemporaryDirectory has to succeed
 * before an export starts, because the writers do not create the directory. The two WatchResize
 * functions reuse these steps without a device.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "photos-sync/export/PXAsset+Export.h"
#include "photos-sync/export/ZIVAFaceMetadata.h"
#include "photos-sync/support/ZIVALogging.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQNoFollowFiles.h"
#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRImage.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/stores/photos/PXImageManager.h"

namespace {

KQErrorRef makeError(ZIVAErrorCode code, const std::string& description) {
    return KQError::make(ZIVAErrorDomain, static_cast<int64_t>(code), {{KQLocalizedDescriptionKey, description}});
}

KQErrorRef posixError(int code, const std::string& path) {
    return KQError::make(KQPOSIXErrorDomain, code, {{KQFilePathErrorKey, path}});
}

// The image manager reports failure inside the info dictionary, not as a separate argument.
// Callers take a null result to mean that no error was reported.
KQErrorRef errorFromInfo(const KQDictionary& info) { return info.get(PXImageErrorKey).objectAs<KQError>(); }

// Removes whatever entry has the path (a link itself, never its target).
void unlinkEntry(const std::string& path) { ::unlink(path.c_str()); }

// Gives none when the file cannot be opened, which includes a path whose last component is a
// symbolic link (O_NOFOLLOW). An empty file is a valid result and gives empty data, so callers
// must test the optional and not the size.
std::optional<KQData> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    KQData out;
    uint8_t buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt read before any byte has arrived. That is not the end of the
        // file, so the call is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return out;
}

}  // namespace

// ---- the private temporary directory

std::string ZIVATemporaryDirectory() { return KQRoot::path() + "/tmp/zivacompaniond"; }

// Run this before any export is under way: it deletes every entry it can in the directory, so the
// part files of a running export would go too. Entries that cannot be removed do not change the
// result.
bool ZIVAPrepareTemporaryDirectory() {
    const std::string directory = ZIVATemporaryDirectory();
    KQFileManager::defaultManager()->temporaryDirectory();
    // mkdir makes just the last path component, so the parent must already exist. EEXIST is
    // accepted here because the checks below decide whether the existing entry can be used.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat describes the entry itself, so a symbolic link to a directory fails S_ISDIR instead of
    // passing as its target. The owner must be the effective user, or another account could
    // control what lies inside.
    if (::lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        KQLogError(veskaphotos_log_sync(), "The temporary directory %{public}@ is not ours; no export can run", directory);
        return false;
    }
    ::chmod(directory.c_str(), 0700);
    for (const std::string& name : KQNoFollowFiles::contentsOfDirectory(directory).value_or(std::vector<std::string>{}))
        KQNoFollowFiles::removeItem(directory + "/" + name);
    return true;
}

// The old entry is unlinked first and the file is then created with O_EXCL, so open fails if
// something takes the name between the two calls. A reader that still has the old file open keeps
// its old contents. Empty data skips the loop and leaves an empty file. The error pointer may be
// null.
bool ZIVAWriteNewFile(const std::string& path, const KQData& data, KQErrorRef* error) {
    unlinkEntry(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = posixError(errno, path);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        // write may accept fewer bytes than it was offered, so each pass resumes at done. With 100
        // bytes and a first write of 60, the second pass offers the 40 bytes from offset 60.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before close and unlink, since either may overwrite it. A write of 0
            // bytes sets no errno, so EIO stands in for it. The partial file is then removed, so a
            // failed write does not leave a truncated export behind.
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            unlinkEntry(path);
            if (error) *error = posixError(code, path);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
}

// ---- size and resizing

double ZIVAWatchImageSizeLimit(const ZIVADeviceRef& device, uint64_t mediaSubtypes) {
    // Without a device the limit is 768, and screen classes 12 and 13 keep that value too. Other
    // watches get twice their screen height: a height of 224 gives 448, or 896 for a panorama. The
    // panorama doubling comes last, so it applies to whichever limit was chosen.
    double limit = 768;
    if (device) {
        const int64_t screenClass = device->valueForProperty(VXDevicePropertyMainScreenClass).integerValue();
        if (screenClass != 12 && screenClass != 13)
            limit = 2 * device->valueForProperty(VXDevicePropertyMainScreenHeight).doubleValue();
    }
    if (mediaSubtypes & PXAssetMediaSubtypePhotoPanorama) limit *= 2;
    return limit;
}

std::optional<KQData> ZIVAResizeImageDataForWatch(const KQData& data, double limit) {
    const KQLogHandle log = veskaphotos_log_sync();
    auto source = GRImageSource::createWithData(data);
    if (!source) {
        KQLogError(log, "Could not create imageSource");
        return std::nullopt;
    }
    GRImageDestinationOptions options;
    options.lossyCompressionQuality = 0.8;
    options.mergeMetadata = true;
    // Either side over the limit triggers scaling, and a side exactly at the limit does not. With
    // a limit of 768, a 768 by 576 image keeps its size, while a 4000 by 3000 one gets a maximum
    // pixel size of 768. An image within the limit is still re-encoded as JPEG.
    if (static_cast<double>(source->pixelWidth()) > limit || static_cast<double>(source->pixelHeight()) > limit)
        options.maxPixelSize = limit;
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    if (!destination) {
        KQLogError(log, "Could not create imageDestination");
        return std::nullopt;
    }
    destination->addImageFromSource(source, 0, options);
    if (!destination->finalize()) return std::nullopt;
    // Already compact images can grow when encoded again, and then the input is the smaller thing
    // to send. Equal sizes still return the re-encoded image.
    if (destination->data().size() > data.size()) {
        KQLogError(log, "Resize operation made data bigger (%tu bytes vs %tu bytes).", destination->data().size(), data.size());
        return data;
    }
    return destination->data();
}

// ---- PXAsset(Export)

void PXAsset_zivaExportPhotoDataForDevice(const PXAssetRef& asset, const ZIVADeviceRef& device,
                                                               ZIVADataHandler handler) {
    const KQLogHandle log = veskaphotos_log_sync();
    // The limit and identifier are worked out before the request and captured by value, because
    // the result handler runs after this function has returned.
    const double limit = ZIVAWatchImageSizeLimit(device, asset->mediaSubtypes());
    const std::string identifier = asset->localIdentifier();
    KQLogDefault(log, "Will request asset %{public}@", identifier);
    auto options = PXImageRequestOptions::init();
    // The original may not be on this machine, so the request may download it. The progress
    // handler merely logs; the outcome is decided in the result handler.
    options->networkAccessAllowed = true;
    options->progressHandler = [identifier](double progress, const KQErrorRef& error, bool*, const KQDictionary&) {
        if (error)
            KQLogError(veskaphotos_log_sync(), "Failed to download asset %{public}@, progress: %.0f%%, error: %@", identifier,
                       progress * 100, error);
        else KQLogDefault(veskaphotos_log_sync(), "Downloading asset %{public}@, progress: %.0f%%", identifier, progress * 100);
    };
    PXImageManager::defaultManager()->requestImageDataForAssetOptionsResultHandler(
        asset, options,
        [asset, limit, identifier, handler = std::move(handler)](const std::optional<KQData>& data, const std::string&, int32_t,
                                                                 const KQDictionary& info) {
            const KQLogHandle log = veskaphotos_log_sync();
            if (KQErrorRef error = errorFromInfo(info)) {
                KQLogError(log, "Failed to get asset %{public}@, error %@", identifier, error);
                if (handler) handler(std::nullopt, error);
                return;
            }
            KQLogDefault(log, "Done requesting asset %{public}@, image data length: %lu", identifier,
                         static_cast<unsigned long>(data ? data->size() : 0));
            // Resizing and face tagging serve the handler alone, so without one the work stops
            // after the log line.
            if (!handler) return;
            std::optional<KQData> resized = data ? ZIVAResizeImageDataForWatch(*data, limit) : std::nullopt;
            // addFaceMetaDataIfNecessary returns none just when it is given none; its own failures
            // hand the image back untouched. The FaceMetadataFailed error below therefore means
            // that the request brought no data or that the resize gave no image.
            std::optional<KQData> withFaces = addFaceMetaDataIfNecessary(resized, *asset);
            if (withFaces) {
                KQLogDefault(log, "Done adding face metadata, image data length: %lu", static_cast<unsigned long>(withFaces->size()));
                handler(withFaces, nullptr);
                return;
            }
            KQErrorRef error = makeError(ZIVAErrorCode::FaceMetadataFailed, KQFormat("Failed to add face metadata for asset %@", identifier));
            KQLogError(log, "Failed to add face metadata for asset %{public}@, error %@", identifier, error);
            handler(std::nullopt, error);
        });
}

void PXAsset_zivaExportPhotoForDeviceToURLCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device, const KQURL& url,
                                                            ZIVAErrorHandler handler) {
    PXAsset_zivaExportPhotoDataForDevice(
        asset, device, [asset, url, handler = std::move(handler)](const std::optional<KQData>& data, const KQErrorRef& error) {
            const KQLogHandle log = veskaphotos_log_sync();
            // Starts as the incoming error and is replaced if the write fails, so the single
            // handler call below covers the fetch failure, the write failure and success (null).
            // The data is dereferenced only when there was no error, relying on the data step to
            // pass data whenever its error is null.
            KQErrorRef result = error;
            if (error) {
                KQLogError(log, "Failed to export photo data for asset %@: %@", asset, error);
            } else if (!ZIVAWriteNewFile(url.path(), *data, &result)) {
                KQLogError(log, "Failed to write exported photo to URL %@: %@", url, result);
            }
            if (handler) handler(result);
        });
}

void PXAsset_zivaExportPairedVideoForDeviceToURLCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef&, const KQURL& url,
                                                                  ZIVAErrorHandler handler) {
    auto options = PXVideoRequestOptions::init();
    options->version = PXVideoRequestOptionsVersion::Current;
    options->deliveryMode = PXVideoRequestOptionsDeliveryMode::HighQualityFormat;
    options->networkAccessAllowed = true;
    // The asset is a photo, so the request has to allow its video complement for the paired video
    // to be used.
    options->setVideoComplementAllowed(true);
    PXImageManager::defaultManager()->requestExportSessionForVideoOptionsExportPresetResultHandler(
        asset, options, MDAssetExportPresetAuxSmall,
        [asset, url, handler = std::move(handler)](const MDAssetExportSessionRef& session, const KQDictionary& info) {
            const KQLogHandle log = veskaphotos_log_sync();
            KQErrorRef error = errorFromInfo(info);
            // A session that comes with an error is not used, and a missing session without an
            // error gets one made up. The handler thus sees a non-null error on each of these
            // failures.
            if (!session || error) {
                if (!error) error = makeError(ZIVAErrorCode::NoExportSession, "Export session is nil and no error was provided.");
                KQLogError(log, "Failed to request video export session for asset %@: %@", asset, error);
                if (handler) handler(error);
                return;
            }
            session->setOutputURL(url);
            const std::vector<std::string> types = session->supportedFileTypes();
            KQArray listed;
            for (const auto& type : types) listed.add(type);
            KQLogDefault(log, "Valid file types are %@", listed);
            auto supports = [&](const char* type) { return std::find(types.begin(), types.end(), type) != types.end(); };
            // MPEG-4 is preferred, then QuickTime, then the first type the session offers. A list
            // holding just QuickTime and another type gives QuickTime, whatever their order. The
            // choice ignores the extension of the output path, so a ".mov" part can hold MPEG-4;
            // the archive identifies parts by key and not by name.
            session->setOutputFileType(supports(MDFileTypeMPEG4) ? MDFileTypeMPEG4
                                       : supports(MDFileTypeMovie) ? MDFileTypeMovie
                                       : types.empty()            ? std::string()
                                                                  : types.front());
            // The session creates its file new; an earlier export's file goes first.
            unlinkEntry(url.path());
            // The handler captures the session because the result of the export is read from
            // session->error() once it has finished; null means success.
            session->exportAsynchronouslyWithCompletionHandler([asset, session, handler] {
                KQErrorRef failure = session->error();
                if (failure) KQLogError(veskaphotos_log_sync(), "Failed to export video asset %@: %@", asset, failure);
                if (handler) handler(failure);
            });
        });
}

void PXAsset_zivaArchiveLivePhotoWithDictionaryToURLCompletionHandler(const std::vector<std::pair<int64_t, KQURL>>& parts,
                                                                       const KQURL& url, ZIVAErrorHandler handler) {
    const KQLogHandle log = veskaphotos_log_sync();
    KQDictionary contents;
    // Each part is read whole into memory and stored under its resource-type number, 1 for the
    // photo and 9 for the video in a live photo export.
    for (const auto& [key, part] : parts)
        if (auto data = readWholeFile(part.path())) contents.set(KQValue(key), KQValue(std::move(*data)));
    KQErrorRef error;
    std::optional<KQData> archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(contents), true, &error);
    if (!archive) {
        KQLogError(log, "Failed to archive live photo to URL %@: %@", url, error);
        if (handler) handler(error);
        return;
    }
    if (!ZIVAWriteNewFile(url.path(), *archive, &error)) {
        KQLogError(log, "Failed to write archived live photo to URL %@: %@", url, error);
        if (handler) handler(error);
        return;
    }
    // The parts are deleted only once the archive is on disk, so a failed archive or write leaves
    // them in place. A part that cannot be removed is logged but does not fail the export, since
    // the archive is complete by then.
    for (const auto& [key, part] : parts) {
        KQErrorRef removal;
        if (!KQNoFollowFiles::removeItem(part.path(), &removal))
            KQLogError(log, "Failed to remove item at url %@: %@", part, removal);
    }
    if (handler) handler(nullptr);
}

void PXAsset_zivaExportLivePhotoForDeviceToURLCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device, const KQURL& url,
                                                                ZIVAErrorHandler handler) {
    // The part names extend the full archive name: "X.lvx" gets "X.lvx.jpg" and "X.lvx.mov". The
    // photo part therefore cannot collide with "X.jpg", the name of a still export of the same
    // asset.
    const KQURL photoPart = KQURL::fileURLWithPath(url.path() + ".jpg");
    const KQURL videoPart = KQURL::fileURLWithPath(url.path() + ".mov");
    struct Outcome {
        KQErrorRef photo, video;
    };
    // Shared by both completions, which may run on different queues. Each writes its own field,
    // and the fields are read only after both have left the group, so no lock is needed.
    auto outcome = std::make_shared<Outcome>();
    auto group = KQGroup::create();
    // Both entries are made before either export starts. Otherwise a photo that finished early
    // could bring the count to zero before the video was counted. Each export must call its
    // handler exactly once to balance its entry.
    group->enter();
    group->enter();
    PXAsset_zivaExportPhotoForDeviceToURLCompletionHandler(asset, device, photoPart, [asset, outcome, group](const KQErrorRef& error) {
        if (error) KQLogError(veskaphotos_log_sync(), "Failed to export photo for asset %@: %@", asset, error);
        outcome->photo = error;
        group->leave();
    });
    PXAsset_zivaExportPairedVideoForDeviceToURLCompletionHandler(asset, device, videoPart, [asset, outcome, group](const KQErrorRef& error) {
        if (error) KQLogError(veskaphotos_log_sync(), "Failed to export paired video for asset %@: %@", asset, error);
        outcome->video = error;
        group->leave();
    });
    group->notify(KQQueue::global(KQQoS::Default), [outcome, photoPart, videoPart, url, handler = std::move(handler)] {
        // Both exports are awaited even if one fails early. When both fail, the photo's error is
        // the one reported and the video's appears only in the log.
        if (outcome->photo) return handler(outcome->photo);
        if (outcome->video) return handler(outcome->video);
        PXAsset_zivaArchiveLivePhotoWithDictionaryToURLCompletionHandler(
            {{ZIVALivePhotoArchivePhotoKey, photoPart}, {ZIVALivePhotoArchiveVideoKey, videoPart}}, url, handler);
    });
}

void PXAssetZivaExportForDeviceWithCompletionHandler(const PXAssetRef& asset, const ZIVADeviceRef& device, ZIVAExportHandler handler) {
    const KQLogHandle log = veskaphotos_log_sync();
    // The name depends only on the asset's UUID, so exporting the same asset again replaces its
    // earlier file.
    const std::string base = ZIVATemporaryDirectory() + "/" + asset->properties().uuid;
    KQDictionary metadata{{ZIVAExportUUIDKey, asset->properties().uuid},
                          {ZIVAExportMediaTypeKey, static_cast<int64_t>(asset->mediaType())},
                          {ZIVAExportMediaSubtypesKey, asset->mediaSubtypes()}};
    // The dates are optional, and a missing one leaves its key out, so whoever reads the metadata
    // must allow for that.
    if (asset->creationDate()) metadata.set(ZIVAExportCreationDateKey, *asset->creationDate());
    if (asset->modificationDate()) metadata.set(ZIVAExportModificationDateKey, *asset->modificationDate());
    if (asset->mediaType() != PXAssetMediaType::Image) {
        KQErrorRef error = makeError(ZIVAErrorCode::UnsupportedMediaType,
                                     KQFormat("Unsupported asset media type %ld %@", static_cast<long>(asset->mediaType()), asset));
        KQLogError(log, "%@", error->localizedDescription());
        if (handler) handler(std::nullopt, {}, error);
        return;
    }
    // The subtype is a bit mask, so a live photo is recognised even when other subtype bits are
    // set too. This test comes before the plain still route, which would otherwise export the
    // photo without its video.
    if (asset->mediaSubtypes() & PXAssetMediaSubtypePhotoLive) {
        const KQURL url = KQURL::fileURLWithPath(base + ".lvx");
        MDTime still, duration;
        int64_t visibility = 0;
        if (const auto& live = asset->livePhotoProperties()) {
            // Going through a time with 600 units per second puts both values on that grid: 1.5 s
            // becomes 900 units and reads back as 1.5.
            still = MDTimeMakeWithSeconds(live->stillDisplayTime, 600);
            duration = MDTimeMakeWithSeconds(live->videoDuration, 600);
            visibility = live->videoComplementVisibilityState;
        }
        metadata.set(ZIVAExportStillDisplayTimeKey, MDTimeGetSeconds(still));
        metadata.set(ZIVAExportVideoDurationKey, MDTimeGetSeconds(duration));
        metadata.set(ZIVAExportVideoIsPlayableKey, PXVideoComplementVisibilityStateIsPlayable(visibility));
        PXAsset_zivaExportLivePhotoForDeviceToURLCompletionHandler(
            asset, device, url, [asset, url, metadata, handler = std::move(handler)](const KQErrorRef& error) {
                if (error) KQLogError(veskaphotos_log_sync(), "Failed to export live photo for asset %@: %@", asset, error);
                if (!handler) return;
                // A failure passes no URL and an empty dictionary, so the metadata gathered above
                // reaches the handler only with a finished file.
                if (error) handler(std::nullopt, {}, error);
                else handler(url, metadata, nullptr);
            });
        return;
    }
    const KQURL url = KQURL::fileURLWithPath(base + ".jpg");
    PXAsset_zivaExportPhotoForDeviceToURLCompletionHandler(
        asset, device, url, [asset, url, metadata, handler = std::move(handler)](const KQErrorRef& error) {
            if (error) KQLogError(veskaphotos_log_sync(), "Failed to export photo for asset %@: %@", asset, error);
            if (!handler) return;
            if (error) handler(std::nullopt, {}, error);
            else handler(url, metadata, nullptr);
        });
}

// ---- PXAsset(WatchResize)

void PXAssetFetchJPEGForWatchWithCompletion(const PXAssetRef& asset, ZIVADataHandler handler) {
    // With no device the size limit is 768, or 1536 for a panorama.
    PXAsset_zivaExportPhotoDataForDevice(asset, nullptr, std::move(handler));
}

void PXAssetFetchGlimraForWatchToPathCompletion(const PXAssetRef& asset, const std::string& path,
                                                std::function<void(const KQURL& url, const KQErrorRef& error)> handler) {
    const KQURL url = KQURL::fileURLWithPath(path);
    PXAsset_zivaExportPairedVideoForDeviceToURLCompletionHandler(asset, nullptr, url, [url, handler = std::move(handler)](const KQErrorRef& error) {
        // The URL is passed on failure as well, so the handler must check the error before using
        // the file.
        if (handler) handler(url, error);
    });
}
