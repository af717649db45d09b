#include "platform/media/KZCarLinkAudio.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/media/KZSoundFile.h"

namespace {

struct LinkState {
    std::mutex lock;
    KZCarLinkAudio::Mode mode = KZCarLinkAudio::Mode::Memory;
    // Memory.
    std::vector<uint8_t> output;
    size_t capacity = 1 << 20;
    std::vector<uint8_t> input;
    size_t inputOffset = 0;
    // Files.
    std::string outputPath;
    std::string inputPath;
    SNDFILE* outputFile = nullptr;
    std::unique_ptr<KZSoundFile> inputFile;
    // Devices.
    std::string playbackDevice;
    std::string captureDevice;
    snd_pcm_t* playback = nullptr;
    snd_pcm_t* capture = nullptr;
    KZStreamBasicDescription outputFormat{};
    KZStreamBasicDescription inputFormat{};
    uint64_t written = 0;
    uint64_t dropped = 0;
};

LinkState& state() {
    static auto* s = new LinkState;
    return *s;
}

void closeLocked(LinkState& s) {
    if (s.outputFile) sf_close(s.outputFile);
    s.inputFile.reset();
    if (s.playback) snd_pcm_close(s.playback);
    if (s.capture) snd_pcm_close(s.capture);
    s.outputFile = nullptr;
    s.playback = s.capture = nullptr;
}

bool is16BitPCM(const KZStreamBasicDescription& f) {
    return f.bitsPerChannel == 16 && f.channelsPerFrame > 0 && f.bytesPerFrame == 2 * f.channelsPerFrame;
}

snd_pcm_t* openDevice(const std::string& name, snd_pcm_stream_t direction, const KZStreamBasicDescription& f) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), direction, 0) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, f.channelsPerFrame,
                           unsigned(f.sampleRate), 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void KZCarLinkAudio::useMemory(size_t capacityBytes) {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    closeLocked(s);
    s.mode = Mode::Memory;
    s.capacity = capacityBytes;
    s.output.clear();
    s.output.reserve(capacityBytes);
    s.input.clear();
    s.inputOffset = 0;
    s.written = s.dropped = 0;
}

void KZCarLinkAudio::setMemoryInput(std::vector<uint8_t> bytes) {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    s.input = std::move(bytes);
    s.inputOffset = 0;
}

std::vector<uint8_t> KZCarLinkAudio::memoryOutput() {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    return s.output;
}

void KZCarLinkAudio::useDiscard() {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    closeLocked(s);
    s.mode = Mode::Discard;
    s.written = s.dropped = 0;
}

bool KZCarLinkAudio::useFiles(const std::string& outputPath, const std::string& inputPath, std::string* error) {
    if (!inputPath.empty() && !KZSoundFile::openPath(inputPath, error)) return false;
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    closeLocked(s);
    s.mode = Mode::Files;
    s.outputPath = outputPath;
    s.inputPath = inputPath;
    s.written = s.dropped = 0;
    return true;
}

bool KZCarLinkAudio::useDevices(const std::string& playback, const std::string& capture, std::string* error) {
    const KZStreamBasicDescription probeFormat{48000, 0, 0, 4, 1, 4, 2, 16, 0};
    for (const auto& [name, direction] : {std::pair{playback, SND_PCM_STREAM_PLAYBACK}, std::pair{capture, SND_PCM_STREAM_CAPTURE}}) {
        snd_pcm_t* pcm = openDevice(name, direction, probeFormat);
        if (!pcm) {
            if (error) *error = "no audio device \"" + name + "\"";
            return false;
        }
        snd_pcm_close(pcm);
    }
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    closeLocked(s);
    s.mode = Mode::Devices;
    s.playbackDevice = playback;
    s.captureDevice = capture;
    s.written = s.dropped = 0;
    return true;
}

KZCarLinkAudio::Mode KZCarLinkAudio::useDevicesOrFiles(const std::string& outputPath, const std::string& inputPath,
                                                       std::string* error) {
    // ALSA reports a missing device on stderr; keep the tool's output clean.
    snd_lib_error_set_handler(&quietAlsaErrors);
    if (useDevices("default", "default", nullptr)) return Mode::Devices;
    if (useFiles(outputPath, inputPath, error)) return Mode::Files;
    return Mode::Memory;
}

KZCarLinkAudio::Mode KZCarLinkAudio::mode() {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    return s.mode;
}

void KZCarLinkAudio::close() {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    closeLocked(s);
}

uint64_t KZCarLinkAudio::framesWritten() {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    return s.written;
}

uint64_t KZCarLinkAudio::framesDropped() {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    return s.dropped;
}

KZStatus KZCarLinkAudio::openOutput(const KZStreamBasicDescription& format) {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    s.outputFormat = format;
    if (s.mode == Mode::Files) {
        if (s.outputFile || s.outputPath.empty()) return 0;
        if (!is16BitPCM(format)) return kKZHALUnsupportedOperationError;
        SF_INFO info{};
        info.samplerate = int(format.sampleRate);
        info.channels = int(format.channelsPerFrame);
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        s.outputFile = sf_open(s.outputPath.c_str(), SFM_WRITE, &info);
        return s.outputFile ? 0 : kKZHALUnspecifiedError;
    }
    if (s.mode == Mode::Devices) {
        if (s.playback) snd_pcm_close(s.playback);
        s.playback = is16BitPCM(format) ? openDevice(s.playbackDevice, SND_PCM_STREAM_PLAYBACK, format) : nullptr;
        return s.playback ? 0 : kKZHALUnspecifiedError;
    }
    return 0;
}

KZStatus KZCarLinkAudio::write(const void* buffer, size_t bytes, uint32_t frames) {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    switch (s.mode) {
        case Mode::Memory: {
            const size_t room = s.capacity - std::min(s.capacity, s.output.size());
            const size_t take = std::min(room, bytes);
            const auto* p = static_cast<const uint8_t*>(buffer);
            s.output.insert(s.output.end(), p, p + take);
            if (take < bytes) s.dropped += frames;
            else s.written += frames;
            return 0;
        }
        case Mode::Discard:
            s.written += frames;
            return 0;
        case Mode::Files:
            if (!s.outputFile) {
                s.dropped += frames;
                return 0;
            }
            if (sf_writef_short(s.outputFile, static_cast<const short*>(buffer), frames) != sf_count_t(frames))
                return kKZHALUnspecifiedError;
            s.written += frames;
            return 0;
        case Mode::Devices: {
            if (!s.playback) return kKZHALNotRunningError;
            snd_pcm_sframes_t n = snd_pcm_writei(s.playback, buffer, frames);
            if (n < 0) n = snd_pcm_recover(s.playback, int(n), 1) == 0 ? 0 : n;
            if (n < 0) return kKZHALUnspecifiedError;
            s.written += uint64_t(n);
            return 0;
        }
    }
    return 0;
}

KZStatus KZCarLinkAudio::openInput(const KZStreamBasicDescription& format) {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    s.inputFormat = format;
    if (s.mode == Mode::Files) {
        s.inputFile.reset();
        if (s.inputPath.empty()) return 0;
        s.inputFile = KZSoundFile::openPath(s.inputPath, nullptr);
        if (!s.inputFile) return kKZHALUnspecifiedError;
        if (s.inputFile->channels() != int(format.channelsPerFrame) || !is16BitPCM(format)) {
            s.inputFile.reset();
            return kKZHALUnsupportedOperationError;
        }
        return 0;
    }
    if (s.mode == Mode::Devices) {
        if (s.capture) snd_pcm_close(s.capture);
        s.capture = is16BitPCM(format) ? openDevice(s.captureDevice, SND_PCM_STREAM_CAPTURE, format) : nullptr;
        return s.capture ? 0 : kKZHALUnspecifiedError;
    }
    return 0;
}

KZStatus KZCarLinkAudio::read(void* buffer, size_t bytes, uint32_t* frames) {
    LinkState& s = state();
    std::lock_guard guard(s.lock);
    const uint32_t bytesPerFrame = std::max<uint32_t>(1, s.inputFormat.bytesPerFrame);
    const uint32_t want = std::min<uint32_t>(*frames, uint32_t(bytes / bytesPerFrame));
    switch (s.mode) {
        case Mode::Memory: {
            const size_t available = (s.input.size() - s.inputOffset) / bytesPerFrame;
            const uint32_t take = uint32_t(std::min<size_t>(available, want));
            std::memcpy(buffer, s.input.data() + s.inputOffset, size_t(take) * bytesPerFrame);
            s.inputOffset += size_t(take) * bytesPerFrame;
            *frames = take;
            return 0;
        }
        case Mode::Discard:
            *frames = 0;
            return 0;
        case Mode::Files: {
            if (!s.inputFile) {
                *frames = 0;
                return 0;
            }
            *frames = uint32_t(s.inputFile->readFrames(static_cast<int16_t*>(buffer), want));
            return 0;
        }
        case Mode::Devices: {
            if (!s.capture) return kKZHALNotRunningError;
            snd_pcm_sframes_t n = snd_pcm_readi(s.capture, buffer, want);
            if (n < 0) n = snd_pcm_recover(s.capture, int(n), 1) == 0 ? 0 : n;
            if (n < 0) return kKZHALUnspecifiedError;
            *frames = uint32_t(n);
            return 0;
        }
    }
    return 0;
}
