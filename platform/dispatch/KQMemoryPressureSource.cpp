/*
 * Turns kernel memory-stall triggers into events for the resumed sources whose mask matches.
 * Resuming a source registers it and, under the threaded scheduler, makes sure the kernel triggers
 * are armed, once per process. A detached thread polls them and calls deliver, which notifies the
 * matching sources; deliver can also be called directly, with no kernel event behind it.
 */
#include "platform/dispatch/KQMemoryPressureSource.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch/KQDispatchEngine.h"

using kq::detail::Engine;

namespace {

// Entries are weak, so registration keeps no source alive. One that goes without a cancel leaves
// an expired entry, which deliver skips and the next didCancel sweeps out.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<KQMemoryPressureSource>> sources;
};

Registry& registry() {
    static Registry* r = new Registry();  // the kernel watcher may outlive static destruction
    return *r;
}

// Unprivileged processes may only watch windows of whole multiples of 2 s.
struct KernelTrigger {
    const char* line;
    uint64_t level;
};
constexpr KernelTrigger kKernelTriggers[] = {{"some 150000 2000000", KQMemoryPressureWarn},
                                             {"full 150000 2000000", KQMemoryPressureCritical}};
constexpr int kCalmMilliseconds = 10000;

void watchKernel(std::vector<pollfd> fds, std::vector<uint64_t> levels) {
    bool raised = false;
    for (;;) {
        // Blocks without limit until a trigger fires, then waits at most 10 s at a time. If that
        // passes with no trigger, normal is delivered once and the wait is unlimited again.
        const int ready = ::poll(fds.data(), fds.size(), raised ? kCalmMilliseconds : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return;
        uint64_t level = 0;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLERR | POLLNVAL | POLLHUP)) return;
            // levels[i] belongs to fds[i]; both triggers firing together give one event with both
            // bits.
            if (fds[i].revents & POLLPRI) level |= levels[i];
        }
        if (ready == 0) level = KQMemoryPressureNormal;  // calm since the last trigger
        if (level == 0) continue;
        raised = level != KQMemoryPressureNormal;
        // A test that switched to the deterministic scheduler delivers its own events.
        if (!Engine::shared().deterministic()) KQMemoryPressureSource::deliver(level);
    }
}

void armKernelTriggers() {
    static std::once_flag once;
    // Runs once even if no trigger could be set up, so a later resume does not try again.
    std::call_once(once, [] {
        std::vector<pollfd> fds;
        std::vector<uint64_t> levels;
        for (const auto& trigger : kKernelTriggers) {
            const int fd = ::open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // The + 1 sends the terminating zero byte too. The descriptor must then stay open, as
            // closing it removes the trigger.
            if (::write(fd, trigger.line, std::strlen(trigger.line) + 1) < 0) {
                ::close(fd);
                continue;
            }
            fds.push_back({fd, POLLPRI, 0});
            levels.push_back(trigger.level);
        }
        if (!fds.empty()) std::thread(watchKernel, std::move(fds), std::move(levels)).detach();
    });
}

}  // namespace

KQMemoryPressureSourceRef KQMemoryPressureSource::create(uint64_t mask, KQQueueRef queue, std::function<void()> handler) {
    return std::make_shared<KQMemoryPressureSource>(PrivateTag{}, mask, queue ? std::move(queue) : KQQueue::global(),
                                                    std::move(handler));
}

KQMemoryPressureSource::KQMemoryPressureSource(PrivateTag, uint64_t mask, KQQueueRef queue, std::function<void()> handler)
    : KQEventSource(std::move(queue), std::move(handler)), mask_(mask) {}

void KQMemoryPressureSource::didResume() {
    {
        std::lock_guard lock(registry().mutex);
        registry().sources.push_back(std::static_pointer_cast<KQMemoryPressureSource>(shared_from_this()));
    }
    if (!Engine::shared().deterministic()) armKernelTriggers();
}

void KQMemoryPressureSource::didCancel() {
    std::lock_guard lock(registry().mutex);
    std::erase_if(registry().sources, [this](const auto& w) {
        auto s = w.lock();
        return !s || s.get() == this;
    });
}

void KQMemoryPressureSource::deliver(uint64_t level) {
    // Strong references keep the targets alive after the lock is released; one cancelled in
    // between ignores its notify.
    std::vector<KQMemoryPressureSourceRef> targets;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto& w : registry().sources)
            if (auto s = w.lock(); s && (s->mask_ & level)) targets.push_back(std::move(s));
    }
    for (const auto& s : targets) s->notify(level & s->mask_);
}
