#pragma once
// A container file that FFmpeg writes through our own descriptor: created new
// (never over an existing file, never through a symbolic link) with mode
// 0600, and removed again unless kept.
#include <string>

#include "platform/core/KQError.h"

extern "C" {
struct AVFormatContext;
struct AVIOContext;
}

class MDOutputFile {
public:
    MDOutputFile() = default;
    MDOutputFile(const MDOutputFile&) = delete;
    MDOutputFile& operator=(const MDOutputFile&) = delete;
    ~MDOutputFile();

    // Creates the file and a container of `muxer` (a format library name such as "mp4" or "mov") writing into it.
    KQErrorRef open(const std::string& path, const char* muxer);
    AVFormatContext* format() const { return format_; }
    // After the trailer: flushes the container's writes and keeps the file once they reached the disk.
    bool flushAndKeep();
    void discard() { keep_ = false; }

private:
    static int writeAll(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    int fd_ = -1;
    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    bool keep_ = false;
};
