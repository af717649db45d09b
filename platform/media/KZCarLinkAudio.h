#pragma once

// Where the car link's audio goes and comes from: the frames that car-link
// sources write (phone to car) and that jitter-buffer sinks read (car to
// phone). Memory for tests (the default), WAV files through libsndfile, or
// ALSA devices; useDevicesOrFiles picks ALSA where a device opens and files
// otherwise. Writes and reads never allocate.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/KZHALTypes.h"

class KZCarLinkAudio {
public:
    enum class Mode { Memory, Files, Devices, Discard };

    // Memory: output appended to a buffer with room for `capacityBytes`
    // (further frames are dropped and counted), input read from a buffer.
    static void useMemory(size_t capacityBytes = 1 << 20);
    static void setMemoryInput(std::vector<uint8_t> bytes);
    static std::vector<uint8_t> memoryOutput();
    // Output frames are counted and dropped; input is silence.
    static void useDiscard();
    // A WAV file written from the first source's format, and one read by the
    // sinks ("" for silence). false with a message when a file cannot be used.
    static bool useFiles(const std::string& outputPath, const std::string& inputPath, std::string* error);
    // ALSA playback and capture devices ("default"); false when none opens.
    static bool useDevices(const std::string& playback, const std::string& capture, std::string* error);
    // Devices when both open, else files; the mode taken is returned.
    static Mode useDevicesOrFiles(const std::string& outputPath, const std::string& inputPath, std::string* error);
    static Mode mode();

    // Closes open files and devices (a WAV file is complete after this).
    static void close();

    static uint64_t framesWritten();
    static uint64_t framesDropped();

    // Used by the sources and sinks.
    static KZStatus openOutput(const KZStreamBasicDescription& format);
    static KZStatus write(const void* buffer, size_t bytes, uint32_t frames);
    static KZStatus openInput(const KZStreamBasicDescription& format);
    // Fills up to `frames` frames; fewer at the end of the input (the rest of
    // the buffer untouched). A failure answers non-zero.
    static KZStatus read(void* buffer, size_t bytes, uint32_t* frames);
};
