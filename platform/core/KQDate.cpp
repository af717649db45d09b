#include "platform/core/KQDate.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {
std::atomic<double (*)()> gWallClock{nullptr};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}
}  // namespace

namespace kq::detail {
void setWallClockSource(double (*source)()) { gWallClock.store(source); }

double systemWallClock() {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(ns) / 1e9 - kKQTimeIntervalSince1970;
}
}  // namespace kq::detail

namespace {
// An example that shows dates in its pictures pins the calendar date every process reads (KQ_WALL_CLOCK, seconds
// since 1970, set by scripts/run.sh from its set-up block's "clock"), so each run shows the same; the clocks that
// time work keep running.
std::optional<double> pinnedWallClock() {
    static const std::optional<double> pinned = []() -> std::optional<double> {
        const char* text = std::getenv("KQ_WALL_CLOCK");
        if (!text || !*text) return std::nullopt;
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (!end || *end || !std::isfinite(seconds)) return std::nullopt;
        return seconds - kKQTimeIntervalSince1970;
    }();
    return pinned;
}
}  // namespace

KQDate KQDate::now() {
    if (const auto pinned = pinnedWallClock()) return KQDate(*pinned);
    auto source = gWallClock.load();
    return KQDate(source ? source() : kq::detail::systemWallClock());
}

std::string KQDate::description() const {
    if (!std::isfinite(seconds_)) return "(invalid date)";
    const double unix = std::floor(timeIntervalSince1970());
    // Beyond what 64-bit seconds hold there is no calendar date to show
    // (2^63 itself is the first double outside the range).
    if (!(unix >= -0x1p63 && unix < 0x1p63)) {
        char outside[64];
        std::snprintf(outside, sizeof outside, "(date out of range: %.17g)", seconds_);
        return outside;
    }
    const auto total = static_cast<int64_t>(unix);
    int64_t days = total / 86400;
    int64_t rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02lld:%02lld:%02lld +0000", static_cast<long long>(y), m,
                  d, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return buffer;
}
