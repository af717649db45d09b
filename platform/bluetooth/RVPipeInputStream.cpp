/*
 * Turns the bytes a pipe hands over into a stream that is read at the reader's pace. The pipe's
 * data handler calls arrive, which stores bytes and posts an event; the delegate then calls read,
 * which posts again while bytes remain. Flags, bytes and errors are guarded by the stream's
 * mutex_, while a separate registry, with its own mutex, maps pipes to streams so that the test
 * functions can find one by pipe number.
 */
#include "platform/bluetooth/RVPipeInputStream.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/bluetooth/RVRadio.h"
#include "platform/dispatch/KQQueue.h"

namespace {

// Streams by the pipe they read, for the test face.
std::mutex& registryMutex() {
    // Allocated and never freed, so a stream destroyed during static teardown can still lock it.
    static auto* m = new std::mutex();
    return *m;
}
std::map<const RVScalablePipe*, std::weak_ptr<RVPipeInputStream>>& registry() {
    static auto* r = new std::map<const RVScalablePipe*, std::weak_ptr<RVPipeInputStream>>();
    return *r;
}

std::shared_ptr<RVPipeInputStream> streamOfPipe(uint64_t id) {
    std::shared_ptr<RVScalablePipe> pipe;
    {
        // The radio lock is released before the registry lock is taken, so the two are not held
        // together here.
        auto& radio = kq::detail::RVRadio::get();
        kq::detail::RVLock lock(radio.mutex);
        auto it = radio.pipes.find(id);
        if (it == radio.pipes.end()) return nullptr;
        pipe = it->second.pipe;
    }
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(pipe.get());
    return it == registry().end() ? nullptr : it->second.lock();
}

}  // namespace

KQ_REGISTER_CLASS(RVPipeInputStream)

std::shared_ptr<RVPipeInputStream> RVPipeInputStream::forPipe(const std::shared_ptr<RVScalablePipe>& pipe) {
    auto stream = std::shared_ptr<RVPipeInputStream>(new RVPipeInputStream());
    stream->pipe_ = pipe;
    // The stream owns the pipe and the pipe holds this handler, so a strong capture would form a
    // cycle that keeps both alive.
    std::weak_ptr<RVPipeInputStream> weak = stream;
    pipe->setDataHandler([weak](const KQData& data) {
        if (auto s = weak.lock()) s->arrive(data);
    });
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[pipe.get()] = stream;
    return stream;
}

RVPipeInputStream::~RVPipeInputStream() {
    std::lock_guard<std::mutex> lock(registryMutex());
    // This stream's own weak entry has already expired when the destructor runs. An entry that
    // still locks belongs to a newer stream on the same pipe and has to stay.
    auto it = registry().find(pipe_.get());
    if (it != registry().end() && it->second.expired()) registry().erase(it);
}

void RVPipeInputStream::setDelegate(std::weak_ptr<RVPipeInputStreamDelegate> delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

void RVPipeInputStream::scheduleInMainRunLoop() {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduled_ = true;
}

void RVPipeInputStream::removeFromMainRunLoop() {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduled_ = false;
}

void RVPipeInputStream::open() {
    bool pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second open does nothing, and a closed stream cannot be opened again.
        if (opened_ || closed_) return;
        opened_ = true;
        // Bytes that came before open were stored without an event, so they are signalled now.
        pending = !waiting_.empty();
    }
    post(RVStreamEvent::OpenCompleted);
    if (pending) post(RVStreamEvent::HasBytesAvailable);
}

void RVPipeInputStream::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Events already queued see this flag and are dropped. The pipe itself is not touched.
    closed_ = true;
    waiting_.clear();
}

int64_t RVPipeInputStream::read(uint8_t* buffer, size_t max) {
    size_t n = 0;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (nextReadError_) {
            // The error moves into error_, so later reads answer -1 too, not just this one.
            error_ = std::move(nextReadError_);
            nextReadError_ = nullptr;
            return -1;
        }
        if (error_ || closed_) return error_ ? -1 : 0;
        n = std::min(max, waiting_.size());
        if (n) std::memcpy(buffer, waiting_.data(), n);
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(n));
        // With 10 bytes waiting and max 4, reads give 4, 4 and 2; the first two post another event
        // and the last does not. A read with max 0 posts nothing, which avoids signalling without
        // progress.
        more = n && !waiting_.empty();
    }
    // Bytes left behind are signalled again, as a stream does until it is drained.
    if (more) post(RVStreamEvent::HasBytesAvailable);
    return static_cast<int64_t>(n);
}

KQErrorRef RVPipeInputStream::streamError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// Events are delivered on the main queue while the stream is open and scheduled there.
void RVPipeInputStream::post(RVStreamEvent event) {
    // This function must not lock mutex_, since the block below calls it again with that lock
    // held.
    std::weak_ptr<RVPipeInputStream> weak = std::static_pointer_cast<RVPipeInputStream>(shared_from_this());
    KQQueue::main()->async([weak, event] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<RVPipeInputStreamDelegate> delegate;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            if (!self->scheduled_ || !self->opened_ || self->closed_) return;
            // The end comes only once every byte before it was read.
            if (event != RVStreamEvent::HasBytesAvailable && event != RVStreamEvent::ErrorOccurred &&
                !self->waiting_.empty()) {
                self->post(event);
                return;
            }
            delegate = self->delegate_.lock();
        }
        if (delegate) delegate->streamHandleEvent(self, event);
    });
}

void RVPipeInputStream::arrive(const KQData& data) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Remembered so that endForTesting can queue the end behind bytes sent earlier on the same
        // queue.
        arrivalQueue_ = KQQueue::current();
        if (closed_ || ended_ || data.empty()) return;
        waiting_.insert(waiting_.end(), data.begin(), data.end());
        // Not opened yet: the bytes are kept, and open signals them.
        if (!opened_) return;
    }
    post(RVStreamEvent::HasBytesAvailable);
}

void RVPipeInputStream::end(bool asEmptyRead) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second end is ignored, and arrive drops bytes that come after the first.
        if (ended_) return;
        ended_ = true;
    }
    post(asEmptyRead ? RVStreamEvent::HasBytesAvailable : RVStreamEvent::EndEncountered);
}

void RVPipeInputStream::fail(KQErrorRef error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = std::move(error);
    }
    post(RVStreamEvent::ErrorOccurred);
}

void RVPipeInputStream::endForTesting(uint64_t pipe, bool asEmptyRead) {
    auto s = streamOfPipe(pipe);
    if (!s) return;
    // Behind the bytes still on their way through the queue they arrive on.
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(s->mutex_);
        queue = s->arrivalQueue_;
    }
    // Nothing has arrived yet, so there is no queue to line up with.
    if (!queue) queue = KQQueue::main();
    queue->async([s, asEmptyRead] { s->end(asEmptyRead); });
}

void RVPipeInputStream::failForTesting(uint64_t pipe, KQErrorRef error) {
    if (auto s = streamOfPipe(pipe)) s->fail(std::move(error));
}

void RVPipeInputStream::failNextReadForTesting(uint64_t pipe, KQErrorRef error) {
    if (auto s = streamOfPipe(pipe)) {
        std::lock_guard<std::mutex> lock(s->mutex_);
        s->nextReadError_ = std::move(error);
    }
}
