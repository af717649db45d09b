/*
 * Creates an output file and connects it to a libavformat muxer through custom write and seek
 * callbacks. The file is provisional: unless flushAndKeep succeeds, the destructor deletes it, so
 * an abandoned export leaves nothing behind.
 */
#include "platform/media/MDOutputFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDVideoFileWriter.h"

MDOutputFile::~MDOutputFile() {
    if (format_) avformat_free_context(format_);
    if (io_) {
        // libavformat may have replaced the buffer given in open, so the context's current pointer
        // is freed; avio_context_free doesn't free it.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) ::close(fd_);
    if (!keep_ && !path_.empty()) ::unlink(path_.c_str());
}

int MDOutputFile::writeAll(void* opaque, uint8_t* buffer, int size) {
    int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as an error too, or the loop could spin forever.
        if (n <= 0) return AVERROR(EIO);
        done += static_cast<int>(n);
    }
    return size;
}

int64_t MDOutputFile::seek(void* opaque, int64_t offset, int whence) {
    int fd = *static_cast<int*>(opaque);
    // AVSEEK_SIZE asks for the file size without moving the position.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

KQErrorRef MDOutputFile::open(const std::string& path, const char* muxer) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return MDMakeError(errno == EEXIST ? MDErrorCode::FileAlreadyExists : MDErrorCode::InvalidOutput,
                           "cannot create the output file");
    // Set only once creation has succeeded, so the destructor never unlinks a file that was
    // already there.
    path_ = path;
    if (avformat_alloc_output_context2(&format_, nullptr, muxer, nullptr) < 0 || !format_)
        return MDMakeError(MDErrorCode::EncodeFailed, "no encoder");
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // The callbacks get the address of fd_, so this object must stay in place while the context
    // exists.
    io_ = avio_alloc_context(buffer, kBufferSize, 1, &fd_, nullptr, &MDOutputFile::writeAll, &MDOutputFile::seek);
    if (!io_) {
        av_free(buffer);
        return MDMakeError(MDErrorCode::EncodeFailed, "no output buffer");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return nullptr;
}

bool MDOutputFile::flushAndKeep() {
    avio_flush(io_);
    // fsync gives EINVAL where the target doesn't support syncing, which still counts as kept.
    keep_ = ::fsync(fd_) == 0 || errno == EINVAL;
    return keep_;
}
