#pragma once

// Video assets and their export: reading a video file, and re-encoding it to
// a preset, asynchronously, through FFmpeg's libraries. Codecs run
// single-threaded and the work runs on the session's own serial queue, so
// nothing blocks behind the scheduler's back.
//
// Presets (ours): MDAssetExportPresetAuxSmall is MPEG-4 video, no sound, the
// longer side at most 360 pixels (never enlarged, even sides), 400 kbit/s;
// MDAssetExportPresetM4A is the first audio stream as AAC, 64 kbit/s, in an
// M4A file (MDFileTypeM4A), at the source's rate and channels.
// The output file is created new (never over an existing file or through a
// symbolic link) with mode 0600.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/media/MDTime.h"

inline constexpr const char MDAssetExportPresetAuxSmall[] = "MDAssetExportPresetAuxSmall";
inline constexpr const char MDFileTypeMPEG4[] = "type.mp4";
inline constexpr const char MDFileTypeMovie[] = "type.mov";
inline constexpr const char MDAssetExportPresetM4A[] = "MDAssetExportPresetM4A";
inline constexpr const char MDFileTypeM4A[] = "type.m4a";

inline constexpr const char MDErrorDomain[] = "MDErrorDomain";
enum class MDErrorCode : int64_t {
    Unknown = -11800,
    FileAlreadyExists = -11823,
    NoVideo = -11838,
    DecodeFailed = -11829,
    EncodeFailed = -11830,
    Cancelled = -11841,
    InvalidOutput = -11843,
    MaximumDurationReached = -11810,
    MediaServicesWereReset = -11819,
};

enum class MDKeyValueStatus : int64_t { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

class MDAsset : public KQObject {
    KQ_CLASS(MDAsset, KQObject)

public:
    static std::shared_ptr<MDAsset> assetWithURL(KQURL url);
    const KQURL& URL() const { return url_; }
    // Read from the file on each call; 0 and none when it is no readable video.
    double duration() const;
    std::optional<std::pair<int, int>> videoSize() const;
    // A video stream whose first frame decodes.
    bool isPlayable() const;

    // Loads "duration" (the only key kept) off the caller's thread; the
    // handler runs on the loading queue once the key is loaded or failed.
    void loadValuesAsynchronouslyForKeysCompletionHandler(const std::vector<std::string>& keys,
                                                          std::function<void()> handler) const;
    MDKeyValueStatus statusOfValueForKeyError(const std::string& key, KQErrorRef* error = nullptr) const;
    // The loaded duration; indefinite until loaded.
    MDTime durationTime() const;

protected:
    MDAsset() = default;

private:
    struct Loading;
    static std::shared_ptr<Loading> makeLoading();
    KQURL url_ = KQURL::fileURLWithPath("/");
    std::shared_ptr<Loading> loading_;
};
using MDAssetRef = std::shared_ptr<const MDAsset>;

enum class MDAssetExportSessionStatus : int64_t { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

class MDAssetExportSession : public KQObject {
    KQ_CLASS(MDAssetExportSession, KQObject)

public:
    // Nil for a preset other than those above.
    static std::shared_ptr<MDAssetExportSession> exportSessionWithAssetPresetName(MDAssetRef asset, const std::string& preset);

    const MDAssetRef& asset() const { return asset_; }
    const std::string& presetName() const { return preset_; }
    std::vector<std::string> supportedFileTypes() const;
    void setOutputURL(std::optional<KQURL> url);
    std::optional<KQURL> outputURL() const;
    void setOutputFileType(std::string type);
    std::string outputFileType() const;

    // Once; the handler runs on the session's queue when the export ended.
    void exportAsynchronouslyWithCompletionHandler(std::function<void()> handler);
    // Before it began, or (audio) while it runs: the export ends cancelled, its partial file removed.
    void cancelExport();
    MDAssetExportSessionStatus status() const;
    KQErrorRef error() const;

protected:
    MDAssetExportSession() = default;

private:
    void run();

    mutable std::mutex mutex_;
    MDAssetRef asset_;
    std::string preset_;
    std::optional<KQURL> outputURL_;
    std::string outputFileType_;
    MDAssetExportSessionStatus status_ = MDAssetExportSessionStatus::Unknown;
    KQErrorRef error_;
    bool cancelled_ = false;
    KQQueueRef queue_;
};
using MDAssetExportSessionRef = std::shared_ptr<MDAssetExportSession>;
