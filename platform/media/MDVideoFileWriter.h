#pragma once
// One video stream written into a container file through FFmpeg, for the
// export session and the asset writer. The file is created new (never over an
// existing file, never through a symbolic link) with mode 0600, and removed
// again unless the writing finished.
#include <cstdint>
#include <string>

#include "platform/core/KQError.h"
#include "platform/media/MDOutputFile.h"

extern "C" {
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
}

struct MDVideoEncoding {
    bool h264 = false;  // else MPEG-4 part 2
    int width = 0, height = 0;
    int timeScale = 30;  // ticks per second of the timestamps given
    int framesPerSecond = 30;
    int64_t bitRate = 0;
    int keyFrameInterval = 12;
    bool mainProfile = false;
};

enum class MDErrorCode : int64_t;
KQErrorRef MDMakeError(MDErrorCode code, const std::string& description);
// Silences the libraries' own logging, once.
void MDQuietLibraries();

class MDVideoFileWriter {
public:
    MDVideoFileWriter() = default;
    MDVideoFileWriter(const MDVideoFileWriter&) = delete;
    MDVideoFileWriter& operator=(const MDVideoFileWriter&) = delete;
    ~MDVideoFileWriter();

    KQErrorRef open(const std::string& path, const std::string& fileType, const MDVideoEncoding& encoding);
    // The frame to fill before encodeCurrent (planar 4:2:0 at the output size).
    AVFrame* frame() const { return frame_; }
    // Any frame, scaled to the output size; `fullRange` for full-range YCbCr sources.
    bool add(const uint8_t* const data[4], const int linesize[4], int width, int height, int pixelFormat, bool fullRange,
             int64_t pts);
    bool encodeCurrent(int64_t pts);
    int64_t framesWritten() const { return frames_; }
    // Flushes the encoder, closes the container and keeps the file.
    bool finish();
    void discard() { file_.discard(); }

private:
    bool flushPackets();

    MDOutputFile file_;  // first, so that it goes last
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int64_t frameDuration_ = 1;
    int64_t frames_ = 0;
};
