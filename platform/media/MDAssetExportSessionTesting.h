#pragma once
// Test face of the video classes (test targets only).

#include <string>

struct MDTesting {
    // Writes a small movie of moving gradients (MPEG-4 video, no sound) to a new file.
    static bool writeTestVideo(const std::string& path, int width, int height, int frames, int fps);
};
