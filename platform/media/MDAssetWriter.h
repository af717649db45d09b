#pragma once
// Writing camera samples into a new movie file: one writer per file, with one
// video input whose settings name the codec (H.264), the size and the
// compression properties. Frames are scaled to the input's size and encoded
// as they are appended; finishing runs on the writer's own serial queue.
//
// The file is created new when writing starts (never over an existing file,
// never through a symbolic link) with mode 0600; a writing that does not
// finish leaves no file behind.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/media/KQSampleBuffer.h"
#include "platform/media/MDAssetExportSession.h"

inline constexpr const char MDMediaTypeVideo[] = "vide";
inline constexpr const char MDVideoCodecKey[] = "MDVideoCodecKey";
inline constexpr const char MDVideoCodecTypeH264[] = "avc1";
inline constexpr const char MDVideoWidthKey[] = "MDVideoWidthKey";
inline constexpr const char MDVideoHeightKey[] = "MDVideoHeightKey";
inline constexpr const char MDVideoCompressionPropertiesKey[] = "MDVideoCompressionPropertiesKey";
inline constexpr const char MDVideoAverageBitRateKey[] = "AverageBitRate";
inline constexpr const char MDVideoExpectedSourceFrameRateKey[] = "ExpectedSourceFrameRate";
inline constexpr const char MDVideoProfileLevelKey[] = "ProfileLevel";
inline constexpr const char MDVideoProfileLevelH264MainAutoLevel[] = "H264_Main_AutoLevel";
inline constexpr const char MDVideoMaxKeyFrameIntervalKey[] = "MaxKeyFrameInterval";

enum class MDAssetWriterStatus : int64_t { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };
const char* MDAssetWriterStatusName(MDAssetWriterStatus status);

class MDAssetWriter;

class MDAssetWriterInput : public KQObject {
    KQ_CLASS(MDAssetWriterInput, KQObject)

public:
    // Nil for a media type other than video, or settings without a codec
    // we have (H.264) or without a positive, even width and height.
    static std::shared_ptr<MDAssetWriterInput> assetWriterInputWithMediaTypeOutputSettings(const std::string& mediaType,
                                                                                          KQDictionary outputSettings);
    const std::string& mediaType() const { return mediaType_; }
    const KQDictionary& outputSettings() const { return settings_; }
    void setExpectsMediaDataInRealTime(bool realTime) { realTime_ = realTime; }
    bool expectsMediaDataInRealTime() const { return realTime_; }

    // While its writer writes and the input is not finished.
    bool isReadyForMoreMediaData() const;
    // Encodes the sample's image; NO for a frame before the session's start
    // or not later than the last one, or when encoding fails (the writer
    // then fails).
    bool appendSampleBuffer(const KQSampleBuffer& sample);
    void markAsFinished();

protected:
    MDAssetWriterInput() = default;

private:
    friend class MDAssetWriter;
    std::string mediaType_;
    KQDictionary settings_;
    bool realTime_ = false;
    std::weak_ptr<MDAssetWriter> writer_;
};
using MDAssetWriterInputRef = std::shared_ptr<MDAssetWriterInput>;

class MDAssetWriter : public KQObject {
    KQ_CLASS(MDAssetWriter, KQObject)

public:
    // Nil with an error for a URL that is not a file URL or a file type
    // other than MPEG-4 and movie.
    static std::shared_ptr<MDAssetWriter> assetWriterWithURLFileType(const KQURL& url, const std::string& fileType,
                                                                      KQErrorRef* error = nullptr);
    ~MDAssetWriter() override;

    const KQURL& outputURL() const { return url_; }
    const std::string& outputFileType() const { return fileType_; }
    // One video input, added before writing starts.
    bool canAddInput(const MDAssetWriterInputRef& input) const;
    void addInput(const MDAssetWriterInputRef& input);
    std::vector<MDAssetWriterInputRef> inputs() const;

    // Creates the file and opens the encoder; NO (status failed, see error) when
    // the file exists or cannot be made, or no input was added.
    bool startWriting();
    void startSessionAtSourceTime(MDTime time);
    // Marks every input finished, flushes the encoder and closes the file on the
    // writer's queue. The handler runs there once in every state, so a caller
    // waiting on it never hangs on a writer that failed or never started.
    void finishWritingWithCompletionHandler(std::function<void()> handler);
    // Stops writing and removes the file.
    void cancelWriting();
    MDAssetWriterStatus status() const;
    KQErrorRef error() const;
    std::string description() const override;

protected:
    MDAssetWriter() = default;

private:
    friend class MDAssetWriterInput;
    struct State;
    bool append(MDAssetWriterInput& input, const KQSampleBuffer& sample);
    bool inputReady(const MDAssetWriterInput& input) const;
    void finishInput(MDAssetWriterInput& input);

    KQURL url_ = KQURL::fileURLWithPath("/");
    std::string fileType_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};
using MDAssetWriterRef = std::shared_ptr<MDAssetWriter>;
