#pragma once

// A sound file as the car audio host and the car link read it (libsndfile),
// as 16-bit samples, frames interleaved: from a path, or from bytes in memory
// (for the decoder's own tests). Only WAV files of plain samples (PCM or
// floating point) open. A file is outside input: its header's frame count is
// never trusted, and a whole read stops at a bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

class KZSoundFile {
public:
    // None, with libsndfile's reason in `error`, for what it cannot read.
    static std::unique_ptr<KZSoundFile> openPath(const std::string& path, std::string* error);
    static std::unique_ptr<KZSoundFile> openData(KQData bytes, std::string* error);
    ~KZSoundFile();
    KZSoundFile(const KZSoundFile&) = delete;
    KZSoundFile& operator=(const KZSoundFile&) = delete;

    int sampleRate() const;
    int channels() const;

    // Up to `frames` frames into `samples` (room for frames × channels); how
    // many came, 0 at the end. Never allocates (the car link reads in its IO
    // cycle).
    size_t readFrames(int16_t* samples, size_t frames);
    // The rest of the file; none, with `error`, when it holds more than
    // `maximumSamples` samples.
    std::optional<std::vector<int16_t>> readAll(size_t maximumSamples, std::string* error);

private:
    struct Source;
    explicit KZSoundFile(std::unique_ptr<Source> source);
    static std::unique_ptr<KZSoundFile> opened(std::unique_ptr<Source> source, const std::string& what, std::string* error);
    std::unique_ptr<Source> source_;
};

// 16-bit PCM WAV bytes of interleaved samples; none when libsndfile cannot
// write that rate and channel count.
std::optional<KQData> KZWAVDataWithSamples(const std::vector<int16_t>& samples, int sampleRate, int channels);
