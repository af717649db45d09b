#pragma once

// The application-state monitor: process-state changes of the phone apps
// named in its interest list, as information dictionaries with the bundle
// identifier under KQApplicationStateDisplayIDKey and the state (an
// unsigned number, KQApplicationState) under KQApplicationStateKey. An
// empty interest list means every application. The handler runs on the
// monitor's own queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

extern const char* const KQApplicationStateDisplayIDKey;  // "KQApplicationStateDisplayID"
extern const char* const KQApplicationStateKey;           // "KQApplicationState"

class KQApplicationStateMonitor : public KQObject {
    KQ_CLASS(KQApplicationStateMonitor, KQObject)

public:
    using Handler = std::function<void(const KQDictionary& information)>;

    static std::shared_ptr<KQApplicationStateMonitor> init();
    ~KQApplicationStateMonitor() override;

    void updateInterestedBundleIDs(const std::vector<std::string>& bundleIDs);
    void setHandler(Handler handler);
    // KQApplicationState as a number; 0 for an application that is not installed.
    uint32_t applicationStateForApplication(const std::string& bundleID) const;
    void invalidate();

    std::string description() const override;

protected:
    KQApplicationStateMonitor();

private:
    void changed(const std::string& bundleID, uint32_t state);

    mutable std::mutex mutex_;  // short sections only
    KQQueueRef queue_;
    std::set<std::string> interest_;
    Handler handler_;
    uint64_t token_ = 0;
};
