#pragma once

// A status-bar style override: while acquired, the status bar shows the
// override (a bit such as the location indication) with a status text for
// the process that holds it. The layer has no status bar; live assertions
// are kept in process and the test face lists them or makes the next
// acquisition fail.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

inline constexpr uint32_t KQStatusBarStyleOverrideLocation = 0x10000;

class KQStatusBarOverrideAssertion : public KQObject {
    KQ_CLASS(KQStatusBarOverrideAssertion, KQObject)

public:
    // `showsWhenForeground`: shown also while the process is in front.
    static std::shared_ptr<KQStatusBarOverrideAssertion> create(uint32_t overrides, int32_t pid, bool exclusive,
                                                                bool showsWhenForeground);
    ~KQStatusBarOverrideAssertion() override;

    uint32_t overrides() const { return overrides_; }
    int32_t pid() const { return pid_; }
    bool isExclusive() const { return exclusive_; }
    bool showsWhenForeground() const { return showsWhenForeground_; }
    void setStatusString(std::string text);
    std::string statusString() const;

    // Runs on the main queue, once, with whether the status bar took it.
    void acquireWithHandler(std::function<void(bool acquired)> handler);
    // Runs on the main queue once the assertion ends (invalidated or gone).
    void setInvalidationHandler(std::function<void()> handler);
    void invalidate();
    bool isAcquired() const;
    std::string description() const override;

protected:
    KQStatusBarOverrideAssertion(uint32_t overrides, int32_t pid, bool exclusive, bool showsWhenForeground)
        : overrides_(overrides), pid_(pid), exclusive_(exclusive), showsWhenForeground_(showsWhenForeground) {}

private:
    const uint32_t overrides_;
    const int32_t pid_;
    const bool exclusive_;
    const bool showsWhenForeground_;
};

struct KQStatusBarOverrideRecord {
    uint32_t overrides;
    int32_t pid;
    std::string statusString;
};

class KQStatusBarOverrideTesting {
public:
    // The acquired assertions, oldest first.
    static std::vector<KQStatusBarOverrideRecord> acquired();
    // How many assertions were acquired and invalidated so far.
    static size_t acquisitionCount();
    static size_t invalidationCount();
    static void failNextAcquisition();
    static void reset();
};
