/*
 * Collects the blocks of an arriving zip archive in memory and unpacks them in one go when the end
 * is seen or announced. Supplying, finishing and setting the delegate only post tasks to a serial
 * queue, which keeps them in order and guards the shared state without a lock. Each task holds a
 * strong reference to the extractor, so it lives until its completions have run. Once done_ is
 * set, nothing further is extracted.
 */
#include "platform/fs/KQStreamingUnzip.h"

#include <filesystem>

#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(unzipLog, "com.kq.fs", "streaming-unzip")

// The end-of-central-directory record of an archive without a comment closes the bytes.
bool endsInWholeArchive(const KQData& bytes) {
    // Without a comment the record is 22 bytes long, opening with its signature and closing with a
    // zero comment length. An archive that does carry a comment is not recognised here and waits
    // for finishStream.
    if (bytes.size() < 22) return false;
    const uint8_t* e = bytes.data() + bytes.size() - 22;
    return e[0] == 0x50 && e[1] == 0x4b && e[2] == 0x05 && e[3] == 0x06 && e[20] == 0 && e[21] == 0;
}

KQErrorRef unzipError(int64_t code, const std::string& description) {
    return KQError::make(KQStreamingUnzipErrorDomain, code, {{KQLocalizedDescriptionKey, description}});
}

}  // namespace

std::shared_ptr<KQStreamingUnzip> KQStreamingUnzip::initWithPath(const std::string& destination,
                                                                  uint64_t* resumeOffset, KQZipLimits limits) {
    if (resumeOffset) *resumeOffset = 0;
    std::error_code ec;
    if (destination.empty()) return nullptr;
    std::filesystem::create_directories(destination, ec);
    if (!std::filesystem::is_directory(destination, ec)) return nullptr;
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<KQStreamingUnzip>(new KQStreamingUnzip(destination, limits));
}

KQStreamingUnzip::KQStreamingUnzip(std::string destination, KQZipLimits limits)
    : destination_(std::move(destination)), limits_(limits), queue_(KQQueue::serial("com.kq.fs.streaming-unzip")) {}

void KQStreamingUnzip::setDelegate(std::weak_ptr<KQStreamingUnzipDelegate> delegate) {
    auto self = shared_from_this();
    queue_->async([self, delegate = std::move(delegate)] { self->delegate_ = delegate; });
}

void KQStreamingUnzip::progress(double fraction) {
    if (auto d = delegate_.lock()) d->extractionProgress(fraction);
}

KQErrorRef KQStreamingUnzip::extract() {
    std::string why;
    // Set before the attempt, so a failed extraction is not tried again; failed_ then keeps its
    // error for finishStream.
    done_ = true;
    // The client may have emptied (removed) the folder since creation.
    std::error_code ec;
    std::filesystem::create_directories(destination_, ec);
    if (!KQZipArchive::unzipDataToPath(received_, destination_, limits_, &why)) {
        KQLogError(unzipLog(), "Extraction failed: %{public}s", why.c_str());
        failed_ = unzipError(KQStreamingUnzipErrorExtraction, "Could not extract the archive: " + why);
        return failed_;
    }
    progress(1.0);
    return nullptr;
}

void KQStreamingUnzip::supplyBytes(KQData bytes, std::function<void(KQErrorRef, bool)> completion) {
    auto self = shared_from_this();
    queue_->async([self, bytes = std::move(bytes), completion = std::move(completion)] {
        if (self->done_) {
            // failed_ is left alone, so finishStream still reports how the extraction itself went.
            if (completion) completion(unzipError(KQStreamingUnzipErrorFinished, "Bytes after the archive's end"), true);
            return;
        }
        if (self->received_.empty()) self->progress(0.0);
        self->received_.insert(self->received_.end(), bytes.begin(), bytes.end());
        // The limit on unpacked bytes also bounds the packed bytes held in memory.
        if (self->received_.size() > self->limits_.maxTotalBytes) {
            self->done_ = true;
            self->failed_ = unzipError(KQStreamingUnzipErrorExtraction, "The archive is too large");
            if (completion) completion(self->failed_, true);
            return;
        }
        if (!endsInWholeArchive(self->received_)) {
            if (completion) completion(nullptr, false);
            return;
        }
        auto error = self->extract();
        if (completion) completion(error, true);
    });
}

void KQStreamingUnzip::finishStream(std::function<void(KQErrorRef)> completion) {
    auto self = shared_from_this();
    queue_->async([self, completion = std::move(completion)] {
        KQErrorRef error;
        if (self->done_) {
            // Null after a successful extraction, and the same answer however often the stream is
            // finished.
            error = self->failed_;
        } else if (self->received_.empty()) {
            self->done_ = true;
            error = self->failed_ = unzipError(KQStreamingUnzipErrorTruncated, "The stream ended before any archive");
        } else {
            // The bytes may be an archive with a comment or a truncated one; unzipDataToPath
            // decides which.
            error = self->extract();
        }
        if (completion) completion(error);
    });
}
