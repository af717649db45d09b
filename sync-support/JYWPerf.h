#pragma once

// A sample of the process's wall-clock time, processor time and memory
// footprint, and differences between samples.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class JYWPerf : public KQObject {
    KQ_CLASS(JYWPerf, KQObject)

public:
    // nullptr when the process usage cannot be read.
    static std::shared_ptr<JYWPerf> init();

    // Monotonic time in nanoseconds.
    static int64_t wallTime();
    // User plus system time of the process, in monotonic clock ticks; 0 when unreadable.
    static int64_t cpuTime();
    // Physical footprint in bytes; 0 when unreadable.
    static int64_t dirtyMemory();

    // A new sample holding now minus `previous`, field by field.
    std::shared_ptr<JYWPerf> nowMinusPrevious(const JYWPerf& previous) const;
    double cpuTimeMs() const;
    // "<JYWPerf:0x... cpu=.., wall=.., dmem=..>"
    std::string description() const override;

    int64_t wallTimeValue() const { return wallTime_; }
    void setWallTime(int64_t value) { wallTime_ = value; }
    int64_t cpuTimeValue() const { return cpuTime_; }
    void setCpuTime(int64_t value) { cpuTime_ = value; }
    int64_t dirtyMemoryValue() const { return dirtyMemory_; }
    void setDirtyMemory(int64_t value) { dirtyMemory_ = value; }

protected:
    JYWPerf() = default;

private:
    int64_t wallTime_ = 0;
    int64_t cpuTime_ = 0;
    int64_t dirtyMemory_ = 0;
};
