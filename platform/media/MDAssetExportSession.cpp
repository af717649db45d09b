#include "platform/media/MDAssetExportSession.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "platform/media/MDAssetExportSessionTesting.h"

KQ_REGISTER_CLASS(MDAsset)
KQ_REGISTER_CLASS(MDAssetExportSession)

namespace {

void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

KQErrorRef makeError(MDErrorCode code, const std::string& description) {
    return KQError::make(MDErrorDomain, static_cast<int64_t>(code), {{KQLocalizedDescriptionKey, description}});
}

constexpr int kAuxSmallLongestSide = 360;
constexpr int64_t kAuxSmallBitRate = 400000;

// The input: one video stream and its decoder.
struct Reader {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;

    ~Reader() {
        avcodec_free_context(&decoder);
        if (format) avformat_close_input(&format);
    }
    bool open(const std::string& path) {
        quietLibraries();
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || !codec) return false;
        decoder = avcodec_alloc_context3(codec);
        if (!decoder || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0) return false;
        decoder->thread_count = 1;
        decoder->thread_type = 0;
        return avcodec_open2(decoder, codec, nullptr) >= 0;
    }
    int framesPerSecond() const {
        AVRational rate = format->streams[stream]->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = format->streams[stream]->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) return 30;
        return std::clamp(static_cast<int>(std::lround(av_q2d(rate))), 1, 60);
    }
    // Calls `frame` with every decoded frame; false when decoding failed.
    template <class Each>
    bool decode(Each&& each) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool ok = packet && frame;
        auto drain = [&]() {
            while (ok) {
                int rc = avcodec_receive_frame(decoder, frame);
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
                if (rc < 0 || !each(frame)) ok = false;
                av_frame_unref(frame);
            }
        };
        while (ok && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        if (ok && avcodec_send_packet(decoder, nullptr) >= 0) drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        return ok;
    }
};

// The output: an MPEG-4 video stream in a container, written to a file
// descriptor we opened ourselves (new file, no link followed).
struct Writer {
    int fd = -1;
    std::string path;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t nextPts = 0;
    bool keep = false;

    ~Writer() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (format) avformat_free_context(format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }

    static int writePacket(void* opaque, uint8_t* buffer, int size) {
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
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        int fd = *static_cast<int*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
        }
        off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    KQErrorRef open(const std::string& outputPath, const std::string& fileType, int width, int height, int fps, int64_t bitRate) {
        quietLibraries();
        const char* muxer = fileType == MDFileTypeMPEG4 ? "mp4" : fileType == MDFileTypeMovie ? "mov" : nullptr;
        if (!muxer) return makeError(MDErrorCode::InvalidOutput, "unsupported output file type");
        fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return makeError(errno == EEXIST ? MDErrorCode::FileAlreadyExists : MDErrorCode::InvalidOutput,
                             "cannot create the output file");
        path = outputPath;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec || avformat_alloc_output_context2(&format, nullptr, muxer, nullptr) < 0 || !format)
            return makeError(MDErrorCode::EncodeFailed, "no encoder");
        constexpr int kBufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        io = avio_alloc_context(buffer, kBufferSize, 1, &fd, nullptr, &Writer::writePacket, &Writer::seek);
        if (!io) {
            av_free(buffer);
            return makeError(MDErrorCode::EncodeFailed, "no output buffer");
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        encoder = avcodec_alloc_context3(codec);
        stream = avformat_new_stream(format, nullptr);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!encoder || !stream || !frame || !packet) return makeError(MDErrorCode::EncodeFailed, "out of memory");
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = AVRational{1, fps};
        encoder->framerate = AVRational{fps, 1};
        encoder->bit_rate = bitRate;
        encoder->gop_size = 12;
        encoder->max_b_frames = 0;
        encoder->thread_count = 1;
        encoder->thread_type = 0;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder, codec, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
            return makeError(MDErrorCode::EncodeFailed, "the encoder does not open");
        stream->time_base = encoder->time_base;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0 || avformat_write_header(format, nullptr) < 0)
            return makeError(MDErrorCode::EncodeFailed, "the container does not open");
        return nullptr;
    }

    bool flushPackets() {
        while (true) {
            int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            if (packet->duration <= 0) packet->duration = 1;  // one frame: the container's duration counts the last one too
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (rc < 0) return false;
        }
    }
    // Any decoded frame, scaled to the output size.
    bool add(const AVFrame* source) {
        scaler = sws_getCachedContext(scaler, source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                      encoder->width, encoder->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler || av_frame_make_writable(frame) < 0) return false;
        sws_scale(scaler, source->data, source->linesize, 0, source->height, frame->data, frame->linesize);
        return encodeCurrent();
    }
    bool encodeCurrent() {
        frame->pts = nextPts++;
        return avcodec_send_frame(encoder, frame) >= 0 && flushPackets();
    }
    bool finish() {
        if (avcodec_send_frame(encoder, nullptr) < 0 || !flushPackets() || av_write_trailer(format) < 0) return false;
        avio_flush(io);
        keep = ::fsync(fd) == 0 || errno == EINVAL;
        return keep;
    }
};

std::pair<int, int> auxSmallSize(int width, int height) {
    const double scale = std::min(1.0, static_cast<double>(kAuxSmallLongestSide) / std::max(width, height));
    auto even = [scale](int v) { return std::max(2, static_cast<int>(std::lround(v * scale)) & ~1); };
    return {even(width), even(height)};
}

}  // namespace

double MDTimeGetSeconds(MDTime time) {
    return time.timescale == 0 ? 0.0 : static_cast<double>(time.value) / time.timescale;
}

// ---- assets

std::shared_ptr<MDAsset> MDAsset::assetWithURL(KQURL url) {
    auto asset = std::shared_ptr<MDAsset>(new MDAsset());
    asset->url_ = std::move(url);
    return asset;
}

double MDAsset::duration() const {
    Reader reader;
    if (!reader.open(url_.path())) return 0;
    if (reader.format->duration > 0) return static_cast<double>(reader.format->duration) / AV_TIME_BASE;
    const AVStream* s = reader.format->streams[reader.stream];
    return s->duration > 0 ? static_cast<double>(s->duration) * av_q2d(s->time_base) : 0;
}

std::optional<std::pair<int, int>> MDAsset::videoSize() const {
    Reader reader;
    if (!reader.open(url_.path())) return std::nullopt;
    return std::make_pair(reader.decoder->width, reader.decoder->height);
}

bool MDAsset::isPlayable() const {
    Reader reader;
    if (!reader.open(url_.path())) return false;
    bool decoded = false;
    reader.decode([&](const AVFrame*) {
        decoded = true;
        return false;  // one frame is enough
    });
    return decoded;
}

// ---- export sessions

std::shared_ptr<MDAssetExportSession> MDAssetExportSession::exportSessionWithAssetPresetName(MDAssetRef asset,
                                                                                             const std::string& preset) {
    if (!asset || preset != MDAssetExportPresetAuxSmall) return nullptr;
    auto session = std::shared_ptr<MDAssetExportSession>(new MDAssetExportSession());
    session->asset_ = std::move(asset);
    session->preset_ = preset;
    session->queue_ = KQQueue::serial("com.kq.media.export-session");
    return session;
}

void MDAssetExportSession::setOutputURL(std::optional<KQURL> url) {
    std::lock_guard lock(mutex_);
    outputURL_ = std::move(url);
}

std::optional<KQURL> MDAssetExportSession::outputURL() const {
    std::lock_guard lock(mutex_);
    return outputURL_;
}

void MDAssetExportSession::setOutputFileType(std::string type) {
    std::lock_guard lock(mutex_);
    outputFileType_ = std::move(type);
}

std::string MDAssetExportSession::outputFileType() const {
    std::lock_guard lock(mutex_);
    return outputFileType_;
}

MDAssetExportSessionStatus MDAssetExportSession::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

KQErrorRef MDAssetExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void MDAssetExportSession::cancelExport() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

void MDAssetExportSession::exportAsynchronouslyWithCompletionHandler(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        if (status_ != MDAssetExportSessionStatus::Unknown) return;
        status_ = MDAssetExportSessionStatus::Waiting;
    }
    auto self = std::static_pointer_cast<MDAssetExportSession>(shared_from_this());
    queue_->async([self, handler = std::move(handler)] {
        self->run();
        if (handler) handler();
    });
}

void MDAssetExportSession::run() {
    std::optional<KQURL> output;
    std::string type;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            status_ = MDAssetExportSessionStatus::Cancelled;
            error_ = makeError(MDErrorCode::Cancelled, "The export was cancelled.");
            return;
        }
        status_ = MDAssetExportSessionStatus::Exporting;
        output = outputURL_;
        type = outputFileType_;
    }
    KQErrorRef error;
    [&] {
        if (!output || !output->isFileURL()) {
            error = makeError(MDErrorCode::InvalidOutput, "no output file URL");
            return;
        }
        Reader reader;
        if (!reader.open(asset_->URL().path())) {
            error = makeError(MDErrorCode::NoVideo, "the asset holds no readable video");
            return;
        }
        auto [width, height] = auxSmallSize(reader.decoder->width, reader.decoder->height);
        Writer writer;
        if ((error = writer.open(output->path(), type, width, height, reader.framesPerSecond(), kAuxSmallBitRate))) return;
        bool encoded = true;
        bool decoded = reader.decode([&](const AVFrame* frame) { return encoded = writer.add(frame); });
        if (!encoded || !writer.finish()) error = makeError(MDErrorCode::EncodeFailed, "the video does not encode");
        else if (!decoded || writer.nextPts == 0) error = makeError(MDErrorCode::DecodeFailed, "the video does not decode");
        if (error) writer.keep = false;
    }();
    std::lock_guard lock(mutex_);
    error_ = error;
    status_ = error ? MDAssetExportSessionStatus::Failed : MDAssetExportSessionStatus::Completed;
}

// ---- test face

bool MDTesting::writeTestVideo(const std::string& path, int width, int height, int frames, int fps) {
    Writer writer;
    if (writer.open(path, MDFileTypeMovie, width, height, fps, 800000)) return false;
    for (int i = 0; i < frames; ++i) {
        if (av_frame_make_writable(writer.frame) < 0) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) writer.frame->data[0][y * writer.frame->linesize[0] + x] = static_cast<uint8_t>(x + y + i * 8);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < height / 2; ++y)
                std::fill_n(writer.frame->data[p] + y * writer.frame->linesize[p], width / 2, static_cast<uint8_t>(p == 1 ? 100 : 160));
        if (!writer.encodeCurrent()) return false;
    }
    return writer.finish();
}
