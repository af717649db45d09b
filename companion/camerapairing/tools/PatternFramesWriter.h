#pragma once
// Frame files of a payload text for the synthetic camera.
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/camerapairing/encoder/PatternFrames.h"
#include "platform/media/KQCapture.h"

// "frame-NN.raw" for k = 0 … count - 1 in `folder` (which must exist): frame k
// shows payload block k through view k mod 9. False when a file cannot be written.
inline bool WritePatternFrames(const std::string& text, const std::string& folder, long count) {
    for (long k = 0; k < count; ++k) {
        auto buffer = GRPixelBuffer::create(1920, 1080, GRPixelFormat420YpCbCr8BiPlanarFullRange);
        std::memset(buffer->_planeData(0), 128, 1920 * 1080);
        const auto chroma = RenderPayloadFrameChroma(text, uint32_t(k), uint32_t(k % 9));
        std::memcpy(buffer->_planeData(1), chroma.data(), chroma.size());
        char name[32];
        std::snprintf(name, sizeof name, "frame-%02ld.raw", k);
        if (!KQCaptureWriteRawFrame(folder + "/" + name, *buffer)) return false;
    }
    return true;
}
