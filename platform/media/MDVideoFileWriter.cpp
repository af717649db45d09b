/*
 * Scales pictures to planar 4:2:0, encodes them and muxes the packets into an MP4 or MOV file.
 * open() has to succeed first; then each picture comes through add(), or is put into frame() and
 * sent with encodeCurrent(), and finish() drains the encoder and completes the container. One
 * frame and one packet are reused throughout.
 */
#include "platform/media/MDVideoFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <mutex>

#include "platform/media/MDAssetExportSession.h"

// The log level belongs to the whole process, so other users of FFmpeg in it are quieted too.
void MDQuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

KQErrorRef MDMakeError(MDErrorCode code, const std::string& description) {
    return KQError::make(MDErrorDomain, static_cast<int64_t>(code), {{KQLocalizedDescriptionKey, description}});
}

// These calls accept null, so a writer whose open() failed halfway is destroyed the same way. The
// stream is not freed here because the format context owns it.
MDVideoFileWriter::~MDVideoFileWriter() {
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&encoder_);
}

KQErrorRef MDVideoFileWriter::open(const std::string& outputPath, const std::string& fileType, const MDVideoEncoding& e) {
    MDQuietLibraries();
    const char* muxer = fileType == MDFileTypeMPEG4 ? "mp4" : fileType == MDFileTypeMovie ? "mov" : nullptr;
    if (!muxer) return MDMakeError(MDErrorCode::InvalidOutput, "unsupported output file type");
    if (auto error = file_.open(outputPath, muxer)) return error;
    const AVCodec* codec = avcodec_find_encoder(e.h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    if (!codec) return MDMakeError(MDErrorCode::EncodeFailed, "no encoder");
    encoder_ = avcodec_alloc_context3(codec);
    stream_ = avformat_new_stream(file_.format(), nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!encoder_ || !stream_ || !frame_ || !packet_) return MDMakeError(MDErrorCode::EncodeFailed, "out of memory");
    encoder_->width = e.width;
    encoder_->height = e.height;
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    // Timestamps count these ticks: with a timeScale of 600, a pts of 300 is half a second.
    encoder_->time_base = AVRational{1, e.timeScale};
    encoder_->framerate = AVRational{e.framesPerSecond, 1};
    encoder_->bit_rate = e.bitRate;
    encoder_->gop_size = e.keyFrameInterval;
    // Without B-frames, packets leave the encoder in presentation order.
    encoder_->max_b_frames = 0;
    encoder_->thread_count = 1;
    encoder_->thread_type = 0;
    if (e.mainProfile) encoder_->profile = FF_PROFILE_H264_MAIN;
    if (e.h264) av_opt_set(encoder_->priv_data, "preset", "veryfast", 0);
    // 600 ticks at 30 frames a second give 20 per frame. A scale of 24 at 30 frames would divide
    // to 0 and is raised to 1.
    frameDuration_ = std::max<int64_t>(1, e.timeScale / std::max(1, e.framesPerSecond));
    // Has to be set before the encoder opens: such containers keep the codec headers in their own
    // header, not in the packets.
    if (file_.format()->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder_, codec, nullptr) < 0 || avcodec_parameters_from_context(stream_->codecpar, encoder_) < 0)
        return MDMakeError(MDErrorCode::EncodeFailed, "the encoder does not open");
    stream_->time_base = encoder_->time_base;
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = e.width;
    frame_->height = e.height;
    if (av_frame_get_buffer(frame_, 0) < 0 || avformat_write_header(file_.format(), nullptr) < 0)
        return MDMakeError(MDErrorCode::EncodeFailed, "the container does not open");
    return nullptr;
}

bool MDVideoFileWriter::flushPackets() {
    while (true) {
        int rc = avcodec_receive_packet(encoder_, packet_);
        // Neither code is a failure: the encoder wants another frame, or it is fully drained after
        // finish().
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // The container's duration counts the last frame too.
        if (packet_->duration <= 0) packet_->duration = frameDuration_;
        // Writing the header may have changed the stream's time base, so the encoder's ticks are
        // converted.
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        rc = av_interleaved_write_frame(file_.format(), packet_);
        av_packet_unref(packet_);
        if (rc < 0) return false;
    }
}

bool MDVideoFileWriter::add(const uint8_t* const data[4], const int linesize[4], int width, int height, int pixelFormat,
                            bool fullRange, int64_t pts) {
    // The context is reused while size and format stay the same and rebuilt when they change, so
    // sources may differ between frames.
    scaler_ = sws_getCachedContext(scaler_, width, height, static_cast<AVPixelFormat>(pixelFormat), encoder_->width,
                                   encoder_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The encoder may still hold the previous picture's buffer; this gives the frame its own copy
    // before it is overwritten.
    if (!scaler_ || av_frame_make_writable(frame_) < 0) return false;
    if (fullRange) {
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // Source range 1 and output range 0 squeeze luma from 0-255 into 16-235; 1 << 16 is 1.0 in
        // fixed point, leaving contrast and saturation unchanged.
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
    // The null frame starts draining, and the trailer must follow the last packet. The chain stops
    // at the first failure, so the file is kept only if every step succeeded.
    return avcodec_send_frame(encoder_, nullptr) >= 0 && flushPackets() && av_write_trailer(file_.format()) >= 0 &&
           file_.flushAndKeep();
}
