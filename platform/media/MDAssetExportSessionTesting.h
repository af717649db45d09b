#pragma once
// Test face of the video classes (test targets only).

#include <optional>
#include <string>

// What a video file holds, as its reader sees it.
struct MDVideoFacts {
    std::string brand;    // the container's major brand ("isom" for MPEG-4, "qt  " for a movie)
    std::string codec;    // "h264", "mpeg4"
    std::string profile;  // "Main", ...
    int width = 0, height = 0;
    int frames = 0;  // frames that decode
};

// What an audio file holds, as its reader sees it.
struct MDAudioFacts {
    std::string brand;  // the container's major brand ("M4A " for M4A)
    std::string codec;  // "aac", "pcm_s16le"
    int sampleRate = 0, channels = 0;
    double duration = 0;  // seconds
};

struct MDTesting {
    // None when the file holds no readable audio.
    static std::optional<MDAudioFacts> describeAudio(const std::string& path);
    // Writes a small movie of moving gradients (MPEG-4 video, no sound) to a new file.
    static bool writeTestVideo(const std::string& path, int width, int height, int frames, int fps);
    // None when the file is no readable video.
    static std::optional<MDVideoFacts> describeVideo(const std::string& path);
};
