#include "platform/media/MDVideoFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/media/MDAssetExportSession.h"

void MDQuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

KQErrorRef MDMakeError(MDErrorCode code, const std::string& description) {
    return KQError::make(MDErrorDomain, static_cast<int64_t>(code), {{KQLocalizedDescriptionKey, description}});
}

MDVideoFileWriter::~MDVideoFileWriter() {
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
    if (format_) avformat_free_context(format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) ::close(fd_);
    if (!keep_ && !path_.empty()) ::unlink(path_.c_str());
}

int MDVideoFileWriter::writePacket(void* opaque, uint8_t* buffer, int size) {
    int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(EIO);
        done += static_cast<int>(n);
    }
    return size;
}

int64_t MDVideoFileWriter::seek(void* opaque, int64_t offset, int whence) {
    int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

KQErrorRef MDVideoFileWriter::open(const std::string& outputPath, const std::string& fileType, const MDVideoEncoding& e) {
    MDQuietLibraries();
    const char* muxer = fileType == MDFileTypeMPEG4 ? "mp4" : fileType == MDFileTypeMovie ? "mov" : nullptr;
    if (!muxer) return MDMakeError(MDErrorCode::InvalidOutput, "unsupported output file type");
    fd_ = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return MDMakeError(errno == EEXIST ? MDErrorCode::FileAlreadyExists : MDErrorCode::InvalidOutput,
                           "cannot create the output file");
    path_ = outputPath;
    const AVCodec* codec = avcodec_find_encoder(e.h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    if (!codec || avformat_alloc_output_context2(&format_, nullptr, muxer, nullptr) < 0 || !format_)
        return MDMakeError(MDErrorCode::EncodeFailed, "no encoder");
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    io_ = avio_alloc_context(buffer, kBufferSize, 1, &fd_, nullptr, &MDVideoFileWriter::writePacket, &MDVideoFileWriter::seek);
    if (!io_) {
        av_free(buffer);
        return MDMakeError(MDErrorCode::EncodeFailed, "no output buffer");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    encoder_ = avcodec_alloc_context3(codec);
    stream_ = avformat_new_stream(format_, nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!encoder_ || !stream_ || !frame_ || !packet_) return MDMakeError(MDErrorCode::EncodeFailed, "out of memory");
    encoder_->width = e.width;
    encoder_->height = e.height;
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->time_base = AVRational{1, e.timeScale};
    encoder_->framerate = AVRational{e.framesPerSecond, 1};
    encoder_->bit_rate = e.bitRate;
    encoder_->gop_size = e.keyFrameInterval;
    encoder_->max_b_frames = 0;
    encoder_->thread_count = 1;
    encoder_->thread_type = 0;
    if (e.mainProfile) encoder_->profile = FF_PROFILE_H264_MAIN;
    if (e.h264) av_opt_set(encoder_->priv_data, "preset", "veryfast", 0);
    frameDuration_ = std::max<int64_t>(1, e.timeScale / std::max(1, e.framesPerSecond));
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder_, codec, nullptr) < 0 || avcodec_parameters_from_context(stream_->codecpar, encoder_) < 0)
        return MDMakeError(MDErrorCode::EncodeFailed, "the encoder does not open");
    stream_->time_base = encoder_->time_base;
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = e.width;
    frame_->height = e.height;
    if (av_frame_get_buffer(frame_, 0) < 0 || avformat_write_header(format_, nullptr) < 0)
        return MDMakeError(MDErrorCode::EncodeFailed, "the container does not open");
    return nullptr;
}

bool MDVideoFileWriter::flushPackets() {
    while (true) {
        int rc = avcodec_receive_packet(encoder_, packet_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // The container's duration counts the last frame too.
        if (packet_->duration <= 0) packet_->duration = frameDuration_;
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        rc = av_interleaved_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (rc < 0) return false;
    }
}

bool MDVideoFileWriter::add(const uint8_t* const data[4], const int linesize[4], int width, int height, int pixelFormat,
                            bool fullRange, int64_t pts) {
    scaler_ = sws_getCachedContext(scaler_, width, height, static_cast<AVPixelFormat>(pixelFormat), encoder_->width,
                                   encoder_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_ || av_frame_make_writable(frame_) < 0) return false;
    if (fullRange) {
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    }
    sws_scale(scaler_, data, linesize, 0, height, frame_->data, frame_->linesize);
    return encodeCurrent(pts);
}

bool MDVideoFileWriter::encodeCurrent(int64_t pts) {
    frame_->pts = pts;
    if (avcodec_send_frame(encoder_, frame_) < 0 || !flushPackets()) return false;
    ++frames_;
    return true;
}

bool MDVideoFileWriter::finish() {
    if (avcodec_send_frame(encoder_, nullptr) < 0 || !flushPackets() || av_write_trailer(format_) < 0) return false;
    avio_flush(io_);
    keep_ = ::fsync(fd_) == 0 || errno == EINVAL;
    return keep_;
}
