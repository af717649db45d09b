#pragma once

// A zip extractor fed in blocks, as an archive arrives over a byte stream.
// Blocks are taken on the extractor's own thread; once the blocks end in a
// whole archive (its end-of-directory record), or when the stream is
// finished, the archive is extracted into the destination folder under the
// same confinement as KQZipArchive::unzipDataToPath (no absolute names, no
// "..", no links): an archive that breaks a rule fails the extraction.
// Progress (0 to 1) and completions come on the extractor's thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQZipArchive.h"

inline constexpr const char* KQStreamingUnzipErrorDomain = "KQStreamingUnzipErrorDomain";
inline constexpr int64_t KQStreamingUnzipErrorExtraction = 1;
inline constexpr int64_t KQStreamingUnzipErrorTruncated = 2;
inline constexpr int64_t KQStreamingUnzipErrorFinished = 3;

class KQStreamingUnzipDelegate {
public:
    virtual ~KQStreamingUnzipDelegate() = default;
    virtual void extractionProgress(double fraction) = 0;
};

class KQStreamingUnzip : public std::enable_shared_from_this<KQStreamingUnzip> {
public:
    // Nil when `destination` is not an existing folder and cannot be made.
    // `resumeOffset` is always 0: nothing is resumed.
    static std::shared_ptr<KQStreamingUnzip> initWithPath(const std::string& destination, uint64_t* resumeOffset,
                                                          KQZipLimits limits = {});

    void setDelegate(std::weak_ptr<KQStreamingUnzipDelegate> delegate);
    // The completion hears (error, extraction complete) for this block.
    void supplyBytes(KQData bytes, std::function<void(KQErrorRef, bool)> completion);
    // Extracts what arrived unless a whole archive was extracted already.
    void finishStream(std::function<void(KQErrorRef)> completion);

    const KQQueueRef& queue() const { return queue_; }

private:
    KQStreamingUnzip(std::string destination, KQZipLimits limits);
    KQErrorRef extract();
    void progress(double fraction);

    std::string destination_;
    KQZipLimits limits_;
    KQQueueRef queue_;
    std::weak_ptr<KQStreamingUnzipDelegate> delegate_;  // queue only
    KQData received_;
    bool done_ = false;
    KQErrorRef failed_;
};
