/*
 * Pulls audio through a chain: packets read from the input go to the decoder, decoded frames are
 * converted to the encoder's sample format and queued, and the queue is cut into chunks of the
 * size the encoder takes, whose packets go to the container. One struct holds the stages and frees
 * them on whichever path returns. The input must be opened before the output, because the encoder
 * takes its rate and channel layout from the decoder. At the end the stages are flushed in the
 * order the audio passes them, and only then is the file kept. Describing a file for tests uses
 * the input half alone.
 */
#include "platform/media/MDAudioExport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/media/MDOutputFile.h"
#include "platform/media/MDVideoFileWriter.h"

namespace {

constexpr int64_t kM4ABitRate = 64000;

// Everything one export holds; the output file goes unless kept.
struct AudioExport {
    MDOutputFile file;  // first, so that it goes last
    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    AVFormatContext* output = nullptr;  // file's
    AVCodecContext* encoder = nullptr;
    AVStream* outStream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* chunk = nullptr;
    AVPacket* packet = nullptr;
    // Samples sent to the encoder so far, and so the start time of the next chunk, as the
    // encoder's time base is one sample. Still zero at the end, it means that nothing was encoded.
    int64_t pts = 0;

    // Copes with an export that ended half-way: what was not yet made is null, which the free
    // functions accept or the guards skip. The output context is left alone because `file` owns it
    // and is destroyed after this body has run.
    ~AudioExport() {
        av_frame_free(&frame);
        av_frame_free(&chunk);
        av_packet_free(&packet);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resampler);
        avcodec_free_context(&encoder);
        avcodec_free_context(&decoder);
        if (input) avformat_close_input(&input);
    }

    KQErrorRef openInput(const std::string& inputPath) {
        const AVCodec* codec = nullptr;
        // `stream` is assigned inside the condition, so it is a valid index for the lines below
        // only because a negative result returns here.
        if (avformat_open_input(&input, inputPath.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(input, nullptr) < 0 ||
            (stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)) < 0 || !codec)
            return MDMakeError(MDErrorCode::DecodeFailed, "the asset holds no readable audio");
        decoder = avcodec_alloc_context3(codec);
        if (!decoder || avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar) < 0 ||
            avcodec_open2(decoder, codec, nullptr) < 0)
            return MDMakeError(MDErrorCode::DecodeFailed, "the audio does not decode");
        // Some inputs give a channel count without saying which channels they are. The converter
        // and the encoder are set up from this layout, so the usual one for the count is filled
        // in, such as stereo for 2.
        if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
        return nullptr;
    }

    KQErrorRef openOutput(const std::string& outputPath) {
        // The container that files of the exported extension take, as the format library names it.
        const AVOutputFormat* container = av_guess_format(nullptr, "export.m4a", nullptr);
        if (!container) return MDMakeError(MDErrorCode::EncodeFailed, "no container for .m4a files");
        if (auto error = file.open(outputPath, container->name)) return error;
        output = file.format();
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return MDMakeError(MDErrorCode::EncodeFailed, "no encoder");
        encoder = avcodec_alloc_context3(codec);
        outStream = avformat_new_stream(output, nullptr);
        frame = av_frame_alloc();
        chunk = av_frame_alloc();
        packet = av_packet_alloc();
        if (!encoder || !outStream || !frame || !chunk || !packet) return MDMakeError(MDErrorCode::EncodeFailed, "out of memory");
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = decoder->sample_rate > 0 ? decoder->sample_rate : 44100;
        av_channel_layout_copy(&encoder->ch_layout, &decoder->ch_layout);
        encoder->bit_rate = kM4ABitRate;
        encoder->time_base = AVRational{1, encoder->sample_rate};
        // Containers with this flag want the codec's setup data in their header instead of in the
        // packets. The encoder reads the flag when it opens, so it must be set before that.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The parameters are copied after the opening, because the encoder produces its setup data
        // while opening and the container header needs it.
        if (avcodec_open2(encoder, codec, nullptr) < 0 || avcodec_parameters_from_context(outStream->codecpar, encoder) < 0)
            return MDMakeError(MDErrorCode::EncodeFailed, "the encoder does not open");
        outStream->time_base = encoder->time_base;
        if (swr_alloc_set_opts2(&resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                                &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0)
            return MDMakeError(MDErrorCode::EncodeFailed, "the audio does not convert");
        // One sample is just the starting size; the queue grows when more is written to it.
        fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 1);
        if (!fifo || avformat_write_header(output, nullptr) < 0)
            return MDMakeError(MDErrorCode::EncodeFailed, "the container does not open");
        return nullptr;
    }

    // Moves finished packets from the encoder to the container. False means a real failure;
    // running dry is the normal end.
    bool drainPackets() {
        while (true) {
            int rc = avcodec_receive_packet(encoder, packet);
            // EAGAIN means that the encoder wants more input first, EOF that it was flushed and
            // has given its last packet.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // Writing the header may change the stream's time base, so the times are converted
            // from the encoder's instead of being taken as equal.
            av_packet_rescale_ts(packet, encoder->time_base, outStream->time_base);
            packet->stream_index = outStream->index;
            if (av_interleaved_write_frame(output, packet) < 0) return false;
        }
    }

    // Encodes whole encoder frames from the queue; at the end also the rest.
    bool encodeQueued(bool atEnd) {
        const int size = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        // With a size of 1024 and 2500 samples queued, two chunks go out and 452 samples wait for
        // more audio; at the end these go out as a short last chunk.
        while (av_audio_fifo_size(fifo) >= size || (atEnd && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may still hold a reference to the previous buffer, so each chunk drops
            // its own and gets a new one instead of overwriting it.
            av_frame_unref(chunk);
            chunk->nb_samples = n;
            chunk->format = encoder->sample_fmt;
            chunk->sample_rate = encoder->sample_rate;
            if (av_channel_layout_copy(&chunk->ch_layout, &encoder->ch_layout) < 0 || av_frame_get_buffer(chunk, 0) < 0 ||
                av_audio_fifo_read(fifo, reinterpret_cast<void**>(chunk->data), n) < n)
                return false;
            chunk->pts = pts;
            pts += n;
            if (avcodec_send_frame(encoder, chunk) < 0 || !drainPackets()) return false;
        }
        return true;
    }

    // Converts and queues; `in` none flushes the converter.
    bool queue(const AVFrame* in) {
        // An upper bound, counting samples the converter still holds; `got` below is the real
        // number.
        const int room = swr_get_out_samples(resampler, in ? in->nb_samples : 0);
        // With nothing to come out, as in a flush when the converter held nothing back, there is
        // nothing to queue and that is no failure.
        if (room <= 0) return true;
        uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, encoder->ch_layout.nb_channels, room,
                                               encoder->sample_fmt, 0) < 0)
            return false;
        const int got = swr_convert(resampler, converted, room, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                    in ? in->nb_samples : 0);
        bool ok = got >= 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), got) >= got;
        // The sample planes share one block that starts at the first pointer, so that is freed
        // first and the pointer array after it.
        av_freep(&converted[0]);
        av_freep(&converted);
        return ok;
    }
};

}  // namespace

KQErrorRef MDExportAudioToM4A(const std::string& inputPath, const std::string& outputPath,
                              const std::function<bool()>& cancelled) {
    MDQuietLibraries();
    AudioExport e;
    if (auto error = e.openInput(inputPath)) return error;
    if (auto error = e.openOutput(outputPath)) return error;
    AVPacket* read = av_packet_alloc();
    if (!read) return MDMakeError(MDErrorCode::EncodeFailed, "out of memory");
    bool ok = true, stopped = false;
    auto decodeAll = [&] {
        while (ok) {
            int rc = avcodec_receive_frame(e.decoder, e.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
            ok = rc >= 0 && e.queue(e.frame) && e.encodeQueued(false);
            av_frame_unref(e.frame);
        }
    };
    while (ok && av_read_frame(e.input, read) >= 0) {
        if (cancelled && cancelled()) stopped = true;
        // A packet the decoder rejects is skipped and reading goes on, whereas an error while
        // receiving a frame clears `ok` and ends the export.
        if (!stopped && read->stream_index == e.stream && avcodec_send_packet(e.decoder, read) >= 0) decodeAll();
        // Reached after a cancellation too, so the packet is released before the loop is left.
        av_packet_unref(read);
        if (stopped) break;
    }
    av_packet_free(&read);
    if (stopped) return MDMakeError(MDErrorCode::Cancelled, "The export was cancelled.");
    if (ok && avcodec_send_packet(e.decoder, nullptr) >= 0) decodeAll();
    // The order matters: the converter's remainder must be queued before the last short chunk is
    // cut, and the encoder's held packets must be written before the trailer closes the container.
    ok = ok && e.queue(nullptr) && e.encodeQueued(true) && avcodec_send_frame(e.encoder, nullptr) >= 0 && e.drainPackets() &&
         av_write_trailer(e.output) >= 0;
    if (!ok || e.pts == 0) return MDMakeError(MDErrorCode::EncodeFailed, "the audio does not encode");
    return e.file.flushAndKeep() ? nullptr : MDMakeError(MDErrorCode::InvalidOutput, "the output file is not written");
}

std::optional<MDAudioFacts> MDTesting::describeAudio(const std::string& path) {
    MDQuietLibraries();
    AudioExport e;
    // A returned error object means failure. The output members stay null, so only the input side
    // is cleaned up.
    if (e.openInput(path)) return std::nullopt;
    MDAudioFacts facts;
    if (const AVDictionaryEntry* brand = av_dict_get(e.input->metadata, "major_brand", nullptr, 0)) facts.brand = brand->value;
    const AVCodecParameters* parameters = e.input->streams[e.stream]->codecpar;
    facts.codec = avcodec_get_name(parameters->codec_id);
    facts.sampleRate = parameters->sample_rate;
    facts.channels = parameters->ch_layout.nb_channels;
    // The library counts in millionths of a second, so 2500000 becomes 2.5. An unknown duration is
    // a negative marker and leaves the field as it was.
    if (e.input->duration > 0) facts.duration = static_cast<double>(e.input->duration) / AV_TIME_BASE;
    return facts;
}
