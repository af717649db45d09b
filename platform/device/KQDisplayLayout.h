#pragma once

// The main display's layout as the home-screen program publishes it: the
// elements on screen, each maybe with an identifier (the home screen and the
// lock screen have the ones below). Observers hear of every new layout on a
// global queue. The low-power mode state lives here too.
//
// There is no screen: layouts come from the test face.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

inline constexpr const char* KQDisplayLayoutElementHomeScreenIdentifier = "com.orvane.homescreen";
inline constexpr const char* KQDisplayLayoutElementLockScreenIdentifier = "com.orvane.lockscreen";

struct KQDisplayLayoutElement {
    std::optional<std::string> identifier;
};

struct KQDisplayLayout {
    std::vector<KQDisplayLayoutElement> elements;
};

class KQDisplayLayoutMonitor;

class KQDisplayLayoutObserver {
public:
    virtual ~KQDisplayLayoutObserver() = default;
    virtual void layoutMonitorDidUpdateDisplayLayoutWithContext(const std::shared_ptr<KQDisplayLayoutMonitor>& monitor,
                                                                const KQDisplayLayout& layout,
                                                                const KQValue& context) = 0;
};

class KQDisplayLayoutMonitor : public std::enable_shared_from_this<KQDisplayLayoutMonitor> {
public:
    // The monitor of the main display; a new one after the last was invalidated.
    static std::shared_ptr<KQDisplayLayoutMonitor> sharedMonitorForMainDisplay();

    void addObserver(std::weak_ptr<KQDisplayLayoutObserver> observer);
    void removeObserver(const KQDisplayLayoutObserver* observer);
    // Stops every delivery of this monitor.
    void invalidate();
    bool isValid() const;

    struct State;

private:
    KQDisplayLayoutMonitor() = default;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<KQDisplayLayoutObserver>> observers_;
    bool valid_ = true;
    friend struct KQDisplayLayoutAccess;
};

class KQLowPowerMode {
public:
    static bool isLowPowerModeEnabled();
};

namespace KQDisplayLayoutTesting {
// Delivers `layout` to the observers of the valid monitor.
void publishLayout(const KQDisplayLayout& layout);
// Observers of the valid monitor (0 without one).
size_t observerCount();
void setLowPowerMode(bool enabled);
void reset();
// Layouts with the home screen, the lock screen (over the home screen), an app, or nothing.
KQDisplayLayout homeScreen();
KQDisplayLayout lockScreen();
KQDisplayLayout appInFront();
}  // namespace KQDisplayLayoutTesting
