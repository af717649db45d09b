#pragma once

// A point in time as seconds since the reference date 2001-01-01 00:00:00 UTC.

#include <compare>
#include <string>

// Seconds from 1970-01-01 to the reference date.
inline constexpr double kKQTimeIntervalSince1970 = 978307200.0;

class KQDate {
public:
    constexpr KQDate() = default;
    constexpr explicit KQDate(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    // The current wall-clock time, read through the replaceable clock source.
    static KQDate now();
    static constexpr KQDate dateWithTimeIntervalSinceReferenceDate(double seconds) { return KQDate(seconds); }
    static constexpr KQDate dateWithTimeIntervalSince1970(double seconds) {
        return KQDate(seconds - kKQTimeIntervalSince1970);
    }
    static constexpr KQDate distantPast() { return KQDate(-63114076800.0); }
    static constexpr KQDate distantFuture() { return KQDate(63113904000.0); }

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince1970() const { return seconds_ + kKQTimeIntervalSince1970; }
    constexpr double timeIntervalSinceDate(const KQDate& other) const { return seconds_ - other.seconds_; }
    double timeIntervalSinceNow() const { return seconds_ - now().seconds_; }
    constexpr KQDate dateByAddingTimeInterval(double seconds) const { return KQDate(seconds_ + seconds); }

    // "2001-01-01 00:00:00 +0000", always UTC.
    std::string description() const;

    constexpr auto operator<=>(const KQDate&) const = default;

private:
    double seconds_ = 0;
};

namespace kq::detail {
// Source of KQDate::now(), in seconds since the reference date. The dispatch
// module points it at its wall clock (virtual under the test scheduler).
// nullptr restores the system clock.
void setWallClockSource(double (*source)());
double systemWallClock();
}  // namespace kq::detail
