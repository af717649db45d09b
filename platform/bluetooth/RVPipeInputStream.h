#pragma once

// The input side of a scalable pipe as a byte stream: bytes the peer sends
// wait in the stream until read; events (open, bytes available, end, error)
// reach the delegate on the main queue once the stream is scheduled on the
// main run loop and opened. The peer ends its output without closing the
// pipe, so the reader sees the end before any disconnection.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

enum class RVStreamEvent : uint8_t {
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    ErrorOccurred = 8,
    EndEncountered = 16,
};

class RVPipeInputStream;

class RVPipeInputStreamDelegate {
public:
    virtual ~RVPipeInputStreamDelegate() = default;
    virtual void streamHandleEvent(const std::shared_ptr<RVPipeInputStream>& stream, RVStreamEvent event) = 0;
};

class RVPipeInputStream : public KQObject {
    KQ_CLASS(RVPipeInputStream, KQObject)

public:
    // Takes the pipe's incoming bytes from now on.
    static std::shared_ptr<RVPipeInputStream> forPipe(const std::shared_ptr<RVScalablePipe>& pipe);
    ~RVPipeInputStream() override;

    void setDelegate(std::weak_ptr<RVPipeInputStreamDelegate> delegate);
    void scheduleInMainRunLoop();
    void removeFromMainRunLoop();
    void open();
    void close();

    // Up to `max` bytes: the count read, 0 at the end (or with nothing waiting), -1 after an error.
    int64_t read(uint8_t* buffer, size_t max);
    KQErrorRef streamError() const;

    // Test face, by the radio's pipe number: the peer's output ends, the
    // stream fails, or its next read fails (answers -1 with `error`). The end
    // comes after the bytes sent before it; `asEmptyRead` signals it as bytes
    // available with none to read, as some stacks do.
    static void endForTesting(uint64_t pipe, bool asEmptyRead = false);
    static void failForTesting(uint64_t pipe, KQErrorRef error);
    static void failNextReadForTesting(uint64_t pipe, KQErrorRef error);

protected:
    RVPipeInputStream() = default;

private:
    void post(RVStreamEvent event);
    void arrive(const KQData& data);
    void end(bool asEmptyRead);
    void fail(KQErrorRef error);

    mutable std::mutex mutex_;
    std::weak_ptr<RVPipeInputStreamDelegate> delegate_;
    std::shared_ptr<RVScalablePipe> pipe_;
    KQData waiting_;
    bool scheduled_ = false;
    bool opened_ = false;
    bool closed_ = false;
    bool ended_ = false;
    KQErrorRef error_;
    KQErrorRef nextReadError_;
    KQQueueRef arrivalQueue_;
};
