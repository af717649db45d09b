/*
 * Reads WAV files of plain samples as 16-bit frames, from a path or from bytes in memory, and
 * writes 16-bit samples out as WAV bytes. Both ways of opening end in one shared check that
 * rejects other formats before a KZSoundFile exists, so the reading methods can rely on an open
 * file and a positive channel count. In-memory sound goes through callbacks that move a position
 * over a byte buffer, and that buffer must stay in place until the file is closed.
 */
#include "platform/media/KZSoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace {

// Bytes that libsndfile reads, and writes when `writable`, through its virtual IO.
struct Memory {
    KQData bytes;
    sf_count_t position = 0;

    static Memory& of(void* user) { return *static_cast<Memory*>(user); }
    static sf_count_t length(void* user) { return sf_count_t(of(user).bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        Memory& m = of(user);
        const sf_count_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? sf_count_t(m.bytes.size()) : 0;
        // Refuses to move before the start: at position 10, an offset of -11 from SEEK_CUR fails
        // because -11 < -10. A position past the end is accepted; read then returns 0 there and
        // write grows the buffer.
        if (offset < -base || offset > sf_count_t(1) << 40) return -1;
        m.position = base + offset;
        return m.position;
    }
    static sf_count_t read(void* out, sf_count_t count, void* user) {
        Memory& m = of(user);
        if (count <= 0 || m.position >= sf_count_t(m.bytes.size())) return 0;
        // Shortens a read at the end: with 100 bytes and position 90, a request for 64 gets 10.
        // The check above keeps this difference positive.
        const sf_count_t n = std::min(count, sf_count_t(m.bytes.size()) - m.position);
        std::memcpy(out, m.bytes.data() + m.position, size_t(n));
        m.position += n;
        return n;
    }
    static sf_count_t write(const void* in, sf_count_t count, void* user) {
        Memory& m = of(user);
        if (count <= 0) return 0;
        // Grows the buffer only when the write runs past its end, so libsndfile can seek back and
        // rewrite the header without cutting off the samples after it.
        if (size_t(m.position + count) > m.bytes.size()) m.bytes.resize(size_t(m.position + count));
        std::memcpy(m.bytes.data() + m.position, in, size_t(count));
        m.position += count;
        return count;
    }
    static sf_count_t tell(void* user) { return of(user).position; }
    static SF_VIRTUAL_IO io(bool writable) { return {length, seek, read, writable ? write : nullptr, tell}; }
};

// A WAV file of plain samples. libsndfile also reads compressed sound inside WAV and other
// containers, through decoders that give a broken stream's samples differently for every
// read size: those are no sound file of the car link's.
bool plainWAV(const SF_INFO& info) {
    // The format word packs container, sample encoding and byte order together, so each part is
    // masked out before it is compared.
    switch (info.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            break;
        default:
            return false;
    }
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Lives on the heap because libsndfile keeps the address of memory as its callback argument;
// moving the unique_ptr leaves that address unchanged.
struct KZSoundFile::Source {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    Memory memory;  // the bytes of a file opened from memory
    SF_VIRTUAL_IO io{};
    ~Source() {
        // The destructor body runs before the members are destroyed, so memory still exists if
        // closing the file calls back into it.
        if (file) sf_close(file);
    }
};

KZSoundFile::KZSoundFile(std::unique_ptr<Source> source) : source_(std::move(source)) {}
KZSoundFile::~KZSoundFile() = default;

std::unique_ptr<KZSoundFile> KZSoundFile::openPath(const std::string& path, std::string* error) {
    auto source = std::make_unique<Source>();
    source->file = sf_open(path.c_str(), SFM_READ, &source->info);
    return opened(std::move(source), "cannot read " + path, error);
}

std::unique_ptr<KZSoundFile> KZSoundFile::openData(KQData bytes, std::string* error) {
    auto source = std::make_unique<Source>();
    // The bytes must be in place before the open call, which already reads the header through the
    // callbacks.
    source->memory.bytes = std::move(bytes);
    source->io = Memory::io(false);
    source->file = sf_open_virtual(&source->io, SFM_READ, &source->info, &source->memory);
    return opened(std::move(source), "cannot read the sound", error);
}

std::unique_ptr<KZSoundFile> KZSoundFile::opened(std::unique_ptr<Source> source, const std::string& what, std::string* error) {
    if (!source->file) {
        if (error) *error = what + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Returning null here destroys source, which closes the file. The channel check also keeps
    // readAll from dividing by zero.
    if (source->info.channels <= 0 || source->info.samplerate <= 0 || !plainWAV(source->info)) {
        if (error) *error = what + ": not a WAV file of plain samples";
        return nullptr;
    }
    return std::unique_ptr<KZSoundFile>(new KZSoundFile(std::move(source)));
}

int KZSoundFile::sampleRate() const { return source_->info.samplerate; }
int KZSoundFile::channels() const { return source_->info.channels; }

size_t KZSoundFile::readFrames(int16_t* samples, size_t frames) {
    // Counts frames, not samples: the buffer must hold frames * channels() values. libsndfile
    // converts other sample encodings to 16 bits.
    const sf_count_t n = sf_readf_short(source_->file, samples, sf_count_t(frames));
    // An error reads as 0 frames, the same as the end of the file, so readAll then returns what it
    // has so far.
    return n < 0 ? 0 : size_t(n);
}

std::optional<std::vector<int16_t>> KZSoundFile::readAll(size_t maximumSamples, std::string* error) {
    // In pieces: the header's frame count may be anything.
    const size_t channels = size_t(source_->info.channels);
    // About 16384 samples a piece, so 8192 frames for stereo. The minimum of 1 matters because a
    // request for 0 frames would look like the end of the file.
    const size_t pieceFrames = std::max<size_t>(1, 16384 / channels);
    std::vector<int16_t> samples;
    for (;;) {
        const size_t at = samples.size();
        samples.resize(at + pieceFrames * channels);
        const size_t got = readFrames(samples.data() + at, pieceFrames);
        // Trims the part of the piece that was not filled, so the size stays a whole number of
        // frames.
        samples.resize(at + got * channels);
        if (got == 0) return samples;
        // The limit counts samples over all channels, and exactly that many still pass. Checking
        // after every piece means the buffer exceeds the limit by at most one piece.
        if (samples.size() > maximumSamples) {
            if (error) *error = "the sound is longer than " + std::to_string(maximumSamples / channels) + " frames";
            return std::nullopt;
        }
    }
}

std::optional<KQData> KZWAVDataWithSamples(const std::vector<int16_t>& samples, int sampleRate, int channels) {
    // Only whole frames are accepted: 5 samples in stereo are refused, while an empty vector
    // passes this check.
    if (channels <= 0 || sampleRate <= 0 || samples.size() % size_t(channels) != 0) return std::nullopt;
    Memory memory;
    SF_VIRTUAL_IO io = Memory::io(true);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (!sf_format_check(&info)) return std::nullopt;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!file) return std::nullopt;
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    // Closing comes before the bytes are taken, since libsndfile completes the header's sizes at
    // close by writing through the callbacks. It also comes before the failure return, so the file
    // is closed on both paths.
    sf_close(file);
    if (!written) return std::nullopt;
    return std::move(memory.bytes);
}
