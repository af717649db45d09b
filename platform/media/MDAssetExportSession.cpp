/*
 * Reads video files through FFmpeg and re-encodes them into small exports. A Reader opens a path,
 * picks one video stream and pushes its decoded frames to a callback, which either inspects them
 * (asset queries, test facts) or feeds an MDVideoFileWriter. An export is claimed on the caller's
 * thread, then run() does the work on the session's serial queue and publishes the end status
 * before the handler is called. The output URL, file type, status, error and cancel flag share one
 * mutex, which is not held across the coding. URL and type are copied when run() begins, so later
 * changes do not reach that export.
 */
#include "platform/media/MDAssetExportSession.h"

#include <limits>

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
#include "platform/media/MDAudioExport.h"
#include "platform/media/MDVideoFileWriter.h"

KQ_REGISTER_CLASS(MDAsset)
KQ_REGISTER_CLASS(MDAssetExportSession)

namespace {

constexpr int kAuxSmallLongestSide = 360;
constexpr int64_t kAuxSmallBitRate = 400000;

// The input: one video stream and its decoder.
struct Reader {
    // The null and -1 defaults let the destructor run after open() has stopped at any step.
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;

    ~Reader() {
        avcodec_free_context(&decoder);
        if (format) avformat_close_input(&format);
    }
    // Each step leaves what it made in the members, so an early return needs no cleanup here. The
    // other methods use `format` and `stream` unchecked and need a true result first.
    bool open(const std::string& path) {
        MDQuietLibraries();
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || !codec) return false;
        decoder = avcodec_alloc_context3(codec);
        if (!decoder || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0) return false;
        // Threading is fixed when the codec opens, so these two must be set before avcodec_open2.
        decoder->thread_count = 1;
        decoder->thread_type = 0;
        return avcodec_open2(decoder, codec, nullptr) >= 0;
    }
    // The rate rounded to a whole number from 1 to 60: 30000/1001 gives 30, 120 gives 60. When
    // neither of the stream's rates is usable, 30 stands in.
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
        // One packet may yield no frame or several, so this receives until the decoder wants more
        // input (EAGAIN) or is fully flushed (EOF), both normal ends. Another error, or false from
        // the callback, clears `ok`, which stops the packet loop too.
        auto drain = [&]() {
            while (ok) {
                int rc = avcodec_receive_frame(decoder, frame);
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
                if (rc < 0 || !each(frame)) ok = false;
                // The frame is reused for the next receive, so its data is valid only during the
                // callback.
                av_frame_unref(frame);
            }
        };
        while (ok && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        // A null packet switches the decoder to draining: frames it held back for reordering come
        // out here, and without it the last ones would be lost.
        if (ok && avcodec_send_packet(decoder, nullptr) >= 0) drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        return ok;
    }
};

// MPEG-4 part 2, one tick per frame.
MDVideoEncoding encoding(int width, int height, int fps, int64_t bitRate) {
    MDVideoEncoding e;
    e.width = width;
    e.height = height;
    // With as many ticks per second as frames, a timestamp is simply the frame's index: at 25 fps,
    // frame 50 lies at 2 s.
    e.timeScale = e.framesPerSecond = fps;
    e.bitRate = bitRate;
    return e;
}

// Scales by the longer side, then clears the low bit to make each side even. 1920×1080 has scale
// 0.1875: 360 stays, and 202.5 rounds to 203, then drops to 202. The floor of 2 keeps a very thin
// picture from losing a side.
std::pair<int, int> auxSmallSize(int width, int height) {
    const double scale = std::min(1.0, static_cast<double>(kAuxSmallLongestSide) / std::max(width, height));
    auto even = [scale](int v) { return std::max(2, static_cast<int>(std::lround(v * scale)) & ~1); };
    return {even(width), even(height)};
}

}  // namespace

// An indefinite time becomes NaN, and a zero timescale gives 0 rather than a division by zero.
double MDTimeGetSeconds(MDTime time) {
    if (MDTimeIsIndefinite(time)) return std::numeric_limits<double>::quiet_NaN();
    return time.timescale == 0 ? 0.0 : static_cast<double>(time.value) / time.timescale;
}

// ---- assets

std::shared_ptr<MDAsset> MDAsset::assetWithURL(KQURL url) {
    auto asset = std::shared_ptr<MDAsset>(new MDAsset());
    asset->url_ = std::move(url);
    asset->loading_ = makeLoading();
    return asset;
}

double MDAsset::duration() const {
    Reader reader;
    if (!reader.open(url_.path())) return 0;
    // The container's duration comes first, in units of 1/AV_TIME_BASE s. Otherwise the stream's
    // own is used, in its time base: 180000 ticks of 1/90000 s are 2 s. FFmpeg marks an unknown
    // duration with a negative value, so the > 0 tests cover that too.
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
    // Stopping early makes decode() return false even when a frame came, so the answer is taken
    // from the flag.
    reader.decode([&](const AVFrame*) {
        decoded = true;
        return false;  // one frame is enough
    });
    return decoded;
}

// ---- export sessions

std::shared_ptr<MDAssetExportSession> MDAssetExportSession::exportSessionWithAssetPresetName(MDAssetRef asset,
                                                                                             const std::string& preset) {
    if (!asset || (preset != MDAssetExportPresetAuxSmall && preset != MDAssetExportPresetM4A)) return nullptr;
    auto session = std::shared_ptr<MDAssetExportSession>(new MDAssetExportSession());
    session->asset_ = std::move(asset);
    session->preset_ = preset;
    session->queue_ = KQQueue::serial("com.kq.media.export-session");
    return session;
}

std::vector<std::string> MDAssetExportSession::supportedFileTypes() const {
    if (preset_ == MDAssetExportPresetM4A) return {MDFileTypeM4A};
    return {MDFileTypeMPEG4, MDFileTypeMovie};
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
        // Test and change happen under one lock, so only one call can start the export. A later
        // call returns without running its handler.
        if (status_ != MDAssetExportSessionStatus::Unknown) return;
        status_ = MDAssetExportSessionStatus::Waiting;
    }
    // The queued block owns a reference, so the session lives until its handler has returned, even
    // if the caller lets go of it.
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
        // A cancel that came before the queue reached this session ends it here, before any output
        // is opened.
        if (cancelled_) {
            status_ = MDAssetExportSessionStatus::Cancelled;
            error_ = MDMakeError(MDErrorCode::Cancelled, "The export was cancelled.");
            return;
        }
        status_ = MDAssetExportSessionStatus::Exporting;
        output = outputURL_;
        type = outputFileType_;
    }
    KQErrorRef error;
    // The lambda lets each failure simply return, while all of them still reach the publishing
    // step below.
    [&] {
        if (!output || !output->isFileURL()) {
            error = MDMakeError(MDErrorCode::InvalidOutput, "no output file URL");
            return;
        }
        if (preset_ == MDAssetExportPresetM4A) {
            if (type != MDFileTypeM4A) {
                error = MDMakeError(MDErrorCode::InvalidOutput, "unsupported output file type");
                return;
            }
            // The callback takes the mutex for each look at the cancel flag, so this call must be
            // made with the mutex released.
            error = MDExportAudioToM4A(asset_->URL().path(), output->path(), [this] {
                std::lock_guard lock(mutex_);
                return cancelled_;
            });
            return;
        }
        Reader reader;
        if (!reader.open(asset_->URL().path())) {
            error = MDMakeError(MDErrorCode::NoVideo, "the asset holds no readable video");
            return;
        }
        auto [width, height] = auxSmallSize(reader.decoder->width, reader.decoder->height);
        MDVideoFileWriter writer;
        const int fps = reader.framesPerSecond();
        // A null error means the writer opened. A failed open leaves here, so discard() below is
        // only called on a writer that opened.
        if ((error = writer.open(output->path(), type, encoding(width, height, fps, kAuxSmallBitRate)))) return;
        // decode() returns false both for a decoding error and when the callback stops it; this
        // flag tells the two apart.
        bool encoded = true;
        bool decoded = reader.decode([&](const AVFrame* frame) {
            // The number of frames written so far is the next timestamp, so output frames are
            // spaced evenly at `fps` and the source's timestamps are not carried over.
            return encoded = writer.add(frame->data, frame->linesize, frame->width, frame->height, frame->format, false,
                                        writer.framesWritten());
        });
        // After an encoding failure finish() is skipped. A decoding failure or an empty stream is
        // only looked at once finish() has succeeded, and it still sets an error, so discard()
        // follows.
        if (!encoded || !writer.finish()) error = MDMakeError(MDErrorCode::EncodeFailed, "the video does not encode");
        else if (!decoded || writer.framesWritten() == 0) error = MDMakeError(MDErrorCode::DecodeFailed, "the video does not decode");
        if (error) writer.discard();
    }();
    std::lock_guard lock(mutex_);
    error_ = error;
    // The error's code decides, not the cancel flag: a cancel arriving after the work succeeded
    // leaves the export completed.
    const bool wasCancelled = error && error->code() == static_cast<int64_t>(MDErrorCode::Cancelled);
    status_ = !error ? MDAssetExportSessionStatus::Completed
              : wasCancelled ? MDAssetExportSessionStatus::Cancelled
                             : MDAssetExportSessionStatus::Failed;
}

// ---- test face

bool MDTesting::writeTestVideo(const std::string& path, int width, int height, int frames, int fps) {
    MDVideoFileWriter writer;
    // open() returns an error object, so a non-null result means failure.
    if (writer.open(path, MDFileTypeMovie, encoding(width, height, fps, 800000))) return false;
    AVFrame* frame = writer.frame();
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold the previous picture's buffer; this gives the frame its own
        // copy before the pixels are overwritten.
        if (av_frame_make_writable(frame) < 0) return false;
        // Brightness is x + y + 8i cut to 8 bits, so the diagonal pattern shifts by 8 per frame
        // and wraps: a sum of 300 is stored as 44.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x + y + i * 8);
        // The two colour planes have half the width and height and one constant value each. Rows
        // are reached through linesize, as they may be padded.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < height / 2; ++y)
                std::fill_n(frame->data[p] + y * frame->linesize[p], width / 2, static_cast<uint8_t>(p == 1 ? 100 : 160));
        if (!writer.encodeCurrent(i)) return false;
    }
    return writer.finish();
}

std::optional<MDVideoFacts> MDTesting::describeVideo(const std::string& path) {
    Reader reader;
    if (!reader.open(path)) return std::nullopt;
    MDVideoFacts facts;
    if (const AVDictionaryEntry* brand = av_dict_get(reader.format->metadata, "major_brand", nullptr, 0)) facts.brand = brand->value;
    const AVCodecParameters* parameters = reader.format->streams[reader.stream]->codecpar;
    facts.codec = avcodec_get_name(parameters->codec_id);
    if (const char* profile = avcodec_profile_name(parameters->codec_id, parameters->profile)) facts.profile = profile;
    facts.width = parameters->width;
    facts.height = parameters->height;
    // The result is ignored: if decoding fails midway, the count holds the frames that came
    // before.
    reader.decode([&](const AVFrame*) { return ++facts.frames, true; });
    return facts;
}
