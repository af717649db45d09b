#include "sync-support/JYWPerf.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQOnce.h"

namespace {

struct Usage {
    int64_t cpuTicks;
    int64_t footprint;
};

const KQTimebase& timebase() {
    static KQOnce once;
    static KQTimebase base;
    once.call([] { base = KQClock::timebase(); });
    return base;
}

// Resident memory that is not file-backed: what the process itself dirtied.
std::optional<int64_t> footprintBytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return std::nullopt;
    long long size = 0, resident = 0, shared = 0;
    int read = std::fscanf(statm, "%lld %lld %lld", &size, &resident, &shared);
    std::fclose(statm);
    if (read != 3) return std::nullopt;
    return static_cast<int64_t>(resident - shared) * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

std::optional<Usage> readUsage() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    auto footprint = footprintBytes();
    if (!footprint) return std::nullopt;
    auto nanos = [](const timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_usec * 1000; };
    const KQTimebase& base = timebase();
    int64_t cpuNanos = nanos(usage.ru_utime) + nanos(usage.ru_stime);
    // Ticks of the monotonic clock: nanoseconds times denom / numer.
    auto ticks = static_cast<int64_t>(static_cast<__int128>(cpuNanos) * base.denom / base.numer);
    return Usage{ticks, *footprint};
}

}  // namespace

std::shared_ptr<JYWPerf> JYWPerf::init() {
    auto usage = readUsage();
    if (!usage) return nullptr;
    std::shared_ptr<JYWPerf> sample(new JYWPerf());
    sample->dirtyMemory_ = usage->footprint;
    sample->cpuTime_ = usage->cpuTicks;
    sample->wallTime_ = wallTime();
    return sample;
}

int64_t JYWPerf::wallTime() {
    static KQOnce once;
    static uint32_t factor = 0;
    // 8 bits of fixed-point precision in the tick-to-nanosecond factor.
    once.call([] { factor = timebase().numer * 256u / timebase().denom; });
    auto nanos = (static_cast<unsigned __int128>(KQClock::machTicks()) * factor) >> 8;
    return static_cast<int64_t>(nanos);
}

int64_t JYWPerf::cpuTime() {
    auto usage = readUsage();
    return usage ? usage->cpuTicks : 0;
}

int64_t JYWPerf::dirtyMemory() {
    auto usage = readUsage();
    return usage ? usage->footprint : 0;
}

std::shared_ptr<JYWPerf> JYWPerf::nowMinusPrevious(const JYWPerf& previous) const {
    auto now = init();
    if (!now) return nullptr;
    now->wallTime_ -= previous.wallTime_;
    now->cpuTime_ -= previous.cpuTime_;
    now->dirtyMemory_ -= previous.dirtyMemory_;
    return now;
}

double JYWPerf::cpuTimeMs() const {
    static KQOnce once;
    static double ratio = 1;
    once.call([] { ratio = static_cast<double>(timebase().numer) / static_cast<double>(timebase().denom); });
    return static_cast<double>(cpuTime_) * ratio / 1000000.0;
}

std::string JYWPerf::description() const {
    return KQFormat("<%@:%p cpu=%lld, wall=%lld, dmem=%lld>", className(), static_cast<const void*>(this),
                    static_cast<long long>(cpuTime_), static_cast<long long>(wallTime_),
                    static_cast<long long>(dirtyMemory_));
}
